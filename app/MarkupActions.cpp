#include "app/MarkupActions.h"

#include "app/MainWindowPort.h"
#include "app/Markup.h"
#include "settings/SettingsRow.h"
#include "util/MsgBox.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

// The controls' design sizes fit the classic Windows dialog fonts; where those are missing,
// fonts of the same width take their place.
QFont SerifFont(double pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif Condensed")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace

MarkupActions::MarkupActions(MainWindowPort &window, QPlainTextEdit *solution, const QString &programFileName,
                             QWidget *parent)
    : QObject(parent), window_(window), solution_(solution), programFileName_(programFileName)
{
    const QFont markupFont = SerifFont(8.25);
    for (int i = 0; i < Markup::kButtonCount; ++i) {
        Command2[i] = new QPushButton(parent);
        // The captions are tags, not access keys.
        Command2[i]->setText(Markup::Caption(i).replace(QLatin1Char('&'), QLatin1String("&&")));
        Command2[i]->setObjectName(QStringLiteral("Command2_%1").arg(i));
        Command2[i]->setFont(markupFont);
        Command2[i]->setAutoDefault(false);
        connect(Command2[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    }
}

void MarkupActions::Command2_Click(int Index)
{
    QString url;
    if (Index == Markup::kHyperlinkButton) {
        url = MsgBox::InputBox(QStringLiteral("Naar welke URL moet deze verwijzen?"), programFileName_,
                               DefaultLinkTarget(), false, window_.Window());
        if (url.isEmpty())
            return;
    }
    const Markup::Tags tags = Markup::TagsOf(Index, url);
    InsertMarkup(tags.opening, tags.closing);
}

void MarkupActions::InsertMarkup(const QString &opening, const QString &closing)
{
    // The solution box keeps its selection while another control has the focus.
    QTextCursor cursor = solution_->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString selected = solution_->toPlainText().mid(start, end - start);
    cursor.insertText(opening + selected + closing);
    cursor.clearSelection();
    solution_->setTextCursor(cursor);
    solution_->setFocus();
}

QString MarkupActions::DefaultLinkTarget()
{
    // Without a readable settings row the link points at this machine.
    const Result<SettingsRow> settings = ReadSettings(window_.Db());
    return Markup::DefaultLinkTarget(settings ? settings->host.value_or(QString()) : QString());
}
