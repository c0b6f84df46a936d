#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/FontAwesome.h"
#include "look/FontaudioIconHelper.h"
#include "look/TextFit.h"

// The program's look and feel: the framework's fourth-generation look with one
// of twelve colour schemes, the embedded text face as the default sans-serif
// typeface, and the program's own drawing of buttons, menus, combo boxes,
// labels, text editors, alert windows, sliders, tooltips, table headers and
// title-bar buttons. Panels own their themes and attach them to their children.
class QZ_theme : public juce::LookAndFeel_V4
{
public:
    explicit QZ_theme (int scheme);
    ~QZ_theme() override;

    // Drawing variants the owner may set after construction.
    int textEditorFillStyle = 0;  // 0 rounded fill, 1 square fill, other: no fill
    int buttonFontStyle = 0;      // 0 text face, 1 audio-symbol icons, 2 FontAwesome icons
    int sliderTextBoxStyle = 0;   // 1 Bold text box font, other: Regular
    int sliderTrackStyle = 0;     // 1 wide 14-pixel track with a value box, other: framework width

    juce::Font smallIconFont;  // a FontAwesome font for the owner's use
    juce::SharedResourcePointer<fontaudio::IconHelper> fontaudioIcons;
    juce::SharedResourcePointer<FontAwesome> fontAwesomeIcons;

    // buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // the pixels a button's owner keeps free of text at its left edge
    static int reservedLeftOf (const juce::Button&);
    // the width left to the text after an icon glyph (the indicator and icon
    // buttons), and the text's font there
    float iconLineTextRoom (juce::TextButton&);
    juce::Font iconLineTextFont (juce::TextButton&);

    // Whether a button's text is set by the text fit (a plain text in the
    // text face, with no line breaks of its own); where it goes, and its
    // font and lines there.
    bool textFitsItsButton (juce::TextButton&) const;
    juce::Rectangle<float> buttonTextArea (juce::TextButton&, int buttonHeight);
    TextFit::Lines buttonTextLines (juce::TextButton&, int buttonHeight);
    // Two lines of a button's text keep this many pixels free above and below
    // them, so that two-line texts of buttons in neighbouring rows stay apart.
    static constexpr float twoLineButtonMargin = 2.0f;
    // Sets the texts of these buttons (a column of one panel) in one size:
    // the largest at which each visible one fits, on one line or on two.
    static void giveOneTextSize (const std::vector<juce::TextButton*>& column);

    // alert windows
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // text editors
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // menus
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;

    // combo boxes and labels
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    // the ink of a combo box's arrow, stroke and mitres included
    static juce::Rectangle<float> comboBoxArrowInk (int width, int height);
    static constexpr float comboBoxTextToArrow = 4.0f;   // the least room between a choice's text and its arrow
    juce::Font getLabelFont (juce::Label&) override;
    // Whether a label's text is set by the text fit (see textFitsItsLabel's
    // body); its font and lines in the label.
    bool textFitsItsLabel (juce::Label&);
    TextFit::Lines labelTextLines (juce::Label&);
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // sliders, tooltips, table headers, title bar
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    juce::Colour schemeColour (ColourScheme::UIColour which);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_theme)
};
