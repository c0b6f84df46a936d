/*
 * Draws the program's controls in a numbered colour scheme and fits their texts into the room they
 * have. For buttons and labels, the font queries and the painting share the same helpers, which
 * have TextFit choose font and lines, so that what is measured is what is drawn. The members for
 * font, fill and track style switch between variants of a drawing. Buttons carry two settings as
 * component properties: a cap on the text height, written by `giveOneTextSize` once the buttons
 * have their sizes, and room kept free on the left.
 */
#include "look/QZ_theme.h"

#include "look/ButtonTextRules.h"
#include "look/CustomDocumentWindowButton.h"
#include "look/EmbeddedFonts.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/SliderValueBox.h"
#include "look/TextFit.h"
#include "look/ThemeColourSchemes.h"

using namespace juce;

namespace
{
constexpr FontWeight regular = 1;
constexpr FontWeight bold = 3;

Font textFace (FontWeight weight, float height)
{
    return makeFont (getFontForWeight (weight), height);
}

// An edited label keeps its own justification in its editor.
void keepJustificationWhenEdited (Label& label)
{
    // This replaces whatever handler the label had, and `drawLabel` sets it again at each paint,
    // so an owner cannot keep an onEditorShow of its own. The justification is read when the
    // editor opens, so one set after this call still counts.
    label.onEditorShow = [&label]
    {
        if (auto* editor = label.getCurrentTextEditor())
            if (editor->getJustificationType() != label.getJustificationType())
                editor->setJustification (label.getJustificationType());
    };
}

// LinearBar counts as horizontal and LinearBarVertical does not; `drawLinearSlider` lays out any
// style missing here as a vertical one.
bool isHorizontalStyle (Slider::SliderStyle style)
{
    return style == Slider::LinearHorizontal || style == Slider::LinearBar
        || style == Slider::TwoValueHorizontal || style == Slider::ThreeValueHorizontal;
}

// a combo box's arrow: a small triangle pointing down, its top 16.7 pixels
// in from the right (2 pixels further right than the framework's, so that the
// text before it keeps its room and still ends 4 pixels before it)
Path comboBoxArrow (int width, int height)
{
    // The halving is done in whole numbers, so a height of 25 gives 12 and not 12.5.
    const auto m = (float) (height / 2);
    const auto w = (float) width + 2.0f, h = (float) height;

    Path arrow;
    // A box 100 wide and 30 high gives the corners (83.3, 12), (86, 16.5) and (88.7, 12).
    arrow.startNewSubPath (w - 25.0f + 6.3f, m - 0.1f * h);
    arrow.lineTo (w - 16.0f, m + 0.05f * h);
    arrow.lineTo (w - 7.0f - 6.3f, m - 0.1f * h);
    arrow.closeSubPath();
    return arrow;
}

// rounded joints: the corners reach no further than the stroke's half width
PathStrokeType arrowStroke()
{
    return PathStrokeType (2.0f, PathStrokeType::curved, PathStrokeType::butt);
}

// A disabled track keeps a hint of its hue: lightness times 1.4, but only 30 percent of the
// saturation.
Colour disabledTrackColour (Colour c)
{
    return c.withMultipliedLightness (1.4f).withMultipliedSaturation (0.3f);
}
} // namespace

//==============================================================================
QZ_theme::QZ_theme (int scheme)
{
    // Checked in debug builds only; the number then goes to colourSchemeForNumber as it is.
    jassert (scheme >= 1 && scheme <= 12);

    auto regularFace = textFaceData (regular);
    // Fonts that ask for the default sans-serif face, and not for a typeface by name, are set in
    // the regular text face from here on.
    setDefaultSansSerifTypeface (makeTypeface (regularFace.data, regularFace.size));

    // This must come before the setColour calls: setting a scheme writes the framework's standard
    // colours anew and would undo them, and `schemeColour` reads the scheme set here.
    setColourScheme (colourSchemeForNumber (scheme));

    setColour (AlertWindow::backgroundColourId, schemeColour (ColourScheme::windowBackground));
    // Selected text is drawn in the scheme's highlighted fill; the selection behind it, set below,
    // takes a colour contrasting with that same fill, so the two stay apart in any scheme.
    setColour (TextEditor::highlightedTextColourId, schemeColour (ColourScheme::highlightedFill));
    setColour (Label::textWhenEditingColourId, schemeColour (ColourScheme::highlightedFill));
    setColour (TextEditor::highlightColourId, schemeColour (ColourScheme::highlightedFill).contrasting());

    // the shared FontAwesome typeface serves here too: no second copy of the file is parsed
    smallIconFont = makeFont (fontAwesomeIcons->getTypeface());
}

QZ_theme::~QZ_theme()
{
    setDefaultSansSerifTypeface (nullptr);
    // The framework tells every window on the desktop of a new default look,
    // and each lays itself out again: only where a theme is the default still
    // (no theme may stay the default once one has gone).
    if (dynamic_cast<QZ_theme*> (&LookAndFeel::getDefaultLookAndFeel()) != nullptr)
        LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Looks up the scheme in use at each call, so drawing that asks here follows a later change of
// scheme; the copies made with setColour in the constructor do not.
Colour QZ_theme::schemeColour (ColourScheme::UIColour which)
{
    return getCurrentColourScheme().getUIColour (which);
}

//==============================================================================
void QZ_theme::drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 6.0f;

    auto base = backgroundColour;

    // Pressed wins over hovered when both are set: a contrast of 0.2 against 0.05. The toggle
    // state plays no part here, as the caller has already picked the colour for it.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        base = base.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    // Half a pixel in on each side, so that a one-pixel stroke along this edge stays inside the
    // button and is not cut in half.
    auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    const bool flatOnLeft   = button.isConnectedOnLeft();
    const bool flatOnRight  = button.isConnectedOnRight();
    const bool flatOnTop    = button.isConnectedOnTop();
    const bool flatOnBottom = button.isConnectedOnBottom();

    g.setColour (base);

    if (flatOnLeft || flatOnRight || flatOnTop || flatOnBottom)
    {
        // A corner is rounded only if neither of the two edges meeting there is joined to a
        // neighbour. A button joined on its right alone keeps its left corners round and gets
        // square ones at the top right and bottom right.
        Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (flatOnLeft || flatOnTop),
                                  ! (flatOnRight || flatOnTop),
                                  ! (flatOnLeft || flatOnBottom),
                                  ! (flatOnRight || flatOnBottom));
        g.fillPath (path);
        // The fill's colour is still set, so a joined button shows no separate outline where it
        // meets its neighbour.
        g.strokePath (path, PathStrokeType (1.0f, PathStrokeType::mitered, PathStrokeType::butt));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);
        g.setColour (button.findColour (ComboBox::outlineColourId));
        // The stroke is 2 wide, so drawing it 1 pixel further in makes its outer side end where
        // the fill ends.
        g.drawRoundedRectangle (bounds.reduced (1.0f), cornerSize, 2.0f);
    }
}

// The icon styles come first because their glyphs are never fitted as text; after them the height
// starts at 18, or at the button's height if that is lower.
Font QZ_theme::getTextButtonFont (TextButton& button, int buttonHeight)
{
    const auto fittedHeight = (float) jmin (18, buttonHeight);

    if (buttonFontStyle == 2)
        return makeFont (fontAwesomeIcons->getIconFont(), 15.0f);

    if (buttonFontStyle == 1)
        return makeFont (fontaudioIcons->getIconFont(), fittedHeight);

    // a text wider than its button is set smaller, or on two lines
    if (! textFitsItsButton (button))
        return textFace (regular, fittedHeight);
    // The font is returned even when the lines do not fit; `drawButtonText` then hands it to the
    // framework's fitted text.
    return buttonTextLines (button, buttonHeight).font;
}

// True means that the text may go through TextFit, not that there is room for it; that is told by
// `fits` in the lines from `buttonTextLines`.
bool QZ_theme::textFitsItsButton (TextButton& button) const
{
    // only a plain text in the text face, without line breaks of its own
    return buttonFontStyle == 0 && button.getWidth() > 0 && ! button.getButtonText().containsChar ('\n')
        && buttonTextDrawingFor (button.getComponentID()).kind == ButtonTextDrawing::Kind::plainText;
}

// The area is in the button's own coordinates and spans its full height. A button too narrow for
// its indents gives a width of 0, never a negative one, and `drawButtonText` then draws no plain
// text.
Rectangle<float> QZ_theme::buttonTextArea (TextButton& button, int buttonHeight)
{
    const auto area = buttonTextAreaFor (button.getWidth(), buttonHeight, (float) jmin (18, buttonHeight), button.isConnectedOnLeft(),
                                         button.isConnectedOnRight(), reservedLeftOf (button));
    return { (float) area.leftIndent, 0.0f, (float) jmax (0, area.textWidth), (float) jmax (0, buttonHeight) };
}

TextFit::Lines QZ_theme::buttonTextLines (TextButton& button, int buttonHeight)
{
    const auto area = buttonTextArea (button, buttonHeight);
    auto height = (float) jmin (18, buttonHeight);
    // The cap can only lower the height. With a cap of 15, a button 30 high starts at 15 and one
    // 12 high stays at 12; without the property the default of 0 means no cap.
    if (const auto cap = (float) button.getProperties().getWithDefault (textHeightProperty, 0.0f); cap > 0.0f)
        height = jmin (height, cap);
    return TextFit::fit (textFace (regular, height), button.getButtonText(), area.getWidth(), area.getHeight(), twoLineButtonMargin);
}

// Works in two passes: the first finds the smallest height among the texts that fit, the second
// stores it as a cap on each button taking part. Widths, heights and texts are read as they are
// now, so call it after the layout. The pointers must not be null.
void QZ_theme::giveOneTextSize (const std::vector<TextButton*>& column)
{
    std::vector<std::pair<TextButton*, QZ_theme*>> set;
    for (auto* b : column)
    {
        // Hidden or empty buttons, those with another look, and those whose text is not plain take
        // no part, so they cannot make the others smaller; the second pass removes any cap they
        // still carry.
        auto* theme = dynamic_cast<QZ_theme*> (&b->getLookAndFeel());
        if (theme != nullptr && b->isVisible() && b->getButtonText().isNotEmpty() && theme->textFitsItsButton (*b))
            set.push_back ({ b, theme });
    }

    // each text's own size, then the smallest of them for all
    float shared = 0.0f;
    for (auto [b, theme] : set)
    {
        // The old cap has to go before measuring: `buttonTextLines` would obey it, and a column
        // once made small could never grow again.
        b->getProperties().remove (textHeightProperty);
        const auto lines = theme->buttonTextLines (*b, b->getHeight());
        // A shared height of 0 stands for none found yet. Fitted heights of 18, 15.5 and 17 end at
        // 15.5; a text that does not fit is left out of the minimum.
        if (lines.fits)
            shared = shared > 0.0f ? jmin (shared, lines.font.getHeight()) : lines.font.getHeight();
    }
    for (auto* b : column)
    {
        const auto was = b->getProperties().getWithDefault (textHeightProperty, 0.0f);
        const bool inSet = std::any_of (set.begin(), set.end(), [b] (auto& p) { return p.first == b; });
        // Buttons whose text did not fit get the cap too, as they are in the set. If no text
        // fitted, nothing is shared and the cap is removed.
        if (inSet && shared > 0.0f)
            b->getProperties().set (textHeightProperty, shared);
        else
            b->getProperties().remove (textHeightProperty);
        if (b->getProperties().getWithDefault (textHeightProperty, 0.0f) != was)
            b->repaint();
    }
}

// Room at the left edge that the text must leave free, in pixels; a button without the property
// reserves none.
int QZ_theme::reservedLeftOf (const Button& button)
{
    return (int) button.getProperties().getWithDefault (textReservedLeftProperty, 0);
}

float QZ_theme::iconLineTextRoom (TextButton& button)
{
    const auto drawing = buttonTextDrawingFor (button.getComponentID());
    const auto iconFont = fontAwesomeIcons->getIconFont();
    // The glyph and the two spaces are measured in the same fonts and heights that
    // `drawButtonText` uses for them; change one and the other must follow, or the text gets the
    // wrong room.
    const float lead = textWidth (makeFont (iconFont, drawing.glyphHeight), String::charToString (drawing.glyph))
                     + textWidth (makeFont (iconFont, 12.0f), "  ");
    // the glyph, the two spaces and the text, with a few pixels to the edges
    return (float) button.getWidth() - lead - 8.0f;
}

Font QZ_theme::iconLineTextFont (TextButton& button)
{
    return TextFit::toWidth (textFace (regular, 18.0f), button.getButtonText(), iconLineTextRoom (button));
}

void QZ_theme::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    // A disabled button keeps its text colour for the toggle state at half the opacity.
    const auto colour = button.findColour (button.getToggleState() ? TextButton::textColourOnId
                                                                    : TextButton::textColourOffId)
                            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    g.setColour (colour);

    const int width = button.getWidth(), height = button.getHeight();
    const auto& text = button.getButtonText();
    const auto drawing = buttonTextDrawingFor (button.getComponentID());

    // The component ID picks the kind of drawing; only the plain text goes through the button's
    // text area and TextFit.
    switch (drawing.kind)
    {
        case ButtonTextDrawing::Kind::iconLine:
        {
            const auto iconFont = fontAwesomeIcons->getIconFont();

            // Glyph, gap and text form one attributed line, so they are centred together as a unit
            // and not each for itself.
            AttributedString line;
            line.append (String::charToString (drawing.glyph), makeFont (iconFont, drawing.glyphHeight), colour);
            line.append ("  ", makeFont (iconFont, 12.0f), colour);
            line.append (text, iconLineTextFont (button), colour);
            line.setJustification (Justification::centred);

            makeTextLayout (line, (float) width).draw (g, Rectangle<int> (width, height).toFloat());
            break;
        }

        case ButtonTextDrawing::Kind::centredText:
        {
            const auto textFont = textFace (regular, 18.0f);
            const auto widthOfText = textWidth (textFont, text);
            // Always set at 18 and never made smaller. With a width of 100 and a text of 61.4, x0
            // is 19.3, so the text is drawn from 19 in a box 62 wide; a text wider than the button
            // starts left of its edge.
            const auto x0 = ((float) width - widthOfText) * 0.5f;

            g.setFont (textFont);
            g.drawText (text, (int) x0, 0, (int) std::ceil (widthOfText), height,
                        Justification::centredLeft, false);
            break;
        }

        case ButtonTextDrawing::Kind::plainText:
        {
            const auto area = buttonTextArea (button, height);
            // With no width left there is nothing to draw, and neither TextFit nor the framework
            // is asked.
            if (area.getWidth() <= 0.0f)
                break;
            if (textFitsItsButton (button))
            {
                const auto set = buttonTextLines (button, height);
                if (set.fits)
                {
                    TextFit::draw (g, set, area, Justification::centred);
                    break;
                }
            }
            // an icon glyph, a text with line breaks, or one with no room even at the floor: the framework's fitted text
            g.setFont (getTextButtonFont (button, height));
            // Up to two lines; the 0 leaves the limit for squeezing the letters at the framework's
            // default.
            g.drawFittedText (text, area.toNearestInt(), Justification::centred, 2, 0.0f);
            break;
        }
    }
}

//==============================================================================
int QZ_theme::getAlertWindowButtonHeight()     { return 40; }
Font QZ_theme::getAlertWindowTitleFont()       { return textFace (bold, 18.0f); }
Font QZ_theme::getAlertWindowMessageFont()     { return textFace (regular, 18.0f); }
Font QZ_theme::getAlertWindowFont()            { return makeDefaultFont(); }

void QZ_theme::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor&)
{
    // The fill comes from the scheme, so a background colour set on the editor itself has no
    // effect here.
    g.setColour (schemeColour (ColourScheme::widgetBackground));

    // Style 0 fills with round corners and style 1 the plain rectangle; with any other value
    // nothing is painted and what lies behind the editor shows through.
    if (textEditorFillStyle == 0)
        g.fillRoundedRectangle (Rectangle<int> (width, height).toFloat(), 5.0f);
    else if (textEditorFillStyle == 1)
        g.fillRect (0, 0, width, height);
}

// Left empty on purpose of the override: the framework's outline is not drawn, with or without the
// focus.
void QZ_theme::drawTextEditorOutline (Graphics&, int, int, TextEditor&)
{
}

//==============================================================================
void QZ_theme::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area,
                                  bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                  bool hasSubMenu, const String& text, const String& shortcutKeyText,
                                  const Drawable* icon, const Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves a line one pixel high in the middle: of a height of 9, 4 rows are taken off the
        // top and the fifth is filled.
        r.removeFromTop (roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));

        g.setColour (findColour (PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item may bring its own text colour, but it counts only while the item is not highlighted.
    auto textColour = textColourToUse == nullptr ? findColour (PopupMenu::textColourId) : *textColourToUse;
    auto r = area.reduced (1);

    // An inactive item gets no highlight under the mouse, only its text at half opacity. The
    // colour set last in either branch also serves the tick, the submenu arrow and the shortcut.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the item's width, at most 5: an item 80 wide gets 4, one
    // 200 wide gets 5.
    r.reduce (jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Limits the font by the row: an item 24 high leaves 22 after the reduction, and 22 / 1.3
    // gives 16.9, so the menu font of 19 is lowered to that.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // This column is taken off even where there is neither icon nor tick, so that the texts of
    // ticked and unticked items start at the same place.
    auto iconArea = r.removeFromLeft (roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
        // An icon takes half a column more as a gap, so its text starts further right than that of
        // an item without one.
        r.removeFromLeft (roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        auto tick = getTickShape (1.0f);
        // A fifth of the column stays free on each side, and the tick keeps its proportions when
        // it is scaled.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Taking the arrow's strip off the right here, before the text is drawn, makes the text
        // end in front of the arrow. The arrow's size follows the full menu font, not the lowered
        // one.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, PathStrokeType (2.0f));
    }

    // unlike the framework, the text may run up to the right edge of the item
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy of the font the item was drawn in, so a lowered height carries over: 19 gives
        // 14.25 for the shortcut, 16 gives 12.
        auto smaller = font;
        smaller.setHeight (smaller.getHeight() * 0.75f);
        smaller.setHorizontalScale (0.95f);
        g.setFont (smaller);
        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

Font QZ_theme::getPopupMenuFont() { return textFace (regular, 19.0f); }

void QZ_theme::drawMenuBarBackground (Graphics& g, int width, int height, bool isMouseOverBar,
                                      MenuBarComponent& menuBar)
{
    LookAndFeel_V4::drawMenuBarBackground (g, width, height, isMouseOverBar, menuBar);
}

//==============================================================================
void QZ_theme::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int, ComboBox& box)
{
    // Boxes inside a property panel's choice row get square corners, all others a radius of 3.
    const auto cornerSize = box.findParentComponentOfClass<ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const auto boxBounds = Rectangle<int> (width, height).toFloat();

    g.setColour (box.findColour (ComboBox::backgroundColourId));
    g.fillRoundedRectangle (boxBounds, cornerSize);

    g.setColour (box.findColour (ComboBox::outlineColourId));
    g.drawRoundedRectangle (boxBounds.reduced (0.5f, 0.5f), cornerSize, 1.0f);

    // The button rectangle the framework passes is ignored; the arrow depends on the box's size
    // alone, which lets `comboBoxArrowInk` tell where it will be.
    const auto arrow = comboBoxArrow (width, height);
    g.setColour (box.findColour (ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, arrowStroke());
    g.fillPath (arrow);
}

// The bounds of all that `drawComboBox` paints for the arrow, stroke and fill, from the same path
// and stroke. As `positionComboBoxText` builds on it, a change to the arrow's shape moves the
// text's end along with it.
Rectangle<float> QZ_theme::comboBoxArrowInk (int width, int height)
{
    Path stroked;
    arrowStroke().createStrokedPath (stroked, comboBoxArrow (width, height));
    return stroked.getBounds().getUnion (comboBoxArrow (width, height).getBounds());
}

Font QZ_theme::getComboBoxFont (ComboBox&) { return textFace (regular, 18.0f); }

void QZ_theme::positionComboBoxText (ComboBox& box, Label& label)
{
    // the text ends at least comboBoxTextToArrow before the arrow's ink
    const BorderSize<int> border { 1, 2, 1, 2 };
    const auto arrow = comboBoxArrowInk (box.getWidth(), box.getHeight());
    // The label's right border is added back because the text ends that far inside the label. For
    // a box 100 by 30 the ink starts near 82.3; with a gap of 4 the text ends at 78 and the label
    // at 80.
    const int right = (int) std::floor (arrow.getX() - comboBoxTextToArrow) + border.getRight();
    // The label starts at 1, hence the width of right - 1; in a box too narrow for arrow and gap
    // it becomes 0 and not negative.
    label.setBounds (1, 1, jmax (0, right - 1), box.getHeight() - 2);
    label.setBorderSize (border);
    label.setFont (getComboBoxFont (box));
}

Font QZ_theme::getLabelFont (Label& label)
{
    // While the label is edited, its own font applies, whatever size the shown text was fitted to.
    if (! textFitsItsLabel (label) || label.isBeingEdited())
        return label.getFont();
    const auto set = labelTextLines (label);
    return set.fits ? set.font : label.getFont();
}

bool QZ_theme::textFitsItsLabel (Label& label)
{
    // one line of text in a label lower than three of its lines; a paragraph
    // and a text with line breaks of its own keep the label's font
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // With a font of 18, an area 53 high is still fitted and one 54 high counts as a paragraph.
    // This looks at the label's shape only; whether the text has room is told by `fits`.
    return label.getWidth() > 0 && ! label.getText().containsChar ('\n') && (float) area.getHeight() < 3.0f * label.getFont().getHeight();
}

TextFit::Lines QZ_theme::labelTextLines (Label& label)
{
    // a text wider than its label is set smaller, or on two lines
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // Starts from the font stored in the label and must not ask `getLabelFont`, which calls this
    // function.
    return TextFit::fit (label.getFont(), label.getText(), (float) area.getWidth(), (float) area.getHeight());
}

PopupMenu::Options QZ_theme::getOptionsForComboBoxPopupMenu (ComboBox& box, Label& label)
{
    return LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label);
}

void QZ_theme::drawLabel (Graphics& g, Label& label)
{
    const auto bounds = label.getLocalBounds().toFloat();

    g.setColour (label.findColour (Label::backgroundColourId));
    g.fillRoundedRectangle (bounds, 7.0f);

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        // A label that is not to be fitted gets empty lines, which leads it to the framework's
        // text below.
        const auto set = textFitsItsLabel (label) ? labelTextLines (label) : TextFit::Lines {};
        if (set.fits)
        {
            TextFit::draw (g, set, textArea.toFloat(), label.getJustificationType());
        }
        else
        {
            // a paragraph, or a text with no room even at the floor: the framework's fitted text in the label's own font
            const auto font = label.getFont();
            g.setFont (font);
            // As many lines as the area holds at the font's height, and at least one: 100 / 18
            // gives 5, and an area lower than the font still gives 1.
            g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                              jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                              label.getMinimumHorizontalScale());
        }

        g.setColour (label.findColour (Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        // While the label is edited, only background and outline are painted here; the text is
        // left to the editor on top.
        g.setColour (label.findColour (Label::outlineColourId));
    }

    g.drawRoundedRectangle (bounds, 6.0f, 1.0f);

    keepJustificationWhenEdited (label);
}

//==============================================================================
void QZ_theme::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                 float sliderPos, float minSliderPos, float maxSliderPos,
                                 Slider::SliderStyle style, Slider& slider)
{
    const bool horizontal = isHorizontalStyle (style);
    const bool enabled = slider.isEnabled();

    // The bar styles are two fills and nothing more: no thumb, no pointers. A horizontal bar fills
    // from its left edge to sliderPos, a vertical one from sliderPos down to its bottom: at 30 in
    // a height of 100, the lower 70.
    if (style == Slider::LinearBar || style == Slider::LinearBarVertical)
    {
        g.setColour (slider.findColour (Slider::backgroundColourId));
        g.fillRoundedRectangle (Rectangle<int> (x, y, width, height).toFloat(), 5.0f);

        g.setColour (slider.findColour (Slider::trackColourId));
        g.fillRoundedRectangle (horizontal ? Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                                           : Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos),
                                5.0f);
        return;
    }

    const bool isTwoVal   = style == Slider::TwoValueVertical   || style == Slider::TwoValueHorizontal;
    const bool isThreeVal = style == Slider::ThreeValueVertical || style == Slider::ThreeValueHorizontal;

    // Track style 1 has a fixed thick track; otherwise it is a quarter of the slider's narrow
    // side, at most 6: a horizontal slider 16 high gets 4, one 40 high gets 6.
    const float trackWidth = sliderTrackStyle == 1 ? 14.0f
                                                   : jmin (6.0f, horizontal ? (float) height * 0.25f : (float) width * 0.25f);

    // A vertical track starts at the bottom, since y grows downwards and the values rise towards
    // the top.
    const Point<float> startPoint (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                   horizontal ? (float) y + (float) height * 0.5f : (float) (y + height));
    const Point<float> endPoint (horizontal ? (float) (x + width) : startPoint.x,
                                 horizontal ? startPoint.y : (float) y);

    const PathStrokeType stroke (trackWidth, PathStrokeType::curved, PathStrokeType::rounded);

    Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (slider.findColour (Slider::backgroundColourId));
    g.strokePath (backgroundTrack, stroke);

    Point<float> minPoint, maxPoint, thumbPoint;

    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : minSliderPos };

        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : sliderPos };

        maxPoint = { horizontal ? maxSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : maxSliderPos };
    }
    else
    {
        minPoint = startPoint;
        maxPoint = { horizontal ? sliderPos : (float) x + (float) width * 0.5f,
                     horizontal ? (float) y + (float) height * 0.5f : sliderPos };
    }

    Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    // The filled part runs from the track's start to the value on a plain slider, from minimum to
    // maximum on a two-value one, and from the minimum to the current value, not to the maximum,
    // on a three-value one.
    valueTrack.lineTo (isThreeVal ? thumbPoint : maxPoint);

    const auto trackColour = slider.findColour (Slider::trackColourId);
    g.setColour (enabled ? trackColour : disabledTrackColour (trackColour));
    g.strokePath (valueTrack, stroke);

    // A two-value slider has no current value to show, so it gets only its two pointers.
    if (! isTwoVal)
    {
        const auto thumb = isThreeVal ? thumbPoint : maxPoint;

        if (sliderTrackStyle == 1)
        {
            const auto box = sliderValueBoxBounds (thumb, slider.getWidth(), slider.getHeight());

            g.setColour (slider.findColour (Slider::thumbColourId).withMultipliedLightness (0.8f));
            g.fillRoundedRectangle (box, 6.9f);

            g.setColour (schemeColour (ColourScheme::highlightedText));
            g.setFont (textFace (regular, 14.0f));
            // The number is taken from the slider's value itself, so an owner's
            // textFromValueFunction does not change what the box shows.
            g.drawText (String (slider.getValue(), 0), box, Justification::centred, true);
        }
        else
        {
            const auto thumbColour = slider.findColour (Slider::thumbColourId);
            // The radius the framework reports is used as the circle's full width: 12 gives a
            // circle reaching 6 pixels to each side of the thumb's point.
            const auto diameter = (float) getSliderThumbRadius (slider);

            g.setColour (enabled ? thumbColour : disabledTrackColour (thumbColour));
            g.fillEllipse (Rectangle<float> (diameter, diameter).withCentre (thumb));
        }
    }

    if (isTwoVal || isThreeVal)
    {
        const auto sr = jmin (trackWidth, (horizontal ? (float) height : (float) width) * 0.4f);
        const auto pointerColour = slider.findColour (Slider::thumbColourId);

        // The last argument turns the pointer in quarter turns, so the two face the track from
        // opposite sides: the minimum from above or from the left, the maximum from below or from
        // the right. The limits keep them inside the slider: at a height of 40 and a track of 6,
        // they are 12 high and start at 8 and at 20.
        if (horizontal)
        {
            drawPointer (g, minSliderPos - sr,
                         jmax (0.0f, (float) y + (float) height * 0.5f - trackWidth * 2.0f),
                         trackWidth * 2.0f, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth,
                         jmin ((float) (y + height) - trackWidth * 2.0f, (float) y + (float) height * 0.5f),
                         trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            drawPointer (g, jmax (0.0f, (float) x + (float) width * 0.5f - trackWidth * 2.0f),
                         minSliderPos - trackWidth,
                         trackWidth * 2.0f, pointerColour, 1);
            drawPointer (g, jmin ((float) (x + width) - trackWidth * 2.0f, (float) x + (float) width * 0.5f),
                         maxSliderPos - sr,
                         trackWidth * 2.0f, pointerColour, 3);
        }
    }
}

// The framework's label, restyled; the caller takes ownership of it.
Label* QZ_theme::createSliderTextBox (Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);

    if (slider.getSliderStyle() == Slider::LinearBar)
    {
        label->setColour (Label::textColourId, Colour (0xffefe9db));
        // On a bar the label lies over the slider itself, so it opens for editing on a double
        // click only; text typed is kept when the focus leaves.
        label->setEditable (false, true, false);
    }

    keepJustificationWhenEdited (*label);
    label->setFont (textFace (sliderTextBoxStyle == 1 ? bold : regular, 17.0f));
    label->setColour (Label::backgroundWhenEditingColourId, Colours::white);
    label->setJustificationType (Justification::centred);
    return label;
}

void QZ_theme::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    LookAndFeel_V4::drawTooltip (g, text, width, height);
}

// Makes one title bar button for each call, owned by the caller. The type is compared as a whole,
// so several button flags combined, or an unknown one, give a null pointer.
Button* QZ_theme::createDocumentWindowButton (int buttonType)
{
    constexpr float thickness = 0.15f;
    const Colour glyph (0xffffffff);
    Path shape;

    if (buttonType == DocumentWindow::closeButton)
    {
        // The strokes are laid out in a unit square, so the thickness of 0.15 is a share of the
        // glyph's size and not a number of pixels.
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new CustomDocumentWindowButton ("close", glyph, shape, shape);
    }

    if (buttonType == DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new CustomDocumentWindowButton ("minimise", glyph, shape, shape);
    }

    if (buttonType == DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);

        // Only the maximise button has a second shape; close and minimise pass the same one twice.
        // This one is drawn on a scale of its own, with coordinates up to 145.
        Path fullScreen;
        fullScreen.startNewSubPath (45.0f, 100.0f);
        fullScreen.lineTo (0.0f, 100.0f);
        fullScreen.lineTo (0.0f, 0.0f);
        fullScreen.lineTo (100.0f, 0.0f);
        fullScreen.lineTo (100.0f, 45.0f);
        fullScreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // Replaces the path by the outline of its 30 wide stroke; the framework allows the same
        // path as source and target.
        PathStrokeType (30.0f).createStrokedPath (fullScreen, fullScreen);

        return new CustomDocumentWindowButton ("maximise", glyph, shape, fullScreen);
    }

    return nullptr;
}

void QZ_theme::drawTableHeaderColumn (Graphics& g, TableHeaderComponent& header, const String& columnName,
                                      int, int width, int height, bool isMouseOver, bool isMouseDown,
                                      int columnFlags)
{
    const auto highlight = header.findColour (TableHeaderComponent::highlightColourId);

    // Pressed wins over hovered, which shows the same highlight at 0.625 of its opacity.
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    Rectangle<int> area (width, height);
    area.reduce (4, 0);

    if ((columnFlags & (TableHeaderComponent::sortedForwards | TableHeaderComponent::sortedBackwards)) != 0)
    {
        Path sortArrow;
        // The apex lies above the base for a forward sort and below it for a backward one; only
        // its direction matters, as the triangle is scaled to its place afterwards.
        sortArrow.addTriangle (0.0f, 0.0f,
                               0.5f, (columnFlags & TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f,
                               1.0f, 0.0f);

        g.setColour (Colour (0x99000000));
        // The arrow's strip comes off the area before the name is drawn, so the name ends in front
        // of it: a header 28 high gives up 14 pixels, and the arrow gets 10 of them.
        g.fillPath (sortArrow, sortArrow.getTransformToScaleToFit (area.removeFromRight (height / 2).reduced (2).toFloat(), true));
    }

    g.setColour (header.findColour (TableHeaderComponent::textColourId));
    g.setFont (textFace (bold, 18.0f));
    g.drawFittedText (columnName, area, Justification::centredLeft, 1);
}
