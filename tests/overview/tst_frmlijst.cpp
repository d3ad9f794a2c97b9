// The overview window over a real knowledge base, driven as the user drives it.
#include "overview/OverviewLayout.h"
#include "overview/OverviewModel.h"
#include "overview/frmLijst.h"
#include "tests/support/KbRows.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"
#include "util/Twips.h"

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QScrollBar>
#include <QPointer>
#include <QSqlQuery>
#include <QtTest>

// These tests open the overview window on a temporary knowledge base, mostly through
// frmLijst::ShowFor(), and read the result back from the list's model. init() gives each test its
// own directory, database and visible main widget, so rows added by one test do not reach the
// next. A window opened by ShowFor() is a child of that main widget, which is how the tests count
// windows and how leftover ones are removed. The layout rule and the search for the widest entry
// are also tested as plain functions, with tables of cases and no window.
class TestFrmLijst : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void entriesInTheStatementsOrder();
    void emptyTableGivesAnEmptyList();
    void rowWithoutTitleOrApplicationIsListed();
    void secondShowDoesNotRefill();
    void listFollowsTheWindowSize();
    void listStaysInsideTheClientArea_data();
    void listStaysInsideTheClientArea();
    void ownedByTheMainWindowAndGivenBack();
    void clicksAndKeysChangeNothing();
    void failingStatementIsReported();
    void applicationsInDutchOrder();
    void widestEntryIsTheWidest_data();
    void widestEntryIsTheWidest();
    void scrollRangeReachesTheLongestEntry();

private:
    int AddApplication(const QString &name);
    int AddProblem(int applicationId, const QVariant &title);
    // Reads the model and not the painted view, so rows scrolled out of sight are included.
    QStringList Entries(frmLijst *w) const
    {
        QStringList entries;
        QAbstractItemModel *model = w->List1->model();
        for (int i = 0; i < model->rowCount(); ++i)
            entries << model->index(i, 0).data().toString();
        return entries;
    }

    // Members are destroyed in reverse order: the main widget with its windows, then the database,
    // then the directory holding its file. cleanup() follows the same order, so keep both in step.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
    std::unique_ptr<QWidget> main_;
};

// QtTest calls this before each test function and again before each data row, so the table-driven
// tests also start from a new directory.
void TestFrmLijst::init()
{
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
    main_ = std::make_unique<QWidget>();
    main_->show();
    MsgBox::SetAnswering(true);
}

void TestFrmLijst::cleanup()
{
    // Deleting the main widget deletes overview windows that are still its children, so none
    // outlives the connection released on the next line.
    main_.reset();
    db_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
}

int TestFrmLijst::AddApplication(const QString &name)
{
    return KbRows::AddApplication(*db_, name, QDate(2024, 1, 2));
}

int TestFrmLijst::AddProblem(int applicationId, const QVariant &title)
{
    return KbRows::AddProblem(*db_, applicationId, title, QStringLiteral("uitwerking"), QStringLiteral("oplossing"),
                              QDate(2024, 1, 2));
}

// Six problems go in and five entries come out. The problem of application 99 finds no matching
// application, and the application without problems gives no entry either.
void TestFrmLijst::entriesInTheStatementsOrder()
{
    const int word = AddApplication("Word");
    const int excel = AddApplication("Excel");
    const int access = AddApplication("Access");
    AddApplication("Zonder problemen");
    const int p1 = AddProblem(word, "Marges verspringen");
    const int p2 = AddProblem(excel, "Formule geeft #WAARDE!");
    const int p3 = AddProblem(word, "Koptekst <B>vet</B>");
    const int p4 = AddProblem(access, "Query traag");
    const int p5 = AddProblem(word, "Afdrukken; dubbelzijdig");
    AddProblem(99, "Hoort bij geen applicatie");

    frmLijst *w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("frmLijst"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Aanwezige problemen en oplossingen"));
    QCOMPARE(w->List1, w->findChild<OverviewList *>("List1"));
    const QStringList entries = Entries(w);
    QCOMPARE(entries.size(), 5);
    // An entry is the key, a space, the title, a semicolon with a space, and the application name.
    // If p4 is 4, this is "4 Query traag; Access". Access comes first although its problem was
    // added fourth, so the order comes from the application names.
    QCOMPARE(entries[0], QStringLiteral("%1 Query traag; Access").arg(p4));
    QCOMPARE(entries[1], QStringLiteral("%1 Formule geeft #WAARDE!; Excel").arg(p2));
    // Within one application the engine's order; the three stand together.
    QStringList words = entries.mid(2);
    words.sort();
    QStringList expected{QStringLiteral("%1 Marges verspringen; Word").arg(p1),
                         QStringLiteral("%1 Koptekst <B>vet</B>; Word").arg(p3),
                         QStringLiteral("%1 Afdrukken; dubbelzijdig; Word").arg(p5)};
    expected.sort();
    QCOMPARE(words, expected);
}

// No problems is a normal state: the window still opens and no message box appears. Compare
// failingStatementIsReported(), where no window is returned.
void TestFrmLijst::emptyTableGivesAnEmptyList()
{
    AddApplication("Word");
    frmLijst *w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->List1->model()->rowCount(), 0);
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

void TestFrmLijst::rowWithoutTitleOrApplicationIsListed()
{
    // An older file that lets both be missing.
    db_->Execute("DROP TABLE Probleem");
    db_->Execute("DROP TABLE Applicatie");
    db_->Execute("CREATE TABLE Applicatie (ApplicatieID INTEGER PRIMARY KEY AUTOINCREMENT, ApplicatieNaam TEXT,"
                 " ApplicatieDatum DATE)");
    db_->Execute("CREATE TABLE Probleem (ProbleemID INTEGER PRIMARY KEY AUTOINCREMENT, ApplicatieID INTEGER,"
                 " Probleem TEXT, Uitwerking LONGTEXT, Oplossing LONGTEXT, Datum DATE)");
    // The new tables count from 1, so the nameless application gets key 1 and Word gets key 2. The
    // AddProblem() calls below use those numbers directly, so the order of these two inserts
    // matters.
    db_->Execute("INSERT INTO Applicatie (ApplicatieNaam) VALUES (NULL)");
    db_->Execute("INSERT INTO Applicatie (ApplicatieNaam) VALUES ('Word')");
    const int untitled = AddProblem(2, QVariant());
    const int unnamedApplication = AddProblem(1, "Printer");

    frmLijst *w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    QStringList entries = Entries(w);
    // Both sides are sorted, so this test does not fix where the nameless application stands in
    // the list.
    entries.sort();
    // A missing value becomes empty text while the separators stay. With keys 1 and 2 the entries
    // are "1 ; Word" and "2 Printer; ", the latter with a trailing space.
    QStringList expected{QStringLiteral("%1 ; Word").arg(untitled), QStringLiteral("%1 Printer; ").arg(unnamedApplication)};
    expected.sort();
    QCOMPARE(entries, expected);
}

void TestFrmLijst::secondShowDoesNotRefill()
{
    const int word = AddApplication("Word");
    AddProblem(word, "Eerste");
    // The QPointer turns null when the window is deleted, which lets the test wait for that below
    // without touching a dead object.
    QPointer<frmLijst> first = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(first);
    const int later = AddProblem(word, "Later bewaard");
    // While the window is open, a second call returns the same object. The list still has one row
    // although a second problem has been saved meanwhile.
    QCOMPARE(frmLijst::ShowFor(*db_, main_.get()), first.data());
    QCOMPARE(main_->findChildren<frmLijst *>().size(), 1);
    QCOMPARE(first->List1->model()->rowCount(), 1);

    // After closing, the next show reads the knowledge base again.
    first->close();
    // Closing only schedules the deletion. QTRY_VERIFY keeps the event loop running until it has
    // happened, so the next ShowFor() cannot meet the old window.
    QTRY_VERIFY(!first);
    frmLijst *second = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(second);
    QVERIFY(Entries(second).contains(QStringLiteral("%1 Later bewaard; Word").arg(later)));
}

void TestFrmLijst::listFollowsTheWindowSize()
{
    frmLijst *w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    // The frame's size is only dependable once the window system has shown the window, and the
    // expected values below are computed from that frame.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const double tpp = Twips::TwipsPerPixel(w);
    for (const QSize &size : {QSize(400, 300), QSize(250, 500), QSize(640, 120)}) {
        w->resize(size);
        QTRY_COMPARE(w->size(), size);
        const QRect outer = w->frameGeometry();
        const QRect list = w->List1->geometry();
        QCOMPARE(list.topLeft(), QPoint(0, 0));
        // The margins are taken off the outer frame in twips, 100 from the width and 250 from the
        // height. At 15 twips per pixel an outer width of 400 pixels is 6000 twips, which leaves
        // 5900, or about 393 pixels. The limit set by the client area is covered by
        // listStaysInsideTheClientArea().
        QCOMPARE(list.width(), Twips::ToPixels(Twips::FromPixels(outer.width(), tpp) - 100, tpp));
        QCOMPARE(list.height(), Twips::ToPixels(Twips::FromPixels(outer.height(), tpp) - 250, tpp));
    }
}

void TestFrmLijst::listStaysInsideTheClientArea_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<int>("listHeight");
    // The list takes the outer size less the margins: 4800 - 100 = 4700 and 3600 - 250 = 3350. A
    // thin frame leaves a client area of 4740 by 3540, still larger than that, so the result is
    // the same.
    QTest::newRow("design") << 4800 << 3600 << 4800 << 3600 << 4700 << 3350;
    QTest::newRow("thin frame") << 4800 << 3600 << 4740 << 3540 << 4700 << 3350;
    // A title bar and borders taller and wider than the margins: the list stops at the
    // client area, so its last row and its scroll bar stay in sight.
    QTest::newRow("tall title bar") << 4800 << 3600 << 4680 << 3060 << 4680 << 3060;
    QTest::newRow("exactly the margins") << 100 << 250 << 100 << 250 << 0 << 0;
    // Subtracting gives 60 - 100 = -40 and 90 - 250 = -160, and both become 0 rather than a
    // negative size. The next row shows that width and height are limited separately.
    QTest::newRow("smaller than the margins") << 60 << 90 << 60 << 90 << 0 << 0;
    QTest::newRow("narrow only") << 40 << 1000 << 40 << 1000 << 0 << 750;
}

void TestFrmLijst::listStaysInsideTheClientArea()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, clientWidth);
    QFETCH(int, clientHeight);
    QFETCH(int, listWidth);
    QFETCH(int, listHeight);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    QCOMPARE(OverviewLayout::ListRect(width, height, clientWidth, clientHeight), (TwipsRect{0, 0, listWidth, listHeight}));
}

void TestFrmLijst::ownedByTheMainWindowAndGivenBack()
{
    QPointer<frmLijst> w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    QVERIFY(w->isWindow());
    QCOMPARE(w->parentWidget(), main_.get());
    QVERIFY(!w->lngOldParent);
    w->close();
    QVERIFY(w);  // deleted later; the owner is already the one it had
    // The owner is given back during close() itself, before the deferred deletion, so it can be
    // checked while the object still exists.
    QCOMPARE(w->parentWidget(), nullptr);
    QTRY_VERIFY(!w);

    // A window that had an owner of its own gets it back when it closes.
    QWidget earlier;
    QPointer<frmLijst> owned = new frmLijst(&earlier);
    // Form_Load() is called directly because the window must already have a parent when it loads.
    // It moves the window to the main widget and keeps the earlier parent in lngOldParent.
    owned->Form_Load(*db_, main_.get());
    QCOMPARE(owned->parentWidget(), main_.get());
    QCOMPARE(owned->lngOldParent.data(), &earlier);
    owned->show();
    owned->close();
    QCOMPARE(owned->parentWidget(), &earlier);
    // In Qt, setParent() without window flags turns a window into an embedded child, so it is
    // checked that the window is still a top-level one after the change of owner.
    QVERIFY(owned->isWindow());
    QTRY_VERIFY(!owned);
}

void TestFrmLijst::clicksAndKeysChangeNothing()
{
    auto *edit = new QLineEdit(QStringLiteral("ongewijzigd"), main_.get());
    edit->show();
    const int word = AddApplication("Word");
    AddProblem(word, "Een");
    AddProblem(word, "Twee");
    frmLijst *w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    const QStringList before = Entries(w);
    // The bytes are taken after the window has opened, so a difference at the end can only come
    // from the clicks and keys.
    const QByteArray file = ReadFileBytes(dir_->KnowledgeBasePath());

    QListView *list = w->List1;
    const QPoint onFirst = list->visualRect(list->model()->index(0, 0)).center();
    // visualRect() gives viewport coordinates, so the mouse events go to the viewport. The keys go
    // to the list itself, which handles them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onFirst);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onFirst);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Delete, Qt::Key_F2, Qt::Key_Space, Qt::Key_Down, Qt::Key_X})
        QTest::keyClick(list, key);
    // Typing letters makes a Qt item view search its rows and may move the current one. That is
    // allowed here, as only the contents, the file, the windows and the messages are compared.
    QTest::keyClicks(list, "abc");

    QCOMPARE(Entries(w), before);
    QCOMPARE(edit->text(), QStringLiteral("ongewijzigd"));
    QCOMPARE(main_->findChildren<frmLijst *>().size(), 1);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    QCOMPARE(ReadFileBytes(dir_->KnowledgeBasePath()), file);
    QVERIFY(!list->model()->flags(list->model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

void TestFrmLijst::failingStatementIsReported()
{
    db_->Execute("DROP TABLE Probleem");
    QVERIFY(!frmLijst::ShowFor(*db_, main_.get()));
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    // A null result alone would not tell whether a half-made window was left behind under the main
    // widget.
    QVERIFY(main_->findChildren<frmLijst *>().isEmpty());
}

void TestFrmLijst::applicationsInDutchOrder()
{
    QStringList expected;
    for (const char *name : {"Zebra", "Ézel", "Vast", "Één", "ürgent", "Ezel"}) {
        const QString application = QString::fromUtf8(name);
        AddProblem(AddApplication(application), "Titel");
    }
    frmLijst *w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    QStringList applications;
    // Takes what follows the first "; ", which is the application only because the title "Titel"
    // contains no semicolon.
    for (const QString &entry : Entries(w))
        applications << entry.section(QStringLiteral("; "), 1);
    // Accents and capitals count only after the letters themselves. "Één" precedes "Ezel" because
    // e comes before z, and "Ezel" precedes "Ézel" because they differ only in the accent. Sorting
    // by character code would put "Één", "Ézel" and "ürgent" after "Zebra".
    QCOMPARE(applications, (QStringList{"Één", "Ezel", "Ézel", "ürgent", "Vast", "Zebra"}));
}

void TestFrmLijst::widestEntryIsTheWidest_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("one") << QStringList{"1 a; b"};
    QTest::newRow("narrow letters outnumber wide ones")
        << QStringList{"1 iiiiiiiiiiiiiiiiiiiiii; l", "2 WWWWWWWWWWWW; M", "3 mmmmmmmmm; m"};
    QTest::newRow("kerning pairs") << QStringList{"1 AVAVAVAVAVAVAVAV; T", "2 AAVVAAVVAAVVAAVV; T", "3 To Ty Te; W"};
    // An e followed by a combining accent is two characters but one visible letter, so counting
    // characters overstates the width. The literals are split because a hex escape would otherwise
    // take the following e as another hex digit.
    QTest::newRow("combining marks") << QStringList{QString::fromUtf8("1 e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "; x"),
                                                    "2 eeee; x", QString::fromUtf8("3 \xc3\xa9\xc3\xa9\xc3\xa9; x")};
    QTest::newRow("emoji and Arabic") << QStringList{QString::fromUtf8("1 \xf0\x9f\x98\x80\xf0\x9f\x98\x80; a"),
                                                     QString::fromUtf8("2 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7; a"),
                                                     "3 abcdef; a"};
    QStringList many;
    // Titles repeat one of nine characters 0 to 96 times. For i = 100 that is three times the
    // letter l with application 9, so "100 lll; App 9".
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("%1 %2; App %3").arg(i).arg(QString(i % 97, QChar(u"il mWAV.é"[i % 9]))).arg(i % 13);
    QTest::newRow("many of every width") << many;
}

void TestFrmLijst::widestEntryIsTheWidest()
{
    QFETCH(QStringList, entries);
    const QFontMetrics metrics(QApplication::font());
    int widest = -1;
    for (const QString &entry : entries)
        widest = std::max(widest, metrics.horizontalAdvance(entry));
    const int row = WidestEntry(entries, metrics);
    QVERIFY(row >= 0);
    // Widths are compared, not row numbers, so with several equally wide entries any of them is a
    // correct answer. An empty list gives -1.
    QCOMPARE(metrics.horizontalAdvance(entries.at(row)), widest);
    QCOMPARE(WidestEntry({}, metrics), -1);
}

void TestFrmLijst::scrollRangeReachesTheLongestEntry()
{
    // However the entries are sized, the last one must be reachable whole: the same scroll
    // range as a list that measures every entry.
    const int word = AddApplication("Word");
    for (int i = 0; i < 200; ++i)
        AddProblem(word, QStringLiteral("Kort %1").arg(i));
    // The long title is neither the first nor the last one added, so measuring only an end of the
    // list would be likely to miss it.
    AddProblem(word, QStringLiteral("Een heel lange titel die veel breder is dan het venster, WWWW MMMM"));
    AddProblem(word, QStringLiteral("Nog een"));
    frmLijst *w = frmLijst::ShowFor(*db_, main_.get());
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QListWidget measured;
    // A scroll range depends on the visible area as well as on the contents, so both lists need
    // the same size for their maximums to be comparable.
    measured.setGeometry(w->List1->geometry());
    measured.addItems(Entries(w));
    measured.show();
    QVERIFY(QTest::qWaitForWindowExposed(&measured));
    QTRY_VERIFY(w->List1->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(w->List1->horizontalScrollBar()->maximum(), measured.horizontalScrollBar()->maximum());
    QCOMPARE(w->List1->verticalScrollBar()->maximum(), measured.verticalScrollBar()->maximum());
}

// QTEST_MAIN creates the QApplication that the widgets and the font metrics need.
QTEST_MAIN(TestFrmLijst)
#include "tst_frmlijst.moc"
