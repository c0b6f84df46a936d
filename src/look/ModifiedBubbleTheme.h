#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look and feel of the bubble messages: a plain rounded body in the bubble's
// background colour, text in the Bold weight of the program's text face.
class ModifiedBubbleTheme : public juce::LookAndFeel_V4
{
public:
    ModifiedBubbleTheme();

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifiedBubbleTheme)
};
