#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's slider: its value text is what the owner's textFromValueFunction
// makes, or else the value rounded to an integer; never a suffix or decimals.
class QZ_slider : public juce::Slider
{
public:
    QZ_slider();

    juce::String getTextFromValue (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_slider)
};
