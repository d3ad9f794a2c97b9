/*
 * Lets the user remove, rename and move what the knowledge base holds, through four buttons whose
 * state follows the window's list mode and chosen entry. An action takes its subject from the
 * window port, asks the user, runs one kb edit by id and then has the window refresh itself; a
 * refused edit ends in Refused, before any refresh. The database work runs inside Guarded, so a
 * dao::DaoError ends the step with a warning. Nothing here watches the list, so UpdateButtons has
 * to be called when the mode or the choice changes.
 */
#include "app/EditActions.h"
#include "app/Guarded.h"

#include "app/MainWindowPort.h"
#include "kb/KnowledgeEdits.h"
#include "kb/ProblemStore.h"
#include "util/MsgBox.h"

#include <QPushButton>

namespace {

// Access keys that no other control of the window uses.
const char *const kCaptions[EditActions::kButtonCount] = {"&Wis probleem", "Wis &applicatie", "&Naam wijzigen",
                                                          "Ver&plaatsen"};
// Indexed by ButtonIndex, as kCaptions is: both must keep the order of that enum, or a button gets
// the caption or name of another action.
const char *const kNames[EditActions::kButtonCount] = {"RemoveProblem", "RemoveApplication", "RenameApplication",
                                                       "MoveProblem"};

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString NotStored(const QString &applicationName)
{
    return QStringLiteral("De applicatie %1 staat niet (meer) in de kennisbank.").arg(Quoted(applicationName));
}

}  // namespace

EditActions::EditActions(MainWindowPort &window, QWidget *parent) : QObject(parent), window_(window)
{
    for (int k = 0; k < kButtonCount; ++k) {
        auto *button = new QPushButton(QString::fromLatin1(kCaptions[k]), parent);
        button->setObjectName(QString::fromLatin1(kNames[k]));
        // Otherwise, in a dialog, Enter could press one of these buttons when it has the focus.
        button->setAutoDefault(false);
        button->setEnabled(false);
        buttons_[k] = button;
    }
    connect(buttons_[kRemoveProblem], &QPushButton::clicked, this, [this] { RemoveProblem(); });
    connect(buttons_[kRemoveApplication], &QPushButton::clicked, this, [this] { RemoveApplication(); });
    connect(buttons_[kRenameApplication], &QPushButton::clicked, this, [this] { RenameApplication(); });
    connect(buttons_[kMoveProblem], &QPushButton::clicked, this, [this] { MoveProblem(); });
}

// Works out all four states afresh from the window and readOnly_. With a search hit chosen, the
// problem's two buttons are enabled and the application's two are not; read-only disables all
// four.
void EditActions::UpdateButtons()
{
    // A search hit is a problem like those of the problem list; the listed application is
    // not what the list shows while it shows hits.
    const bool application = window_.Mode() == ListMode::Problems;
    const bool problem = !readOnly_ && window_.Chosen().has_value();
    buttons_[kRemoveProblem]->setEnabled(problem);
    buttons_[kMoveProblem]->setEnabled(problem);
    buttons_[kRemoveApplication]->setEnabled(application && !readOnly_);
    buttons_[kRenameApplication]->setEnabled(application && !readOnly_);
}

void EditActions::SetReadOnly(const QString &why)
{
    // Must be set before UpdateButtons, which reads it. Nothing here sets it back, so later
    // updates keep the buttons disabled.
    readOnly_ = true;
    for (QPushButton *button : buttons_)
        button->setToolTip(why);
    UpdateButtons();
}

void EditActions::Refused(const QString &message)
{
    MsgBox::Show(message, QString(), MsgBox::Icon::Warning, window_.Window());
}

void EditActions::RemoveProblem()
{
    // The choice is copied before the question, so the id removed belongs to the title the user
    // was asked about. The button's state is tested as well because this method is public, and a
    // call from elsewhere does not pass through the button.
    const std::optional<ChosenProblem> chosen = window_.Chosen();
    if (!buttons_[kRemoveProblem]->isEnabled() || !chosen)
        return;
    if (MsgBox::Ask(QStringLiteral("Het probleem %1 verwijderen?").arg(Quoted(chosen->title)), QString(), false,
                    window_.Window(), MsgBox::Answer::Nee)
        != MsgBox::Answer::Ja)
        return;
    Guarded(window_.Window(), [&] {
        const Status removed = kb::RemoveProblem(window_.Db(), chosen->id);
        if (!removed) {
            Refused(removed.message());
            return;
        }
        // The boxes let go of the removed problem first, because Relist chooses the shown problem
        // again in the new list.
        window_.ForgetShownProblemIfGone();
        window_.Relist();
    });
}

void EditActions::RemoveApplication()
{
    if (window_.Mode() != ListMode::Problems)
        return;
    const QString listed = window_.ListedApplication();
    Guarded(window_.Window(), [&] {
        // The window knows the listed application by name; the lookup gives the id for the edit
        // and the problem count for the question. It finds nothing when the application was
        // removed or renamed since it was listed.
        const auto application = kb::FindApplication(window_.Db(), listed);
        if (!application) {
            Refused(NotStored(listed));
            return;
        }
        const QString name = Quoted(application->name);
        QString question;
        // The count picks the wording: 0 says there are no problems, 1 speaks of the single
        // problem, and 3 gives "met de 3 problemen ervan".
        if (application->problemCount == 0)
            question = QStringLiteral("De applicatie %1 heeft geen problemen. Verwijderen?").arg(name);
        else if (application->problemCount == 1)
            question = QStringLiteral("De applicatie %1 verwijderen, met het ene probleem ervan?").arg(name);
        else
            question = QStringLiteral("De applicatie %1 verwijderen, met de %2 problemen ervan?")
                           .arg(name)
                           .arg(application->problemCount);
        if (MsgBox::Ask(question, QString(), false, window_.Window(), MsgBox::Answer::Nee) != MsgBox::Answer::Ja)
            return;
        const Result<int> removed = kb::RemoveApplication(window_.Db(), application->id);
        if (!removed) {
            Refused(removed.message());
            return;
        }
        // The shown problem may have gone along with its application, so the boxes are checked
        // before the list turns to the applications.
        window_.ForgetShownProblemIfGone();
        // The application box loses the name only when the program put it there.
        if (window_.BoxAsFilled(0, application->name) && window_.BoxTexts()[0] == application->name)
            window_.FillBox(0, QString());
        window_.ListApplications();
    });
}

void EditActions::RenameApplication()
{
    if (window_.Mode() != ListMode::Problems)
        return;
    const QString listed = window_.ListedApplication();
    Guarded(window_.Window(), [&] {
        const auto application = kb::FindApplication(window_.Db(), listed);
        if (!application) {
            Refused(NotStored(listed));
            return;
        }
        const QString newName =
            MsgBox::InputBox(QStringLiteral("Nieuwe naam voor de applicatie %1:").arg(Quoted(application->name)),
                             MsgBox::ProgramTitle(), application->name, false, window_.Window());
        // An empty answer ends the action and the application keeps its name.
        if (newName.isEmpty())
            return;
        const Status renamed = kb::RenameApplication(window_.Db(), application->id, newName);
        if (!renamed) {
            Refused(renamed.message());
            return;
        }
        // The old name is still at hand in application, which was read before the edit. The window
        // needs both names to replace the one by the other in its list and box.
        window_.ApplicationRenamed(application->name, newName.trimmed());
    });
}

void EditActions::MoveProblem()
{
    const std::optional<ChosenProblem> chosen = window_.Chosen();
    if (!buttons_[kMoveProblem]->isEnabled() || !chosen)
        return;
    Guarded(window_.Window(), [&] {
        QStringList others = kb::ApplicationNames(window_.Db());
        // A move to the application the problem is already under would change nothing, so that one
        // is not offered. When it is the sole application the list ends up empty, and the user
        // gets a message instead of an empty choice.
        others.removeAll(chosen->applicationName);
        if (others.isEmpty()) {
            Refused(QStringLiteral("Er is geen andere applicatie om het probleem naar te verplaatsen."));
            return;
        }
        const QString target = MsgBox::ChooseItem(
            QStringLiteral("Naar welke applicatie moet het probleem %1?").arg(Quoted(chosen->title)),
            MsgBox::ProgramTitle(), others, window_.Window());
        if (target.isEmpty())
            return;
        // Looked up after the choice, since another user may have removed the target while the
        // list was open. It also turns the chosen name into the id that the move needs.
        const auto application = kb::FindApplication(window_.Db(), target);
        if (!application) {
            Refused(NotStored(target));
            return;
        }
        // A wrong choice in the list is easily made: the move names both ends first.
        if (MsgBox::Ask(QStringLiteral("Het probleem %1 verplaatsen van %2 naar %3?")
                            .arg(Quoted(chosen->title), Quoted(chosen->applicationName), Quoted(application->name)),
                        QString(), false, window_.Window(), MsgBox::Answer::Nee)
            != MsgBox::Answer::Ja)
            return;
        const Status moved = kb::MoveProblem(window_.Db(), chosen->id, application->id);
        if (!moved) {
            Refused(moved.message());
            return;
        }
        // The boxes keep naming the application that is listed; the list shows it still.
        window_.Relist();
    });
}
