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
// The places a text may be broken: after a space (which is dropped), or
// after a slash or a comma that has a character on each side.
std::vector<std::pair<juce::String, juce::String>> breaks (const juce::String& text)
{
    std::vector<std::pair<juce::String, juce::String>> result;
    for (int i = 1; i < text.length() - 1; ++i)
    {
        const auto c = text[i];
        if (c == ' ')
            result.push_back ({ text.substring (0, i).trimEnd(), text.substring (i + 1).trimStart() });
        else if ((c == '/' || c == ',') && text[i + 1] != ' ')
            result.push_back ({ text.substring (0, i + 1), text.substring (i + 1) });
    }
    return result;
}
}

Lines fit (const juce::Font& font, const juce::String& text, float width, float height)
{
    const auto oneLine = toWidth (font, text, width, juce::jmin (font.getHeight(), oneLineFloor));
    const bool oneLineFits = textWidth (oneLine, text) <= width && oneLine.getHeight() <= height + 1.0f;
    if (oneLineFits || text.isEmpty())
        return { oneLine, juce::StringArray (text), true };

    // two lines: the largest height at which the wider line of some break fits
    const float floor = juce::jmin (font.getHeight(), legibleFloor);
    const auto candidates = breaks (text);
    for (float h = std::floor (juce::jmin (font.getHeight(), (height + 1.0f) / 2.0f) * 4.0f) / 4.0f; h >= floor; h -= 0.25f)
    {
        // of the breaks that fit, the one whose longer line is shortest
        const auto f = makeFont (font, h);
        const std::pair<juce::String, juce::String>* best = nullptr;
        float bestWidth = width;
        for (const auto& candidate : candidates)
        {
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
    const auto smallest = toWidth (font, text, width, floor);
    return { smallest, juce::StringArray (text), textWidth (smallest, text) <= width && smallest.getHeight() <= height + 1.0f };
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
