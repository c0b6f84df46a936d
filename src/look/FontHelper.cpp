#include "look/FontHelper.h"

#include <limits>

juce::Typeface::Ptr makeTypeface (const void* fontData, size_t dataSize)
{
    return juce::Typeface::createSystemTypefaceFor (fontData, dataSize);
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    // a font file that could not be read leaves the default face rather than no font
    if (typeface == nullptr)
        return makeDefaultFont (height);

    return juce::Font (typeface).withHeight (height);
}

juce::Font makeFont (const juce::Font& font, float height)
{
    return font.withHeight (height);
}

juce::Font makeDefaultFont (float height)
{
    return juce::Font (height);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

juce::TextLayout makeTextLayout (const juce::AttributedString& text, float maxWidth)
{
    juce::TextLayout layout;
    layout.createLayout (text, maxWidth);

    // JUCE 7 lays out every run with its baseline one ascent of its own font
    // below the top of the line, so a smaller font rides high beside a larger
    // one; move all runs onto the baseline of the line's largest ascent
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        auto& line = layout.getLine (i);
        auto top = std::numeric_limits<float>::max();

        for (auto* run : line.runs)
            for (auto& glyph : run->glyphs)
                top = juce::jmin (top, line.lineOrigin.y + glyph.anchor.y - run->font.getAscent());

        if (top == std::numeric_limits<float>::max())
            continue;

        for (auto* run : line.runs)
            for (auto& glyph : run->glyphs)
                glyph.anchor.y = 0.0f;

        line.lineOrigin.y = top + line.ascent;
    }

    layout.recalculateSize();
    return layout;
}
