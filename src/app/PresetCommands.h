#pragma once

#include "editor/LiveWord_t.h"
#include "editor/Parameters_t.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class WorkflowHost;

/**
    The three commands of the on-pedal list's confirm button, as the main
    window runs them on the message thread: write the edited record into a
    slot of the pedal, copy one slot onto another, swap two slots. Each asks
    for confirmation, talks to the pedal through the host's link and reports
    in the log and in "Information" boxes.

    Slots are 0..95; any other slot is refused before anything is asked or
    sent. Copy and swap are carried out by the pedal on the preset word
    (2A 01 d s, 2A 02 d s): the record, "presetId" and the list change only
    once the pedal has acknowledged that word. A write sends the record's
    three chunks, then tells the pedal with 2A 00 i.
*/
class PresetCommands
{
public:
    enum Operation
    {
        write = 0,
        copy = 1,
        swap = 2
    };

    /** What the commands use of the on-pedal list; the list's owner fills it in. */
    struct ListPanel
    {
        /** The confirm button whose click runs confirmFromList. */
        juce::Button* confirmButton = nullptr;
        /** The operation selector's selected index (0 write, 1 copy, 2 swap, -1 none). */
        std::function<int()> operationIndex;
        std::function<int()> writeLocation;
        std::function<int()> sourceIndex;
        std::function<int()> destinationIndex;
        /** The list's flag: the next "presetId" change was made by a command. */
        std::function<void()> markSelectionByCommand;
        std::function<void()> refreshCurrentTitle;
        std::function<void (int slot)> scrollToPreset;
        std::function<void (int slot)> markUnsaved;
        /** The list's preset word; the commands keep one of their own until it is given. */
        LiveWord_t* liveWord = nullptr;
    };

    static constexpr int slotCount = 96;
    /** The preset read's flag. A selecting read also makes the preset the pedal's current one, its edit
        buffer reloaded (an unsaved edit there is gone); a plain read only reads. A preset other than the
        one the editor holds is always read plainly. */
    static constexpr int plainRead = 0;
    static constexpr int selectingRead = 1;
    /** markUnsaved's "no preset". */
    static constexpr int noPreset = 999;

    static bool isSlot (int slot) noexcept { return slot >= 0 && slot < slotCount; }
    /** The slot as a confirmation shows it: bank, " - ", letter (index 7 reads "3 - B"). */
    static juce::String slotName (int slot);
    static int bankOf (int slot) noexcept { return slot / 3 + 1; }
    static char letterOf (int slot) noexcept { return "ABC"[slot % 3]; }

    explicit PresetCommands (WorkflowHost& host);

    /** The confirm button: runs the selected operation; false when none is selected (nothing done). */
    bool confirmFromList();
    /** The same with the selection given: false for an operation other than 0, 1, 2. */
    bool confirm (int operation, int writeLocation, int source, int destination);

    void writePreset (int slot);
    void copyPreset (int source, int destination);
    void swapPresets (int source, int destination);

    ListPanel list;

    // scratch copies of the two records a copy or swap reads from the pedal
    Parameters_t sourceRecord {};
    Parameters_t targetRecord {};

private:
    WorkflowHost& main;
    LiveWord_t ownWord;

    LiveWord_t& presetWord() { return list.liveWord != nullptr ? *list.liveWord : ownWord; }
    bool refuseWhileBankJobRuns();
    /** The confirmation: "OK" 1, "Cancel" 0. */
    int ask (const juce::String& question);
    /** The checks of copy and swap: false (after the box and log line) when refused. */
    bool checkPair (const char* operationName, const char* verb, int source, int destination);
    /** Reads a slot plainly into record (the pedal's current preset and edit buffer stay); 0 on success. */
    int readSlot (int slot, uint8_t* record96);
    void setPresetId (int slot);
    void refreshAfter (int slot, bool scrollFirst);

    JUCE_DECLARE_NON_COPYABLE (PresetCommands)
};
