// The menu's settings and MIDI map dialogs against the simulated pedal: read,
// show, edit, write, cancel, and every failure with its texts.
#include "app/MainComponentFixture.h"
#include "common/SnapshotFile.h"

#include "look/QZ_choice.h"
#include "look/QZ_slider.h"
#include "settings/GlobalSettings_t.h"
#include "settings/QZ_globalSettings.h"
#include "settings/QZ_midiPanel.h"

#include <functional>

namespace
{
// Runs the message loop for 20 ms. triggerClick only posts the click, so its handler has not run
// when the call returns; checks made before this pump would see the dialog still open.
void drain()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Looks at the window's direct children and stops at the first disabled one. The tests use it to
// prove that closing a dialog, or failing to open one, leaves no control locked.
bool allChildrenEnabled (MainComponent& main)
{
    for (auto* child : main.getChildren())
        if (! child->isEnabled())
            return false;
    return true;
}

// Spoils the checksum of the next `times` replies to one command. Three is the count that makes a
// read give up, so the failure tests pass 3.
SimFaultRule badCrc (int command, int times)
{
    return { SimFault::badCrc, command, 0, times };
}
} // namespace

class SettingsDialog : public MainComponentFixture
{
protected:
    juce::StringArray modalDialogs;   // the blocking dialogs run: title and button count

    // Builds the window with the blocking dialogs replaced: each is recorded as name/button count
    // and answered with 0 at once, so no test hangs in a modal loop. The lambda captures the
    // fixture, so the window must not outlive it; the tests hold it in a local.
    std::unique_ptr<MainComponent> makeSettingsMain()
    {
        auto s = seams();
        s.runModalDialog = [this] (juce::AlertWindow& w) {
            modalDialogs.add (w.getName() + "/" + juce::String (w.getNumButtons()));
            return 0;
        };
        return std::make_unique<MainComponent> (s);
    }
};

TEST_F (SettingsDialog, SettingsAreReadShownEditedAndWrittenBackAsRead)
{
    auto main = makeSettingsMain();
    // The image carries values the controls cannot show, to prove that opening and saving does not
    // normalise them. It must be in the pedal before the dialog opens, because opening is what
    // reads it.
    auto block = GlobalSettings_t::defaults;
    block.bytes[3] = 3;      // no such "Bypass Mode"
    block.bytes[8] = 12;     // brightness beyond the slider
    block.bytes[22] = 1;     // "Looper Operations"
    pedal().settings = block.bytes;

    main->openGlobalSettings();
    drain();
    auto& panel = *main->globalSettingsPanel;
    ASSERT_TRUE (main->globalSettingsWindow->isVisible());
    EXPECT_TRUE (main->globalSettingsWindow->isCurrentlyModal());
    EXPECT_EQ (main->globalSettingsWindow->getName(), "Global Settings");
    EXPECT_FALSE (main->connectButton->isEnabled());
    // The raw block keeps the bytes exactly as read, including the two that no control can
    // represent.
    EXPECT_EQ (std::memcmp (main->globalSettingsBlock, block.bytes.data(), 25), 0);
    EXPECT_EQ (panel.getChoice (0)->getText(), "Up to Bank-32");
    // Byte 3 holds 3, for which the box has no item, so nothing is selected rather than a
    // neighbouring choice.
    EXPECT_EQ (panel.getChoice (3)->getSelectedItemIndex(), -1);

    // the Theme's notification came: page 3 hides the AUX boxes
    panel.showPage (3);
    EXPECT_FALSE (panel.getChoice (19)->isVisible());
    auto& window = *main->globalSettingsWindow;
    EXPECT_TRUE (window.isOnDesktop());
    writeSnapshot (window.createComponentSnapshot (window.getLocalBounds()), "dialog-global-settings-as-read.png");

    panel.getChoice (1)->setSelectedItemIndex (0);   // "Patch C"
    pedal().clearLog();
    panel.saveButton->triggerClick();
    drain();

    // One byte differs from what was read: the edited choice. Byte 3 is still 3 and byte 8 still
    // 12, so a save that rebuilt the block from the controls' visible state would fail here.
    block.bytes[1] = 0;
    EXPECT_EQ (pedal().settings, block.bytes);
    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].second, "Global settings setup complete.");
    EXPECT_FALSE (main->globalSettingsWindow->isVisible());
    EXPECT_TRUE (allChildrenEnabled (*main));
    EXPECT_EQ (main->usb->busFree.load(), 1);
}

TEST_F (SettingsDialog, CancelWritesNothingWhereverThePointerIs)
{
    auto main = makeSettingsMain();
    const auto before = pedal().settings;

    // The same window serves the three passes, so each reopening also proves that the previous
    // cancel left the dialog usable.
    for (auto saveState : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        main->openGlobalSettings();
        auto& panel = *main->globalSettingsPanel;
        // Leaves an edit pending, so a save made by mistake would have something to send.
        panel.getChoice (2)->setSelectedItemIndex (1);
        pedal().clearLog();

        // the pointer rests on "Save config" while the keyboard clicks "Cancel"
        panel.saveButton->setState (saveState);
        // The save button's state is still the one forced above when this click is handled. A
        // handler that told the buttons apart by their hover or pressed state would write here.
        panel.cancelButton->triggerClick();
        drain();

        EXPECT_TRUE (pedal().requestsWithCommand (0x03).empty()) << saveState;
        EXPECT_EQ (pedal().settings, before);
        EXPECT_FALSE (main->globalSettingsWindow->isVisible());
        EXPECT_TRUE (allChildrenEnabled (*main));
        EXPECT_TRUE (probe.boxes.empty());
    }
}

// Escape (wherever the focus is in the settings dialog) and the window's close act
// as the dialog's "Cancel": nothing is written, the dialog closes, the window is usable again.
TEST_F (SettingsDialog, EscapeAndTheWindowsCloseActAsCancel)
{
    auto main = makeSettingsMain();
    const auto settings = pedal().settings;
    const auto map = pedal().midiMap;

    // One way to dismiss a dialog. The callback gets both the window and a control inside it, and
    // uses whichever the key press or close should start from.
    struct Way
    {
        const char* name;
        std::function<void (juce::AlertWindow&, juce::Component& control)> close;
    };
    // The peer hands a key to the focused component and then up through its parents. Focus
    // therefore has to be moved first, or the key would start from wherever focus happened to be.
    const auto escape = [] (juce::Component& focused) {
        focused.grabKeyboardFocus();
        focused.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    };
    // The close case calls through the Component base; the call is virtual, so the window's own
    // handling still runs.
    const Way ways[] = {
        { "Escape", [&] (juce::AlertWindow& w, juce::Component&) { escape (w); } },
        { "Escape on a control", [&] (juce::AlertWindow&, juce::Component& control) { escape (control); } },
        { "close", [] (juce::AlertWindow& w, juce::Component&) { static_cast<juce::Component&> (w).userTriedToCloseWindow(); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        main->openGlobalSettings();
        auto& settingsPanel = *main->globalSettingsPanel;
        settingsPanel.getChoice (2)->setSelectedItemIndex (1);
        pedal().clearLog();
        way.close (*main->globalSettingsWindow, *settingsPanel.getChoice (1));
        drain();
        EXPECT_FALSE (main->globalSettingsWindow->isVisible());
        // Passing false asks about the whole modal stack, not just its front, so a dialog left
        // modal beneath another would be caught too.
        EXPECT_FALSE (main->globalSettingsWindow->isCurrentlyModal (false));
        EXPECT_TRUE (allChildrenEnabled (*main));
        EXPECT_TRUE (pedal().requestsWithCommand (0x03).empty());
        EXPECT_EQ (pedal().settings, settings);

        main->openMidiMapping();
        auto& midi = *main->midiPanel;
        // Leaves the first page, so that the later check for page 0 proves the cancel reset it.
        midi.showPage (5);
        pedal().clearLog();
        way.close (*main->midiMapWindow, *midi.pageButtons[1]);
        drain();
        EXPECT_FALSE (main->midiMapWindow->isVisible());
        EXPECT_FALSE (main->midiMapWindow->isCurrentlyModal (false));
        EXPECT_TRUE (allChildrenEnabled (*main));
        EXPECT_EQ (midi.getCurrentPage(), 0);
        EXPECT_TRUE (pedal().requestsWithCommand (0x05).empty());
        EXPECT_EQ (pedal().midiMap, map);
    }
}

TEST_F (SettingsDialog, AFailedSettingsReadShowsTheRetrieveDialogOnly)
{
    auto main = makeSettingsMain();
    // The unplugged case has to stay last: the pedal is not plugged in again, so a later case
    // would fail for that reason instead of its own.
    const std::function<void (SimPedal&)> failures[] = {
        [] (SimPedal& p) { p.addFault (badCrc (0x02, 3)); },
        [] (SimPedal& p) { p.unplug(); },
    };
    for (const auto& fail : failures)
    {
        modalDialogs.clear();
        fail (pedal());
        main->openGlobalSettings();

        // Comparing the whole list also proves that exactly one blocking dialog ran in this pass.
        EXPECT_EQ (modalDialogs, juce::StringArray ("DA Ridora/2"));   // the retrieve-data dialog
        EXPECT_FALSE (main->globalSettingsWindow->isVisible());
        EXPECT_TRUE (allChildrenEnabled (*main));
        EXPECT_EQ (main->usb->busFree.load(), 1);
    }
}

TEST_F (SettingsDialog, TheMidiMapIsReadEditedAndWrittenWithEveryByteKept)
{
    auto main = makeSettingsMain();
    // Gives every function a different number: entries 0 to 78 hold 1 to 79, entries 79 to 127
    // hold 176 down to 128. A byte that is lost, moved or clamped to 127 then shows up in the
    // comparison after the save.
    for (int i = 0; i < 128; ++i)
        pedal().midiMap[(size_t) i] = (uint8_t) (i < 79 ? i + 1 : 255 - i);
    const auto asRead = pedal().midiMap;

    main->openMidiMapping();
    auto& panel = *main->midiPanel;
    ASSERT_TRUE (main->midiMapWindow->isVisible());
    EXPECT_EQ (main->midiMapWindow->getName(), "MIDI CC Number Mapping");
    EXPECT_EQ (panel.map.bytes, asRead);
    EXPECT_EQ (panel.box (0).getText(), "1");
    EXPECT_FALSE (main->connectButton->isEnabled());
    writeSnapshot (main->midiMapWindow->createComponentSnapshot (main->midiMapWindow->getLocalBounds()), "dialog-midi-map-as-read.png");

    panel.showPage (3);
    // Function 0 held 1 and function 1 held 2. Entering 2 for function 0 hands its old 1 to
    // function 1, so no number is used twice; synchronous notification makes the swap happen
    // before the save.
    panel.box (0).setText ("2", juce::sendNotificationSync);   // function 1's number: a swap
    pedal().clearLog();
    clearLog (*main);
    panel.saveButton->triggerClick();
    drain();

    // Beyond the two swapped entries the other 126 must come back untouched, those above 127
    // included.
    auto expected = asRead;
    expected[0] = 2;
    expected[1] = 1;
    EXPECT_EQ (pedal().midiMap, expected);
    ASSERT_FALSE (probe.boxes.empty());
    EXPECT_EQ (probe.boxes.back().second, "MIDI CC mapping setup complete.");
    EXPECT_EQ (logLines (*main), juce::StringArray ("[09:05:03]:  MIDI CC mapping setup successful."));
    EXPECT_EQ (main->usb->getProgressText(), "Write complete");
    EXPECT_FALSE (main->midiMapWindow->isVisible());
    // The save was made from page 3, so this shows that closing returns the panel to its first
    // page for the next opening.
    EXPECT_EQ (panel.getCurrentPage(), 0);
    EXPECT_TRUE (panel.pageButtons[0]->getToggleState());
    EXPECT_TRUE (allChildrenEnabled (*main));
    EXPECT_EQ (main->usb->busFree.load(), 1);

    // Cancel: nothing written, the dialog closed on its first page
    main->openMidiMapping();
    panel.showPage (5);
    // Number 3 belongs to function 2, so this edit would change two entries if cancelling wrote
    // anything.
    panel.box (60).setText ("3", juce::sendNotificationSync);
    pedal().clearLog();
    panel.cancelButton->triggerClick();
    drain();
    EXPECT_TRUE (pedal().requestsWithCommand (0x05).empty());
    EXPECT_EQ (pedal().midiMap, expected);
    EXPECT_FALSE (main->midiMapWindow->isVisible());
    EXPECT_EQ (panel.getCurrentPage(), 0);
}

TEST_F (SettingsDialog, AFailedMidiMapReadShowsItsMessageAndNoDialog)
{
    auto main = makeSettingsMain();
    // Three bad replies and a missing pedal end the read differently, and each has its own text.
    // The unplugged case comes last because nothing reconnects the pedal.
    const std::pair<std::function<void (SimPedal&)>, const char*> failures[] = {
        { [] (SimPedal& p) { p.addFault (badCrc (0x04, 3)); }, "Error occured while retrieving MIDI map data, please try again." },
        { [] (SimPedal& p) { p.unplug(); },
          "Failed retrieving MIDI map data from pedal. You may need to power cycle the pedal and try again." },
    };
    for (const auto& [fail, text] : failures)
    {
        probe.boxes.clear();
        // Taken before the fault is set, to show that a failed read leaves the panel's map as it
        // was, with no partly read data in it.
        const auto mapBefore = main->midiPanel->map.bytes;
        fail (pedal());
        main->openMidiMapping();

        ASSERT_EQ (probe.boxes.size(), 1u);
        EXPECT_EQ (probe.boxes[0].first, "Information");
        EXPECT_EQ (probe.boxes[0].second, text);
        EXPECT_FALSE (main->midiMapWindow->isVisible());
        EXPECT_FALSE (main->midiMapWindow->isCurrentlyModal());
        EXPECT_EQ (main->midiPanel->map.bytes, mapBefore);
        EXPECT_TRUE (allChildrenEnabled (*main));
        EXPECT_EQ (main->usb->busFree.load(), 1);
    }
}

// One way for the write to fail. `name` becomes the test's suffix, so it must be unique and made
// of letters and digits; `box` is the exact text expected.
struct MidiSaveCase
{
    const char* name;
    std::function<void (SimPedal&)> setUp;
    const char* box;
};

class MidiSave : public SettingsDialog, public ::testing::WithParamInterface<MidiSaveCase>
{
};

TEST_P (MidiSave, FailureShowsItsBoxLogsAndGivesTheBusBack)
{
    const auto& c = GetParam();
    auto main = makeSettingsMain();
    main->openMidiMapping();
    ASSERT_TRUE (main->midiMapWindow->isVisible());
    main->midiPanel->showPage (2);

    // The fault goes in after the dialog has opened, since opening reads the map and would
    // otherwise fail before there is anything to save.
    c.setUp (pedal());
    clearLog (*main);
    // Drops earlier boxes, so the count of one below belongs to this save alone.
    probe.boxes.clear();
    main->midiPanel->saveButton->triggerClick();
    drain();

    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].second, c.box);
    EXPECT_EQ (main->usb->getProgressText(), "Error.");
    EXPECT_EQ (logLines (*main), juce::StringArray ("[09:05:03]:  > MIDI CC mapping setup failed. Please try again."));
    // A bus still marked busy after a failure would block later transfers, so each outcome must
    // hand it back.
    EXPECT_EQ (main->usb->busFree.load(), 1);
    EXPECT_FALSE (main->midiMapWindow->isVisible());
    EXPECT_EQ (main->midiPanel->getCurrentPage(), 0);
    EXPECT_TRUE (allChildrenEnabled (*main));
}

// Being refused three times asks the user to try again. A single missing acknowledgement already
// gives the power-cycle text, the same as a pedal unplugged before or during the write.
INSTANTIATE_TEST_SUITE_P (
    Outcomes, MidiSave,
    ::testing::Values (
        MidiSaveCase { "refused", [] (SimPedal& p) { p.addFault ({ SimFault::refuse, 0x05, 1, 3 }); },
                       "Error occured while sending data, please try again." },
        MidiSaveCase { "noAcknowledge", [] (SimPedal& p) { p.addFault ({ SimFault::noReply, 0x05, 0, 1 }); },
                       "Saving MIDI CC mapping data failed.\n\n  You may need to power cycle the pedal and try again." },
        MidiSaveCase { "unpluggedMidway", [] (SimPedal& p) { p.unplugAfter (2); },
                       "Saving MIDI CC mapping data failed.\n\n  You may need to power cycle the pedal and try again." },
        MidiSaveCase { "unplugged", [] (SimPedal& p) { p.unplug(); },
                       "Saving MIDI CC mapping data failed.\n\n  You may need to power cycle the pedal and try again." }),
    [] (const auto& info) { return std::string (info.param.name); });
