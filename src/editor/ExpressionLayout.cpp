/*
 * Hands out row heights from the top downwards, then builds both halves from those rows and one
 * set of column widths. The halves differ only in their x offset. The note is placed from the
 * bottom edge, independently of the rows.
 */
#include "editor/ExpressionLayout.h"

#include <algorithm>

ExpressionLayout ExpressionLayout::compute (float W, float H)
{
    ExpressionLayout layout;

    // rows, each limited by what remains of the height
    float y = 0.0f;
    // Each call moves y on, so the order of calls is the order on the panel. Once the height is
    // used up, rows collapse to 0: H = 100 gives 48, 48, 4 and then nothing.
    auto take = [&] (float wanted) {
        const float height = std::max (std::min (H - y, wanted), 0.0f);
        const float top = y;
        y += height;
        return std::make_pair (top, height);
    };
    const auto header = take (headerHeight);
    const auto subHeader = take (headerHeight);
    std::pair<float, float> rows[numRows];
    for (int r = 0; r < 3; ++r)
        rows[r] = take (rowHeight);
    // Only the advance of y matters here; it puts row 3 at 48 + 48 + 114 + 50 = 260.
    take (gapHeight);
    for (int r = 3; r < numRows; ++r)
        rows[r] = take (rowHeight);

    const float halfWidth = W / 2.0f;
    // The shares 0.1, 0.2 and 0.2 add up to the half: W = 670 gives 67 + 134 + 134 = 335.
    const float labelWidth = std::max (std::min (halfWidth, 0.1f * W), 0.0f);
    const float firstWidth = std::max (std::min (halfWidth - labelWidth, 0.2f * W), 0.0f);
    const float secondWidth = std::max (std::min (halfWidth - labelWidth - firstWidth, 0.2f * W), 0.0f);
    const float columnWidth[2] = { firstWidth, secondWidth };

    for (int engine = 0; engine < 2; ++engine)
    {
        auto& h = layout.half[engine];
        const float x = engine == 0 ? halfWidth : 0.0f;   // DSP-Y on the left
        const float columnX[2] = { x + labelWidth, x + labelWidth + firstWidth };

        h.area = { x, 0.0f, halfWidth, H };
        h.header = { x, header.first, halfWidth, header.second };
        for (int a = 0; a < 2; ++a)
            h.subHeader[a] = { columnX[a], subHeader.first, columnWidth[a], subHeader.second };
        for (int r = 0; r < numRows; ++r)
        {
            h.label[r] = { x, rows[r].first, labelWidth, rows[r].second };
            for (int a = 0; a < 2; ++a)
                h.value[a][r] = { columnX[a], rows[r].first, columnWidth[a], rows[r].second };
        }
    }

    // The rows end at 374, so the strip lies clear of them from H = 424 on.
    const float m = std::min (H, noteHeight);
    layout.note = { 0.0f, H - m, W, m };
    return layout;
}
