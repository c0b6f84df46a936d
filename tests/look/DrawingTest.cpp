// What the theme draws, checked on the pixels of controls rendered into images.
#include <gtest/gtest.h>

#include "look/FontAwesome.h"
#include "look/FontaudioIconHelper.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/ModifiedBubbleTheme.h"
#include "look/CustomDocumentWindowButton.h"
#include "look/QZ_button.h"
#include "look/QZ_theme.h"
#include "look/SliderValueBox.h"

using namespace juce;

namespace
{
// Paints a component with its children into a new image of its size, with no window needed, so the
// tests can read back exact pixels.
Image render (Component& c, Colour background = Colours::transparentBlack)
{
    // An image needs at least one pixel each way, so a component of size zero still gives a 1 by 1
    // image. The last argument clears it to transparent.
    Image image (Image::ARGB, jmax (1, c.getWidth()), jmax (1, c.getHeight()), true);
    Graphics g (image);
    // The default ground adds nothing, so uncovered pixels keep alpha 0. An opaque colour stands
    // in for a parent that would show through.
    g.fillAll (background);
    // With false the component's own transparency is applied, as it would be on screen.
    c.paintEntireComponent (g, false);
    return image;
}

// The strongest alpha anywhere in the image: 0 if nothing was drawn, 255 if some pixel is fully
// covered. With a transparent fill this measures the text or the arrow alone.
int maxAlpha (const Image& image)
{
    int result = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = jmax (result, (int) image.getPixelAt (x, y).getAlpha());
    return result;
}

// Bounds of the pixels that differ from a plain colour.
Rectangle<int> inkBounds (const Image& image, Colour plain, int tolerance = 40)
{
    // Each differing pixel goes in as a 1 by 1 rectangle, and the bounds of the list are the
    // smallest rectangle round them all.
    RectangleList<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            auto p = image.getPixelAt (x, y);
            // The sum of the four channel differences. On white with tolerance 40, a grey of 241
            // counts (3 x 14 = 42) and one of 242 does not (3 x 13 = 39), so faint smoothing at
            // the edges is left out.
            auto distance = std::abs (p.getRed() - plain.getRed()) + std::abs (p.getGreen() - plain.getGreen())
                          + std::abs (p.getBlue() - plain.getBlue()) + std::abs (p.getAlpha() - plain.getAlpha());
            if (distance > tolerance)
                ink.add ({ x, y, 1, 1 });
        }
    // With no ink this is an empty rectangle at 0, 0. A check on x alone would therefore pass on a
    // blank image, so tests need a check on the size as well.
    return ink.getBounds();
}

// An exact comparison without tolerance. The loops walk the size of the first image, so both must
// have the same size.
bool sameImage (const Image& a, const Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A button with a theme of its own, so that a test can change the theme's settings without
// touching another button. The theme is declared first and so outlives the button, which holds a
// plain pointer to it.
struct ThemedButton
{
    explicit ThemedButton (int scheme, const String& text = {}, const String& id = {}, int w = 120, int h = 30)
        : theme (scheme), button (text)
    {
        // The theme chooses how to draw some buttons by their component ID, so the ID is part of
        // what a test sets up.
        button.setComponentID (id);
        button.setLookAndFeel (&theme);
        button.setSize (w, h);
    }
    // Lets go of the theme before either member is destroyed, since a look and feel must not be in
    // use when it goes.
    ~ThemedButton() { button.setLookAndFeel (nullptr); }

    QZ_theme theme;
    QZ_button button;
};
} // namespace

TEST (ButtonDrawing, FillFollowsTheSchemeAndTheToggleState)
{
    for (int scheme = 1; scheme <= 12; ++scheme)
    {
        ThemedButton b (scheme);
        auto& colours = b.theme.getCurrentColourScheme();

        // The button has no text, and the point is at mid height and 10 pixels in, clear of the
        // outline and the corners, so it shows the plain fill.
        EXPECT_EQ (render (b.button).getPixelAt (10, 15), colours.getUIColour (LookAndFeel_V4::ColourScheme::widgetBackground)) << scheme;

        // The toggle state alone must change the fill, so no click or listener is involved.
        b.button.setToggleState (true, dontSendNotification);
        EXPECT_EQ (render (b.button).getPixelAt (10, 15), colours.getUIColour (LookAndFeel_V4::ColourScheme::highlightedFill)) << scheme;
    }
}

TEST (ButtonDrawing, OwnColoursOfTheButtonWin)
{
    // Colours set on a component come before those of its look and feel, so the scheme's fill must
    // not appear in either toggle state.
    ThemedButton b (7);
    b.button.setColour (TextButton::buttonColourId, Colours::red);
    b.button.setColour (TextButton::buttonOnColourId, Colours::blue);

    EXPECT_EQ (render (b.button).getPixelAt (10, 15), Colours::red);
    b.button.setToggleState (true, dontSendNotification);
    EXPECT_EQ (render (b.button).getPixelAt (10, 15), Colours::blue);

    // a disabled button keeps its fill
    b.button.setEnabled (false);
    // The button is still toggled on, so the colour to keep is the blue one. Disabling fades the
    // text, not the fill.
    EXPECT_EQ (render (b.button).getPixelAt (10, 15), Colours::blue);
}

TEST (ButtonDrawing, OutlineOnlyWithoutConnectedEdges)
{
    // Counts outline pixels. The white fill fails the green limit, and a smoothed edge pixel
    // counts if red covers more than about three quarters of it, as green is then below 60.
    auto countRed = [] (const Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto p = image.getPixelAt (x, y); p.getRed() > 200 && p.getGreen() < 60)
                    ++n;
        return n;
    };

    ThemedButton b (7);
    b.button.setColour (TextButton::buttonColourId, Colours::white);
    b.button.setColour (ComboBox::outlineColourId, Colours::red);
    // The edge of a 120 by 30 button is about 300 pixels long, so 100 leaves room for smoothed
    // pixels that miss the colour limits.
    EXPECT_GT (countRed (render (b.button)), 100);

    // One connected side is enough to drop the outline colour all round. The stroke is then white
    // on white and nothing is counted.
    b.button.setConnectedEdges (Button::ConnectedOnLeft);
    EXPECT_EQ (countRed (render (b.button)), 0) << "connected buttons are stroked in their fill colour";
}

TEST (ButtonDrawing, TextIsHalfAlphaWhenDisabled)
{
    for (auto id : { "connectButton", "tips_Button", "plain" })
    {
        ThemedButton b (7, "MMM", id);
        // With this fill an empty button draws nothing at all, so the highest alpha in the image
        // is that of the text.
        b.button.setColour (TextButton::buttonColourId, Colours::transparentBlack);
        b.button.setColour (TextButton::textColourOffId, Colours::black);

        EXPECT_GE (maxAlpha (render (b.button)), 250) << id;

        Component parent;
        parent.addAndMakeVisible (b.button);
        parent.setEnabled (false);  // a disabled parent disables the text too
        // Half of 255 is 127.5, hence 128, with 2 to spare for rounding. A text faded twice would
        // come out near 64 and fail.
        EXPECT_NEAR (maxAlpha (render (b.button)), 128, 2) << id;
        // The parent does not own the button, which belongs to b, so it is taken out again before
        // both are destroyed.
        parent.removeChildComponent (&b.button);
    }
}

TEST (ButtonDrawing, CentredTextIgnoresTheButtonFont)
{
    ThemedButton b (7, "Connect", "connectButton", 200, 30);
    b.button.setColour (TextButton::buttonColourId, Colours::white);
    b.button.setColour (TextButton::textColourOffId, Colours::black);

    // Kept as the reference for the second rendering below, which differs in nothing but the
    // theme's font style.
    auto regular = render (b.button);
    auto ink = inkBounds (regular, Colours::white);
    // The button is 200 wide, so its middle is at 100. The 2 pixels allow for the blank margins of
    // the first and last letters.
    EXPECT_NEAR (ink.getCentreX(), 100, 2) << "centred horizontally";
    EXPECT_GT (ink.getHeight(), 10) << "Regular at 18";

    b.theme.buttonFontStyle = 2;  // would be the icon font for any other button
    // The images must match to the pixel, so any influence of the font style on this button would
    // show.
    EXPECT_TRUE (sameImage (regular, render (b.button)));
}

TEST (ButtonDrawing, IconLineDrawsTheGlyphEvenWithoutText)
{
    // The text is empty, so whatever is drawn comes from the ID, which makes the theme draw an
    // icon line.
    ThemedButton withIcon (7, {}, "DELETE_4", 40, 30);
    withIcon.button.setColour (TextButton::buttonColourId, Colours::transparentBlack);
    auto ink = inkBounds (render (withIcon.button), Colours::transparentBlack);
    // The height proves that there is ink, because an empty rectangle at x 0 would pass the next
    // check by itself.
    EXPECT_GT (ink.getHeight(), 6);
    EXPECT_LT (ink.getX(), 20);  // the glyph and its two blanks are centred as one line

    ThemedButton plain (7, {}, "plain", 40, 30);
    plain.button.setColour (TextButton::buttonColourId, Colours::transparentBlack);
    // The counterpart: the same size and fill with an ordinary ID leaves the image empty, so the
    // ink above can be nothing but the glyph.
    EXPECT_EQ (maxAlpha (render (plain.button)), 0);
}

// A button whose theme sets an icon font draws the glyph of its text: two
// different icons look different (the text face has neither and would draw
// the same empty box for both).
TEST (ButtonDrawing, IconFontsDrawTheirGlyphs)
{
    const struct { int style; juce::String first, second; } cases[] = {
        { 1, fontaudio::FilterHighpass, fontaudio::FilterLowpass },
        { 2, juce::String::charToString ((juce::juce_wchar) 0xf011), juce::String::charToString ((juce::juce_wchar) 0xf1f8) },
    };
    for (const auto& c : cases)
    {
        ThemedButton first (7, c.first, {}, 40, 30), second (7, c.second, {}, 40, 30);
        // Each button has its own theme, so the style is set on both. It is set after the buttons
        // are made and takes effect when they are painted.
        first.theme.buttonFontStyle = second.theme.buttonFontStyle = c.style;
        // Scheme, size and style are equal, so a difference can come from the glyphs alone.
        EXPECT_FALSE (sameImage (render (first.button), render (second.button))) << "icon font style " << c.style;
    }
}

// A text with line breaks of its own keeps them.
TEST (ButtonDrawing, LineBreaksOfTheTextAreKept)
{
    ThemedButton twoLines (7, "I do not have\nthe files.", {}, 148, 148);
    // The first line of the other text by itself, as a measure for both the height and the width.
    ThemedButton oneLine (7, "I do not have", {}, 148, 148);
    for (auto* b : { &twoLines.button, &oneLine.button })
    {
        b->setColour (TextButton::buttonColourId, Colours::white);
        b->setColour (TextButton::textColourOffId, Colours::black);
    }
    // The image ground is white like the fill, so that pixels the button leaves uncovered are not
    // taken for ink.
    const auto twoInk = inkBounds (render (twoLines.button, Colours::white), Colours::white);
    const auto oneInk = inkBounds (render (oneLine.button, Colours::white), Colours::white);
    EXPECT_GT (twoInk.getHeight(), oneInk.getHeight() + 10) << "two lines";
    // If the break were lost and the words ran on, the line would be wider than the first line
    // alone. One pixel is left for smoothing.
    EXPECT_LE (twoInk.getWidth(), oneInk.getWidth() + 1) << "the first line is the widest";
}

TEST (ButtonDrawing, NoTextInAButtonNarrowerThanItsIndents)
{
    ThemedButton empty (7, {}, {}, 6, 30);
    ThemedButton text (7, "Write", {}, 6, 30);
    // At 6 pixels the indents use up the whole width, so the button with text must look exactly
    // like the empty one.
    EXPECT_TRUE (sameImage (render (empty.button), render (text.button)));

    ThemedButton wider (7, "Write", {}, 12, 30);
    ThemedButton widerEmpty (7, {}, {}, 12, 30);
    // At 12 pixels some room is left and the text shows. The two widths enclose the limit, which
    // proves that the first result is not just text that never appears.
    EXPECT_FALSE (sameImage (render (widerEmpty.button), render (wider.button)));
}

TEST (LabelDrawing, RoundedBackgroundAndJustificationKept)
{
    QZ_theme theme (7);
    Label label ("l", "Dry");
    label.setLookAndFeel (&theme);
    label.setSize (80, 30);
    label.setColour (Label::backgroundColourId, Colours::red);
    label.setColour (Label::outlineColourId, Colours::transparentBlack);

    auto image = render (label);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "corner 7 leaves the corner pixel empty";
    EXPECT_EQ (image.getPixelAt (3, 15), Colours::red);

    bool ownCalled = false;
    // Must be set before the label is painted again: the point is that painting puts the theme's
    // function in its place.
    label.onEditorShow = [&] { ownCalled = true; };
    render (label);
    ASSERT_TRUE (label.onEditorShow != nullptr);

    // Set after the last paint, so the editor can follow it only if the theme's function reads the
    // justification when the editor opens, not when the label is painted.
    label.setJustificationType (Justification::centredRight);
    label.setEditable (true);
    // Opening the editor calls onEditorShow, which is now the theme's function, so the flag of the
    // owner's stays false.
    label.showEditor();
    EXPECT_FALSE (ownCalled) << "the paint replaced the owner's function";
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getCurrentTextEditor()->getJustificationType().getFlags(), Justification::centredRight);
    // Closes the editor and discards its text, so the label is not left in its editing state when
    // it is destroyed.
    label.hideEditor (true);
    label.setLookAndFeel (nullptr);
}

TEST (TextEditorDrawing, FillStyles)
{
    // For each style, whether the scheme's widget colour is expected at the corner and at the
    // centre: 0 fills with the corners left out, 1 fills the whole rectangle, 2 fills nothing.
    struct Row { int style; bool widgetAtCorner, widgetAtCentre; };
    for (auto row : { Row { 0, false, true }, Row { 1, true, true }, Row { 2, false, false } })
    {
        QZ_theme theme (7);
        theme.textEditorFillStyle = row.style;
        TextEditor editor;
        editor.setLookAndFeel (&theme);
        editor.setSize (100, 30);

        // The red ground takes the parent's part: a pixel the editor does not fill stays red
        // instead of transparent.
        auto image = render (editor, Colours::red);
        auto widget = theme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::widgetBackground);
        EXPECT_EQ (image.getPixelAt (0, 0) == widget, row.widgetAtCorner) << row.style;
        EXPECT_EQ (image.getPixelAt (50, 15) == widget, row.widgetAtCentre) << row.style;
        if (! row.widgetAtCentre)
            EXPECT_EQ (image.getPixelAt (50, 15), Colours::red) << "the parent shows through";
        editor.setLookAndFeel (nullptr);
    }
}

TEST (ComboBoxDrawing, ArrowAlphaAndFullWidthText)
{
    QZ_theme theme (7);
    ComboBox box;
    box.setLookAndFeel (&theme);
    box.setSize (120, 30);
    // Background and outline are made invisible, and the box has no text, so all ink measured
    // below belongs to the arrow.
    box.setColour (ComboBox::backgroundColourId, Colours::transparentBlack);
    box.setColour (ComboBox::outlineColourId, Colours::transparentBlack);
    box.setColour (ComboBox::arrowColourId, Colours::black);

    // the arrow is stroked and then filled: alpha 0.9 twice gives 0.99, 0.2 twice 0.36
    EXPECT_NEAR (maxAlpha (render (box)), 252, 3);
    box.setEnabled (false);
    // 0.36 x 255 is about 92, as the second pass adds 0.2 of the remaining 0.8 to the first 0.2.
    // The enabled arrow gives 0.99 x 255, about 252.
    EXPECT_NEAR (maxAlpha (render (box)), 92, 3);

    // the arrow sits about 19 pixels from the right edge
    auto ink = inkBounds (render (box), Colours::transparentBlack, 10);
    // On a width of 120 the ink must lie between x 95 and 110. The low tolerance of 10 is needed
    // because the box is still disabled and its black arrow differs from the ground by 92 at the
    // most.
    EXPECT_GE (ink.getX(), 120 - 25);
    EXPECT_LE (ink.getRight(), 120 - 10);

    ASSERT_GT (box.getNumChildComponents(), 0);
    auto* label = dynamic_cast<Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The width is set to 0 to leave it out of the comparison: the label starts at 1, 1 and is 30
    // - 2 = 28 high. Its usable width is checked below against the arrow.
    EXPECT_EQ (label->getBounds().withWidth (0), Rectangle<int> (1, 1, 0, 28));
    // the text ends at least 4 pixels before the arrow's ink, at every height the boxes have
    for (int h : { 20, 28, 30, 38 })
    {
        // A new size lays out the label again, so the arrow's ink is measured anew for each height
        // before the two are compared.
        box.setSize (120, h);
        ink = inkBounds (render (box), Colours::transparentBlack, 10);
        // The text may run to the label's right edge less its border on that side, so this is the
        // last x it can reach.
        const int textRight = label->getRight() - label->getBorderSize().getRight();
        EXPECT_LE (textRight, ink.getX() - 4) << "height " << h << ": the text stays clear of the arrow";
        // Together with the line above this keeps the gap between 4 and 6 pixels: with ink from x
        // 98 the text must end between 92 and 94.
        EXPECT_GE (textRight, ink.getX() - 6) << "height " << h << ": and takes the room there is";
    }
    // Read after the last round, at height 38, so the font does not grow with the box.
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 18.0f);
    box.setLookAndFeel (nullptr);
}

TEST (PopupMenuDrawing, TextMayReachTheRightEdge)
{
    QZ_theme theme (7);
    Image image (Image::ARGB, 100, 24, true);
    {
        // The inner block ends the drawing context before the pixels are read.
        Graphics g (image);
        const Colour black (Colours::black);
        // "M" is the shortcut text, which is drawn right-aligned, so the right end of all ink is
        // its end. Stopping 3 pixels earlier would give 94 - 3 = 91, which the check below just
        // refuses.
        theme.drawPopupMenuItem (g, { 0, 0, 100, 24 }, false, true, false, false, false,
                                 "Copy", "M", nullptr, &black);
    }
    // the item area less 1 and 5 pixels: right-aligned text reaches x = 94 (the framework stops 3 pixels earlier)
    EXPECT_GT (inkBounds (image, Colours::transparentBlack).getRight(), 91);
}

TEST (SliderDrawing, BarSliderShowsBackgroundAtItsMinimum)
{
    QZ_theme theme (7);
    Slider slider (Slider::LinearBar, Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setRange (0.0, 10.0);
    slider.setValue (0.0);
    slider.setSize (100, 24);
    slider.setColour (Slider::backgroundColourId, Colours::red);
    slider.setColour (Slider::trackColourId, Colours::blue);
    slider.setColour (Slider::textBoxOutlineColourId, Colours::transparentBlack);

    // the bar fills the slider less one pixel all round
    auto image = render (slider);
    // At the minimum the bar has no length, so the middle shows the background colour.
    EXPECT_EQ (image.getPixelAt (50, 12), Colours::red);
    // Row 1 is the first row inside the one-pixel margin, where an outline would show instead of
    // red.
    EXPECT_EQ (image.getPixelAt (50, 1), Colours::red) << "no outline at the edge";
    EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 100) << "rounded corners";

    slider.setValue (10.0);
    image = render (slider);
    // At the maximum the bar covers the middle, which shows that the red above came from the value
    // and not from a bar that is never drawn.
    EXPECT_EQ (image.getPixelAt (50, 12), Colours::blue);
    slider.setLookAndFeel (nullptr);
}

TEST (SliderDrawing, WideTrackValueBoxStaysInside)
{
    QZ_theme theme (7);
    // Style 1 is the wide track that carries the value in a box on the slider itself.
    theme.sliderTrackStyle = 1;
    Slider slider (Slider::LinearHorizontal, Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setRange (0.0, 1.0);
    slider.setSize (200, 20);
    // Background and track are invisible, so a pixel with the box colour can come from the value
    // box alone.
    slider.setColour (Slider::backgroundColourId, Colours::transparentBlack);
    slider.setColour (Slider::trackColourId, Colours::transparentBlack);
    slider.setColour (Slider::thumbColourId, Colours::green);

    const auto boxColour = Colours::green.withMultipliedLightness (0.8f);

    for (double value : { 0.0, 1.0 })
    {
        slider.setValue (value);
        auto image = render (slider);
        // Pixel 4 from the left and its mirror image, 199 - 4 = 195. At both ends of the range the
        // box must still cover these, with its plain ground beside the text.
        const int x = value == 0.0 ? 4 : 195;
        EXPECT_EQ (image.getPixelAt (x, 10), boxColour) << "value box at " << value;
    }
    slider.setLookAndFeel (nullptr);
}

TEST (SliderDrawing, ValueBoxShowsTheRawValueInItsOwnColour)
{
    QZ_theme theme (7);
    theme.sliderTrackStyle = 1;

    // Renders a slider and returns the image with the bounds of its value box. The switches choose
    // whether the slider has its own text format and whether its parent is enabled.
    auto renderAt = [&theme] (double value, bool formatted, bool enabled)
    {
        Component parent;
        Slider slider (Slider::LinearHorizontal, Slider::NoTextBox);
        parent.addAndMakeVisible (slider);
        slider.setLookAndFeel (&theme);
        slider.setRange (0.0, 100.0);
        slider.setSize (200, 20);
        slider.setColour (Slider::backgroundColourId, Colours::transparentBlack);
        slider.setColour (Slider::trackColourId, Colours::transparentBlack);
        slider.setColour (Slider::thumbColourId, Colours::green);

        if (formatted)
        {
            // Three ways to change the slider's own text. The box shows the raw value, so none of
            // them may alter a pixel.
            slider.textFromValueFunction = [] (double) { return String ("X"); };
            slider.setTextValueSuffix (" ms");
            slider.setNumDecimalPlacesToDisplay (3);
        }

        slider.setValue (value);
        parent.setEnabled (enabled);
        auto image = render (slider);
        // The box is found from the value's position along the track and the middle of the height,
        // 20 / 2 = 10.
        auto box = sliderValueBoxBounds ({ (float) slider.getPositionOfValue (value), 10.0f }, 200, 20);
        // The theme lives on between calls while the slider ends here, so the slider lets go of it
        // first.
        slider.setLookAndFeel (nullptr);
        return std::make_pair (image, box);
    };

    auto [raw, box] = renderAt (12.5, false, true);
    EXPECT_TRUE (sameImage (raw, renderAt (12.5, true, true).first)) << "not the slider's own text";
    EXPECT_FALSE (sameImage (raw, renderAt (12.0, false, true).first)) << "the decimals are shown";

    const auto boxColour = Colours::green.withMultipliedLightness (0.8f);
    // One pixel inside the left edge at mid height, where the box shows its ground and not a
    // digit.
    const auto edge = Point<int> ((int) box.getX() + 1, (int) box.getCentreY());
    EXPECT_EQ (raw.getPixelAt (edge.x, edge.y), boxColour);
    // Unlike the track, which turns paler when disabled, the box keeps its colour.
    EXPECT_EQ (renderAt (12.5, false, false).first.getPixelAt (edge.x, edge.y), boxColour) << "disabled keeps the colour";

    // the text is in the scheme's highlighted text colour
    const auto textColour = theme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::highlightedText);
    bool textSeen = false;
    for (int x = (int) box.getX(); x < (int) box.getRight(); ++x)
        for (int y = (int) box.getY(); y < (int) box.getBottom(); ++y)
            textSeen = textSeen || raw.getPixelAt (x, y) == textColour;
    EXPECT_TRUE (textSeen);
}

TEST (TextLayoutHelper, RunsOfDifferentSizesShareTheBaseline)
{
    AttributedString text;
    text.append ("H", makeFont (getFontForWeight (1), 40.0f), Colours::black);
    text.append ("H", makeFont (getFontForWeight (1), 14.0f), Colours::black);
    text.setJustification (Justification::topLeft);

    // The width of 200 is ample for both letters, so they stay on one line, where the two fonts
    // make two runs.
    auto layout = makeTextLayout (text, 200.0f);
    ASSERT_EQ (layout.getNumLines(), 1);
    auto& line = layout.getLine (0);
    ASSERT_EQ (line.runs.size(), 2);

    Image image (Image::ARGB, 200, 60, true);
    {
        Graphics g (image);
        layout.draw (g, { 0.0f, 0.0f, 200.0f, 60.0f });
    }

    // the lowest ink row of each letter
    auto bottomOf = [&] (const TextLayout::Run& run)
    {
        const auto& glyph = run.glyphs.getReference (0);
        // The glyph's anchor is relative to the origin of the line, so the sum gives its columns
        // in the image, which separate the two letters.
        const int x0 = (int) (line.lineOrigin.x + glyph.anchor.x), x1 = x0 + (int) glyph.width;
        int bottom = -1;
        // Rows are scanned downwards and each hit overwrites the last, so the lowest row with ink
        // remains, or -1 if there is none.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    bottom = y;
        return bottom;
    };

    // An H stands flat on the baseline, so its lowest row marks it. Runs aligned by their tops
    // would be many pixels apart at sizes 40 and 14.
    EXPECT_NEAR (bottomOf (*line.runs[0]), bottomOf (*line.runs[1]), 1);
    // The height of a single line is its ascent and descent and no extra leading.
    EXPECT_NEAR (layout.getHeight(), line.ascent + line.descent, 0.01f);
}

TEST (SliderDrawing, DisabledTrackIsPalerAndGreyer)
{
    QZ_theme theme (7);
    Component parent;
    Slider slider (Slider::LinearHorizontal, Slider::NoTextBox);
    parent.addAndMakeVisible (slider);
    slider.setLookAndFeel (&theme);
    slider.setRange (0.0, 10.0);
    // At the maximum the coloured track covers x 60, where both pixels below are taken.
    slider.setValue (10.0);
    slider.setSize (200, 24);
    slider.setColour (Slider::backgroundColourId, Colours::transparentBlack);
    const Colour track (0xff004661);
    slider.setColour (Slider::trackColourId, track);

    EXPECT_EQ (render (slider).getPixelAt (60, 12), track);
    parent.setEnabled (false);
    // Lightness first, then saturation: the two steps do not simply swap, and the comparison is
    // exact.
    EXPECT_EQ (render (slider).getPixelAt (60, 12),
               track.withMultipliedLightness (1.4f).withMultipliedSaturation (0.3f));
    slider.setLookAndFeel (nullptr);
}

TEST (SliderDrawing, TextBoxFontAndEditing)
{
    QZ_theme theme (7);
    Slider bar (Slider::LinearBar, Slider::TextBoxBelow);
    bar.setLookAndFeel (&theme);
    bar.setSize (100, 24);

    // Setting the look and feel makes the slider build its text box anew, so the box is fetched
    // after that.
    auto* box = dynamic_cast<Label*> (bar.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isEditableOnSingleClick());
    // On a bar the box lies over the area that is dragged, so a single click must stay free for
    // changing the value.
    EXPECT_TRUE (box->isEditableOnDoubleClick());
    EXPECT_EQ (box->findColour (Label::textColourId), Colour (0xffefe9db));
    EXPECT_EQ (box->findColour (Label::backgroundWhenEditingColourId), Colours::white);
    // Comparing typeface pointers shows that the very same face is used, not just one with an
    // equal name.
    EXPECT_EQ (box->getFont().getTypefacePtr(), getFontForWeight (1).getTypefacePtr());
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 17.0f);
    bar.setLookAndFeel (nullptr);

    // Set before the slider gets the theme, because the text box is built at that moment.
    theme.sliderTextBoxStyle = 1;
    Slider plain (Slider::LinearHorizontal, Slider::TextBoxRight);
    plain.setLookAndFeel (&theme);
    box = dynamic_cast<Label*> (plain.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getFont().getTypefacePtr(), getFontForWeight (3).getTypefacePtr());
    EXPECT_TRUE (box->isEditableOnSingleClick()) << "only bar sliders wait for a double click";
    plain.setLookAndFeel (nullptr);
}

TEST (TitleBarButtons, TypesAndNull)
{
    QZ_theme theme (7);
    struct Row { int type; const char* name; };
    for (auto row : { Row { DocumentWindow::closeButton, "close" }, Row { DocumentWindow::minimiseButton, "minimise" },
                      Row { DocumentWindow::maximiseButton, "maximise" } })
    {
        // The caller owns the button the theme creates.
        std::unique_ptr<Button> button (theme.createDocumentWindowButton (row.type));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getName(), row.name);

        // outside a window: grey ground, white glyph
        button->setSize (24, 24);
        auto image = render (*button);
        EXPECT_EQ (image.getPixelAt (0, 0), Colours::grey);
        EXPECT_GT (image.getPixelAt (12, 12).getBrightness(), 0.8f) << row.name;
    }

    // The types are single bits, 1, 2 and 4, so 3 is two buttons at once and no type of its own.
    EXPECT_EQ (theme.createDocumentWindowButton (3), nullptr);

    // inside a window of the theme: the scheme's widget background; hovered, a white
    // square with the glyph in that background
    DocumentWindow window ("w", Colours::black, DocumentWindow::allButtons, false);
    // With the platform's title bar the window would have no buttons of its own to fetch.
    window.setUsingNativeTitleBar (false);
    window.setLookAndFeel (&theme);
    window.setBounds (0, 0, 300, 100);
    // Fetched after the theme is set, since the window then makes its buttons anew. The cast shows
    // that they are the theme's.
    auto* close = dynamic_cast<CustomDocumentWindowButton*> (window.getCloseButton());
    ASSERT_NE (close, nullptr);
    ASSERT_GT (close->getHeight(), 10);
    close->setEnabled (true);  // the window disables its buttons while it is not the active window

    const auto widget = theme.getCurrentColourScheme().getUIColour (LookAndFeel_V4::ColourScheme::widgetBackground);
    const auto centre = close->getLocalBounds().getCentre();
    EXPECT_EQ (render (*close).getPixelAt (0, 0), widget);

    Image hovered (Image::ARGB, close->getWidth(), close->getHeight(), true);
    {
        Graphics g (hovered);
        // Painted directly with the highlighted flag set, as no mouse is over the button in a
        // test.
        close->paintButton (g, true, false);
    }
    EXPECT_EQ (hovered.getPixelAt (0, 0), Colours::white);
    EXPECT_EQ (hovered.getPixelAt (centre.x, centre.y), widget);
    window.setLookAndFeel (nullptr);
}

TEST (TableHeaderDrawing, BoldNamesWhateverTheHeight)
{
    QZ_theme theme (7);
    TableHeaderComponent header;
    header.setLookAndFeel (&theme);
    header.addColumn ("Title", 1, 120);
    // A font of half the header's height would be 8 pixels here, and its letters could not reach
    // the 11 pixels asked for below.
    header.setSize (120, 16);
    header.setColour (TableHeaderComponent::backgroundColourId, Colours::white);
    header.setColour (TableHeaderComponent::outlineColourId, Colours::white);
    header.setColour (TableHeaderComponent::textColourId, Colours::black);

    // On white a tolerance of 200 counts greys darker than 189 (3 x 67 = 201), so faint smoothing
    // cannot add to the height. Ground and outline are white and do not count.
    auto ink = inkBounds (render (header, Colours::white), Colours::white, 200);
    EXPECT_GE (ink.getHeight(), 11) << "cap height of the 18-pixel face, not the header's half height";
    header.setLookAndFeel (nullptr);
}

namespace
{
// The least a bubble needs to exist. It paints no content, so the shape drawn by the theme is all
// there is to see.
struct Bubble : public BubbleComponent
{
    void getContentSize (int& w, int& h) override { w = h = 10; }
    void paintContent (Graphics&, int, int) override {}
};
} // namespace

TEST (BubbleDrawing, OnlyInsideItsBody)
{
    ModifiedBubbleTheme theme;
    Bubble bubble;
    bubble.setColour (BubbleComponent::backgroundColourId, Colours::red);

    const Rectangle<float> body (20.0f, 20.0f, 60.0f, 30.0f);
    // Tips above, to the left and diagonally below the body: an arrow towards any of them would
    // leave ink outside it.
    for (auto tip : { Point<float> (50.0f, 2.0f), Point<float> (2.0f, 35.0f), Point<float> (95.0f, 95.0f) })
    {
        Image image (Image::ARGB, 100, 100, true);
        {
            Graphics g (image);
            theme.drawBubble (g, bubble, tip, body);
        }

        EXPECT_EQ (image.getPixelAt (50, 35), Colours::red);
        // The tolerance is very low so that even a faint shadow or arrow edge would widen the
        // bounds.
        auto ink = inkBounds (image, Colours::transparentBlack, 8);
        EXPECT_EQ (ink, Rectangle<int> (20, 20, 60, 30)) << "tip " << tip.toString();
    }

    // A default font asks for no bold, so the style comes from the theme's own choice of face.
    EXPECT_EQ (theme.getTypefaceForFont (Font())->getStyle(), "Bold");
}
