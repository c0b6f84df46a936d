#pragma once

#include <juce_graphics/juce_graphics.h>

// The grid of the expression panel for a panel of W x H pixels: DSP-Y's half
// on the left, DSP-X's on the right. Each half has a header, a sub-header
// ("Assign 1", "Assign 2"), a label column and two value columns (Assign 1,
// Assign 2) over six rows: EXP-1, Heel, Toe, EXP-2, Heel, Toe. The note fills a
// strip at the bottom.
struct ExpressionLayout
{
    static constexpr int numRows = 6;
    static constexpr float headerHeight = 48.0f;
    static constexpr float rowHeight = 38.0f;
    static constexpr float gapHeight = 50.0f;
    static constexpr float noteHeight = 50.0f;

    struct Half
    {
        juce::Rectangle<float> area;
        juce::Rectangle<float> header;
        juce::Rectangle<float> subHeader[2];            // over the value columns
        juce::Rectangle<float> label[numRows];
        juce::Rectangle<float> value[2][numRows];       // [Assign 1 / 2][row]
    };

    Half half[2];   // by engine: [0] DSP-X (right), [1] DSP-Y (left)
    juce::Rectangle<float> note;

    static ExpressionLayout compute (float width, float height);

    // row r of a half: input 0 (rows 0..2) or 1 (rows 3..5); control 0 target, 1 heel, 2 toe
    static constexpr int inputOfRow (int row) noexcept { return row / 3; }
    static constexpr int controlOfRow (int row) noexcept { return row % 3; }
};
