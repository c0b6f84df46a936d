// Connect and identify against the simulated pedal: log lines, boxes, the
// four connection states, the requests in their order and the firmware check.
#include "app/ConnectSequence.h"
#include "app/FakeWorkflowHost.h"
#include "app/MainComponentFixture.h"

#include "editor/PresetRecord.h"
#include "look/QZ_button.h"
#include "sim/ForwardingHid.h"

#include <algorithm>
#include <mutex>

namespace
{
const juce::String notRespondingBox =
    "ERROR:  Pedal is not responding.\n\n> Check USB connection, recycle power to the pedal and try again.";
const juce::String updateRequiredText =
    "Update Required: Please update your device firmware to v1.3.0 or higher to continue using this software.";

// Matches one preset read: 0x0B, 0x06, then chunk, preset and flag, in a request 12 long. The flag
// is 0 for the reads of the bank and 1 for the read of the current preset. The size is tested
// first because bytes up to index 4 are read.
bool isPresetRead (const SimRequest& r, int chunk, int preset, int flag)
{
    return r.bytes.size() >= 5 && r.length == 12 && r.bytes[0] == 0x0B && r.bytes[1] == 0x06 && r.bytes[2] == chunk
           && r.bytes[3] == preset && r.bytes[4] == flag;
}
} // namespace

using Connect = MainComponentFixture;

struct NoConnectionCase
{
    const char* name;
    bool initFails, openFails, fromButton;
    // The whole line is given because its spacing depends on the caller: "] :" after a click on
    // the button and "]:" at start-up.
    const char* initLine;
    bool notFoundLine;
    // Placed last with a default, so only the two rows that remove the pedal have to name it.
    bool noPedal = false;
};

// the test list names a case by its name, not by a dump of its bytes
void PrintTo (const NoConnectionCase& c, std::ostream* out) { *out << c.name; }

class NoConnection : public MainComponentFixture, public ::testing::WithParamInterface<NoConnectionCase>
{
};

// "Pedal is not found." belongs to an open that finds no pedal, not to the HID initialisation
TEST_P (NoConnection, LogsTheInitialisationOutcomeAndNotFoundOnlyWhenNoPedalIsListed)
{
    const auto& c = GetParam();
    FakeWorkflowHost host;
    // The pedal is opened before the faults are set, so this open succeeds and the sequence starts
    // with a connection to give up.
    ASSERT_TRUE (host.openPedal());
    sim->setInitFails (c.initFails);
    sim->setOpenFails (c.openFails);
    if (c.noPedal)
        sim->removeAllPedals();

    ConnectSequence (host).run (c.fromButton);

    juce::StringArray expected { "[09:05:03]:  Initializing USB communication ...", "[09:05:03]:  USB deinitialization OK.",
                                 c.initLine, "[09:05:03]:  Connecting..." };
    if (c.notFoundLine)
        expected.add ("[09:05:03]:  Pedal is not found.");
    expected.add ("[09:05:03]:  > Check pedal - USB port connection then click 'Connect'.");
    EXPECT_EQ (host.logLines(), expected);
    // not connected, not in the bootloader, no live read, the caption back to "Connect"
    juce::StringArray calls { "stopLiveRead", "clearLiveEvents", "connected 0", "bootloader 0", "redraw" };
    if (c.fromButton)
    {
        // The order of the inserts matters. The first one moves "redraw" from index 4 to 5, so the
        // second one at index 5 puts the restored caption just before the redraw.
        calls.insert (0, "caption Connecting... (repainted)");
        calls.insert (5, "caption Connect");
    }
    EXPECT_EQ (host.calls, calls);
    EXPECT_TRUE (host.boxes.empty());
}

// Each of the three causes runs twice, once as at start-up and once as from the button. The
// generator turns the name field into the test name, so names must be unique and limited to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Outcomes, NoConnection,
    ::testing::Values (
        NoConnectionCase { "initFails", true, false, false, "[09:05:03]:  USB initialization failed.", true },
        NoConnectionCase { "initFailsButton", true, false, true, "[09:05:03] :  USB initialization failed.", true },
        NoConnectionCase { "openFails", false, true, false, "[09:05:03]:  USB Initialization OK.", false },
        NoConnectionCase { "openFailsButton", false, true, true, "[09:05:03] :  USB Initialization OK.", false },
        NoConnectionCase { "noPedal", false, false, false, "[09:05:03]:  USB Initialization OK.", true, true },
        NoConnectionCase { "noPedalButton", false, false, true, "[09:05:03] :  USB Initialization OK.", true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Connect, ConnectButtonShowsConnectingWhileItReadsAndConnectBeforeTheAttachWord)
{
    auto main = makeMain();
    juce::StringArray duringReads, duringAttach;
    std::vector<int> liveReadAtAttach;
    SimFaultRule watch;
    watch.times = -1;
    // The rule serves as an observer: its condition sees the requests as they go out, and
    // returning false leaves the pedal's answers unchanged.
    watch.when = [&] (const std::vector<uint8_t>& request) {
        // The attach word is known by its first two bytes; any other request counts as a read.
        // Each caption is kept once, so hundreds of reads with the same caption leave a single
        // entry.
        const bool attach = request[0] == 0x0B && request[1] == 0x29;
        (attach ? duringAttach : duringReads).addIfNotAlreadyThere (main->connectButton->getButtonText());
        if (attach)
            liveReadAtAttach.push_back (main->liveReadEnabled.load());
        return false;   // only looks
    };
    // Added after the window has made its start-up connection, so only the click below is
    // observed.
    pedal().addFault (watch);

    main->connectButton->onClick();

    EXPECT_EQ (duringReads, juce::StringArray ("Connecting..."));
    EXPECT_EQ (duringAttach, juce::StringArray ("Connect"));
    // The braces make a list with the single entry 0: one attach word was seen, and the live read
    // flag was still off at that moment.
    EXPECT_EQ (liveReadAtAttach, std::vector<int> { 0 });   // the loop starts after the attach word, never before
    EXPECT_TRUE (main->isLiveReadRunning());
    EXPECT_EQ (main->connectButton->getButtonText(), "Connect");
    EXPECT_EQ (main->isConnected, 1);
}

namespace
{
// Lists the writes and the live polls (1 ms reads) in the order they reach the HID layer.
class RecordingHid : public ForwardingHid
{
public:
    using ForwardingHid::ForwardingHid;

    // Returns a copy made under the lock, because the live loop goes on adding entries from its
    // own thread while the test searches the list.
    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> l (mutex);
        return list;
    }

    int write (HidHandle d, const uint8_t* data, size_t length) override
    {
        // Noted before the call is passed on, so the list has the order in which calls arrive. Up
        // to four bytes are kept, which makes the attach word "0b 29 01 00" and never reads past a
        // shorter write.
        add (juce::String::toHexString (data, (int) std::min<size_t> (length, 4)).toStdString());
        return inner->write (d, data, length);
    }

    int readTimeout (HidHandle d, uint8_t* data, size_t length, int ms) override
    {
        // Only reads with a timeout of 1 ms are listed. Reads with other timeouts are passed on
        // without an entry, so the entry before the first poll is a write.
        if (ms == 1)
            add ("poll");
        return inner->readTimeout (d, data, length, ms);
    }

private:
    // Mutable because events() is const but still has to lock.
    mutable std::mutex mutex;
    std::vector<std::string> list;

    void add (std::string e)
    {
        std::lock_guard<std::mutex> l (mutex);
        list.push_back (std::move (e));
    }
};
} // namespace

TEST_F (Connect, TheAttachWordIsSentOnceBeforeTheFirstLivePoll)
{
    auto recorder = std::make_shared<RecordingHid> (sim);
    // Installed before the window is made, since the window connects during start-up and its first
    // writes must already pass through the recorder.
    HidInterface::setDefault (recorder);
    auto main = makeMain();

    const auto end = juce::Time::getMillisecondCounter() + 5000;
    auto events = recorder->events();
    // Waits at most 5 seconds for the first poll. The search runs on a local copy that is fetched
    // again after each sleep, so its iterators stay valid while the loop adds entries.
    while (std::find (events.begin(), events.end(), "poll") == events.end() && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep (2);
        events = recorder->events();
    }

    const auto firstPoll = std::find (events.begin(), events.end(), "poll");
    // Also ends the test when the wait ran out without a poll.
    ASSERT_NE (firstPoll, events.end());
    EXPECT_EQ (std::count (events.begin(), events.end(), "0b 29 01 00"), 1);
    // The two counts belong together: one attach word in the whole list and one before the first
    // poll leave none for later.
    EXPECT_EQ (std::count (events.begin(), firstPoll, "0b 29 01 00"), 1);
    // the attach word is the last thing written before the loop starts
    ASSERT_NE (firstPoll, events.begin());
    EXPECT_EQ (*(firstPoll - 1), "0b 29 01 00");
}

// the start-up connect without a pedal (its log lines are those of the table above)
TEST_F (Connect, NoPedalAtStartLeavesThePlaceholderIdAndTheWindowSize)
{
    // Has to come before makeMain(), which already runs the start-up connect.
    sim->removeAllPedals();
    auto main = makeMain();

    EXPECT_EQ (logLines (*main).joinIntoString ("|"),
               "[09:05:03]:  Initializing USB communication ...|[09:05:03]:  USB deinitialization OK.|"
               "[09:05:03]:  USB Initialization OK.|[09:05:03]:  Connecting...|[09:05:03]:  Pedal is not found.|"
               "[09:05:03]:  > Check pedal - USB port connection then click 'Connect'.");
    EXPECT_TRUE (probe.boxes.empty());
    EXPECT_EQ (main->isConnected, 0);
    EXPECT_FALSE (main->isLiveReadRunning());
    EXPECT_EQ (main->pedalIdText(), "AMTN-xxxxxx");
    EXPECT_EQ (main->getWidth(), 1230);
    EXPECT_EQ (main->getHeight(), 731);
}

TEST_F (Connect, SilentPedalShowsTheNotRespondingBoxInBothVariants)
{
    // The pedal is still listed and can be opened but answers no request, neither at start-up nor
    // after the click further down. That separates this case from a missing pedal, which shows no
    // box.
    pedal().addFault ({ SimFault::noReply, -1, 0, -1 });
    auto main = makeMain();

    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].first, "Information");
    EXPECT_EQ (probe.boxes[0].second, notRespondingBox);
    auto lines = logLines (*main);
    EXPECT_EQ (lines[lines.size() - 2], "[09:05:03]:  Pedal was found, but unresponsive.");
    EXPECT_EQ (lines[lines.size() - 1], "[09:05:03]:  > Recycle power to your pedal, wait for 3 seconds, then click 'Connect'.");
    EXPECT_EQ (main->isConnected, 0);
    EXPECT_EQ (main->inBootloader, 0);

    main->connectButton->onClick();
    ASSERT_EQ (probe.boxes.size(), 2u);
    // The button's box begins with "Error:" where the start-up box has "ERROR:"; the rest of the
    // text is the same.
    EXPECT_EQ (probe.boxes[1].second, "Error:  Pedal is not responding.\n\n> Check USB connection, recycle power to the pedal and try again.");
    EXPECT_EQ (main->connectButton->getButtonText(), "Connect");
}

TEST_F (Connect, ApplicationModeReadsTheBankThenTheCurrentPresetThenSendsOneAttachWord)
{
    auto main = makeMain();

    const auto requests = pedal().requests();
    // the bank and the current preset each end with the settings read that proves their replies in step
    ASSERT_EQ (requests.size(), 2u + (288u + 1u) + (3u + 1u) + 1u);

    // the bootloader identify first (connect order 110), ignored by the application, then the application identify
    EXPECT_EQ (requests[0].bytes[0], 0x00);
    EXPECT_EQ (requests[1].bytes[0], 0x3F);
    EXPECT_EQ (requests[1].bytes[1], 0x00);

    // The index runs through the whole list: bank chunks at 2 to 289, a settings read at 290, the
    // current preset at 291 to 293, a settings read at 294 and the attach word at 295.
    size_t i = 2;
    for (int p = 0; p < 96; ++p)
        for (int c = 0; c < 3; ++c, ++i)
            ASSERT_TRUE (isPresetRead (requests[i], c, p, 0)) << "request " << i;
    EXPECT_EQ (requests[i++].command(), 0x02);
    for (int c = 0; c < 3; ++c, ++i)
        EXPECT_TRUE (isPresetRead (requests[i], c, 0, 1));
    EXPECT_EQ (requests[i++].command(), 0x02);

    const auto& attach = requests[i];
    EXPECT_EQ (attach.length, 12u);
    EXPECT_EQ (std::vector<uint8_t> (attach.bytes.begin(), attach.bytes.begin() + 4), (std::vector<uint8_t> { 0x0B, 0x29, 0x01, 0x00 }));
    EXPECT_EQ (pedal().liveWords.size(), 1u);
    EXPECT_TRUE (pedal().violations().empty());

    auto lines = logLines (*main);
    EXPECT_EQ (lines[lines.size() - 2], "[09:05:03]:  Connection OK. Presets read OK.");
    EXPECT_EQ (lines[lines.size() - 1], "[09:05:03]:  [Application] Ready.");
    EXPECT_TRUE (lines.contains ("[09:05:03]:  Scanning and parsing OK."));
    EXPECT_TRUE (lines.contains ("[09:05:03]:  Connection successful."));
    // The firmware line belongs to the bootloader identify, which goes first here. With connect
    // order 109 the two lines change places.
    EXPECT_LT (lines.indexOf ("[09:05:03]:  Getting firmware version..."), lines.indexOf ("[09:05:03]:  Getting pedal info..."));

    EXPECT_EQ (main->isConnected, 1);
    EXPECT_EQ (main->inBootloader, 0);
    EXPECT_TRUE (main->isLiveReadRunning());
    EXPECT_DOUBLE_EQ (main->usb->progress, 1.0);
    EXPECT_EQ (main->pedalIdText(), "AMTN-AB1234");
    EXPECT_EQ (main->pedalInfo.major, 1);
    EXPECT_EQ (main->pedalInfo.minor, 6);
    EXPECT_EQ (main->pedalInfo.patch, 2);
    EXPECT_TRUE (probe.boxes.empty());
    EXPECT_TRUE (probe.alerts.isEmpty());

    // the editor holds the current preset; the bank image lies in the shared buffer
    const auto current = SimPedal::defaultPreset (0);
    EXPECT_EQ (std::memcmp (PresetRecord::bytes (main->params), current.data(), 96), 0);
    const auto bank = pedal().bank();
    // The image is 96 presets of 96 bytes each, 9216 in all. The current preset is read after the
    // bank, so an equal image shows that the later read did not overwrite it.
    EXPECT_EQ (std::memcmp (main->sharedBuffer, bank.data(), 9216), 0);   // the single read kept off the image
}

TEST_F (Connect, ASecondStartOfTheLiveReadAddsNoSecondLoop)
{
    auto main = makeMain();
    ASSERT_TRUE (main->isLiveReadRunning());
    main->startLiveRead();
    // The live loop is the only job in the pool, so a count of 1 shows that the second start was
    // ignored.
    EXPECT_EQ (main->pool.getNumJobs(), 1);
}

TEST_F (Connect, BootloaderPedalWithApplicationIdentifyFirst)
{
    pedal().setMode (SimMode::bootloader);
    auto main = makeMain();
    EXPECT_EQ (main->inBootloader, 1);

    // The start-up connect has already filled both logs; clearing them leaves only the requests
    // and lines of the second attempt.
    pedal().clearLog();
    clearLog (*main);
    // 109 sends the application identify first, while the start-up value 110 sends the bootloader
    // identify first.
    main->connectOrder = 109;
    main->connect();

    const auto requests = pedal().requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].bytes[0], 0x3F);   // application identify: the bootloader does not answer
    EXPECT_EQ (requests[1].bytes[0], 0x00);   // bootloader identify
    EXPECT_EQ (requests[1].length, 64u);

    auto lines = logLines (*main);
    EXPECT_LT (lines.indexOf ("[09:05:03]:  Getting pedal info..."), lines.indexOf ("[09:05:03]:  Getting firmware version..."));
    // Taking everything after "Connection successful." and comparing it whole shows that no
    // further line follows the three expected ones.
    EXPECT_EQ (lines.joinIntoString ("\n").fromFirstOccurrenceOf ("Connection successful.", false, false),
               "\n[09:05:03]:  Entered bootloader mode.\n[09:05:03]:  Connection OK.\n[09:05:03]:  [Bootloader] Ready.");

    EXPECT_EQ (main->isConnected, 0);
    EXPECT_EQ (main->inBootloader, 1);
    EXPECT_FALSE (main->isLiveReadRunning());
    EXPECT_FALSE (main->dashboardButton->isVisible());
    EXPECT_FALSE (main->expressionButton->isVisible());
    EXPECT_FALSE (main->localPresetButton->isVisible());
    EXPECT_TRUE (main->bubble->isVisible());
    EXPECT_TRUE (pedal().liveWords.empty());
    EXPECT_TRUE (probe.alerts.isEmpty());
}

TEST_F (Connect, BootloaderPedalWithBootloaderIdentifyFirstNeedsOneRequest)
{
    pedal().setMode (SimMode::bootloader);
    auto main = makeMain();
    EXPECT_EQ (main->connectOrder, 110);

    const auto requests = pedal().requests();
    // The bootloader answers the first identify, so the application identify is not sent at all.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].bytes[0], 0x00);
    EXPECT_EQ (main->inBootloader, 1);

    // the Connect button keeps the Local Preset tab and logs fewer lines
    EXPECT_FALSE (main->localPresetButton->isVisible());
    // The start-up connect has hidden the tab. It is shown again by hand, so that the check after
    // the click can tell whether the button's path hides it.
    main->localPresetButton->setVisible (true);
    clearLog (*main);
    main->connectButton->onClick();
    EXPECT_EQ (logLines (*main), juce::StringArray ({ "[09:05:03]:  Initializing USB communication ...",
                                                      "[09:05:03]:  USB deinitialization OK.",
                                                      "[09:05:03] :  USB Initialization OK.",
                                                      "[09:05:03]:  Connecting...",
                                                      "[09:05:03]:  Connection OK.",
                                                      "[09:05:03]:  [Bootloader] Ready." }));
    EXPECT_TRUE (main->localPresetButton->isVisible());
    EXPECT_EQ (main->connectButton->getButtonText(), "Connect");
}

TEST_F (Connect, FailedPresetReadKeepsThePanelsAndChecksTheFirmwareButStartsNoLiveRead)
{
    // With major version 1 this makes the pedal 1.2.9, below the required 1.3.0, so the failed
    // read and the firmware alert happen in the same connect.
    pedal().firmwareMinor = 2;
    pedal().firmwarePatch = 9;
    // The rule lets 40 * 3 = 120 preset reads pass, which covers presets 0 to 39, and then spoils
    // three replies, as many as the connect is willing to try.
    SimFaultRule fault { SimFault::badCrc, 0x06, 40 * 3, 3 };   // preset 40, chunk 0: three bad replies
    pedal().addFault (fault);
    // 0 picks the quit button of the alert, which the quit count below confirms.
    probe.alertAnswer = 0;

    auto main = makeMain();

    ASSERT_EQ (probe.boxes.size(), 1u);
    EXPECT_EQ (probe.boxes[0].first, "Information");
    EXPECT_EQ (probe.boxes[0].second, "Preset read failed. Check USB connection");
    auto lines = logLines (*main);
    EXPECT_EQ (lines[lines.size() - 3], "[09:05:03] :  Reading presets failed, check the USB connection.");
    EXPECT_EQ (lines[lines.size() - 2], "[09:05:03]:  Pedal was found, but unresponsive.");
    EXPECT_EQ (lines[lines.size() - 1], "[09:05:03]:  Recycle power to your pedal, wait for 3 seconds, then click 'Connect'.");

    EXPECT_EQ (main->isConnected, 0);
    EXPECT_FALSE (main->isLiveReadRunning());
    EXPECT_TRUE (pedal().liveWords.empty());
    // 120 good reads and three tries of the same chunk make 123. A higher number would mean that
    // reading went on after the failure.
    EXPECT_TRUE (pedal().requestsWithCommand (0x06).size() == 40u * 3u + 3u);   // nothing after the failing chunk
    EXPECT_TRUE (main->dashboardButton->isVisible());
    EXPECT_TRUE (main->expressionButton->isVisible());

    EXPECT_EQ (probe.alerts, juce::StringArray (updateRequiredText));
    EXPECT_EQ (probe.quits, 1);

    // a failed read leaves inBootloader as it was before the attempt
    main->inBootloader = 1;
    // The first rule was used up by its three bad replies, so it is added again to make this
    // attempt fail as well. The flag set by hand must then survive.
    pedal().addFault (fault);
    main->connect();
    EXPECT_EQ (main->isConnected, 0);
    EXPECT_EQ (main->inBootloader, 1);
}

struct FirmwareCase
{
    int major, minor, patch;
    bool alert;
};

void PrintTo (const FirmwareCase& c, std::ostream* out)
{
    *out << c.major << '.' << c.minor << '.' << c.patch << (c.alert ? " (alert)" : "");
}

class MinimumFirmware : public MainComponentFixture, public ::testing::WithParamInterface<FirmwareCase>
{
};

TEST_P (MinimumFirmware, OlderThan130GetsTheUpdateAlert)
{
    const auto c = GetParam();
    // The version is set before the window is made, because the check runs as part of the start-up
    // connect.
    pedal().firmwareMajor = c.major;
    pedal().firmwareMinor = c.minor;
    pedal().firmwarePatch = c.patch;
    probe.alertAnswer = 0;

    auto main = makeMain();

    // An old version doesn't prevent the connection; the alert comes on top of it.
    EXPECT_EQ (main->isConnected, 1);
    if (c.alert)
    {
        EXPECT_EQ (probe.alerts, juce::StringArray (updateRequiredText));
        EXPECT_EQ (probe.quits, 1);   // "Quit DA Ridora"
    }
    else
    {
        EXPECT_TRUE (probe.alerts.isEmpty());
        EXPECT_EQ (probe.quits, 0);
    }
}

// The rows show that the major number decides first, then the minor one. 2.0.0 passes although its
// minor 0 is below 3, 0.9.9 fails although its minor 9 is above 3, and 1.3.0 itself is accepted.
INSTANTIATE_TEST_SUITE_P (Versions, MinimumFirmware,
                          ::testing::Values (FirmwareCase { 1, 2, 9, true }, FirmwareCase { 1, 3, 0, false },
                                             FirmwareCase { 2, 0, 0, false }, FirmwareCase { 0, 9, 9, true }),
                          [] (const auto& info) {
                              // Test names can't contain dots, so 1.2.9 becomes v1_2_9.
                              const auto& c = info.param;
                              return "v" + std::to_string (c.major) + "_" + std::to_string (c.minor) + "_"
                                     + std::to_string (c.patch);
                          });

TEST_F (Connect, ProceedToUpdateStopsTheLiveReadAndStartsTheRebootJob)
{
    pedal().firmwareMinor = 2;
    pedal().firmwarePatch = 9;
    // 1 chooses to go on to the update, so no quit is counted and the reboot job starts instead.
    probe.alertAnswer = 1;

    auto main = makeMain();

    EXPECT_EQ (probe.alerts.size(), 1);
    EXPECT_EQ (probe.quits, 0);
    EXPECT_EQ (main->connectOrder, 110);
    // Both the flag and the loop itself are checked, since clearing the flag alone would not prove
    // that the loop has ended before the reboot job uses the pedal.
    EXPECT_EQ (main->liveReadEnabled.load(), 0);
    EXPECT_FALSE (main->isLiveReadRunning());
    EXPECT_TRUE (main->isTimerRunning());
    EXPECT_EQ (main->getTimerInterval(), 500);

    // the reboot job runs on the program thread and leaves its state for the timer
    ASSERT_TRUE (main->waitForThreadToExit (5000));
    EXPECT_EQ (main->threadOp.load(), -1);
    EXPECT_EQ (main->timerState.load(), 100);
    EXPECT_EQ (pedal().rebootCount, 1);
}
