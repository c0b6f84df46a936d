#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A title-bar button (close, minimise, maximise) of a window that draws its
// own title bar: a glyph shape on the theme's widget background.
class CustomDocumentWindowButton : public juce::Button
{
public:
    CustomDocumentWindowButton (const juce::String& name, juce::Colour glyphColour,
                                const juce::Path& normalShape, const juce::Path& toggledShape);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomDocumentWindowButton)
};
