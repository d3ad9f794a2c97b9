/*
 * Measures that ClassAlgemeenCore::Pause waits at least the time asked while queued calls, clicks
 * and timers still run, and that a time of zero or less returns at once without handling events.
 * Each test queues or schedules its work before the pause and reads afterwards, from a shared
 * clock, when that work ran.
 */
#include "util/ClassAlgemeenCore.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Pause keeps the one thread handling events while it waits.
class TestPause : public QObject {
    Q_OBJECT
private slots:
    void zeroOrLessReturnsWithoutHandlingEvents_data();
    void zeroOrLessReturnsWithoutHandlingEvents();
    void clickIsHandledDuringThePause();
    void timerFiresDuringThePauseWhichLastsItsTime();
    void nestedPauseRunsToItsOwnEnd();

private:
    ClassAlgemeenCore objAlgemeen{QDir::tempPath(), QStringLiteral("tst_pause")};
};

void TestPause::zeroOrLessReturnsWithoutHandlingEvents_data()
{
    QTest::addColumn<float>("seconds");
    QTest::newRow("zero") << 0.0f;
    QTest::newRow("negative") << -1.0f;
    // Every ordered comparison with NaN is false, so a plain test for "zero or less" would not
    // catch this value.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
}

void TestPause::zeroOrLessReturnsWithoutHandlingEvents()
{
    QFETCH(float, seconds);
    bool handled = false;
    // A queued call waits in the event queue until something handles events, so it shows whether
    // Pause did.
    QMetaObject::invokeMethod(this, [&handled] { handled = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    objAlgemeen.Pause(seconds);
    QVERIFY(clock.elapsed() < 50);
    QVERIFY(!handled);
    // Shows that the call really was pending; otherwise the check before it would prove nothing.
    QCoreApplication::processEvents();
    QVERIFY(handled);
}

void TestPause::clickIsHandledDuringThePause()
{
    QPushButton button(QStringLiteral("&Bewaar"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QElapsedTimer clock;
    // -1 means not clicked yet, as a real time is 0 or more.
    qint64 clickedAt = -1;
    connect(&button, &QPushButton::clicked, this, [&] { clickedAt = clock.elapsed(); });

    QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
    clock.start();
    objAlgemeen.Pause(0.5f);
    const qint64 pauseTook = clock.elapsed();

    // Nothing handles events between the end of the pause and here.
    QVERIFY2(clickedAt >= 0, "the click waited for the end of the pause");
    QVERIFY(clickedAt < 500);
    QVERIFY(pauseTook >= 500);
}

void TestPause::timerFiresDuringThePauseWhichLastsItsTime()
{
    QElapsedTimer clock;
    qint64 firedAt = -1;
    QTimer::singleShot(100, this, [&] { firedAt = clock.elapsed(); });
    clock.start();
    objAlgemeen.Pause(0.3f);
    const qint64 pauseTook = clock.elapsed();
    QVERIFY(firedAt >= 0);
    QVERIFY(pauseTook >= 300);
}

void TestPause::nestedPauseRunsToItsOwnEnd()
{
    QElapsedTimer clock;
    qint64 innerEnded = -1;
    // The outer pause of 0.1 s runs this call from its own event handling, so the inner pause of
    // 0.4 s sits on top of it on the stack. The outer one cannot return before the inner one has,
    // and so ends after 400 ms or more instead of 100.
    QMetaObject::invokeMethod(
        this,
        [&] {
            objAlgemeen.Pause(0.4f);
            innerEnded = clock.elapsed();
        },
        Qt::QueuedConnection);
    clock.start();
    objAlgemeen.Pause(0.1f);
    const qint64 outerEnded = clock.elapsed();
    QVERIFY(innerEnded >= 400);
    QVERIFY(outerEnded >= innerEnded);
}

QTEST_MAIN(TestPause)
#include "tst_pause.moc"
