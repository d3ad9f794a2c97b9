// Application names compared and ordered as a Dutch user reads them, through the real
// store and the real knowledge-base file.
#include "kb/NameFolding.h"
#include "kb/ProblemStore.h"
#include "platform/clock/DateForms.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QtTest>

using namespace KbFixture;

// Checks that names differing only in letter case count as one name, and that lists come out in
// Dutch alphabetical order. The first tests call the folding and sorting functions on plain
// strings and rows; the last two go through a freshly opened knowledge base and look at what was
// stored or listed. A function ending in _data fills the table from which Qt Test runs its
// namesake once per row.
class TestNameFolding : public QObject {
    Q_OBJECT
private slots:
    void sameName_data();
    void sameName();
    void dutchOrder_data();
    void dutchOrder();
    void rowSortKeepsTiesAndBreaksThemByCodePoint();
    void savingUnderAnotherCaseUsesTheStoredApplication_data();
    void savingUnderAnotherCaseUsesTheStoredApplication();
    void listsAreInDutchOrder();
};

void TestNameFolding::sameName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("ascii") << "email" << "EMAIL" << true;
    QTest::newRow("accented capital") << "émail" << "Émail" << true;
    QTest::newRow("umlaut") << "ÜRGENT" << "ürgent" << true;
    QTest::newRow("ij and greek") << "ΣΟΦΙΑ" << "σοφια" << true;
    // Both sides read émail: the first has é as the single code point U+00E9, the second has e
    // followed by the combining accent U+0301. That is 5 characters against 6, so folding case
    // alone would not make them equal.
    QTest::newRow("composed against decomposed") << QString::fromUtf8("\xc3\xa9mail")
                                                  << QString::fromUtf8("e\xcc\x81mail") << true;
    QTest::newRow("accent is not case") << "email" << "émail" << false;
    QTest::newRow("different words") << "Word" << "Words" << false;
}

void TestNameFolding::sameName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(kb::SameName(a, b), same);
    // Excel stands in front so that the search has to pass a name that does not match before it
    // reaches a.
    QCOMPARE(kb::FindSameName({QStringLiteral("Excel"), a}, b).has_value(), same);
}

void TestNameFolding::dutchOrder_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("expected");
    // Accents count after the letters: Één precedes Ezel because e comes before z in second place,
    // while Ezel and Ézel share their letters and the unaccented one goes first. By code point É
    // and ü would land behind Zebra.
    QTest::newRow("accented initials among their letters")
        << QStringList{"Zebra", "Één", "Ezel", "ürgent", "Vast", "Ézel", "Access"}
        << QStringList{"Access", "Één", "Ezel", "Ézel", "ürgent", "Vast", "Zebra"};
    // Code point order would give Excel, Outlook, access, word.
    QTest::newRow("case does not split the alphabet")
        << QStringList{"word", "Excel", "access", "Outlook"} << QStringList{"access", "Excel", "Outlook", "word"};
    QTest::newRow("empty first") << QStringList{"b", "", "a"} << QStringList{"", "a", "b"};
}

void TestNameFolding::dutchOrder()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, expected);
    kb::SortDutch(given);
    QCOMPARE(given, expected);
}

void TestNameFolding::rowSortKeepsTiesAndBreaksThemByCodePoint()
{
    // Rows of one name keep the order they came in; names the locale finds equal still
    // stand apart, by code point, so a page never mixes two applications.
    struct Row {
        QString name;
        int id;
    };
    // The ids number the input. A stable sort that took émail and Émail for equal would give 2, 4,
    // 5; expected is 2 and 5 together, then 4.
    std::vector<Row> rows{{"Word", 1}, {"émail", 2}, {"Word", 3}, {"Émail", 4}, {"émail", 5}, {"Access", 6}};
    kb::StableSortDutch(rows, [](const Row &row) { return row.name; });
    QStringList order;
    for (const Row &row : rows)
        order << row.name + QString::number(row.id);
    QCOMPARE(order, (QStringList{"Access6", "émail2", "émail5", "Émail4", "Word1", "Word3"}));
}

void TestNameFolding::savingUnderAnotherCaseUsesTheStoredApplication_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("capital accent typed") << "émail" << "Émail";
    QTest::newRow("small accent typed") << "Émail" << "émail";
    QTest::newRow("ascii") << "Word" << "WORD";
    QTest::newRow("umlaut in the middle") << "Büro Tools" << "BÜRO TOOLS";
}

void TestNameFolding::savingUnderAnotherCaseUsesTheStoredApplication()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    TempProgramDir dir;
    auto db = dir.Open();
    const int id = AddApplication(*db, stored);
    // The empty label means no problem is shown, so the save adds one and has to find its
    // application by the typed name.
    const kb::SaveOutcome outcome =
        kb::SaveProblem(*db, kb::ProblemTexts{typed, QStringLiteral("Titel"), QString(), QString()}, QString());
    QVERIFY2(outcome.stored, qPrintable(outcome.message));
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM Applicatie")).toInt(), 1);
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT ApplicatieNaam FROM Applicatie")).toString(), stored);
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT ApplicatieID FROM Probleem")).toInt(), id);
}

void TestNameFolding::listsAreInDutchOrder()
{
    TempProgramDir dir;
    auto db = dir.Open();
    const int ezel = AddApplication(*db, QStringLiteral("Ézel"));
    for (const char *name : {"Zebra", "Één", "Ezel", "ürgent", "Vast"})
        AddApplication(*db, QString::fromUtf8(name));
    QCOMPARE(kb::ApplicationNames(*db), (QStringList{"Één", "Ezel", "Ézel", "ürgent", "Vast", "Zebra"}));

    // Among the titles in E the second letter decides, whatever the accent: e, n, t.
    for (const char *title : {"Zoeken", "Één venster", "Afdrukken", "Énorm traag", "Etiketten"})
        AddProblem(*db, ezel, QString::fromUtf8(title));
    QStringList titles;
    for (const kb::ProblemEntry &entry : kb::ProblemsOfApplication(*db, QStringLiteral("Ézel")))
        titles << entry.title;
    QCOMPARE(titles, (QStringList{"Afdrukken", "Één venster", "Énorm traag", "Etiketten", "Zoeken"}));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestNameFolding)
#include "tst_namefolding.moc"
