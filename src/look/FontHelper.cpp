#include "look/FontHelper.h"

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
