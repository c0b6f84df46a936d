#pragma once

#include <juce_core/juce_core.h>

// How the theme draws the text of a text button, chosen by the button's
// component ID: an icon glyph followed by the text, the text alone centred in
// the Regular face, or the framework's plain fitted text.
struct ButtonTextDrawing
{
    enum class Kind { plainText, centredText, iconLine };

    Kind kind = Kind::plainText;
    juce::juce_wchar glyph = 0;  // FontAwesome code point of an icon line
    float glyphHeight = 0.0f;    // its height in pixels
};

ButtonTextDrawing buttonTextDrawingFor (const juce::String& componentID);

// Where the plain fitted text of a text button goes.
struct ButtonTextArea
{
    int leftIndent = 0;
    int rightIndent = 0;
    int yIndent = 0;
    int textWidth = 0;  // no text is drawn unless this is above 0
};

// reservedLeft keeps that many pixels at the left edge free of text (where its
// owner draws over the button).
ButtonTextArea buttonTextAreaFor (int width, int height, float fontHeight,
                                  bool connectedOnLeft, bool connectedOnRight, int reservedLeft = 0);

// The component property through which a button's owner reserves its left edge.
inline const juce::Identifier textReservedLeftProperty { "textReservedLeft" };

// The component property through which a button's owner caps the height of
// its text (so that the texts of a column share one size; see
// QZ_theme::giveOneTextSize).
inline const juce::Identifier textHeightProperty { "textFitHeight" };
