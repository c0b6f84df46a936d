// The patch editor panel: what it builds, how it files its controls, and what
// it shows for a table of records.
#include "EditorTestFixture.h"

#include "editor/TempoTables.h"
#include "editor/ValueScalings.h"

#include <cstring>

using juce::Rectangle;
namespace PR = PresetRecord;
namespace EL = EditorLayout;

namespace
{
// Returns 1 for a component that sits in a parent and 0 for one that does not, which is how the
// construction test tells added controls from those that were only built.
int numListened (juce::Component& c)
{
    return c.getParentComponent() != nullptr ? 1 : 0;
}
} // namespace

using EditorPanel = EditorFixture;

// Reads the state the constructor leaves behind, before the test itself shows a record.
TEST_F (EditorPanel, ConstructionLeavesTheRecordTreeAndViewStateAsTheOwnerExpects)
{
    // Eight letters and six zeros: comparing all 14 bytes also checks that the padding is cleared.
    const uint8_t title[14] = { 'U', 'n', 't', 'i', 't', 'l', 'e', 'd', 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (std::memcmp (params.title_char, title, sizeof (title)), 0);
    EXPECT_TRUE (editor->showDspX);
    EXPECT_FALSE (editor->showDspY);
    EXPECT_EQ (editor->selectedParam, (std::array<int, 2> { 0, 0 }));
    // Position 42 is the coarse position of 500 ms, as the first refresh case shows.
    EXPECT_EQ (editor->engineCoarsePosition, (std::array<uint16_t, 2> { 42, 42 }));
    // Version parts are not negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ (editor->firmwareMajor + editor->firmwareMinor + editor->firmwarePatch, 0);
    EXPECT_EQ (editor->liveWord.toUInt32(), 0u);
    EXPECT_EQ (tree.getNumChildren(), 7);
    // The default look-and-feel is one per process, and components without their own fall back to
    // it; the panel puts its theme there.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->panelTheme);

    // the zeroed record is an Analog Delay at T = 0: its time integers are set from it
    EXPECT_EQ (timeIndexX, 0);
    // Time values count from 30 ms, so T = 0 would give -30 and is held at 0. DSP-Y is not the
    // engine on show, and its value keeps the starting 30.
    EXPECT_EQ (timeValueX, 0);
    EXPECT_EQ (timeIndexY, 0);
    EXPECT_EQ (timeValueY, 30);

    // built but never added
    for (juce::Component* c : { (juce::Component*) editor->algorithmXChoice.get(), (juce::Component*) editor->algorithmYChoice.get(),
                                (juce::Component*) editor->dspXTabButton.get(), (juce::Component*) editor->dspYTabButton.get(),
                                (juce::Component*) editor->infoTextEditor.get() })
        EXPECT_EQ (numListened (*c), 0);
    // The tab of the engine on show carries its full name, the other one a short name with an
    // arrow. The refresh exchanges the two when DSP-Y is shown.
    EXPECT_EQ (editor->dspXTabButton->getButtonText(), "DSP-X");
    EXPECT_EQ (editor->dspYTabButton->getButtonText(), "Y >");

    // the last child is the bubble, above everything
    EXPECT_EQ (editor->getChildren().getLast(), editor->bubble.get());
}

// What a slider's text box shows (not what its text function would give now).
static juce::String boxText (juce::Slider& slider)
{
    // A JUCE slider draws its text box as a child Label, so the search goes through the children.
    // The fallback text makes a slider without a box fail with a readable message.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return "(no text box)";
}

// Assigning a slider's text function does not rewrite its text box, and neither does setting the
// value it already has. A control that starts at 0 and is then given 0 would keep a bare number in
// its box unless the panel updates the text itself.
TEST_F (EditorPanel, ValueBoxesShowTheirRealTextsFromTheStart)
{
    struct Case { const char* what; juce::Slider* slider; const char* text; };
    const Case cases[] = {
        { "attack", editor->attackSlider.get(), "1.0 ms" },
        { "release", editor->releaseSlider.get(), "100 ms" },
        { "threshold", editor->thresholdSlider.get(), "-44.0 dB" },
        { "intensity", editor->intensitySlider.get(), "0%" },
        { "crossover", editor->crossoverFrequencySlider.get(), "400 Hz" },
    };
    // a fresh editor, and a zeroed record shown (a connect that reads 0 for these bytes)
    for (const char* when : { "constructed", "refreshed" })
    {
        // The first pass looks at the boxes as constructed. The second sends the same zero values
        // through a refresh, where no slider value changes and so no change could bring the text
        // up to date.
        if (juce::String (when) == "refreshed")
            show (Parameters_t {});
        for (const auto& c : cases)
            EXPECT_EQ (boxText (*c.slider), c.text) << c.what << ", " << when;
    }
}

TEST_F (EditorPanel, ControlGroupsHoldOneControlEachAndTheEmptyGroupsStayEmpty)
{
    // Two results must be kept apart: a null pointer for a number that is no group of this kind,
    // and an empty vector for a group that exists but holds no control.
    EXPECT_EQ (editor->buttonGroup (4), nullptr);
    EXPECT_EQ (editor->buttonGroup (6), nullptr);
    for (int empty : { 5, 9, 10, 25, 26 })
        EXPECT_TRUE (editor->buttonGroup (empty)->empty()) << empty;
    EXPECT_TRUE (editor->sliderGroup (36)->empty());

    // Comparing whole vectors checks the identity of the control and that it is alone in its
    // group. The arrays count from 0, so parameterButtons[3] belongs to slot 4 and
    // parameterSliders[7] to slot 8.
    EXPECT_EQ (*editor->buttonGroup (2), std::vector<juce::Button*> { editor->tipsButton.get() });
    EXPECT_EQ (*editor->buttonGroup (14), std::vector<juce::Button*> { editor->parameterButtons[3].get() });
    EXPECT_EQ (*editor->sliderGroup (35), std::vector<juce::Slider*> { editor->crossoverFrequencySlider.get() });
    EXPECT_EQ (*editor->sliderGroup (44), std::vector<juce::Slider*> { editor->parameterSliders[7].get() });
    EXPECT_EQ (*editor->comboBoxGroup (59), std::vector<juce::ComboBox*> { editor->spilloverChoice.get() });
    EXPECT_EQ (*editor->comboBoxGroup (62), std::vector<juce::ComboBox*> { editor->tempoModeChoice.get() });
    EXPECT_EQ (*editor->comboBoxGroup (48), std::vector<juce::ComboBox*> { editor->parameterChoices[0].get() });
}

// The refused numbers include those just past the last group of a kind: button group 26 exists and
// 27 does not, slider group 44 exists and 45 does not, combo box group 62 exists and 63 does not.
TEST_F (EditorPanel, RegistrationRefusesGroupNumbersOfAnotherKind)
{
    juce::TextButton button;
    juce::Slider slider;
    juce::ComboBox box;

    // Takes the sizes of the groups found from -2 to 69 in a fixed order. Numbers without a group
    // add nothing, so a group that appeared by mistake would lengthen the list and one that took a
    // stray control would change an entry.
    auto groupSizes = [this] {
        std::vector<size_t> sizes;
        for (int g = -2; g < 70; ++g)
        {
            if (auto* b = editor->buttonGroup (g)) sizes.push_back (b->size());
            if (auto* s = editor->sliderGroup (g)) sizes.push_back (s->size());
            if (auto* c = editor->comboBoxGroup (g)) sizes.push_back (c->size());
        }
        return sizes;
    };
    const auto before = groupSizes();

    for (int g : { -1, 4, 6, 27, 100 })
        editor->registerButton (&button, g);
    for (int g : { -1, 26, 45, 1000 })
        editor->registerSlider (&slider, g);
    for (int g : { -1, 0, 44, 63, 1000 })
        editor->registerComboBox (&box, g);
    EXPECT_EQ (groupSizes(), before);

    // each still has the panel as its listener: a change reaches the (inert) handler without fault
    box.addItem ("a", 1);
    // The synchronous notification runs the listeners before the call returns, so the counter can
    // be checked on the next line.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (changes, 0);

    // A valid number does file the control: the group already holds the tempo mode choice, so its
    // size becomes 2.
    editor->registerComboBox (&box, 62);
    EXPECT_EQ (editor->comboBoxGroup (62)->size(), 2u);
    // The refused calls added the panel as a listener too, so it is taken off the three local
    // controls before they go out of scope.
    button.removeListener (editor.get());
    slider.removeListener (editor.get());
    box.removeListener (editor.get());
}

//==============================================================================
// The refresh over a table of records

namespace
{
// One row of the refresh table. setUp runs before the record is shown and may also change the
// editor and the shared tree; check runs after it and reads the controls.
struct RefreshCase
{
    const char* name;
    std::function<void (Parameters_t&, QZ_parameters&, juce::ValueTree&)> setUp;
    // 0 shows DSP-X and 1 shows DSP-Y; it also decides which engine's time integers are handed to
    // check.
    int engine;
    std::function<void (QZ_parameters&, int timeIndex, int timeValue)> check;
};

// Turns a layout entry, which is kept in floats, into the integer bounds a control receives, so
// expectations follow the layout table instead of repeating its numbers.
Rectangle<int> cellInset (QZ_parameters& e, int entry, float dx, float dy)
{
    return EL::inset (e.layoutRects[(size_t) entry], dx, dy);
}

// The rows run in order on one editor, so a later row also shows that leftovers of an earlier one
// are gone. Only the time integers, coarse positions, selected parameters and two global tempo
// indices are reset between rows; anything else a setUp changes outside the record carries over.
std::vector<RefreshCase> refreshCases()
{
    using namespace TempoTables;
    return {
        { "delay in ms, free",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::delay (0, 500); },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              EXPECT_EQ (ti, 42);
              // The fine time index is the time in ms less 30: 500 gives 470.
              EXPECT_EQ (tv, 470);
              EXPECT_EQ (e.delayTimeCaption->getText(), "Delay Time");
              EXPECT_EQ (e.coarseTimeSlider->getMaximum(), 92.0);
              EXPECT_EQ (e.coarseTimeSlider->getValue(), 42.0);
              // Asking for the text of position 42 checks the text function apart from the
              // slider's current value.
              EXPECT_EQ (e.coarseTimeSlider->getTextFromValue (42.0), "500 ms");
              EXPECT_EQ (e.timeValueLabel->getText(), "500 ms");
              EXPECT_TRUE (e.globalTempoLabel->isVisible());
              // 60000 / 500 = 120, so the two halves of the label describe the same tempo here.
              EXPECT_EQ (e.globalTempoLabel->getText(), "Global: 500 ms / 120 BPM");
              EXPECT_TRUE (e.tempoModeChoice->isEnabled());
              EXPECT_EQ (&e.coarseTimeSlider->getLookAndFeel(), &e.delayTheme);
              EXPECT_EQ (&e.wetSlider->getLookAndFeel(), &e.delayAccentTheme);
              EXPECT_EQ (e.parameterButtons[0]->getButtonText(), "Repeats");
              EXPECT_EQ (e.parameterButtons[7]->getButtonText(), "L/R Slapback");
              EXPECT_TRUE (e.parameterButtons[0]->getToggleState());
              EXPECT_FALSE (e.parameterButtons[1]->getToggleState());
              // Param2 (Tone) and Param7 are lists for Analog Delay
              EXPECT_TRUE (e.parameterChoices[1]->isVisible());
              EXPECT_FALSE (e.parameterSliders[1]->isVisible());
              EXPECT_EQ (e.parameterChoices[1]->getNumItems(), 3);
              EXPECT_EQ (e.parameterChoices[1]->getSelectedItemIndex(), 1);
              EXPECT_TRUE (e.parameterSliders[0]->isVisible());
              EXPECT_FALSE (e.parameterChoices[0]->isVisible());
              EXPECT_EQ (e.parameterSliders[0]->getMaximum(), 100.0);
              // Slot 8 goes up to 204 for this algorithm while slot 1 stops at 100; the range
              // belongs to the algorithm and slot, not to the slider.
              EXPECT_EQ (e.parameterSliders[7]->getMaximum(), 204.0);
              // The large slider mirrors the selected slot. selectedParam is 0 for this engine, so
              // it takes the range and value of slot 1.
              EXPECT_EQ (e.selectedParameterSlider->getMaximum(), 100.0);
              EXPECT_EQ (e.selectedParameterSlider->getValue(), 50.0);
              EXPECT_EQ (e.algorithmXChoice->getSelectedItemIndex(), 0);
              EXPECT_TRUE (e.algorithmXChoice->isVisible());
              EXPECT_FALSE (e.algorithmYChoice->isVisible());
              EXPECT_EQ (e.dspXIndicatorButton->getButtonText(), "X: Analog Delay");
              EXPECT_EQ (e.dspYIndicatorButton->getButtonText(), "Y: Ethereal Hall");
              EXPECT_EQ (e.dspXIndicatorButton->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffbe5103));
              EXPECT_FALSE (e.tipsButton->isVisible());
              EXPECT_EQ (e.dspBadgeLabels[4]->getText(), "X");
              EXPECT_TRUE (e.dynamicsOnXButton->isVisible());
              EXPECT_FALSE (e.dynamicsOnYButton->isVisible());
          } },

        { "delay in BPM, free: BPM time value, BPM texts",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::delay (3, 500, true); },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              EXPECT_EQ (ti, 42);
              // In BPM the time value is an index into the BPM table, so the ms index 470 is
              // translated through the lookup table. The coarse position stays 42, as it was in
              // ms.
              EXPECT_EQ (tv, MsIdxToBpmIdxLUT[470]);
              EXPECT_EQ (e.timeValueLabel->getText(), "120 BPM");
              EXPECT_EQ (e.coarseTimeSlider->getTextFromValue (42.0), "120 BPM");
              EXPECT_EQ (e.tempoUnitChoice->getSelectedItemIndex(), 1);
              // Lo-Fi Delay: Param3, Param4 and Param5 are lists
              for (int s : { 2, 3, 4 })
                  EXPECT_TRUE (e.parameterChoices[(size_t) s]->isVisible()) << s;
              EXPECT_EQ (e.parameterChoices[2]->getNumItems(), 12);
              EXPECT_EQ (e.parameterChoices[2]->getSelectedItemIndex(), 8);
          } },

        { "synced delay in ms: coarse position of the engine, global tempo text",
          [] (Parameters_t& p, QZ_parameters& e, juce::ValueTree& t) {
              p = rec::delay (1, 1000, false, true);
              // 60 differs from the position that belongs to 1000 ms, so the check can tell which
              // of the two the slider takes.
              e.engineCoarsePosition[0] = 60;
              t.setProperty (SharedParamsTree::GlobalTidxMs, 970, nullptr);
          },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              // The time integers still come from the record, 1000 - 30 = 970, although the engine
              // is synced. The slider does not use this index but the engine's own coarse
              // position, 60.
              EXPECT_EQ (ti, nearestCoarsePosition (970, false));
              EXPECT_EQ (tv, 970);
              EXPECT_EQ (e.coarseTimeSlider->getValue(), 60.0);
              EXPECT_EQ (e.timeValueLabel->getText(), "1000 ms");
              EXPECT_EQ (e.tempoModeChoice->getSelectedItemIndex(), 1);
              // 1000 ms would be 60 BPM. The label still says 120 because its halves come from
              // separate tree properties and setUp changed only the ms one.
              EXPECT_EQ (e.globalTempoLabel->getText(), "Global: 1000 ms / 120 BPM");
          } },

        { "synced delay in BPM reads the global BPM index",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree& t) {
              // The record's 300 ms would read 200 BPM, so a label of 120 BPM can only come from
              // the global index.
              p = rec::delay (2, 300, true, true);
              t.setProperty (SharedParamsTree::GlobalTidxBpm, 1880, nullptr);
          },
          0,
          [] (QZ_parameters& e, int, int) { EXPECT_EQ (e.timeValueLabel->getText(), "120 BPM"); } },

        { "Ethereal Hall: pre-delay, no global tempo, tempo choices off",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::reverb (32, 150); },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              EXPECT_EQ (ti, 0);     // left as they were
              EXPECT_EQ (tv, 30);
              EXPECT_EQ (e.delayTimeCaption->getText(), "Predelay");
              // For a pre-delay the slider counts milliseconds directly, 0 to 200, instead of
              // coarse positions 0 to 92.
              EXPECT_EQ (e.coarseTimeSlider->getMaximum(), 200.0);
              EXPECT_EQ (e.coarseTimeSlider->getValue(), 150.0);
              EXPECT_EQ (e.timeValueLabel->getText(), "150 ms");
              EXPECT_FALSE (e.globalTempoLabel->isVisible());
              for (auto* box : { e.subdivisionChoice.get(), e.tempoUnitChoice.get(), e.tempoChangeChoice.get(), e.tempoModeChoice.get() })
                  EXPECT_FALSE (box->isEnabled());
              EXPECT_EQ (&e.coarseTimeSlider->getLookAndFeel(), &e.reverbTheme);
              EXPECT_EQ (&e.drySlider->getLookAndFeel(), &e.reverbAccentTheme);
              // The list index is not the algorithm id: ids have vacant numbers, such as 20, so id
              // 32 is found at index 16.
              EXPECT_EQ (e.algorithmXChoice->getSelectedItemIndex(), 16);
              EXPECT_EQ (e.dspXIndicatorButton->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff004661));
          } },

        { "Echo Chamber keeps the delay time",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::reverb (33, 0); p.Tdly_X = 130; },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              // This reverb has a delay time, so the integers follow Tdly_X and not the reverb
              // time: 130 - 30 = 100, whose coarse position is 10.
              EXPECT_EQ (ti, 10);
              EXPECT_EQ (tv, 100);
              EXPECT_EQ (e.delayTimeCaption->getText(), "Delay Time");
              EXPECT_EQ (e.coarseTimeSlider->getMaximum(), 92.0);
              EXPECT_TRUE (e.globalTempoLabel->isVisible());
              EXPECT_TRUE (e.tempoUnitChoice->isEnabled());
              // a reverb in ms: the coarse text stays in ms
              EXPECT_EQ (e.timeValueLabel->getText(), "130 ms");
          } },

        { "Tdly 35: the lower of two equally near positions; the label reads the table",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::delay (0, 35); },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              // 35 - 30 = 5 lies midway between two coarse positions, and the tie goes to the
              // lower one. The label looks its text up in the table instead of adding 30 back, so
              // it shows 33 ms and not 35.
              EXPECT_EQ (ti, 0);
              EXPECT_EQ (tv, 5);
              EXPECT_EQ (e.timeValueLabel->getText(), "33 ms");
          } },

        { "Spring Reverb Param4 at 141 is narrow and reads as a synced ratio",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::reverb (34, 20); p.Param4_X = 141; },
          0,
          [] (QZ_parameters& e, int, int) {
              // 141 is the first value of the narrow form and the next case takes 140, the last of
              // the wide one, so the two rows hold the boundary from both sides.
              EXPECT_EQ (e.parameterSliders[3]->getBounds(), EditorLayout::parameterSliderBounds (e.layoutRects[26], 3, 141));
              // More than 76 pixels narrower than the inset cell. The step buttons of this slot
              // lie under the slider while it is wide, so they need this room.
              EXPECT_LT (e.parameterSliders[3]->getWidth(), cellInset (e, 26, 10.0f, 0.0f).getWidth() - 76);
              EXPECT_EQ (e.parameterSliders[3]->getTextFromValue (141.0), ValueScaling::textFromTremSpeed (141.0));
              EXPECT_EQ (e.parameterSliders[3]->getMaximum(), 168.0);
              EXPECT_TRUE (e.parameterChoices[1]->isVisible());   // Springs
              EXPECT_TRUE (e.parameterChoices[5]->isVisible());   // Trem Shape
          } },

        { "Spring Reverb Param4 at 140 is wide",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::reverb (34, 20); p.Param4_X = 140; },
          0,
          [] (QZ_parameters& e, int, int) { EXPECT_EQ (e.parameterSliders[3]->getBounds(), EditorLayout::parameterSliderBounds (e.layoutRects[26], 3, 140)); } },

        { "Param8 above 200 sits at the cell's left edge; other slots lose their special text",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::delay (1, 400); p.Param8_X = 201; },
          0,
          [] (QZ_parameters& e, int, int) {
              // Slot cells follow each other in the layout table at slot index plus 23: index 1 is
              // entry 24, index 3 is entry 26 and index 7 is entry 30.
              const auto cell = e.layoutRects[30];
              EXPECT_EQ (e.parameterSliders[7]->getBounds(),
                         Rectangle<int> (juce::roundToInt (cell.getX()), juce::roundToInt (cell.getY()), 100, 28));
              EXPECT_EQ (e.parameterSliders[7]->getTextFromValue (201.0), ValueScaling::textFromLRSlapback (201.0));
              // The Spring Reverb rows before this one gave slot 4 the tremolo text function. The
              // refresh has to remove it for other algorithms, or 141 would still read as a ratio.
              EXPECT_EQ (e.parameterSliders[3]->getTextFromValue (141.0), "141");
          } },

        { "DSP-Y shown with Swell Reverb: tips, Y's own controls and badge",
          [] (Parameters_t& p, QZ_parameters& e, juce::ValueTree&) {
              p = rec::delay (5, 500);
              p.algoId_Y = 41;
              p.Trvb_Y = 42;
              PR::set (p, PR::dynamicsOn (1), 1);
              // The two entries differ so that the check can tell whose selection is used: DSP-Y
              // must light its third button, not its first.
              e.selectedParam = { 0, 2 };
          },
          1,
          [] (QZ_parameters& e, int, int) {
              EXPECT_TRUE (e.tipsButton->isVisible());
              EXPECT_EQ (e.dspBadgeLabels[0]->getText(), "Y");
              EXPECT_TRUE (e.algorithmYChoice->isVisible());
              EXPECT_FALSE (e.dynamicsOnXButton->isVisible());
              EXPECT_TRUE (e.dynamicsOnYButton->isVisible());
              EXPECT_EQ (e.dynamicsOnYButton->getButtonText(), "On");
              // The dynamics sliders follow the on switch of the engine shown. It is set for DSP-Y
              // here; the options row below leaves it off and expects the attack slider disabled.
              EXPECT_TRUE (e.attackSlider->isEnabled());
              EXPECT_TRUE (e.parameterButtons[2]->getToggleState());
              EXPECT_EQ (e.parameterButtons[1]->getButtonText(), "Swell Time");
              EXPECT_EQ (e.timeValueLabel->getText(), "42 ms");
              EXPECT_EQ (e.dspYTabButton->getButtonText(), "DSP-Y");
              EXPECT_EQ (e.dspXTabButton->getButtonText(), "X >");
              // The button of the engine on show takes the window background colour. It is read
              // from the theme, so a change of palette does not break the check.
              const auto shown = e.panelTheme.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground);
              EXPECT_EQ (e.algorithmYButton->findColour (juce::TextButton::buttonColourId), shown);
              EXPECT_NE (e.algorithmXButton->findColour (juce::TextButton::buttonColourId), shown);
          } },

        { "options, trim, pad and crossover",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) {
              p = rec::delay (0, 500);
              PR::set (p, PR::routing, 2);
              PR::set (p, PR::spillover, 5);
              PR::set (p, PR::trailsY, 1);
              // The trim code runs against the level: 0 reads 3 dB, the loud end, and the row with
              // out-of-range bytes reads -12 dB at code 6.
              PR::set (p, PR::volumeTrimCode, 0);
              PR::set (p, PR::crossoverOn, 1);
              PR::set (p, PR::crossoverMode, 1);
              p.XoverFreq = 61;
              p.inputPad = 9;
          },
          0,
          [] (QZ_parameters& e, int, int) {
              EXPECT_EQ (e.routingChoice->getText(), "Dual Mono");
              EXPECT_EQ (e.spilloverChoice->getText(), "8 seconds");
              EXPECT_EQ (e.trailsYChoice->getText(), "On");
              EXPECT_EQ (e.volumeTrimLabel->getText(), "3 dB");
              // The record stores the pad without a sign, and the label puts the minus in front.
              EXPECT_EQ (e.inputPadLabel->getText(), "-9 dB");
              EXPECT_EQ (e.crossoverFrequencySlider->getTextFromValue (61.0), "1050 Hz");
              EXPECT_TRUE (e.crossoverFrequencySlider->isEnabled());
              EXPECT_EQ (e.crossoverOnButton->getButtonText(), "On");
              EXPECT_EQ (e.crossoverIconButton1->getButtonText(), fontaudio::FilterHighpass);
              EXPECT_EQ (e.crossoverIconButton2->getButtonText(), fontaudio::FilterLowpass);
              EXPECT_EQ (e.crossoverModeChoice->getSelectedItemIndex(), 1);
              EXPECT_FALSE (e.attackSlider->isEnabled());
          } },

        { "out-of-range bytes show bounded values",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) {
              // With all bits set, the bit fields hold their largest value and the bytes 255. The
              // controls must bound these or select nothing.
              std::memset (&p, 0xFF, sizeof (p));
              p.algoId_X = 200;      // beyond the per-id tables: a reverb without a delay time
              p.algoId_Y = 20;       // vacant
          },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              EXPECT_EQ (ti, 0);
              EXPECT_EQ (tv, 30);
              // The slider stops at its maximum of 200, while the label prints the 16-bit number
              // as stored, 65535.
              EXPECT_EQ (e.coarseTimeSlider->getValue(), 200.0);
              EXPECT_EQ (e.timeValueLabel->getText(), "65535 ms");
              EXPECT_EQ (e.dspXIndicatorButton->getButtonText(), "X: ");
              EXPECT_EQ (e.dspYIndicatorButton->getButtonText(), "Y: ");
              EXPECT_EQ (e.algorithmXChoice->getSelectedId(), 0);
              for (int s = 0; s < 8; ++s)
              {
                  EXPECT_EQ (e.parameterButtons[(size_t) s]->getButtonText(), "");
                  // An id without a parameter table gets no names, no lists and plain sliders up
                  // to 100, so 255 shows as 100.
                  EXPECT_EQ (e.parameterSliders[(size_t) s]->getMaximum(), 100.0);
                  EXPECT_EQ (e.parameterSliders[(size_t) s]->getValue(), 100.0);
                  EXPECT_TRUE (e.parameterSliders[(size_t) s]->isVisible());
                  EXPECT_FALSE (e.parameterChoices[(size_t) s]->isVisible());
                  EXPECT_EQ (e.parameterChoices[(size_t) s]->getNumItems(), 0);
              }
              // Id 0 is how a JUCE combo box says that nothing is selected.
              EXPECT_EQ (e.routingChoice->getSelectedId(), 0);          // routing 3 names nothing
              EXPECT_EQ (e.subdivisionChoice->getSelectedId(), 0);      // 15 is past the ten subdivisions
              EXPECT_EQ (e.crossoverFrequencySlider->getValue(), 90.0);
              EXPECT_EQ (e.volumeTrimSlider->getValue(), 6.0);
              EXPECT_EQ (e.volumeTrimLabel->getText(), "-12 dB");
              EXPECT_EQ (e.inputPadLabel->getText(), "-255 dB");
              EXPECT_EQ (e.attackSlider->getValue(), 58.0);
          } },

        { "out-of-range delay time in ms",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::delay (0, 3000); },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              // The time value is held at the last ms index, which reads 2500 ms. The coarse index
              // is 98 there, past the slider's maximum, so the slider stops at 92.
              EXPECT_EQ (ti, 98);
              EXPECT_EQ (tv, TempoTables::maxMsIndex);
              EXPECT_EQ (e.timeValueLabel->getText(), "2500 ms");
              EXPECT_EQ (e.coarseTimeSlider->getValue(), 92.0);
          } },

        { "out-of-range delay time in BPM",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::delay (0, 3000, true); },
          0,
          [] (QZ_parameters& e, int ti, int tv) {
              EXPECT_EQ (ti, 98);
              // 2660 is the BPM index at the slow end: 60000 / 2500 = 24 BPM, the same limit as in
              // ms.
              EXPECT_EQ (tv, 2660);
              EXPECT_EQ (e.timeValueLabel->getText(), "24 BPM");
          } },

        { "a choice byte past its list selects nothing",
          [] (Parameters_t& p, QZ_parameters&, juce::ValueTree&) { p = rec::delay (0, 500); p.Param2_X = 3; p.Param7_X = 2; },
          0,
          [] (QZ_parameters& e, int, int) {
              // The list of slot 2 has three entries, so index 2 is its last and 3 is the first
              // that must select nothing. Index 2 is still valid in slot 7.
              EXPECT_EQ (e.parameterChoices[1]->getSelectedId(), 0);
              EXPECT_EQ (e.parameterChoices[6]->getSelectedItemIndex(), 2);
          } },
    };
}
} // namespace

TEST_F (EditorPanel, RefreshShowsEachRecordAsTheRulesSay)
{
    for (const auto& c : refreshCases())
    {
        SCOPED_TRACE (c.name);
        // The rows share one editor, so its starting state is restored by hand. The pre-delay row
        // expects 0 and 30 untouched and would otherwise see the integers of the row before it.
        timeIndexX = 0, timeValueX = 30, timeIndexY = 0, timeValueY = 30;
        editor->engineCoarsePosition = { 42, 42 };
        editor->selectedParam = { 0, 0 };
        tree.setProperty (SharedParamsTree::GlobalTidxMs, TempoTables::defaultMsIndex, nullptr);
        tree.setProperty (SharedParamsTree::GlobalTidxBpm, TempoTables::defaultBpmIndex, nullptr);

        Parameters_t record {};
        // setUp comes after the reset and before show(), so what it puts into the editor and the
        // tree is what the refresh reads.
        c.setUp (record, *editor, tree);
        show (record, c.engine);
        // Copied after the first refresh, to be compared with the record after the second.
        const Parameters_t shown = params;

        const int e = c.engine;
        c.check (*editor, e == 0 ? timeIndexX : timeIndexY, e == 0 ? timeValueX : timeValueY);

        // a second refresh changes no control, writes nothing and sends nothing
        const auto first = describe();
        // The count is taken after the first refresh and compared after the second; the check
        // after the loop then demands that no row sent anything at all.
        const int before = notifications.calls;
        editor->updateFromParameters();
        EXPECT_EQ (describe(), first);
        EXPECT_EQ (notifications.calls, before);
        EXPECT_EQ (std::memcmp (&shown, &params, sizeof (params)), 0);
    }
    EXPECT_EQ (notifications.calls, 0);
    EXPECT_EQ (changes, 0);
}

TEST_F (EditorPanel, SyncedEngineInMsBelowThirtyKeepsItsTimeValueAtZero)
{
    // a later step edit writes this value to the pedal: it must never go negative
    for (bool synced : { false, true })
    {
        // 10 ms lies below the 30 ms at which the index starts: 10 - 30 = -20 is held at 0,
        // whether the engine runs free or synced.
        show (rec::delay (0, 10, false, synced));
        EXPECT_EQ (timeValueX, 0) << (synced ? "synced" : "free");
        EXPECT_EQ (timeIndexX, 0);
    }
    // Repeats the synced case with the startup record and only its tempo mode set.
    auto zeroed = PresetRecord::startupRecord();
    PR::set (zeroed, PR::tempoMode (0), 1);
    show (zeroed);
    EXPECT_EQ (timeValueX, 0);
}

TEST_F (EditorPanel, TempoDisplayClearsANegativeFreeTimeValue)
{
    show (rec::delay (0, 500));
    // Set behind the panel's back, because a refresh never leaves a negative value here.
    // updateTempoDisplay() shows index 0, which is 30 ms, and also writes the corrected 0 back.
    timeValueX = -5;
    editor->updateTempoDisplay();
    EXPECT_EQ (editor->timeValueLabel->getText(), "30 ms");
    EXPECT_EQ (timeValueX, 0);
}

TEST_F (EditorPanel, CoarseSliderFollowsTheGivenPositionOnlyForAlgorithmsWithADelayTime)
{
    // Algorithm 32 has no delay time, so its slider holds the pre-delay in ms. Position 42 must be
    // ignored there, or it would read as a pre-delay of 42 ms.
    show (rec::reverb (32, 120));
    editor->setCoarseTimeSlider (true, 42);
    EXPECT_EQ (editor->coarseTimeSlider->getValue(), 120.0);

    // Algorithm 33 is a reverb with a delay time and takes the position, so the rule depends on
    // the algorithm and not on its being a reverb.
    show (rec::reverb (33, 0));
    editor->setCoarseTimeSlider (true, 42);
    EXPECT_EQ (editor->coarseTimeSlider->getValue(), 42.0);

    // synced: the global position; free: the engine's own time index
    auto synced = rec::delay (0, 500, false, true);
    show (synced);
    // Changed after show(), so the slider moves only through the explicit update call. This path
    // reads the global position from the tree, whereas the full refresh takes
    // engineCoarsePosition.
    tree.setProperty (SharedParamsTree::GlobalTcoarse, 70, nullptr);
    editor->updateCoarseTimeSlider();
    EXPECT_EQ (editor->coarseTimeSlider->getValue(), 70.0);

    show (rec::delay (0, 500));
    // The record alone would give 42; setting 12 by hand shows that the index is read and not
    // worked out again from the time.
    timeIndexX = 12;
    editor->updateCoarseTimeSlider();
    EXPECT_EQ (editor->coarseTimeSlider->getValue(), 12.0);
    EXPECT_EQ (notifications.calls, 0);
}

TEST_F (EditorPanel, PlacesItsControlsInTheirLayoutEntries)
{
    show (rec::delay (0, 500));
    // Literal bounds here and for the buttons below pin the layout table itself; the checks
    // through cellInset only pin which entry a control uses.
    EXPECT_EQ (editor->parameterButtons[0]->getBounds(), Rectangle<int> (10, 116, 145, 28));
    EXPECT_EQ (editor->parameterChoices[1]->getBounds(), cellInset (*editor, 24, 0, 0));
    EXPECT_EQ (editor->algorithmXButton->getBounds(), Rectangle<int> (538, 10, 102, 28));
    EXPECT_EQ (editor->algorithmYButton->getBounds(), Rectangle<int> (330, 10, 102, 28));
    EXPECT_EQ (editor->engageXButton->getBounds(), Rectangle<int> (766, 424, 50, 26));
    EXPECT_EQ (editor->dynamicsXButton->getBounds(), Rectangle<int> (691, 424, 60, 26));
    EXPECT_EQ (editor->crossoverIconButton1->getBounds(), Rectangle<int> (831, 424, 50, 26));
    EXPECT_EQ (editor->crossoverIconButton2->getBounds(), Rectangle<int> (831, 493, 50, 26));
    EXPECT_EQ (editor->routingChoice->getBounds(), cellInset (*editor, 76, 5, 5));
    // the trim slider turned half a circle about its own centre: it stays where it is
    const auto trim = editor->volumeTrimSlider->getBounds();
    EXPECT_EQ (trim, cellInset (*editor, 91, 10, 5));
    // A half turn has a cosine of -1, so both diagonal terms of the matrix are -1. The tolerance
    // covers float rounding.
    const auto t = editor->volumeTrimSlider->getTransform();
    EXPECT_NEAR (t.mat00, -1.0f, 1e-6f);
    EXPECT_NEAR (t.mat11, -1.0f, 1e-6f);
    // A turn about any other point would move the slider's centre, so a centre that maps onto
    // itself proves the pivot.
    const auto centre = trim.toFloat().getCentre();
    EXPECT_LT (centre.transformedBy (t).getDistanceFrom (centre), 0.01f);
    // the heading rows: caption centred in its cell
    const auto caption = editor->parameterCaption->getBounds();
    // The layout is in floats and the bounds are integers, so the two centres may differ by
    // rounding.
    EXPECT_NEAR (caption.getCentreX(), editor->layoutRects[10].getCentreX(), 1.5);
    EXPECT_EQ (caption.getWidth(), editor->getTextButtonWidth (*editor->parameterCaption));
    // the time row: slider then label
    EXPECT_LT (editor->coarseTimeSlider->getRight(), editor->timeValueLabel->getX() + 1);

    // Empty text has no width of its own, so 18 is what the function returns for the margin alone.
    juce::Label empty;
    EXPECT_EQ (editor->getTextButtonWidth (empty), 18);
}

TEST_F (EditorPanel, VisibleControlsDoNotOverlapAtEitherWidth)
{
    // Runs the same records through the full and the narrow width at one height, because the
    // layout changes with the width.
    for (int width : { 970, 670 })
    {
        editor->setSize (width, 541);
        for (const auto& record : { rec::delay (0, 500), rec::reverb (34, 30), rec::delay (1, 400) })
        {
            auto r = record;
            // 150 is above 140, so the Spring Reverb record shows slot 4 in its narrow form beside
            // its step buttons.
            r.Param4_X = 150;
            show (r);
            std::vector<juce::Component*> shown;
            // Hidden and empty components cannot collide, and the bubble is left out because it
            // floats above the other controls.
            for (auto* c : editor->getChildren())
                if (c->isVisible() && ! c->getBounds().isEmpty() && c != editor->bubble.get())
                    shown.push_back (c);

            // the step buttons of slots 4 and 8 lie under their slot's slider or list while it is wide
            auto coveredStep = [this] (juce::Component* a, juce::Component* b) {
                for (int slot : { 3, 7 })
                {
                    // The first argument has to be the slot's slider or list and the second its
                    // step button, so the caller tries the pair both ways round.
                    const bool control = a == editor->parameterSliders[(size_t) slot].get() || a == editor->parameterChoices[(size_t) slot].get();
                    const bool step = slot == 3 ? (b == editor->param4UpButton.get() || b == editor->param4DownButton.get())
                                                : (b == editor->param8UpButton.get() || b == editor->param8DownButton.get());
                    if (control && step)
                        return true;
                }
                return false;
            };

            // a caption label draws nothing but its text, one line centred in its bounds
            auto inked = [] (juce::Component* c) {
                // Bounds in the parent include a component's transform, which counts for the trim
                // slider that is turned half a circle.
                auto r = c->getBoundsInParent();
                // Labels with a visible background keep their full bounds. Transparent ones shrink
                // to one line of text, so the empty margins of neighbouring captions may overlap.
                if (auto* l = dynamic_cast<juce::Label*> (c))
                    if (l->findColour (juce::Label::backgroundColourId).isTransparent())
                        return r.withSizeKeepingCentre (r.getWidth(), juce::roundToInt (l->getFont().getHeight()));
                return r;
            };

            for (size_t i = 0; i < shown.size(); ++i)
            {
                EXPECT_TRUE (editor->getLocalBounds().contains (shown[i]->getBoundsInParent())) << width << " " << typeid (*shown[i]).name();
                // Starting at i + 1 visits each pair once and never compares a control with
                // itself.
                for (size_t j = i + 1; j < shown.size(); ++j)
                    if (! coveredStep (shown[i], shown[j]) && ! coveredStep (shown[j], shown[i]))
                        EXPECT_FALSE (inked (shown[i]).intersects (inked (shown[j])))
                            << width << ": " << shown[i]->getBounds().toString() << " and " << shown[j]->getBounds().toString();
            }
        }
    }
}
