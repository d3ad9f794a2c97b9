// Where the windows the main window owns (Geschiedenis, Verwijderde problemen) open: from the
// owner's frame and the screen's available room alone, so every case runs without a screen.
#include "util/OwnedPlacement.h"

#include <QtTest>

class TestOwnedPlacement : public QObject {
    Q_OBJECT
private slots:
    void besideOwner_data();
    void besideOwner();
};

void TestOwnedPlacement::besideOwner_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame");
    // The QRect values are x, y, width, height. This screen's right edge is therefore at x 1280
    // and its bottom at y 1024.
    const QRect screen(0, 0, 1280, 1024);
    const QSize history(1000, 500), removed(700, 400), least(450, 250);
    // The owner ends at x 640, which leaves 640 of the 700 wanted. That is above the minimum of
    // 450, so the frame goes beside the owner at width 640.
    QTest::newRow("room on the right") << QRect(0, 0, 640, 560) << removed << least << screen
                                       << QRect(640, 0, 640, 400);
    QTest::newRow("right room narrower than wanted: cut to it")
        << QRect(0, 0, 500, 560) << history << least << screen << QRect(500, 0, 780, 500);
    // The owner ends at x 1240 and leaves 40, less than the minimum of 450. The frame then starts
    // 32 right of and 32 below the owner's corner: 600 + 32 and 100 + 32.
    QTest::newRow("too little room on the right: over the owner, offset")
        << QRect(600, 100, 640, 600) << QSize(600, 500) << least << screen << QRect(632, 132, 600, 500);
    // The offset would put the left edge at 432 and the right edge at 1432, so the frame moves
    // left to 1280 - 1000 = 280.
    QTest::newRow("over the owner, kept inside the right edge")
        << QRect(400, 100, 800, 600) << history << least << screen << QRect(280, 132, 1000, 500);
    QTest::newRow("owner hanging off the right edge")
        << QRect(1000, 0, 500, 400) << QSize(600, 500) << least << screen << QRect(680, 32, 600, 500);
    QTest::newRow("larger than the screen: cut to it")
        << QRect(700, 0, 580, 400) << QSize(1600, 1200) << least << screen << screen;
    // There is room beside the owner, but top 700 plus height 500 passes 1024, so the top moves up
    // to 524.
    QTest::newRow("owner low on the screen: kept above the bottom")
        << QRect(0, 700, 640, 300) << QSize(600, 500) << least << screen << QRect(640, 524, 600, 500);
    QTest::newRow("owner partly above the screen: kept below the top")
        << QRect(100, -50, 400, 300) << QSize(600, 500) << least << screen << QRect(500, 0, 600, 500);
    // The room ends at x 1280 + 1024 = 2304, and 2304 - 1680 leaves 624 of the 700 wanted.
    QTest::newRow("room with a panel, on a second screen")
        << QRect(1280, 24, 400, 300) << removed << least << QRect(1280, 24, 1024, 744) << QRect(1680, 24, 624, 400);
    QTest::newRow("small screen: over the owner, as wide as the room")
        << QRect(0, 0, 800, 600) << history << least << QRect(0, 0, 800, 600) << QRect(0, 32, 800, 500);
}

void TestOwnedPlacement::besideOwner()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    const QRect placed = OwnedPlacement::BesideOwner(owner, wanted, minimum, available);
    QCOMPARE(placed, frame);
    // This rule holds for each row whatever its expected frame says: no part of the window lies
    // outside the room.
    QVERIFY(available.contains(placed));
}

QTEST_APPLESS_MAIN(TestOwnedPlacement)
#include "tst_ownedplacement.moc"
