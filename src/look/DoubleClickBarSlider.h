#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look and feel of the bar sliders whose value text opens for editing only on a
// double click, so that a single click or drag reaches the slider.
class DoubleClickBarSlider : public juce::LookAndFeel_V3
{
public:
    DoubleClickBarSlider() = default;

    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleClickBarSlider)
};
