// The patch editor's layout entries and placement rules, without a window.
#include <gtest/gtest.h>

#include "editor/EditorLayout.h"

#include <functional>

using juce::Rectangle;
namespace EL = EditorLayout;

namespace
{
// One entry of the layout table, each coordinate a function of W and H.
struct Expected
{
    int entry;
    std::function<float (float W, float H)> x, y, w, h;
};

using F = std::function<float (float, float)>;
// Wraps a fixed pixel figure as a function, so that it can stand in the same table columns as a
// share of the width.
F c (float v) { return [v] (float, float) { return v; }; }
// k is a share of the width and plus a pixel offset: ofW (0.38f, 10) gives 378.6 at 970 wide and
// 264.6 at 670.
F ofW (float k, float plus = 0.0f) { return [k, plus] (float W, float) { return k * W + plus; }; }

// The figures are spelled out here instead of being taken from EditorLayout, so a change to the
// layout fails the test until it is repeated in this table.
std::vector<Expected> layoutTable()
{
    // Entries 9 and 102 are the two that use H: they run from a fixed top to the bottom edge,
    // which makes entry 9 541 - 413 = 128 high.
    std::vector<Expected> t {
        { 0, ofW (0.56f, -5), c (0), ofW (0.1f, 5), c (48) },
        { 2, ofW (0.45f), c (0), ofW (0.1f), c (48) },
        { 3, ofW (0.34f), c (0), ofW (0.1f, 5), c (48) },
        { 5, ofW (0.66f), c (0), ofW (0.08f), c (48) },
        { 6, ofW (0.74f), c (0), ofW (0.26f), c (48) },
        { 7, ofW (0.26f), c (0), ofW (0.08f), c (48) },
        { 8, c (0), c (0), ofW (0.26f), c (48) },
        { 9, ofW (0.63f, -10), c (413), ofW (0.37f), [] (float, float H) { return H - 413; } },
        { 10, c (0), c (58), ofW (0.38f), c (20) },
        { 11, c (0), c (78), ofW (0.38f), c (38) },
        { 12, c (0), c (340), ofW (0.17f), c (5) },
        { 13, ofW (0.17f), c (340), ofW (0.21f), c (5) },
        { 31, ofW (0.58f, 10), c (146), ofW (0.2f), c (38) },
        { 32, ofW (0.38f, 10), c (58), ofW (0.4f), c (20) },
        { 33, ofW (0.38f, 10), c (78), ofW (0.4f, -76), c (38) },
        { 34, ofW (0.38f, 10), c (194), ofW (0.2f), c (20) },
        { 35, ofW (0.58f, 10), c (194), ofW (0.2f), c (20) },
        { 36, ofW (0.38f, 10), c (126), ofW (0.2f), c (20) },
        { 37, ofW (0.58f, 10), c (126), ofW (0.2f), c (20) },
        { 42, ofW (0.78f, -38), c (78), c (28), c (38) },
        { 43, ofW (0.78f, -66), c (78), c (28), c (38) },
        { 44, ofW (0.38f, -48), c (312), c (28), c (28) },
        { 45, ofW (0.38f, -76), c (312), c (28), c (28) },
        { 46, ofW (0.38f, -48), c (200), c (28), c (28) },
        { 47, ofW (0.38f, -76), c (200), c (28), c (28) },
        { 48, ofW (0.78f, 20), c (345), ofW (0.22f, -30), c (0) },
        { 49, ofW (0.38f, 10), c (214), ofW (0.2f), c (38) },
        { 50, ofW (0.58f, 10), c (214), ofW (0.2f), c (38) },
        { 51, ofW (0.38f, 10), c (146), ofW (0.2f), c (38) },
        { 52, ofW (0.58f, 10), c (262), ofW (0.2f), c (20) },
        { 53, ofW (0.58f, 10), c (282), ofW (0.2f), c (38) },
        { 54, ofW (0.38f, 10), c (262), ofW (0.2f), c (20) },
        { 55, ofW (0.38f, 10), c (282), ofW (0.2f), c (38) },
        { 65, ofW (0.78f, 20), c (310), ofW (0.22f, -30), c (35) },
        { 66, ofW (0.33f, 10), c (413), ofW (0.3f, -20), c (20) },
        { 67, ofW (0.33f, 10), c (433), ofW (0.3f, -20), c (38) },
        { 68, ofW (0.33f, 10), c (471), ofW (0.3f, -20), c (20) },
        { 69, ofW (0.33f, 10), c (491), ofW (0.3f, -20), c (38) },
        { 72, c (10), c (491), ofW (0.165f, -10), c (38) },
        { 75, ofW (0.63f, -10), c (355), ofW (0.37f), c (20) },
        { 76, ofW (0.63f, -10), c (375), ofW (0.37f), c (38) },
        { 77, ofW (0.815f, -25), c (424), c (50), c (26) },
        { 78, ofW (0.815f, -25), c (493), c (50), c (26) },
        { 80, c (0), c (58), ofW (0.38f), c (287) },
        { 83, ofW (0.5f), c (222), ofW (0.5f), c (123) },
        { 84, c (0), c (0), ofW (1.0f), c (48) },
        { 85, c (0), c (0), ofW (0.325f), c (48) },
        { 86, ofW (0.675f), c (0), ofW (0.325f), c (48) },
        { 87, c (10), c (433), ofW (0.165f, -10), c (38) },
        { 89, ofW (0.165f), c (433), ofW (0.165f, -10), c (38) },
        { 90, ofW (0.165f), c (491), ofW (0.165f, -10), c (38) },
        { 91, c (10), c (375), ofW (0.2475f, -15), c (38) },
        { 92, c (10), c (355), ofW (0.33f, -20), c (20) },
        { 93, ofW (0.2475f, -5), c (375), ofW (0.0825f, -5), c (38) },
        { 94, c (10), c (413), ofW (0.165f, -10), c (20) },
        { 95, c (10), c (471), ofW (0.165f, -10), c (20) },
        { 96, ofW (0.165f), c (413), ofW (0.165f, -10), c (20) },
        { 97, ofW (0.165f), c (471), ofW (0.165f, -10), c (20) },
        { 98, ofW (0.33f, 10), c (375), ofW (0.2145f, -13), c (38) },
        { 99, ofW (0.33f, 10), c (355), ofW (0.3f, -20), c (20) },
        { 100, ofW (0.5445f, -3), c (375), ofW (0.0855f, -7), c (38) },
        { 101, c (0), c (0), ofW (1.0f), c (345) },
        { 102, c (0), c (355), ofW (1.0f), [] (float, float H) { return H - 355; } },
    };
    // the eight parameter rows and the right column's caption and control rows
    for (int k = 0; k < 8; ++k)
    {
        // Entry 22 lies between the two runs, 14 to 21 and 23 to 30, and is not placed. The last
        // row starts at 116 + 7 * 28 = 312 and ends at 340, where entries 12 and 13 begin.
        t.push_back ({ 14 + k, c (0), c (116.0f + 28.0f * (float) k), ofW (0.17f), c (28) });
        t.push_back ({ 23 + k, ofW (0.17f), c (116.0f + 28.0f * (float) k), ofW (0.21f), c (28) });
    }
    // Captions and controls stack without a gap: each top is the one before plus its height, as 58
    // + 20 = 78 and 78 + 38 = 116. The ninth ends at 310, the top of entry 65, so a changed height
    // moves the tops after it.
    const float rightRows[] = { 58, 78, 116, 136, 174, 194, 232, 252, 290 };
    const float rightHeights[] = { 20, 38, 20, 38, 20, 38, 20, 38, 20 };
    for (int i = 0; i < 9; ++i)
        t.push_back ({ 56 + i, ofW (0.78f, 20), c (rightRows[i]), ofW (0.22f, -30), c (rightHeights[i]) });
    return t;
}

void expectNear (Rectangle<float> r, Rectangle<float> expected, const std::string& what)
{
    // Shares of the width are float products, and the same sum in another order can differ in its
    // last digits, so exact equality would be too strict.
    constexpr float tolerance = 0.01f;
    EXPECT_NEAR (r.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR (r.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR (r.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR (r.getHeight(), expected.getHeight(), tolerance) << what;
}
} // namespace

// 1200 x 700 is tried besides the two window sizes because both of those are 541 high: with them
// alone, a fixed 128 for entry 9 would pass as H - 413.
TEST (EditorLayout, EntriesAtTheEditorsTwoSizesFollowTheTable)
{
    for (const auto& size : { std::pair<int, int> { 970, 541 }, { 670, 541 }, { 1200, 700 } })
    {
        const auto [W, H] = size;
        const auto rects = EL::compute (W, H);
        for (const auto& e : layoutTable())
        {
            const Rectangle<float> expected (e.x ((float) W, (float) H), e.y ((float) W, (float) H),
                                             e.w ((float) W, (float) H), e.h ((float) W, (float) H));
            expectNear (rects[(size_t) e.entry], expected, "entry " + std::to_string (e.entry) + " at " + std::to_string (W));
        }

        // Together with the table these numbers cover 0 to 102 once each. An entry that is given a
        // place has to move from this list into the table.
        for (int unset : { 1, 4, 22, 38, 39, 40, 41, 70, 71, 73, 74, 79, 81, 82, 88 })
            EXPECT_EQ (rects[(size_t) unset], Rectangle<float>()) << "entry " << unset;
    }
}

TEST (EditorLayout, FiguresNamedForTheWideEditor)
{
    const auto r = EL::compute (970, 541);
    EXPECT_NEAR (r[14].getWidth(), 164.9f, 0.01f);   // parameter buttons
    EXPECT_NEAR (r[23].getWidth(), 203.7f, 0.01f);   // parameter controls
    EXPECT_FLOAT_EQ (r[9].getHeight(), 128.0f);
    // DSP-X sits right of the routing box, DSP-Y left of it
    EXPECT_GT (r[EL::algorithmXCell].getX(), r[EL::routingCell].getRight());
    EXPECT_LT (r[EL::algorithmYCell].getRight(), r[EL::routingCell].getX());
}

// Taken literally, the table goes negative at such sizes: at 100 x 360, entry 48 would be 0.22 *
// 100 - 30 = -8 wide and entry 9 would be 360 - 413 = -53 high. compute has to cut such figures to
// zero and keep the rest inside the editor.
TEST (EditorLayout, SmallAndZeroSizesGiveNoNegativeOrOutsideEntry)
{
    for (const auto& size : { std::pair<int, int> { 0, 0 }, { 1, 1 }, { 30, 20 }, { 100, 360 }, { 399, 529 },
                              { 970, 0 }, { 0, 541 }, { -5, -5 }, { 5000, 100 } })
    {
        const auto [W, H] = size;
        const auto rects = EL::compute (W, H);
        // A negative size counts as an editor of no size, so at -5 x -5 an entry with an area
        // would fail.
        const Rectangle<float> editor (0.0f, 0.0f, (float) std::max (W, 0), (float) std::max (H, 0));
        for (size_t i = 0; i < rects.size(); ++i)
        {
            const auto& r = rects[i];
            EXPECT_GE (r.getWidth(), 0.0f) << "entry " << i << " at " << W << " x " << H;
            EXPECT_GE (r.getHeight(), 0.0f) << "entry " << i << " at " << W << " x " << H;
            if (! r.isEmpty())
                EXPECT_TRUE (editor.contains (r)) << "entry " << i << " at " << W << " x " << H;
        }
    }
}

TEST (EditorLayout, ParameterSliderPlacementRule)
{
    // The control cell of the fourth row, entry 26, at 970 wide. Its right edge is 368.6, and the
    // 76 pixels of the two step buttons start at 292.6.
    const Rectangle<float> cell (164.9f, 200.0f, 203.7f, 28.0f);
    // slot counts from 0, so 3 and 7 are the slots the editor calls 4 and 8.
    struct Case { int slot, value; Rectangle<int> expected; };
    // At 140 the slider runs from 164.9 + 10 to 292.6 - 4, rounded to 175 and 289, hence 114 wide.
    // At 141 it keeps its end at 289 but starts at 229. Slots without step buttons stop 10 before
    // the cell's right edge, at 359.
    const Case cases[] = {
        { 3, 140, { 175, 200, 114, 28 } },   // wide: 10 in, ending 4 before the step buttons
        { 3, 141, { 229, 200, 60, 28 } },    // 141, the first synced ratio, is narrow: room for its text
        { 3, 255, { 229, 200, 60, 28 } },
        { 7, 200, { 175, 200, 114, 28 } },
        { 7, 201, { 165, 200, 100, 28 } },   // left edge, at most 100 wide
        { 0, 255, { 175, 200, 184, 28 } },   // other slots ignore the value
        { 6, 201, { 175, 200, 184, 28 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EL::parameterSliderBounds (cell, c.slot, c.value), c.expected) << "slot " << c.slot << " value " << c.value;

    // a cell narrower than the insets gives no negative width
    const Rectangle<float> narrow (10.0f, 0.0f, 60.0f, 28.0f);
    // The cell ends at 70, so the step strip would begin at 70 - 76 = -6, left of the cell itself,
    // and no width remains.
    EXPECT_EQ (EL::parameterSliderBounds (narrow, 3, 141).getWidth(), 0);
    EXPECT_EQ (EL::parameterSliderBounds (narrow, 7, 201).getWidth(), 0);   // all of it is the steps' strip
    // Insets of 10 on both sides need 20 pixels and the cell has 15.
    EXPECT_EQ (EL::parameterSliderBounds ({ 0, 0, 15, 28 }, 0, 0).getWidth(), 0);
}

TEST (EditorLayout, DynamicsAndCrossoverButtonsBesideTheEngageButton)
{
    // The engage button spans 100 to 160. The dynamics button ends at 85 and the crossover button
    // starts at 175, a gap of 15 on either side.
    const auto beside = EL::besideEngage ({ 100, 400, 60, 30 });
    EXPECT_EQ (beside.dynamics, Rectangle<int> (15, 400, 70, 30));
    EXPECT_EQ (beside.crossover, Rectangle<int> (175, 400, 60, 30));
}
