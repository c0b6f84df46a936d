// Write, copy and swap of the on-pedal list's confirm button against the
// simulated pedal: the frames and words sent, the questions, boxes and log
// lines, and what changes (or stays) in the record, "presetId" and the list.
#include "app/FakeWorkflowHost.h"
#include "app/MainComponentFixture.h"
#include "common/SnapshotFile.h"

#include "app/BankCommands.h"
#include "app/PresetCommands.h"
#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "link/LinkFraming.h"

#include <atomic>
#include <cstdlib>

namespace
{
// What the commands did to the on-pedal list.
struct ListProbe
{
    // Callbacks in the order they came, a slot number appended where one is passed, as in "scroll
    // 7". Tests compare the whole array, so a missing, extra or reordered call fails.
    juce::StringArray calls;
    // The commands reach this through list.liveWord. It keeps its bytes from one command to the
    // next, which is how a test can see what a write leaves untouched.
    LiveWord_t word;
};

// Counts every notification of "presetId" with the value it carried.
struct PresetIdListener : juce::ValueTree::Listener
{
    // One entry for each notification, not for each change: setting the value it already has adds
    // nothing, while a forced notification adds the same number again.
    std::vector<int> seen;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
    {
        // The tree holds other properties too, and their changes must not count.
        if (id == juce::Identifier (SharedParamsTree::presetId))
            seen.push_back ((int) tree.getProperty (id));
    }
};

// Lowest byte first, the order in which the tests spell a word: 0x0407012A becomes { 2A, 01, 07,
// 04 }.
std::array<uint8_t, 4> wordBytes (uint32_t w)
{
    return { uint8_t (w), uint8_t (w >> 8), uint8_t (w >> 16), uint8_t (w >> 24) };
}

// The slot words (2A ...) the pedal took.
std::vector<std::array<uint8_t, 4>> slotWordsOf (SimPedal& pedal)
{
    // Other live words are skipped by their lowest byte. The result covers all words since
    // liveWords was last emptied, so a second command in a test finds the first one's word still
    // in front.
    std::vector<std::array<uint8_t, 4>> words;
    for (auto w : pedal.liveWords)
        if ((w & 0xFF) == 0x2A)
            words.push_back (wordBytes (w));
    return words;
}

// Joins each pair as "title: text", so that one comparison checks the number, order, titles and
// texts of the boxes.
juce::StringArray boxTextsOf (const std::vector<std::pair<juce::String, juce::String>>& boxes)
{
    juce::StringArray texts;
    for (const auto& [title, text] : boxes)
        texts.add (title + ": " + text);
    return texts;
}
} // namespace

// Runs the commands inside the real main window, so that the "presetId" listeners, the log and the
// confirm button take part.
class PresetCommandsTest : public MainComponentFixture
{
protected:
    std::unique_ptr<MainComponent> main;
    ListProbe list;
    PresetIdListener presetIds;
    juce::StringArray questions;
    // What the replaced dialog returns: 1 goes ahead, 0 cancels. It is read when the dialog is
    // asked for, so a test may change it after start().
    int answer = 1;

    // Puts the probes in only after the window is built, then empties the logs, so that the tests
    // see nothing of what building it sent or wrote.
    void start()
    {
        main = makeMain();
        main->seams.runModalDialog = [this] (juce::AlertWindow& w) {
            // The description is the window's name, a full stop and a space, then the message.
            // Cutting after that prefix leaves the bare question.
            questions.add (w.getDescription().fromFirstOccurrenceOf (w.getName() + ". ", false, false));
            // One picture a test is enough; later questions would only overwrite the same file.
            if (questions.size() == 1)
                writeSnapshot (w, "preset-command-confirmation.png");
            return answer;
        };
        auto& l = main->presetCommands->list;
        // These callbacks stand in for the list panel's own, so the probe records the calls and
        // the panel does not act on them.
        l.markSelectionByCommand = [this] { list.calls.add ("byCommand"); };
        l.refreshCurrentTitle = [this] { list.calls.add ("title"); };
        l.scrollToPreset = [this] (int slot) { list.calls.add ("scroll " + juce::String (slot)); };
        l.markUnsaved = [this] (int slot) { list.calls.add ("unsaved " + juce::String (slot)); };
        l.liveWord = &list.word;
        // Set before the listener is added, so this change is not recorded, and a later move to
        // slot 7 is sure to be a change of value.
        main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 0, nullptr);
        main->sharedParamsTree.addListener (&presetIds);
        if (sim->pedalCount() > 0)
        {
            pedal().clearLog();
            const auto lock = pedal().lock();
            // Emptied separately under the pedal's lock: clearing the request log does not touch
            // the live words, as the copy and swap test relies on.
            pedal().liveWords.clear();
        }
        clearLog (*main);
        probe.boxes.clear();
    }

    // The listener has to leave the tree while the window that owns the tree still exists. The
    // window then goes before the probes its callbacks write to.
    void TearDown() override
    {
        if (main != nullptr)
            main->sharedParamsTree.removeListener (&presetIds);
        main.reset();
        MainComponentFixture::TearDown();
    }

    std::vector<std::array<uint8_t, 4>> slotWords() { return slotWordsOf (pedal()); }

    int presetId() { return (int) main->sharedParamsTree.getProperty (SharedParamsTree::presetId); }

    juce::StringArray boxTexts() { return boxTextsOf (probe.boxes); }
};

// The commands on a host without the main window: what they refuse, ask,
// send, show and log, and that a refused or failed command selects nothing.
class PresetCommandsOnHostTest : public MainComponentFixture
{
protected:
    std::unique_ptr<FakeWorkflowHost> host;
    // Built on *host, so it is declared after the host and released before it.
    std::unique_ptr<PresetCommands> commands;
    ListProbe list;
    juce::StringArray questions;
    int answer = 1;

    // May run several times in one test, with finish() between the runs. A test that wants no
    // pedal removes it first, and the pedal steps here are then skipped.
    void start()
    {
        host = std::make_unique<FakeWorkflowHost>();
        if (sim->pedalCount() > 0)
            ASSERT_TRUE (host->openPedal());
        host->answerDialog = [this] (juce::AlertWindow& w) {
            questions.add (w.getDescription().fromFirstOccurrenceOf (w.getName() + ". ", false, false));
            return answer;
        };
        commands = std::make_unique<PresetCommands> (*host);
        auto& l = commands->list;
        l.markSelectionByCommand = [this] { list.calls.add ("byCommand"); };
        l.refreshCurrentTitle = [this] { list.calls.add ("title"); };
        l.scrollToPreset = [this] (int slot) { list.calls.add ("scroll " + juce::String (slot)); };
        l.markUnsaved = [this] (int slot) { list.calls.add ("unsaved " + juce::String (slot)); };
        l.liveWord = &list.word;
        if (sim->pedalCount() > 0)
        {
            pedal().clearLog();
            const auto lock = pedal().lock();
            pedal().liveWords.clear();
        }
    }

    // Ends one case of a table: the commands go before the host they refer to and before the probe
    // is emptied. Faults are cleared so that a lasting one cannot spoil the next case; answer
    // stays, and each case sets its own.
    void finish()
    {
        commands.reset();
        host.reset();
        questions.clear();
        list = {};
        if (sim->pedalCount() > 0)
            pedal().clearFaults();
    }

    void TearDown() override
    {
        // After a table test this is a second finish(); by then both pointers are empty and
        // resetting them again does nothing.
        finish();
        MainComponentFixture::TearDown();
    }

    std::vector<std::array<uint8_t, 4>> slotWords() { return slotWordsOf (pedal()); }
    juce::StringArray boxTexts() { return boxTextsOf (host->boxes); }
};

TEST_F (PresetCommandsTest, WriteSendsTheRecordThenTellsThePedalAndSelectsTheSlot)
{
    start();
    // Bytes run from 200 down to 105 without repeats, so a chunk sent twice, out of order or from
    // the wrong offset would show.
    for (int i = 0; i < 96; ++i)
        PresetRecord::bytes (main->params)[i] = uint8_t (200 - i);
    list.word.valueHigh = 0x33;   // byte 3 is the write's to leave alone

    main->presetCommands->writePreset (7);

    // Slots count from 0, three to a bank: 7 / 3 = 2 gives bank 3, and 7 % 3 = 1 gives B.
    EXPECT_EQ (questions, juce::StringArray ({ "Proceed to write to preset 3 - B?" }));
    const auto chunks = pedal().requestsWithCommand (0x07);
    // 96 record bytes at 32 a chunk. Asserted, because the loop below indexes all three.
    ASSERT_EQ (chunks.size(), 3u);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        const auto& b = chunks[(size_t) c].bytes;
        ASSERT_EQ (chunks[(size_t) c].length, 64u);
        EXPECT_EQ (b[0], 0x3F);
        EXPECT_EQ (b[2], c);
        EXPECT_EQ (b[3], 7);
        EXPECT_EQ (std::memcmp (b.data() + 4, PresetRecord::bytes (main->params) + 32 * c, 32), 0);
        // The checksum covers 34 bytes from byte 2: chunk number, slot and the 32 data bytes. It
        // follows them at 36 and 37, high byte first, and the first two bytes of the frame are
        // left out.
        const uint16_t crc = LinkFraming::crc16 (b.data() + 2, 34);
        EXPECT_EQ (b[36], crc >> 8);
        EXPECT_EQ (b[37], crc & 0xFF);
    }
    EXPECT_EQ (pedal().presets[7], recordOf (main->params));
    // Byte 1 is 0 for a write and byte 2 is the slot. The 0x33 set above comes through unchanged.
    EXPECT_EQ (slotWords(), (std::vector<std::array<uint8_t, 4>> { { 0x2A, 0x00, 7, 0x33 } }));
    // The bus must be given back once the write is over.
    EXPECT_EQ (main->usb->busFree.load(), 1);

    EXPECT_EQ (presetId(), 7);
    // the set told the listeners (the value changed), then the forced notification once more
    EXPECT_EQ (presetIds.seen, (std::vector<int> { 7, 7 }));
    // The order matters here. The last call passes 999, which lies outside slots 0 to 95 and so
    // names no row as unsaved.
    EXPECT_EQ (list.calls, juce::StringArray ({ "title", "scroll 7", "byCommand", "unsaved 999" }));
    EXPECT_EQ (logLines (*main), juce::StringArray ({ "[09:05:03]:  Write operation successful.",
                                                      "[09:05:03]:  Parameter settings as displayed has been saved to pedal." }));
    EXPECT_TRUE (probe.boxes.empty());

    // the slot that is already the current preset: the listeners hear of it once
    presetIds.seen.clear();
    // Setting "presetId" to the 7 it already holds notifies nobody, so the single entry comes from
    // the forced notification.
    main->presetCommands->writePreset (7);
    EXPECT_EQ (presetIds.seen, (std::vector<int> { 7 }));
}

TEST_F (PresetCommandsOnHostTest, WriteFailuresAndRefusals)
{
    struct Case
    {
        const char* name;
        int slot;
        int answer;
        // Armed after start(), so opening the pedal is not disturbed; nullptr means the pedal
        // behaves normally.
        std::function<void (SimPedal&)> fault;
        // Counts frames sent, repeats included. In the first case that is one accepted chunk plus
        // three tries of the second, 4 in all; without any acknowledgement the write gives up
        // after 1.
        int chunksSent;
        const char* box;
        const char* log;
    };
    const Case cases[] = {
        { "second chunk refused three times", 4, 1,
          [] (SimPedal& p) { p.addFault ({ SimFault::refuse, 0x07, 1, 3 }); }, 4,
          "Write operation failed.", "[09:05:03]:  Write operation failed" },
        { "no acknowledgement", 4, 1, [] (SimPedal& p) { p.addFault ({ SimFault::noReply, 0x07 }); }, 1,
          "Write operation failed - please try again.\n\n> Check USB connection and try again.",
          "[09:05:03]:  Write operation failed, check the USB connection and try again." },
        { "cancelled", 4, 0, nullptr, 0, nullptr, nullptr },
        { "slot below range", -1, 1, nullptr, 0, "Invalid preset selection. Please select a valid preset to write to.",
          "[09:05:03]:  Write operation failed - Invalid preset ID." },
        { "slot above range", 96, 1, nullptr, 0, "Invalid preset selection. Please select a valid preset to write to.",
          "[09:05:03]:  Write operation failed - Invalid preset ID." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        start();
        answer = c.answer;
        // Kept to prove how much of the stored preset a broken write has replaced.
        const auto before = pedal().presets;
        const auto recordBefore = recordOf (host->params);
        if (c.fault)
            c.fault (pedal());

        commands->writePreset (c.slot);

        EXPECT_EQ ((int) pedal().requestsWithCommand (0x07).size(), c.chunksSent);
        // The pedal is told to select the slot only after the whole record has arrived, so no
        // failure may leave a slot word behind.
        EXPECT_TRUE (slotWords().empty());
        EXPECT_TRUE (host->presetIds.empty());
        EXPECT_TRUE (host->announced.empty());
        EXPECT_EQ (recordOf (host->params), recordBefore);
        EXPECT_EQ (host->usb->busFree.load(), 1);
        EXPECT_EQ (boxTexts(), c.box != nullptr ? juce::StringArray ({ juce::String ("Information: ") + c.box }) : juce::StringArray());
        EXPECT_EQ (host->logLines(), c.log != nullptr ? juce::StringArray ({ c.log }) : juce::StringArray());
        // a slot outside the pedal's is refused before anything is asked
        EXPECT_EQ (questions.size(), PresetCommands::isSlot (c.slot) ? 1 : 0);
        // Only the case with the refused second chunk sends 4 frames, and only there has the pedal
        // stored part of the record.
        if (c.chunksSent == 4)
        {
            // the first chunk was taken before the second was refused
            EXPECT_EQ (std::memcmp (pedal().presets[4].data(), PresetRecord::bytes (host->params), 32), 0);
            // The slot is now mixed: bytes 0 to 31 are new, while 32 to 95 still hold the old
            // preset.
            EXPECT_EQ (std::memcmp (pedal().presets[4].data() + 32, before[4].data() + 32, 64), 0);
            // The row's title and the shown record are refreshed even so, but "byCommand" is
            // absent: the failed write does not select the slot.
            EXPECT_EQ (list.calls, juce::StringArray ({ "title", "scroll 4" }));
            EXPECT_EQ (host->recordShown, 1);
        }
        finish();
    }
}

TEST_F (PresetCommandsTest, CopyAndSwapAreDoneByThePedalOnTheirWord)
{
    start();
    const auto fresh = pedal().presets;

    main->presetCommands->copyPreset (4, 7);
    EXPECT_EQ (questions, juce::StringArray ({ "Proceed to copy preset 2 - B to preset 3 - B?" }));
    // the copy reads only the source and never sends preset chunks
    EXPECT_TRUE (pedal().requestsWithCommand (0x07).empty());
    // Byte 1 is 1 for a copy, followed by the destination and then the source. The pedal moves the
    // data itself.
    EXPECT_EQ (slotWords(), (std::vector<std::array<uint8_t, 4>> { { 0x2A, 0x01, 7, 4 } }));
    EXPECT_EQ (pedal().presets[7], fresh[4]);
    EXPECT_EQ (recordOf (main->params), fresh[4]);
    EXPECT_EQ (recordOf (main->presetCommands->sourceRecord), fresh[4]);
    EXPECT_EQ (presetId(), 7);
    // Unlike a write, a copy forces no second notification, so the change from 0 to 7 is heard
    // once.
    EXPECT_EQ (presetIds.seen, (std::vector<int> { 7 }));
    EXPECT_EQ (list.calls, juce::StringArray ({ "byCommand", "scroll 7", "title" }));
    EXPECT_EQ (logLines (*main), juce::StringArray ({ "[09:05:03]: Copy operation successful.",
                                                      "[09:05:03]: Parameter settings as displayed have been saved to pedal." }));

    list.calls.clear();
    presetIds.seen.clear();
    clearLog (*main);
    pedal().clearLog();
    // Slot 7 already holds the copy, so the swap has to be compared with this state and not with
    // the fresh presets.
    const auto afterCopy = pedal().presets;
    main->presetCommands->swapPresets (95, 0);
    // The questions were not cleared, so this is the second one. Slot 95 gives 95 / 3 = 31 and 95
    // % 3 = 2, hence 32 - C.
    EXPECT_EQ (questions[1], "Proceed to swap preset 32 - C with preset 1 - A?");
    // The copy's word is still first, since clearing the log leaves liveWords alone. In the swap's
    // word byte 1 is 2, again with destination before source.
    EXPECT_EQ (slotWords(), (std::vector<std::array<uint8_t, 4>> { { 0x2A, 0x01, 7, 4 }, { 0x2A, 0x02, 0, 95 } }));
    EXPECT_EQ (pedal().presets[0], afterCopy[95]);
    EXPECT_EQ (pedal().presets[95], afterCopy[0]);
    // the record ends as the destination holds it now
    EXPECT_EQ (recordOf (main->params), afterCopy[95]);
    // The destination's old content, which the pedal has now put into slot 95.
    EXPECT_EQ (recordOf (main->presetCommands->targetRecord), afterCopy[0]);
    // A swap selects the source first and the destination last, so the destination stays the
    // current preset.
    EXPECT_EQ (presetIds.seen, (std::vector<int> { 95, 0 }));
    // the source's row takes its new title before the destination becomes the current preset
    EXPECT_EQ (list.calls, juce::StringArray ({ "byCommand", "title", "byCommand", "scroll 0", "title" }));
    EXPECT_EQ (logLines (*main), juce::StringArray ({ "[09:05:03]: Swap operation successful.",
                                                      "[09:05:03]: Parameter settings as displayed have been saved to pedal." }));

    // a later write leaves byte 3 as the swap left it: the source slot
    main->presetCommands->writePreset (5);
    // A write fills only the first three bytes, so the 95 that the swap put into byte 3 goes out
    // again.
    EXPECT_EQ (slotWords().back(), (std::array<uint8_t, 4> { 0x2A, 0x00, 5, 95 }));
    EXPECT_TRUE (probe.boxes.empty());
}

TEST_F (PresetCommandsOnHostTest, RefusedCopiesAndSwapsSendNothingAndChangeNothing)
{
    struct Case
    {
        const char* name;
        bool swap;
        int source, destination;
        int answer;
        std::function<void (SimPedal&)> fault;
        const char* box;
        const char* log;
    };
    const char* invalid = "Invalid preset selection. Please select valid source and target presets.";
    // Only a fragment of the message, which is why the box is checked with contains(). The pointer
    // also marks the cases that get as far as sending a word.
    const char* noWord = "the pedal did not confirm";
    const Case cases[] = {
        { "copy, no destination", false, 3, -1, 1, nullptr, invalid, "[09:05:03]: Copy operation failed - Invalid preset IDs." },
        { "copy, destination past the last slot", false, 3, 96, 1, nullptr, invalid, "[09:05:03]: Copy operation failed - Invalid preset IDs." },
        { "swap, source past the last slot", true, 200, 3, 1, nullptr, invalid, "[09:05:03]: Swap operation failed - Invalid preset IDs." },
        { "copy onto itself", false, 5, 5, 1, nullptr,
          "Cannot copy a preset to itself. Please select different source/target presets.",
          "[09:05:03]: Copy operation cancelled - Same source and target." },
        { "swap with itself", true, 5, 5, 1, nullptr,
          "Cannot swap a preset to itself. Please select different source/target presets.",
          "[09:05:03]: Swap operation cancelled - Same source and target." },
        { "copy cancelled", false, 1, 2, 0, nullptr, nullptr, "[09:05:03]: Copy operation cancelled by user." },
        { "swap cancelled", true, 1, 2, 0, nullptr, nullptr, "[09:05:03]: Swap operation cancelled by user." },
        { "copy, source unreadable", false, 14, 2, 1, [] (SimPedal& p) { p.addFault ({ SimFault::badCrc, 0x06, 0, -1 }); },
          "Failed to read source preset. Please try again or check device connection.",
          "[09:05:03]: Copy operation failed - Could not read source preset 5-C." },
        { "swap, target unreadable", true, 1, 14, 1,
          [] (SimPedal& p) {
              SimFaultRule r { SimFault::badCrc, 0x06, 0, -1 };
              // Limits the fault to reads of slot 14, so the source is read successfully and only
              // the target fails. 14 / 3 = 4 and 14 % 3 = 2 give the 5-C in the log.
              r.when = [] (const std::vector<uint8_t>& b) { return b[3] == 14; };
              p.addFault (r);
          },
          "Failed to read target preset. Please try again or check device connection.",
          "[09:05:03]: Swap operation failed - Could not read target preset 5-C." },
        { "copy word unacknowledged", false, 1, 2, 1, [] (SimPedal& p) { p.addFault ({ SimFault::noReply, 0x2A }); },
          noWord, "[09:05:03]: Copy operation failed - No answer from the pedal." },
        { "swap word unacknowledged", true, 1, 2, 1, [] (SimPedal& p) { p.addFault ({ SimFault::noReply, 0x2A }); },
          noWord, "[09:05:03]: Swap operation failed - No answer from the pedal." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        start();
        answer = c.answer;
        if (c.fault)
            c.fault (pedal());
        const auto recordBefore = recordOf (host->params);
        // the pedal plays preset 0 with an edit it has not stored
        std::array<uint8_t, 96> playing {};
        {
            auto l = pedal().lock();
            pedal().currentPreset = 0;
            pedal().editBuffer = pedal().presets[0];
            // One flipped bit makes the edit buffer differ from the stored preset 0. A read that
            // selected a preset would reload the buffer and lose it.
            pedal().editBuffer[18] ^= 0x40;
            playing = pedal().editBuffer;
        }

        if (c.swap)
            commands->swapPresets (c.source, c.destination);
        else
            commands->copyPreset (c.source, c.destination);

        // Compares pointers, not text: the cases that expect a word were all given this very
        // noWord.
        const bool wordSent = c.box == noWord;
        EXPECT_EQ (slotWords().size(), wordSent ? 1u : 0u);
        EXPECT_TRUE (pedal().requestsWithCommand (0x07).empty());
        // Holds even where the source was read before the target or the word failed: what was read
        // must not reach the editor's record until the pedal has confirmed.
        EXPECT_EQ (recordOf (host->params), recordBefore);
        EXPECT_TRUE (host->presetIds.empty());
        EXPECT_TRUE (host->announced.empty());
        EXPECT_EQ (host->recordShown, 0);
        EXPECT_TRUE (list.calls.isEmpty());
        // Asserted, since the box is indexed next.
        ASSERT_EQ (host->boxes.size(), c.box != nullptr ? 1u : 0u);
        if (c.box != nullptr)
        {
            EXPECT_EQ (host->boxes[0].first, "Information");
            EXPECT_TRUE (host->boxes[0].second.contains (c.box)) << host->boxes[0].second;
        }
        EXPECT_EQ (host->logLines(), juce::StringArray ({ c.log }));
        // Each way out, refusal or failure, must leave the bus free for the next command.
        EXPECT_EQ (host->usb->busFree.load(), 1);
        // the slots are read without selecting them: the pedal still plays its edited preset
        for (const auto& read : pedal().requestsWithCommand (0x06))
            EXPECT_EQ (read.bytes[4], PresetCommands::plainRead);
        {
            auto l = pedal().lock();
            EXPECT_EQ (pedal().currentPreset, 0);
            EXPECT_EQ (pedal().editBuffer, playing);
        }

        finish();
    }
}

TEST_F (PresetCommandsOnHostTest, WithoutAPedalCopyAndSwapAreRefusedAndAWriteFails)
{
    // Has to come before start(), which opens a pedal only if there is one.
    sim->removeAllPedals();
    start();

    commands->copyPreset (1, 2);
    commands->swapPresets (1, 2);
    commands->writePreset (2);

    // Copy and swap check the connection before they ask, while a write asks first and fails on
    // sending. So three commands give one question but three boxes.
    EXPECT_EQ (questions, juce::StringArray ({ "Proceed to write to preset 1 - C?" }));
    EXPECT_EQ (boxTexts(), juce::StringArray ({ "Information: USB communication not available. Please check device connection.",
                                                "Information: USB communication not available. Please check device connection.",
                                                "Information: Write operation failed - please try again.\n\n> Check USB connection and try again." }));
    EXPECT_EQ (host->logLines(), juce::StringArray ({ "[09:05:03]: Copy operation failed - No USB communication.",
                                                      "[09:05:03]: Swap operation failed - No USB communication.",
                                                      "[09:05:03]:  Write operation failed, check the USB connection and try again." }));
}

TEST_F (PresetCommandsTest, ConfirmButtonRunsTheSelectedOperationOnly)
{
    start();
    juce::TextButton confirm ("Confirm save");
    // The callback below reads this variable by reference, so changing it changes the selection:
    // -1 is none, 0 write, 1 copy and 2 swap.
    int operation = -1;
    auto& l = main->presetCommands->list;
    l.confirmButton = &confirm;
    l.operationIndex = [&] { return operation; };
    // Slot 10 reads as 4 - B, and slots 2 and 9 below as 1 - C and 4 - A. Different values show
    // whether an operation took the wrong field.
    l.writeLocation = [] { return 10; };
    l.sourceIndex = [] { return 2; };
    l.destinationIndex = [] { return 9; };

    // nothing selected: no question, nothing sent
    main->buttonClicked (&confirm);
    EXPECT_TRUE (questions.isEmpty());

    // Cancelling stops each operation right after its question, so the question alone tells which
    // one ran.
    answer = 0;
    for (operation = 0; operation < 3; ++operation)
        main->buttonClicked (&confirm);
    EXPECT_EQ (questions, juce::StringArray ({ "Proceed to write to preset 4 - B?", "Proceed to copy preset 1 - C to preset 4 - A?",
                                               "Proceed to swap preset 1 - C with preset 4 - A?" }));
    EXPECT_TRUE (pedal().requests().empty());
}

TEST_F (PresetCommandsTest, RefusedWhileABankJobRuns)
{
    start();
    // the factory reset's job stops at its pause until released
    juce::WaitableEvent release;
    // Atomic because the job sets it from its own thread while the test polls it.
    std::atomic<bool> paused { false };
    auto& bank = main->bankCommands->seams;
    bank.runConfirmation = [] (juce::AlertWindow&) { return 1; };
    // Replaces the job's pause with a wait that has no time limit, which keeps the job running for
    // as long as the test needs.
    bank.wait = [&] (int) {
        paused = true;
        release.wait (-1);
    };
    main->factoryReset_menuCallback();
    // One deadline of 20 s for both polling loops, so a stuck job fails the test instead of
    // hanging it there.
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (! paused && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_TRUE (main->isBankJobRunning());

    // Drops what the reset sent before its pause; any request found later would come from the
    // three refused commands.
    pedal().clearLog();
    probe.boxes.clear();
    main->presetCommands->writePreset (3);
    main->presetCommands->copyPreset (1, 2);
    main->presetCommands->swapPresets (1, 2);

    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (pedal().requests().empty());
    const auto busy = juce::String ("DA Ridora: ") + BankCommands::busyText;
    // One box for each command, and no question before it.
    EXPECT_EQ (boxTexts(), juce::StringArray (busy, busy, busy));
    release.signal();
    // The job's callback refers to release and paused, which are local to this test, so the job
    // has to end before the test returns.
    while (main->isBankJobRunning() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_FALSE (main->isBankJobRunning());
}
