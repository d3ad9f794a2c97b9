#pragma once
// The main window: the editor of the knowledge base and the hub of the program.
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

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class EditActions;
class ImageActions;
class PreviewActions;
class SearchBox;

class frmHelpQEN : public QWidget, public Feedback {
    Q_OBJECT
public:
    // programDir: where the program, its knowledge base and its log live.
    explicit frmHelpQEN(const QString &programDir, QWidget *parent = nullptr);
    ~frmHelpQEN() override;

    // The start-up sequence. False when the knowledge base cannot be opened: the reason
    // has been shown and the program cannot run.
    bool Load();
    // The database server to use instead of the file beside the program; before Load().
    void SetDatabaseUrl(const QString &url) { databaseUrl_ = url; }

    dao::Database &DbHelp() { return *dbHelp; }
    ClassAlgemeen &ObjAlgemeen() { return *objAlgemeen; }
    QString ProgramDir() const { return programDir_; }
    // What "&HTML" hands its pages to when the ftp setting is yes; kept for the program's life.
    void SetPublisher(std::unique_ptr<SitePublisher> publisher);
    const RunValues &RunValuesOfLastRun() const { return runValues_; }
    // What the settings window's "&Test verbinding" asks; the settings window it opens gets it.
    void SetConnectionTester(ConnectionTester tester);

    // Before anything that replaces or empties the texts of the boxes. When they hold
    // changes the user typed and did not save, asks "Wijzigingen bewaren?": Ja saves as
    // "&Bewaar" does. True when the caller may go on (no changes, Nee, or Ja and the save
    // succeeded); false leaves everything as it was.
    bool ConfirmLeavingProblem();

    // Feedback
    void ShowStatus(const QString &text) override;
    void ShowWarning(const QString &title, const QString &text) override;
    void SetBusy(bool busy) override;
    std::optional<QString> AskPassword(const QString &prompt) override;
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
    void Form_Resize();
    void Form_Unload();

    void Command1_Click(int Index);
    void Command2_Click(int Index);
    void List1_Click();
    void Text1_Change(int Index);

    void ListApplications();
    void ClearTextBoxes();
    void ListProblems();
    void ShowProblem();
    // Replaces the problem shown by the one of a list entry ("title [id]"), and the
    // application box by applicationName when one is given. Every way of choosing another
    // problem (the problem list, a search hit) comes here.
    void ShowProblemEntry(const QString &entry, const std::optional<QString> &applicationName = std::nullopt);
    void ShowSearchHit(int row);
    // Brings the search index up to date at start-up, with progress in the status line.
    void CatchUpSearch();
    // True when the texts were stored.
    bool SaveProblem();
    // What to do when someone else changed or removed the shown problem meanwhile; true
    // when the own texts were stored after all.
    bool SaveConflict(const kb::ProblemTexts &texts, kb::SaveConflict conflict);
    bool ShowOutcome(const kb::SaveOutcome &outcome);
    void InsertMarkup(const QString &opening, const QString &closing);
    QString DefaultLinkTarget();
    // Runs a step that reads or writes the knowledge base; an engine error is shown.
    template <typename Step>
    void Guarded(Step step);

    // Left for the other windows and the generation run.
    void ShowSettings();
    void ShowOverview();
    void RunGeneration();

    void SetText1(int index, const QString &text);
    UnsavedChanges::Texts BoxTexts() const;
    // The problems of the application, none chosen.
    void FillProblems(const QString &applicationName);
    // Chooses a row of the list (-1: none) without it counting as the user's choice.
    void ChooseListRowQuietly(int row);

    friend class EditActions;

    QString programDir_;
    QString databaseUrl_;
    std::unique_ptr<ClassAlgemeen> objAlgemeen;
    std::unique_ptr<dao::Database> dbHelp;
    RunValues runValues_;
    std::unique_ptr<SitePublisher> publisher_;
    ConnectionTester connectionTester_;
    bool blnProblemList = false;
    // The shown problem as it was stored when shown; a save compares it with the row.
    std::optional<kb::LoadedProblem> loaded_;
    bool busy_ = false;
    int titleTopTwips_;  // top of Text1(1) as the last layout pass left it
    UnsavedChanges unsaved_;
    bool asking_ = false;        // "Wijzigingen bewaren?" is open
    int rowBeforeChoice_ = -1;   // the list's chosen row before the user's last choice
    QString listedApplication_;  // whose problems the list shows; empty in the application list
    EditActions *editActions_ = nullptr;
    ImageActions *images_ = nullptr;
    PreviewActions *preview_ = nullptr;

    std::array<QLabel *, 4> Label1{};
    QLineEdit *Text1_0 = nullptr;
    QLineEdit *Text1_1 = nullptr;
    QPlainTextEdit *Text1_2 = nullptr;
    QPlainTextEdit *Text1_3 = nullptr;
    QListWidget *List1 = nullptr;
    std::array<QPushButton *, 7> Command2{};
    std::array<QPushButton *, 6> Command1{};
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *lblZoeken = nullptr;
    SearchBox *txtZoeken = nullptr;
    // The list's mode while search hits stand in its place.
    bool problemListBeforeSearch_ = false;
};
