#pragma once

#include <juce_graphics/juce_graphics.h>

// The 30 x 14 value box that replaces the round thumb of a wide-track slider:
// centred on the thumb point, kept inside the slider's own bounds.
juce::Rectangle<float> sliderValueBoxBounds (juce::Point<float> thumb, int sliderWidth, int sliderHeight);
