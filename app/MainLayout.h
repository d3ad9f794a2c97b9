#pragma once
// Where the main window's controls stand for a given window size, in twips.
#include "util/TwipsRect.h"

#include <array>
#include <vector>

namespace MainLayout {

// The window is never smaller than this; its design size (8325 x 6705) is below it.
inline constexpr int kMinimumWidth = 8445;
inline constexpr int kMinimumHeight = 7125;
inline constexpr int kDesignWidth = 8325;
inline constexpr int kDesignHeight = 6705;
// The title box's top before the first pass has placed it.
inline constexpr int kDesignTitleTop = 480;

struct Input {
    int width = 0;     // W
    int height = 0;    // H
    int textHeight = 0;  // h: height of "A" in the window's font
    int titleTop = kDesignTitleTop;  // top of Text1(1) when the pass begins
};

// The row of buttons for removing, renaming and moving (and what other parts add), under
// the status line, centred as the main row is; narrowed alike when it is wider than the window.
inline constexpr int kEditButtonCount = 4;
inline constexpr int kEditButtonWidth = 1500;

struct Result {
    int width = 0;   // the size after holding the minimum
    int height = 0;
    std::array<TwipsRect, 4> Label1;
    std::array<TwipsRect, 4> Text1;
    std::array<TwipsRect, 7> Command2;
    std::array<TwipsRect, 6> Command1;
    TwipsRect Label3;
    TwipsRect List1;
    std::vector<TwipsRect> Edit;
};

// One layout pass. Halves round to the even neighbour. Edit holds the four edit buttons
// at kEditButtonWidth.
Result Compute(const Input &input);
// The row under the status line for buttons asking for widths, left to right.
std::vector<TwipsRect> ComputeButtonRow(const Result &layout, const std::vector<int> &widths);

// The search row at the bottom, below everything the pass places: the window is this much
// taller than the height the pass is given, and its minimum height too.
inline constexpr int kSearchRowHeight = 335;
// The row's label below the labels, its box from the text boxes' left edge to the list's
// right edge, as tall as the title box; within kSearchRowHeight below layout.height at
// every text height.
struct SearchRow {
    TwipsRect label;
    TwipsRect box;
};
SearchRow ComputeSearchRow(const Result &layout);

}  // namespace MainLayout
