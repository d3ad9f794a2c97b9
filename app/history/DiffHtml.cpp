/*
 * Renders one list of diff pieces as two HTML fragments, the text before and the text after a
 * change. Both go through Side, which keeps common pieces plain, wraps pieces of the wanted kind
 * in a styled span and drops the rest.
 */
#include "app/history/DiffHtml.h"

namespace DiffHtml {
namespace {

QString Escaped(const QString &text)
{
    QString html = text.toHtmlEscaped();
    // Breaks are replaced after escaping, or the br tags would be escaped too; \r\n goes first so
    // that its \r does not stay behind.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>")).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QString Side(const QVector<kb::DiffPiece> &pieces, kb::DiffPiece::Kind shown, const char *style)
{
    QString html;
    for (const kb::DiffPiece &piece : pieces) {
        if (piece.kind == kb::DiffPiece::Same)
            html += Escaped(piece.text);
        else if (piece.kind == shown)
            html += QStringLiteral("<span style=\"%1\">").arg(QString::fromLatin1(style)) + Escaped(piece.text)
                    + QStringLiteral("</span>");
    }
    return html;
}

}  // namespace

QString Before(const QVector<kb::DiffPiece> &pieces)
{
    return Side(pieces, kb::DiffPiece::Removed, "color:#b00000; background:#ffe0e0; text-decoration:line-through");
}

QString After(const QVector<kb::DiffPiece> &pieces)
{
    return Side(pieces, kb::DiffPiece::Added, "color:#006000; background:#dcffdc; text-decoration:underline");
}

}  // namespace DiffHtml
