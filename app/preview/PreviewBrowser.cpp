/*
 * Shows a page's HTML with its style sheet and pictures taken from memory and the database instead
 * of from files. For each picture the waiting images are asked first, then those already decoded,
 * then the database. AnchorTop tells where a named place stands in the laid-out text.
 */
#include "app/preview/PreviewBrowser.h"

#include "kb/ImageStore.h"
#include "platform/dao/DaoError.h"
#include "site/modern/StyleSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

PreviewBrowser::PreviewBrowser(std::function<dao::Database &()> database, const kb::PendingImages &pending,
                               QWidget *parent)
    : QTextBrowser(parent), database_(std::move(database)), pending_(pending)
{
    setOpenLinks(false);
}

QVariant PreviewBrowser::loadResource(int type, const QUrl &name)
{
    // The modern form's one style sheet, as the run writes it beside the pages.
    if (type == QTextDocument::StyleSheetResource)
        return name.toString() == QLatin1String("qen.css") ? QVariant(StyleSheetText()) : QVariant();
    if (type != QTextDocument::ImageResource)
        return QVariant();
    // The whole name must fit: "./afb/12.png" and "afb/12.GIF" give number 12, "../afb/12.png"
    // gives nothing. Nine digits at most, 999999999, always fit in an int.
    static const QRegularExpression image(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:\\./)?afb/([0-9]{1,9})\\.(?:png|jpg|gif)")), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = image.match(name.toString());
    if (!match.hasMatch())
        return QVariant();
    const int id = match.captured(1).toInt();
    // A waiting image is shown as it will be stored; it may replace a stored one of its number.
    if (const kb::ImageData *waiting = pending_.Find(id)) {
        // Kept by the hash of the content and not by number, so another image waiting under the
        // same number is decoded afresh.
        auto it = waiting_.find(waiting->sha256);
        if (it == waiting_.end())
            it = waiting_.insert(waiting->sha256, QImage::fromData(waiting->bytes));
        return *it;
    }
    if (const auto it = stored_.constFind(id); it != stored_.cend())
        return *it;
    QImage decoded;
    try {
        if (const std::optional<kb::StoredImage> stored = kb::ReadImage(database_(), id))
            decoded = QImage::fromData(stored->bytes);
    } catch (const dao::DaoError &) {
        // Shown as a missing image, as a browser shows one.
        return QVariant();
    }
    // Only a decoded picture is kept. A missing or unreadable one is looked up again at the next
    // request.
    if (!decoded.isNull())
        stored_.insert(id, decoded);
    return decoded.isNull() ? QVariant() : QVariant(decoded);
}

// Gives the height in document coordinates of the line that holds the first fragment with this
// anchor, or -1 when there is none.
int PreviewBrowser::AnchorTop(const QString &name) const
{
    const QTextDocument *doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().anchorNames().contains(name))
                continue;
            const QRectF box = doc->documentLayout()->blockBoundingRect(block);
            // The layout counts from the start of its block: a fragment at 120 in a block that
            // begins at 100 is at 20. With the block's top at 200 and the line at 32 within it,
            // the result is 232.
            const QTextLine line = block.layout()->lineForTextPosition(fragment.position() - block.position());
            return int(box.top() + (line.isValid() ? line.y() : 0));
        }
    return -1;
}
