// The settings window driven as a user drives it, over a real knowledge base.
#include "platform/clock/DateForms.h"
#include "settings/PasswordVault.h"
#include "settings/SettingsLayout.h"
#include "settings/frmInstelling.h"
#include "tests/settings/SettingsFixture.h"
#include "util/MsgBox.h"
#include "util/Rounding.h"
#include "util/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using R = SettingsRecord;

// Each slot runs against a new knowledge base: init builds the fixture and the main window, Show
// opens the settings window, and the helpers find its controls by object name and press them. The
// results are then read in three places: the controls, the database through f_, and the messages
// that MsgBox recorded. A save or cancel ends with QTRY_VERIFY(!window_), so the database is read
// after the window has really gone.
class TestFrmInstelling : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyTableShowsNamesAndDefaultsAndSavesOneRow();
    void emptiedBoxesKeepTheirStoredValues();
    void annuleerLeavesTheRowAsItWas();
    void refusedSaveKeepsTheWindowAndTheEdits();
    void secondShowBringsForwardWithoutReloading();
    void passwordIsMaskedAndSurvivesASave();
    void passwordThatCannotBeOpenedSaysWhy();
    void unreadableTableIsReportedAndNoWindowOpens();
    void layoutAppliedAndMinimumHeld();
    void minimisedWindowKeepsItsControls();
    void groupShowsDefaultsAndOpeningMakesNoTable();
    void groupSavedWithTheRowAndShownAgain();
    void connectionsShownAndSaved_data();
    void connectionsShownAndSaved();
    void pageFormSavedAndShownAgain();
    void refusedSaveStoresNothingAnywhere_data();
    void refusedSaveStoresNothingAnywhere();
    void valuesWrittenElsewhereAreReportedAndReplaced();
    void everyAccessKeyOnce();
    void testVerbindingUsesTheBoxesAsTheyStand();
    void testVerbindingWithoutTesterOrWithBadValues();
    void windowClosedDuringTheTest();
    void uncheckedCertificateMayBeTrusted_data();
    void uncheckedCertificateMayBeTrusted();
    void escapeLeavesAsAnnuleer();

private:
    frmInstelling *Show();
    // The focus change is waited for, as it takes effect once the window is active. A caller
    // therefore first waits for the window to become active.
    void Text1Focus(int i)
    {
        window_->findChild<QWidget *>(QStringLiteral("Text1_%1").arg(i))->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), window_->findChild<QWidget *>(QStringLiteral("Text1_%1").arg(i)));
    }
    // Boxes 0 to 6 are single-line edits and 7 to 10 are plain text edits. findChild matches on
    // type as well as name, so Line(7) or Plain(6) gives null.
    QLineEdit *Line(int i) { return window_->findChild<QLineEdit *>(QStringLiteral("Text1_%1").arg(i)); }
    QPlainTextEdit *Plain(int i) { return window_->findChild<QPlainTextEdit *>(QStringLiteral("Text1_%1").arg(i)); }
    // Button 0 is Bewaren and 1 is Annuleer. When the button is not found, QVERIFY marks the test
    // failed and returns before the press.
    void Click(int button)
    {
        auto *b = window_->findChild<QPushButton *>(QStringLiteral("Command1_%1").arg(button));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Empties the box and types through key events, so that the box handles the text as it handles
    // a user's, including whatever follows from an edit. Setting the text directly would skip that
    // path.
    void Retype(QLineEdit *box, const QString &text)
    {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    QComboBox *Combo(const char *name) { return window_->findChild<QComboBox *>(name); }
    QCheckBox *Check(const char *name) { return window_->findChild<QCheckBox *>(name); }
    QLineEdit *Fingerprint() { return window_->findChild<QLineEdit *>("txtVingerafdruk"); }
    QSpinBox *Spin() { return window_->findChild<QSpinBox *>("spnVerbindingen"); }
    QPushButton *TestButton() { return window_->findChild<QPushButton *>("cmdTestVerbinding"); }
    // Asked of the file itself, not of the catalogue the program keeps.
    bool TableInFile(const QString &name)
    {
        QSqlQuery query(f_->db->Connection());
        // The name is compared with its case, so it must be spelled as in the CREATE TABLE
        // statement. A query that fails counts as no table.
        query.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.addBindValue(name);
        return query.exec() && query.next() && query.value(0).toInt() == 1;
    }
    // Puts the values of all rows one after another in a flat list, with at most three columns of
    // each row. One row with zoeken 0 and controle 1 gives {0, 1}; a fourth column needs a second
    // call.
    QVariantList Rows(const QString &statement)
    {
        QSqlQuery query(f_->db->Connection());
        QVariantList rows;
        // A statement that fails comes back as its own text between angle brackets, so it cannot
        // pass for a query that found no rows.
        if (!query.exec(statement))
            return {QStringLiteral("<%1>").arg(statement)};
        // Asking for a column past the last one gives an invalid value, which ends the inner loop
        // for statements that select fewer than three.
        while (query.next())
            for (int i = 0; i < 3 && query.value(i).isValid(); ++i)
                rows << query.value(i);
        return rows;
    }

    // Owns the database that the settings window works on, so it must outlive main_ and the window
    // below it.
    std::unique_ptr<SettingsFixture> f_;
    // Parent and owner of the settings window; deleting it deletes a window that a failed test
    // left open.
    std::unique_ptr<QWidget> main_;
    // Becomes null by itself when the window is deleted. That is how the tests tell a window that
    // has gone from one that is merely hidden, and why no test deletes it.
    QPointer<frmInstelling> window_;
};

// QtTest calls this before each test function and again before each data row, so no row sees what
// an earlier one stored.
void TestFrmInstelling::init()
{
    f_ = std::make_unique<SettingsFixture>();
    main_ = std::make_unique<QWidget>();
    main_->setWindowTitle(QStringLiteral("Electronische vraagbak QEN"));
    main_->show();
    // From here on messages are recorded for TakeShown and answered by the program, so that a box
    // does not hold up the test waiting for a user.
    MsgBox::SetAnswering(true);
}

// Runs after a failed test too, so the next one starts without a leftover window and with message
// answering switched off until init turns it on again.
void TestFrmInstelling::cleanup()
{
    main_.reset();  // takes the settings window with it, before the database goes
    f_.reset();
    MsgBox::SetAnswering(false);
}

// Returns null when the window could not be opened, which the callers check with QVERIFY. While a
// window is open it gives back that same one, so window_ stays right after a second call.
frmInstelling *TestFrmInstelling::Show()
{
    window_ = frmInstelling::ShowFor(*f_->db, f_->dir.Path(), main_.get());
    return window_;
}

// Starts from a table without a row, so what the boxes show comes from the defaults, and the save
// has to insert a row and not update one.
void TestFrmInstelling::emptyTableShowsNamesAndDefaultsAndSavesOneRow()
{
    QVERIFY(Show());
    QCOMPARE(window_->objectName(), QStringLiteral("frmInstelling"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Instellingen"));
    QVERIFY(window_->isWindow());
    QCOMPARE(window_->parentWidget(), main_.get());
    // The order is that of the field indexes: entry i is the caption of Label1_i and belongs to
    // box Text1_i. A new field needs its name here at the same position, or the loop below reads
    // past the list.
    const QStringList names{"htmldirectory", "ftpdirectory", "ftp", "host", "wachtwoord", "usernaam", "Verwerking",
                            "paginaheader", "paginafooter", "indexheader", "indexfooter"};
    for (int i = 0; i < R::kFieldCount; ++i) {
        auto *label = window_->findChild<QLabel *>(QStringLiteral("Label1_%1").arg(i));
        QVERIFY(label);
        QCOMPARE(label->text(), names[i]);
        QVERIFY(i >= 7 ? Plain(i) != nullptr : Line(i) != nullptr);
    }
    QCOMPARE(Line(0)->text(), f_->dir.Path());
    QCOMPARE(Line(2)->text(), QStringLiteral("False"));
    QCOMPARE(Line(4)->echoMode(), QLineEdit::Password);
    // The default is yesterday, counted from the day the test runs: on 1 March 2024 the box would
    // hold 29 February 2024, written in the short date form.
    QCOMPARE(Line(6)->text(), DateForms::ShortDate(QDate::currentDate().addDays(-1)));
    QCOMPARE(Plain(7)->toPlainText(), QStringLiteral("<HTML><HEADER><TITLE>Q.E.N.</TITLE></HEADER><BODY>"));
    QCOMPARE(Plain(10)->toPlainText(), QStringLiteral("</BODY></HTML>"));
    QCOMPARE(window_->findChild<QPushButton *>("Command1_0")->text(), QStringLiteral("&Bewaren"));
    QCOMPARE(window_->findChild<QPushButton *>("Command1_1")->text(), QStringLiteral("&Annuleer"));

    // A header typed over two lines is stored with CR LF, as the other long texts are.
    Plain(7)->clear();
    // The keys go to the viewport, which does not handle them itself, so Qt passes them up to the
    // text edit.
    QTest::keyClicks(Plain(7)->viewport(), "<HTML>");
    QTest::keyClick(Plain(7)->viewport(), Qt::Key_Return);
    QTest::keyClicks(Plain(7)->viewport(), "<BODY>");
    Click(0);
    // The window is deleted from the event loop after the click, so the check is repeated until
    // the pointer is null.
    QTRY_VERIFY(!window_);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    QCOMPARE(f_->RowCount(), 1);
    QCOMPARE(f_->StoredRow()[R::kPaginaHeader].toString(), QStringLiteral("<HTML>\r\n<BODY>"));
    // The box shows the text False, while the row holds the number 0.
    QCOMPARE(f_->StoredRow()[R::kFtp].toInt(), 0);

    // Reopened, the window shows what is stored.
    QVERIFY(Show());
    // The stored CR LF comes back as a single line feed, because a plain text edit separates its
    // lines that way.
    QCOMPARE(Plain(7)->toPlainText(), QStringLiteral("<HTML>\n<BODY>"));
}

// An empty box means that the stored value stays as it is, for the single-line boxes as well as
// the long ones. The row is compared before and after, and the reopened window must show the old
// values again.
void TestFrmInstelling::emptiedBoxesKeepTheirStoredValues()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    Plain(7)->clear();
    Plain(9)->clear();
    Line(0)->clear();
    Line(3)->clear();
    Click(0);
    QTRY_VERIFY(!window_);
    const QVariantList after = f_->StoredRow();
    // The same four boxes that were cleared above; an index added there belongs in this list as
    // well.
    for (int i : {0, 3, 7, 9})
        QCOMPARE(after[i], before[i]);
    QVERIFY(Show());
    QCOMPARE(Plain(7)->toPlainText(), QStringLiteral("<HTML><BODY>\n<H1>QEN</H1>"));
    QCOMPARE(Line(3)->text(), QStringLiteral("ftp.voorbeeld.nl"));
}

// Changes boxes of several kinds, among them the password, and leaves with Annuleer. The
// comparison takes the whole row, with the password in its protected form, so a write to any field
// shows up.
void TestFrmInstelling::annuleerLeavesTheRowAsItWas()
{
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = PasswordVault::Protect("bewaard");
    f_->InsertRow(row);
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    Retype(Line(3), "ftp.ander.nl");
    Retype(Line(4), "iets-anders");
    Retype(Line(2), "False");
    Plain(8)->clear();
    Click(1);
    QTRY_VERIFY(!window_);
    QCOMPARE(f_->StoredRow(), before);
}

// A save with one wrong value must store none of the others: the new host stays in its box but
// does not reach the row. After the date is corrected the same window saves both.
void TestFrmInstelling::refusedSaveKeepsTheWindowAndTheEdits()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    Retype(Line(3), "ftp.nieuw.nl");
    // Shaped like a date but not one, since February 2024 has 29 days. The correction further on
    // uses the 29th, which exists because 2024 is a leap year.
    Retype(Line(6), "30-02-2024");
    Click(0);
    // Taking the messages also clears the record, so a later call returns just what was shown
    // since.
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(shown[0].text.contains("Verwerking"), qPrintable(shown[0].text));
    QVERIFY(window_ && window_->isVisible());
    QCOMPARE(Line(3)->text(), QStringLiteral("ftp.nieuw.nl"));
    QCOMPARE(Line(6)->text(), QStringLiteral("30-02-2024"));
    QCOMPARE(f_->StoredRow(), before);

    Retype(Line(6), "29-02-2024");
    Click(0);
    QTRY_VERIFY(!window_);
    // Typed as day-month-year and stored as year-month-day: 29-02-2024 becomes 2024-02-29.
    QCOMPARE(f_->StoredRow()[R::kVerwerking].toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(f_->StoredRow()[R::kHost].toString(), QStringLiteral("ftp.nieuw.nl"));
}

// Two things could be lost on a second Show: the text not yet saved and the fact that there is one
// window. The row is changed behind the window's back to tell a reload apart from a window that
// was merely brought forward.
void TestFrmInstelling::secondShowBringsForwardWithoutReloading()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    QVERIFY(Show());
    frmInstelling *first = window_;
    Retype(Line(5), "nog-niet-bewaard");
    // If the second Show read the row again, box 3 would hold elders.nl and the typed user name
    // would be gone.
    f_->db->Execute("UPDATE Instellingen SET host = 'elders.nl'");
    QCOMPARE(Show(), first);
    QCOMPARE(main_->findChildren<frmInstelling *>().size(), 1);
    QCOMPARE(Line(5)->text(), QStringLiteral("nog-niet-bewaard"));
    QCOMPARE(Line(3)->text(), QStringLiteral("ftp.voorbeeld.nl"));

    // Closed and opened again, it reads the row afresh.
    Click(1);
    QTRY_VERIFY(!window_);
    QVERIFY(Show() != first || !first);
    QCOMPARE(Line(3)->text(), QStringLiteral("elders.nl"));
}

// Looks for the password in what every label and line edit displays, then saves without touching
// the box. The stored text must still be protected and must open to the same password, so a save
// does not write the mask characters or the plain text.
void TestFrmInstelling::passwordIsMaskedAndSurvivesASave()
{
    const QString password = QStringLiteral("Kwetsbaar#77");
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = PasswordVault::Protect(password);
    f_->InsertRow(row);
    QVERIFY(Show());
    QCOMPARE(Line(4)->echoMode(), QLineEdit::Password);
    // displayText gives what is drawn, so the mask characters; text would give the password
    // itself.
    QVERIFY(!Line(4)->displayText().contains("Kwetsbaar"));
    for (QWidget *w : window_->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(w))
            QVERIFY(!label->text().contains("Kwetsbaar"));
        if (auto *line = qobject_cast<QLineEdit *>(w))
            QVERIFY(!line->displayText().contains("Kwetsbaar"));
    }
    Click(0);
    QTRY_VERIFY(!window_);
    const QString stored = f_->StoredRow()[R::kWachtwoord].toString();
    QVERIFY(PasswordVault::IsProtected(stored));
    // A stored value that cannot be opened turns into an empty string here and fails the
    // comparison.
    QCOMPARE(PasswordVault::Reveal(stored).value_or(QString()), password);
}

void TestFrmInstelling::passwordThatCannotBeOpenedSaysWhy()
{
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = PasswordVault::Protect("verloren");
    f_->InsertRow(row);
    // The protected text stays in the row, but the key that opens it is gone. This has to come
    // after Protect and before Show, because the window reads the password when it opens.
    QVERIFY(QFile::remove(PasswordVault::KeyFilePath()));
    QVERIFY(Show());
    QCOMPARE(Line(4)->text(), QString());
    // The placeholder is visible just while the box is empty, so it can explain the missing
    // password without becoming part of the value; the tooltip adds which key file is concerned.
    QVERIFY(!Line(4)->placeholderText().isEmpty());
    QVERIFY2(Line(4)->toolTip().contains(PasswordVault::KeyFilePath()), qPrintable(Line(4)->toolTip()));
    // Typed again, it is stored under a new key and the box says nothing more.
    Retype(Line(4), "opnieuw");
    Click(0);
    QTRY_VERIFY(!window_);
    QVERIFY(Show());
    QCOMPARE(Line(4)->text(), QStringLiteral("opnieuw"));
    QVERIFY(Line(4)->placeholderText().isEmpty());
}

// Without the table there is nothing to show, so ShowFor must give one warning and return null.
void TestFrmInstelling::unreadableTableIsReportedAndNoWindowOpens()
{
    f_->db->Execute("DROP TABLE Instellingen");
    QVERIFY(!Show());
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY(shown[0].text.contains("Instellingen"));
    // Null alone would not prove that no window was built; the main window must have no settings
    // window left among its children either.
    QVERIFY(main_->findChildren<frmInstelling *>().isEmpty());
}

// The layout is reckoned in twips and applied in pixels, so the expected values go through the
// same conversion and hold at any screen resolution. At 96 dots per inch a pixel is 15 twips,
// which puts the boxes' left edge of 1050 at pixel 70.
void TestFrmInstelling::layoutAppliedAndMinimumHeld()
{
    QVERIFY(Show());
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    const double tpp = Twips::TwipsPerPixel(window_);
    const int strip = SettingsLayout::kGroupStrip;
    // The minimum applies to the outer size with the frame, hence frameGeometry in the checks. The
    // strip for the group is added to the width only.
    const QSize minimumOuter(Twips::ToPixels(4710 + strip, tpp), Twips::ToPixels(8200, tpp));
    // The design size is below the minimum, so the first pass brings the window up to it.
    QTRY_VERIFY(window_->frameGeometry().width() >= minimumOuter.width());
    QVERIFY(window_->frameGeometry().height() >= minimumOuter.height());

    window_->resize(200, 200);
    // The window corrects its size from the event loop after the resize, so the width is waited
    // for; the height is then right as well.
    QTRY_VERIFY(window_->frameGeometry().width() >= minimumOuter.width());
    QVERIFY(window_->frameGeometry().height() >= minimumOuter.height());

    window_->resize(Twips::ToPixels(6000 + strip, tpp), Twips::ToPixels(9000, tpp));
    QTRY_COMPARE(window_->width(), Twips::ToPixels(6000 + strip, tpp));
    const int th = Twips::TextHeight(window_);
    const QRect box0 = Line(0)->geometry();
    QCOMPARE(box0.topLeft(), QPoint(Twips::ToPixels(1050, tpp), Twips::ToPixels(th, tpp)));
    QCOMPARE(window_->findChild<QLabel *>("Label1_0")->geometry().topLeft(),
             QPoint(Twips::ToPixels(50, tpp), Twips::ToPixels(th, tpp)));
    // Boxes span the column (the window less the group's strip) less a label's width; the
    // long boxes share a quarter of the window's height.
    const int outerWidth = Twips::FromPixels(window_->frameGeometry().width(), tpp);
    const int outerHeight = Twips::FromPixels(window_->frameGeometry().height(), tpp);
    const int columnWidth = outerWidth - strip;
    QCOMPARE(box0.width(), Twips::ToPixels(columnWidth - 1815, tpp));
    // For an outer height of 9000 and a text height of 195 this is 2250 - 195 - 750 = 1305 twips,
    // or 87 pixels at 15 twips each.
    const int multiHeight = RoundHalfEven(outerHeight / 4.0 - th - 750);
    QCOMPARE(Plain(8)->height(), Twips::ToPixels(multiHeight, tpp));
    auto *save = window_->findChild<QPushButton *>("Command1_0");
    auto *cancel = window_->findChild<QPushButton *>("Command1_1");
    // Both buttons are placed from the middle of the column, not of the window. With a column of
    // 6000 Annuleer starts at 3000 and Bewaren 1815 to the left of it, at 1185.
    QCOMPARE(save->x(), Twips::ToPixels(columnWidth / 2 - 1815, tpp));
    QCOMPARE(cancel->x(), Twips::ToPixels(columnWidth / 2, tpp));
    QCOMPARE(save->y(), cancel->y());
    QVERIFY(save->y() > Plain(10)->geometry().bottom());

    // The group stands right of the column, inside the window.
    for (const char *name : {"fraVerbinding", "fraWebsite"}) {
        auto *group = window_->findChild<QWidget *>(name);
        QVERIFY(group && group->isVisible());
        QVERIFY(group->geometry().left() > box0.right());
        QVERIFY(window_->rect().contains(group->geometry()));
    }
}

// A resize that arrives while the window is minimised must not move the boxes; the new size takes
// effect when the window is restored.
void TestFrmInstelling::minimisedWindowKeepsItsControls()
{
    QVERIFY(Show());
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    const double tpp = Twips::TwipsPerPixel(window_);
    const int strip = SettingsLayout::kGroupStrip;
    window_->resize(Twips::ToPixels(6000 + strip, tpp), Twips::ToPixels(9000, tpp));
    // Waits for the layout at a known size, so that the geometry kept next is the settled one.
    QTRY_COMPARE(window_->width(), Twips::ToPixels(6000 + strip, tpp));
    const QRect box8 = Plain(8)->geometry();
    window_->setWindowState(Qt::WindowMinimized);
    window_->resize(Twips::ToPixels(9000 + strip, tpp), Twips::ToPixels(12000, tpp));
    QCOMPARE(Plain(8)->geometry(), box8);
    window_->setWindowState(Qt::WindowNoState);
    QTRY_VERIFY(Plain(8)->geometry() != box8);
}


// The tables Verbinding and Website come into being with a save, not by looking. The window is
// left twice without saving, once after changes to the group, and neither way may create them or
// touch the row.
void TestFrmInstelling::groupShowsDefaultsAndOpeningMakesNoTable()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    QCOMPARE(Combo("cboModus")->currentText(), QStringLiteral("actief"));
    QCOMPARE(Combo("cboBeveiliging")->currentText(), QStringLiteral("geen"));
    QCOMPARE(Fingerprint()->text(), QString());
    QVERIFY(!Check("chkZoeken")->isChecked());
    QVERIFY(!Check("chkControle")->isChecked());
    // Choices only: nothing else can be typed.
    QVERIFY(!Combo("cboModus")->isEditable() && !Combo("cboBeveiliging")->isEditable());
    Combo("cboModus")->setCurrentIndex(1);
    Check("chkZoeken")->setChecked(true);
    Spin()->setValue(7);
    Click(1);
    QTRY_VERIFY(!window_);
    // Closed by its close box as well.
    QVERIFY(Show());
    window_->close();
    QTRY_VERIFY(!window_);
    QVERIFY(!TableInFile("Verbinding"));
    QVERIFY(!TableInFile("Website"));
    QCOMPARE(f_->StoredRow(), before);
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

void TestFrmInstelling::groupSavedWithTheRowAndShownAgain()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    QVERIFY(Show());
    // A well-formed fingerprint of 32 pairs: 31 times "9a:" and a last "0b", 95 characters in all.
    // Lower case and the leading spaces typed below must both be gone in the stored value.
    const QString print = QString("9a:").repeated(31) + "0b";
    Combo("cboModus")->setCurrentText("passief");
    Combo("cboBeveiliging")->setCurrentText("ftps");
    QTest::keyClicks(Fingerprint(), "  " + print);
    QTest::keyClick(Check("chkControle"), Qt::Key_Space);
    Retype(Line(3), "ftp.beveiligd.nl");
    Click(0);
    QTRY_VERIFY(!window_);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    QCOMPARE(f_->StoredRow()[R::kHost].toString(), QStringLiteral("ftp.beveiligd.nl"));
    QCOMPARE(Rows("SELECT modus, beveiliging, vingerafdruk FROM Verbinding"),
             (QVariantList{"passief", "ftps", print.toUpper()}));
    QCOMPARE(Rows("SELECT zoeken, controle FROM Website"), (QVariantList{0, 1}));

    QVERIFY(Show());
    QCOMPARE(Combo("cboModus")->currentText(), QStringLiteral("passief"));
    QCOMPARE(Combo("cboBeveiliging")->currentText(), QStringLiteral("ftps"));
    QCOMPARE(Fingerprint()->text(), print.toUpper());
    QVERIFY(!Check("chkZoeken")->isChecked());
    QVERIFY(Check("chkControle")->isChecked());
    // A second save replaces the rows.
    Combo("cboModus")->setCurrentText("actief");
    Click(0);
    QTRY_VERIFY(!window_);
    QCOMPARE(Rows("SELECT modus, beveiliging, vingerafdruk FROM Verbinding"),
             (QVariantList{"actief", "ftps", print.toUpper()}));
    // The second save must leave one row and not add another.
    QCOMPARE(Rows("SELECT count(*) FROM Website"), QVariantList{1});
}

void TestFrmInstelling::connectionsShownAndSaved_data()
{
    QTest::addColumn<QString>("before");  // statements run before the window opens
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("typed");       // 0: the box is left alone
    QTest::addColumn<int>("stored");
    // This table has no verbindingen column, as the older program made it. Such a row shows 1,
    // while a missing row shows 4.
    const QString older = "CREATE TABLE Verbinding (modus VARCHAR(255), beveiliging VARCHAR(255), vingerafdruk VARCHAR(255));"
                          "INSERT INTO Verbinding VALUES ('passief', 'geen', '')";
    QTest::newRow("no row: a new row's number") << QString() << 4 << 0 << 4;
    QTest::newRow("no row, another number typed") << QString() << 4 << 2 << 2;
    QTest::newRow("a row of an older program means one") << older << 1 << 0 << 1;
    QTest::newRow("a row of an older program, eight typed") << older << 1 << 8 << 8;
}

void TestFrmInstelling::connectionsShownAndSaved()
{
    QFETCH(QString, before);
    QFETCH(int, shown);
    QFETCH(int, typed);
    QFETCH(int, stored);
    f_->InsertRow(SettingsFixture::TypicalRow());
    // The statements are run one at a time, split at the semicolon, so none of the values may
    // contain one.
    for (const QString &statement : before.split(';', Qt::SkipEmptyParts))
        f_->db->Execute(statement);
    QVERIFY(Show());
    QCOMPARE(Spin()->value(), shown);
    QCOMPARE(Spin()->minimum(), 1);
    // Zero can serve as the sign for leaving the box alone because the box itself starts at 1.
    if (typed) {
        Spin()->setFocus();
        // Typing must replace the number: without the selection a 2 typed behind the 4 would make
        // 42.
        Spin()->selectAll();
        QTest::keyClicks(Spin(), QString::number(typed));
    }
    Click(0);
    QTRY_VERIFY(!window_);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    // For the older table this also shows that the save added the column, since the query would
    // otherwise fail and return its own text.
    QCOMPARE(Rows("SELECT verbindingen FROM Verbinding"), QVariantList{stored});
    QVERIFY(Show());
    QCOMPARE(Spin()->value(), stored);
    Click(1);
    QTRY_VERIFY(!window_);
}

void TestFrmInstelling::pageFormSavedAndShownAgain()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    QVERIFY(Show());
    auto *titel = window_->findChild<QLineEdit *>("txtTitel");
    auto *kop = window_->findChild<QPlainTextEdit *>("txtKop");
    QVERIFY(titel && kop);
    // The title, header and footer are the modern form's only.
    QCOMPARE(Combo("cboVorm")->currentText(), QStringLiteral("klassiek"));
    // The fields must follow the chosen form at once, without a save or a reopened window in
    // between.
    QVERIFY(!titel->isEnabled() && !kop->isEnabled());
    Combo("cboVorm")->setCurrentText("modern");
    QVERIFY(titel->isEnabled() && kop->isEnabled());
    QTest::keyClicks(titel, "Helpdesk Zuid");
    kop->setPlainText("<p>Welkom</p>\n<p>bij ons</p>");
    Click(0);
    QTRY_VERIFY(!window_);
    // The header keeps its plain line feed here, unlike the long texts in Instellingen, which are
    // stored with CR LF.
    QCOMPARE(Rows("SELECT vorm, titel, kop FROM Website"),
             (QVariantList{"modern", "Helpdesk Zuid", "<p>Welkom</p>\n<p>bij ons</p>"}));
    // Asked separately because Rows gives no more than three columns. A footer left empty is
    // stored as an empty text.
    QCOMPARE(Rows("SELECT voet FROM Website"), QVariantList{""});

    QVERIFY(Show());
    QCOMPARE(Combo("cboVorm")->currentText(), QStringLiteral("modern"));
    QCOMPARE(window_->findChild<QLineEdit *>("txtTitel")->text(), QStringLiteral("Helpdesk Zuid"));
    QCOMPARE(window_->findChild<QPlainTextEdit *>("txtKop")->toPlainText(), QStringLiteral("<p>Welkom</p>\n<p>bij ons</p>"));
}

void TestFrmInstelling::refusedSaveStoresNothingAnywhere_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");  // what the message names
    QTest::newRow("fingerprint not one") << "vingerafdruk" << "vingerafdruk";
    QTest::newRow("one of the eleven") << "Verwerking" << "Verwerking";
    // The engine refuses the last write: the row and the new table written before it go too.
    QTest::newRow("the website row refused") << "trigger" << "geweigerd";
}

// Every row makes good changes in three places next to one fault, and the save must undo or
// withhold them all. The same window then has to save everything once the fault is removed, so a
// refusal may leave no half-finished state behind.
void TestFrmInstelling::refusedSaveStoresNothingAnywhere()
{
    QFETCH(QString, fault);
    QFETCH(QString, named);
    f_->InsertRow(SettingsFixture::TypicalRow());
    if (fault == "trigger") {
        // The table must exist before a trigger can be put on it, which is why this case later
        // expects an empty Website and the other two expect none.
        f_->db->Execute("CREATE TABLE Website (zoeken BOOLEAN, controle BOOLEAN)");
        f_->db->Execute("CREATE TRIGGER weiger BEFORE INSERT ON Website BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
    }
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    Retype(Line(3), "ftp.nieuw.nl");
    Combo("cboModus")->setCurrentText("passief");
    Check("chkZoeken")->setChecked(true);
    // Two pairs where a fingerprint has 32.
    if (fault == "vingerafdruk")
        QTest::keyClicks(Fingerprint(), "AB:CD");
    if (fault == "Verwerking")
        Retype(Line(6), "31-02-2024");
    Click(0);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(shown[0].text.contains(named), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains("niet bewaard"), qPrintable(shown[0].text));
    QVERIFY(window_ && window_->isVisible());
    QCOMPARE(f_->StoredRow(), before);
    QVERIFY(!TableInFile("Verbinding"));
    // A transaction left open after the refusal would swallow the next save or make it fail.
    QVERIFY(!f_->db->InTransaction());
    // The program knows the table is gone again, and reads the defaults.
    QVERIFY(!f_->db->Table("Verbinding"));
    QVERIFY(ReadConnectionSettings(*f_->db));
    if (fault == "trigger")
        QCOMPARE(Rows("SELECT count(*) FROM Website"), QVariantList{0});
    else
        QVERIFY(!TableInFile("Website"));

    // Put right, the same window saves everything.
    if (fault == "trigger")
        f_->db->Execute("DROP TRIGGER weiger");
    if (fault == "vingerafdruk")
        Fingerprint()->clear();
    if (fault == "Verwerking")
        Retype(Line(6), "28-02-2024");
    Click(0);
    QTRY_VERIFY(!window_);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    QCOMPARE(f_->StoredRow()[R::kHost].toString(), QStringLiteral("ftp.nieuw.nl"));
    QCOMPARE(Rows("SELECT modus FROM Verbinding"), QVariantList{"passief"});
    QCOMPARE(Rows("SELECT zoeken, controle FROM Website"), (QVariantList{1, 0}));
}

// The value pasv is not one of the choices. The user is told when the window opens, and the row is
// treated as a whole: the defaults replace ftps too, although that value by itself is a valid one.
void TestFrmInstelling::valuesWrittenElsewhereAreReportedAndReplaced()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    f_->db->Execute("CREATE TABLE Verbinding (modus VARCHAR(255), beveiliging VARCHAR(255), vingerafdruk VARCHAR(255))");
    f_->db->Execute("INSERT INTO Verbinding VALUES ('pasv', 'ftps', '')");
    QVERIFY(Show());
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.contains("pasv") && shown[0].text.contains("Verbinding"), qPrintable(shown[0].text));
    QCOMPARE(Combo("cboModus")->currentText(), QStringLiteral("actief"));
    Click(0);
    QTRY_VERIFY(!window_);
    QCOMPARE(Rows("SELECT modus, beveiliging FROM Verbinding"), (QVariantList{"actief", "geen"}));
}

// Two controls with the same access key would make Alt plus that letter move between them instead
// of choosing one. Captions are collected from buttons, check boxes and labels together, since
// they share the window's keys.
void TestFrmInstelling::everyAccessKeyOnce()
{
    QVERIFY(Show());
    QStringList captions;
    for (QAbstractButton *button : window_->findChildren<QAbstractButton *>())
        captions << button->text();
    for (QLabel *label : window_->findChildren<QLabel *>())
        captions << label->text();
    QMap<QChar, QString> keys;
    for (const QString &caption : captions) {
        const int at = caption.indexOf('&');
        // Skips captions without a key and an ampersand at the very end, which has no letter after
        // it.
        if (at < 0 || at + 1 >= caption.size())
            continue;
        const QChar key = caption.at(at + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(caption + " and " + keys.value(key)));
        keys.insert(key, caption);
    }
    for (const char *caption : {"&Bewaren", "&Annuleer", "&Test verbinding", "&zoeken", "&controle"})
        QVERIFY2(keys.values().contains(caption), qPrintable(caption));
    // Every field of the group can be reached by its key.
    for (const char *name : {"lblModus", "lblBeveiliging", "lblVingerafdruk", "lblVorm", "lblTitel", "lblKop", "lblVoet"}) {
        auto *label = window_->findChild<QLabel *>(name);
        // A label passes its key on to its buddy; without one the underlined letter would do
        // nothing.
        QVERIFY(label && label->buddy() && label->text().contains('&'));
    }
    // Access keys work in the active window, so it has to be on screen and activated before Alt+V
    // is sent.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    window_->activateWindow();
    QTest::keyClick(window_, Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Fingerprint()));
}

// Replaces the real connection test with a function that keeps its input and returns fixed
// findings. The input must match the boxes, with host, user and choices that were never saved,
// while the row and the tables stay as they were.
void TestFrmInstelling::testVerbindingUsesTheBoxesAsTheyStand()
{
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = PasswordVault::Protect("bewaard-wachtwoord");
    f_->InsertRow(row);
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    QList<ConnectionProbeInput> asked;
    window_->SetConnectionTester([&asked](const ConnectionProbeInput &input) {
        asked << input;
        ConnectionProbeReport report;
        report.findings << "De server is bereikt en het aanmelden lukt."
                        << "Actieve modus werkt niet; kies \"passief\".";
        return report;
    });
    QVERIFY(TestButton()->isEnabled());
    Retype(Line(3), "ftp.nog-niet-bewaard.nl:2121");
    Retype(Line(5), "tester");
    Combo("cboModus")->setCurrentText("passief");
    Combo("cboBeveiliging")->setCurrentText("ftps");
    QTest::mouseClick(TestButton(), Qt::LeftButton);

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].host, QStringLiteral("ftp.nog-niet-bewaard.nl:2121"));
    QCOMPARE(asked[0].user, QStringLiteral("tester"));
    // The tester gets the password in plain text, opened from the protected value in the row; the
    // message to the user must not contain it.
    QCOMPARE(asked[0].password, QStringLiteral("bewaard-wachtwoord"));
    QCOMPARE(asked[0].ftpDirectory, QStringLiteral("/www/qen"));
    QCOMPARE(asked[0].connection.mode, ConnectionSettings::Mode::Passief);
    QCOMPARE(asked[0].connection.security, ConnectionSettings::Security::Ftps);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("De server is bereikt en het aanmelden lukt.\n"
                                           "Actieve modus werkt niet; kies \"passief\"."));
    // The report did not set settingsWork, so the findings appear as a warning; with it set, as in
    // the next test, the box has no icon.
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY(!shown[0].text.contains("bewaard-wachtwoord"));
    // A test stores nothing and leaves the window as it was.
    QVERIFY(window_ && window_->isVisible());
    QCOMPARE(f_->StoredRow(), before);
    QVERIFY(!TableInFile("Verbinding"));
    QCOMPARE(Line(3)->text(), QStringLiteral("ftp.nog-niet-bewaard.nl:2121"));
    QVERIFY(TestButton()->isEnabled());
}

// The button follows the tester: disabled without one, enabled when one is set, and disabled again
// when an empty one replaces it.
void TestFrmInstelling::testVerbindingWithoutTesterOrWithBadValues()
{
    QVERIFY(Show());
    QVERIFY(!TestButton()->isEnabled());
    int calls = 0;
    window_->SetConnectionTester([&calls](const ConnectionProbeInput &) {
        ++calls;
        ConnectionProbeReport report;
        report.settingsWork = true;
        report.findings << "Alles werkt.";
        return report;
    });
    QTest::keyClicks(Fingerprint(), "geen-vingerafdruk");
    QTest::mouseClick(TestButton(), Qt::LeftButton);
    // A value that cannot be used is reported before the tester is called, so no connection is
    // tried with it.
    QCOMPARE(calls, 0);
    QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.contains("vingerafdruk"), qPrintable(shown[0].text));

    Fingerprint()->clear();
    QTest::mouseClick(TestButton(), Qt::LeftButton);
    QCOMPARE(calls, 1);
    shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Alles werkt."));
    QCOMPARE(shown[0].icon, MsgBox::Icon::None);

    window_->SetConnectionTester(ConnectionTester());
    QVERIFY(!TestButton()->isEnabled());
}

// The tester runs an event loop, in which the window can disappear before its result is back. What
// follows the call must then show no message and still restore the cursor.
void TestFrmInstelling::windowClosedDuringTheTest()
{
    QVERIFY(Show());
    // The user closes the window while the test waits for the server.
    window_->SetConnectionTester([this](const ConnectionProbeInput &) {
        // Queued, so that the click happens inside qWait below and thus in the middle of the test,
        // not before it.
        QMetaObject::invokeMethod(window_.data(), [this] { Click(1); }, Qt::QueuedConnection);
        QTest::qWait(50);
        ConnectionProbeReport report;
        report.findings << "Te laat.";
        return report;
    });
    QTest::mouseClick(TestButton(), Qt::LeftButton);
    QTRY_VERIFY(!window_);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    // Null means that no wait cursor is left on the application.
    QVERIFY(!QApplication::overrideCursor());
}

void TestFrmInstelling::uncheckedCertificateMayBeTrusted_data()
{
    QTest::addColumn<QString>("answer");  // to "Dit certificaat vertrouwen"; empty: Escape
    QTest::addColumn<bool>("filledIn");
    QTest::newRow("Ja") << "Ja" << true;
    QTest::newRow("Nee") << "Nee" << false;
    QTest::newRow("Escape") << "" << false;
}

// After the findings the window asks whether to trust the certificate that could not be checked.
// Ja puts the fingerprint in its box; Nee and Escape leave the box empty.
void TestFrmInstelling::uncheckedCertificateMayBeTrusted()
{
    QFETCH(QString, answer);
    QFETCH(bool, filledIn);
    f_->InsertRow(SettingsFixture::TypicalRow());
    QVERIFY(Show());
    const QString print = QString("3C:").repeated(31) + "9F";
    window_->SetConnectionTester([&print](const ConnectionProbeInput &) {
        ConnectionProbeReport report;
        report.findings << "Het certificaat van de server wordt niet vertrouwd: door de server zelf ondertekend.";
        report.uncheckedFingerprint = print;
        return report;
    });
    Combo("cboBeveiliging")->setCurrentText("ftps");
    MsgBox::QueueAnswer(QString());  // OK to the findings
    // With nothing queued the question is closed as if by Escape, which must count as a no.
    if (!answer.isEmpty())
        MsgBox::QueueAnswer(answer);
    QTest::mouseClick(TestButton(), Qt::LeftButton);

    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 2);  // the findings, then the question
    QCOMPARE(shown[1].title, QStringLiteral("Dit certificaat vertrouwen"));
    QVERIFY2(shown[1].text.contains(print), qPrintable(shown[1].text));
    QCOMPARE(shown[1].buttons, (QStringList{"Ja", "Nee"}));
    QCOMPARE(Fingerprint()->text(), filledIn ? print : QString());
    // Filled in, not stored: Bewaren stores it like anything typed.
    QVERIFY(!TableInFile("Verbinding"));
    Click(0);
    QTRY_VERIFY(!window_);
    // The save stores a Verbinding row in all three cases; after Nee or Escape its fingerprint is
    // an empty text.
    QCOMPARE(Rows("SELECT vingerafdruk FROM Verbinding").value(0).toString(), filledIn ? print : QString());
}

void TestFrmInstelling::escapeLeavesAsAnnuleer()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // One single-line box and one long box, so Escape is pressed from a multi-line edit and still
    // has to reach the window.
    for (int box : {int(R::kHost), int(R::kPaginaHeader)}) {
        Text1Focus(box);
        QTest::keyClicks(QApplication::focusWidget(), "veranderd");
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!window_);
    QCOMPARE(f_->StoredRow(), before);
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

// Creates the application object and runs the slots. The class is declared in this source file, so
// its generated moc code has to be included here as well.
QTEST_MAIN(TestFrmInstelling)
#include "tst_frminstelling.moc"
