#include "app/frmHelpQEN.h"

#include "app/EditActions.h"
#include "app/images/ImageActions.h"
#include "app/preview/PreviewActions.h"
#include "app/ListEntries.h"
#include "app/MainLayout.h"
#include "app/Markup.h"
#include "app/SearchBox.h"
#include "kb/KnowledgeBase.h"
#include "kb/ProblemStore.h"
#include "kb/SearchIndex.h"
#include "overview/frmLijst.h"
#include "platform/dao/DaoError.h"
#include "settings/SettingsRow.h"
#include "settings/frmInstelling.h"
#include "app/ConflictDialog.h"
#include "site/GenerateWebSite.h"
#include "util/EventWait.h"
#include "util/LineEnds.h"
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
#include <QTextCursor>
#include <QTimer>

namespace {

const QString kProgramFileName = QStringLiteral("helpqen");
const QString kCaption = QStringLiteral("Electronische vraagbak QEN");

// The controls' design sizes fit the classic Windows dialog fonts; where those are missing,
// fonts of the same width take their place.
QFont DialogFont(const QStringList &families, double pointSize, QFont::StyleHint hint)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPointSizeF(pointSize);
    return font;
}

QFont SansFont(double pointSize)
{
    return DialogFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                       QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed")},
                      pointSize, QFont::SansSerif);
}

QFont SerifFont(double pointSize)
{
    return DialogFont({QStringLiteral("MS Serif"), QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                       QStringLiteral("DejaVu Serif Condensed")},
                      pointSize, QFont::Serif);
}

void Place(QWidget *control, const TwipsRect &rect, double twipsPerPixel)
{
    control->setGeometry(Twips::ToPixels(rect, twipsPerPixel));
}

}  // namespace

template <typename Step>
void frmHelpQEN::Guarded(Step step)
{
    try {
        step();
    } catch (const dao::DaoError &error) {
        MsgBox::Show(error.Message(), QString(), MsgBox::Icon::Warning, this);
    }
}

frmHelpQEN::frmHelpQEN(const QString &programDir, QWidget *parent)
    : QWidget(parent), programDir_(programDir), titleTopTwips_(MainLayout::kDesignTitleTop)
{
    setObjectName(QStringLiteral("frmHelpQEN"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    CreateControls();
}

frmHelpQEN::~frmHelpQEN()
{
    if (busy_)
        QApplication::restoreOverrideCursor();
    // The owned windows read dbHelp; they go before it does.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isWindow())
            delete child;
}

void frmHelpQEN::CreateControls()
{
    setFont(SansFont(8.25));
    const double tpp = Twips::TwipsPerPixel(this);
    auto design = [tpp](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(Twips::ToPixels(TwipsRect{left, top, width, height}, tpp));
    };

    static const char *const labels[4] = {"Applicatie", "Probleem", "Uitwerking", "Oplossing"};
    static const int labelTops[4] = {120, 480, 840, 2880};
    for (int i = 0; i < 4; ++i) {
        Label1[i] = new QLabel(QString::fromLatin1(labels[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        design(Label1[i], 120, labelTops[i], 855, 255);
    }

    Text1_0 = new QLineEdit(QStringLiteral("Text1"), this);
    Text1_1 = new QLineEdit(QStringLiteral("Text1"), this);
    Text1_2 = new QPlainTextEdit(QStringLiteral("Text1"), this);
    Text1_3 = new QPlainTextEdit(QStringLiteral("Text1"), this);
    const std::array<QWidget *, 4> boxes = {Text1_0, Text1_1, Text1_2, Text1_3};
    static const int boxTops[4] = {120, 480, 840, 2880};
    static const int boxHeights[4] = {285, 285, 1965, 2085};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        design(boxes[i], 1200, boxTops[i], 3735, boxHeights[i]);
    }
    for (QPlainTextEdit *box : {Text1_2, Text1_3}) {
        box->setTabChangesFocus(true);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    connect(Text1_0, &QLineEdit::textChanged, this, [this] { Text1_Change(0); });
    connect(Text1_1, &QLineEdit::textChanged, this, [this] { Text1_Change(1); });
    connect(Text1_2, &QPlainTextEdit::textChanged, this, [this] { Text1_Change(2); });
    connect(Text1_3, &QPlainTextEdit::textChanged, this, [this] { Text1_Change(3); });

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    design(List1, 5160, 120, 3015, 5910);
    // Every change of the chosen entry, by mouse or keys, is a click. It is handled once
    // the list's own event is over, since handling it refills the list.
    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); }, Qt::QueuedConnection);
    // Where the choice was before the user moved it, to put it back when the move is called off.
    connect(List1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) { rowBeforeChoice_ = previous.row(); });

    const QFont markupFont = SerifFont(8.25);
    for (int i = 0; i < Markup::kButtonCount; ++i) {
        Command2[i] = new QPushButton(this);
        // The captions are tags, not access keys.
        Command2[i]->setText(Markup::Caption(i).replace(QLatin1Char('&'), QLatin1String("&&")));
        Command2[i]->setObjectName(QStringLiteral("Command2_%1").arg(i));
        Command2[i]->setFont(markupFont);
        Command2[i]->setAutoDefault(false);
        design(Command2[i], 120, 3240 + 240 * i, 975, 255);
        connect(Command2[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    }

    struct MainButton {
        const char *caption;
        int left, top;
    };
    static const MainButton mainButtons[6] = {{"&Lijst", 120, 5160},        {"&Verwijder", 1200, 5160},
                                              {"&Bewaar", 2280, 5160},       {"&HTML", 3960, 5640},
                                              {"&Instellingen", 3960, 5160}, {"&Klaar", 2880, 5640}};
    for (int k = 0; k < 6; ++k) {
        Command1[k] = new QPushButton(QString::fromLatin1(mainButtons[k].caption), this);
        Command1[k]->setObjectName(QStringLiteral("Command1_%1").arg(k));
        Command1[k]->setAutoDefault(false);
        design(Command1[k], mainButtons[k].left, mainButtons[k].top, 975, 375);
        connect(Command1[k], &QPushButton::clicked, this, [this, k] { Command1_Click(k); });
    }
    // The program has no delete operation.
    Command1[1]->setEnabled(false);

    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    design(Label2, 120, 5760, 615, 255);
    Label2->hide();

    Label3 = new QLabel(QStringLiteral("Label3"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    design(Label3, 120, 6240, 8055, 255);
    Label3->setAlignment(Qt::AlignCenter);
    QFont statusFont = SansFont(9.75);
    statusFont.setBold(true);
    Label3->setFont(statusFont);
    QPalette statusPalette = Label3->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    Label3->setPalette(statusPalette);

    // The search row under the status line; its access key is one that no control uses.
    lblZoeken = new QLabel(QStringLiteral("&Zoeken"), this);
    lblZoeken->setObjectName(QStringLiteral("lblZoeken"));
    txtZoeken = new SearchBox(
        this, List1,
        [this](const QString &typed, int limit) {
            QVector<kb::SearchHit> hits;
            Guarded([&] { hits = kb::SearchProblems(*dbHelp, typed, limit); });
            return hits;
        },
        [this](const QString &text) { ShowStatus(text); });
    lblZoeken->setBuddy(txtZoeken);
    // While hits are listed the list is neither the applications nor one application's
    // problems: the actions on those wait until the list is given back.
    connect(txtZoeken, &SearchBox::Began, this, [this] {
        problemListBeforeSearch_ = blnProblemList;
        blnProblemList = false;
    });
    connect(txtZoeken, &SearchBox::Listed, this, [this] { editActions_->UpdateButtons(); });
    connect(txtZoeken, &SearchBox::GaveBack, this, [this] {
        blnProblemList = problemListBeforeSearch_;
        editActions_->UpdateButtons();
    });

    setTabOrder(Text1_0, Text1_1);
    setTabOrder(Text1_1, Text1_2);
    setTabOrder(Text1_2, Text1_3);
    setTabOrder(Text1_3, List1);
    setTabOrder(List1, Command1[0]);
    for (int k = 0; k + 1 < 6; ++k)
        setTabOrder(Command1[k], Command1[k + 1]);
    setTabOrder(Command1[5], Command2[0]);
    for (int i = 0; i + 1 < Markup::kButtonCount; ++i)
        setTabOrder(Command2[i], Command2[i + 1]);
    setTabOrder(Command2[Markup::kButtonCount - 1], txtZoeken);

    editActions_ = new EditActions(*this);
    const auto database = [this]() -> dao::Database & { return *dbHelp; };
    images_ = new ImageActions(*this, {Text1_2, Text1_3}, Command2[Markup::kButtonCount - 1], database);
    // A shown problem keeps its stored title: the title box holds it with its "[id]".
    const auto previewTexts = [this] {
        const bool shown = loaded_ && Label2->text() == QString::number(loaded_->id);
        return PreviewTexts{Text1_0->text(), shown ? loaded_->title : Text1_1->text(),
                            ToStoredLineEnds(Text1_2->toPlainText()), ToStoredLineEnds(Text1_3->toPlainText())};
    };
    preview_ = new PreviewActions(*this, Command1[0], {Text1_0, Text1_1}, {Text1_2, Text1_3},
                                  {previewTexts, database, &images_->Pending()});

    resize(Twips::ToPixels(MainLayout::kDesignWidth, tpp), Twips::ToPixels(MainLayout::kDesignHeight, tpp));
    setMinimumSize(Twips::ToPixels(MainLayout::kMinimumWidth, tpp),
                   Twips::ToPixels(MainLayout::kMinimumHeight + MainLayout::kSearchRowHeight, tpp));
}

bool frmHelpQEN::Load()
{
    // Key preview: the window sees F2 before whichever control has the focus.
    qApp->installEventFilter(this);
    setWindowTitle(kCaption);
    objAlgemeen = std::make_unique<ClassAlgemeen>(programDir_, kProgramFileName);
    ClearTextBoxes();
    Label3->clear();
    try {
        dbHelp = kb::OpenKnowledgeBase(programDir_, databaseUrl_);
        objAlgemeen->SetDatabase(dbHelp.get());
    } catch (const dao::DaoError &error) {
        MsgBox::Show(error.Message(), QString(), MsgBox::Icon::Warning, this);
        return false;
    }
    Guarded([this] { ListApplications(); });
    // Once the window stands, so that a long rebuild shows its progress.
    QTimer::singleShot(0, this, [this] { CatchUpSearch(); });
    return true;
}

void frmHelpQEN::CatchUpSearch()
{
    // Rows another program wrote since the last start; a rebuild of a large knowledge base
    // shows its progress. Search still works, if slower, when this fails.
    Guarded([this] {
        bool reported = false;
        kb::OpenSearchIndex(*dbHelp)->CatchUp([&](int done, int total) {
            reported = true;
            ShowStatus(QStringLiteral("Zoekindex bijwerken: %1 van %2 problemen").arg(done).arg(total));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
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
        Place(Command2[i], r.Command2[i], tpp);
    for (int k = 0; k < 6; ++k)
        Place(Command1[k], r.Command1[k], tpp);
    Place(Label3, r.Label3, tpp);
    Place(List1, r.List1, tpp);
    const MainLayout::SearchRow search = MainLayout::ComputeSearchRow(r);
    Place(lblZoeken, search.label, tpp);
    Place(txtZoeken, search.box, tpp);
    for (int k = 0; k < MainLayout::kEditButtonCount; ++k)
        Place(editActions_->Button(k), r.Edit[k], tpp);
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
        Guarded([this] { ListApplications(); });
        break;
    case 1:
        break;
    case 2:
        SaveProblem();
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

void frmHelpQEN::Command2_Click(int Index)
{
    QString url;
    if (Index == Markup::kHyperlinkButton) {
        url = MsgBox::InputBox(QStringLiteral("Naar welke URL moet deze verwijzen?"), objAlgemeen->ProgramFileName(),
                               DefaultLinkTarget(), false, this);
        if (url.isEmpty())
            return;
    }
    const Markup::Tags tags = Markup::TagsOf(Index, url);
    InsertMarkup(tags.opening, tags.closing);
}

void frmHelpQEN::InsertMarkup(const QString &opening, const QString &closing)
{
    // The solution box keeps its selection while another control has the focus.
    QTextCursor cursor = Text1_3->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString selected = Text1_3->toPlainText().mid(start, end - start);
    cursor.insertText(opening + selected + closing);
    cursor.clearSelection();
    Text1_3->setTextCursor(cursor);
    Text1_3->setFocus();
}

QString frmHelpQEN::DefaultLinkTarget()
{
    // Without a readable settings row the link points at this machine.
    const Result<SettingsRow> settings = ReadSettings(*dbHelp);
    return Markup::DefaultLinkTarget(settings ? settings->host.value_or(QString()) : QString());
}

bool frmHelpQEN::SaveProblem()
{
    bool stored = false;
    Guarded([this, &stored] {
        const kb::ProblemTexts texts{Text1_0->text(), Text1_1->text(), ToStoredLineEnds(Text1_2->toPlainText()),
                                     ToStoredLineEnds(Text1_3->toPlainText())};
        const bool shownProblem = loaded_ && Label2->text() == QString::number(loaded_->id);
        const kb::SaveOutcome outcome = kb::SaveProblem(*dbHelp, texts, Label2->text(), QDate::currentDate(),
                                                        shownProblem ? &*loaded_ : nullptr, &images_->Pending());
        if (outcome.conflict != kb::SaveConflict::None)
            stored = SaveConflict(texts, outcome.conflict);
        else
            stored = ShowOutcome(outcome);
    });
    return stored;
}

bool frmHelpQEN::ConfirmLeavingProblem()
{
    if (!unsaved_.Differ(BoxTexts()))
        return true;
    asking_ = true;
    const MsgBox::Answer answer = UnsavedChanges::Ask(this);
    asking_ = false;
    switch (answer) {
    case MsgBox::Answer::Ja:
        return SaveProblem();
    case MsgBox::Answer::Nee:
        return true;
    default:
        return false;
    }
}

bool frmHelpQEN::ShowOutcome(const kb::SaveOutcome &outcome)
{
    Label2->setText(outcome.label2);
    if (outcome.stored) {
        // An image may have been stored under another number than its tag showed.
        for (const auto &[index, stored] : {std::pair{2, outcome.elaboration}, std::pair{3, outcome.solution}})
            if (ToBoxLineEnds(stored) != (index == 2 ? Text1_2 : Text1_3)->toPlainText())
                SetText1(index, ToBoxLineEnds(stored));
        unsaved_.Remember(BoxTexts());
        if (loaded_ && outcome.label2 == QString::number(loaded_->id)) {
            const std::optional<kb::ShownProblem> stored = kb::ReadProblem(*dbHelp, loaded_->id);
            loaded_ = stored ? std::optional(kb::LoadedFrom(loaded_->id, *stored)) : std::nullopt;
        }
    }
    if (!outcome.message.isEmpty())
        MsgBox::Show(outcome.message, QString(), outcome.warning ? MsgBox::Icon::Warning : MsgBox::Icon::None, this);
    return outcome.stored;
}

bool frmHelpQEN::SaveConflict(const kb::ProblemTexts &texts, kb::SaveConflict conflict)
{
    const ConflictDialog::Choice choice = ConflictDialog::Ask(conflict, this);
    const bool removed = conflict == kb::SaveConflict::RemovedMeanwhile;
    if (choice == ConflictDialog::Choice::Overwrite) {
        if (!removed)
            return ShowOutcome(kb::SaveProblem(*dbHelp, texts, Label2->text(), QDate::currentDate(), nullptr,
                                               &images_->Pending()));
        // The problem is gone: the own text becomes a new problem under its own title.
        kb::ProblemTexts asNew = texts;
        asNew.title = loaded_->title;
        loaded_.reset();
        return ShowOutcome(kb::SaveProblem(*dbHelp, asNew, QString(), QDate::currentDate(), nullptr, &images_->Pending()));
    }
    if (choice == ConflictDialog::Choice::Reload) {
        const int id = loaded_->id;
        const std::optional<kb::ShownProblem> stored = removed ? std::nullopt : kb::ReadProblem(*dbHelp, id);
        if (!stored) {
            loaded_.reset();
            ClearTextBoxes();
            ListApplications();
        } else {
            SetText1(2, ToBoxLineEnds(stored->elaboration));
            SetText1(3, ToBoxLineEnds(stored->solution));
            loaded_ = kb::LoadedFrom(id, *stored);
        }
        unsaved_.Remember(BoxTexts());
    }
    return false;
}

// ---- the list ----

void frmHelpQEN::ListApplications()
{
    blnProblemList = false;
    listedApplication_.clear();
    txtZoeken->Forget();
    FillList(List1, kb::ApplicationNames(*dbHelp));
    // Nothing is chosen until the user chooses; focus alone chooses nothing.
    List1->setCurrentIndex(QModelIndex());
    editActions_->UpdateButtons();
}

void frmHelpQEN::ClearTextBoxes()
{
    for (int i = 0; i < 4; ++i)
        SetText1(i, QString());
    unsaved_.Remember(BoxTexts());
}

void frmHelpQEN::List1_Click()
{
    // Choices queued before the question came up wait for its answer; the answer then
    // goes for the last of them.
    if (List1->currentRow() < 0 || asking_)
        return;
    // Every choice that reaches here is the user's: the program chooses quietly.
    if ((blnProblemList || txtZoeken->Showing()) && !ConfirmLeavingProblem()) {
        ChooseListRowQuietly(rowBeforeChoice_);
        return;
    }
    Guarded([this] {
        if (txtZoeken->Showing())
            ShowSearchHit(List1->currentRow());
        else if (blnProblemList)
            ShowProblem();
        else
            ListProblems();
    });
}

void frmHelpQEN::ListProblems()
{
    Text1_0->setText(List1->currentItem()->text());
    unsaved_.RememberBox(0, Text1_0->text());
    FillProblems(Text1_0->text());
}

void frmHelpQEN::FillProblems(const QString &applicationName)
{
    blnProblemList = true;
    listedApplication_ = applicationName;
    const QVector<kb::ProblemEntry> problems = kb::ProblemsOfApplication(*dbHelp, applicationName);
    QStringList entries;
    entries.reserve(problems.size());
    for (const kb::ProblemEntry &entry : problems)
        entries << kb::ProblemEntryText(entry.title, entry.id);
    FillList(List1, entries);
    List1->setCurrentIndex(QModelIndex());
    editActions_->UpdateButtons();
}

void frmHelpQEN::ChooseListRowQuietly(int row)
{
    {
        const QSignalBlocker quiet(List1);
        if (row < 0) {
            List1->clearSelection();
            List1->setCurrentIndex(QModelIndex());
        } else {
            List1->setCurrentRow(row);
        }
    }
    editActions_->UpdateButtons();
}

void frmHelpQEN::ShowProblem()
{
    ShowProblemEntry(List1->currentItem()->text());
}

void frmHelpQEN::ShowSearchHit(int row)
{
    // Opened as browsing opens it: the application box names its application, the title
    // box holds its problem entry.
    if (const kb::SearchHit *hit = txtZoeken->HitAt(row)) {
        ShowProblemEntry(kb::ProblemEntryText(hit->title, hit->id), hit->applicationName);
        txtZoeken->HitOpened();
    }
}

void frmHelpQEN::ShowProblemEntry(const QString &entry, const std::optional<QString> &applicationName)
{
    if (applicationName)
        Text1_0->setText(*applicationName);
    Text1_1->setText(entry);
    const int id = kb::ParseProblemID(entry);
    const std::optional<kb::ShownProblem> problem = kb::ReadProblem(*dbHelp, id);
    // A problem that is no longer stored shows nothing and is not the current one.
    SetText1(2, problem ? ToBoxLineEnds(problem->elaboration) : QString());
    SetText1(3, problem ? ToBoxLineEnds(problem->solution) : QString());
    Label2->setText(problem ? QString::number(id) : QString());
    loaded_ = problem ? std::optional(kb::LoadedFrom(id, *problem)) : std::nullopt;
    unsaved_.Remember(BoxTexts());
}

void frmHelpQEN::Text1_Change(int Index)
{
    // Editing the title, or replacing it, forgets the problem shown.
    if (Index == 1)
        Label2->clear();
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

// ---- text boxes ----

void frmHelpQEN::SetText1(int index, const QString &text)
{
    switch (index) {
    case 0: Text1_0->setText(text); break;
    case 1: Text1_1->setText(text); break;
    case 2: Text1_2->setPlainText(text); break;
    case 3: Text1_3->setPlainText(text); break;
    default: break;
    }
}

UnsavedChanges::Texts frmHelpQEN::BoxTexts() const
{
    return {Text1_0->text(), Text1_1->text(), Text1_2->toPlainText(), Text1_3->toPlainText()};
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

std::optional<QString> frmHelpQEN::AskPassword(const QString &prompt)
{
    if (EventWait::StopRequested())
        return QString();
    return MsgBox::InputBox(prompt, MsgBox::ProgramTitle(), QString(), true, this);
}
