// Every kind of edit in the patch editor, in the window against the simulated
// pedal: the exact report the pedal receives, the record after it, and the
// pedal's edit buffer kept equal to the record by the words alone.
#include "app/MainComponentFixture.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/QZ_parameters.h"
#include "editor/SharedParamsTree.h"
#include "editor/TempoTables.h"

#include <functional>
#include <optional>

namespace
{
namespace PR = PresetRecord;
using namespace TempoTables;

// One step of the edit table. The four bytes of word follow the leading 0x0B of the report, and
// record tells whether the parameters took the edit. A row with a record but no word must send
// nothing; a row with neither is held only to the comparison of the pedal's edit buffer with the
// record.
struct EditRow
{
    const char* what;
    std::function<void (QZ_parameters&)> edit;
    std::optional<std::array<uint8_t, 4>> word;   // none: nothing may be sent
    std::function<bool (const Parameters_t&)> record;
};

// The synchronous notification runs the editor's listener before this returns, so the result can
// be checked on the next line. JUCE notifies on a change only: choosing the value a control
// already has would send nothing.
void pick (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }
void move (juce::Slider& slider, double v) { slider.setValue (v, juce::sendNotificationSync); }
// Calls the editor's listener directly, because Button::triggerClick would deliver the click
// later, through the message loop.
void click (QZ_parameters& e, juce::Button& b) { e.buttonClicked (&b); }

// the live-word reports among the pedal's requests (12 bytes, first byte 0B)
std::vector<SimRequest> liveWordReports (SimPedal& pedal)
{
    // The pedal's log keeps growing until clearLog, so a test that clears it once and edits
    // several times gets the reports added up, oldest first.
    std::vector<SimRequest> out;
    for (auto& r : pedal.requests())
        if (r.length == 12 && ! r.bytes.empty() && r.bytes[0] == 0x0B && r.command() >= 0x13 && r.command() <= 0x2A)
            out.push_back (r);
    return out;
}
} // namespace

// Gives each test an open window whose record and the pedal's edit buffer hold the same 96 bytes.
// The tests that compare the two later depend on this start: a difference then means that an edit
// sent a wrong word or none.
class EditRoundTrip : public MainComponentFixture
{
protected:
    std::unique_ptr<MainComponent> main;

    // DSP-X: Analog Delay, ms, free. DSP-Y: a delay in BPM following the global tempo.
    void SetUp() override
    {
        main = makeMain();
        auto& p = main->params;
        PR::changeAlgorithm (p, 0, 0);
        PR::set (p, PR::tempoUnit (0), 0);
        PR::set (p, PR::tempoMode (0), 0);
        PR::changeAlgorithm (p, 1, 5);
        PR::set (p, PR::tempoUnit (1), 1);
        PR::set (p, PR::tempoMode (1), 1);
        PR::set (p, PR::engineOn (0), 1);
        PR::set (p, PR::engineOn (1), 0);
        // 15 stands for no ramp on any slot. The ramp rows of the table put slot 3 here, and the
        // same choice made again brings 15 back.
        PR::set (p, PR::rampSlotY, 15);
        {
            auto l = pedal().lock();
            // The settings above went straight into the record and told the pedal nothing, so the
            // buffer is filled by hand. After this, the editor's own reports have to keep both
            // sides equal.
            std::memcpy (pedal().editBuffer.data(), PR::bytes (p), 96);
        }
        main->parametersPanel->updateFromParameters();
        // Drops whatever the window and the refresh sent during the set-up, so that a test counts
        // the reports of its own edits.
        pedal().clearLog();
    }

    void TearDown() override
    {
        // The window goes before the base fixture is taken down. One test closes it earlier; reset
        // on the empty pointer then does nothing.
        main.reset();
        MainComponentFixture::TearDown();
    }
};

TEST_F (EditRoundTrip, EveryEditReachesThePedalAsItsExactReport)
{
    auto& editor = *main->parametersPanel;
    const auto& p = main->params;
    // A synced BPM slider position passes through two tables: the coarse table turns it into a
    // tempo index, and that index gives the milliseconds kept in the record.
    const auto bpmMs = [] (int position) { return (int) BpmIdxToMsLUT[BpmCoarseLUT[position]]; };

    // The rows run in order on one editor and build on each other, so adding or moving one can
    // change what later rows must expect. The coarse time row leaves 130 ms, which is fine index
    // 100 since the index counts from 30 ms; the next row therefore sends 101 and stores 131. The
    // ramp is removed by repeating the row that set it, and the last rows rely on the view being
    // on DSP-Y and on the algorithms chosen before the swap.
    const std::vector<EditRow> rows = {
        // DSP-X shown: sliders
        { "dry", [] (auto& e) { move (*e.drySlider, 55); }, { { 0x15, 1, 55, 0 } }, [] (auto& r) { return r.Dry_X == 55; } },
        { "wet", [] (auto& e) { move (*e.wetSlider, 40); }, { { 0x15, 0, 40, 0 } }, [] (auto& r) { return r.Wet_X == 40; } },
        { "coarse time, ms", [] (auto& e) { move (*e.coarseTimeSlider, 10); }, { { 0x14, 0, 10, 0 } },
          [] (auto& r) { return r.Tdly_X == 130; } },
        { "time +, ms", [] (auto& e) { click (e, *e.timeUpButton); }, { { 0x14, 1, 101, 0 } },
          [] (auto& r) { return r.Tdly_X == 131; } },
        { "time -, ms", [] (auto& e) { click (e, *e.timeDownButton); }, { { 0x14, 1, 100, 0 } },
          [] (auto& r) { return r.Tdly_X == 130; } },
        { "parameter slider 3", [] (auto& e) { move (*e.parameterSliders[2], 7); }, { { 0x16, 2, 7, 0 } },
          [] (auto& r) { return r.Param3_X == 7; } },
        { "selected-parameter slider", [] (auto& e) { move (*e.selectedParameterSlider, 9); }, { { 0x16, 2, 9, 0 } },
          [] (auto& r) { return r.Param3_X == 9; } },
        { "attack", [] (auto& e) { move (*e.attackSlider, 20); }, { { 0x17, 2, 20, 0 } }, [] (auto& r) { return r.Attack_X == 20; } },
        { "release", [] (auto& e) { move (*e.releaseSlider, 21); }, { { 0x17, 3, 21, 0 } }, [] (auto& r) { return r.Release_X == 21; } },
        { "threshold", [] (auto& e) { move (*e.thresholdSlider, 22); }, { { 0x17, 4, 22, 0 } }, [] (auto& r) { return r.Threshold_X == 22; } },
        { "intensity", [] (auto& e) { move (*e.intensitySlider, 23); }, { { 0x17, 5, 23, 0 } }, [] (auto& r) { return r.Intensity_X == 23; } },
        { "crossover frequency", [] (auto& e) { move (*e.crossoverFrequencySlider, 30); }, { { 0x23, 2, 30, 0 } },
          [] (auto& r) { return r.XoverFreq == 30; } },
        { "trim 0 dB", [] (auto& e) { move (*e.volumeTrimSlider, 3); }, { { 0x24, 1, 3, 0 } },
          [] (auto& r) { return PR::get (r, PR::volumeTrimCode) == 3; } },
        { "trim +3 dB", [] (auto& e) { move (*e.volumeTrimSlider, 0); }, { { 0x24, 1, 6, 0 } },
          [] (auto& r) { return PR::get (r, PR::volumeTrimCode) == 0; } },
        { "input pad", [] (auto& e) { move (*e.inputPadSlider, 4); }, { { 0x24, 6, 4, 0 } },
          [] (auto& r) { return PR::bytes (r)[53] == 4; } },
        // buttons
        { "engage X", [] (auto& e) { click (e, *e.engageXButton); }, { { 0x25, 0, 0, 0 } },
          [] (auto& r) { return PR::get (r, PR::engineOn (0)) == 0; } },
        { "dynamics X", [] (auto& e) { click (e, *e.dynamicsXButton); }, { { 0x17, 0, 1, 0 } },
          [] (auto& r) { return PR::get (r, PR::dynamicsOn (0)) == 1; } },
        { "diagram dynamics Y", [] (auto& e) { click (e, *e.dynamicsOnYButton); }, { { 0x1F, 0, 1, 0 } },
          [] (auto& r) { return PR::get (r, PR::dynamicsOn (1)) == 1; } },
        { "crossover", [] (auto& e) { click (e, *e.crossoverIconButton1); }, { { 0x23, 0, 1, 0 } },
          [] (auto& r) { return PR::get (r, PR::crossoverOn) == 1; } },
        { "diagram crossover", [] (auto& e) { click (e, *e.crossoverOnButton); }, { { 0x23, 0, 0, 0 } },
          [] (auto& r) { return PR::get (r, PR::crossoverOn) == 0; } },
        { "slot button: selects only", [] (auto& e) { click (e, *e.parameterButtons[5]); }, std::nullopt,
          [&editor] (auto&) { return editor.selectedParam[0] == 5; } },
        // choices
        { "routing", [] (auto& e) { pick (*e.routingChoice, 2); }, { { 0x24, 0, 1, 0 } }, [] (auto& r) { return PR::get (r, PR::routing) == 1; } },
        { "spillover", [] (auto& e) { pick (*e.spilloverChoice, 8); }, { { 0x24, 3, 7, 0 } }, [] (auto& r) { return PR::get (r, PR::spillover) == 7; } },
        { "bypass trails", [] (auto& e) { pick (*e.bypassTrailsChoice, 2); }, { { 0x24, 2, 1, 0 } }, [] (auto& r) { return PR::get (r, PR::bypassTrails) == 1; } },
        { "trails X", [] (auto& e) { pick (*e.trailsXChoice, 2); }, { { 0x24, 4, 1, 0 } }, [] (auto& r) { return PR::get (r, PR::trailsX) == 1; } },
        { "trails Y", [] (auto& e) { pick (*e.trailsYChoice, 2); }, { { 0x24, 5, 1, 0 } }, [] (auto& r) { return PR::get (r, PR::trailsY) == 1; } },
        { "crossover mode", [] (auto& e) { pick (*e.crossoverModeChoice, 2); }, { { 0x23, 1, 1, 0 } }, [] (auto& r) { return PR::get (r, PR::crossoverMode) == 1; } },
        { "dynamics mode", [] (auto& e) { pick (*e.dynamicsModeChoice, 2); }, { { 0x17, 1, 1, 0 } }, [] (auto& r) { return PR::get (r, PR::dynamicsMode (0)) == 1; } },
        { "subdivision", [] (auto& e) { pick (*e.subdivisionChoice, 10); }, { { 0x18, 1, 9, 0 } }, [] (auto& r) { return PR::get (r, PR::tempoSubdivision (0)) == 9; } },
        { "time change", [] (auto& e) { pick (*e.tempoChangeChoice, 2); }, { { 0x18, 3, 1, 0 } }, [] (auto& r) { return PR::get (r, PR::tempoChange (0)) == 1; } },
        // the engine view: a first click on the hidden engine's diagram button only shows it
        { "diagram Y: shows", [] (auto& e) { click (e, *e.dspYIndicatorButton); }, std::nullopt,
          [&editor] (auto&) { return editor.showDspY; } },
        { "diagram Y: engages", [] (auto& e) { click (e, *e.dspYIndicatorButton); }, { { 0x25, 1, 1, 0 } },
          [] (auto& r) { return PR::get (r, PR::engineOn (1)) == 1; } },
        // DSP-Y: a delay in BPM following the global tempo
        { "wet Y", [] (auto& e) { move (*e.wetSlider, 61); }, { { 0x1D, 0, 61, 0 } }, [] (auto& r) { return r.Wet_Y == 61; } },
        { "coarse time, BPM synced", [] (auto& e) { move (*e.coarseTimeSlider, 12); }, { { 0x1C, 0, 12, 0 } },
          [&] (auto& r) { return r.Tdly_Y == bpmMs (12) && (int) main->sharedParamsTree[SharedParamsTree::GlobalTcoarse] == 12; } },
        { "time -, BPM", [] (auto& e) { click (e, *e.timeDownButton); },
          { { 0x1C, 1, (uint8_t) ((BpmCoarseLUT[12] - 1) & 0xFF), (uint8_t) ((BpmCoarseLUT[12] - 1) >> 8) } },
          [] (auto& r) { return r.Tdly_Y == BpmIdxToMsLUT[BpmCoarseLUT[12] - 1]; } },
        { "parameter 8 +", [] (auto& e) { click (e, *e.param8UpButton); }, std::nullopt, nullptr },   // word checked below
        { "parameter 4 +", [] (auto& e) { click (e, *e.param4UpButton); }, std::nullopt, nullptr },
        { "unit: ms", [] (auto& e) { pick (*e.tempoUnitChoice, 1); }, { { 0x20, 2, 0, 0 } },
          [] (auto& r) { return PR::get (r, PR::tempoUnit (1)) == 0; } },
        { "mode: free", [] (auto& e) { pick (*e.tempoModeChoice, 1); }, { { 0x20, 0, 0, 0 } },
          [] (auto& r) { return PR::get (r, PR::tempoMode (1)) == 0; } },
        // popups
        { "algorithm Y: Ethereal Hall", [] (auto& e) { e.algorithmResult (1, 33); }, { { 0x1B, 32, 0, 0 } },
          [] (auto& r) { return r.algoId_Y == 32 && r.Param1_Y == AlgorithmCatalogue::defaultParameters (32)[0]; } },
        { "pre-delay slider", [] (auto& e) { move (*e.coarseTimeSlider, 50); }, { { 0x1C, 0, 50, 0 } },
          [] (auto& r) { return r.Trvb_Y == 50; } },
        { "pre-delay +", [] (auto& e) { click (e, *e.timeUpButton); }, { { 0x1C, 1, 51, 0 } }, [] (auto& r) { return r.Trvb_Y == 51; } },
        { "algorithm menu dismissed", [] (auto& e) { e.algorithmResult (0, 0); }, std::nullopt, nullptr },
        { "routing popup: Dual Mono", [] (auto& e) { e.routingResult (3); }, { { 0x24, 0, 2, 0 } }, [] (auto& r) { return PR::get (r, PR::routing) == 2; } },
        { "ramp on Y slot 3", [] (auto& e) { e.rampResult (1, 3, 1); }, { { 0x26, 1, 3, 0 } }, [] (auto& r) { return PR::get (r, PR::rampSlotY) == 3; } },
        { "ramp off Y slot 3", [] (auto& e) { e.rampResult (1, 3, 1); }, { { 0x26, 1, 15, 0 } }, [] (auto& r) { return PR::get (r, PR::rampSlotY) == 15; } },
        { "swap", [] (auto& e) { e.swapResult (1); }, { { 0x28, 1, 0, 0 } }, [] (auto& r) { return r.algoId_X == 32 && r.algoId_Y == 0; } },
        { "algorithm X: Echo Chamber", [] (auto& e) { e.algorithmResult (0, 34); }, { { 0x13, 33, 0, 0 } },
          [] (auto& r) { return r.algoId_X == 33; } },
    };

    // Seeded from the editor as it stands, because the first row is no time word and repeats the
    // high byte already there. The fourth value of a row therefore counts for the words 0x14 and
    // 0x1C only: after the BPM step, the 0x20 words carry the high byte of that step, although
    // their rows say 0.
    uint8_t lastHigh = editor.liveWord.valueHigh;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Cleared for each row, so the count of exactly one report below belongs to this edit
        // alone.
        pedal().clearLog();
        const int marksBefore = main->presetEditedMarks;
        row.edit (editor);

        const auto sent = liveWordReports (pedal());
        if (row.word.has_value())
        {
            // This has to be fatal, because sent[0] is read below. It also ends the table, whose
            // later rows would start from a state this edit failed to produce.
            ASSERT_EQ (sent.size(), 1u);
            std::vector<uint8_t> expected (12, 0);
            expected[0] = 0x0B;
            std::copy (row.word->begin(), row.word->end(), expected.begin() + 1);
            // only the 16-bit time words write the high byte; every other word keeps the last one
            const bool timeWord = (*row.word)[0] == 0x14 || (*row.word)[0] == 0x1C;
            if (timeWord)
                lastHigh = (*row.word)[3];
            else
                expected[4] = lastHigh;
            EXPECT_EQ (std::vector<uint8_t> (sent[0].bytes.begin(), sent[0].bytes.begin() + 12), expected);
            // An edit that sends a word marks the preset as edited once; a second mark would mean
            // that the edit was handled twice.
            EXPECT_EQ (main->presetEditedMarks, marksBefore + 1);
        }
        else if (row.record != nullptr)
        {
            EXPECT_TRUE (sent.empty());
        }
        // The record is checked apart from the word because the two can differ for one edit. At
        // trim slider position 0 the word carries 6 while the record keeps code 0; at position 3
        // both are 3.
        if (row.record != nullptr)
            EXPECT_TRUE (row.record (p));
        {
            // Runs for the rows without a word or record check too. The lock is held for the
            // comparison alone and released before the next row edits.
            auto l = pedal().lock();
            EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PR::bytes (p), 96), 0);
        }
    }
}

TEST_F (EditRoundTrip, BothParameterStepPairsTellThePedal)
{
    auto& editor = *main->parametersPanel;
    // The first click on the diagram button of the hidden engine just shows it, so the steps below
    // act on DSP-Y without its on/off state being changed.
    click (editor, *editor.dspYIndicatorButton);
    pedal().clearLog();

    for (auto* b : { editor.param8UpButton.get(), editor.param4UpButton.get(), editor.param4DownButton.get() })
    {
        // The word counts slots from 0 and getParameter counts from 1, so the button of parameter
        // 8 sends slot 7 and is compared with parameter 7 + 1.
        const int slot = (b == editor.param8UpButton.get()) ? 7 : 3;
        click (editor, *b);
        const auto sent = liveWordReports (pedal());
        // Fatal, since back() on an empty vector is undefined.
        ASSERT_FALSE (sent.empty());
        // The engine is told by the word's code and not by a separate byte: the DSP-Y codes for
        // algorithm, time, mix, parameters, dynamics and tempo lie 8 above those of DSP-X, here
        // 0x16 + 8 = 0x1E.
        EXPECT_EQ (sent.back().bytes[1], 0x1E);
        EXPECT_EQ (sent.back().bytes[2], slot);
        EXPECT_EQ (sent.back().bytes[3], PR::getParameter (main->params, 1, slot + 1));
        EXPECT_EQ ((int) editor.parameterSliders[(size_t) slot]->getValue(), PR::getParameter (main->params, 1, slot + 1));
    }
    // The log was not cleared inside the loop, so three in all means one report for each click.
    EXPECT_EQ (liveWordReports (pedal()).size(), 3u);
    auto l = pedal().lock();
    EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PR::bytes (main->params), 96), 0);
}

TEST_F (EditRoundTrip, TheInputPadNeedsFirmwareOneSixZeroOrLaterInOrder)
{
    auto& editor = *main->parametersPanel;
    struct Case { int major, minor, patch; bool sends; };
    // 2.0.0 and 3.1.0 have a minor number below 6 and must still send, which a test of each part
    // on its own would refuse. 1.5.9 has a patch number above 0 and must not.
    for (const auto& c : { Case { 0, 0, 0, false }, Case { 1, 5, 9, false }, Case { 1, 6, 0, true },
                           Case { 1, 7, 0, true }, Case { 2, 0, 0, true }, Case { 3, 1, 0, true } })
    {
        SCOPED_TRACE (juce::String (c.major) + "." + juce::String (c.minor) + "." + juce::String (c.patch));
        editor.firmwareMajor = c.major;
        editor.firmwareMinor = c.minor;
        editor.firmwarePatch = c.patch;
        pedal().clearLog();
        // Switches between 2 and 5 so that the slider really moves in each case; setting the value
        // it already has would notify nobody and look like a refusal.
        editor.inputPadSlider->setValue (editor.inputPadSlider->getValue() == 2 ? 5 : 2, juce::sendNotificationSync);
        EXPECT_EQ (liveWordReports (pedal()).size(), c.sends ? 1u : 0u);
        // The record takes the new pad value even when the firmware is too old and nothing is
        // sent, so in those cases the record and the pedal may differ.
        EXPECT_EQ (PR::bytes (main->params)[53], (uint8_t) editor.inputPadSlider->getValue());
        if (! c.sends)
            EXPECT_EQ (editor.lastTipText(), "Function requires v1.6.0 firmware to be installed on the pedal.");
    }
}

TEST_F (EditRoundTrip, ATimeStepFromANegativeTimeValueStaysInRange)
{
    auto& editor = *main->parametersPanel;
    for (bool up : { true, false })
    {
        SCOPED_TRACE (up ? "up" : "down");
        // The expected results are those of a value raised to 0 before the step: up gives index 1
        // and 31 ms, down is held at index 0 and 30 ms. Sent unchecked, -30 would wrap in the
        // 16-bit word to 65506.
        main->timeValueX = -29;
        pedal().clearLog();
        click (editor, up ? *editor.timeUpButton : *editor.timeDownButton);
        const auto sent = liveWordReports (pedal());
        ASSERT_EQ (sent.size(), 1u);
        // The index travels low byte first. Both bytes are joined here, because a wrapped negative
        // index could look harmless in the low byte alone.
        const int index = sent[0].bytes[3] | (sent[0].bytes[4] << 8);
        EXPECT_EQ (index, up ? 1 : 0);
        EXPECT_EQ (main->params.Tdly_X, up ? 31 : 30);
    }
}

TEST_F (EditRoundTrip, HelpFallsBackToTheOtherEnginesReverb)
{
    auto& editor = *main->parametersPanel;
    juce::StringArray titles;
    // The hook keeps a reference to the local list, so it is good for this test body only. It
    // records the titles in the order the help asks for them.
    editor.infoAlertHook = [&] (const juce::String& title, const juce::String&) { titles.add (title); };

    PR::changeAlgorithm (main->params, 1, 42);   // DSP-Y Infinity, DSP-X a delay, X shown
    editor.buttonClicked (editor.tipsButton.get());
    PR::changeAlgorithm (main->params, 0, 41);   // the shown engine's own reverb comes first
    editor.buttonClicked (editor.tipsButton.get());
    PR::changeAlgorithm (main->params, 0, 3);
    PR::changeAlgorithm (main->params, 1, 32);   // neither: nothing
    editor.buttonClicked (editor.tipsButton.get());

    // Three clicks give two titles. The first finds a reverb only on the engine that is not shown,
    // the second prefers the shown engine's own, and the third adds nothing because neither
    // algorithm has a help text.
    EXPECT_EQ (titles, juce::StringArray ({ "Information: Infinity Reverb", "Information: Swell Reverb" }));
}

TEST_F (EditRoundTrip, AfterAnAlgorithmChoiceTheSliderShowsTheEnginesOwnTime)
{
    auto& editor = *main->parametersPanel;
    click (editor, *editor.dspYIndicatorButton);   // DSP-Y: BPM, synced
    // With the tempo mode free and the unit still BPM, the slider sets the engine's own time
    // instead of the global tempo. The mode goes straight into the record, so the refresh has to
    // follow before the slider is moved.
    PR::set (main->params, PR::tempoMode (1), 0);
    editor.updateFromParameters();
    editor.coarseTimeSlider->setValue (20, juce::sendNotificationSync);
    editor.algorithmResult (1, 3);   // another delay
    EXPECT_EQ ((int) editor.coarseTimeSlider->getValue(), main->timeIndexY);
    // Pins the number as well: the comparison above would also hold if the algorithm choice had
    // reset the slider and the stored index together.
    EXPECT_EQ (main->timeIndexY, 20);
}

TEST_F (EditRoundTrip, TheRampMenuKeepsTheEngineAndSlotItWasOpenedFor)
{
    auto& editor = *main->parametersPanel;
    // The two engines get different slots on purpose. A handler that read the view when the menu
    // closes, and not when it opened, would put the ramp on slot 6 of DSP-Y and send 0x26, 1, 6.
    editor.selectedParam = { 2, 6 };
    const auto handler = editor.makeRampHandler (2);   // the menu opens on DSP-X, slot 2
    click (editor, *editor.dspYIndicatorButton);        // a live event or a click changes the view meanwhile
    pedal().clearLog();
    handler (1);                                        // "Assign ramp" chosen

    EXPECT_EQ (PR::get (main->params, PR::rampSlotX), 2u);
    EXPECT_EQ (PR::get (main->params, PR::rampSlotY), 15u);
    const auto sent = liveWordReports (pedal());
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bytes[1], 0x26);
    EXPECT_EQ (sent[0].bytes[2], 0);
    EXPECT_EQ (sent[0].bytes[3], 2);
}

TEST_F (EditRoundTrip, ARightClickOnASlotOpensTheRampMenuALeftClickOnlySelects)
{
    auto& editor = *main->parametersPanel;
    click (editor, *editor.dspYIndicatorButton);
    // The ramp is placed on the slot that the right click below will hit, so the menu has to offer
    // its removal.
    PR::set (main->params, PR::rampSlotY, 3);

    // Replays a press on a slot as two calls to the editor, mouseDown first and buttonClicked
    // after it. The click that follows a right press must therefore leave the opened menu and the
    // selection alone.
    const auto press = [&] (juce::ModifierKeys mods, juce::Button& b) {
        const auto now = juce::Time::getCurrentTime();
        editor.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f,
                                            0.0f, 0.0f, &b, &b, now, {}, now, 1, false));
        click (editor, b);
    };
    auto& modal = *juce::ModalComponentManager::getInstance();

    press (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), *editor.parameterButtons[3]);
    EXPECT_EQ (editor.selectedParam[1], 3);
    EXPECT_GT (modal.getNumModalComponents(), 0);
    // Reads the menu object itself, without a window on screen to search. The text depends on the
    // ramp: a slot without it would offer to assign one.
    juce::PopupMenu::MenuItemIterator items (*editor.rampMenu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Remove ramp");
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissed menus finish through the message loop. Without this short run the menu could still
    // count as modal at the check after the left click.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    press (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), *editor.parameterButtons[5]);
    EXPECT_EQ (editor.selectedParam[1], 5);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_TRUE (editor.parameterButtons[5]->getToggleState());
}

TEST_F (EditRoundTrip, ALibraryPresetSentToThePedalMarksThePresetEdited)
{
    const int marks = main->presetEditedMarks;
    main->sendLibraryPresetToPedal();
    EXPECT_EQ (main->presetEditedMarks, marks + 1);
    auto l = pedal().lock();
    EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PR::bytes (main->params), 96), 0);
}

TEST_F (EditRoundTrip, AMenuClosingAfterTheEditorIsGoneChangesNothing)
{
    // The handler is kept as an open menu would keep it and outlives the editor that made it, so
    // it has to find out by itself that the editor is gone before touching the editor or its
    // record.
    const auto handler = main->parametersPanel->makeRampHandler (1);
    main.reset();
    // The copy is taken after the window has closed, so nothing that closing does to the buffer is
    // blamed on the handler.
    Parameters_t onPedal {};
    {
        auto l = pedal().lock();
        std::memcpy (PR::bytes (onPedal), pedal().editBuffer.data(), 96);
    }
    pedal().clearLog();

    handler (1);   // "Assign ramp" chosen after the window closed

    EXPECT_TRUE (liveWordReports (pedal()).empty()) << "nothing may reach the pedal";
    auto l = pedal().lock();
    EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PR::bytes (onPedal), 96), 0);
}

// Menus opened for real and dismissed (Escape, a click elsewhere): the record,
// the view and the pedal stay as they were, and no bubble appears.
TEST_F (EditRoundTrip, ADismissedMenuChangesNothingAndSendsNothing)
{
    auto& editor = *main->parametersPanel;
    struct Case { const char* what; std::function<void()> open; };
    const Case cases[] = {
        { "routing", [&] { editor.showRoutingPopup(); } },
        { "swap", [&] { editor.showSwapPopup(); } },
        { "ramp", [&] { editor.showAssignRampPopup (2); } },
        { "algorithm X", [&] { editor.showAlgorithmsXPopup(); } },
        { "algorithm Y", [&] { editor.showAlgorithmsYPopup(); } },
    };
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A copy, not a reference: the comparison below needs the bytes as they were before the
        // menu opened.
        const auto before = main->params;
        const auto selected = editor.selectedParam;
        const bool xShown = editor.showDspX;
        // A bubble left from the case before would otherwise be taken for one shown by this menu.
        editor.bubble->setVisible (false);
        editor.bubbleText->setText ({});
        pedal().clearLog();

        c.open();
        EXPECT_GT (modal.getNumModalComponents(), 0) << "the menu opened";
        juce::PopupMenu::dismissAllActiveMenus();
        // A dismissed menu reports 0, the JUCE result for no choice, and does so through the
        // message loop. The checks below are worth something only after that result has been
        // handled.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (modal.getNumModalComponents(), 0);
        EXPECT_EQ (std::memcmp (PR::bytes (before), PR::bytes (main->params), 96), 0);
        EXPECT_EQ (editor.showDspX, xShown);
        EXPECT_EQ (editor.selectedParam, selected);
        EXPECT_TRUE (liveWordReports (pedal()).empty());
        EXPECT_FALSE (editor.bubble->isVisible());
    }
}

TEST_F (EditRoundTrip, TheAlgorithmMenusOpenWithTheCurrentAlgorithmSelected)
{
    auto& editor = *main->parametersPanel;
    PR::changeAlgorithm (main->params, 1, 38);
    for (int engine : { 0, 1 })
    {
        SCOPED_TRACE (engine);
        // Menu items are numbered from 1 because 0 is the result of a dismissed menu, so an item
        // is the algorithm's number plus one: algorithm 0 of the set-up is item 1, algorithm 38 is
        // item 39.
        const int item = (engine == 0 ? 0 : 38) + 1;
        const auto options = editor.algorithmMenuOptions (engine);
        EXPECT_EQ (options.getInitiallySelectedItemId(), item);
        EXPECT_EQ (options.getItemThatMustBeVisible(), item);
        EXPECT_EQ (options.getMinimumNumColumns(), 2);
        EXPECT_EQ (options.getTargetComponent(), engine == 0 ? editor.algorithmXButton.get() : editor.algorithmYButton.get());
    }
}

// The bubble each popup's choice shows, and none where a choice has nothing to say.
TEST_F (EditRoundTrip, PopupChoicesShowTheirBubbles)
{
    auto& editor = *main->parametersPanel;
    struct Case { const char* what; std::function<void()> choose; const char* bubble; };
    // The cases run in order on one editor. The numbers passed to algorithmResult are menu items,
    // one above the algorithm: 42 selects algorithm 41. An empty string means that the choice must
    // show no bubble.
    const Case cases[] = {
        { "Swell Reverb on DSP-X", [&] { editor.algorithmResult (0, 42); }, "Click for more info on Swell Reverb." },
        { "Infinity Reverb on DSP-Y", [&] { editor.algorithmResult (1, 43); }, "Click for more info on Infinity Reverb." },
        { "a delay", [&] { editor.algorithmResult (0, 4); }, "" },
        { "swap", [&] { editor.swapResult (1); }, "DSP-X and DSP-Y swapped." },
        { "routing", [&] { editor.routingResult (2); }, "" },
        { "ramp", [&] { editor.rampResult (0, 3, 1); }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Text and visibility are both reset, so a case that expects no bubble does not see the
        // one of the case before.
        editor.bubble->setVisible (false);
        editor.bubbleText->setText ({});
        c.choose();
        EXPECT_EQ (editor.lastTipText(), c.bubble);
        EXPECT_EQ (editor.bubble->isVisible(), juce::String (c.bubble).isNotEmpty());
    }
}

// What the labels say after each edit, and that a refresh says the same: one
// tempo has one text, in the time label and in the global label.
TEST_F (EditRoundTrip, EditsWriteTheirLabelsAndARefreshKeepsThem)
{
    auto& editor = *main->parametersPanel;
    // Version 1.6 lets the input pad cases get past the firmware check, which would otherwise
    // answer with a tip.
    editor.firmwareMajor = 1;
    editor.firmwareMinor = 6;
    struct Case
    {
        const char* what;
        std::function<void (QZ_parameters&)> edit;
        const char* time;     // nullptr: not checked
        const char* global;
        juce::Label* label = nullptr;   // another label and its text
        const char* text = nullptr;
    };
    // Each case starts from the state the one before it left. The tempo texts follow from 60000 /
    // ms: 2198 ms gives 27.3 BPM and 500 ms gives 120. A step down shortens the time to 2190 ms,
    // so the tempo shown goes up to 27.4.
    const Case cases[] = {
        // DSP-Y: a delay in BPM following the global tempo
        { "Y coarse to 92", [] (auto& e) { click (e, *e.dspYIndicatorButton); move (*e.coarseTimeSlider, 92); },
          "27.3 BPM", "Global: 2198 ms / 27.3 BPM" },
        { "Y time -", [] (auto& e) { click (e, *e.timeDownButton); }, "27.4 BPM", "Global: 2190 ms / 27.4 BPM" },
        { "Y time +", [] (auto& e) { click (e, *e.timeUpButton); }, "27.3 BPM", "Global: 2198 ms / 27.3 BPM" },
        { "Y coarse to 42", [] (auto& e) { move (*e.coarseTimeSlider, 42); }, "120 BPM", "Global: 500 ms / 120 BPM" },
        { "Y coarse to 60", [] (auto& e) { move (*e.coarseTimeSlider, 60); },
          nullptr, nullptr },   // whatever it is, both labels agree (checked below)
        // DSP-X: a delay in ms, free: its own time; the global label still reads the tree
        { "X coarse to 10", [] (auto& e) { click (e, *e.dspXIndicatorButton); move (*e.coarseTimeSlider, 10); },
          "130 ms", nullptr },
        { "X time +", [] (auto& e) { click (e, *e.timeUpButton); }, "131 ms", nullptr },
        { "trim 6", [] (auto& e) { move (*e.volumeTrimSlider, 6); }, nullptr, nullptr, editor.volumeTrimLabel.get(), "-3 dB" },
        { "trim 0", [] (auto& e) { move (*e.volumeTrimSlider, 0); }, nullptr, nullptr, editor.volumeTrimLabel.get(), "3 dB" },
        { "trim 3", [] (auto& e) { move (*e.volumeTrimSlider, 3); }, nullptr, nullptr, editor.volumeTrimLabel.get(), "0 dB" },
        { "pad 4", [] (auto& e) { move (*e.inputPadSlider, 4); }, nullptr, nullptr, editor.inputPadLabel.get(), "-4 dB" },
        { "pad 0", [] (auto& e) { move (*e.inputPadSlider, 0); }, nullptr, nullptr, editor.inputPadLabel.get(), "0 dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.edit (editor);
        // Both texts are taken before the refresh and serve as its expected result, so the cases
        // without a fixed text are checked as well.
        const auto time = editor.timeValueLabel->getText();
        const auto global = editor.globalTempoLabel->getText();
        if (c.time != nullptr)
            EXPECT_EQ (time, c.time);
        if (c.global != nullptr)
            EXPECT_EQ (global, c.global);
        if (c.label != nullptr)
            EXPECT_EQ (c.label->getText(), c.text);
        // Applies while the shown engine follows the global tempo. The separator is part of the
        // comparison, because without it a time label of 20 BPM would match the end of a global
        // label of 120 BPM.
        if (PR::get (main->params, PR::tempoMode (editor.shownEngine())) != 0)
            EXPECT_TRUE (global.endsWith (" / " + time)) << "the synced engine's tempo, one text: " << global << " vs " << time;

        // Writes the labels again from the stored values. An edit that formatted its text in
        // another way, or showed a value it did not store, gives itself away here.
        editor.updateFromParameters();
        EXPECT_EQ (editor.timeValueLabel->getText(), time) << "after a refresh";
        EXPECT_EQ (editor.globalTempoLabel->getText(), global) << "after a refresh";
        if (c.label != nullptr)
            EXPECT_EQ (c.label->getText(), c.text) << "after a refresh";
    }
}

namespace
{
// Whether the ramp marker is drawn on a slot of the rendered editor: the
// marker's colour in the upper left of its square, away from its stroke.
bool markerOn (QZ_parameters& editor, int slot)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto cell = *editor.paramSlotRects[(size_t) slot];
    // Works out the side of the marker's square inside the cell: 100 by 60 gives min(80, 60) - 10
    // = 50, and the sample below lies 15 + 15 = 30 to the right and 5 + 15 = 20 down. The floor of
    // 0 keeps a very small cell from giving a negative side. These margins have to change together
    // with the painting of the marker.
    const float side = juce::jmax (juce::jmin (cell.getWidth() - 20.0f, cell.getHeight()) - 10.0f, 0.0f);
    const auto pixel = image.getPixelAt (juce::roundToInt (cell.getX() + 15.0f + side * 0.3f),
                                         juce::roundToInt (cell.getY() + 5.0f + side * 0.3f));
    // Taken from the button's own colour, so a new colour scheme does not break the test. The
    // comparison below allows a difference of 7 per channel.
    const auto marker = editor.parameterButtons[0]->findColour (juce::TextButton::buttonOnColourId).withMultipliedLightness (0.7f);
    return std::abs (pixel.getRed() - marker.getRed()) < 8 && std::abs (pixel.getGreen() - marker.getGreen()) < 8
           && std::abs (pixel.getBlue() - marker.getBlue()) < 8;
}

// Returns the whole set of marked slots and not the answer for one, so a marker left behind on the
// old slot shows up as a second entry.
std::vector<int> markedSlots (QZ_parameters& editor)
{
    std::vector<int> slots;
    for (int slot = 0; slot < 8; ++slot)
        if (markerOn (editor, slot))
            slots.push_back (slot);
    return slots;
}
} // namespace

TEST_F (EditRoundTrip, TheRampMarkerMovesWithTheRampPopupAtOnce)
{
    auto& editor = *main->parametersPanel;
    PR::set (main->params, PR::rampSlotX, 15);
    editor.updateFromParameters();
    // Also guards the pixel test itself: with no ramp set, no slot may look marked, not even the
    // selected one.
    ASSERT_EQ (markedSlots (editor), std::vector<int> {});

    // No refresh is called between the handler and the snapshot, so the handler alone has to bring
    // the marker up to date. It works as a switch: the same result 1 assigns the ramp to a new
    // slot and removes it from the slot that holds it.
    editor.makeRampHandler (5) (1);   // "Assign ramp"
    EXPECT_EQ (markedSlots (editor), std::vector<int> { 5 });
    editor.makeRampHandler (2) (1);   // another slot takes it
    EXPECT_EQ (markedSlots (editor), std::vector<int> { 2 });
    editor.makeRampHandler (2) (1);   // "Remove ramp"
    EXPECT_EQ (markedSlots (editor), std::vector<int> {});
}

TEST_F (EditRoundTrip, TheRampMarkerFollowsTheRampSetOnThePedal)
{
    auto& editor = *main->parametersPanel;
    PR::set (main->params, PR::rampSlotX, 15);
    {
        auto l = pedal().lock();
        // The pedal decides from its own buffer whether a slot is switched on or off, so it must
        // start from the same 15 as the record.
        std::memcpy (pedal().editBuffer.data(), PR::bytes (main->params), 96);
    }
    editor.updateFromParameters();
    ASSERT_EQ (markedSlots (editor), std::vector<int> {});

    const auto pedalSets = [&] (int slot, unsigned expected) {
        pedal().editOnPedal (18, 0, (uint8_t) slot);   // event 18: ramp of DSP-X on a slot
        // The change made on the pedal arrives through the message loop, so this polls for up to
        // 200 times 10 ms, about two seconds, and stops as soon as the record has the expected
        // slot.
        for (int i = 0; i < 200 && PR::get (main->params, PR::rampSlotX) != expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // A fatal check inside a lambda leaves the lambda only. After a failure here the test goes
        // on to the marker check of the same step.
        ASSERT_EQ (PR::get (main->params, PR::rampSlotX), expected);
    };
    pedalSets (6, 6);
    EXPECT_EQ (markedSlots (editor), std::vector<int> { 6 });
    pedalSets (6, 15);   // the same slot again removes it
    EXPECT_EQ (markedSlots (editor), std::vector<int> {});
}
