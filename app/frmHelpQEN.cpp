#include "app/frmHelpQEN.h"

#include "app/EditActions.h"
#include "app/Guarded.h"
#include "app/MainControls.h"
#include "app/MainLayout.h"
#include "app/Markup.h"
#include "app/MarkupActions.h"
#include "app/ProblemBoxes.h"
#include "app/ProblemList.h"
#include "app/SaveActions.h"
#include "app/SearchBox.h"
#include "app/history/HistoryActions.h"
#include "app/images/ImageActions.h"
#include "app/preview/PreviewActions.h"
#include "kb/KnowledgeBase.h"
#include "kb/ProblemStore.h"
#include "kb/SearchIndex.h"
#include "overview/frmLijst.h"
#include "platform/dao/DaoError.h"
#include "settings/frmInstelling.h"
#include "site/GenerateWebSite.h"
#include "util/LineEnds.h"
#include "util/EventWait.h"
#include "util/MsgBox.h"
#include "util/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

const QString kProgramFileName = QStringLiteral("helpqen");
const QString kCaption = QStringLiteral("Electronische vraagbak QEN");

void Place(QWidget *control, const TwipsRect &rect, double twipsPerPixel)
{
    control->setGeometry(Twips::ToPixels(rect, twipsPerPixel));
}

}  // namespace

frmHelpQEN::frmHelpQEN(const QString &programDir, QWidget *parent)
    : QWidget(parent), programDir_(programDir), logDir_(programDir), titleTopTwips_(MainLayout::kDesignTitleTop)
{
    setObjectName(QStringLiteral("frmHelpQEN"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    CreateControls();
}

frmHelpQEN::~frmHelpQEN()
{
    // The key preview and the list's signals reach the window's parts; none may run
    // once the members below start to go.
    qApp->removeEventFilter(this);
    images_->StopWatching();
    for (QObject *sender : std::initializer_list<QObject *>{List1, List1->selectionModel(), txtZoeken, Text1_0,
                                                             Text1_1, Text1_2, Text1_3})
        sender->blockSignals(true);
    if (busy_)
        QApplication::restoreOverrideCursor();
    // The owned windows read dbHelp; they go before it does.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isWindow())
            delete child;
}

void frmHelpQEN::CreateControls()
{
    const MainControls c = CreateMainControls(this);
    Label1 = c.Label1;
    Text1_0 = c.Text1_0;
    Text1_1 = c.Text1_1;
    Text1_2 = c.Text1_2;
    Text1_3 = c.Text1_3;
    List1 = c.List1;
    Command1 = c.Command1;
    Label2 = c.Label2;
    Label3 = c.Label3;
    boxes_ = new ProblemBoxes(c, this);
    connect(boxes_, &ProblemBoxes::CurrentChanged, this, [this] { UpdateButtons(); });
    for (int k = 0; k < 6; ++k)
        connect(Command1[k], &QPushButton::clicked, this, [this, k] { Command1_Click(k); });

    save_ = std::make_unique<SaveActions>(static_cast<MainWindowPort &>(*this));
    markup_ = new MarkupActions(*this, Text1_3, kProgramFileName, this);
    for (int i = 0; i < Markup::kButtonCount; ++i)
        PlaceInTwips(markup_->Button(i), 120, 3240 + 240 * i, 975, 255);

    CreateSearchBox();

    setTabOrder(Text1_0, Text1_1);
    setTabOrder(Text1_1, Text1_2);
    setTabOrder(Text1_2, Text1_3);
    setTabOrder(Text1_3, List1);
    setTabOrder(List1, Command1[0]);
    for (int k = 0; k + 1 < 6; ++k)
        setTabOrder(Command1[k], Command1[k + 1]);
    setTabOrder(Command1[5], markup_->Button(0));
    for (int i = 0; i + 1 < Markup::kButtonCount; ++i)
        setTabOrder(markup_->Button(i), markup_->Button(i + 1));
    setTabOrder(markup_->Button(Markup::kButtonCount - 1), txtZoeken);

    // The row under the status line: a part's button and its action take a line each.
    editActions_ = new EditActions(*this, this);
    for (int k = 0; k < EditActions::kButtonCount; ++k)
        AddRowButton(editActions_->Button(k));
    history_ = new HistoryActions(*this, this);
    AddRowButton(history_->HistoryButton());
    AddRowButton(history_->RemovedButton());

    // Images into the elaboration and the solution, and the preview of the page.
    const auto database = [this]() -> dao::Database & { return *dbHelp; };
    images_ = new ImageActions(*this, {Text1_2, Text1_3}, markup_->Button(Markup::kButtonCount - 1), database);
    save_->UseImages(&images_->Pending());
    const auto previewTexts = [this] {
        return PreviewTexts{Text1_0->text(), SaveActions::StoredTitle(Text1_1->text(), CurrentProblem().toInt()),
                            ToStoredLineEnds(Text1_2->toPlainText()), ToStoredLineEnds(Text1_3->toPlainText())};
    };
    preview_ = new PreviewActions(*this, Command1[0], {Text1_0, Text1_1}, {Text1_2, Text1_3},
                                  {previewTexts, database, &images_->Pending()});

    const double tpp = Twips::TwipsPerPixel(this);
    resize(Twips::ToPixels(MainLayout::kDesignWidth, tpp), Twips::ToPixels(MainLayout::kDesignHeight, tpp));
    setMinimumSize(Twips::ToPixels(MainLayout::kMinimumWidth, tpp),
                   Twips::ToPixels(MainLayout::kMinimumHeight + MainLayout::kSearchRowHeight, tpp));
}

void frmHelpQEN::CreateSearchBox()
{
    ProblemList::Hooks hooks;
    hooks.db = [this]() -> dao::Database & { return *dbHelp; };
    hooks.mayLeave = [this] { return ConfirmLeavingProblem(); };
    hooks.asking = [this] { return save_->Asking(); };
    hooks.applicationChosen = [this](const QString &name) { boxes_->Fill(0, name); };
    hooks.problemChosen = [this](const QString &entry, const std::optional<QString> &application) {
        ShowProblemEntry(entry, application);
    };
    hooks.shownProblem = [this] { return boxes_->CurrentProblem(); };
    hooks.status = [this](const QString &text) { ShowStatus(text); };
    list_ = new ProblemList(List1, this, std::move(hooks));
    connect(list_, &ProblemList::Changed, this, [this] { UpdateButtons(); });
    txtZoeken = list_->Search();
    // The search row under the status line; its access key is one that no control uses.
    lblZoeken = new QLabel(QStringLiteral("&Zoeken"), this);
    lblZoeken->setObjectName(QStringLiteral("lblZoeken"));
    lblZoeken->setBuddy(txtZoeken);
}

void frmHelpQEN::AddRowButton(QPushButton *button)
{
    setTabOrder(rowButtons_.empty() ? static_cast<QWidget *>(markup_->Button(Markup::kButtonCount - 1))
                                    : rowButtons_.back(),
                button);
    rowButtons_.push_back(button);
}

void frmHelpQEN::UpdateButtons()
{
    if (!history_)
        return;  // the boxes are filled while the window is still being made
    editActions_->UpdateButtons();
    history_->UpdateButtons();
}

bool frmHelpQEN::Load()
{
    // Key preview: the window sees F2 before whichever control has the focus.
    qApp->installEventFilter(this);
    setWindowTitle(kCaption);
    objAlgemeen = std::make_unique<ClassAlgemeen>(logDir_, kProgramFileName);
    ClearTextBoxes();
    Label3->clear();
    try {
        dbHelp = kb::OpenKnowledgeBase(programDir_, databaseUrl_);
        objAlgemeen->SetDatabase(dbHelp.get());
    } catch (const dao::DaoError &error) {
        MsgBox::Show(error.Message(), QString(), MsgBox::Icon::Warning, this);
        return false;
    }
    Guarded(this, [this] { ListApplications(); });
    // A role that may only read sees why it cannot save or remove.
    Guarded(this, [this] {
        if (const Status may = kb::MayWrite(*dbHelp); !may) {
            Command1[2]->setEnabled(false);
            Command1[2]->setToolTip(may.message());
            editActions_->SetReadOnly(may.message());
        }
    });
    // Once the window stands, so that a long rebuild shows its progress.
    QTimer::singleShot(0, this, [this] { CatchUpSearch(); });
    return true;
}

void frmHelpQEN::CatchUpSearch()
{
    // Rows another program wrote since the last start; a rebuild of a large knowledge base
    // shows its progress. Search still works, if slower, when this fails.
    Guarded(this, [this] {
        bool reported = false;
        try {
            kb::OpenSearchIndex(*dbHelp)->CatchUp([&](int done, int total) {
                reported = true;
                ShowStatus(QStringLiteral("Zoekindex bijwerken: %1 van %2 problemen").arg(done).arg(total));
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        } catch (const dao::DaoError &error) {
            // A role that may only read searches the index as the writers keep it.
            if (error.Fault() != dao::ServerFault::NotAllowed)
                throw;
        }
        if (reported)
            Label3->clear();
    });
}

// ---- events ----

bool frmHelpQEN::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_F2) {
        emit OverviewRequested();
        ShowOverview();
        return true;
    }
    if (watched == List1 && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        editActions_->RemoveProblem();
        return true;
    }
    // An access key that no enabled button answers (Alt+V) types nothing either.
    const Qt::KeyboardModifiers held = key->modifiers();
    if ((held & Qt::AltModifier) && !(held & Qt::ControlModifier) && !key->text().isEmpty()
        && key->text().at(0).isLetterOrNumber())
        return true;
    return QWidget::eventFilter(watched, event);
}

void frmHelpQEN::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmHelpQEN::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Resize();
}

void frmHelpQEN::closeEvent(QCloseEvent *event)
{
    if (!ConfirmLeavingProblem()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmHelpQEN::Form_Resize()
{
    if (isMinimized())
        return;
    // The minimum size is only a hint to the window system; one that ignores it (none, or
    // a tiling one) can still make the window smaller and hide the buttons.
    if (width() < minimumWidth() || height() < minimumHeight())
        resize(size().expandedTo(minimumSize()));
    const double tpp = Twips::TwipsPerPixel(this);
    MainLayout::Input input;
    input.width = Twips::FromPixels(width(), tpp);
    // The search row takes the bottom; the rest is laid out in the height above it.
    input.height = Twips::FromPixels(height(), tpp) - MainLayout::kSearchRowHeight;
    input.textHeight = Twips::TextHeight(this);
    input.titleTop = titleTopTwips_;
    const MainLayout::Result r = MainLayout::Compute(input);

    for (int i = 0; i < 4; ++i)
        Place(Label1[i], r.Label1[i], tpp);
    const std::array<QWidget *, 4> boxes = {Text1_0, Text1_1, Text1_2, Text1_3};
    for (int i = 0; i < 4; ++i)
        Place(boxes[i], r.Text1[i], tpp);
    titleTopTwips_ = r.Text1[1].top;
    for (int i = 0; i < Markup::kButtonCount; ++i)
        Place(markup_->Button(i), r.Command2[i], tpp);
    for (int k = 0; k < 6; ++k)
        Place(Command1[k], r.Command1[k], tpp);
    Place(Label3, r.Label3, tpp);
    Place(List1, r.List1, tpp);
    const MainLayout::SearchRow search = MainLayout::ComputeSearchRow(r);
    Place(lblZoeken, search.label, tpp);
    Place(txtZoeken, search.box, tpp);
    // Each button as wide as the edit buttons were designed, or as its caption asks when
    // the row would not fit so.
    std::vector<int> widths;
    std::vector<int> padded;
    int total = 0;
    for (QPushButton *button : rowButtons_) {
        widths.push_back(Twips::FromPixels(button->sizeHint().width(), tpp));
        padded.push_back(std::max(MainLayout::kEditButtonWidth, widths.back()));
        total += padded.back() + 50;
    }
    if (total <= r.width - 100)
        widths = padded;
    const std::vector<TwipsRect> row = MainLayout::ComputeButtonRow(r, widths);
    for (size_t k = 0; k < rowButtons_.size(); ++k)
        Place(rowButtons_[k], row[k], tpp);
}

void frmHelpQEN::Form_Unload()
{
    if (runValues_.blnGenerating) {
        // The run goes on inside this event's caller; it must stop at its next safe point
        // rather than publish and move Verwerking while nobody sees it.
        objAlgemeen->WriteLogFile(QStringLiteral("Het hoofdvenster is gesloten tijdens het maken of publiceren van "
                                                 "de web site: de run wordt gestopt."));
        EventWait::RequestStop();
        if (publisher_)
            publisher_->StopPublishing();
    }
    // Ending the main window ends the program, with every other window.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
    QCoreApplication::quit();
}

// ---- buttons ----

void frmHelpQEN::Command1_Click(int Index)
{
    switch (Index) {
    case 0:
        if (!ConfirmLeavingProblem())
            break;
        ClearTextBoxes();
        Guarded(this, [this] { ListApplications(); });
        break;
    case 1:
        break;
    case 2:
        save_->SaveProblem();
        break;
    case 3:
        RunGeneration();
        break;
    case 4:
        ShowSettings();
        break;
    case 5:
        close();
        break;
    default:
        break;
    }
}

bool frmHelpQEN::ConfirmLeavingProblem()
{
    return save_->ConfirmLeavingProblem();
}

// ---- the list ----

void frmHelpQEN::ClearTextBoxes()
{
    boxes_->Clear();
    save_->Forget();
}

void frmHelpQEN::StartOver()
{
    ClearTextBoxes();
    ListApplications();
}

void frmHelpQEN::ApplicationRenamed(const QString &from, const QString &to)
{
    if (Text1_0->text() == from && boxes_->AsFilled(0, from))
        boxes_->Fill(0, to);
    list_->ApplicationRenamed(from, to);
}

void frmHelpQEN::ShowProblemEntry(const QString &entry, const std::optional<QString> &applicationName)
{
    save_->Shown(kb::ParseProblemID(entry), boxes_->ShowEntry(*dbHelp, entry, applicationName));
    UpdateButtons();
}

void frmHelpQEN::ShowStoredProblem(int id)
{
    const std::optional<kb::ShownProblem> problem = kb::ReadProblem(*dbHelp, id);
    if (!problem)
        return;
    // Listed as choosing it would list it: its application's problems, it chosen.
    list_->LeaveSearch();
    list_->ListProblemsOf(problem->applicationName);
    ShowProblemEntry(kb::ProblemEntryText(problem->title, id), problem->applicationName);
    list_->RelistProblems();
}

void frmHelpQEN::ForgetShownProblemIfGone()
{
    const QString shown = boxes_->CurrentProblem();
    if (shown.isEmpty() || kb::ReadProblem(*dbHelp, shown.toInt()))
        return;
    boxes_->ForgetProblem();
    save_->Forget();
}

// ---- left for the other windows and the generation run ----

void frmHelpQEN::ShowSettings()
{
    if (frmInstelling *settings = frmInstelling::ShowFor(*dbHelp, programDir_, this))
        settings->SetConnectionTester(connectionTester_);
}

void frmHelpQEN::SetConnectionTester(ConnectionTester tester)
{
    connectionTester_ = std::move(tester);
}

void frmHelpQEN::ShowOverview()
{
    frmLijst::ShowFor(*dbHelp, this);
}

void frmHelpQEN::RunGeneration()
{
    // A second "&HTML" while a run (and its publishing) goes on is refused by the run itself.
    GenerateWebSite(*dbHelp, runValues_, *this, publisher_.get());
}

void frmHelpQEN::SetPublisher(std::unique_ptr<SitePublisher> publisher)
{
    publisher_ = std::move(publisher);
}

// ---- Feedback ----

void frmHelpQEN::ShowStatus(const QString &text)
{
    Label3->setText(text);
    Label3->repaint();
}

void frmHelpQEN::ShowWarning(const QString &title, const QString &text)
{
    // The window is gone: what the run has to say goes to the log, not to a box nobody
    // can answer.
    if (EventWait::StopRequested()) {
        objAlgemeen->WriteLogFile(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return;
    }
    MsgBox::Show(text, title, MsgBox::Icon::Warning, this);
}

void frmHelpQEN::WriteLog(const QString &text)
{
    objAlgemeen->WriteLogFile(text);
}

void frmHelpQEN::SetBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool frmHelpQEN::AskYesNo(const QString &title, const QString &question)
{
    if (EventWait::StopRequested())
        return false;
    return MsgBox::Ask(question, title, false, this, MsgBox::Answer::Nee) == MsgBox::Answer::Ja;
}

std::optional<QString> frmHelpQEN::AskPassword(const QString &prompt)
{
    if (EventWait::StopRequested())
        return QString();
    return MsgBox::InputBox(prompt, MsgBox::ProgramTitle(), QString(), true, this);
}
