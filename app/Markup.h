#pragma once
// The HTML tags the markup buttons put into a solution.
#include <QString>

namespace Markup {

inline constexpr int kButtonCount = 7;
inline constexpr int kHyperlinkButton = 6;

// Caption of markup button index (0 to 6).
QString Caption(int index);

struct Tags {
    QString opening;
    QString closing;  // empty: a single tag
};
// The tags of button index; url is the link target of the hyperlink button. A line break
// is "\n", the line break of the text boxes.
Tags TagsOf(int index, const QString &url = QString());

// The default link target: the web server of the host setting (any ":port" dropped) on
// port 2080, or localhost when there is no host.
QString DefaultLinkTarget(const QString &hostSetting);

}  // namespace Markup
