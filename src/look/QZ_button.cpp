/*
 * Paints the button in two layers through its look and feel, background first and text over it,
 * with the toggle state already turned into a background colour.
 */
#include "look/QZ_button.h"

QZ_button::QZ_button (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
}

void QZ_button::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lf = getLookAndFeel();

    lf.drawButtonBackground (g, *this,
                             findColour (getToggleState() ? buttonOnColourId : buttonColourId),
                             shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    lf.drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
