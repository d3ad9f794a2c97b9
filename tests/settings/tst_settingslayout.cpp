// The settings window's layout pass, against figures worked out by hand from its steps.
#include "settings/SettingsLayout.h"

#include <QtTest>

using IntList = QList<int>;
// Test columns pass through Qt's meta-type system, so the list type is declared here, before
// addColumn<IntList> and QFETCH use it.
Q_DECLARE_METATYPE(IntList)

class TestSettingsLayout : public QObject {
    Q_OBJECT
private slots:
    void pass_data();
    void pass();
    void windowWithGroups_data();
    void windowWithGroups();
};

// Each row gives a window size, a text height and the top at which the first box is found, then
// the figures the pass must return. The boxes listed in multiLine get a height drawn from the
// window's; the others keep 375.
void TestSettingsLayout::pass_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("th");
    // The top before the pass, not after it: the first box ends up at th in each row. In these
    // rows it shows only through the multi-line height, where 120 instead of 195 makes the long
    // boxes 75 taller.
    QTest::addColumn<int>("text0Top");
    QTest::addColumn<IntList>("multiLine");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("expectedHeight");
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("multiHeight");
    QTest::addColumn<IntList>("labelTops");
    QTest::addColumn<IntList>("boxTops");
    QTest::addColumn<int>("buttonLeft");
    QTest::addColumn<int>("buttonTop");

    const IntList longTexts{7, 8, 9, 10};
    // A label starts where the box before it ends, while a single-line box stands two text heights
    // below the label before it. With th 195: label 1 at 195 + 375 = 570, box 1 at 195 + 390 =
    // 585, label 2 at 585 + 375 = 960, box 2 at 570 + 390 = 960.
    const IntList singleTops{195, 570, 960, 1335, 1725, 2100, 2490};  // labels 0..6
    const IntList singleBoxTops{195, 585, 960, 1350, 1725, 2115, 2490};

    // 8200 / 4 - 120 - 375 - 375 = 1180; the long boxes follow one another from 2490 + 375.
    QTest::newRow("smallest, first pass") << 4710 << 8200 << 195 << 120 << longTexts << 4710 << 8200 << 2895 << 1180
                                          << (singleTops + IntList{2865, 4045, 5225, 6405})
                                          << (singleBoxTops + IntList{2865, 4045, 5225, 6405}) << 540
                                          << 6405 + 1180 + 97;
    // Once Text1(0) stands at th: 2050 - 195 - 750 = 1105.
    QTest::newRow("smallest, later pass") << 4710 << 8200 << 195 << 195 << longTexts << 4710 << 8200 << 2895 << 1105
                                          << (singleTops + IntList{2865, 3970, 5075, 6180})
                                          << (singleBoxTops + IntList{2865, 3970, 5075, 6180}) << 540 << 7382;
    // Both sides are raised to 4710 by 8200 before the other figures are worked out, so the rest
    // equals the row above.
    QTest::newRow("shrunk below the minimum") << 3000 << 5000 << 195 << 195 << longTexts << 4710 << 8200 << 2895
                                              << 1105 << (singleTops + IntList{2865, 3970, 5075, 6180})
                                              << (singleBoxTops + IntList{2865, 3970, 5075, 6180}) << 540 << 7382;
    // Each side has its own minimum: the height of 9000 stands and gives 2250 - 945 = 1305 for the
    // long boxes.
    QTest::newRow("only the width too small") << 1000 << 9000 << 195 << 195 << longTexts << 4710 << 9000 << 2895
                                              << 1305 << (singleTops + IntList{2865, 4170, 5475, 6780})
                                              << (singleBoxTops + IntList{2865, 4170, 5475, 6780}) << 540
                                              << 6780 + 1305 + 97;
    // 2050.5 - 945 = 1105.5 and 2051.5 - 945 = 1106.5 both go to 1106; 4711 halves to 2355.
    QTest::newRow("half up to even") << 4711 << 8202 << 195 << 195 << longTexts << 4711 << 8202 << 2896 << 1106
                                     << (singleTops + IntList{2865, 3971, 5077, 6183})
                                     << (singleBoxTops + IntList{2865, 3971, 5077, 6183}) << 540 << 7386;
    // Together with the row above this tells rounding half to even from rounding half up, which
    // would give 1107 here, and from cutting off, which would give 1105 there.
    QTest::newRow("half down to even") << 4710 << 8206 << 195 << 195 << longTexts << 4710 << 8206 << 2895 << 1106
                                       << (singleTops + IntList{2865, 3971, 5077, 6183})
                                       << (singleBoxTops + IntList{2865, 3971, 5077, 6183}) << 540 << 7386;
    // th 240: 10002 / 4 - 240 - 750 = 1510.5 -> 1510; button left 3000 - 1815.
    QTest::newRow("larger font and window")
        << 6000 << 10002 << 240 << 240 << longTexts << 6000 << 10002 << 4185 << 1510
        << IntList{240, 615, 1095, 1470, 1950, 2325, 2805, 3180, 4690, 6200, 7710}
        << IntList{240, 720, 1095, 1575, 1950, 2430, 2805, 3180, 4690, 6200, 7710} << 1185 << 7710 + 1510 + 120;
    // 40000 does not fit a signed 16-bit integer. The width must come through whole: 40000 - 1815
    // = 38185 for the boxes, 20000 - 1815 = 18185 for the first button.
    QTest::newRow("wider than 16 bits") << 40000 << 8200 << 195 << 195 << longTexts << 40000 << 8200 << 38185 << 1105
                                        << (singleTops + IntList{2865, 3970, 5075, 6180})
                                        << (singleBoxTops + IntList{2865, 3970, 5075, 6180}) << 18185 << 7382;
    // The kind of each box decides, not its index: only Text1(3) multi-line.
    QTest::newRow("one multi-line box at 3")
        << 4710 << 8200 << 195 << 195 << IntList{3} << 4710 << 8200 << 2895 << 1105
        << IntList{195, 570, 960, 1335, 2440, 2100, 3205, 2865, 3970, 3630, 4735}
        << IntList{195, 585, 960, 1335, 1725, 2830, 2490, 3595, 3255, 4360, 4020} << 540 << 4020 + 375 + 97;
}

// Runs one row through Compute. The last row shows how a long box in the middle moves the rest:
// box 3 is 1105 high, so label 4 drops to 1335 + 1105 = 2440, while box 4, placed from label 3,
// stands at 1335 + 390 = 1725.
void TestSettingsLayout::pass()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, th);
    QFETCH(int, text0Top);
    QFETCH(IntList, multiLine);
    SettingsLayout::Input in;
    in.windowWidth = width;
    in.windowHeight = height;
    in.textHeight = th;
    in.text0Top = text0Top;
    for (int i : multiLine)
        in.multiLine[i] = true;
    const SettingsLayout::Result r = SettingsLayout::Compute(in);

    QFETCH(int, expectedWidth);
    QFETCH(int, expectedHeight);
    QCOMPARE(r.windowWidth, expectedWidth);
    QCOMPARE(r.windowHeight, expectedHeight);
    QFETCH(int, boxWidth);
    QFETCH(int, multiHeight);
    QFETCH(IntList, labelTops);
    QFETCH(IntList, boxTops);
    for (int i = 0; i < SettingsLayout::kCount; ++i) {
        const TwipsRect &label = r.labels[i];
        const TwipsRect &box = r.boxes[i];
        QCOMPARE(label.left, 50);
        QCOMPARE(label.width, 1815);
        QCOMPARE(label.height, 255);
        QCOMPARE(label.top, labelTops[i]);
        QCOMPARE(box.left, 1050);
        QCOMPARE(box.width, boxWidth);
        QCOMPARE(box.height, multiLine.contains(i) ? multiHeight : 375);
        QCOMPARE(box.top, boxTops[i]);
    }
    // The pair is centred on the window: the first button starts 1815 left of the halved width,
    // 4710 / 2 - 1815 = 540. Half the text height, cut to a whole number, separates it from the
    // last box: 195 / 2 gives 97.
    QFETCH(int, buttonLeft);
    QFETCH(int, buttonTop);
    // The extra parentheses keep the commas between the braces from being read as separate macro
    // arguments.
    QCOMPARE(r.buttons[0], (TwipsRect{buttonLeft, buttonTop, 1815, 375}));
    QCOMPARE(r.buttons[1], (TwipsRect{buttonLeft + 1815, buttonTop, 1815, 375}));
}

namespace {

bool Inside(const TwipsRect &inner, int width, int height)
{
    return inner.left >= 0 && inner.top >= 0 && inner.left + inner.width <= width && inner.top + inner.height <= height;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap; a label
// directly above its box depends on that.
bool Overlap(const TwipsRect &a, const TwipsRect &b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

}  // namespace

void TestSettingsLayout::windowWithGroups_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("th");
    QTest::addColumn<int>("text0Top");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("expectedHeight");
    QTest::newRow("smallest") << 8310 << 8200 << 195 << 195 << 8310 << 8200;
    QTest::newRow("first pass") << 8310 << 8200 << 195 << 120 << 8310 << 8200;
    QTest::newRow("shrunk below the minimum") << 3000 << 5000 << 195 << 195 << 8310 << 8200;
    // 4710 satisfies the column but not the window with the groups beside it, whose least width is
    // 8310.
    QTest::newRow("the column's own minimum is not enough") << 4710 << 8200 << 195 << 195 << 8310 << 8200;
    QTest::newRow("larger font and window") << 12000 << 10002 << 240 << 240 << 12000 << 10002;
    QTest::newRow("large font, smallest window") << 8310 << 8200 << 330 << 330 << 8310 << 8200;
}

void TestSettingsLayout::windowWithGroups()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, th);
    QFETCH(int, text0Top);
    QFETCH(int, expectedWidth);
    QFETCH(int, expectedHeight);
    SettingsLayout::Input in;
    in.windowWidth = width;
    in.windowHeight = height;
    in.textHeight = th;
    in.text0Top = text0Top;
    for (int i = 7; i <= 10; ++i)
        in.multiLine[i] = true;
    const SettingsLayout::WindowResult w = SettingsLayout::ComputeWindow(in);
    QCOMPARE(w.windowWidth, expectedWidth);
    QCOMPARE(w.windowHeight, expectedHeight);

    // The column is the column alone in the width the strip leaves, figure for figure.
    SettingsLayout::Input column = in;
    // The strip comes off the width after the minimum is applied, hence the expected width and not
    // the one asked for. The height stays as asked, and Compute raises 5000 to 8200 by itself.
    column.windowWidth = expectedWidth - SettingsLayout::kGroupStrip;
    const SettingsLayout::Result alone = SettingsLayout::Compute(column);
    QCOMPARE(w.column.windowWidth, alone.windowWidth);
    for (int i = 0; i < SettingsLayout::kCount; ++i) {
        QCOMPARE(w.column.labels[i], alone.labels[i]);
        QCOMPARE(w.column.boxes[i], alone.boxes[i]);
    }
    QCOMPARE(w.column.buttons[0], alone.buttons[0]);
    QCOMPARE(w.column.buttons[1], alone.buttons[1]);

    // The groups stand right of every box and button of the column, inside the window (less
    // the margin the column keeps), one above the other.
    const SettingsLayout::GroupResult &g = w.groups;
    // 765 is what the column leaves to the right of its boxes: 4710 - (1050 + 2895).
    const int right = w.windowWidth - 765;
    const int bottom = w.windowHeight - 600;  // room for a title bar
    for (const TwipsRect &group : {g.verbinding, g.website}) {
        QVERIFY(Inside(group, right, bottom));
        for (int i = 0; i < SettingsLayout::kCount; ++i) {
            QVERIFY(!Overlap(group, w.column.boxes[i]));
            QVERIFY(group.left > w.column.boxes[i].left + w.column.boxes[i].width);
        }
        // The buttons can reach further right than the boxes: in a column of 4710 the second one
        // ends at 540 + 3630 = 4170, the boxes at 3945.
        QVERIFY(!Overlap(group, w.column.buttons[0]) && !Overlap(group, w.column.buttons[1]));
    }
    QVERIFY(!Overlap(g.verbinding, g.website));
    QVERIFY(g.website.top > g.verbinding.top);

    // Every control inside its group box, below the box's title, none over another.
    const QList<TwipsRect> verbinding{g.modusLabel, g.modus, g.beveiligingLabel, g.beveiliging,
                                      g.vingerafdrukLabel, g.vingerafdruk, g.verbindingenLabel,
                                      g.verbindingen, g.testVerbinding};
    const QList<TwipsRect> website{g.zoeken, g.controle, g.vormLabel, g.vorm, g.titelLabel, g.titel,
                                   g.kopLabel, g.kop, g.voetLabel, g.voet};
    // The controls' places are measured from the corner of their own group, so they are tested
    // against the box's width and height, not its place in the window. A top of at least th keeps
    // the title line free.
    for (const auto &[box, controls] : {std::pair{g.verbinding, verbinding}, std::pair{g.website, website}}) {
        for (int i = 0; i < controls.size(); ++i) {
            QVERIFY(Inside(controls[i], box.width, box.height));
            QVERIFY(controls[i].top >= th);
            for (int j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!Overlap(controls[i], controls[j]), qPrintable(QString("controls %1 and %2").arg(i).arg(j)));
        }
    }
    // Each label stands right above its box.
    QCOMPARE(g.modusLabel.top + g.modusLabel.height, g.modus.top);
    QCOMPARE(g.vingerafdrukLabel.top + g.vingerafdrukLabel.height, g.vingerafdruk.top);
    QCOMPARE(g.kopLabel.top + g.kopLabel.height, g.kop.top);
    QCOMPARE(g.voetLabel.top + g.voetLabel.height, g.voet.top);
    // The header and footer boxes grow with the window, alike.
    QVERIFY(g.kop.height >= SettingsLayout::kBoxHeight);
    QCOMPARE(g.kop.height, g.voet.height);
}

// The layout is plain arithmetic on its input, so no application object is needed. The .moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestSettingsLayout)
#include "tst_settingslayout.moc"
