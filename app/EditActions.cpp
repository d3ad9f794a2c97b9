#include "app/EditActions.h"

#include "app/SearchBox.h"
#include "app/frmHelpQEN.h"
#include "kb/KnowledgeEdits.h"
#include "kb/ProblemStore.h"
#include "platform/dao/DaoError.h"
#include "util/MsgBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Access keys that no other control of the window uses.
const char *const kCaptions[EditActions::kButtonCount] = {"&Wis probleem", "Wis &applicatie", "&Naam wijzigen",
                                                          "Ver&plaatsen"};
const char *const kNames[EditActions::kButtonCount] = {"RemoveProblem", "RemoveApplication", "RenameApplication",
                                                       "MoveProblem"};

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

// Reading the knowledge base can fail under any action; the engine's message is shown.
template <typename Step>
void EditActions::Guarded(Step step)
{
    try {
        step();
    } catch (const dao::DaoError &error) {
        Refused(error.Message());
    }
}

EditActions::EditActions(frmHelpQEN &window) : QObject(&window), window_(window)
{
    QWidget *previous = window.Command2.back();
    for (int k = 0; k < kButtonCount; ++k) {
        auto *button = new QPushButton(QString::fromLatin1(kCaptions[k]), &window);
        button->setObjectName(QString::fromLatin1(kNames[k]));
        button->setAutoDefault(false);
        button->setEnabled(false);
        QWidget::setTabOrder(previous, button);
        previous = button;
        buttons_[k] = button;
    }
    connect(buttons_[kRemoveProblem], &QPushButton::clicked, this, [this] { RemoveProblem(); });
    connect(buttons_[kRemoveApplication], &QPushButton::clicked, this, [this] { RemoveApplication(); });
    connect(buttons_[kRenameApplication], &QPushButton::clicked, this, [this] { RenameApplication(); });
    connect(buttons_[kMoveProblem], &QPushButton::clicked, this, [this] { MoveProblem(); });
    connect(window.List1, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // Typing in the search box lists hits, and emptying it lists what was there before.
    connect(window.txtZoeken, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    window.List1->installEventFilter(this);
}

void EditActions::UpdateButtons()
{
    // A search hit is a problem like those of the problem list; the listed application is
    // not what the list shows while it shows hits.
    const bool searching = window_.txtZoeken->Showing();
    const bool application = window_.blnProblemList && !searching;
    const bool problem = !readOnly_ && (window_.blnProblemList || searching) && window_.List1->currentRow() >= 0;
    buttons_[kRemoveProblem]->setEnabled(problem);
    buttons_[kMoveProblem]->setEnabled(problem);
    buttons_[kRemoveApplication]->setEnabled(application && !readOnly_);
    buttons_[kRenameApplication]->setEnabled(application && !readOnly_);
}

void EditActions::SetReadOnly(const QString &why)
{
    readOnly_ = true;
    for (QPushButton *button : buttons_)
        button->setToolTip(why);
    UpdateButtons();
}

bool EditActions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_.List1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier
            && buttons_[kRemoveProblem]->isEnabled()) {
            RemoveProblem();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EditActions::Refused(const QString &message)
{
    MsgBox::Show(message, QString(), MsgBox::Icon::Warning, &window_);
}

void EditActions::RemoveProblem()
{
    QListWidgetItem *item = window_.List1->currentItem();
    if (!buttons_[kRemoveProblem]->isEnabled() || !item)
        return;
    const QString entry = item->text();
    const int id = kb::ParseProblemID(entry);
    if (MsgBox::Ask(QStringLiteral("Het probleem %1 verwijderen?").arg(Quoted(entry)), QString(), false, &window_,
                    MsgBox::Answer::Nee)
        != MsgBox::Answer::Ja)
        return;
    Guarded([&] {
        const Status removed = kb::RemoveProblem(*window_.dbHelp, id);
        if (!removed) {
            Refused(removed.message());
            return;
        }
        ForgetShownProblemIfGone();
        Relist();
    });
}

void EditActions::RemoveApplication()
{
    if (!window_.blnProblemList)
        return;
    Guarded([&] {
        const auto application = kb::FindApplication(*window_.dbHelp, window_.listedApplication_);
        if (!application) {
            Refused(QStringLiteral("De applicatie %1 staat niet (meer) in de kennisbank.")
                        .arg(Quoted(window_.listedApplication_)));
            return;
        }
        const QString name = Quoted(application->name);
        QString question;
        if (application->problemCount == 0)
            question = QStringLiteral("De applicatie %1 heeft geen problemen. Verwijderen?").arg(name);
        else if (application->problemCount == 1)
            question = QStringLiteral("De applicatie %1 verwijderen, met het ene probleem ervan?").arg(name);
        else
            question = QStringLiteral("De applicatie %1 verwijderen, met de %2 problemen ervan?")
                           .arg(name)
                           .arg(application->problemCount);
        if (MsgBox::Ask(question, QString(), false, &window_, MsgBox::Answer::Nee) != MsgBox::Answer::Ja)
            return;
        const Result<int> removed = kb::RemoveApplication(*window_.dbHelp, application->id);
        if (!removed) {
            Refused(removed.message());
            return;
        }
        ForgetShownProblemIfGone();
        // The application box loses the name only when the program put it there.
        if (window_.Text1_0->text() == application->name && window_.unsaved_.Remembered(0, application->name)) {
            window_.Text1_0->clear();
            window_.unsaved_.RememberBox(0, QString());
        }
        window_.ListApplications();
    });
}

void EditActions::RenameApplication()
{
    if (!window_.blnProblemList)
        return;
    Guarded([&] {
        const auto application = kb::FindApplication(*window_.dbHelp, window_.listedApplication_);
        if (!application) {
            Refused(QStringLiteral("De applicatie %1 staat niet (meer) in de kennisbank.")
                        .arg(Quoted(window_.listedApplication_)));
            return;
        }
        const QString newName =
            MsgBox::InputBox(QStringLiteral("Nieuwe naam voor de applicatie %1:").arg(Quoted(application->name)),
                             MsgBox::ProgramTitle(), application->name, false, &window_);
        if (newName.isEmpty())
            return;
        const Status renamed = kb::RenameApplication(*window_.dbHelp, application->id, newName);
        if (!renamed) {
            Refused(renamed.message());
            return;
        }
        const QString stored = newName.trimmed();
        if (window_.Text1_0->text() == application->name && window_.unsaved_.Remembered(0, application->name)) {
            window_.Text1_0->setText(stored);
            window_.unsaved_.RememberBox(0, stored);
        }
        window_.listedApplication_ = stored;
    });
}

void EditActions::MoveProblem()
{
    QListWidgetItem *item = window_.List1->currentItem();
    if (!buttons_[kMoveProblem]->isEnabled() || !item)
        return;
    const QString entry = item->text();
    const int id = kb::ParseProblemID(entry);
    const kb::SearchHit *hit = window_.txtZoeken->HitAt(window_.List1->currentRow());
    const QString from = hit ? hit->applicationName : window_.listedApplication_;
    Guarded([&] {
        QStringList others = kb::ApplicationNames(*window_.dbHelp);
        others.removeAll(from);
        if (others.isEmpty()) {
            Refused(QStringLiteral("Er is geen andere applicatie om het probleem naar te verplaatsen."));
            return;
        }
        const QString target = MsgBox::ChooseItem(
            QStringLiteral("Naar welke applicatie moet het probleem %1?").arg(Quoted(entry)), MsgBox::ProgramTitle(),
            others, &window_);
        if (target.isEmpty())
            return;
        const auto application = kb::FindApplication(*window_.dbHelp, target);
        if (!application) {
            Refused(QStringLiteral("De applicatie %1 staat niet (meer) in de kennisbank.").arg(Quoted(target)));
            return;
        }
        const Status moved = kb::MoveProblem(*window_.dbHelp, id, application->id);
        if (!moved) {
            Refused(moved.message());
            return;
        }
        // The boxes that show the moved problem name its new application.
        if (window_.Label2->text() == QString::number(id)
            && window_.unsaved_.Remembered(0, window_.Text1_0->text())) {
            window_.Text1_0->setText(application->name);
            window_.unsaved_.RememberBox(0, application->name);
        }
        Relist();
    });
}

void EditActions::ForgetShownProblemIfGone()
{
    const QString shown = window_.Label2->text();
    if (shown.isEmpty() || kb::ReadProblem(*window_.dbHelp, shown.toInt()))
        return;
    for (int i = 1; i < 4; ++i) {
        window_.SetText1(i, QString());
        window_.unsaved_.RememberBox(i, QString());
    }
    window_.Label2->clear();
}

void EditActions::Relist()
{
    // Hits may list what is gone or has moved: the lists as they were, brought up to date.
    if (window_.txtZoeken->Showing())
        window_.txtZoeken->Leave();
    if (window_.blnProblemList)
        RelistProblems();
    else
        window_.ListApplications();
}

void EditActions::RelistProblems()
{
    window_.FillProblems(window_.listedApplication_);
    const QString shown = window_.Label2->text();
    if (shown.isEmpty())
        return;
    for (int row = 0; row < window_.List1->count(); ++row) {
        if (QString::number(kb::ParseProblemID(window_.List1->item(row)->text())) == shown) {
            window_.ChooseListRowQuietly(row);
            return;
        }
    }
}
