/*
 * Builds the main window's controls at fixed design positions and returns pointers to them for the
 * window to wire. The rectangles are in twips, which PlaceInTwips turns into pixels. The controls
 * are children of the window, which deletes them, so the returned struct owns nothing. Labels and
 * boxes are paired by index: label i stands at the same top as box i.
 */
#include "app/MainControls.h"

#include "util/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The controls' design sizes fit the classic Windows dialog fonts; where those are missing,
// fonts of the same width take their place.
QFont SansFont(double pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed")});
    // Steers Qt to a sans-serif substitute when none of the named families is installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace

void PlaceInTwips(QWidget *control, int left, int top, int width, int height)
{
    // A twip is 1/1440 inch, so its size in pixels depends on the resolution, which is asked of
    // the control itself.
    control->setGeometry(Twips::ToPixels(TwipsRect{left, top, width, height}, Twips::TwipsPerPixel(control)));
}

MainControls CreateMainControls(QWidget *window)
{
    // The controls made below inherit this font; Label3 gets one of its own.
    window->setFont(SansFont(8.25));
    MainControls c;
    static const char *const labels[4] = {"Applicatie", "Probleem", "Uitwerking", "Oplossing"};
    // Used for labels and boxes alike, which keeps each row aligned. Box 2 runs from 840 to 840 +
    // 1965 = 2805, which leaves 75 above box 3 at 2880.
    static const int tops[4] = {120, 480, 840, 2880};
    for (int i = 0; i < 4; ++i) {
        c.Label1[i] = new QLabel(QString::fromLatin1(labels[i]), window);
        c.Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        PlaceInTwips(c.Label1[i], 120, tops[i], 855, 255);
    }

    c.Text1_0 = new QLineEdit(QStringLiteral("Text1"), window);
    c.Text1_1 = new QLineEdit(QStringLiteral("Text1"), window);
    c.Text1_2 = new QPlainTextEdit(QStringLiteral("Text1"), window);
    c.Text1_3 = new QPlainTextEdit(QStringLiteral("Text1"), window);
    // Line edits and text edits seen as plain widgets, so that one loop can name and place both
    // kinds by index.
    const std::array<QWidget *, 4> boxes = {c.Text1_0, c.Text1_1, c.Text1_2, c.Text1_3};
    static const int boxHeights[4] = {285, 285, 1965, 2085};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        PlaceInTwips(boxes[i], 1200, tops[i], 3735, boxHeights[i]);
    }
    for (QPlainTextEdit *box : {c.Text1_2, c.Text1_3}) {
        // Tab moves on to the next control instead of putting a tab character in the text.
        box->setTabChangesFocus(true);
        // A scroll bar that is there from the start keeps the line width, and so the wrapping, the
        // same as the text grows.
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    c.List1 = new QListWidget(window);
    c.List1->setObjectName(QStringLiteral("List1"));
    PlaceInTwips(c.List1, 5160, 120, 3015, 5910);

    struct MainButton {
        const char *caption;
        int left, top;
    };
    // The position in this table is the index in Command1 and the number in the object name:
    // "&Bewaar" is 2. Moving an entry changes which button that index means.
    static const MainButton mainButtons[6] = {{"&Lijst", 120, 5160},        {"&Verwijder", 1200, 5160},
                                              {"&Bewaar", 2280, 5160},       {"&HTML", 3960, 5640},
                                              {"&Instellingen", 3960, 5160}, {"&Klaar", 2880, 5640}};
    for (int k = 0; k < 6; ++k) {
        c.Command1[k] = new QPushButton(QString::fromLatin1(mainButtons[k].caption), window);
        c.Command1[k]->setObjectName(QStringLiteral("Command1_%1").arg(k));
        c.Command1[k]->setAutoDefault(false);
        PlaceInTwips(c.Command1[k], mainButtons[k].left, mainButtons[k].top, 975, 375);
    }
    // The program has no delete operation.
    c.Command1[1]->setEnabled(false);

    c.Label2 = new QLabel(QStringLiteral("Label2"), window);
    c.Label2->setObjectName(QStringLiteral("Label2"));
    PlaceInTwips(c.Label2, 120, 5760, 615, 255);
    // Its text serves the program as the id of the shown problem, so it stays out of sight.
    c.Label2->hide();

    c.Label3 = new QLabel(QStringLiteral("Label3"), window);
    c.Label3->setObjectName(QStringLiteral("Label3"));
    // Reaches to 120 + 8055 = 8175, the right edge of the list (5160 + 3015).
    PlaceInTwips(c.Label3, 120, 6240, 8055, 255);
    c.Label3->setAlignment(Qt::AlignCenter);
    QFont statusFont = SansFont(9.75);
    statusFont.setBold(true);
    c.Label3->setFont(statusFont);
    QPalette statusPalette = c.Label3->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    c.Label3->setPalette(statusPalette);
    return c;
}
