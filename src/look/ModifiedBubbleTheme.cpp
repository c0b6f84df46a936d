#include "look/ModifiedBubbleTheme.h"

#include "look/EmbeddedFonts.h"
#include "look/FontHelper.h"

ModifiedBubbleTheme::ModifiedBubbleTheme()
{
    auto boldFace = textFaceData (3);
    setDefaultSansSerifTypeface (makeTypeface (boldFace.data, boldFace.size));
}

void ModifiedBubbleTheme::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                      const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    // an arrow base of width 0 gives the arrow no area: the bubble shows as its body alone
    juce::Path path;
    path.addBubble (body, { 0.0f, 0.0f, 1000.0f, 130.0f }, tip, 5.0f, 0.0f);

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (path);
}
