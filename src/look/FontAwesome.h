#pragma once

#include <juce_graphics/juce_graphics.h>

// Holder of the FontAwesome 4.7 icon typeface, shared by its owners through
// juce::SharedResourcePointer<FontAwesome>: the first owner makes it, the last
// one frees it.
class FontAwesome
{
public:
    FontAwesome();
    ~FontAwesome();

    // A copy of the process-wide FontAwesome font (height 14). It is made on the
    // first call from the typeface of the holder asked, and keeps that typeface
    // alive until the process ends. Callers set the height on their copy.
    juce::Font getIconFont();

    const juce::Typeface::Ptr& getTypeface() const noexcept { return typeface; }

private:
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE (FontAwesome)
};

// The FontAwesome icons the program draws, each a one-character string.
namespace FontAwesomeIcons
{
inline const juce::String times      = juce::String::charToString (0xf00d);
inline const juce::String powerOff   = juce::String::charToString (0xf011);
inline const juce::String refresh    = juce::String::charToString (0xf021);
inline const juce::String pencil     = juce::String::charToString (0xf040);
inline const juce::String infoCircle = juce::String::charToString (0xf05a);
inline const juce::String arrowUp    = juce::String::charToString (0xf062);
inline const juce::String arrowDown  = juce::String::charToString (0xf063);
inline const juce::String plus       = juce::String::charToString (0xf067);
inline const juce::String folderOpen = juce::String::charToString (0xf07c);
inline const juce::String arrowsH    = juce::String::charToString (0xf07e);
inline const juce::String bars       = juce::String::charToString (0xf0c9);
inline const juce::String trash      = juce::String::charToString (0xf1f8);
} // namespace FontAwesomeIcons
