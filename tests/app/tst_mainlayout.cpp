// The main window's layout pass in twips.
#include "app/MainLayout.h"

#include <QtTest>

using MainLayout::Compute;
using MainLayout::Input;

namespace {
// Writes a rectangle as "left,top widthxheight", so that one QCOMPARE checks all four values and a
// failure prints both rectangles in full.
QString Describe(const TwipsRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}
}  // namespace

// Every check calls the pure layout functions with plain numbers and compares the rectangles that
// come back; no window is made. A slot whose name ends in _data supplies the rows for the slot of
// the same name without it, which then runs once for each row.
class TestMainLayout : public QObject {
    Q_OBJECT
private slots:
    void figuresAtTheMinimumSize();
    void firstPassComputesWithTheDesignTitleTop();
    void smallerSizesAreHeldAtTheMinimum_data();
    void smallerSizesAreHeldAtTheMinimum();
    void growingMovesAndWidensByHalf_data();
    void growingMovesAndWidensByHalf();
    void editRowFitsBelowTheRest_data();
    void editRowFitsBelowTheRest();
    void searchRowFitsAtTheBottom_data();
    void searchRowFitsAtTheBottom();
};

void TestMainLayout::figuresAtTheMinimumSize()
{
    // The four inputs are the width, the height, the value the tables below call h, and the title
    // box's top. The last is given as 3 * h, because that is where the layout itself puts the
    // title box: 585 for 195.
    const auto r = Compute(Input{8445, 7125, 195, 3 * 195});
    QCOMPARE(r.width, 8445);
    QCOMPARE(r.height, 7125);
    QCOMPARE(Describe(r.Label1[0]), QStringLiteral("5,195 855x255"));
    QCOMPARE(Describe(r.Text1[0]), QStringLiteral("1050,195 3368x285"));
    QCOMPARE(Describe(r.Label1[1]), QStringLiteral("5,585 855x255"));
    QCOMPARE(Describe(r.Text1[1]), QStringLiteral("1050,585 3368x285"));
    QCOMPARE(Describe(r.Label1[2]), QStringLiteral("5,975 855x255"));
    // The two tall boxes share the height and meet without a gap: 975 + 2318 = 3293, which is the
    // top of Text1[3]. That one ends at 3293 + 2318 = 5611, and the button row starts 200 lower,
    // at 5811.
    QCOMPARE(Describe(r.Text1[2]), QStringLiteral("1050,975 3368x2318"));
    QCOMPARE(Describe(r.Label1[3]), QStringLiteral("5,3293 855x255"));
    QCOMPARE(Describe(r.Text1[3]), QStringLiteral("1050,3293 3368x2318"));
    // The seven buttons stand directly on top of each other, each 255 high. The last starts at
    // 3538 + 6 * 255 = 5068 and ends at 5323, still above the 5611 where the box beside them ends.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(Describe(r.Command2[i]), QStringLiteral("55,%1 975x255").arg(3538 + 255 * i));
    // Neighbouring buttons are 1025 apart: 975 for the button and 50 for the gap.
    const int lefts[6] = {1297, 2322, 3347, 4372, 5397, 6422};
    for (int k = 0; k < 6; ++k)
        QCOMPARE(Describe(r.Command1[k]), QStringLiteral("%1,5811 975x375").arg(lefts[k]));
    QCOMPARE(Describe(r.Label3), QStringLiteral("5,6236 8345x255"));
    // The list starts 5 to the right of the text boxes, which end at 1050 + 3368 = 4418, and ends
    // at 195 + 5611 = 5806, 5 above the button row.
    QCOMPARE(Describe(r.List1), QStringLiteral("4423,195 3795x5611"));
}

void TestMainLayout::firstPassComputesWithTheDesignTitleTop()
{
    const auto first = Compute(Input{8445, 7125, 195, MainLayout::kDesignTitleTop});
    // The exact result is 2422.5 and becomes 2422. With the title at 585 the same sum gives
    // 2317.5, which becomes 2318. Halves therefore go to the even neighbour, and plain rounding up
    // or cutting off would break one of the two figures.
    QCOMPARE(first.Text1[2].height, 2422);  // 3562.5 - 480 - 285 - 375
    // The tall boxes are 104 higher here than in the settled layout, and there are two of them, so
    // the button row stands 208 lower: 6019 instead of 5811.
    QCOMPARE(first.Command1[0].top, 975 + 2 * 2422 + 200);
    QCOMPARE(first.Text1[1].top, 585);
    // From then on the same size gives the same layout.
    const auto second = Compute(Input{8445, 7125, 195, first.Text1[1].top});
    // Each pass is fed the title top that the pass before it gave. The first already returns 585,
    // so the second and third have equal inputs and the layout stops moving.
    const auto third = Compute(Input{8445, 7125, 195, second.Text1[1].top});
    QCOMPARE(second.Text1[2].height, 2318);
    QCOMPARE(Describe(third.List1), Describe(second.List1));
    QCOMPARE(Describe(third.Label3), Describe(second.Label3));
}

void TestMainLayout::smallerSizesAreHeldAtTheMinimum_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("heldWidth");
    QTest::addColumn<int>("heldHeight");
    // Width and height are held separately: "too narrow" has its width raised to 8445 but keeps
    // its height of 9000, and "too low" does the reverse.
    QTest::newRow("design size") << 8325 << 6705 << 8445 << 7125;
    QTest::newRow("too narrow") << 3000 << 9000 << 8445 << 9000;
    QTest::newRow("too low") << 10000 << 100 << 10000 << 7125;
    QTest::newRow("nothing") << 0 << 0 << 8445 << 7125;
}

void TestMainLayout::smallerSizesAreHeldAtTheMinimum()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, heldWidth);
    QFETCH(int, heldHeight);
    const auto r = Compute(Input{width, height, 195, 585});
    QCOMPARE(r.width, heldWidth);
    QCOMPARE(r.height, heldHeight);
    // Computing again from the held size shows that the rectangles also come from it. A layout
    // that only reported the held size but placed things by the size asked for would differ here.
    const auto atHeld = Compute(Input{heldWidth, heldHeight, 195, 585});
    QCOMPARE(Describe(r.Text1[3]), Describe(atHeld.Text1[3]));
    QCOMPARE(Describe(r.Label3), Describe(atHeld.Label3));
}

void TestMainLayout::growingMovesAndWidensByHalf_data()
{
    QTest::addColumn<int>("wider");
    QTest::addColumn<int>("taller");
    QTest::addColumn<int>("h");
    // The steps are chosen so that their halves are even. Because halves round to the even
    // neighbour, an odd half can change the direction: 2317.5 + 1 = 2318.5 gives 2318 again, no
    // growth at all, while 2317.5 + 1500 = 3817.5 gives 3818, exactly 1500 more.
    QTest::newRow("wider") << 2000 << 0 << 195;
    QTest::newRow("taller") << 0 << 3000 << 195;
    QTest::newRow("both, other font") << 1200 << 600 << 240;
}

void TestMainLayout::growingMovesAndWidensByHalf()
{
    QFETCH(int, wider);
    QFETCH(int, taller);
    QFETCH(int, h);
    // Both layouts use the same h and title top, so the difference between them comes from the
    // size alone.
    const auto a = Compute(Input{8445, 7125, h, 3 * h});
    const auto b = Compute(Input{8445 + wider, 7125 + taller, h, 3 * h});
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(b.Text1[i].width, a.Text1[i].width + wider / 2);
        QCOMPARE(b.Text1[i].left, a.Text1[i].left);
    }
    // Each tall box takes half of the extra height. The lower one also moves down by the half that
    // the upper one takes, so together they use all of it, and the list and the button row follow
    // with the full amount.
    QCOMPARE(b.Text1[2].height, a.Text1[2].height + taller / 2);
    QCOMPARE(b.Text1[3].height, a.Text1[3].height + taller / 2);
    QCOMPARE(b.Text1[3].top, a.Text1[3].top + taller / 2);
    QCOMPARE(b.List1.width, a.List1.width + wider / 2);
    QCOMPARE(b.List1.left, a.List1.left + wider / 2);
    QCOMPARE(b.List1.height, a.List1.height + taller);
    for (int k = 0; k < 6; ++k) {
        QCOMPARE(b.Command1[k].left, a.Command1[k].left + wider / 2);
        QCOMPARE(b.Command1[k].top, a.Command1[k].top + taller);
    }
    QCOMPARE(b.Label3.width, a.Label3.width + wider);
    QCOMPARE(b.Command2[0].top, a.Command2[0].top + taller / 2);
}

void TestMainLayout::editRowFitsBelowTheRest_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("h");
    QTest::newRow("minimum") << 8445 << 7125 << 195;
    QTest::newRow("minimum, larger font") << 8445 << 7125 << 300;
    // Sizes well above the minimum matter because the boxes take up the growth, which must not
    // push anything into the edit row.
    QTest::newRow("maximised") << 28800 << 15600 << 195;
    QTest::newRow("wide and low") << 20000 << 7125 << 240;
}

void TestMainLayout::editRowFitsBelowTheRest()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, h);
    const auto r = Compute(Input{width, height, h, 3 * h});
    // The comparisons are strict, so rectangles that only touch do not overlap. Two boxes meeting
    // at 3293, as the tall ones do at the minimum size, pass.
    auto overlap = [](const TwipsRect &a, const TwipsRect &b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height
               && b.top < a.top + a.height;
    };
    QVector<TwipsRect> others;
    for (const TwipsRect &rect : r.Label1) others << rect;
    for (const TwipsRect &rect : r.Text1) others << rect;
    for (const TwipsRect &rect : r.Command2) others << rect;
    for (const TwipsRect &rect : r.Command1) others << rect;
    others << r.Label3 << r.List1;
    for (int k = 0; k < MainLayout::kEditButtonCount; ++k) {
        const TwipsRect &button = r.Edit[k];
        QVERIFY2(button.left >= 0 && button.top >= 0 && button.left + button.width <= r.width
                     && button.top + button.height <= r.height,
                 qPrintable(Describe(button)));
        // Touching the bottom of Label3 is allowed. At the minimum size with h 195 that bottom is
        // 6236 + 255 = 6491.
        QVERIFY(button.top >= r.Label3.top + r.Label3.height);
        for (const TwipsRect &other : others)
            QVERIFY2(!overlap(button, other), qPrintable(Describe(button) + QStringLiteral(" over ") + Describe(other)));
        // Starting at k + 1 compares each pair of edit buttons once and no button with itself.
        for (int j = k + 1; j < MainLayout::kEditButtonCount; ++j)
            QVERIFY(!overlap(button, r.Edit[j]));
    }
    // Centred under the main row, as that row is in the window.
    QCOMPARE(r.Edit[0].left + r.Edit[3].left + r.Edit[3].width, r.width - (r.width % 2));
}

void TestMainLayout::searchRowFitsAtTheBottom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("titleTop");
    QTest::newRow("minimum") << 8445 << 7125 << 195 << 585;
    // This row alone has a title top that is not three times h; it is the state before the first
    // layout has placed the title box.
    QTest::newRow("first pass") << 8445 << 7125 << 195 << 480;
    QTest::newRow("large") << 20000 << 15000 << 195 << 585;
    QTest::newRow("tall font") << 8445 << 7125 << 420 << 1260;
    QTest::newRow("tiny font") << 8445 << 7125 << 90 << 270;
}

void TestMainLayout::searchRowFitsAtTheBottom()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, h);
    QFETCH(int, titleTop);
    const auto r = Compute(Input{width, height, h, titleTop});
    const auto row = MainLayout::ComputeSearchRow(r);
    // The search row lies in a strip added below the computed layout, so its bottom is held
    // against the height with that strip, not against r.height.
    const int windowHeight = r.height + MainLayout::kSearchRowHeight;
    auto overlaps = [](const TwipsRect &a, const TwipsRect &b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height
               && b.top < a.top + a.height;
    };
    QVector<TwipsRect> others{r.Label3, r.List1};
    for (const auto &rect : r.Label1) others << rect;
    for (const auto &rect : r.Text1) others << rect;
    for (const auto &rect : r.Command1) others << rect;
    for (const auto &rect : r.Command2) others << rect;
    for (const auto &rect : r.Edit) others << rect;
    for (const TwipsRect &own : {row.label, row.box}) {
        QVERIFY2(own.left >= 0 && own.top >= 0 && own.left + own.width <= r.width
                     && own.top + own.height <= windowHeight,
                 qPrintable(Describe(own)));
        for (const TwipsRect &other : others)
            QVERIFY2(!overlaps(own, other), qPrintable(Describe(own) + QStringLiteral(" / ") + Describe(other)));
    }
    QVERIFY(!overlaps(row.label, row.box));
    // Lined up with what stands above it.
    QCOMPARE(row.box.left, r.Text1[0].left);
    // At the minimum size with h 195 the box runs from 1050 to the right edge of the list, 4423 +
    // 3795 = 8218, so it must be 7168 wide.
    QCOMPARE(row.box.left + row.box.width, r.List1.left + r.List1.width);
    QCOMPARE(row.box.height, r.Text1[1].height);
}

QTEST_APPLESS_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
