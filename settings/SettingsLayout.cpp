/*
 * Computes the rectangles of the settings window by arithmetic alone, without touching a control.
 * Compute walks down the column, placing each pair after the first from the previous label and
 * box, so the order of the loop matters. ComputeWindow gives Compute the width without the strip,
 * then fills the strip with two group boxes. Controls in a group are measured from that group's
 * corner, and a running top carries the position from row to row.
 */
#include "settings/SettingsLayout.h"

#include "util/Rounding.h"

namespace SettingsLayout {

Result Compute(const Input &input)
{
    Result r;
    // The later steps use these held sizes, not the input's.
    r.windowWidth = input.windowWidth < kMinimumWidth ? kMinimumWidth : input.windowWidth;
    r.windowHeight = input.windowHeight < kMinimumHeight ? kMinimumHeight : input.windowHeight;
    const int th = input.textHeight;

    // The label width is subtracted although boxes start at kBoxLeft: at the minimum width of 4710
    // a box is 2895 wide and ends at 3945, leaving 765 on the right.
    const int boxWidth = RoundHalfEven(double(r.windowWidth) - kLabelWidth);
    // At height 8200 with text0Top 120 this is 2050 - 120 - 375 - 375 = 1180. Dividing as double
    // keeps the fraction until the rounding.
    const int multiHeight = RoundHalfEven(double(r.windowHeight) / 4.0 - input.text0Top - kBoxHeight - kButtonHeight);

    r.labels[0] = {kLabelLeft, th, kLabelWidth, kLabelHeight};
    // Text1(0) keeps its own height; the pass only moves it and sets its width.
    r.boxes[0] = {kBoxLeft, th, boxWidth, kBoxHeight};
    for (int i = 1; i < kCount; ++i) {
        const TwipsRect &previousBox = r.boxes[i - 1];
        TwipsRect &box = r.boxes[i];
        box.width = boxWidth;
        box.left = kBoxLeft;
        if (input.multiLine[i]) {
            box.height = multiHeight;
            // A multi-line box follows the previous box directly, with its label level with its
            // top.
            box.top = previousBox.top + previousBox.height;
            r.labels[i] = {kLabelLeft, box.top, kLabelWidth, kLabelHeight};
        } else {
            box.height = kBoxHeight;
            // Box and label take their tops from different neighbours. With th 240, pair 0 stands
            // at 240; a single-line box 1 then gets 240 + 480 = 720 and its label 240 + 375 = 615.
            // If pair 2 is single-line too, both its tops are 1095.
            box.top = r.labels[i - 1].top + 2 * th;
            r.labels[i] = {kLabelLeft, previousBox.top + previousBox.height, kLabelWidth, kLabelHeight};
        }
    }

    // The two buttons meet at the middle of the window: at width 4710 they start at 540 and 2355.
    const int buttonLeft = RoundHalfEven(double(r.windowWidth / 2) - kButtonWidth);
    const int buttonTop = RoundHalfEven(double(r.boxes[kCount - 1].top) + r.boxes[kCount - 1].height + th / 2);
    r.buttons[0] = {buttonLeft, buttonTop, kButtonWidth, kButtonHeight};
    r.buttons[1] = {buttonLeft + kButtonWidth, buttonTop, kButtonWidth, kButtonHeight};
    return r;
}

WindowResult ComputeWindow(const Input &input)
{
    WindowResult w;
    Input columnInput = input;
    // The minimum is applied before the strip is taken off: 8310 - 3600 = 4710, so Compute does
    // not widen the column again and adding the strip back gives the held width.
    columnInput.windowWidth = (input.windowWidth < kWindowMinimumWidth ? kWindowMinimumWidth : input.windowWidth)
        - kGroupStrip;
    w.column = Compute(columnInput);
    w.windowWidth = w.column.windowWidth + kGroupStrip;
    w.windowHeight = w.column.windowHeight;

    // The strip starts a gap right of the column's boxes and keeps the column's right margin.
    constexpr int kGap = 120;
    constexpr int kPad = 120;
    constexpr int kRowGap = 90;
    const int th = input.textHeight;
    // At the minimum width the column ends at 3945 and the groups run from 4065 to 7545, which
    // leaves 765 of 8310, the column's own margin.
    const int columnRight = kBoxLeft + w.column.boxes[0].width;
    const int groupLeft = columnRight + kGap;
    const int groupWidth = kGroupStrip - kGap;
    const int innerWidth = groupWidth - 2 * kPad;
    const int firstTop = th + kPad;  // below the group box's title

    GroupResult &g = w.groups;
    int top = firstTop;
    // Captures top by reference, so the order of the calls is the order on screen; a row advances
    // it by 255 + 375 + 90 = 720.
    const auto row = [&](TwipsRect &label, TwipsRect &box) {
        label = {kPad, top, innerWidth, kLabelHeight};
        box = {kPad, top + kLabelHeight, innerWidth, kBoxHeight};
        top += kLabelHeight + kBoxHeight + kRowGap;
    };
    row(g.modusLabel, g.modus);
    row(g.beveiligingLabel, g.beveiliging);
    row(g.vingerafdrukLabel, g.vingerafdruk);
    // A number of one digit: its label beside it.
    g.verbindingenLabel = {kPad, top + (kBoxHeight - kLabelHeight) / 2, innerWidth / 2, kLabelHeight};
    // Takes the remainder rather than a second half, so an odd width loses no twip.
    g.verbindingen = {kPad + innerWidth / 2, top, innerWidth - innerWidth / 2, kBoxHeight};
    top += kBoxHeight + kRowGap;
    g.testVerbinding = {kPad, top, kButtonWidth, kButtonHeight};
    // Comes after the last control because the height follows from it. With th 240 the button
    // stands at 2985 and the group is 3480 high.
    g.verbinding = {groupLeft, th, groupWidth, top + kButtonHeight + kPad};

    // The two check boxes side by side; the form and the title with their labels beside them.
    const int half = (innerWidth - kRowGap) / 2;
    g.zoeken = {kPad, firstTop, half, kBoxHeight};
    g.controle = {kPad + half + kRowGap, firstTop, innerWidth - half - kRowGap, kBoxHeight};
    const int websiteTop = g.verbinding.top + g.verbinding.height + kGap;
    // Starts again at the top, now measured from the website group.
    top = firstTop + kBoxHeight + kRowGap;
    const int labelWidth = innerWidth / 3;
    const auto besideRow = [&](TwipsRect &label, TwipsRect &box) {
        label = {kPad, top + (kBoxHeight - kLabelHeight) / 2, labelWidth, kLabelHeight};
        box = {kPad + labelWidth, top, innerWidth - labelWidth, kBoxHeight};
        top += kBoxHeight + kRowGap;
    };
    besideRow(g.vormLabel, g.vorm);
    besideRow(g.titelLabel, g.titel);
    // What the window leaves above the height a title bar takes and above the column's
    // buttons (the wider of them reaches under the strip), less the two labels.
    constexpr int kTitleBar = 600;
    const int buttonsTop = w.column.buttons[0].top - kGap;
    // The higher of the two limits counts, so the group stays above both where its minimum height
    // allows.
    const int bottom = w.windowHeight - kTitleBar < buttonsTop ? w.windowHeight - kTitleBar : buttonsTop;
    // Subtracting websiteTop turns the window position into one within the group. With th 240 and
    // bottom 7600: 7600 - 3840 - 1755 - 510 - 90 - 120 = 1285, so each text gets 642.
    const int left = bottom - websiteTop - top - 2 * kLabelHeight - kRowGap - kPad;
    // With too little room, or a negative remainder, each text still gets the height of one box.
    const int textHeight = left / 2 > kBoxHeight ? left / 2 : kBoxHeight;
    g.kopLabel = {kPad, top, innerWidth, kLabelHeight};
    g.kop = {kPad, top + kLabelHeight, innerWidth, textHeight};
    top += kLabelHeight + textHeight + kRowGap;
    g.voetLabel = {kPad, top, innerWidth, kLabelHeight};
    g.voet = {kPad, top + kLabelHeight, innerWidth, textHeight};
    // The height is taken from the last box, so the group grows past the limit when that minimum
    // applies.
    g.website = {groupLeft, websiteTop, groupWidth, g.voet.top + textHeight + kPad};
    return w;
}

}  // namespace SettingsLayout
