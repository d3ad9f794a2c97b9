/*
 * Compares each kept version of one problem with its present texts and can put a version back.
 * Fill reads the versions and selects the first row; that selection calls ShowVersion through the
 * list's signal, which fills both panes. The list rows and versions_ share one index, so the two
 * are only changed together, in Fill. After a restore the main window is brought up to date first,
 * then Fill runs again.
 */
#include "app/history/frmGeschiedenis.h"

#include "app/MainWindowPort.h"
#include "app/history/DiffHtml.h"
#include "kb/KnowledgeEdits.h"
#include "kb/ProblemStore.h"
#include "platform/dao/DaoError.h"
#include "util/MsgBox.h"
#include "util/OwnedPlacement.h"
#include "util/OwnedWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// These headings are matched by index with the arrays before and now in ShowVersion, so all three
// must keep the same order.
const QString kNames[3] = {QStringLiteral("Probleem"), QStringLiteral("Uitwerking"), QStringLiteral("Oplossing")};

QTextBrowser *TextPane(const QString &name, QWidget *parent)
{
    auto *pane = new QTextBrowser(parent);
    pane->setObjectName(name);
    // Without this a click on a link in a text would make the browser load its target in place of
    // the comparison.
    pane->setOpenLinks(false);
    return pane;
}

}  // namespace

frmGeschiedenis *frmGeschiedenis::ShowFor(MainWindowPort &window, int problemId)
{
    auto *form = new frmGeschiedenis(window, problemId);
    // The window deletes itself on closing, so the returned pointer holds only while it is open.
    // Each call makes a new window, also for a problem whose history is already open.
    form->setAttribute(Qt::WA_DeleteOnClose);
    OwnedPlacement::Place(form, QSize(1000, 500), QSize(600, 300));
    form->show();
    form->activateWindow();
    return form;
}

frmGeschiedenis::frmGeschiedenis(MainWindowPort &window, int problemId)
    : QWidget(window.Window(), kOwnedWindow), window_(window), problemId_(problemId)
{
    setObjectName(QStringLiteral("frmGeschiedenis"));
    setWindowTitle(QStringLiteral("Geschiedenis van probleem %1").arg(problemId));
    lstVersies_ = new QListWidget(this);
    lstVersies_->setObjectName(QStringLiteral("lstVersies"));
    txtVersie_ = TextPane(QStringLiteral("txtVersie"), this);
    txtHuidig_ = TextPane(QStringLiteral("txtHuidig"), this);
    cmdTerugzetten_ = new QPushButton(QStringLiteral("&Terugzetten"), this);
    cmdTerugzetten_->setObjectName(QStringLiteral("cmdTerugzetten"));
    auto *close = new QPushButton(QStringLiteral("&Sluiten"), this);

    auto *panes = new QHBoxLayout;
    auto *versionSide = new QVBoxLayout;
    versionSide->addWidget(new QLabel(QStringLiteral("Deze versie"), this));
    versionSide->addWidget(txtVersie_);
    auto *currentSide = new QVBoxLayout;
    currentSide->addWidget(new QLabel(QStringLiteral("Nu"), this));
    currentSide->addWidget(txtHuidig_);
    panes->addWidget(lstVersies_, 3);
    panes->addLayout(versionSide, 3);
    panes->addLayout(currentSide, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdTerugzetten_);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes);
    layout->addLayout(buttons);

    connect(lstVersies_, &QListWidget::currentRowChanged, this, [this](int row) { ShowVersion(row); });
    connect(cmdTerugzetten_, &QPushButton::clicked, this, [this] { Restore(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    // Comes last: selecting the first row runs ShowVersion at once, which needs the connection,
    // both panes and the button.
    Fill();
}

void frmGeschiedenis::Fill()
{
    lstVersies_->clear();
    try {
        versions_ = kb::VersionsOf(window_.Db(), problemId_);
    } catch (const dao::DaoError &error) {
        // A failed read leaves no versions of an earlier fill behind; the window then looks as it
        // does for a problem without versions.
        versions_.clear();
        MsgBox::Show(error.Message(), QString(), MsgBox::Icon::Warning, this);
    }
    // One arg call with three texts replaces all places in one pass, so a percent sign with a
    // digit in a name is not taken for a place.
    for (const kb::Version &v : versions_)
        lstVersies_->addItem(QStringLiteral("%1  %2  %3").arg(v.time, v.by.isEmpty() ? QStringLiteral("(buiten)") : v.by,
                                                              v.action));
    // Off until a row is current. With versions present, setCurrentRow(0) below switches it on
    // again through ShowVersion.
    cmdTerugzetten_->setEnabled(false);
    txtVersie_->clear();
    txtHuidig_->clear();
    if (!versions_.isEmpty())
        lstVersies_->setCurrentRow(0);
    else
        txtVersie_->setPlainText(QStringLiteral("Van dit probleem is geen eerdere versie bewaard."));
}

void frmGeschiedenis::ShowVersion(int row)
{
    cmdTerugzetten_->setEnabled(row >= 0);
    // The list reports row -1 when nothing is current; the button is then already off and the
    // panes stay as they are.
    if (row < 0 || row >= versions_.size())
        return;
    const kb::Version &v = versions_.at(row);
    // Stays empty when no problem was read. The version is then compared with empty texts.
    std::optional<kb::ShownProblem> current;
    try {
        current = kb::ReadProblem(window_.Db(), problemId_);
    } catch (const dao::DaoError &) {
    }
    const QString before[3] = {v.title, v.elaboration, v.solution};
    const QString now[3] = {current ? current->title : QString(), current ? current->elaboration : QString(),
                            current ? current->solution : QString()};
    // A move changes only the application: it is marked as the words of the texts are.
    const QVector<kb::DiffPiece> application = kb::WordDiff(v.applicationName, current ? current->applicationName : QString());
    QString versionHtml = QStringLiteral("<p><b>Applicatie:</b> %1</p>").arg(DiffHtml::Before(application));
    QString currentHtml = current ? QStringLiteral("<p><b>Applicatie:</b> %1</p>").arg(DiffHtml::After(application))
                                  : QStringLiteral("<p><i>Het probleem is verwijderd.</i></p>");
    for (int i = 0; i < 3; ++i) {
        // One difference serves both panes: Before takes the words that stayed or went, After
        // those that stayed or came. From "old printer" to "new printer" the left pane marks "old"
        // and the right pane "new".
        const QVector<kb::DiffPiece> pieces = kb::WordDiff(before[i], now[i]);
        versionHtml += QStringLiteral("<p><b>%1</b><br>%2</p>").arg(kNames[i], DiffHtml::Before(pieces));
        currentHtml += QStringLiteral("<p><b>%1</b><br>%2</p>").arg(kNames[i], DiffHtml::After(pieces));
    }
    txtVersie_->setHtml(versionHtml);
    txtHuidig_->setHtml(currentHtml);
}

void frmGeschiedenis::Restore()
{
    const int row = lstVersies_->currentRow();
    if (row < 0 || row >= versions_.size())
        return;
    // A copy, because the question runs its own event loop and Fill replaces versions_ later on.
    const kb::Version v = versions_.at(row);
    if (MsgBox::Ask(QStringLiteral("De versie van %1 terugzetten? Haar teksten worden de huidige.").arg(v.time), QString(),
                    false, this, MsgBox::Answer::Nee)
        != MsgBox::Answer::Ja)
        return;
    // Starts as a failure without a message; either the call or the catch below gives it its real
    // outcome, so one test afterwards covers a refusal and a database error alike.
    Result<int> restored = Failure{QString()};
    try {
        restored = kb::RestoreVersion(window_.Db(), v.id);
    } catch (const dao::DaoError &error) {
        restored = Failure{error.Message()};
    }
    if (!restored) {
        MsgBox::Show(restored.message(), QString(), MsgBox::Icon::Warning, this);
        return;
    }
    // The main window shows the restored texts when it showed the problem unedited.
    const UnsavedChanges::Texts boxes = window_.BoxTexts();
    // One box of the four that differs from what was filled in is enough to make this false, and
    // then the typed texts must not be overwritten.
    bool unedited = true;
    for (int i = 0; i < 4; ++i)
        unedited = unedited && window_.BoxAsFilled(i, boxes[i]);
    // Empty boxes without a current problem also take the restored one, as nothing typed can be
    // lost there.
    if (unedited && (window_.CurrentProblem() == QString::number(problemId_) || window_.CurrentProblem().isEmpty()))
        window_.ShowStoredProblem(problemId_);
    else
        window_.Relist();  // the typed texts stay; the list names the restored title
    Fill();
}
