/*
 * Runs RoundHalfEven over a table of exact halves, values near a half, whole numbers and negative
 * values, and compares the int it returns.
 */
#include "util/Rounding.h"

#include <QtTest>

// The rounding of the layouts' lengths: halves to the even neighbour, on both sides of zero.
class TestRounding : public QObject {
    Q_OBJECT
private slots:
    void halvesGoToTheEvenNeighbour_data();
    void halvesGoToTheEvenNeighbour();
};

void TestRounding::halvesGoToTheEvenNeighbour_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("0.5 down to 0") << 0.5 << 0;
    QTest::newRow("1.5 up to 2") << 1.5 << 2;
    QTest::newRow("2.5 down to 2") << 2.5 << 2;
    // 3367 is odd, so the half goes up to 3368; 2422.5 below goes down, as 2422 is already even.
    // Rounding halves up would pass here and fail there.
    QTest::newRow("main window width 3367.5") << 3367.5 << 3368;
    QTest::newRow("main window 2317.5") << 2317.5 << 2318;
    QTest::newRow("main window 2422.5") << 2422.5 << 2422;
    QTest::newRow("settings 1105.5") << 1105.5 << 1106;
    QTest::newRow("settings 1106.5") << 1106.5 << 1106;
    QTest::newRow("under half") << 7.49 << 7;
    QTest::newRow("over half") << 7.51 << 8;
    QTest::newRow("2.4") << 2.4 << 2;
    QTest::newRow("2.6") << 2.6 << 3;
    QTest::newRow("whole stays") << 8445.0 << 8445;
    // Rounding halves away from zero would give -1 here, and rounding them down would too.
    QTest::newRow("-0.5 to 0") << -0.5 << 0;
    QTest::newRow("-1.5 to -2") << -1.5 << -2;
    QTest::newRow("-2.5 to -2") << -2.5 << -2;
    QTest::newRow("-3.5 to -4") << -3.5 << -4;
    QTest::newRow("-2.4 to -2") << -2.4 << -2;
    QTest::newRow("-2.6 to -3") << -2.6 << -3;
    // The result is above 32767, the largest signed 16-bit value, so the function must not pass
    // through such a type.
    QTest::newRow("beyond 16 bits") << 40000.5 << 40000;
    QTest::newRow("beyond 16 bits, odd") << 40001.5 << 40002;
}

void TestRounding::halvesGoToTheEvenNeighbour()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

QTEST_MAIN(TestRounding)
#include "tst_rounding.moc"
