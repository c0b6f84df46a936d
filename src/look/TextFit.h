#pragma once

#include <juce_graphics/juce_graphics.h>

// Texts that must stay whole in a narrow control are set smaller rather than
// squeezed or cut, down to a floor below which they would no longer read well;
// where one line at that floor is still too wide, the text is broken into two
// lines at a space, a slash or a comma.
namespace TextFit
{
    // No text of a control is set smaller than this.
    constexpr float legibleFloor = 12.0f;

    // A one-line text is set no smaller than this while it can be broken
    // into two lines instead.
    constexpr float oneLineFloor = 14.0f;

    // A break after a slash or a comma that leaves fewer characters than
    // this on one of its lines ("LR/") is taken only when nothing else fits.
    constexpr int shortestBrokenPart = 4;

    // The font, made smaller where needed (never below the floor, never above
    // its own height) so that the text fits the width on one line.
    juce::Font toWidth (const juce::Font& font, const juce::String& text, float width, float floor = oneLineFloor);

    // A text set for an area: its font and its one or two lines.
    struct Lines
    {
        juce::Font font;
        juce::StringArray lines;
        bool fits = false;   // every line within the width, all lines within the height
    };

    // One line in the font if it fits; else one line made smaller down to the one-line floor; else two
    // lines, as large as the area lets them be, down to the legible floor;
    // else one line made smaller down to that floor; else two lines broken
    // where a short part is left alone; else one line at the legible floor
    // (which says it does not fit). Two lines keep twoLineMargin pixels of
    // the area free above and below them, so that the two-line texts of
    // neighbouring rows do not read as one block. A font taller than the
    // area does not fit it, whatever the width (its owner draws it otherwise).
    Lines fit (const juce::Font& font, const juce::String& text, float width, float height, float twoLineMargin = 0.0f);

    // Draws the lines one below the other as a block placed by the justification.
    void draw (juce::Graphics&, const Lines&, juce::Rectangle<float> area, juce::Justification);

    // Where draw puts the ink of the lines: the block of their height, as wide
    // as the widest line, placed by the justification.
    juce::Rectangle<float> block (const Lines&, juce::Rectangle<float> area, juce::Justification);
}
