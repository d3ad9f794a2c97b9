/*
 * Computes the rectangles of the main window's controls in twips from the window size and text
 * height, without touching a control. Compute holds the minimum size and places the columns and
 * button rows from the top down. ComputeButtonRow builds on the status line it placed, and
 * ComputeSearchRow on the edit row, so both need a Result that is filled that far.
 */
#include "app/MainLayout.h"

#include "util/Rounding.h"

namespace MainLayout {
namespace {

// Design sizes that the pass never changes.
constexpr int kLabelWidth = 855;       // Label1(0)
constexpr int kLabelHeight = 255;
constexpr int kLineBoxHeight = 285;    // Text1(0), Text1(1)
constexpr int kButtonWidth = 975;      // Command1
constexpr int kButtonHeight = 375;
constexpr int kMarkupWidth = 975;      // Command2
constexpr int kMarkupHeight = 255;
constexpr int kStatusHeight = 255;     // Label3

}  // namespace

Result Compute(const Input &input)
{
    Result r;
    r.width = input.width < kMinimumWidth ? kMinimumWidth : input.width;
    r.height = input.height < kMinimumHeight ? kMinimumHeight : input.height;
    const int W = r.width;
    const int H = r.height;
    const int h = input.textHeight;

    // At the minimum width 8445 this is 4222.5 - 855 = 3367.5, rounded to the even 3368.
    const int w = RoundHalfEven(W / 2.0 - kLabelWidth);
    // Height of each of the two large boxes. It depends on where the title box stood before the
    // pass: at height 7125 a top of 480 gives 2422.5, so 2422, while a top of 585 gives 2317.5, so
    // 2318.
    const int hb = RoundHalfEven(H / 2.0 - input.titleTop - kLineBoxHeight - kButtonHeight);
    const int yb = 5 * h + 2 * hb + 200;
    const int x0 = W / 2 - (6 * kButtonWidth) / 2;
    // The step from one button's left edge to the next, not the space between them, which is 50.
    const int gap = kButtonWidth + 50;

    const int boxLeft = 1050;
    const int tops[4] = {h, 3 * h, 5 * h, 5 * h + hb};
    for (int i = 0; i < 4; ++i)
        r.Label1[i] = TwipsRect{5, tops[i], kLabelWidth, kLabelHeight};
    r.Text1[0] = TwipsRect{boxLeft, tops[0], w, kLineBoxHeight};
    r.Text1[1] = TwipsRect{boxLeft, tops[1], w, kLineBoxHeight};
    r.Text1[2] = TwipsRect{boxLeft, tops[2], w, hb};
    r.Text1[3] = TwipsRect{boxLeft, tops[3], w, hb};
    // The tag buttons stand in the label column, starting one text height and 50 below the top of
    // the solution's label.
    for (int i = 0; i < 7; ++i)
        r.Command2[i] = TwipsRect{55, 6 * h + hb + 50 + i * kMarkupHeight, kMarkupWidth, kMarkupHeight};
    for (int k = 0; k < 6; ++k)
        r.Command1[k] = TwipsRect{x0 + k * gap, yb, kButtonWidth, kButtonHeight};
    r.Label3 = TwipsRect{5, yb + kButtonHeight + 50, W - 100, kStatusHeight};
    r.List1 = TwipsRect{boxLeft + w + 5, h, w + kLabelWidth / 2, 5 * h + 2 * hb};
    // Below everything the figures above place, centred as the main row is; the bottom
    // stays h - 15 above the window's, so it fits whenever the rest does.
    r.Edit = ComputeButtonRow(r, std::vector<int>(kEditButtonCount, kEditButtonWidth));
    return r;
}

std::vector<TwipsRect> ComputeButtonRow(const Result &layout, const std::vector<int> &asked)
{
    std::vector<int> widths = asked;
    // The test for an empty row comes first because size() is unsigned and 0 - 1 would wrap
    // around.
    const int gaps = widths.empty() ? 0 : int(widths.size() - 1) * 50;
    long long wanted = 0;
    for (int width : widths)
        wanted += width;
    // Six buttons of 1500 ask 9000. At width 8445 the room is 8445 - 100 - 250 = 8095, so each
    // becomes 1500 * 8095 / 9000 = 1349, rounded down so that the row still fits.
    const int room = layout.width - 100 - gaps;
    if (wanted > room)
        for (int &width : widths)
            width = int(width * room / wanted);
    int total = gaps;
    for (int width : widths)
        total += width;
    const int top = layout.Label3.top + kStatusHeight + 50;
    int left = layout.width / 2 - total / 2;
    std::vector<TwipsRect> row;
    for (int width : widths) {
        row.push_back(TwipsRect{left, top, width, kButtonHeight});
        left += width + 50;
    }
    return row;
}

SearchRow ComputeSearchRow(const Result &layout)
{
    // The edit row must not be empty here. The 50 below it and the box height of 285 make up
    // kSearchRowHeight.
    const TwipsRect &above = layout.Edit[0];
    const int top = above.top + above.height + 50;
    const int left = layout.Text1[0].left;
    return SearchRow{TwipsRect{5, top, kLabelWidth, kLabelHeight},
                     TwipsRect{left, top, layout.List1.left + layout.List1.width - left, kLineBoxHeight}};
}

}  // namespace MainLayout
