/*
 * Shows a 25-byte settings block as boxes and sliders and turns their states back into bytes. The
 * constructor creates the controls of all pages at once; changing the page only changes what is
 * visible, so values on hidden pages survive and are collected too. setSettingsData remembers the
 * block it was given, and getSettingsData passes that copy along with each control's state so that
 * untouched bytes can come back unchanged. resetToDefault drops that link to the block read. The
 * Theme box also decides whether page 3 has AUX boxes or painted texts in their place.
 */
#include "settings/QZ_globalSettings.h"

#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QZ_choice.h"
#include "look/QZ_slider.h"
#include "look/QZ_theme.h"

namespace
{
// With these heights row 1 starts at y = 38 + 30 = 68, and the eleventh row ends at 68 + 11 x 38 =
// 486, above the closing buttons at 512. A taller row or a twelfth one has to be checked against
// that.
constexpr float tabBandHeight = 38.0f;
constexpr float headingHeight = 30.0f;
constexpr float rowHeight = 38.0f;
constexpr float labelWidth = 160.0f;

const char* const page2Help =
    "When EXP2 is used with a Control Voltage source it is best to turn \"EXP Display Update\" off to prevent the "
    "display from being preoccupied by the continuous voltage changes on the EXP2 input.";
// This column and page3HelpTexts are drawn side by side and match line by line. The empty line
// after "Patch C" keeps them level when that entry's longer explanation takes two lines, so an
// edit to one text usually needs one in the other.
const char* const page3HelpNames =
    "General Operations:\nBank Down\nBank Up\nNext Patch\nPrev Patch\nPatch C\n\nFavorite Preset\nBypass/Engage\n"
    "Tap Tempo\nDSP-X On/Off\nDSP-Y On/Off\n";
const char* const page3HelpTexts =
    "Scroll down the preset bank.\nScroll up the preset bank.\nLoad the next patch.\nLoad the previous patch.\n"
    "Load patch C, comes in handy when footswitch C/Tap is reserved for tap-tempo.\nInstantly load a favorite "
    "preset.\nBypass or engage the pedal.\nChange tempo by tapping your foot on the button.\nTurn DSP-X on and "
    "off.\nTurn DSP-Y on and off.\n";

// the controls of each page in the order they are shown
const std::vector<int> pageControls[4] = {
    { 0, 1, 2, 3, 6, 7, 4, 5, 12, 14, 13 },
    { 23, 8, 24 },
    { 22, 15 },
    { 9, 10, 11, 16, 17, 18 },
};

juce::Colour schemeColour (const QZ_theme& theme, juce::LookAndFeel_V4::ColourScheme::UIColour which)
{
    // getCurrentColourScheme is not a const method in JUCE, hence the cast; the scheme is only
    // read here.
    return const_cast<QZ_theme&> (theme).getCurrentColourScheme().getUIColour (which);
}

// Items go in by ascending index, because a control's state is the index of its item and not its
// id. The ids may have gaps, so the two must not be mixed up.
void fillChoice (QZ_choice& box, int control)
{
    const auto texts = GlobalSettings_t::itemTexts (control);
    const auto ids = GlobalSettings_t::itemIds (control);
    const auto menus = GlobalSettings_t::subMenus (control);

    if (menus.empty())
    {
        for (int i = 0; i < texts.size(); ++i)
            box.addItem (texts[i], ids[(size_t) i]);
        return;
    }

    // addItem would put everything on the top level of the box, so grouped items are built into
    // sub-menus and hung on the root menu. A menu with firstItem 10 and itemCount 5 takes items
    // 10..14.
    for (const auto& menu : menus)
    {
        juce::PopupMenu sub;
        for (int i = menu.firstItem; i < menu.firstItem + menu.itemCount; ++i)
            sub.addItem (ids[(size_t) i], texts[i]);
        box.getRootMenu()->addSubMenu (menu.heading, sub);
    }
}
} // namespace

QZ_globalSettings::QZ_globalSettings (Parameters_t& sharedRecord) : record (sharedRecord)
{
    theme = std::make_unique<QZ_theme> (7);
    // Components with no look of their own and no parent to inherit one from use the default, so
    // the theme is installed there as well as on the panel. The destructor has to undo both.
    juce::LookAndFeel::setDefaultLookAndFeel (theme.get());
    setLookAndFeel (theme.get());

    auxFunctionList = GlobalSettings_t::auxFunctions();
    scaleTextFromValue_Looper_Volume = [] (double v) { return GlobalSettings_t::looperVolumeText (v); };
    scaleValueFromText_Looper_Volume = [] (const juce::String& t) { return GlobalSettings_t::looperVolumeValue (t); };
    scaleTextFromValue_LCD_Brightness = [] (double v) { return GlobalSettings_t::lcdBrightnessText (v); };
    scaleValueFromText_LCD_Brightness = [] (const juce::String& t) { return GlobalSettings_t::lcdBrightnessValue (t); };

    // The slots of the two sliders stay null. getChoice returns that null, and the rest of the
    // class uses it to tell a slider from a box.
    for (int i = 0; i < GlobalSettings_t::size; ++i)
    {
        if (GlobalSettings_t::controls[i].kind != GlobalSettings_t::Kind::choice)
            continue;
        choices[(size_t) i] = std::make_unique<QZ_choice>();
        fillChoice (*choices[(size_t) i], i);
    }
    for (int i : { GlobalSettings_t::tipControl, GlobalSettings_t::ringControl, GlobalSettings_t::tipRingControl,
                   GlobalSettings_t::themeControl })
        choices[(size_t) i]->addListener (this);
    choices[GlobalSettings_t::favoriteControl]->onChange = [] {};

    // The text functions are set after the range, so updateText is needed to redraw the number
    // with them; otherwise the box could keep the plain value until the slider moves.
    auto makeSlider = [] (double top, std::function<juce::String (double)> toText, std::function<double (const juce::String&)> fromText) {
        auto slider = std::make_unique<QZ_slider>();
        slider->setRange (0.0, top, 1.0);
        slider->setNumDecimalPlacesToDisplay (0);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 28);
        slider->textFromValueFunction = std::move (toText);
        slider->valueFromTextFunction = std::move (fromText);
        slider->updateText();
        return slider;
    };
    // The top values are raw byte values, not the numbers shown: looper volume 18 reads as 18 x 9
    // / 18 + 1 = 10, and brightness 9 reads as 9 + 1 = 10.
    looperVolumeSlider = makeSlider (18.0, scaleTextFromValue_Looper_Volume, scaleValueFromText_Looper_Volume);
    lcdBrightnessSlider = makeSlider (9.0, scaleTextFromValue_LCD_Brightness, scaleValueFromText_LCD_Brightness);

    // The radio group lets one button of the four be on at a time. k counts from 0 while showPage
    // counts pages from 1, hence k + 1.
    for (int k = 0; k < 4; ++k)
    {
        auto& button = pageButtons[(size_t) k];
        button = std::make_unique<juce::TextButton> ("Page " + juce::String (k + 1));
        button->setConnectedEdges (juce::Button::ConnectedOnBottom);
        button->setRadioGroupId (14);
        button->setClickingTogglesState (true);
        button->onClick = [this, k] { showPage (k + 1); };
    }

    saveButton = std::make_unique<juce::TextButton> ("Save config");
    saveButton->setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    saveButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    resetButton = std::make_unique<juce::TextButton> ("Reset to default");
    // each closing button says which it is: the pointer's position decides nothing
    saveButton->onClick = [this] { if (onSend) onSend (Send::save); };
    cancelButton->onClick = [this] { if (onSend) onSend (Send::cancel); };
    resetButton->onClick = [this] { resetToDefault(); };

    // Inserting control i at position i makes the child order equal the byte order, with the
    // buttons following from 25 on. All boxes and both sliders must exist by this point.
    for (int i = 0; i < GlobalSettings_t::size; ++i)
        addAndMakeVisible (getSettingsControl (i), i);
    for (auto& button : pageButtons)
        addAndMakeVisible (*button);
    for (auto* button : { saveButton.get(), cancelButton.get(), resetButton.get() })
        addAndMakeVisible (*button);

    // The controls were all added visible, and those of different pages share the same rows, so
    // one page has to be chosen before the first paint.
    hideAllControls();
    pageButtons[0]->setToggleState (true, juce::sendNotificationSync);
    showPage (1);
}

// The theme is owned by this panel and dies with it, so every reference to it is taken back first.
QZ_globalSettings::~QZ_globalSettings()
{
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    // Another component may have installed its own default since; only this panel's theme is
    // removed. Null makes JUCE return to its built-in look.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == theme.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Gives the control of byte index whatever its kind, and null outside 0..24. The sliders are
// tested first because their slots in choices are empty.
juce::Component* QZ_globalSettings::getSettingsControl (int index) const
{
    if (index == GlobalSettings_t::lcdBrightnessControl)
        return lcdBrightnessSlider.get();
    if (index == GlobalSettings_t::looperVolumeControl)
        return looperVolumeSlider.get();
    return juce::isPositiveAndBelow (index, GlobalSettings_t::size) ? choices[(size_t) index].get() : nullptr;
}

// Null means either a slider's index or one out of range, so a caller that takes null to mean
// "slider" must stay within 0..24.
QZ_choice* QZ_globalSettings::getChoice (int index) const
{
    return juce::isPositiveAndBelow (index, GlobalSettings_t::size) ? choices[(size_t) index].get() : nullptr;
}

// The cast gives null for a box and for an index out of range.
QZ_slider* QZ_globalSettings::getSlider (int index) const
{
    return dynamic_cast<QZ_slider*> (getSettingsControl (index));
}

// A box without a selection reports -1. The index must be 0..24, since the slider branch uses its
// pointer unchecked.
int QZ_globalSettings::controlState (int index) const
{
    if (auto* box = getChoice (index))
        return box->getSelectedItemIndex();
    return (int) getSlider (index)->getValue();
}

//==============================================================================
void QZ_globalSettings::setSettingsData (const uint8_t* block25, juce::NotificationType notification)
{
    // Copies 25 bytes, so block25 must point to at least that many. The marks are set for the
    // whole block and are not cleared when the user moves a control: whether it still shows the
    // state of its byte is judged when the bytes are collected.
    std::copy (block25, block25 + GlobalSettings_t::size, blockAsRead.bytes.begin());
    keepAsRead.fill (true);

    for (int i = 0; i < GlobalSettings_t::size; ++i)
    {
        // For a box with three items, byte 2 selects the last one and byte 200 gives -1, which
        // leaves the box empty while blockAsRead still holds the 200. With a notifying type, a
        // changed Theme box also reaches comboBoxChanged.
        const int state = GlobalSettings_t::stateForByte (i, block25[i]);
        if (auto* box = getChoice (i))
            box->setSelectedItemIndex (state, notification);
        else
            getSlider (i)->setValue (state, notification);
    }
}

// Reads controls of all four pages, shown or hidden, and changes nothing in the panel. block25
// needs room for 25 bytes. An empty box left over from byte 200 gives 200 back here, not its state
// of -1.
void QZ_globalSettings::getSettingsData (uint8_t* block25) const
{
    // children 0..24 are the block's controls; the buttons after them write nothing
    for (int i = 0; i < GlobalSettings_t::size; ++i)
        block25[i] = GlobalSettings_t::byteToWrite (i, controlState (i), keepAsRead[(size_t) i], blockAsRead.bytes[(size_t) i]);
}

void QZ_globalSettings::resetToDefault()
{
    defaultBlock = GlobalSettings_t::defaults;
    // Without this a default could be lost: if a slider with top value 9 was read as 200, it shows
    // 9, and with a default of 9 it would count as untouched and write 200 again.
    keepAsRead.fill (false);

    // The controls are set silently, so comboBoxChanged does not run and the AUX boxes have to be
    // matched to the new theme by hand below. Nothing is sent; onSend is not called.
    for (int i = 0; i < GlobalSettings_t::size; ++i)
    {
        if (auto* box = getChoice (i))
            box->setSelectedItemIndex (defaultBlock.bytes[(size_t) i], juce::dontSendNotification);
        else
            getSlider (i)->setValue (defaultBlock.bytes[(size_t) i], juce::dontSendNotification);
    }

    if (currentPage == 3)
        showAuxBoxesByTheme();
    repaint();
}

//==============================================================================
void QZ_globalSettings::hideAllControls()
{
    // Hides every child and then brings the page and closing buttons back, so a control added
    // later is hidden by default until a page shows it.
    for (auto* child : getChildren())
        child->setVisible (false);
    for (auto& button : pageButtons)
        button->setVisible (true);
    for (auto* button : { saveButton.get(), cancelButton.get(), resetButton.get() })
        button->setVisible (true);
}

// -1 when the theme byte matched no item.
int QZ_globalSettings::themeIndex() const
{
    return choices[GlobalSettings_t::themeControl]->getSelectedItemIndex();
}

// Controls 19..21 are in no pageControls list, so this is the only place that shows them. It may
// run only while page 3 is open, or the boxes would appear on top of another page. With any theme
// index but 0, including -1, they are hidden and paint draws what fixedAuxTexts returns.
void QZ_globalSettings::showAuxBoxesByTheme()
{
    const bool general = themeIndex() == 0;
    for (int i : { GlobalSettings_t::tipControl, GlobalSettings_t::tipRingControl, GlobalSettings_t::ringControl })
        choices[(size_t) i]->setVisible (general);
}

void QZ_globalSettings::showPage (int page)
{
    // Clamping keeps currentPage within 1..4, which the array accesses here and in paint depend
    // on.
    currentPage = juce::jlimit (1, 4, page);
    // Sent silently, because a notification would run the button's onClick and with it showPage
    // again.
    pageButtons[(size_t) currentPage - 1]->setToggleState (true, juce::dontSendNotification);
    // Hiding must come first, since it also hides the AUX boxes that the page 3 step may show.
    hideAllControls();
    for (int i : pageControls[currentPage - 1])
        getSettingsControl (i)->setVisible (true);
    if (currentPage == 3)
        showAuxBoxesByTheme();
    repaint();
}

// The AUX boxes are listened to as well, but only the Theme box changes what the panel looks like.
// The repaint is needed because the fixed AUX texts are painted, not components.
void QZ_globalSettings::comboBoxChanged (juce::ComboBox* box)
{
    if (box != choices[GlobalSettings_t::themeControl].get())
        return;
    if (currentPage == 3)
        showAuxBoxesByTheme();
    repaint();
}

//==============================================================================
void QZ_globalSettings::computeLayout()
{
    // Slices the panel from the top into the rectangles that resized and paint share. It works
    // only from the current bounds, so it can be repeated at any time; when the panel is too low,
    // the last slices become empty.
    auto area = getLocalBounds().toFloat();
    area.removeFromTop (tabBandHeight);
    headingRow = area.removeFromTop (headingHeight);

    auto grid = area;
    for (auto& row : rows)
        row = grid.removeFromTop (rowHeight);

    // page 4: three MIDI rows, a second heading, three looper rows
    auto looper = area;
    // The looper part reuses the space of rows 4 and below: its heading covers y = 182..212 and
    // its rows start at 212, 250 and 288.
    looper.removeFromTop (3 * rowHeight);
    looperHeadingRow = looper.removeFromTop (headingHeight);
    for (auto& row : looperRows)
        row = looper.removeFromTop (rowHeight);

    // page 3: the help text in the control column below the fifth row and a gap
    auto help = area;
    // The help starts at 68 + 5 x 38 + 30 = 288.
    help.removeFromTop (5 * rowHeight);
    help.removeFromTop (headingHeight);
    textArea = help.withTrimmedLeft (juce::jmin (help.getWidth(), labelWidth));
}

// Rows count from 1 on each page, and on page 4 the looper rows continue from 4: row 5 there is
// looperRows[1], while row 5 of page 1 is rows[4]. The limits keep a wrong row number inside the
// arrays.
juce::Rectangle<float> QZ_globalSettings::rowOf (int page, int row) const
{
    if (page == 4 && row > 3)
        return looperRows[(size_t) juce::jlimit (0, 2, row - 4)];
    return rows[(size_t) juce::jlimit (0, 10, row - 1)];
}

// Together with controlCell this splits a row at labelWidth: a row 480 wide gives 160 for the
// label and 320 for the control. A narrower row goes wholly to the label.
juce::Rectangle<float> QZ_globalSettings::labelCell (juce::Rectangle<float> row) const
{
    return row.withWidth (juce::jmin (row.getWidth(), labelWidth));
}

juce::Rectangle<float> QZ_globalSettings::controlCell (juce::Rectangle<float> row) const
{
    return row.withTrimmedLeft (juce::jmin (row.getWidth(), labelWidth));
}

void QZ_globalSettings::resized()
{
    computeLayout();
    const int w = getWidth();

    for (int k = 0; k < 4; ++k)
        pageButtons[(size_t) k]->setBounds (k * (w / 4), 0, w / 4, 28);

    // 368 is the three buttons with their gaps, 113 + 10 + 85 + 10 + 150, so the group is centred;
    // at width 480 it starts at 56.
    const int x0 = (w - 368) / 2;
    saveButton->setBounds (x0, 512, 113, 28);
    cancelButton->setBounds (x0 + 123, 512, 85, 28);
    resetButton->setBounds (x0 + 218, 512, 150, 28);

    // Places the controls of all pages, hidden ones included, so showPage need not lay anything
    // out.
    for (int i = 0; i < GlobalSettings_t::size; ++i)
    {
        const auto& c = GlobalSettings_t::controls[i];
        auto cell = controlCell (rowOf (c.page, c.row)).toNearestInt();
        // Margins of 10 at the sides and 5 above and below turn a cell of 320 x 38 into 300 x 28.
        // Each is limited to what is left, so a tiny panel gives empty bounds and not negative
        // ones.
        cell = cell.withTrimmedLeft (juce::jmin (10, cell.getWidth())).withTrimmedTop (juce::jmin (5, cell.getHeight()));
        cell = cell.withTrimmedRight (juce::jmin (10, cell.getWidth())).withTrimmedBottom (juce::jmin (5, cell.getHeight()));
        getSettingsControl (i)->setBounds (cell);
    }
}

// Uses the rectangles of the last computeLayout, so that has to run first, as paint does. Labels
// of hidden AUX boxes are included, because the fixed texts need them too.
std::vector<QZ_globalSettings::LabelPlacement> QZ_globalSettings::labelsOfPage (int page) const
{
    std::vector<LabelPlacement> labels;
    for (int i = 0; i < GlobalSettings_t::size; ++i)
    {
        const auto& c = GlobalSettings_t::controls[i];
        if (c.page == page)
            labels.push_back ({ labelCell (rowOf (c.page, c.row)).reduced (10.0f, 0.0f), c.label });
    }
    return labels;
}

void QZ_globalSettings::paint (juce::Graphics& g)
{
    computeLayout();
    using UI = juce::LookAndFeel_V4::ColourScheme;
    const auto textColour = schemeColour (*theme, UI::defaultText);
    const auto helpColour = juce::Colour::fromRGB (128, 128, 128);

    g.setFont (makeFont (getFontForWeight (2), 18.0f));
    g.setColour (schemeColour (*theme, UI::menuText));
    const char* headings[] = { "General-1", "General-2", "AUX Switches Configuration", "MIDI" };
    g.drawText (headings[currentPage - 1], headingRow.reduced (10.0f, 0.0f), juce::Justification::centred);
    if (currentPage == 4)
        g.drawText ("Looper", looperHeadingRow.reduced (10.0f, 0.0f), juce::Justification::centred);

    g.setFont (makeFont (getFontForWeight (1), 18.0f));
    g.setColour (textColour);
    for (const auto& label : labelsOfPage (currentPage))
        g.drawText (label.text, label.area, juce::Justification::centredLeft);

    if (currentPage == 2)
    {
        g.setFont (makeFont (getFontForWeight (1), 17.0f));
        g.setColour (helpColour);
        // Starts 20 below the third row, at y = 182 + 20 = 202 in the usual layout.
        g.drawMultiLineText (page2Help, 10, (int) rows[2].getBottom() + 20, getWidth() - 10);
    }
    else if (currentPage == 3)
    {
        // Text k goes into row k + 2, where the hidden boxes would be. The list is empty for other
        // themes, and then nothing is drawn over the boxes.
        const auto fixed = GlobalSettings_t::fixedAuxTexts (themeIndex());
        for (int k = 0; k < fixed.size(); ++k)
            g.drawText (fixed[k], controlCell (rows[(size_t) k + 1]).reduced (10.0f, 0.0f), juce::Justification::centredLeft);

        g.setFont (makeFont (getFontForWeight (1), 17.0f));
        g.setColour (helpColour);
        // The names reach 120 to the left of the control column, into the label column, which
        // leaves that column for the explanations.
        g.drawMultiLineText (page3HelpNames, (int) textArea.getX() - 120, (int) textArea.getY(), 200);
        // one line lower than the names: the names' column opens with its heading
        const int firstExplanation = (int) textArea.getY() + juce::roundToInt (g.getCurrentFont().getHeight());
        g.drawMultiLineText (page3HelpTexts, (int) textArea.getX() + 10, firstExplanation, (int) textArea.getWidth() - 10);
    }
    juce::ignoreUnused (record);
}
