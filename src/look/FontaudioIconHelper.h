#pragma once

#include <juce_graphics/juce_graphics.h>

namespace fontaudio
{
// Holder of the audio-symbol icon typeface, shared by its owners through
// juce::SharedResourcePointer<fontaudio::IconHelper>: the first owner makes it,
// the last one frees it. The typeface holds the filter-shape glyphs the program
// draws, U+F132 (high-pass) and U+F133 (low-pass), as outlines.
class IconHelper
{
public:
    IconHelper();
    virtual ~IconHelper();

    // A copy of the process-wide icon font (height 14), made on the first call
    // from the typeface of the holder asked and kept until the process ends.
    juce::Font getIconFont();

    const juce::Typeface::Ptr& getTypeface() const noexcept { return typeface; }

private:
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE (IconHelper)
};

// The icons the program draws, each a one-character string.
inline const juce::String FilterHighpass = juce::String::charToString (0xf132);
inline const juce::String FilterLowpass  = juce::String::charToString (0xf133);
} // namespace fontaudio
