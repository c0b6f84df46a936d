/*
 * Asks the owner's function first and otherwise rounds: 2.6 reads 3.
 */
#include "look/QZ_slider.h"

QZ_slider::QZ_slider() = default;

juce::String QZ_slider::getTextFromValue (double value)
{
    if (textFromValueFunction != nullptr)
        return textFromValueFunction (value);

    return juce::String (juce::roundToInt (value));
}
