/*
 * Checks how DateForms writes a date, with and without a time of day, and how it reads one back
 * from text. Both tests are driven by tables: Qt Test runs forms and parsing once for each row
 * added by the function of the same name with _data. Each run sets the locale first, so that no
 * row depends on the one before it.
 */
#include "platform/clock/DateForms.h"

#include <QtTest>

class TestDateForms : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void parsing_data();
    void parsing();
};

void TestDateForms::forms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("midnight");
    QTest::newRow("Dutch") << "nl_NL" << "05-03-2031" << "05-03-2031 07:08:09" << "05-03-2031";
    QTest::newRow("US keeps four digits") << "en_US" << "3/5/2031" << "3/5/2031 7:08:09 AM" << "3/5/2031";
}

void TestDateForms::forms()
{
    QFETCH(QString, locale);
    DateForms::SetLocaleForTesting(QLocale(locale));
    const QDate d(2031, 3, 5);
    QFETCH(QString, shortDate);
    QCOMPARE(DateForms::ShortDate(d), shortDate);
    QFETCH(QString, general);
    QCOMPARE(DateForms::GeneralDate(QDateTime(d, QTime(7, 8, 9))), general);
    QFETCH(QString, midnight);
    // At 0:00:00 the general form leaves the time out, so the expected text equals the short date.
    QCOMPARE(DateForms::GeneralDate(QDateTime(d, QTime(0, 0))), midnight);
}

void TestDateForms::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("short") << "22-12-2026" << QDate(2026, 12, 22);
    QTest::newRow("general drops the time") << "22-12-2026 13:14:15" << QDate(2026, 12, 22);
    // Day first: this is 1 February, not 2 January.
    QTest::newRow("one-digit day and month") << "1-2-2026" << QDate(2026, 2, 1);
    QTest::newRow("one-digit day, general form") << "1-12-2026 09:05:00" << QDate(2026, 12, 1);
    QTest::newRow("iso") << "2026-12-22" << QDate(2026, 12, 22);
    QTest::newRow("blanks around") << "  22-12-2026 " << QDate(2026, 12, 22);
    // An invalid QDate as the expected value means the text must be refused; 31 February must not
    // roll over to 3 March.
    QTest::newRow("no such day") << "31-02-2026" << QDate();
    QTest::newRow("not a date") << "morgen" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestDateForms::parsing()
{
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(DateForms::ParseDateTime(text).date(), expected);
}

QTEST_GUILESS_MAIN(TestDateForms)
#include "tst_dateforms.moc"
