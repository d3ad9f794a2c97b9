/*
 * Checks two conversions, ToStoredLineEnds and ToBoxLineEnds, each alone against a table and then
 * chained through a real QPlainTextEdit. Qt Test runs a _data slot before the slot of the same
 * name and then calls that slot once per row. QFETCH finds a value by column name and type, so
 * both slots of a pair have to agree on these.
 */
#include "util/LineEnds.h"

#include <QPlainTextEdit>
#include <QtTest>

// Line breaks between the stored texts (CR LF) and the text boxes (LF).
class TestLineEnds : public QObject {
    Q_OBJECT
private slots:
    void toStored_data();
    void toStored();
    void toBox_data();
    void toBox();
    void storedTextSurvivesTheBox_data();
    void storedTextSurvivesTheBox();
};

void TestLineEnds::toStored_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one line") << "Printer" << "Printer";
    QTest::newRow("LF becomes CR LF") << "a\nb" << "a\r\nb";
    // A break that is already CR LF must not grow into CR CR LF.
    QTest::newRow("CR LF stays one break") << "a\r\nb" << "a\r\nb";
    QTest::newRow("mixed breaks") << "a\r\nb\nc" << "a\r\nb\r\nc";
    QTest::newRow("blank lines kept") << "a\n\n\nb" << "a\r\n\r\n\r\nb";
    QTest::newRow("break at both ends") << "\na\n" << "\r\na\r\n";
    QTest::newRow("lone CR untouched") << "a\rb" << "a\rb";
}

void TestLineEnds::toStored()
{
    QFETCH(QString, box);
    QFETCH(QString, stored);
    QCOMPARE(ToStoredLineEnds(box), stored);
}

void TestLineEnds::toBox_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("CR LF becomes LF") << "a\r\nb" << "a\nb";
    QTest::newRow("LF alone stays") << "a\nb" << "a\nb";
    QTest::newRow("blank lines kept") << "a\r\n\r\nb\r\n" << "a\n\nb\n";
    // Just the CR directly before the LF goes: a CR CR LF b becomes a CR LF b. A second conversion
    // would change that text again, so convert once only.
    QTest::newRow("CR CR LF keeps the first CR") << "a\r\r\nb" << "a\r\nb";
    QTest::newRow("HTML markup untouched") << "<b>x</b>\r\n<br>" << "<b>x</b>\n<br>";
}

void TestLineEnds::toBox()
{
    QFETCH(QString, stored);
    QFETCH(QString, box);
    QCOMPARE(ToBoxLineEnds(stored), box);
}

// A stored text shown in a real text box and read back is stored as it was.
void TestLineEnds::storedTextSurvivesTheBox_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("single line") << "Herstart de pc.";
    QTest::newRow("several lines") << "Stap 1\r\nStap 2\r\n\r\nKlaar";
    QTest::newRow("trailing break") << "Zie hieronder:\r\n";
    QTest::newRow("accents and markup") << "<i>Één</i>\r\nürgent";
}

void TestLineEnds::storedTextSurvivesTheBox()
{
    QFETCH(QString, stored);
    QPlainTextEdit box;
    // The box gives its breaks back as LF, so the CRs in the result come from ToStoredLineEnds
    // alone.
    box.setPlainText(ToBoxLineEnds(stored));
    QCOMPARE(ToStoredLineEnds(box.toPlainText()), stored);
}

QTEST_MAIN(TestLineEnds)
#include "tst_lineends.moc"
