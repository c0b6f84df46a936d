/*
 * Carries out write, copy and swap on the pedal's preset slots. confirmFromList gathers the
 * selection through the list's callbacks and confirm dispatches it. Each command then refuses
 * during a bank job, checks its slots, asks, and talks to the pedal before it touches presetId or
 * the list. Copy and swap read their records before sending the preset word, so that they can
 * update the editor afterwards without reading the pedal again.
 */
#include "app/PresetCommands.h"

#include "app/BankCommands.h"
#include "app/DialogKinds.h"
#include "app/WorkflowHost.h"
#include "editor/PresetRecord.h"
#include "link/QZ_usbController.h"

#include <cstring>

namespace
{
constexpr int confirmationWidth = 350;
constexpr int confirmationHeight = 180;

// Calling an empty std::function throws std::bad_function_call, and the list's owner may leave
// callbacks unset.
template <typename Function>
void callIfSet (const Function& f)
{
    if (f)
        f();
}

template <typename Function>
void callIfSet (const Function& f, int value)
{
    if (f)
        f (value);
}

int valueOf (const std::function<int()>& f)
{
    // An unset callback reads as -1, which confirm takes as no operation and isSlot refuses as a
    // slot.
    return f ? f() : -1;
}
} // namespace

juce::String PresetCommands::slotName (int slot)
{
    // The last slot, 95, gives bank 95 / 3 + 1 = 32 and letter index 95 % 3 = 2, so "32 - C". The
    // slot must have passed isSlot: a negative one would index before the letters.
    return juce::String (bankOf (slot)) + " - " + juce::String::charToString ((juce::juce_wchar) letterOf (slot));
}

PresetCommands::PresetCommands (WorkflowHost& host) : main (host) {}

bool PresetCommands::confirmFromList()
{
    return confirm (valueOf (list.operationIndex), valueOf (list.writeLocation), valueOf (list.sourceIndex),
                    valueOf (list.destinationIndex));
}

bool PresetCommands::confirm (int operation, int writeLocation, int source, int destination)
{
    // True means only that a command was called: a refusal, a Cancel or a failed transfer returns
    // true as well.
    switch (operation)
    {
        case write: writePreset (writeLocation); return true;
        case copy: copyPreset (source, destination); return true;
        case swap: swapPresets (source, destination); return true;
        default: return false;
    }
}

bool PresetCommands::refuseWhileBankJobRuns()
{
    // a backup, restore or factory reset reads or writes the whole bank meanwhile
    if (! main.isBankJobRunning())
        return false;
    main.showAppMessage (BankCommands::busyText);
    return true;
}

int PresetCommands::ask (const juce::String& question)
{
    auto window = DialogKinds::plain();
    window->setMessage (question);
    window->addButton ("OK", 1);
    window->addButton ("Cancel", 0);
    DialogKinds::prepareBlocking (*window, main.dialogParent(), confirmationWidth, confirmationHeight);
    const int answer = main.runModalDialog (*window);
    DialogKinds::close (*window);
    return answer;
}

int PresetCommands::readSlot (int slot, uint8_t* record96)
{
    // into a buffer of the command's own: a bank image may sit in sharedBuffer
    return main.link().readPreset (slot, record96, plainRead);
}

void PresetCommands::setPresetId (int slot)
{
    // The flag has to be raised before the id changes, because it applies to the next presetId
    // change.
    callIfSet (list.markSelectionByCommand);
    main.setPresetId (slot);
}

void PresetCommands::refreshAfter (int slot, bool scrollFirst)
{
    // Write refreshes the title before scrolling, copy and swap scroll first. Copy and swap also
    // replace the host's record before calling this, so that showRecord works on the new one.
    if (scrollFirst)
        callIfSet (list.scrollToPreset, slot);
    callIfSet (list.refreshCurrentTitle);
    if (! scrollFirst)
        callIfSet (list.scrollToPreset, slot);
    main.showRecord();
}

//==============================================================================
void PresetCommands::writePreset (int slot)
{
    if (refuseWhileBankJobRuns())
        return;

    // This comes before slotName and the uint8_t cast below, which both rely on a slot within
    // 0..95.
    if (! isSlot (slot))
    {
        main.showInfo ("Invalid preset selection. Please select a valid preset to write to.");
        main.logTimestamped ("[%02d:%02d:%02d]:  Write operation failed - Invalid preset ID.\n");
        return;
    }

    if (ask ("Proceed to write to preset " + slotName (slot) + "?") != 1)
        return;

    // 0 written, 1 a chunk refused three times, -1 no device or a short write or read
    const int result = main.link().writePreset (slot, PresetRecord::bytes (main.record()));

    // This runs whatever the result, while presetId still has its old value; the id moves to the
    // written slot only on success.
    refreshAfter (slot, false);

    if (result == 0)
    {
        main.logTimestamped ("[%02d:%02d:%02d]:  Write operation successful.\n");
        main.logTimestamped ("[%02d:%02d:%02d]:  Parameter settings as displayed has been saved to pedal.\n");

        // Taken by reference, so the list's own word is the one filled in when the list has given
        // one.
        auto& word = presetWord();
        LiveWords::presetWritten (word, (uint8_t) slot);
        main.link().sendLiveWord (word.toUInt32());

        setPresetId (slot);
        // the list reacts also when the slot was the current preset already
        main.announcePresetId (slot);
        // Only a successful write clears the unsaved mark; 999 lies outside 0..95 and so cannot
        // name a slot.
        callIfSet (list.markUnsaved, noPreset);
    }
    else if (result < 0)
    {
        main.showInfo ("Write operation failed - please try again.\n\n> Check USB connection and try again.");
        main.logTimestamped ("[%02d:%02d:%02d]:  Write operation failed, check the USB connection and try again.\n");
    }
    else
    {
        // A positive result means a chunk was refused rather than the device missing, so this text
        // does not mention the USB connection.
        main.showInfo ("Write operation failed.");
        main.logTimestamped ("[%02d:%02d:%02d]:  Write operation failed\n");
    }
}

bool PresetCommands::checkPair (const char* operationName, const char* verb, int source, int destination)
{
    const juce::String name (operationName);

    // The range is checked before equality: two unset selections are both -1 and must be reported
    // as invalid, not as the same preset.
    if (! isSlot (source) || ! isSlot (destination))
    {
        main.showInfo ("Invalid preset selection. Please select valid source and target presets.");
        // The name becomes part of the format string, so it must contain no percent sign. The
        // pointer from toRawUTF8 lasts only until this statement ends.
        main.logTimestamped (("[%02d:%02d:%02d]: " + name + " operation failed - Invalid preset IDs.\n").toRawUTF8());
        return false;
    }
    if (source == destination)
    {
        main.showInfo (("Cannot " + juce::String (verb) + " a preset to itself. Please select different source/target presets.").toRawUTF8());
        main.logTimestamped (("[%02d:%02d:%02d]: " + name + " operation cancelled - Same source and target.\n").toRawUTF8());
        return false;
    }
    // Checked before the question, so nobody confirms an operation that cannot start. The device
    // can still go away later, which is why the reads and the word have checks of their own.
    if (main.link().device.load() == nullptr)
    {
        main.showInfo ("USB communication not available. Please check device connection.");
        main.logTimestamped (("[%02d:%02d:%02d]: " + name + " operation failed - No USB communication.\n").toRawUTF8());
        return false;
    }
    return true;
}

void PresetCommands::copyPreset (int source, int destination)
{
    // The short circuit skips checkPair during a bank job, so the user sees the busy message
    // alone.
    if (refuseWhileBankJobRuns() || ! checkPair ("Copy", "copy", source, destination))
        return;

    if (ask ("Proceed to copy preset " + slotName (source) + " to preset " + slotName (destination) + "?") != 1)
    {
        main.logTimestamped ("[%02d:%02d:%02d]: Copy operation cancelled by user.\n");
        return;
    }

    // Reading into a local buffer leaves sourceRecord as it was when the read fails.
    uint8_t record[sizeof (Parameters_t)];
    if (readSlot (source, record) != 0)
    {
        main.showInfo ("Failed to read source preset. Please try again or check device connection.");
        main.logTimestamped ("[%02d:%02d:%02d]: Copy operation failed - Could not read source preset %d-%c.\n",
                             bankOf (source), letterOf (source));
        return;
    }
    std::memcpy (PresetRecord::bytes (sourceRecord), record, sizeof (record));

    // the pedal copies on this word: nothing here changes unless it took the word
    auto& word = presetWord();
    // The destination goes first, the reverse of this method's own parameters: copying slot 2 onto
    // slot 7 passes 7, then 2. The other way round would name slot 2 as the one to overwrite.
    LiveWords::presetCopy (word, (uint8_t) destination, (uint8_t) source);
    if (main.link().sendLiveWord (word.toUInt32()) != 0)
    {
        main.showInfo ("Copy operation failed - the pedal did not confirm the copy.\n\n> Check USB connection and try again.");
        main.logTimestamped ("[%02d:%02d:%02d]: Copy operation failed - No answer from the pedal.\n");
        return;
    }

    setPresetId (destination);
    // The editor gets the bytes read before the word was sent, replacing any edit it held; the
    // destination is not read back.
    main.record() = sourceRecord;
    refreshAfter (destination, true);
    main.logTimestamped ("[%02d:%02d:%02d]: Copy operation successful.\n");
    main.logTimestamped ("[%02d:%02d:%02d]: Parameter settings as displayed have been saved to pedal.\n");
}

void PresetCommands::swapPresets (int source, int destination)
{
    if (refuseWhileBankJobRuns() || ! checkPair ("Swap", "swap", source, destination))
        return;

    if (ask ("Proceed to swap preset " + slotName (source) + " with preset " + slotName (destination) + "?") != 1)
    {
        main.logTimestamped ("[%02d:%02d:%02d]: Swap operation cancelled by user.\n");
        return;
    }

    uint8_t record[sizeof (Parameters_t)];
    if (readSlot (source, record) != 0)
    {
        main.showInfo ("Failed to read source preset. Please try again or check device connection.");
        main.logTimestamped ("[%02d:%02d:%02d]: Swap operation failed - Could not read source preset %d-%c.\n",
                             bankOf (source), letterOf (source));
        return;
    }
    // The buffer is reused for the second read, so the source has to be moved out first.
    std::memcpy (PresetRecord::bytes (sourceRecord), record, sizeof (record));

    // Both reads must precede the swap word, because afterwards each slot holds the other's
    // record.
    if (readSlot (destination, record) != 0)
    {
        main.showInfo ("Failed to read target preset. Please try again or check device connection.");
        main.logTimestamped ("[%02d:%02d:%02d]: Swap operation failed - Could not read target preset %d-%c.\n",
                             bankOf (destination), letterOf (destination));
        return;
    }
    std::memcpy (PresetRecord::bytes (targetRecord), record, sizeof (record));

    auto& word = presetWord();
    LiveWords::presetSwap (word, (uint8_t) destination, (uint8_t) source);
    if (main.link().sendLiveWord (word.toUInt32()) != 0)
    {
        main.showInfo ("Swap operation failed - the pedal did not confirm the swap.\n\n> Check USB connection and try again.");
        main.logTimestamped ("[%02d:%02d:%02d]: Swap operation failed - No answer from the pedal.\n");
        return;
    }

    // Each row is made current in turn, since refreshCurrentTitle serves only the current preset.
    // Swapping 2 and 7 first pairs id 2 with slot 7's old record and refreshes that title, then
    // pairs id 7 with slot 2's old record. The destination therefore ends up selected, with its
    // new content in the editor.
    setPresetId (source);
    main.record() = targetRecord;
    callIfSet (list.refreshCurrentTitle);   // the source row's new title, also when it was the current preset
    // The second id change raises the command flag again, as the flag covers only one change.
    setPresetId (destination);
    main.record() = sourceRecord;

    refreshAfter (destination, true);
    main.logTimestamped ("[%02d:%02d:%02d]: Swap operation successful.\n");
    main.logTimestamped ("[%02d:%02d:%02d]: Parameter settings as displayed have been saved to pedal.\n");
}
