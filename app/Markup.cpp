/*
 * Supplies the captions and HTML tags of the markup buttons, and the link target proposed for a
 * hyperlink. Caption and TagsOf share one index, so their orders must stay equal; an index outside
 * 0 to 6 gives empty strings.
 */
#include "app/Markup.h"

#include <QRegularExpression>

namespace Markup {

QString Caption(int index)
{
    static const char *const captions[kButtonCount] = {"<UL>", "<LI>", "<PRE>", "<STRONG>", "<I>", "<BR>", "<A HREF>"};
    return index >= 0 && index < kButtonCount ? QString::fromLatin1(captions[index]) : QString();
}

Tags TagsOf(int index, const QString &url)
{
    switch (index) {
    case 0: return {QStringLiteral("<UL>\n"), QStringLiteral("</UL>")};
    case 1: return {QStringLiteral("<LI>"), QString()};
    case 2: return {QStringLiteral("<PRE>"), QStringLiteral("</PRE>")};
    case 3: return {QStringLiteral("<STRONG>"), QStringLiteral("</STRONG>")};
    case 4: return {QStringLiteral("<I>"), QStringLiteral("</I>")};
    case 5: return {QStringLiteral("<BR>\n"), QString()};
    case 6: return {QStringLiteral("<A HREF=\"") + url + QStringLiteral("\">"), QStringLiteral("</A>")};
    default: return {};
    }
}

QString DefaultLinkTarget(const QString &hostSetting)
{
    static const QRegularExpression port(QStringLiteral(":\\d*$"));
    QString host = hostSetting.trimmed();
    host.remove(port);
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return QStringLiteral("http://") + host + QStringLiteral(":2080/");
}

}  // namespace Markup
