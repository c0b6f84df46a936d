// Global settings and MIDI map transfers with their retries, failures and texts.
#include "app/MainComponentFixture.h"

#include "settings/GlobalSettings_t.h"
#include "settings/QZ_globalSettings.h"

#include <algorithm>

using SettingsTransfer = MainComponentFixture;

namespace
{
// the settings panel's default image serves as the block before the first read
const uint8_t defaultBlock[25] = { 0x1e, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x00, 0x07, 0x00, 0x01, 0x01 };

// `when` narrows the fault to requests whose bytes it accepts, which lets a test spoil one chunk
// of a transfer. Without it the command alone decides.
SimFaultRule badCrc (int command, int times, std::function<bool (const std::vector<uint8_t>&)> when = nullptr)
{
    SimFaultRule rule { SimFault::badCrc, command, 0, times };
    rule.when = std::move (when);
    return rule;
}
} // namespace

TEST_F (SettingsTransfer, DefaultBlockHasEveryByteDefined)
{
    // With no pedal present when the window is built, no read can replace the initial block, so
    // the comparison sees the defaults themselves. Converting to int makes a mismatch print as
    // numbers.
    sim->removeAllPedals();
    auto main = makeMain();
    EXPECT_EQ (std::vector<int> (main->globalSettingsBlock, main->globalSettingsBlock + 25),
               std::vector<int> (defaultBlock, defaultBlock + 25));
}

TEST_F (SettingsTransfer, SettingsReadAcceptsTheThirdReplyAndGivesUpAfterThreeBadOnes)
{
    auto main = makeMain();

    pedal().clearLog();
    // Two bad replies and then a good one: three requests in total, and the read still succeeds.
    pedal().addFault (badCrc (0x02, 2));
    ASSERT_TRUE (main->readGlobalSettings());
    // the sends asked again are settled by a probe and the read proven in step: it is not made again
    EXPECT_EQ (pedal().requestsWithCommand (0x02).size(), 3u);
    EXPECT_EQ (std::memcmp (main->globalSettingsBlock, pedal().settings.data(), 25), 0);

    // Puts known bytes back, because the block now equals the pedal's. Without this, a failed read
    // that still overwrote the block could go unnoticed.
    std::memcpy (main->globalSettingsBlock, defaultBlock, 25);
    pedal().clearLog();
    pedal().addFault (badCrc (0x02, 3));
    EXPECT_FALSE (main->readGlobalSettings());
    EXPECT_EQ (pedal().requestsWithCommand (0x02).size(), 3u);
    EXPECT_EQ (std::memcmp (main->globalSettingsBlock, defaultBlock, 25), 0);

    pedal().unplug();
    EXPECT_FALSE (main->readGlobalSettings());
    EXPECT_EQ (std::memcmp (main->globalSettingsBlock, defaultBlock, 25), 0);
}

TEST_F (SettingsTransfer, MidiMapReadLandsInTheSharedBufferAndAChunkFailingThreeTimesEndsIt)
{
    auto main = makeMain();

    ASSERT_EQ (main->readMidiMap(), 0);
    EXPECT_EQ (std::memcmp (main->sharedBuffer, pedal().midiMap.data(), 128), 0);

    pedal().clearLog();
    // Byte 2 of the request is the chunk number, so chunk 0 passes and chunk 1 fails on each of
    // its three tries.
    pedal().addFault (badCrc (0x04, 3, [] (const std::vector<uint8_t>& r) { return r[2] == 1; }));
    EXPECT_EQ (main->readMidiMap(), 1);
    std::vector<int> chunks;
    for (const auto& r : pedal().requestsWithCommand (0x04))
        chunks.push_back (r.bytes[2]);
    EXPECT_EQ (chunks, (std::vector<int> { 0, 1, 1, 1 }));   // chunks 2 and 3 are never asked for

    pedal().unplug();
    // The result tells the causes apart: 0 for a complete read, 1 for replies that stayed bad, -1
    // for a pedal that is gone. The write uses the same three values.
    EXPECT_EQ (main->readMidiMap(), -1);
}

TEST_F (SettingsTransfer, MidiMapWriteIsWrittenRefusedOrFailed)
{
    auto main = makeMain();
    uint8_t map[128];
    // Entry 0 gets 127 and entry 127 gets 0, so each value differs from its neighbours and a
    // misplaced chunk would show.
    for (int i = 0; i < 128; ++i)
        map[i] = (uint8_t) (127 - i);

    ASSERT_EQ (main->writeMidiMap (map), 0);
    EXPECT_EQ (std::memcmp (pedal().midiMap.data(), map, 128), 0);
    EXPECT_TRUE (pedal().violations().empty());

    pedal().clearLog();
    SimFaultRule refuse { SimFault::refuse, 0x05, 1, 3 };   // chunk 1 refused three times
    pedal().addFault (refuse);
    EXPECT_EQ (main->writeMidiMap (map), 1);
    // Chunk 0 is sent once and chunk 1 three times; the write stops there, without sending the
    // rest.
    EXPECT_EQ (pedal().requestsWithCommand (0x05).size(), 4u);

    pedal().addFault ({ SimFault::noReply, 0x05, 0, 1 });
    EXPECT_EQ (main->writeMidiMap (map), -1);
}

// One outcome of a save. `written` says whether the pedal must end up with the shown bytes, and
// also whether a log line is expected.
struct SaveCase
{
    const char* name;
    std::function<void (SimPedal&)> setUp;
    const char* box;
    bool written;
};

// the test list names a case by its name, not by a dump of its bytes
void PrintTo (const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveSettings : public MainComponentFixture, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P (SaveSettings, ShowsItsBoxAndClosesTheDialog)
{
    const auto& c = GetParam();
    auto main = makeMain();

    // Sets up the open dialog's state by hand, without the read that opening makes: window
    // visible, children disabled. The save has to undo both.
    main->globalSettingsWindow = std::make_unique<juce::AlertWindow> ("Global settings", "", juce::MessageBoxIconType::NoIcon);
    main->globalSettingsWindow->setVisible (true);
    for (auto* child : main->getChildren())
        child->setEnabled (false);

    // what the panel shows is what is written
    uint8_t shown[25];
    // Fills the 25 bytes with 40 to 64, each different, so a swapped or dropped byte is visible.
    for (int i = 0; i < 25; ++i)
        shown[i] = (uint8_t) (40 + i);
    main->globalSettingsPanel->setSettingsData (shown, juce::dontSendNotification);
    c.setUp (pedal());
    clearLog (*main);

    main->saveGlobalSettings();

    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].first, "Information");
    EXPECT_EQ (probe.boxes[0].second, c.box);
    // Progress ends at 1.0 in failed saves as well, so the bar is not left part way.
    EXPECT_DOUBLE_EQ (main->usb->progress, 1.0);
    // The window's own block takes the shown bytes whatever the outcome. After a failure it
    // therefore differs from what the pedal holds.
    EXPECT_EQ (std::memcmp (main->globalSettingsBlock, shown, 25), 0);
    EXPECT_EQ (std::memcmp (pedal().settings.data(), shown, 25) == 0, c.written);
    EXPECT_EQ (main->usb->busFree.load(), 1);
    // A failed settings save is reported by its box alone and leaves the log empty, unlike a
    // failed MIDI map save, which logs a line.
    if (c.written)
        EXPECT_EQ (logLines (*main), juce::StringArray ("[09:05:03]:  Global settings setup successful."));
    else
        EXPECT_TRUE (logLines (*main).isEmpty());

    EXPECT_FALSE (main->globalSettingsWindow->isVisible());
    for (auto* child : main->getChildren())
        EXPECT_TRUE (child->isEnabled());
}

// Three refusals use up the tries for the single settings request; fewer would let a later try
// succeed.
INSTANTIATE_TEST_SUITE_P (
    Outcomes, SaveSettings,
    ::testing::Values (
        SaveCase { "written", [] (SimPedal&) {}, "Global settings setup complete.", true },
        SaveCase { "refused", [] (SimPedal& p) { p.addFault ({ SimFault::refuse, 0x03, 0, 3 }); },
                   "Error occured while sending data, please try again.", false },
        SaveCase { "unplugged", [] (SimPedal& p) { p.unplug(); },
                   "Saving global settings data failed.\n\n  You may need to power cycle the pedal and try again.", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SettingsTransfer, CancelSendsNothingAndClosesTheDialog)
{
    auto main = makeMain();
    main->globalSettingsWindow = std::make_unique<juce::AlertWindow> ("Global settings", "", juce::MessageBoxIconType::NoIcon);
    main->globalSettingsWindow->setVisible (true);
    main->connectButton->setEnabled (false);
    pedal().clearLog();

    main->closeGlobalSettingsDialog();

    // Checks the complete request log, not just the write command: cancelling must cause no
    // traffic at all.
    EXPECT_TRUE (pedal().requests().empty());
    EXPECT_FALSE (main->globalSettingsWindow->isVisible());
    EXPECT_TRUE (main->connectButton->isEnabled());
    EXPECT_TRUE (probe.boxes.empty());
}
