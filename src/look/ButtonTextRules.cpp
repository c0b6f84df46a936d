/*
 * Decides what a text button shows and where plain text goes inside it. Both functions work from
 * their arguments alone and hold no state, so the same button gets the same answer at each
 * repaint.
 */
#include "look/ButtonTextRules.h"

ButtonTextDrawing buttonTextDrawingFor (const juce::String& id)
{
    using Kind = ButtonTextDrawing::Kind;

    auto icon = [] (juce::juce_wchar glyph, float height) { return ButtonTextDrawing { Kind::iconLine, glyph, height }; };

    // the first test that matches decides; "contains" is case-sensitive
    if (id == "dspXIndicator_Button")  return icon (0xf011, 14.0f);  // power-off
    if (id == "connectButton")         return { Kind::centredText };
    if (id == "confirmButton")         return { Kind::centredText };
    if (id == "dspYIndicator_Button")  return icon (0xf011, 14.0f);  // power-off
    // From here a part of the ID is enough, so the order matters: "import_EDIT" gets the pencil,
    // not the arrow.
    if (id.contains ("DELETE_"))       return icon (0xf1f8, 14.0f);  // trash
    if (id.contains ("EDIT"))          return icon (0xf040, 14.0f);  // pencil
    if (id.contains ("REFRESH"))       return icon (0xf021, 14.0f);  // refresh
    if (id.contains ("ID_IMPORT"))     return icon (0xf067, 14.0f);  // plus
    if (id.contains ("ID_CLOSE"))      return icon (0xf00d, 14.0f);  // times
    if (id.contains ("ID_FOLDER"))     return icon (0xf07c, 14.0f);  // folder-open
    if (id.contains ("import_"))       return icon (0xf063, 12.0f);  // arrow-down
    if (id.contains ("export_"))       return icon (0xf062, 12.0f);  // arrow-up
    if (id == "tips_Button")           return icon (0xf05a, 14.0f);  // info-circle
    if (id == "moreButton")            return icon (0xf0c9, 14.0f);  // bars

    // An ID that matched nothing, an empty one included, gets the defaults: plain text without a
    // glyph.
    return {};
}

ButtonTextArea buttonTextAreaFor (int width, int height, float fontHeight,
                                  bool connectedOnLeft, bool connectedOnRight, int reservedLeft)
{
    ButtonTextArea area;
    area.yIndent = juce::jmin (4, juce::roundToInt ((float) height * 0.3f));

    const int cornerSize = juce::jmin (width, height) / 2;
    const int roundedFontHeight = juce::roundToInt (fontHeight * 0.6f);

    // A side joined to a neighbour gets the smaller indent. At 100 x 24 with font height 15 the
    // corner size is 12 and the cap 9: a free side gets 2 + 12 / 2 = 8, a joined one 2 + 12 / 4 =
    // 5.
    area.leftIndent  = juce::jmin (roundedFontHeight, 2 + cornerSize / (connectedOnLeft ? 4 : 2));
    area.rightIndent = juce::jmin (roundedFontHeight, 2 + cornerSize / (connectedOnRight ? 4 : 2));
    // Applied after the cap, so a small font cannot shrink the reserve; it replaces a smaller
    // indent and does not add to it.
    area.leftIndent = juce::jmax (area.leftIndent, reservedLeft);
    area.textWidth = width - area.leftIndent - area.rightIndent;
    return area;
}
