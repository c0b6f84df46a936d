#include "look/TextFit.h"

#include "look/FontHelper.h"

#include <cmath>

namespace TextFit
{
juce::Font toWidth (const juce::Font& font, const juce::String& text, float width, float floor)
{
    const float wide = textWidth (font, text);
    if (wide <= width || wide <= 0.0f)
        return font;

    // widths grow with the height, but not exactly in proportion (hinting):
    // step down until the text fits or the floor is reached
    float height = juce::jmax (floor, std::floor (font.getHeight() * juce::jmax (0.0f, width) / wide * 4.0f) / 4.0f);
    auto fitted = makeFont (font, juce::jmin (height, font.getHeight()));
    while (textWidth (fitted, text) > width && fitted.getHeight() - 0.25f >= floor)
        fitted = makeFont (fitted, fitted.getHeight() - 0.25f);
    return fitted;
}

namespace
{
struct Break
{
    juce::String first, second;
    bool leavesShortPart = false;   // a slash or comma break with a short part alone on its line
};

// The places a text may be broken: after a space (which is dropped), or
// after a slash or a comma that has a character on each side.
std::vector<Break> breaks (const juce::String& text)
{
    std::vector<Break> result;
    for (int i = 1; i < text.length() - 1; ++i)
    {
        const auto c = text[i];
        if (c == ' ')
        {
            result.push_back ({ text.substring (0, i).trimEnd(), text.substring (i + 1).trimStart() });
        }
        else if ((c == '/' || c == ',') && text[i + 1] != ' ')
        {
            Break b { text.substring (0, i + 1), text.substring (i + 1) };
            b.leavesShortPart = b.first.trim().length() < shortestBrokenPart || b.second.trim().length() < shortestBrokenPart;
            result.push_back (b);
        }
    }
    return result;
}

// Two lines at the largest height (from the top down to the floor) at which
// the wider line of one of the breaks fits; of those, the break whose wider
// line is narrowest. Fits is false where none does.
Lines twoLines (const juce::Font& font, const std::vector<Break>& candidates, bool shortParts, float top, float floor, float width)
{
    for (float h = std::floor (top * 4.0f) / 4.0f; h >= floor; h -= 0.25f)
    {
        const auto f = makeFont (font, h);
        const Break* best = nullptr;
        float bestWidth = width;
        for (const auto& candidate : candidates)
        {
            if (candidate.leavesShortPart != shortParts)
                continue;
            const float wider = juce::jmax (textWidth (f, candidate.first), textWidth (f, candidate.second));
            if (wider <= bestWidth)
            {
                best = &candidate;
                bestWidth = wider;
            }
        }
        if (best != nullptr)
            return { f, juce::StringArray (best->first, best->second), true };
    }
    return {};
}
}

Lines fit (const juce::Font& font, const juce::String& text, float width, float height, float twoLineMargin)
{
    // a single line is set smaller for its width only; it fits where it is at
    // most one pixel taller than the area (the font's height includes room
    // above and below its letters)
    const float floor = juce::jmin (font.getHeight(), legibleFloor);
    auto oneLineDownTo = [&] (float lowest)
    {
        const auto f = toWidth (font, text, width, juce::jmin (font.getHeight(), lowest));
        return Lines { f, juce::StringArray (text), textWidth (f, text) <= width && f.getHeight() <= height + 1.0f };
    };

    const auto oneLine = oneLineDownTo (oneLineFloor);
    if (oneLine.fits || text.isEmpty())
        return { oneLine.font, oneLine.lines, true };

    // two lines: with their margins, within the area's height
    const auto candidates = breaks (text);
    const float twoLineTop = juce::jmin (font.getHeight(), (height - 2.0f * juce::jmax (0.0f, twoLineMargin)) / 2.0f);
    if (auto set = twoLines (font, candidates, false, twoLineTop, floor, width); set.fits)
        return set;

    const auto smallest = oneLineDownTo (legibleFloor);
    if (smallest.fits)
        return smallest;

    if (auto set = twoLines (font, candidates, true, twoLineTop, floor, width); set.fits)
        return set;
    return smallest;
}

juce::Rectangle<float> block (const Lines& set, juce::Rectangle<float> area, juce::Justification justification)
{
    float widest = 0.0f;
    for (const auto& line : set.lines)
        widest = juce::jmax (widest, textWidth (set.font, line));
    return justification.appliedToRectangle (juce::Rectangle<float> (widest, set.font.getHeight() * (float) set.lines.size()), area);
}

void draw (juce::Graphics& g, const Lines& set, juce::Rectangle<float> area, juce::Justification justification)
{
    const float lineHeight = set.font.getHeight();
    const auto block = juce::Justification (justification.getOnlyVerticalFlags() | juce::Justification::horizontallyCentred)
                           .appliedToRectangle (juce::Rectangle<float> (area.getWidth(), lineHeight * (float) set.lines.size()), area);
    g.setFont (set.font);
    auto row = block;
    for (const auto& line : set.lines)
        g.drawText (line, row.removeFromTop (lineHeight), juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred), false);
}
}
