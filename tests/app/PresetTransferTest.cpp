// Loading the current preset, the reload after a preset change on the pedal,
// the edit-buffer send of a library preset and the live words of edits.
#include "app/MainComponentFixture.h"

#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "presets/QZ_preset.h"

using PresetTransfer = MainComponentFixture;

namespace
{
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
    pedal().clearLog();

    // a new "presetId" makes the on-pedal list ask for the preset
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 17, nullptr);
    EXPECT_EQ (flagsOfPresetReads (pedal(), 17), (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ (std::memcmp (PresetRecord::bytes (main->params), SimPedal::defaultPreset (17).data(), 96), 0);
    EXPECT_EQ (PresetRecord::titleText (main->params), "Preset 06C");
    // the single read leaves the bank image of the connect in the shared buffer whole
    EXPECT_EQ (std::memcmp (main->sharedBuffer, pedal().bank().data(), 9216), 0);

    pedal().clearLog();
    // one the owner sets itself (the pedal switched presets) is re-read
    main->presetPanel->reloadOnSelect = true;
    main->sharedParamsTree.setProperty (SharedParamsTree::presetId, 95, nullptr);
    EXPECT_EQ (flagsOfPresetReads (pedal(), 95), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ (std::memcmp (PresetRecord::bytes (main->params), SimPedal::defaultPreset (95).data(), 96), 0);
}

TEST_F (PresetTransfer, APresetNumberOutsideTheBankNeverReachesThePedal)
{
    auto main = makeMain();
    const auto before = main->params;

    for (int preset : { 96, -1, 255, 1000 })
    {
        pedal().clearLog();
        main->expressionButton->setToggleState (true, juce::dontSendNotification);
        main->sharedParamsTree.setProperty (SharedParamsTree::presetId, preset, nullptr);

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
    main->params.Tdly_X = 480;
    main->sendLibraryPresetToPedal();

    const auto writes = pedal().requestsWithCommand (0x12);
    ASSERT_EQ (writes.size(), 3u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (writes[(size_t) c].bytes[2], c);
    EXPECT_EQ (std::memcmp (pedal().editBuffer.data(), PresetRecord::bytes (main->params), 96), 0);
    EXPECT_TRUE (pedal().violations().empty());
}

// A pedal that is plugged in but was never opened hears nothing of it.
TEST_F (PresetTransfer, LibraryPresetWithoutPedalSendsNothing)
{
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
