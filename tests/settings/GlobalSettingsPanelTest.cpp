// The global settings block and its four-page panel: the default image, the
// item lists, block to controls and back, pages, the Theme rule and the layout.
#include <gtest/gtest.h>

#include "look/QZ_choice.h"
#include "look/QZ_slider.h"
#include "settings/GlobalSettings_t.h"
#include "settings/QZ_globalSettings.h"

#include <algorithm>
#include <memory>

namespace
{
// The panel under test with helpers that read it back as texts, as a block and as the list of
// visible controls. Each test builds its own, so no state passes from one test to the next.
struct Panel
{
    // Declared before the panel, so it is built before the panel that is given it and destroyed
    // after it.
    Parameters_t record {};
    std::unique_ptr<QZ_globalSettings> panel;

    Panel()
    {
        panel = std::make_unique<QZ_globalSettings> (record);
        // The pixel positions in the layout test and the 480 x 550 image in the paint test hold
        // for this size only.
        panel->setSize (480, 550);
    }
    QZ_globalSettings* operator->() { return panel.get(); }

    // The text the user reads on control i. getChoice gives null for the two slider controls, 8
    // and 18, and their text then comes from the slider's own formatting: value 4 on control 8
    // reads "5".
    juce::String shown (int i)
    {
        if (auto* box = panel->getChoice (i))
            return box->getText();
        auto* slider = panel->getSlider (i);
        return slider->getTextFromValue (slider->getValue());
    }

    // Has the panel write its present state into a new block, as a save would need it; the tests
    // compare these bytes with those they loaded.
    GlobalSettings_t collect()
    {
        GlobalSettings_t block;
        panel->getSettingsData (block.bytes.data());
        return block;
    }

    // The control numbers in rising order, so a test can compare them with a plain list. isVisible
    // is the control's own flag and does not ask whether a parent is on screen, so this works
    // without a window.
    std::vector<int> visibleControls()
    {
        std::vector<int> v;
        for (int i = 0; i < GlobalSettings_t::size; ++i)
            if (panel->getSettingsControl (i)->isVisible())
                v.push_back (i);
        return v;
    }
};
} // namespace

// Ties together the raw bytes, the texts shown for them and the way back. Byte 0 is 0x1E = 30, the
// box's item 30, "Up to Bank-32"; byte 18 is 0x12 = 18, which the volume slider shows as "10".
TEST (GlobalSettingsPanel, DefaultImageShowsTheFactoryTexts)
{
    const uint8_t image[25] = { 0x1E, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x00, 0x07, 0x00, 0x01, 0x01 };
    EXPECT_EQ (std::memcmp (GlobalSettings_t::defaults.bytes.data(), image, 25), 0);

    const char* texts[25] = { "Up to Bank-32", "Tap-Tempo", "Preset Mode", "Buffered", "On (normal)", "Disabled",
                              "Bypassed", "Last used", "5", "Channel 1", "Thru", "Type A (standard)",
                              "Two/three-button AUX switch", "Disabled", "0 to 5 volts", "1A", "Post Delay/Reverb",
                              "Stop playback", "10", "Bank Down", "Bank Up", "Tap Tempo", "General Operations",
                              "Show preset title", "On" };
    Panel p;
    p->resetToDefault();
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ (p.shown (i), texts[i]) << "control " << i;
    // The reset must leave the controls in a state that writes the very same 25 bytes, not just
    // one that looks right.
    EXPECT_EQ (p.collect().bytes, GlobalSettings_t::defaults.bytes);
}

// Checks the index, text and ID of chosen items and how they are grouped. The byte in the block is
// the item's index, while the IDs follow rules of their own, so the two must not be mixed up.
TEST (GlobalSettingsPanel, BankAndFavoriteBoxesHaveTheirItemsAndSubMenus)
{
    Panel p;
    auto* banks = p->getChoice (0);
    auto* favorite = p->getChoice (15);
    ASSERT_EQ (banks->getNumItems(), 31);
    ASSERT_EQ (favorite->getNumItems(), 96);

    const std::pair<int, const char*> bankItems[] = { { 0, "Up to Bank-2" }, { 7, "Up to Bank-9" }, { 8, "Up to Bank-10" }, { 30, "Up to Bank-32" } };
    for (const auto& [index, text] : bankItems)
        EXPECT_EQ (banks->getItemText (index), text);

    // Three patches to a bank: index 4 is 1 * 3 + 1, the second patch of the second bank, "2B".
    const std::pair<int, const char*> favoriteItems[] = { { 0, "1A" }, { 4, "2B" }, { 95, "32C" } };
    for (const auto& [index, text] : favoriteItems)
        EXPECT_EQ (favorite->getItemText (index), text);
    // A favorite's ID is the bank times 10 plus the patch from 1 to 3: 1A is 11 and 32C is 323.
    // The bank box simply uses index + 1.
    EXPECT_EQ (favorite->getItemId (0), 11);
    EXPECT_EQ (favorite->getItemId (95), 323);
    EXPECT_EQ (banks->getItemId (30), 31);

    // The iterator does not go into sub-menus by default, so it yields just the top-level entries,
    // which are the sub-menu headings.
    auto headings = [] (QZ_choice& box) {
        juce::StringArray h;
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
            h.add (it.getItem().text);
        return h;
    };
    // Eight banks to a sub-menu and seven in the last: 8 + 8 + 8 + 7 gives the 31 items counted
    // above.
    EXPECT_EQ (headings (*banks), juce::StringArray ({ "Bank 2 to 9", "Bank 10 to 17", "Bank 18 to 25", "Bank 26 to 32" }));
    EXPECT_EQ (headings (*favorite), juce::StringArray ({ "1 - 4", "5 - 8", "9 - 12", "13 - 16", "17 - 20", "21 - 24", "25 - 28", "29 - 32" }));

    // The trailing blank is part of the expected text; the comparison fails without it.
    EXPECT_EQ (p->getChoice (12)->getItemText (2), "Expression pedal ");
    EXPECT_EQ (p->getChoice (20)->getItemText (10), "Instant Auto-ramp");
}

// Every item of every box, in menu order, as the user reads it: a typo or two
// items swapped would put another byte on the pedal than the user chose.
TEST (GlobalSettingsPanel, EveryBoxListsItsItemsInMenuOrder)
{
    // One list for the three AUX boxes 19, 20 and 21, which must offer the same functions in the
    // same order, as a byte means the same function in each.
    const juce::StringArray aux { "Bank Up", "Bank Down", "Next Patch", "Previous Patch", "Patch C", "Favorite Preset",
                                  "Bypass/Engage", "Tap Tempo", "DSP-X On/Off", "DSP-Y On/Off", "Instant Auto-ramp" };
    juce::StringArray banks, channels, favorites;
    for (int n = 2; n <= 32; ++n)
        banks.add ("Up to Bank-" + juce::String (n));
    for (int n = 1; n <= 16; ++n)
        channels.add ("Channel " + juce::String (n));
    for (int bank = 1; bank <= 32; ++bank)
        for (const char* patch : { "A", "B", "C" })
            favorites.add (juce::String (bank) + patch);

    // Keyed by control number. 8 and 18 are left out because they are sliders; the loop at the end
    // checks that they have no box.
    const std::pair<int, juce::StringArray> boxes[] = {
        { 0, banks },
        { 1, { "Patch C", "Tap-Tempo" } },
        { 2, { "Preset Mode", "Stompbox Mode" } },
        { 3, { "Buffered", "True Bypass" } },
        { 4, { "Off (global kill-dry)", "On (normal)" } },
        { 5, { "Disabled", "Enabled" } },
        { 6, { "Bypassed", "Engaged" } },
        { 7, { "Last used", "Favorite" } },
        { 9, channels },
        { 10, { "Thru", "Clock" } },
        { 11, { "Type A (standard)", "Type B" } },
        { 12, { "Two/three-button AUX switch", "One-button AUX switch", "Expression pedal " } },
        { 13, { "Disabled", "Enabled" } },
        { 14, { "0 to 5 volts", "0 to 10 volts" } },
        { 15, favorites },
        { 16, { "Pre Delay/Reverb", "Post Delay/Reverb" } },
        { 17, { "Stop playback", "Continue playback" } },
        { 19, aux },
        { 20, aux },
        { 21, aux },
        { 22, { "General Operations", "Looper Operations", "Looper FX" } },
        { 23, { "Show bank number", "Show preset title" } },
        { 24, { "Off", "On" } },
    };
    Panel p;
    for (const auto& [control, items] : boxes)
    {
        auto* box = p->getChoice (control);
        // Stops the test here on a missing box, since the next lines dereference it.
        ASSERT_NE (box, nullptr) << "control " << control;
        juce::StringArray shown;
        for (int i = 0; i < box->getNumItems(); ++i)
            shown.add (box->getItemText (i));
        EXPECT_EQ (shown, items) << "control " << control;
        // The block type's own texts must agree with the panel's boxes, so a change to one list
        // has to be made in the other too.
        EXPECT_EQ (GlobalSettings_t::itemTexts (control), items) << "control " << control;
    }
    for (int slider : { 8, 18 })
        EXPECT_EQ (p->getChoice (slider), nullptr) << "control " << slider;
}

// The functions the looper themes give the AUX switches, in the rows "Tip",
// "Tip + Ring" and "Ring"; the general theme (and any other byte) shows the boxes.
TEST (GlobalSettingsPanel, LooperThemesShowTheirFixedAuxFunctions)
{
    struct Case { int theme; juce::StringArray texts; };
    // Themes 1 and 2 have fixed texts. 255 stands for a byte beyond the list and -1 is the index
    // of a box with nothing selected; both must give an empty array.
    const Case cases[] = {
        { 0, {} },
        { 1, { "Record", "Play", "Stop" } },
        { 2, { "2X Speed", "AscendDub", "Reverse" } },
        { 3, {} },
        { 255, {} },
        { -1, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GlobalSettings_t::fixedAuxTexts (c.theme), c.texts) << "theme " << c.theme;
}

namespace
{
// A renderer that also notes every glyph drawn: its number, where, in which font.
struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    // The font is kept with each glyph because glyph numbers mean something only within their
    // font; paintedText needs it to lay out its candidates.
    struct Glyph { int number; juce::Point<float> at; juce::Font font; };
    std::vector<Glyph> glyphs;

    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Notes the glyph, then lets the base class draw it, so the picture comes out as usual. The
    // translation is the glyph's origin in the coordinates of the painting code.
    void drawGlyph (int number, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ number, { t.getTranslationX(), t.getTranslationY() }, getFont() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (number, t);
    }
};

// The text painted on the panel inside an area, read back from its glyphs
// (compared with the glyphs of each candidate text in the font it was drawn in).
juce::String paintedText (const std::vector<GlyphRecorder::Glyph>& glyphs, juce::Rectangle<float> area,
                          const juce::StringArray& candidates)
{
    std::vector<GlyphRecorder::Glyph> inside;
    for (const auto& g : glyphs)
        if (area.contains (g.at))
            inside.push_back (g);
    // No glyph at all gives an empty string, distinct from the "(another text)" below, so a test
    // expecting "" fails on any unexpected text.
    if (inside.empty())
        return {};
    // Glyphs may arrive in any order, so they are put in reading order from left to right. This
    // holds for a single line of text, as in one row of the panel.
    std::sort (inside.begin(), inside.end(), [] (auto& a, auto& b) { return a.at.x < b.at.x; });
    for (const auto& text : candidates)
    {
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        // Lays out the candidate in the font of the leftmost glyph, which gives the glyph numbers
        // that drawing this text would use.
        inside.front().font.getGlyphPositions (text, numbers, offsets);
        std::vector<int> expected;   // one glyph a character here; blanks draw nothing
        for (int i = 0; i < numbers.size() && i < text.length(); ++i)
            if (! juce::CharacterFunctions::isWhitespace (text[i]))
                expected.push_back (numbers[i]);
        std::vector<int> drawn;
        for (const auto& g : inside)
            drawn.push_back (g.number);
        // The whole sequence must match, so a text that is cut short or has something added is not
        // taken for the candidate.
        if (drawn == expected)
            return text;
    }
    return "(another text)";
}
} // namespace

// What page 3 paints in the rows "Tip", "Tip + Ring" and "Ring" for each theme.
TEST (GlobalSettingsPanel, LooperThemesPaintTheirFunctionsInTheAuxRows)
{
    // All six fixed functions are candidates in every row, so a function painted in the wrong row
    // is named in the failure message.
    const juce::StringArray candidates { "Record", "Play", "Stop", "2X Speed", "AscendDub", "Reverse" };
    struct Case { int theme; const char* tip; const char* tipRing; const char* ring; };
    const Case cases[] = {
        { 0, "", "", "" },
        { 1, "Record", "Play", "Stop" },
        { 2, "2X Speed", "AscendDub", "Reverse" },
    };
    Panel p;
    p->showPage (3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        // The synchronous notification makes the panel handle the new theme before it is painted
        // below.
        p->getChoice (GlobalSettings_t::themeControl)->setSelectedItemIndex (c.theme, juce::sendNotificationSync);
        // A new image and recorder for each theme, so glyphs of the theme before cannot be counted
        // again.
        juce::Image image (juce::Image::ARGB, 480, 550, true);
        GlyphRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            // Calling paint directly draws the panel alone without its child components, so the
            // texts of the boxes themselves are not recorded.
            p->paint (g);
        }
        // each row: the cell of its box, which the fixed text replaces
        auto row = [&] (int control) { return p->getChoice (control)->getBounds().toFloat().expanded (0.0f, 5.0f); };
        // A hidden box keeps its bounds and so still marks its row. Its 28 pixels grown by 5 above
        // and below make the full 38 pixel row, which keeps the neighboring rows' glyphs out.
        EXPECT_EQ (paintedText (recorder.glyphs, row (GlobalSettings_t::tipControl), candidates), c.tip);
        EXPECT_EQ (paintedText (recorder.glyphs, row (GlobalSettings_t::tipRingControl), candidates), c.tipRing);
        EXPECT_EQ (paintedText (recorder.glyphs, row (GlobalSettings_t::ringControl), candidates), c.ring);
    }
}

// Every byte of every control, in range or not, comes back as it was read.
TEST (GlobalSettingsPanel, BlockToPanelToBlockIsTheIdentityForEveryByte)
{
    // One panel serves all 25 * 256 = 6400 blocks, so anything left over from an earlier read
    // would show up as a wrong byte later.
    Panel p;
    for (int i = 0; i < 25; ++i)
    {
        for (int b = 0; b < 256; ++b)
        {
            auto block = GlobalSettings_t::defaults;
            block.bytes[(size_t) i] = (uint8_t) b;
            p->setSettingsData (block.bytes.data(), juce::dontSendNotification);
            // An assertion rather than an expectation: the first wrong byte ends the test instead
            // of flooding the output.
            ASSERT_EQ (p.collect().bytes, block.bytes) << "control " << i << " byte " << b;
        }
    }

    // beyond its list a box shows nothing, a slider its nearest end, as read
    auto block = GlobalSettings_t::defaults;
    // The box has items 0 and 1 and the slider ends at 9. Bytes 3 and 12 fit neither, yet the loop
    // above got them back, so what a control shows cannot be the only source of the written byte.
    block.bytes[3] = 3;
    block.bytes[8] = 12;
    p->setSettingsData (block.bytes.data(), juce::dontSendNotification);
    EXPECT_EQ (p->getChoice (3)->getSelectedItemIndex(), -1);
    EXPECT_EQ (p.shown (8), "10");
}

// The counterpart of the identity test: once the user changes a control its own value is written,
// while controls left alone keep the byte that was read.
TEST (GlobalSettingsPanel, ControlsTheUserChangedAreWrittenAsTheyStand)
{
    Panel p;
    auto block = GlobalSettings_t::defaults;
    block.bytes[3] = 3;      // beyond "Bypass Mode"'s two items
    block.bytes[8] = 12;     // beyond the brightness slider
    block.bytes[18] = 200;   // beyond the looper volume
    p->setSettingsData (block.bytes.data(), juce::dontSendNotification);

    // No message loop runs between these changes and collect, so the written bytes must not depend
    // on a callback that is still queued.
    p->getChoice (3)->setSelectedItemIndex (1);
    p->getSlider (8)->setValue (2);
    p->getChoice (15)->setSelectedItemIndex (95);
    auto written = p.collect();
    EXPECT_EQ (written.bytes[3], 1);
    EXPECT_EQ (written.bytes[8], 2);
    // The item's index is written, not its ID 323, which would not fit in a byte.
    EXPECT_EQ (written.bytes[15], 95);
    EXPECT_EQ (written.bytes[18], 200);   // untouched: as read

    // a reset is the user's change of every control
    p->resetToDefault();
    // Byte 18 is the hard case: read as 200, its slider already stands at its end, 18, which is
    // also the default. The reset does not move it and must still replace the 200.
    EXPECT_EQ (p.collect().bytes, GlobalSettings_t::defaults.bytes);
}

// Volume text is 1 + value / 2, so 3 reads "2.5" and 17 reads "9.5"; brightness text is value + 1.
// Typed text goes the other way: "5.5" becomes (5.5 - 1) * 2 = 9.
TEST (GlobalSettingsPanel, SlidersShowAndTakeTheirScaledTexts)
{
    Panel p;
    auto* volume = p->getSlider (18);
    auto* brightness = p->getSlider (8);

    const std::pair<double, const char*> volumeTexts[] = { { 0, "1" }, { 1, "1.5" }, { 3, "2.5" }, { 17, "9.5" }, { 18, "10" } };
    for (const auto& [value, text] : volumeTexts)
        EXPECT_EQ (volume->getTextFromValue (value), text) << value;
    for (int v = 0; v <= 9; ++v)
        EXPECT_EQ (brightness->getTextFromValue (v), juce::String (v + 1));

    // "abc" is no number and "0" lies below the brightness scale; both must land on the low end,
    // 0.
    const std::tuple<QZ_slider*, const char*, double> typed[] = {
        { volume, "5.5", 9 }, { volume, "10", 18 }, { volume, "abc", 0 },
        { brightness, "10", 9 }, { brightness, "0", 0 }, { brightness, "7", 6 },
    };
    for (const auto& [slider, text, value] : typed)
    {
        // Text to value, snap, then set: the result is checked after all three steps, whichever of
        // them does the limiting.
        slider->setValue (slider->snapValue (slider->getValueFromText (text), juce::Slider::notDragging));
        EXPECT_DOUBLE_EQ (slider->getValue(), value) << text;
    }
}

// Visibility depends on both the page and the theme: the AUX boxes 19, 20 and 21 need page 3 and
// theme 0 together. The steps build on each other, so their order matters.
TEST (GlobalSettingsPanel, PagesShowTheirControlsAndTheThemeRuleHidesTheAuxBoxes)
{
    Panel p;
    EXPECT_EQ (p->getCurrentPage(), 1);
    EXPECT_TRUE (p->pageButtons[0]->getToggleState());
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14 }));
    // Nothing has been loaded yet, so the boxes stand empty instead of suggesting settings. Page 1
    // holds boxes only, so getChoice is not null here.
    for (int i : p.visibleControls())
        EXPECT_EQ (p->getChoice (i)->getSelectedItemIndex(), -1);

    p->showPage (2);
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 8, 23, 24 }));
    p->showPage (4);
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 9, 10, 11, 16, 17, 18 }));

    // no Theme yet: only the Theme and favourite boxes
    p->showPage (3);
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 15, 22 }));

    auto* theme = p->getChoice (22);
    // Sent synchronously, so the AUX boxes are shown or hidden by the time of the next check.
    theme->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 15, 19, 20, 21, 22 }));
    theme->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 15, 22 }));

    // "Looper FX" chosen on another page: page 3 opens without the AUX boxes
    p->showPage (2);
    theme->setSelectedItemIndex (2, juce::sendNotificationSync);
    p->showPage (3);
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 15, 22 }));

    // The default theme is 0, so a reset with page 3 open must bring the AUX boxes back without a
    // page change.
    p->resetToDefault();
    EXPECT_EQ (p.visibleControls(), (std::vector<int> { 15, 19, 20, 21, 22 }));
    EXPECT_EQ (p.shown (19), "Bank Down");
    EXPECT_EQ (p.shown (21), "Tap Tempo");
    EXPECT_EQ (p.shown (20), "Bank Up");

    // a click on a page button switches the page
    p->pageButtons[3]->triggerClick();
    // triggerClick only posts the click; it arrives when messages are dispatched.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (p->getCurrentPage(), 4);
}

// A row's control sits at y = 68 + 38 * (row - 1) + 5, which gives 73 for row 1 and 453 for row
// 11.
TEST (GlobalSettingsPanel, LayoutPlacesControlsButtonsAndLabels)
{
    Panel p;
    EXPECT_EQ (p->saveButton->getBounds(), juce::Rectangle<int> (56, 512, 113, 28));
    // The right edge leaves 480 - 424 = 56 pixels, the same margin as the save button has on the
    // left.
    EXPECT_EQ (p->resetButton->getRight(), 424);
    // Four buttons of 120 pixels fill the width of 480, so the fourth starts at 360.
    EXPECT_EQ (p->pageButtons[3]->getBounds(), juce::Rectangle<int> (360, 0, 120, 28));

    // row 1 at y = 68, a control 300 x 28 at x = 170
    EXPECT_EQ (p->getSettingsControl (0)->getBounds(), juce::Rectangle<int> (170, 73, 300, 28));
    EXPECT_EQ (p->getSettingsControl (14)->getY(), 68 + 10 * 38 + 5);   // page 1, row 11
    EXPECT_EQ (p->getSettingsControl (18)->getY(), 288 + 5);            // page 4, looper row 3
    EXPECT_EQ (p->getSettingsControl (20)->getY(), 68 + 3 * 38 + 5);    // "Ring" in row 4

    // the children: 25 controls, then the four page buttons and the three action buttons
    ASSERT_EQ (p->getNumChildComponents(), 32);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ (p->getChildComponent (i), p->getSettingsControl (i));
    EXPECT_EQ (p->getChildComponent (31), p->resetButton.get());

    juce::StringArray page3;
    for (const auto& l : p->labelsOfPage (3))
        page3.add (l.text);
    EXPECT_EQ (page3, juce::StringArray ({ "Favorite Preset", "Tip", "Ring", "Tip + Ring", "Theme" }));
}
