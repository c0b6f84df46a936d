#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's text button; everything it shows comes from its look and feel,
// which picks the drawing by the button's component ID.
class QZ_button : public juce::TextButton
{
public:
    explicit QZ_button (const juce::String& buttonText);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_button)
};
