/*
 * Finds out whether a typed text lays out its own lines and, if not, turns its line ends into HTML
 * breaks.
 */
#include "site/modern/TypedText.h"

#include <QRegularExpression>

bool HasBlockMarkup(const QString &text)
{
    static const QRegularExpression block(
        QStringLiteral("<\\s*/?\\s*(p|div|br|pre|ul|ol|li|dl|dt|dd|table|thead|tbody|tr|td|th|h[1-6]|blockquote|hr"
                       "|section|article|aside|header|footer|nav|figure|address|center|form|fieldset)(\\s|/|>)"),
        QRegularExpression::CaseInsensitiveOption);
    return text.contains(block);
}

QString WithLineBreaks(const QString &text)
{
    if (HasBlockMarkup(text))
        return text;
    // "\r\n" stands first, so a Windows line end gives one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString lines = text.trimmed();
    return lines.replace(lineBreak, QStringLiteral("<br>\n"));
}
