#pragma once

#include <juce_graphics/juce_graphics.h>

// The one place that knows how fonts are made in the JUCE version this program
// is built with. Code elsewhere makes fonts only through these functions, so a
// move to a newer font API touches this file pair alone.

// The framework's default font height.
constexpr float defaultFontHeight = 14.0f;

// A typeface made from font-file data held in memory (TrueType or OpenType).
juce::Typeface::Ptr makeTypeface (const void* fontData, size_t dataSize);

// A font of the given typeface at the given height.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height = defaultFontHeight);

// A copy of a font at another height; the original is left as it was.
juce::Font makeFont (const juce::Font& font, float height);

// The default sans-serif font (drawn in the default look and feel's typeface).
juce::Font makeDefaultFont (float height = defaultFontHeight);

// The width of a text set on one line in the font.
float textWidth (const juce::Font& font, const juce::String& text);

// The layout of an attributed string at most maxWidth wide, its justification
// applied. On every line the runs share one baseline, whatever their font sizes,
// so a small icon glyph sits on the line of the larger text beside it.
juce::TextLayout makeTextLayout (const juce::AttributedString& text, float maxWidth);
