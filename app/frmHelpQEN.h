#pragma once
// The main window: the editor of the knowledge base and the hub of the program.
#include "app/MainWindowPort.h"
#include "app/ProblemBoxes.h"
#include "app/ProblemList.h"
#include "app/UnsavedChanges.h"
#include "kb/ProblemStore.h"
#include "platform/dao/Database.h"
#include "settings/ConnectionProbe.h"
#include "site/RunValues.h"
#include "site/SitePublisher.h"
#include "util/ClassAlgemeen.h"
#include "util/Feedback.h"

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class EditActions;
class MarkupActions;
class HistoryActions;
class ImageActions;
class PreviewActions;
class SaveActions;
class SearchBox;

class frmHelpQEN : public QWidget, public Feedback, private MainWindowPort {
    Q_OBJECT
public:
    // programDir: where the knowledge base and the log live: beside the program, or the
    // user's data folder for an installed one (util/FileLocations.h).
    explicit frmHelpQEN(const QString &programDir, QWidget *parent = nullptr);
    ~frmHelpQEN() override;

    // The start-up sequence. False when the knowledge base cannot be opened: the reason
    // has been shown and the program cannot run.
    bool Load();
    // The database server to use instead of the file beside the program; before Load().
    void SetDatabaseUrl(const QString &url) { databaseUrl_ = url; }
    // Where helpqen.LOG goes when it is not beside the knowledge base; before Load().
    void SetLogDir(const QString &dir) { logDir_ = dir; }

    dao::Database &DbHelp() { return *dbHelp; }
    ClassAlgemeen &ObjAlgemeen() { return *objAlgemeen; }
    QString ProgramDir() const { return programDir_; }
    // What "&HTML" hands its pages to when the ftp setting is yes; kept for the program's life.
    void SetPublisher(std::unique_ptr<SitePublisher> publisher);
    const RunValues &RunValuesOfLastRun() const { return runValues_; }
    // What the settings window's "&Test verbinding" asks; the settings window it opens gets it.
    void SetConnectionTester(ConnectionTester tester);

    // Before anything that replaces or empties the texts of the boxes: see
    // SaveActions::ConfirmLeavingProblem.
    bool ConfirmLeavingProblem();
    // True while the list shows one application's problems.
    bool blnProblemList() const { return Mode() == ListMode::Problems; }

    // Feedback, and the status line of the window's parts
    void ShowStatus(const QString &text) override;
    void ShowWarning(const QString &title, const QString &text) override;
    void SetBusy(bool busy) override;
    std::optional<QString> AskPassword(const QString &prompt) override;
    bool AskYesNo(const QString &title, const QString &question) override;
    void WriteLog(const QString &text) override;

signals:
    // F2 was pressed somewhere in the window.
    void OverviewRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void CreateSearchBox();
    // Puts a button in the row under the status line, after those already there.
    void AddRowButton(QPushButton *button);
    void Form_Resize();
    void Form_Unload();

    void Command1_Click(int Index);

    void ClearTextBoxes();
    // Replaces the problem shown by the one of a list entry ("title [id]"), and the
    // application box by applicationName when one is given. Every way of choosing another
    // problem (the problem list, a search hit) comes here.
    void ShowProblemEntry(const QString &entry, const std::optional<QString> &applicationName = std::nullopt);
    // Brings the search index up to date at start-up, with progress in the status line.
    void CatchUpSearch();

    // Left for the other windows and the generation run.
    void ShowSettings();
    void ShowOverview();
    void RunGeneration();

    void UpdateButtons();

    // MainWindowPort
    QWidget *Window() override { return this; }
    dao::Database &Db() override { return *dbHelp; }
    ListMode Mode() const override { return list_->Mode(); }
    QString ListedApplication() const override { return list_->ListedApplication(); }
    void ApplicationRenamed(const QString &from, const QString &to) override;
    std::optional<ChosenProblem> Chosen() const override { return list_->Chosen(); }
    QString CurrentProblem() const override { return boxes_->CurrentProblem(); }
    void SetCurrentProblem(const QString &text) override { boxes_->SetCurrentProblem(text); }
    UnsavedChanges::Texts BoxTexts() const override { return boxes_->Texts(); }
    void FillBox(int index, const QString &text) override { boxes_->Fill(index, text); }
    bool BoxAsFilled(int index, const QString &text) const override { return boxes_->AsFilled(index, text); }
    void BoxesStored() override { boxes_->Stored(); }
    void StartOver() override;
    void Relist() override { list_->Relist(); }
    void ListApplications() override { list_->ListApplications(); }
    void ShowStoredProblem(int id) override;
    void ForgetShownProblemIfGone() override;

    QString programDir_;
    QString logDir_;
    QString databaseUrl_;
    std::unique_ptr<ClassAlgemeen> objAlgemeen;
    std::unique_ptr<dao::Database> dbHelp;
    RunValues runValues_;
    std::unique_ptr<SitePublisher> publisher_;
    ConnectionTester connectionTester_;
    bool busy_ = false;
    int titleTopTwips_;  // top of Text1(1) as the last layout pass left it
    ProblemBoxes *boxes_ = nullptr;
    ProblemList *list_ = nullptr;  // the list and its search box
    std::unique_ptr<SaveActions> save_;
    EditActions *editActions_ = nullptr;
    MarkupActions *markup_ = nullptr;
    HistoryActions *history_ = nullptr;
    ImageActions *images_ = nullptr;
    PreviewActions *preview_ = nullptr;
    std::vector<QPushButton *> rowButtons_;  // under the status line, left to right

    std::array<QLabel *, 4> Label1{};
    QLineEdit *Text1_0 = nullptr;
    QLineEdit *Text1_1 = nullptr;
    QPlainTextEdit *Text1_2 = nullptr;
    QPlainTextEdit *Text1_3 = nullptr;
    QListWidget *List1 = nullptr;
    std::array<QPushButton *, 6> Command1{};
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *lblZoeken = nullptr;
    SearchBox *txtZoeken = nullptr;
};
