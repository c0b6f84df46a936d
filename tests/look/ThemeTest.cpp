// Colour schemes, colour ids and the theme's pure drawing rules.
#include <gtest/gtest.h>

#include "look/ButtonTextRules.h"
#include "look/FontRegistry.h"
#include "look/QZ_theme.h"
#include "look/SliderValueBox.h"
#include "look/ThemeColourSchemes.h"

using juce::uint32;
using Scheme = juce::LookAndFeel_V4::ColourScheme;

namespace
{
// One scheme as it should be: the palette as 0xAARRGGBB and the colour behind marked text. It is
// written out here and not taken from the theme, so a colour changed by accident fails.
struct SchemeRow
{
    int number;
    uint32 colours[9];  // in the framework's order of the scheme's colours
    // Kept as a value of its own because it does not follow from the window background: schemes 10
    // and 11 share 0xffefe9db there, yet 10 marks in white and 11 in black.
    bool blackHighlight;
};

const SchemeRow schemeTable[] = {
    { 1,  { 0xffefe9db, 0xffe0d5bf, 0xffefe9db, 0x00efe9db, 0xff121212, 0xff004661, 0xffefe9db, 0xff004661, 0xff121212 }, false },
    { 2,  { 0xff58454e, 0xff46373e, 0xff46373e, 0x00282828, 0xffefe9db, 0xffefe9db, 0xff58454e, 0xffefe9db, 0xffefe9db }, true },
    { 3,  { 0xff004059, 0xff004661, 0xff004661, 0x00282828, 0xd9ffffff, 0xffd8d8d8, 0xff002033, 0xffefe9db, 0xffefe9db }, true },
    { 4,  { 0xffefe9db, 0xffe0d5bf, 0xffefe9db, 0x00efe9db, 0xff121212, 0xff1d1f3e, 0xffefe9db, 0xff1d1f3e, 0xff121212 }, false },
    { 5,  { 0xffefe9db, 0xffe8dfcb, 0xffefe9db, 0x00efe9db, 0xff231c1f, 0xff58454e, 0xffefe9db, 0xff58454e, 0xff58454e }, false },
    { 6,  { 0xffefe9db, 0xffe8dfcb, 0xffefe9db, 0x00efe9db, 0xff231c1f, 0xff004661, 0xffefe9db, 0xff004661, 0xff004661 }, false },
    { 7,  { 0xffefe9db, 0xffe8dfcb, 0xffefe9db, 0x00efe9db, 0xff231c1f, 0xff2c2c2c, 0xffefe9db, 0xff2c2c2c, 0xff2c2c2c }, false },
    { 8,  { 0xff121212, 0xff2a2a2a, 0xff2c2c2c, 0x00efe9db, 0xffefe9db, 0xff2c2c2c, 0xff2c2c2c, 0xffefe9db, 0xffefe9db }, true },
    { 9,  { 0xffefe9db, 0xffe8dfcb, 0xffefe9db, 0x00efe9db, 0xff001c27, 0xff004661, 0xffefe9db, 0xff004661, 0xff004661 }, false },
    { 10, { 0xffefe9db, 0xffe8dfcb, 0xffefe9db, 0x00efe9db, 0xff4c2001, 0xffbe5103, 0xffefe9db, 0xffbe5103, 0xffbe5103 }, false },
    { 11, { 0xffefe9db, 0xffe8dfcb, 0xffefe9db, 0x00efe9db, 0xff58454e, 0xffa0994d, 0xffefe9db, 0xffa0994d, 0xffa0994d }, true },
    { 12, { 0xffefe9db, 0xffe8dfcb, 0xffefe9db, 0x00efe9db, 0xff58454e, 0xff449183, 0xffefe9db, 0xff449183, 0xff449183 }, true },
};

// Gives all eight hex digits, alpha first, so a failure prints readable colours and two fully
// transparent ones still differ if their rgb parts do: 00EFE9DB is not 00282828.
juce::String hex (juce::Colour c) { return c.toDisplayString (true); }
} // namespace

TEST (Theme, EverySchemeHasItsColoursAndColourIds)
{
    for (const auto& row : schemeTable)
    {
        SCOPED_TRACE (row.number);
        QZ_theme theme (row.number);
        auto& scheme = theme.getCurrentColourScheme();

        for (int i = 0; i < Scheme::numColours; ++i)
            EXPECT_EQ (hex (scheme.getUIColour ((Scheme::UIColour) i)), hex (juce::Colour (row.colours[i]))) << "colour " << i;

        EXPECT_EQ (scheme.getUIColour (Scheme::outline).getAlpha(), 0) << "outlines are invisible";

        // The checks below tie colour ids to two palette entries: the alert window to the window
        // background, marked or edited text to the highlighted fill. In scheme 8 these are
        // 0xff121212 and 0xffefe9db.
        const juce::Colour windowBackground (row.colours[Scheme::windowBackground]);
        const juce::Colour highlightedFill (row.colours[Scheme::highlightedFill]);
        EXPECT_EQ (theme.findColour (juce::AlertWindow::backgroundColourId), windowBackground);
        EXPECT_EQ (theme.findColour (juce::TextEditor::highlightedTextColourId), highlightedFill);
        EXPECT_EQ (theme.findColour (juce::Label::textWhenEditingColourId), highlightedFill);
        EXPECT_EQ (theme.findColour (juce::TextEditor::highlightColourId),
                   row.blackHighlight ? juce::Colours::black : juce::Colours::white);

        // the framework's own ids follow the scheme (a text button's fill, for one)
        EXPECT_EQ (theme.findColour (juce::TextButton::buttonColourId), juce::Colour (row.colours[Scheme::widgetBackground]));
    }
}

TEST (Theme, SchemeNumbersOutsideTheRangeGiveTheDefaultScheme)
{
    // Values just below and just above 1 to 12, and a negative one. Each has to yield the whole
    // palette of scheme 7, so a number without a scheme still gives a complete theme.
    for (int number : { 0, 13, -4 })
        EXPECT_TRUE (colourSchemeForNumber (number) == colourSchemeForNumber (7)) << number;
}

TEST (Theme, TwoThemesOfOneSchemeAreIndependent)
{
    QZ_theme a (9), b (9);
    EXPECT_TRUE (a.getCurrentColourScheme() == b.getCurrentColourScheme());

    a.buttonFontStyle = 2;
    // A colour set on a look and feel is kept in that object, ahead of what the palette gave it,
    // so b must still answer with the label colour of scheme 9.
    a.setColour (juce::Label::textColourId, juce::Colours::red);
    EXPECT_EQ (b.buttonFontStyle, 0);
    EXPECT_NE (b.findColour (juce::Label::textColourId), juce::Colours::red);
    EXPECT_EQ (a.textEditorFillStyle + a.sliderTextBoxStyle + a.sliderTrackStyle, 0);
}

TEST (Theme, DefaultFontsUseTheTextFaceWhileAThemeIsTheDefault)
{
    QZ_theme theme (7);
    // The default font's face is resolved through the default look and feel, so the theme has to
    // be installed before a font is asked for its typeface.
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);

    EXPECT_EQ (theme.getAlertWindowFont().getTypefacePtr()->getName(), "Barlow");
    EXPECT_FLOAT_EQ (theme.getAlertWindowFont().getHeight(), 14.0f);

    {
        // Its destructor runs at the closing brace and takes away the default that the other theme
        // had set, so the font checks above have to come before this block.
        QZ_theme other (3);  // not the default; going away still resets the default
    }

    EXPECT_EQ (dynamic_cast<QZ_theme*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_NE (juce::Font().getTypefacePtr()->getName(), "Barlow");
}

TEST (Theme, FontsOfTheTextControls)
{
    QZ_theme theme (7);
    juce::ComboBox box;
    juce::TextButton button;

    struct Row { const char* what; juce::Font font; FontWeight weight; float height; };
    // The fonts are fetched as the table is built, with buttonFontStyle still at 0, so the style
    // changes further down do not touch these rows. The two button rows show the limit on the
    // height: 18 on a button 30 high, but 12 on one 12 high.
    const Row rows[] = {
        { "alert title",   theme.getAlertWindowTitleFont(),         3, 18.0f },
        { "alert message", theme.getAlertWindowMessageFont(),       1, 18.0f },
        { "popup menu",    theme.getPopupMenuFont(),                1, 19.0f },
        { "combo box",     theme.getComboBoxFont (box),             1, 18.0f },
        { "button 30",     theme.getTextButtonFont (button, 30),    1, 18.0f },
        { "button 12",     theme.getTextButtonFont (button, 12),    1, 12.0f },
    };

    for (const auto& row : rows)
    {
        // Compares typeface objects by address, so the theme has to hand out the very typeface
        // that getFontForWeight gives for the weight; a second copy of the same face would fail.
        EXPECT_EQ (row.font.getTypefacePtr(), getFontForWeight (row.weight).getTypefacePtr()) << row.what;
        EXPECT_FLOAT_EQ (row.font.getHeight(), row.height) << row.what;
    }

    EXPECT_EQ (theme.getAlertWindowButtonHeight(), 40);

    theme.buttonFontStyle = 2;
    EXPECT_EQ (theme.getTextButtonFont (button, 30).getTypefacePtr(), theme.fontAwesomeIcons->getIconFont().getTypefacePtr());
    EXPECT_FLOAT_EQ (theme.getTextButtonFont (button, 30).getHeight(), 15.0f);

    // Style 1 takes the other icon face but keeps the limits of plain text: 18 on a button 30
    // high, and the button's own height when that is 16. Style 2 gave 15 at 30.
    theme.buttonFontStyle = 1;
    EXPECT_EQ (theme.getTextButtonFont (button, 30).getTypefacePtr(), theme.fontaudioIcons->getIconFont().getTypefacePtr());
    EXPECT_FLOAT_EQ (theme.getTextButtonFont (button, 30).getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (theme.getTextButtonFont (button, 16).getHeight(), 16.0f);
}

TEST (ButtonTextRules, ComponentIdChoosesTheDrawing)
{
    using Kind = ButtonTextDrawing::Kind;
    struct Row { const char* id; Kind kind; juce::juce_wchar glyph; float height; };

    // Some ids match on a part, as DELETE_12 and EDIT_3 do with their numbers, so the order of the
    // tests decides when two parts occur: ID_IMPORT_import_ gets the glyph of ID_IMPORT, 0xf067,
    // and not the 0xf063 of import_Button. Reordering the tests can change such rows.
    const Row rows[] = {
        { "dspXIndicator_Button", Kind::iconLine,    0xf011, 14.0f },
        { "dspYIndicator_Button", Kind::iconLine,    0xf011, 14.0f },
        { "connectButton",        Kind::centredText, 0,      0.0f },
        { "confirmButton",        Kind::centredText, 0,      0.0f },
        { "connectButton2",       Kind::plainText,   0,      0.0f },   // exact comparison
        { "DELETE_12",            Kind::iconLine,    0xf1f8, 14.0f },
        { "EDIT_3",               Kind::iconLine,    0xf040, 14.0f },
        { "EDIT_REFRESH",         Kind::iconLine,    0xf040, 14.0f },  // EDIT is tested before REFRESH
        { "ID_REFRESH",           Kind::iconLine,    0xf021, 14.0f },
        { "ID_IMPORT",            Kind::iconLine,    0xf067, 14.0f },
        { "ID_IMPORT_import_",    Kind::iconLine,    0xf067, 14.0f },
        { "ID_CLOSE",             Kind::iconLine,    0xf00d, 14.0f },
        { "ID_FOLDER",            Kind::iconLine,    0xf07c, 14.0f },
        { "import_Button",        Kind::iconLine,    0xf063, 12.0f },
        { "Import_Button",        Kind::plainText,   0,      0.0f },   // case matters
        { "export_Button",        Kind::iconLine,    0xf062, 12.0f },
        { "tips_Button",          Kind::iconLine,    0xf05a, 14.0f },
        { "moreButton",           Kind::iconLine,    0xf0c9, 14.0f },
        { "edit_1",               Kind::plainText,   0,      0.0f },
        { "",                     Kind::plainText,   0,      0.0f },
    };

    for (const auto& row : rows)
    {
        auto drawing = buttonTextDrawingFor (row.id);
        EXPECT_EQ (drawing.kind, row.kind) << row.id;
        EXPECT_EQ (drawing.glyph, row.glyph) << row.id;
        EXPECT_FLOAT_EQ (drawing.glyphHeight, row.height) << row.id;
    }
}

TEST (ButtonTextRules, IndentsOfThePlainText)
{
    // width, height, font height, connected left, connected right -> left, right, y indent, text width
    struct Row { int w, h; float font; bool left, right; int li, ri, yi, tw; };
    // The first row worked out: the corner is half the shorter side, 15; 2 + 15 / 2 in whole
    // numbers is 9, under the cap of 0.6 x 18, rounded to 11; 100 - 9 - 9 leaves 82. The y indent
    // is 0.3 x the height but at most 4, so a height of 10 gives 3.
    const Row rows[] = {
        { 100, 30, 18.0f, false, false,  9,  9, 4, 82 },  // 2 + corner / 2
        { 100, 10, 10.0f, false, false,  4,  4, 3, 92 },  // 2 + corner / 2
        { 100, 60,  8.0f, false, false,  5,  5, 4, 90 },  // capped by 0.6 x the font height
        { 100, 12, 18.0f, true,  false,  3,  5, 4, 92 },  // connected edge: 2 + corner / 4
        {   6, 30, 18.0f, false, false,  3,  3, 4,  0 },  // narrower than its indents: no text
        {   4, 30, 18.0f, false, false,  3,  3, 4, -2 },
    };

    for (const auto& row : rows)
    {
        auto area = buttonTextAreaFor (row.w, row.h, row.font, row.left, row.right);
        EXPECT_EQ (area.leftIndent, row.li) << row.w << "x" << row.h;
        EXPECT_EQ (area.rightIndent, row.ri) << row.w << "x" << row.h;
        EXPECT_EQ (area.yIndent, row.yi) << row.w << "x" << row.h;
        // Can be 0 or negative: 4 - 3 - 3 is -2. The value is handed on unclamped, so whoever
        // draws has to test for a width above 0.
        EXPECT_EQ (area.textWidth, row.tw) << row.w << "x" << row.h;
    }
}

// The names of one column are set in one size: the largest at which the
// longest still fits (here on two lines), kept clear of the rows around it.
TEST (Theme, AColumnOfButtonsSharesOneTextSize)
{
    QZ_theme theme (7);
    const char* texts[] = { "Tone", "Mod Rate", "Feedback Routing", "LR/Slapback", "Wow & Flutter" };
    // Owns the buttons; column holds plain pointers to them, which stay valid while this vector
    // grows because the buttons themselves do not move.
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<juce::TextButton*> column;
    for (const char* text : texts)
    {
        buttons.push_back (std::make_unique<juce::TextButton> (text));
        buttons.back()->setLookAndFeel (&theme);
        buttons.back()->setSize (94, 28);
        buttons.back()->setVisible (true);
        buttons.back()->getProperties().set (textReservedLeftProperty, 25);
        column.push_back (buttons.back().get());
    }
    juce::TextButton hidden ("Hi");   // a hidden button has no say, and no size of its own is kept on it
    hidden.setLookAndFeel (&theme);
    hidden.setSize (20, 28);
    hidden.setVisible (false);
    column.push_back (&hidden);

    // Measured before the column is evened out, while each button still answers with the size that
    // suits its own text; the shared size is then expected to equal the least of these.
    float smallest = 100.0f;
    for (auto& b : buttons)
        smallest = juce::jmin (smallest, theme.buttonTextLines (*b, 28).font.getHeight());
    ASSERT_LT (smallest, 14.0f) << "the longest name needs two lines here";

    QZ_theme::giveOneTextSize (column);
    for (auto& b : buttons)
    {
        const auto set = theme.buttonTextLines (*b, 28);
        EXPECT_TRUE (set.fits) << b->getButtonText();
        EXPECT_FLOAT_EQ (set.font.getHeight(), smallest) << b->getButtonText();
        EXPECT_FLOAT_EQ (theme.getTextButtonFont (*b, 28).getHeight(), smallest) << b->getButtonText();
        // two lines leave their margins free, so the texts of neighbouring rows stay apart
        EXPECT_LE (set.font.getHeight() * (float) set.lines.size(), 28.0f - 2.0f * QZ_theme::twoLineButtonMargin + (set.lines.size() == 1 ? 1.0f : 0.0f))
            << b->getButtonText();
        EXPECT_NE (set.lines[0], "LR/") << "no short part alone on a line";
    }
    EXPECT_FALSE (hidden.getProperties().contains (textHeightProperty));

    // the long names go: the others grow back
    buttons[1]->setButtonText ("Depth");
    buttons[2]->setButtonText ("Crinkle");
    buttons[3]->setButtonText ("Smear");
    buttons[4]->setButtonText ("Envelope");
    // The visible buttons still carry the height that the first call kept on them. This call has
    // to measure the new names afresh, without that height as a limit, or the column could not
    // grow again.
    QZ_theme::giveOneTextSize (column);
    for (auto& b : buttons)
        EXPECT_GT (theme.buttonTextLines (*b, 28).font.getHeight(), smallest) << b->getButtonText();

    for (auto& b : buttons)
        b->setLookAndFeel (nullptr);
    hidden.setLookAndFeel (nullptr);
}

TEST (SliderValueBox, StaysInsideTheSlider)
{
    struct Row { float px, py; int w, h; float x, y; };
    // The box is 30 x 14, centred on the point and then held inside the slider: for x at 100, 100
    // - 15 = 85 is pulled back to 100 - 30 = 70. In the last row the far limit is 20 - 30 = -10,
    // so the near edge has to win and give 0.
    const Row rows[] = {
        {  50.0f, 10.0f, 100, 20, 35.0f, 3.0f },  // centred on the thumb
        {   0.0f, 10.0f, 100, 20,  0.0f, 3.0f },  // thumb at the left end
        { 100.0f, 10.0f, 100, 20, 70.0f, 3.0f },  // thumb at the right end
        {  50.0f,  0.0f, 100, 20, 35.0f, 0.0f },
        {  50.0f, 20.0f, 100, 20, 35.0f, 6.0f },
        {  10.0f,  5.0f,  20, 10,  0.0f, 0.0f },  // slider smaller than the box: top-left corner
    };

    for (const auto& row : rows)
    {
        auto box = sliderValueBoxBounds ({ row.px, row.py }, row.w, row.h);
        EXPECT_EQ (box, juce::Rectangle<float> (row.x, row.y, 30.0f, 14.0f)) << row.px << "," << row.py;
    }
}
