// The problems of a run read in two steps (ordered ids, then texts in batches) are the rows
// of the one changed-since statement, in its order: on both engines, for every batch size,
// with texts of every kind (markup, line breaks, outside Latin-1, empty, none); and when
// only some rows are wanted, exactly those, still in that order. A cut-off before every
// problem is read another way (through the application index), with the same result.
#include "kb/Statements.h"
#include "site/ChangedProblems.h"
#include "tests/site/SiteFixture.h"

#include <QtTest>

class TestChangedProblems : public QObject {
    Q_OBJECT
private slots:
    void sameRowsInTheSameOrder_data();
    void sameRowsInTheSameOrder();
};

void TestChangedProblems::sameRowsInTheSameOrder_data()
{
    QTest::addColumn<int>("batch");
    QTest::addColumn<bool>("evenIdsOnly");
    QTest::addColumn<bool>("decode");
    QTest::addColumn<bool>("everyProblem");  // the cut-off lies before every problem's Datum
    QTest::newRow("one at a time") << 1 << false << true << false;
    QTest::newRow("a batch ends inside an application") << 3 << false << true << false;
    QTest::newRow("all in one batch") << 256 << false << true << false;
    QTest::newRow("some wanted, one at a time") << 1 << true << true << false;
    QTest::newRow("some wanted, in one batch") << 256 << true << true << false;
    QTest::newRow("decoded by the reader") << 3 << false << false << false;
    QTest::newRow("every problem, one at a time") << 1 << false << true << true;
    QTest::newRow("every problem, a batch ends inside an application") << 3 << false << false << true;
    QTest::newRow("every problem, some wanted") << 256 << true << true << true;
}

void TestChangedProblems::sameRowsInTheSameOrder()
{
    QFETCH(int, batch);
    QFETCH(bool, evenIdsOnly);
    QFETCH(bool, decode);
    QFETCH(bool, everyProblem);
    SiteFixture site;
    site.AddSettings();
    const int word = site.AddApplication(QStringLiteral("Word"));
    const int excel = site.AddApplication(QStringLiteral("Excel"));
    const QDate dates(2026, 6, 1);
    const QDate cutOff = everyProblem ? dates.addDays(-10) : dates;
    // Titles that sort apart only by letter case or after the first letter; ids not in
    // title order; one problem on the cut-off day, one before it and one without a Datum.
    site.AddProblem(word, QStringLiteral("printer"), QStringLiteral("<B>vet</B>\r\nregel 2"), QStringLiteral("€ 5 – café"), dates.addDays(1));
    site.AddProblem(excel, QStringLiteral("Zoeken"), QString(), QVariant(), dates.addDays(2));
    site.AddProblem(word, QStringLiteral("Afdrukken"), QStringLiteral("😀 Łódź"), QStringLiteral("x"), dates.addDays(3));
    site.AddProblem(word, QStringLiteral("oud"), QStringLiteral("y"), QStringLiteral("z"), dates);
    site.AddProblem(excel, QStringLiteral("Macro"), QStringLiteral("a"), QStringLiteral("b"), dates.addDays(1));
    site.AddProblem(word, QStringLiteral("Printer"), QStringLiteral("c"), QStringLiteral("d"), dates.addDays(5));
    site.AddProblem(excel, QStringLiteral("heel oud"), QStringLiteral("e"), QStringLiteral("f"), dates.addDays(-9));
    site.AddProblem(word, QStringLiteral("zonder datum"), QStringLiteral("g"), QStringLiteral("h"), QVariant());

    QVector<QStringList> expected;
    QVector<QDate> everyDate;
    auto rs = site.db->OpenRecordset(kb::SqlProblemsChangedSince(cutOff));
    for (; !rs->Eof(); rs->MoveNext()) {
        everyDate.append(rs->Value(4).toDate());
        if (!evenIdsOnly || rs->Value(0).toInt() % 2 == 0)
            expected.append({rs->Value(0).toString(), rs->Value(5).toString(), rs->Value(1).toString(),
                             rs->Value(2).toString(), rs->Value(3).toString()});
    }
    rs->Close();
    QCOMPARE(expected.size(), everyProblem ? (evenIdsOnly ? 3 : 7) : (evenIdsOnly ? 2 : 5));

    QVector<QStringList> read;
    QVector<QDate> datesAsked;
    const ChangedProblems::Wanted even = [&](int ProbleemID, const QDate &Datum) {
        datesAsked.append(Datum);
        return ProbleemID % 2 == 0;
    };
    ChangedProblems problems(*site.db, cutOff, batch, evenIdsOnly ? even : ChangedProblems::Wanted(), decode);
    ChangedProblem problem;
    while (problems.Next(problem)) {
        if (!decode) {  // the file gives the texts as bytes, which the reader decodes
            QCOMPARE(problem.undecoded, TestEngine() == dao::Engine::Sqlite);
            problem.Decode();
        }
        read.append({QString::number(problem.ProbleemID), QString::number(problem.ApplicatieID), problem.title,
                     problem.uitwerking, problem.oplossing});
    }
    QCOMPARE(read, expected);
    if (evenIdsOnly)  // the filter is asked once for every row, with its Datum
        QCOMPARE(datesAsked, everyDate);
}

QTEST_GUILESS_MAIN(TestChangedProblems)
#include "tst_changedproblems.moc"
