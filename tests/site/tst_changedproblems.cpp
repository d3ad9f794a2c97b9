// The problems of a run read in two steps (ordered ids, then texts in batches) are the rows
// of the one changed-since statement, in its order: on both engines, for every batch size,
// with texts of every kind (markup, line breaks, outside Latin-1, empty, none).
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
    QTest::newRow("one at a time") << 1;
    QTest::newRow("a batch ends inside an application") << 3;
    QTest::newRow("all in one batch") << 256;
}

void TestChangedProblems::sameRowsInTheSameOrder()
{
    QFETCH(int, batch);
    SiteFixture site;
    site.AddSettings();
    const int word = site.AddApplication(QStringLiteral("Word"));
    const int excel = site.AddApplication(QStringLiteral("Excel"));
    const QDate cutOff(2026, 6, 1);
    // Titles that sort apart only by letter case or after the first letter; ids not in
    // title order; one problem on the cut-off day and one before it.
    site.AddProblem(word, QStringLiteral("printer"), QStringLiteral("<B>vet</B>\r\nregel 2"), QStringLiteral("€ 5 – café"), cutOff.addDays(1));
    site.AddProblem(excel, QStringLiteral("Zoeken"), QString(), QVariant(), cutOff.addDays(2));
    site.AddProblem(word, QStringLiteral("Afdrukken"), QStringLiteral("😀 Łódź"), QStringLiteral("x"), cutOff.addDays(3));
    site.AddProblem(word, QStringLiteral("oud"), QStringLiteral("y"), QStringLiteral("z"), cutOff);
    site.AddProblem(excel, QStringLiteral("Macro"), QStringLiteral("a"), QStringLiteral("b"), cutOff.addDays(1));
    site.AddProblem(word, QStringLiteral("Printer"), QStringLiteral("c"), QStringLiteral("d"), cutOff.addDays(5));
    site.AddProblem(excel, QStringLiteral("heel oud"), QStringLiteral("e"), QStringLiteral("f"), cutOff.addDays(-9));

    QVector<QStringList> expected;
    auto rs = site.db->OpenRecordset(kb::SqlProblemsChangedSince(cutOff));
    for (; !rs->Eof(); rs->MoveNext())
        expected.append({rs->Value(0).toString(), rs->Value(5).toString(), rs->Value(1).toString(),
                         rs->Value(2).toString(), rs->Value(3).toString()});
    rs->Close();
    QCOMPARE(expected.size(), 5);

    QVector<QStringList> read;
    ChangedProblems problems(*site.db, cutOff, batch);
    ChangedProblem problem;
    while (problems.Next(problem))
        read.append({QString::number(problem.ProbleemID), QString::number(problem.ApplicatieID), problem.title,
                     problem.uitwerking, problem.oplossing});
    QCOMPARE(read, expected);
}

QTEST_GUILESS_MAIN(TestChangedProblems)
#include "tst_changedproblems.moc"
