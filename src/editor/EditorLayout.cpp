#include "editor/EditorLayout.h"

namespace EditorLayout
{
namespace
{
    using R = juce::Rectangle<float>;

    // The cuts never ask for a negative amount.
    R top (R& r, float amount)    { return r.removeFromTop (juce::jmax (0.0f, amount)); }
    R left (R& r, float amount)   { return r.removeFromLeft (juce::jmax (0.0f, amount)); }
    R right (R& r, float amount)  { return r.removeFromRight (juce::jmax (0.0f, amount)); }

    constexpr float rest = -1.0f;

    // rows of the given heights from the top of a column (rest: all that is
    // left); entry -1 is a gap. Returns what remains below the rows.
    template <size_t N>
    R rows (R column, const float (&heights)[N], const int (&entries)[N], Rects& out)
    {
        for (size_t i = 0; i < N; ++i)
        {
            const auto row = top (column, heights[i] == rest ? column.getHeight() : heights[i]);
            if (entries[i] >= 0)
                out[(size_t) entries[i]] = row;
        }
        return column;
    }

    // a fixed box kept inside its region
    R within (R box, R region)
    {
        auto clipped = box.getIntersection (region);
        if (clipped.isEmpty())
            return { juce::jlimit (region.getX(), region.getRight(), box.getX()),
                     juce::jlimit (region.getY(), region.getBottom(), box.getY()), 0.0f, 0.0f };
        return clipped;
    }
}

Rects compute (int width, int height)
{
    Rects e {};
    const float W = (float) juce::jmax (0, width);
    const float H = (float) juce::jmax (0, height);

    R area (0.0f, 0.0f, W, H);

    // 1. top and bottom areas with a 10-pixel gap
    auto upper = top (area, 345.0f);
    top (area, 10.0f);
    auto lower = area;
    e[topArea] = upper;
    e[bottomArea] = lower;

    // 2. header
    auto header = top (upper, 48.0f);
    e[topBar] = header;
    {
        auto h = header;
        e[topBarLeft] = left (h, 0.325f * W);
        h = header;
        e[topBarRight] = right (h, 0.325f * W);
    }

    // 3. header boxes
    {
        auto h = header;
        auto leftHalf = left (h, header.getWidth() * 0.5f);
        auto rightHalf = h;
        e[headerBoxLeft] = left (leftHalf, 0.26f * W);
        e[headerBoxLeftInner] = left (leftHalf, 0.08f * W);
        e[algorithmYCell] = left (leftHalf, 0.1f * W + 5.0f);
        e[headerBoxRight] = right (rightHalf, 0.26f * W);
        e[headerBoxRightInner] = right (rightHalf, 0.08f * W);
        e[algorithmXCell] = right (rightHalf, 0.1f * W + 5.0f);

        auto centre = header;
        left (centre, 0.45f * W);
        e[routingCell] = left (centre, W - 0.9f * W);
    }

    // 4. three columns below the header
    top (upper, 10.0f);
    auto leftCol = left (upper, 0.38f * W);
    left (upper, 10.0f);
    auto middleCol = left (upper, 0.4f * W);
    left (upper, 10.0f);
    right (upper, 10.0f);
    auto rightCol = upper;

    // 5. left column: parameters
    e[leftColumn] = leftCol;
    {
        auto c = leftCol;
        e[parameterHeading] = top (c, 20.0f);
        e[selectedParameterRow] = top (c, 38.0f);
        for (int k = 0; k < 8; ++k)
        {
            auto row = top (c, 28.0f);
            e[(size_t) parameterButtonEntry (k)] = left (row, 0.17f * W);
            auto control = left (row, 0.21f * W);
            e[(size_t) parameterControlEntry (k)] = control;

            if (k == 3 || k == 7)
            {
                auto steps = right (control, 76.0f);
                e[k == 3 ? param4DownCell : param8DownCell] = left (steps, 28.0f);
                e[k == 3 ? param4UpCell : param8UpCell] = left (steps, 28.0f);
            }
        }
        auto strip = top (c, 5.0f);
        e[parameterStripButton] = left (strip, 0.17f * W);
        e[parameterStripControl] = left (strip, 0.21f * W);
    }

    // 6. middle column: time, tempo and mix
    {
        auto c = middleCol;
        e[delayTimeHeading] = top (c, 20.0f);
        auto row = top (c, 38.0f);
        e[timeRow] = left (row, 0.4f * W - 76.0f);
        e[timeDownCell] = left (row, 28.0f);
        e[timeUpCell] = left (row, 28.0f);
        top (c, 10.0f);

        auto leftHalf = left (c, 0.2f * W);
        auto rightHalf = left (c, 0.2f * W);
        const float heights[] = { 20.0f, 38.0f, 10.0f, 20.0f, 38.0f, 10.0f, 20.0f, 38.0f };
        const int leftEntries[] = { modeCaption, tempoModeCell, -1, unitCaption, tempoUnitCell, -1, wetHeading, wetCell };
        const int rightEntries[] = { subdivisionCaption, subdivisionCell, -1, changeCaption, tempoChangeCell, -1, dryHeading, dryCell };
        rows (leftHalf, heights, leftEntries, e);
        rows (rightHalf, heights, rightEntries, e);
    }

    // 7. right column: dynamics
    {
        const float heights[] = { 20.0f, 38.0f, 20.0f, 38.0f, 20.0f, 38.0f, 20.0f, 38.0f, 20.0f, rest };
        const int entries[] = { dynamicsHeading, dynamicsModeCell, attackCaption, attackCell, releaseCaption,
                                releaseCell, thresholdCaption, thresholdCell, intensityCaption, intensityCell };
        e[rightColumnRest] = rows (rightCol, heights, entries, e);
    }

    // 8. the right half of the top area below the header
    e[upperRightBlock] = within ({ 0.5f * W, 222.0f, 0.5f * W, 123.0f }, e[topArea]);

    // 9. bottom area: three columns
    auto bottom = lower;
    auto bottomLeft = left (bottom, 0.33f * W);
    auto bottomMiddle = left (bottom, 0.3f * W);
    auto bottomRight = bottom.translated (-juce::jmin (10.0f, bottom.getX()), 0.0f);
    left (bottomLeft, 10.0f);
    right (bottomLeft, 10.0f);
    left (bottomMiddle, 10.0f);
    right (bottomMiddle, 10.0f);

    // 10. bottom left: volume trim and trails
    const float leftInnerWidth = bottomLeft.getWidth();
    {
        auto c = bottomLeft;
        e[volumeTrimCaption] = top (c, 20.0f);
        auto row = top (c, 38.0f);
        e[volumeTrimCell] = left (row, 0.75f * leftInnerWidth);
        e[volumeTrimLabelCell] = row;

        auto leftHalf = left (c, leftInnerWidth * 0.5f);
        auto rightHalf = c;
        const float heights[] = { 20.0f, 38.0f, 20.0f, 38.0f };
        const int leftEntries[] = { bypassTrailsCaption, bypassTrailsCell, spilloverCaption, spilloverCell };
        const int rightEntries[] = { trailsXCaption, trailsXCell, trailsYCaption, trailsYCell };
        rows (leftHalf, heights, leftEntries, e);
        rows (rightHalf, heights, rightEntries, e);
    }

    // 11. bottom middle: input pad and crossover
    {
        auto c = bottomMiddle;
        e[inputPadCaption] = top (c, 20.0f);
        auto row = top (c, 38.0f);
        e[inputPadCell] = left (row, 0.65f * leftInnerWidth);
        e[inputPadLabelCell] = row;
        const float heights[] = { 20.0f, 38.0f, 20.0f, 38.0f };
        const int entries[] = { crossoverHeading, crossoverModeCell, cutoffCaption, crossoverFrequencyCell };
        rows (c, heights, entries, e);
    }

    // 12. bottom right: routing and its diagram
    {
        auto c = bottomRight;
        e[routingCaption] = top (c, 20.0f);
        e[routingChoiceCell] = top (c, 38.0f);
        e[routingDiagram] = c;
        e[engageXCell] = within ({ 0.815f * W - 25.0f, 424.0f, 50.0f, 26.0f }, bottomRight);
        e[engageYCell] = within ({ 0.815f * W - 25.0f, 493.0f, 50.0f, 26.0f }, bottomRight);
    }

    return e;
}

juce::Rectangle<int> inset (juce::Rectangle<float> cell, float dx, float dy)
{
    const auto x = cell.getX() + dx;
    const auto y = cell.getY() + dy;
    const auto w = juce::jmax (0.0f, cell.getWidth() - 2.0f * dx);
    const auto h = juce::jmax (0.0f, cell.getHeight() - 2.0f * dy);
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}

juce::Rectangle<int> parameterSliderBounds (juce::Rectangle<float> cell, int slot, int value)
{
    // the step buttons of slots 4 and 8 take the right-most 76 pixels of the
    // cell; their sliders end a few pixels before them
    const float sliderRight = cell.getRight() - stepStripWidth - 4.0f;

    if (slot == 3 && value >= param4NarrowFrom)
    {
        // 76 in from each side where that leaves the ratio's text its room;
        // in a narrower cell the slider grows to the left, up to 10 in, and
        // always ends a few pixels before the step buttons
        auto narrow = cell.reduced (76.0f, 0.0f);
        if (narrow.getWidth() < narrowSliderWidth)
        {
            const float left = juce::jmax (cell.getX() + 10.0f, sliderRight - narrowSliderWidth);
            narrow = { left, cell.getY(), juce::jmax (0.0f, sliderRight - left), cell.getHeight() };
        }
        return inset (narrow.withWidth (juce::jmax (0.0f, narrow.getWidth())), 0.0f, 0.0f);
    }

    if (slot == 7 && value > param8WideUpTo)
    {
        // at the cell's left edge, at most 100 wide, never onto the step buttons
        const float width = juce::jlimit (0.0f, 100.0f, juce::jmin (cell.getWidth(), sliderRight - cell.getX()));
        return inset ({ cell.getX(), cell.getY(), width, juce::jmax (0.0f, cell.getHeight()) }, 0.0f, 0.0f);
    }

    if (slot == 3 || slot == 7)
        return inset ({ cell.getX(), cell.getY(), juce::jmax (0.0f, sliderRight - cell.getX() + 10.0f), cell.getHeight() }, 10.0f, 0.0f);

    return inset (cell, 10.0f, 0.0f);
}

juce::Rectangle<int> parameterChoiceBounds (juce::Rectangle<float> cell, int slot)
{
    if (slot == 3 || slot == 7)
        return inset (cell.withWidth (juce::jmax (0.0f, cell.getWidth() - stepStripWidth - 2.0f)), 0.0f, 0.0f);
    return inset (cell, 0.0f, 0.0f);
}

int indicatorRoom (int width)
{
    // the third is shrunk by 5 at its ends and the indicator has a margin of 5;
    // the menu button (30 wide, margin 5) takes the header's last 40 pixels
    const float third = 0.325f * (float) juce::jmax (0, width);
    return juce::jmax (0, (int) std::floor (third - 10.0f - 40.0f - 2.0f));
}

juce::Rectangle<float> rampMarker (juce::Rectangle<float> buttonCell)
{
    const float side = juce::jmax (juce::jmin (buttonCell.getWidth() - 20.0f, buttonCell.getHeight()) - 10.0f, 0.0f);
    return { buttonCell.getX() + 15.0f, buttonCell.getY() + 5.0f, side, side };
}

BesideEngage besideEngage (juce::Rectangle<int> engage)
{
    const int x = engage.getX(), y = engage.getY(), w = engage.getWidth(), h = engage.getHeight();
    return { { x - w - 25, y, juce::jmax (0, w + 10), h }, { x + w + 15, y, w, h } };
}
}
