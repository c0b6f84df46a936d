/*
 * Paints a button as one of two shapes, picked by its toggle state, over the background colour of
 * the window's scheme.
 */
#include "look/CustomDocumentWindowButton.h"

using namespace juce;

CustomDocumentWindowButton::CustomDocumentWindowButton (const String& name, Colour glyphColour,
                                                        const Path& normal, const Path& toggled)
    : Button (name), colour (glyphColour), normalShape (normal), toggledShape (toggled)
{
}

void CustomDocumentWindowButton::paintButton (Graphics& g, bool shouldDrawButtonAsHighlighted,
                                              bool shouldDrawButtonAsDown)
{
    // Grey stays when no ResizableWindow holds the button or its look is not a LookAndFeel_V4.
    auto background = Colours::grey;

    if (auto* window = findParentComponentOfClass<ResizableWindow>())
        if (auto* lf = dynamic_cast<LookAndFeel_V4*> (&window->getLookAndFeel()))
            background = lf->getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::widgetBackground);

    g.fillAll (background);

    g.setColour ((! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha (0.6f) : colour);

    if (shouldDrawButtonAsHighlighted)
    {
        // Without an argument this fills with the glyph colour set above, so the two colours swap
        // under the mouse.
        g.fillAll();
        g.setColour (background);
    }

    const auto& shape = getToggleState() ? toggledShape : normalShape;

    // A centred square as wide as the button is high, less 30% on each side: height 20 leaves 8 x
    // 8 for the shape.
    const auto area = Justification (Justification::centred)
                          .appliedToRectangle (Rectangle<int> (getHeight(), getHeight()), getLocalBounds())
                          .toFloat()
                          .reduced ((float) getHeight() * 0.3f);

    g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
}
