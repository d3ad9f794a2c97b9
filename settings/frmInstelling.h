#pragma once
// The settings window: one label and one box per field of the settings record, in the
// table's order, with "&Bewaren" and "&Annuleer"; beside them the group of the connection
// and website settings with "&Test verbinding". Modeless, owned by the main window.
#include "settings/ConnectionProbe.h"
#include "settings/SettingsRecord.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QPushButton;
class VerbindingWebsiteBoxes;

namespace dao {
class Database;
}

class frmInstelling : public QWidget {
    Q_OBJECT
public:
    // Shows the settings window of mainWindow without blocking it. When none is open, a new
    // one loads the record from dbHelp (programDir gives a new record's html directory);
    // an open one is only brought forward, keeping what has been typed in it. Returns the
    // window, or nullptr when the record cannot be read (a warning box then says why).
    static frmInstelling *ShowFor(dao::Database &dbHelp, const QString &programDir, QWidget *mainWindow);

    ~frmInstelling() override;

    // 0: "&Bewaren" (store, then close); 1: "&Annuleer" (close); any other index does nothing.
    void Command1_Click(int Index);
    // Tries the connection with the values as they stand in the boxes and shows the findings.
    void cmdTestVerbinding_Click();

    // What "&Test verbinding" asks; without one the button is disabled.
    void SetConnectionTester(ConnectionTester tester);

    std::array<QLabel *, SettingsRecord::kFieldCount> Label1{};
    // A QLineEdit, or a QPlainTextEdit for the long texts.
    std::array<QWidget *, SettingsRecord::kFieldCount> Text1{};
    std::array<QPushButton *, 2> Command1{};
    std::unique_ptr<VerbindingWebsiteBoxes> Groups;

    // The box's text; line breaks of the long texts as CR LF, as they are stored.
    QString BoxText(int Index) const;
    void SetBoxText(int Index, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmInstelling(dao::Database &dbHelp, QWidget *mainWindow);
    void Form_Load(const QString &programDir);
    void Form_Resize();
    void FitLabelFont();
    static frmInstelling *OpenWindowOf(QWidget *mainWindow);
    // After a test met a certificate it could not check: asks, showing its fingerprint,
    // and on Ja fills the fingerprint box with it.
    void OfferTrust(const QString &fingerprint);

    dao::Database &dbHelp_;
    std::unique_ptr<SettingsRecord> rsInstellingen;
    ConnectionTester tester_;
    int text0TopTwips_;
    bool unloading_ = false;
    bool testing_ = false;
};
