#pragma once
// The layout pass of the settings window, in twips: one column of label and box pairs
// from the top, the multi-line boxes sharing a quarter of the window's height, and the
// two buttons side by side below the last box.
#include "util/TwipsRect.h"

#include <array>

namespace SettingsLayout {

constexpr int kCount = 11;
constexpr int kMinimumWidth = 4710;
constexpr int kMinimumHeight = 8200;

// Design sizes, which labels, buttons and single-line boxes keep.
constexpr int kLabelWidth = 1815;
constexpr int kLabelHeight = 255;
constexpr int kBoxHeight = 375;
constexpr int kButtonWidth = 1815;
constexpr int kButtonHeight = 375;
constexpr int kLabelLeft = 50;
constexpr int kBoxLeft = 1050;
// Where Text1(0) stands before the first pass has moved it.
constexpr int kDesignTextTop = 120;

struct Input {
    int windowWidth = 0;   // outer size
    int windowHeight = 0;
    int textHeight = 0;    // th: the height of "A" in the window's font
    int text0Top = kDesignTextTop;  // top of Text1(0) when the pass begins
    // Which boxes are multi-line; Text1(0) is taken as a single-line box.
    std::array<bool, kCount> multiLine{};
};

struct Result {
    // The window's outer size after holding the minimum.
    int windowWidth = 0;
    int windowHeight = 0;
    std::array<TwipsRect, kCount> labels{};
    std::array<TwipsRect, kCount> boxes{};
    std::array<TwipsRect, 2> buttons{};
};

Result Compute(const Input &input);

// The group of the connection and website settings stands right of that column: the column
// is laid out as above in the window's width less kGroupStrip, so its figures are those of
// the column alone, and the window is kGroupStrip wider.
constexpr int kGroupStrip = 3600;
constexpr int kWindowMinimumWidth = kMinimumWidth + kGroupStrip;

struct GroupResult {
    // The two group boxes, in the window.
    TwipsRect verbinding;
    TwipsRect website;
    // Their controls, in their group box: a label above each box.
    TwipsRect modusLabel, modus;
    TwipsRect beveiligingLabel, beveiliging;
    TwipsRect vingerafdrukLabel, vingerafdruk;
    TwipsRect verbindingenLabel, verbindingen;  // beside each other
    TwipsRect testVerbinding;
    TwipsRect zoeken, controle;
    // The page form and its title, header and footer; the two texts share what height the
    // window leaves below the other controls.
    TwipsRect vormLabel, vorm;
    TwipsRect titelLabel, titel;
    TwipsRect kopLabel, kop;
    TwipsRect voetLabel, voet;
};

struct WindowResult {
    int windowWidth = 0;   // the whole window after holding its minimum
    int windowHeight = 0;
    Result column;         // the column, with its width less the strip
    GroupResult groups;
};

// input.windowWidth is the whole window's.
WindowResult ComputeWindow(const Input &input);

}  // namespace SettingsLayout
