/*
 * Starts from the stock label and changes only how its text is edited.
 */
#include "look/DoubleClickBarSlider.h"

juce::Label* DoubleClickBarSlider::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);
    // Third argument false: text typed is kept when the focus leaves.
    label->setEditable (false, true, false);
    return label;
}
