// The settings window driven as a user drives it, over a real knowledge base.
#include "platform/clock/DateForms.h"
#include "settings/PasswordVault.h"
#include "settings/SettingsLayout.h"
#include "settings/frmInstelling.h"
#include "tests/settings/SettingsFixture.h"
#include "util/MsgBox.h"
#include "util/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using R = SettingsRecord;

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
    void unreadableTableIsReportedAndNoWindowOpens();
    void layoutAppliedAndMinimumHeld();
    void minimisedWindowKeepsItsControls();

private:
    frmInstelling *Show();
    QLineEdit *Line(int i) { return window_->findChild<QLineEdit *>(QStringLiteral("Text1_%1").arg(i)); }
    QPlainTextEdit *Plain(int i) { return window_->findChild<QPlainTextEdit *>(QStringLiteral("Text1_%1").arg(i)); }
    void Click(int button)
    {
        auto *b = window_->findChild<QPushButton *>(QStringLiteral("Command1_%1").arg(button));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void Retype(QLineEdit *box, const QString &text)
    {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    std::unique_ptr<SettingsFixture> f_;
    std::unique_ptr<QWidget> main_;
    QPointer<frmInstelling> window_;
};

void TestFrmInstelling::init()
{
    f_ = std::make_unique<SettingsFixture>();
    main_ = std::make_unique<QWidget>();
    main_->setWindowTitle(QStringLiteral("Electronische vraagbak QEN"));
    main_->show();
    MsgBox::SetAnswering(true);
}

void TestFrmInstelling::cleanup()
{
    main_.reset();  // takes the settings window with it, before the database goes
    f_.reset();
    MsgBox::SetAnswering(false);
}

frmInstelling *TestFrmInstelling::Show()
{
    window_ = frmInstelling::ShowFor(*f_->db, f_->dir.Path(), main_.get());
    return window_;
}

void TestFrmInstelling::emptyTableShowsNamesAndDefaultsAndSavesOneRow()
{
    QVERIFY(Show());
    QCOMPARE(window_->objectName(), QStringLiteral("frmInstelling"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Instellingen"));
    QVERIFY(window_->isWindow());
    QCOMPARE(window_->parentWidget(), main_.get());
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
    QCOMPARE(Line(6)->text(), DateForms::ShortDate(QDate::currentDate()));
    QCOMPARE(Plain(7)->toPlainText(), QStringLiteral("<HTML><HEADER><TITLE>Q.E.N.</TITLE></HEADER><BODY>"));
    QCOMPARE(Plain(10)->toPlainText(), QStringLiteral("</BODY></HTML>"));
    QCOMPARE(window_->findChild<QPushButton *>("Command1_0")->text(), QStringLiteral("&Bewaren"));
    QCOMPARE(window_->findChild<QPushButton *>("Command1_1")->text(), QStringLiteral("&Annuleer"));

    // A header typed over two lines is stored with CR LF, as the other long texts are.
    Plain(7)->clear();
    QTest::keyClicks(Plain(7)->viewport(), "<HTML>");
    QTest::keyClick(Plain(7)->viewport(), Qt::Key_Return);
    QTest::keyClicks(Plain(7)->viewport(), "<BODY>");
    Click(0);
    QTRY_VERIFY(!window_);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    QCOMPARE(f_->RowCount(), 1);
    QCOMPARE(f_->StoredRow()[R::kPaginaHeader].toString(), QStringLiteral("<HTML>\r\n<BODY>"));
    QCOMPARE(f_->StoredRow()[R::kFtp].toInt(), 0);

    // Reopened, the window shows what is stored.
    QVERIFY(Show());
    QCOMPARE(Plain(7)->toPlainText(), QStringLiteral("<HTML>\n<BODY>"));
}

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
    for (int i : {0, 3, 7, 9})
        QCOMPARE(after[i], before[i]);
    QVERIFY(Show());
    QCOMPARE(Plain(7)->toPlainText(), QStringLiteral("<HTML><BODY>\n<H1>QEN</H1>"));
    QCOMPARE(Line(3)->text(), QStringLiteral("ftp.voorbeeld.nl"));
}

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

void TestFrmInstelling::refusedSaveKeepsTheWindowAndTheEdits()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();
    QVERIFY(Show());
    Retype(Line(3), "ftp.nieuw.nl");
    Retype(Line(6), "30-02-2024");
    Click(0);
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
    QCOMPARE(f_->StoredRow()[R::kVerwerking].toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(f_->StoredRow()[R::kHost].toString(), QStringLiteral("ftp.nieuw.nl"));
}

void TestFrmInstelling::secondShowBringsForwardWithoutReloading()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    QVERIFY(Show());
    frmInstelling *first = window_;
    Retype(Line(5), "nog-niet-bewaard");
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

void TestFrmInstelling::passwordIsMaskedAndSurvivesASave()
{
    const QString password = QStringLiteral("Kwetsbaar#77");
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = PasswordVault::Protect(password);
    f_->InsertRow(row);
    QVERIFY(Show());
    QCOMPARE(Line(4)->echoMode(), QLineEdit::Password);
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
    QCOMPARE(PasswordVault::Reveal(stored).value_or(QString()), password);
}

void TestFrmInstelling::unreadableTableIsReportedAndNoWindowOpens()
{
    f_->db->Execute("DROP TABLE Instellingen");
    QVERIFY(!Show());
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY(shown[0].text.contains("Instellingen"));
    QVERIFY(main_->findChildren<frmInstelling *>().isEmpty());
}

void TestFrmInstelling::layoutAppliedAndMinimumHeld()
{
    QVERIFY(Show());
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    const double tpp = Twips::TwipsPerPixel(window_);
    const QSize minimumOuter(Twips::ToPixels(4710, tpp), Twips::ToPixels(8200, tpp));
    // The design size is below the minimum, so the first pass brings the window up to it.
    QTRY_VERIFY(window_->frameGeometry().width() >= minimumOuter.width());
    QVERIFY(window_->frameGeometry().height() >= minimumOuter.height());

    window_->resize(200, 200);
    QTRY_VERIFY(window_->frameGeometry().width() >= minimumOuter.width());
    QVERIFY(window_->frameGeometry().height() >= minimumOuter.height());

    window_->resize(Twips::ToPixels(6000, tpp), Twips::ToPixels(9000, tpp));
    QTRY_COMPARE(window_->width(), Twips::ToPixels(6000, tpp));
    const int th = Twips::TextHeight(window_);
    const QRect box0 = Line(0)->geometry();
    QCOMPARE(box0.topLeft(), QPoint(Twips::ToPixels(1050, tpp), Twips::ToPixels(th, tpp)));
    QCOMPARE(window_->findChild<QLabel *>("Label1_0")->geometry().topLeft(),
             QPoint(Twips::ToPixels(50, tpp), Twips::ToPixels(th, tpp)));
    // Boxes span the window less a label's width; the long boxes share a quarter of its height.
    const int outerWidth = Twips::FromPixels(window_->frameGeometry().width(), tpp);
    const int outerHeight = Twips::FromPixels(window_->frameGeometry().height(), tpp);
    QCOMPARE(box0.width(), Twips::ToPixels(outerWidth - 1815, tpp));
    const int multiHeight = SettingsLayout::Whole(outerHeight / 4.0 - th - 750);
    QCOMPARE(Plain(8)->height(), Twips::ToPixels(multiHeight, tpp));
    auto *save = window_->findChild<QPushButton *>("Command1_0");
    auto *cancel = window_->findChild<QPushButton *>("Command1_1");
    QCOMPARE(save->x(), Twips::ToPixels(outerWidth / 2 - 1815, tpp));
    QCOMPARE(cancel->x(), Twips::ToPixels(outerWidth / 2, tpp));
    QCOMPARE(save->y(), cancel->y());
    QVERIFY(save->y() > Plain(10)->geometry().bottom());
}

void TestFrmInstelling::minimisedWindowKeepsItsControls()
{
    QVERIFY(Show());
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    const double tpp = Twips::TwipsPerPixel(window_);
    window_->resize(Twips::ToPixels(6000, tpp), Twips::ToPixels(9000, tpp));
    QTRY_COMPARE(window_->width(), Twips::ToPixels(6000, tpp));
    const QRect box8 = Plain(8)->geometry();
    window_->setWindowState(Qt::WindowMinimized);
    window_->resize(Twips::ToPixels(9000, tpp), Twips::ToPixels(12000, tpp));
    QCOMPARE(Plain(8)->geometry(), box8);
    window_->setWindowState(Qt::WindowNoState);
    QTRY_VERIFY(Plain(8)->geometry() != box8);
}

QTEST_MAIN(TestFrmInstelling)
#include "tst_frminstelling.moc"
