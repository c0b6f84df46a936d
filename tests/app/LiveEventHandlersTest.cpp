// The pedal's own changes, as the window applies them: each of the 23 events
// with its edge cases and values wider than their fields, to record changes,
// shared-tree properties and the editor's state.
#include "app/MainComponentFixture.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/QZ_parameters.h"
#include "editor/SharedParamsTree.h"
#include "editor/TempoTables.h"

#include <functional>

namespace
{
namespace PR = PresetRecord;
namespace SP = SharedParamsTree;

// Packs the four raw bytes in order. Byte 0 is the event number that picks the handler; what the
// other three mean depends on that event.
LiveEvent_t eventOf (std::array<uint8_t, 4> b)
{
    LiveEvent_t e;
    std::copy (b.begin(), b.end(), e.bytes);
    return e;
}

// the record with exactly these bytes changed from `before`
std::vector<int> changedBytes (const Parameters_t& before, const Parameters_t& after)
{
    // Offsets are collected in ascending order, so a result can be compared directly with a
    // literal list such as { 48 }, and an empty list means the two records are identical.
    std::vector<int> out;
    for (int i = 0; i < 96; ++i)
        if (PR::bytes (before)[i] != PR::bytes (after)[i])
            out.push_back (i);
    return out;
}

// One table row: an event, the state it needs beforehand, and what must hold afterwards. The text
// in what becomes the trace label when a row fails.
struct EventRow
{
    const char* what;
    std::array<uint8_t, 4> event;
    // May be null when the state left by reset() is enough. It runs before the snapshot, so its
    // own writes don't count as changes made by the event.
    std::function<void (MainComponent&)> prepare;
    std::function<void (MainComponent&, const Parameters_t& before)> check;
};
} // namespace

class LiveEventHandling : public MainComponentFixture
{
protected:
    // Null until a test assigns makeMain() to it; reset() dereferences it, so the window has to be
    // created first.
    std::unique_ptr<MainComponent> main;

    // DSP-X: Analog Delay in BPM following the global tempo; DSP-Y: Ethereal
    // Hall's neighbour id 34 (a pre-delay reverb); DSP-X shown.
    void reset()
    {
        auto& p = main->params;
        // The whole record is overwritten first, so nothing an earlier row changed survives; the
        // calls below then adjust this known base.
        std::memcpy (PR::bytes (p), SimPedal::defaultPreset (0).data(), 96);
        PR::changeAlgorithm (p, 0, 0);
        PR::set (p, PR::tempoUnit (0), 1);
        PR::set (p, PR::tempoMode (0), 1);
        PR::changeAlgorithm (p, 1, 34);
        PR::set (p, PR::tempoMode (1), 0);
        // The two engines get different slots so that a mix-up shows. The rows for event 18 rely
        // on DSP-Y being on slot 2 and DSP-X staying on slot 4.
        PR::set (p, PR::rampSlotX, 4);
        PR::set (p, PR::rampSlotY, 2);
        auto& editor = *main->parametersPanel;
        editor.showDspX = true;
        editor.showDspY = false;
        editor.selectedParam = { 0, 0 };
        // The rows for event 21 depend on 7 being the selected preset: sending 7 again must do
        // nothing, while 40 is a real change.
        main->sharedParamsTree.setProperty (SP::presetId, 7, nullptr);
        main->presetReloadFlag = false;
        // The fields above were written straight into the record, so the editor has to be
        // refreshed before an event arrives.
        editor.updateFromParameters();
    }
};

TEST_F (LiveEventHandling, EachEventChangesItsFieldAndTheEditorsView)
{
    main = makeMain();
    auto& editor = *main->parametersPanel;
    const auto onlyBytes = [] (std::vector<int> expected) {
        // The list is captured by value because the returned lambda is stored in the table and
        // outlives this call's parameter.
        return [expected] (MainComponent& m, const Parameters_t& before) { EXPECT_EQ (changedBytes (before, m.params), expected); };
    };
    // Expects the 96 bytes to be untouched, which is how rejected values are checked. The edited
    // mark is still counted for such rows, in the loop below.
    const auto nothing = onlyBytes ({});
    // reset() leaves DSP-X shown, so a row expecting the view to switch to DSP-X must hide it
    // first or its check would pass without the event doing anything.
    const auto showY = [] (MainComponent& m) { m.parametersPanel->showDspX = false; m.parametersPanel->showDspY = true; };

    const std::vector<EventRow> rows = {
        { "0: algorithm of DSP-X, shown", { 0, 33, 0, 0 }, showY, [&] (MainComponent& m, const Parameters_t&) {
              EXPECT_EQ (m.params.algoId_X, 33);
              // Changing the algorithm must also load the new algorithm's default parameters, not
              // just store the id.
              EXPECT_EQ (m.params.Param1_X, AlgorithmCatalogue::defaultParameters (33)[0]);
              EXPECT_TRUE (editor.showDspX);
              EXPECT_EQ (editor.dspXIndicatorButton->getButtonText(), "X: " + AlgorithmCatalogue::longName (33));
          } },
        { "7: an id past the 64-row table", { 7, 64, 0, 0 }, nullptr, nothing },
        { "1: coarse 4, BPM: 1143 = 70 ms", { 1, 0, 4, 0 }, nullptr, [&] (MainComponent& m, const Parameters_t&) {
              // Byte 1 is 0 for the coarse control and byte 2 is the position. The unit is BPM
              // from reset(), so position 4 leads to BPM index 1143, which is 70 ms.
              EXPECT_EQ (m.params.Tdly_X, 70);
              EXPECT_EQ (m.timeIndexX, 4);
              EXPECT_EQ ((int) editor.coarseTimeSlider->getValue(), 4);
              EXPECT_EQ ((int) m.sharedParamsTree[SP::GlobalTcoarse], 4);
              EXPECT_EQ ((int) m.sharedParamsTree[SP::GlobalTidxBpm], 1143);
          } },
        { "1: fine ms index past 2470 stays 2500 ms", { 1, 1, 0x28, 0x0A }, [] (MainComponent& m) {
              // reset() selects BPM; the fine value is read as a millisecond index only when the
              // unit is 0.
              PR::set (m.params, PR::tempoUnit (0), 0);
          }, [] (MainComponent& m, const Parameters_t&) {
              // The value is sent low byte first: 0x0A28 is 2600. It is held at the last index,
              // 2470, and since index 0 stands for 30 ms, that gives 2470 + 30 = 2500 ms.
              EXPECT_EQ (m.params.Tdly_X, 2500);
              EXPECT_EQ ((int) m.sharedParamsTree[SP::GlobalTidxMs], 2470);
          } },
        { "8: pre-delay of a reverb", { 8, 0, 120, 0 }, nullptr, [&] (MainComponent& m, const Parameters_t& before) {
              // Algorithm 34 on DSP-Y has a pre-delay, so the time goes to Trvb_Y and the delay
              // time must keep its old value.
              EXPECT_EQ (m.params.Trvb_Y, 120);
              EXPECT_EQ (m.params.Tdly_Y, before.Tdly_Y);
              EXPECT_TRUE (editor.showDspY);
              EXPECT_EQ (editor.timeValueLabel->getText(), "120 ms");
          } },
        { "2: parameter 3 selects its slot", { 2, 4, 77, 0 }, showY, [&] (MainComponent& m, const Parameters_t&) {
              EXPECT_EQ (m.params.Param3_X, 77);
              // Slots count from zero, so parameter 3, sent as sub 4, is slot 2.
              EXPECT_EQ (editor.selectedParam[0], 2);
              EXPECT_TRUE (editor.showDspX);
              // The record keeps the full 77 even if the slider's range ends lower, in which case
              // the slider stands at its maximum.
              EXPECT_EQ ((int) editor.selectedParameterSlider->getValue(), juce::jmin (77, (int) editor.selectedParameterSlider->getMaximum()));
          } },
        { "9: dry of DSP-Y", { 9, 1, 44, 0 }, nullptr, [&] (MainComponent& m, const Parameters_t&) {
              EXPECT_EQ (m.params.Dry_Y, 44);
              EXPECT_TRUE (editor.showDspY);
          } },
        { "2: an unknown sub changes nothing", { 2, 10, 9, 0 }, nullptr, nothing },
        { "3: dynamics on", { 3, 0, 1, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) { EXPECT_EQ (PR::get (m.params, PR::dynamicsOn (0)), 1u); } },
        { "3: dynamics type 4 is wider than its two bits", { 3, 1, 4, 0 }, nullptr, nothing },
        { "10: attack of DSP-Y", { 10, 2, 20, 0 }, nullptr, onlyBytes ({ 48 }) },
        { "11: time change of DSP-Y leaves DSP-X's bit 3", { 11, 3, 1, 0 }, nullptr, [] (MainComponent& m, const Parameters_t& before) {
              // DSP-Y's switch sits 16 bits above DSP-X's: bit 19 against bit 3. Comparing the
              // whole word shows that no other switch moved.
              EXPECT_EQ (m.params.switches_A, before.switches_A | (1u << 19));
          } },
        { "4: subdivision 20 is wider than its nibble", { 4, 1, 20, 0 }, nullptr, nothing },
        { "4: subdivision 9", { 4, 1, 9, 0 }, nullptr, [] (MainComponent& m, const Parameters_t& before) {
              // The subdivision fills bits 4 to 7, so 9 becomes 0x90. The value 20 in the row
              // above needs five bits and must be refused; masking it would store 4.
              EXPECT_EQ (m.params.switches_A, (before.switches_A & ~0xF0u) | 0x90u);
          } },
        { "6: toe of EXP-2 X1", { 6, 2, 100, 0 }, nullptr, [] (MainComponent& m, const Parameters_t& before) {
              EXPECT_EQ (PR::bytes (m.params)[73], 100);
              // Guards against the value landing in a nearby byte as well.
              EXPECT_EQ (PR::bytes (m.params)[75], PR::bytes (before)[75]);
          } },
        { "5: target 20 is wider than its nibble", { 5, 0, 20, 0 }, nullptr, nothing },
        { "5: second target of EXP-1 X", { 5, 3, 7, 0 }, nullptr, [] (MainComponent& m, const Parameters_t& before) {
              EXPECT_EQ (m.params.switches_B, (before.switches_B & ~0xF0u) | 0x70u);
          } },
        { "12: first target of EXP-1 Y", { 12, 0, 3, 0 }, nullptr, [] (MainComponent& m, const Parameters_t& before) {
              // DSP-Y's first target is in bits 8 to 11, so 3 is stored as 0x300, while DSP-X's
              // second target above uses bits 4 to 7.
              EXPECT_EQ (m.params.switches_B, (before.switches_B & ~0xF00u) | 0x300u);
          } },
        { "13: toe of EXP-2 Y2", { 13, 5, 9, 0 }, nullptr, onlyBytes ({ 79 }) },
        { "14: crossover frequency", { 14, 2, 45, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) { EXPECT_EQ (m.params.XoverFreq, 45); } },
        { "14: a frequency past the table", { 14, 2, 91, 0 }, nullptr, nothing },
        { "15: trim 0 stores code 6", { 15, 1, 0, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) { EXPECT_EQ (PR::get (m.params, PR::volumeTrimCode), 6u); } },
        { "15: trim 3 stores code 3", { 15, 1, 3, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) { EXPECT_EQ (PR::get (m.params, PR::volumeTrimCode), 3u); } },
        { "15: trim 7 is past +3 dB", { 15, 1, 7, 0 }, nullptr, nothing },
        { "15: spillover 8 is wider than its bits", { 15, 3, 8, 0 }, nullptr, nothing },
        { "15: input pad 9", { 15, 6, 9, 0 }, nullptr, onlyBytes ({ 53 }) },
        { "15: input pad 10", { 15, 6, 10, 0 }, nullptr, nothing },
        { "16: DSP-X on, shown", { 16, 1, 0, 0 }, showY, [&] (MainComponent& m, const Parameters_t&) {
              EXPECT_EQ (PR::get (m.params, PR::engineOn (0)), 1u);
              EXPECT_TRUE (editor.showDspX);
          } },
        { "17: DSP-Y engage 2", { 17, 2, 0, 0 }, nullptr, nothing },
        { "18: DSP-Y's ramp slot again removes it", { 18, 1, 2, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) {
              // 15 means no slot. Sending the slot already assigned, 2, works as a toggle and
              // clears it; the next two rows show that from 15 or a different slot the same event
              // assigns 2.
              EXPECT_EQ (PR::get (m.params, PR::rampSlotY), 15u);
              EXPECT_EQ (PR::get (m.params, PR::rampSlotX), 4u);
          } },
        { "18: from none", { 18, 1, 2, 0 }, [] (MainComponent& m) { PR::set (m.params, PR::rampSlotY, 15); },
          [] (MainComponent& m, const Parameters_t&) { EXPECT_EQ (PR::get (m.params, PR::rampSlotY), 2u); } },
        { "18: from another slot", { 18, 1, 2, 0 }, [] (MainComponent& m) { PR::set (m.params, PR::rampSlotY, 5); },
          [] (MainComponent& m, const Parameters_t&) { EXPECT_EQ (PR::get (m.params, PR::rampSlotY), 2u); } },
        { "18: slot 16 is wider than the nibble", { 18, 0, 16, 0 }, nullptr, nothing },
        { "19: 530 ms", { 19, 0x12, 0x02, 0 }, nullptr, [&] (MainComponent& m, const Parameters_t& before) {
              // This event has no sub number: bytes 1 and 2 hold the time, 0x0212 = 530 ms. The
              // millisecond index is 530 - 30 = 500, and the BPM index is updated along with it
              // whatever unit is in use.
              EXPECT_EQ ((int) m.sharedParamsTree[SP::GlobalTidxMs], 500);
              EXPECT_EQ ((int) m.sharedParamsTree[SP::GlobalTidxBpm], 1887);
              // DSP-X follows the global tempo because reset() set its tempo mode to 1.
              EXPECT_EQ (m.params.Tdly_X, 530);
              EXPECT_EQ (m.params.Tdly_Y, before.Tdly_Y);   // DSP-Y keeps its own time
          } },
        { "19: 530 ms, ms unit: position 43", { 19, 0x12, 0x02, 0 }, [] (MainComponent& m) {
              PR::set (m.params, PR::tempoUnit (0), 0);
          }, [&] (MainComponent& m, const Parameters_t&) {
              // The same 530 ms gets its coarse position from the millisecond steps here, so the
              // unit has to be set before the event.
              EXPECT_EQ (m.timeIndexX, 43);
              EXPECT_EQ ((int) editor.coarseTimeSlider->getValue(), 43);
          } },
        { "19: 10 ms is the shortest tempo, not the slowest", { 19, 10, 0, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) {
              // 10 - 30 is below zero, so the index must be held at 0. An unsigned subtraction
              // would wrap to a huge number and end up at the slow end of the table.
              EXPECT_EQ ((int) m.sharedParamsTree[SP::GlobalTidxMs], 0);
              EXPECT_EQ (m.params.Tdly_X, 30);
          } },
        { "20: swap", { 20, 0, 0, 0 }, nullptr, [&] (MainComponent& m, const Parameters_t& before) {
              // The expected record comes from running swapEngines on the snapshot, so the handler
              // must give the same 96 bytes as that routine.
              auto swapped = before;
              PR::swapEngines (swapped);
              EXPECT_EQ (changedBytes (swapped, m.params), std::vector<int> {});
              EXPECT_EQ (editor.lastTipText(), "DSP-X and DSP-Y swapped.");
          } },
        { "21: another preset", { 21, 40, 0, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) {
              EXPECT_EQ ((int) m.sharedParamsTree[SP::presetId], 40);
              // The event stores the new id and asks for a reload through this flag; reset()
              // clears the flag so that the following rows can prove it stays down.
              EXPECT_TRUE (m.presetReloadFlag);
          } },
        { "21: the preset already selected", { 21, 7, 0, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) {
              EXPECT_EQ ((int) m.sharedParamsTree[SP::presetId], 7);
              EXPECT_FALSE (m.presetReloadFlag);
          } },
        { "21: preset 96", { 21, 96, 0, 0 }, nullptr, [] (MainComponent& m, const Parameters_t&) {
              // Valid ids are 0 to 95, so 96 leaves both the selection and the flag alone.
              EXPECT_EQ ((int) m.sharedParamsTree[SP::presetId], 7);
              EXPECT_FALSE (m.presetReloadFlag);
          } },
        { "22: no dialog open", { 22, 0, 0, 0 }, nullptr, nothing },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        reset();
        if (row.prepare != nullptr)
        {
            row.prepare (*main);
            // prepare may change the record or the shown engine directly, so the editor is brought
            // into line before the event.
            editor.updateFromParameters();
        }
        // A copy by value, taken after prepare, so that the check sees only what the event did.
        const auto before = main->params;
        const int marks = main->presetEditedMarks;
        main->dispatchLiveEvent (eventOf (row.event));
        row.check (*main, before);
        // The counter runs on across rows, so only the difference is compared. Each event adds
        // exactly one mark, refused values included, except event 21, which selects a preset and
        // doesn't edit one.
        EXPECT_EQ (main->presetEditedMarks, marks + (row.event[0] == 21 ? 0 : 1));
    }
}

TEST_F (LiveEventHandling, TheHandlerTableIsComplete)
{
    main = makeMain();
    // An unset entry compares equal to nullptr; its index is printed so the event concerned can be
    // found.
    for (size_t i = 0; i < main->liveEventHandlers.size(); ++i)
        EXPECT_NE (main->liveEventHandlers[i], nullptr) << i;
    EXPECT_EQ (main->liveEventHandlers.size(), 23u);
}

TEST_F (LiveEventHandling, CloseDialogLeavesTheSettingsDialogAndEnablesTheWindow)
{
    main = makeMain();
    // The dialog and the disabled panel are set up by hand to stand for an open settings dialog.
    main->globalSettingsWindow = std::make_unique<juce::AlertWindow> ("Settings", "", juce::MessageBoxIconType::NoIcon);
    main->globalSettingsWindow->setVisible (true);
    main->parametersPanel->setEnabled (false);
    main->dispatchLiveEvent (eventOf ({ 22, 0, 0, 0 }));
    // The pointer is used again after the event, so the handler has to hide the dialog without
    // destroying it at once.
    EXPECT_FALSE (main->globalSettingsWindow->isVisible());
    EXPECT_TRUE (main->parametersPanel->isEnabled());
}

// A knob turned on the simulated pedal reaches the window through the live read;
// an edit in the window reaches the pedal's edit buffer.
TEST_F (LiveEventHandling, AKnobOnThePedalShowsInTheEditorAndBack)
{
    main = makeMain();
    auto& editor = *main->parametersPanel;
    {
        // The block limits the lock to this copy, so it is released before the knob is turned and
        // the message loop runs.
        auto l = pedal().lock();
        // Both sides start from the same bytes; otherwise the comparison of the full records at
        // the end would fail for reasons unrelated to the knob.
        std::memcpy (pedal().editBuffer.data(), PR::bytes (main->params), 96);
    }
    // The new value must differ from the current one, or the wait below would end at once without
    // any event having arrived.
    const int wet = main->params.Wet_Y == 33 ? 34 : 33;
    pedal().editOnPedal (9, 0, (uint8_t) wet);   // DSP-Y wet knob

    // Waits up to 200 turns of 10 ms, about two seconds, and stops as soon as the value arrives.
    // If it never does, the expectation below fails and the test doesn't hang.
    for (int i = 0; i < 200 && main->params.Wet_Y != wet; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (main->params.Wet_Y, wet);
    EXPECT_TRUE (editor.showDspY);
    EXPECT_EQ ((int) editor.wetSlider->getValue(), wet);

    // A synchronous notification runs the slider's listeners before setValue returns, so the
    // pedal's buffer can be checked without waiting.
    editor.wetSlider->setValue (wet + 10, juce::sendNotificationSync);
    auto l = pedal().lock();
    // Byte 38 of the record is DSP-Y's wet level.
    EXPECT_EQ (pedal().editBuffer[38], wet + 10);
    EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PR::bytes (main->params), 96), 0);
}

// The pedal's own mapping of its controls to its edit buffer and the window's
// handlers agree: after each change on the pedal both hold the same 96 bytes.
TEST_F (LiveEventHandling, AfterEachChangeOnThePedalBothHoldTheSameRecord)
{
    main = makeMain();
    // With the live read running, an event could be applied twice, and for a toggle such as event
    // 18 the second time would undo the first.
    main->stopLiveRead();   // the events are handed over here, one by one
    {
        auto l = pedal().lock();
        std::memcpy (pedal().editBuffer.data(), PR::bytes (main->params), 96);
    }
    // The changes build on each other, with no reset between them, so their order matters. The
    // repeated { 18, 0, 6, 0 } exercises the ramp slot toggle, and the last entry sets a coarse
    // time after the engines have been swapped. Two-byte values are low byte first: 0xF4, 0x01 is
    // 500 ms.
    const std::vector<std::array<uint8_t, 4>> changes {
        { 0, 3, 0, 0 },   { 1, 0, 20, 0 },  { 4, 2, 1, 0 },   { 1, 1, 0x10, 0x02 }, { 2, 3, 50, 0 },  { 3, 2, 11, 0 },
        { 4, 1, 5, 0 },   { 4, 0, 1, 0 },   { 19, 0xF4, 0x01, 0 }, { 5, 1, 66, 0 }, { 6, 3, 2, 0 },  { 7, 36, 0, 0 },
        { 8, 1, 0x10, 0x00 }, { 9, 0, 12, 0 }, { 10, 5, 90, 0 }, { 11, 3, 1, 0 }, { 12, 4, 13, 0 }, { 13, 0, 4, 0 },
        { 14, 2, 60, 0 }, { 14, 0, 1, 0 },  { 15, 1, 2, 0 },  { 15, 3, 5, 0 },  { 15, 6, 3, 0 },  { 16, 0, 0, 0 },
        { 17, 1, 0, 0 },  { 18, 0, 6, 0 },  { 18, 0, 6, 0 },  { 20, 0, 0, 0 },  { 1, 0, 98, 0 },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (juce::String::toHexString (c.data(), 4));
        // The same four bytes go to the simulated pedal and to the window, and each works out its
        // own record from them.
        pedal().editOnPedal (c[0], c[1], c[2], c[3]);
        main->dispatchLiveEvent (eventOf (c));
        Parameters_t onPedal {};
        {
            // The pedal's record is copied out under the lock, which is released before the
            // comparison and the next change.
            auto l = pedal().lock();
            std::memcpy (PR::bytes (onPedal), pedal().editBuffer.data(), 96);
        }
        // Checked after every change, so the first failing trace names the event where the two
        // sides part, and the list gives the offsets that differ.
        EXPECT_EQ (changedBytes (main->params, onPedal), std::vector<int> {});
    }
}
