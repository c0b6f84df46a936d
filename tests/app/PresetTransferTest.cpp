// Loading the current preset, the reload after a preset change on the pedal,
// the edit-buffer send of a library preset and the live words of edits.
#include "app/MainComponentFixture.h"

#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "editor/QZ_parameters.h"
#include "presets/QZ_preset.h"

using PresetTransfer = MainComponentFixture;

namespace
{
// Gives one entry per 0x06 request for the preset, in the order sent, so comparing the result
// checks the number of requests as well as the flag in each. Byte 3 of such a request holds the
// preset number and byte 4 the flag.
std::vector<int> flagsOfPresetReads (SimPedal& pedal, int preset)
{
    std::vector<int> flags;
    for (const auto& r : pedal.requestsWithCommand (0x06))
        if (r.bytes[3] == preset)
            flags.push_back (r.bytes[4]);
    return flags;
}
} // namespace

TEST_F (PresetTransfer, SelectedPresetIsReadWithFlag1AndThePedalsOwnChangeWithFlag0)
{
    auto main = makeMain();
    // Whatever the connect logged is dropped, so the reads counted below come from the property
    // change alone.
    pedal().clearLog();

    // a new "presetId" makes the on-pedal list ask for the preset
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 17, nullptr);
    EXPECT_EQ (flagsOfPresetReads (pedal(), 17), (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ (std::memcmp (PresetRecord::bytes (main->params), SimPedal::defaultPreset (17).data(), 96), 0);
    // The title agrees with 17 counted from zero in threes: 17 = 5 * 3 + 2, the sixth group's
    // third letter.
    EXPECT_EQ (PresetRecord::titleText (main->params), "Preset 06C");
    // the single read leaves the bank image of the connect in the shared buffer whole
    EXPECT_EQ (std::memcmp (main->sharedBuffer, pedal().bank().data(), 9216), 0);

    pedal().clearLog();
    // one the owner sets itself (the pedal switched presets) is re-read
    main->presetPanel->reloadOnSelect = true;
    // The flag has to be set first, because a ValueTree calls its listeners inside setProperty. 95
    // is the last preset of the bank: 9216 bytes / 96 per record = 96 presets, numbered 0 to 95.
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 95, nullptr);
    EXPECT_EQ (flagsOfPresetReads (pedal(), 95), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ (std::memcmp (PresetRecord::bytes (main->params), SimPedal::defaultPreset (95).data(), 96), 0);
}

TEST_F (PresetTransfer, APresetNumberOutsideTheBankNeverReachesThePedal)
{
    auto main = makeMain();
    const auto before = main->params;

    // 96 is the first number past the bank. The request has one byte for the number, so cut to a
    // byte -1 would become 255 and 1000 would become 232. Each value differs from the one before,
    // which matters because setProperty calls no listener when the value stays the same.
    for (int preset : { 96, -1, 255, 1000 })
    {
        pedal().clearLog();
        // Set without notification, so no click handler runs and each round starts with this
        // button on; the checks at the end then show that it was switched off again.
        main->expressionButton->setToggleState (true, juce::dontSendNotification);
        main->sharedParamsTree.setProperty (SharedParamsTree::presetId, preset, nullptr);

        // Both are also called directly, so neither path may send a request, whichever one the
        // property change takes.
        main->loadCurrentPreset();
        main->reloadCurrentPreset();

        EXPECT_TRUE (pedal().requests().empty()) << preset;
        EXPECT_TRUE (pedal().violations().empty()) << preset;
        EXPECT_EQ (std::memcmp (&before, &main->params, 96), 0);
        EXPECT_FALSE (main->expressionButton->getToggleState());
        EXPECT_TRUE (main->dashboardButton->getToggleState());
    }
}

TEST_F (PresetTransfer, AFailedReadKeepsTheRecordButStillSwitchesThePageButtons)
{
    auto main = makeMain();
    const auto before = main->params;
    main->expressionButton->setToggleState (true, juce::dontSendNotification);
    main->dashboardButton->setToggleState (false, juce::dontSendNotification);

    // The test relies on the read giving up within three tries; a further try would succeed and
    // change the record. Chunk 1 is the middle of three, so the unchanged record also shows that a
    // partly read preset is not taken over.
    SimFaultRule fault { SimFault::badCrc, 0x06, 1, 3 };   // chunk 1 of the read fails three times
    pedal().addFault (fault);
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 4, nullptr);

    EXPECT_EQ (std::memcmp (&before, &main->params, 96), 0);
    EXPECT_TRUE (probe.boxes.empty());
    EXPECT_FALSE (main->expressionButton->getToggleState());
    EXPECT_TRUE (main->dashboardButton->getToggleState());
}

TEST_F (PresetTransfer, LibraryPresetGoesToTheEditBufferInThreeChunks)
{
    auto main = makeMain();
    pedal().clearLog();

    PresetRecord::setTitle (main->params, "Library Hall");
    // 480 is 0x01E0 and does not fit in one byte, so the comparison also covers a value that spans
    // bytes.
    main->params.Tdly_X = 480;
    main->sendLibraryPresetToPedal();

    const auto writes = pedal().requestsWithCommand (0x12);
    // An ASSERT, because the loop below indexes three entries.
    ASSERT_EQ (writes.size(), 3u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (writes[(size_t) c].bytes[2], c);
    EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PresetRecord::bytes (main->params), 96), 0);
    EXPECT_TRUE (pedal().violations().empty());
}

// A pedal that is plugged in but was never opened hears nothing of it.
TEST_F (PresetTransfer, LibraryPresetWithoutPedalSendsNothing)
{
    // Must come before makeMain(), which already tries to connect.
    sim->setOpenFails (true);
    auto main = makeMain();
    ASSERT_EQ (main->isConnected, 0);
    pedal().clearLog();
    const auto before = pedal().editBuffer;

    const auto record = SimPedal::defaultPreset (33);
    std::memcpy (PresetRecord::bytes (main->params), record.data(), 96);
    main->sendLibraryPresetToPedal();

    EXPECT_TRUE (pedal().requests().empty());
    EXPECT_EQ (pedal().editBuffer, before);
    EXPECT_EQ (std::memcmp (PresetRecord::bytes (main->params), record.data(), 96), 0);
}

TEST_F (PresetTransfer, AnEditIsSentAsOneLiveWord)
{
    auto main = makeMain();
    pedal().liveWords.clear();

    LiveWord_t word;
    LiveWords::mix (word, 1, LiveWords::MixSub::dry, 77);
    main->sendEditWord (word);

    ASSERT_EQ (pedal().liveWords.size(), 1u);
    EXPECT_EQ (pedal().liveWords[0], word.toUInt32());
}

// Edits held while the pedal is late with an answer, then a library preset sent, or a preset change
// on the pedal, or more edits than are held one by one: the pedal's edit buffer ends as the editor
// shows it, and the log says what became of the held edits.
TEST_F (PresetTransfer, HeldEditsEndAsTheEditorShows)
{
    enum class Then { libraryPreset, pedalSwitches, manyEdits };
    for (const auto then : { Then::libraryPreset, Then::pedalSwitches, Then::manyEdits })
    {
        SCOPED_TRACE ((int) then);
        auto main = makeMain();
        main->stopLiveRead();   // the live read runs here, on the pedal's clock
        main->link().busFree = 1;
        auto& editor = *main->parametersPanel;
        {
            auto l = pedal().lock();
            // Both sides start from the same 96 bytes. A live word carries a single edit, so an
            // earlier difference elsewhere in the record would still be there in the final
            // comparison.
            std::memcpy (pedal().editBuffer.data(), PresetRecord::bytes (main->params), 96);
        }
        clearLog (*main);
        auto liveRead = [&] (int ms) {
            const auto end = pedal().nowMs() + ms;
            uint8_t report[12];
            // Time is counted on the pedal's clock. The pass limit ends the loop even if that
            // clock stands still: 250 ms allows 2 + 200 = 202 passes.
            for (int i = 0; i < ms / 100 + 200 && pedal().nowMs() < end; ++i)
            {
                // A usable report has at least five bytes: the first is skipped and the next four
                // are the event.
                if (main->link().readLiveReport (report, sizeof (report), 100) >= 5)
                {
                    LiveEvent_t event;
                    std::copy (report + 1, report + 5, event.bytes);
                    main->dispatchLiveEvent (event);
                }
                // Lets callbacks queued on the message thread run between two reports.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            }
        };

        SimFaultRule lateAck;   // the first wet or dry edit's acknowledgement
        lateAck.kind = SimFault::lateReply;
        lateAck.when = [] (const std::vector<uint8_t>& b) { return b[1] == 0x15 || b[1] == 0x1D; };
        lateAck.delayMs = 2100;
        pedal().addFault (lateAck);
        const int edits = then == Then::manyEdits ? 300 : 3;
        // Even steps move the wet slider and odd ones the dry: three edits give wet 10, dry 11,
        // wet 12. Values run from 10 to 89 and two successive ones of a slider always differ, so
        // the slider does not swallow a repeat. The synchronous notification runs the handlers
        // before setValue returns.
        for (int i = 0; i < edits; ++i)
            (i % 2 == 0 ? editor.wetSlider : editor.drySlider)->setValue (10 + (i % 80), juce::sendNotificationSync);
        // Held edits are either single words or the whole edit buffer, so either one satisfies
        // this.
        EXPECT_GT (main->link().keptLiveWords() + (main->link().editBufferKept() ? 1u : 0u), 0u);
        EXPECT_LE (main->link().keptLiveWords(), QZ_usbController::maxKeptWords);

        // The edits must still be held after this, since the first two cases expect the log to
        // report them as dropped.
        liveRead (200);
        if (then == Then::libraryPreset)
        {
            auto record = SimPedal::defaultPreset (33);
            PresetRecord::setTitle (*reinterpret_cast<Parameters_t*> (record.data()), "Library Hall");
            std::memcpy (PresetRecord::bytes (main->params), record.data(), 96);
            main->sendLibraryPresetToPedal();
        }
        if (then == Then::pedalSwitches)
            pedal().changePresetOnPedal (40);

        // Waits until no word, edit buffer, step or preset read is pending, for at most 40 * 250 =
        // 10000 ms of the pedal's time.
        for (int i = 0; i < 40 && (main->link().keptLiveWords() > 0 || main->link().editBufferKept()
                                   || main->link().waitsForStep() || main->presetReadWaiting >= 0);
             ++i)
            liveRead (250);
        liveRead (300);

        {
            auto l = pedal().lock();
            EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PresetRecord::bytes (main->params), 96), 0)
                << "the pedal's edit buffer as the editor shows it";
        }
        const auto log = logLines (*main).joinIntoString ("\n");
        switch (then)
        {
            case Then::libraryPreset:
                EXPECT_TRUE (log.contains ("held edit(s) were dropped: another preset replaces the pedal's edit buffer.")) << log;
                EXPECT_TRUE (log.endsWith ("The held preset was sent to the pedal.")) << log;
                break;
            case Then::pedalSwitches:
                EXPECT_EQ ((int) main->sharedParamsTree.getProperty (SharedParamsTree::presetId), 40);
                EXPECT_TRUE (log.contains ("held edit(s) were dropped: the pedal switched to another preset.")) << log;
                // Edits dropped for the new preset must not be reported as sent too.
                EXPECT_FALSE (log.contains ("were sent")) << log;
                break;
            case Then::manyEdits:
                // Too many edits to hold singly end in an edit-buffer write (0x12) of the whole
                // record.
                EXPECT_FALSE (pedal().requestsWithCommand (0x12).empty()) << "the editor's record went";
                EXPECT_TRUE (log.endsWith ("The held edits were sent to the pedal.")) << log;
                break;
        }
    }
}
