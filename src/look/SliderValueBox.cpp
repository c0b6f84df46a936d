/*
 * Clamps the top-left corner of a thumb-centred box, one axis at a time.
 */
#include "look/SliderValueBox.h"

juce::Rectangle<float> sliderValueBoxBounds (juce::Point<float> thumb, int sliderWidth, int sliderHeight)
{
    constexpr float width = 30.0f, height = 14.0f;

    // Zero wins last, so in a 20-pixel-wide slider x is 0, not -10.
    auto x = juce::jmax (0.0f, juce::jmin (thumb.x - width * 0.5f, (float) sliderWidth - width));
    auto y = juce::jmax (0.0f, juce::jmin (thumb.y - height * 0.5f, (float) sliderHeight - height));

    return { x, y, width, height };
}
