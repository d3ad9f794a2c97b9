#include "settings/SettingsLayout.h"

#include "util/Rounding.h"

namespace SettingsLayout {

Result Compute(const Input &input)
{
    Result r;
    r.windowWidth = input.windowWidth < kMinimumWidth ? kMinimumWidth : input.windowWidth;
    r.windowHeight = input.windowHeight < kMinimumHeight ? kMinimumHeight : input.windowHeight;
    const int th = input.textHeight;

    const int boxWidth = RoundHalfEven(double(r.windowWidth) - kLabelWidth);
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
            box.top = previousBox.top + previousBox.height;
            r.labels[i] = {kLabelLeft, box.top, kLabelWidth, kLabelHeight};
        } else {
            box.height = kBoxHeight;
            box.top = r.labels[i - 1].top + 2 * th;
            r.labels[i] = {kLabelLeft, previousBox.top + previousBox.height, kLabelWidth, kLabelHeight};
        }
    }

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
    const int columnRight = kBoxLeft + w.column.boxes[0].width;
    const int groupLeft = columnRight + kGap;
    const int groupWidth = kGroupStrip - kGap;
    const int innerWidth = groupWidth - 2 * kPad;
    const int firstTop = th + kPad;  // below the group box's title

    GroupResult &g = w.groups;
    int top = firstTop;
    const auto row = [&](TwipsRect &label, TwipsRect &box) {
        label = {kPad, top, innerWidth, kLabelHeight};
        box = {kPad, top + kLabelHeight, innerWidth, kBoxHeight};
        top += kLabelHeight + kBoxHeight + kRowGap;
    };
    row(g.modusLabel, g.modus);
    row(g.beveiligingLabel, g.beveiliging);
    row(g.vingerafdrukLabel, g.vingerafdruk);
    g.testVerbinding = {kPad, top, kButtonWidth, kButtonHeight};
    g.verbinding = {groupLeft, th, groupWidth, top + kButtonHeight + kPad};

    g.zoeken = {kPad, firstTop, innerWidth, kBoxHeight};
    g.controle = {kPad, firstTop + kBoxHeight + kRowGap, innerWidth, kBoxHeight};
    g.website = {groupLeft, g.verbinding.top + g.verbinding.height + kGap, groupWidth,
                 g.controle.top + kBoxHeight + kPad};
    return w;
}

}  // namespace SettingsLayout
