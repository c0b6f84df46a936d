// The simulated pedal is the test bed of every link and workflow test: these
// cases show that it notices what those tests rely on it to notice.
#include "link/LinkFraming.h"
#include "settings/GlobalSettings_t.h"
#include "sim/SimHidInterface.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

using Bytes = std::vector<uint8_t>;

namespace
{
/** A simulated HID with one pedal, opened as the program opens it. */
struct RawPedal
{
    std::shared_ptr<SimHidInterface> sim = std::make_shared<SimHidInterface>();
    SimPedal& pedal = sim->pedal();
    HidHandle handle = nullptr;

    explicit RawPedal (SimMode mode = SimMode::application)
    {
        pedal.setMode (mode);
        handle = sim->open (LinkFraming::pedalVendorId, LinkFraming::pedalProductId);
    }

    int write (Bytes frame, size_t length)
    {
        frame.resize (std::max (frame.size(), length));
        return sim->write (handle, frame.data(), length);
    }

    int read (Bytes& out, int timeoutMs)
    {
        out.assign (64, 0);
        const int r = sim->readTimeout (handle, out.data(), out.size(), timeoutMs);
        out.resize ((size_t) std::max (r, 0));
        return r;
    }
};

Bytes withCrc (Bytes frame, size_t from)
{
    const size_t n = frame.size() - from;
    frame.resize (frame.size() + 2);
    LinkFraming::appendCrc (frame.data() + from, n);
    return frame;
}

Bytes settingsWrite()
{
    Bytes f { 0x26, 0x03 };
    f.resize (27, 0x01);
    return withCrc (f, 2);
}
} // namespace

TEST (SimPedal, ListsEveryKindOfProtocolViolation)
{
    struct Frame { Bytes bytes; size_t length; };
    struct Case { const char* expected; SimMode mode; std::vector<Frame> frames; };

    auto badCrc = settingsWrite();
    badCrc[10] ^= 0x01;
    Bytes section { 0x00, 0x02, 0, 1, 15, 0, 0 };
    const Bytes onePageSection { 0x00, 0x02, 0, 1, 1, 0, 0 };
    // n data packets of block 0 after a section start, none with the last-packet bit
    auto packets = [] (Bytes start, int n) {
        std::vector<Frame> frames { { std::move (start), 65 } };
        for (int i = 0; i < n; ++i)
            frames.push_back ({ { 0x00, 0x03, 0, 0 }, 65 });
        return frames;
    };
    auto withEnd = [] (std::vector<Frame> frames) {
        frames.push_back ({ { 0x00, 0x04, 0, 1, 0 }, 65 });
        return frames;
    };

    const Case cases[] = {
        { "wrong length byte 0x0B for command 0x03", SimMode::application, { { [] { auto f = settingsWrite(); f[0] = 0x0B; return f; }(), 39 } } },
        { "wrong report length 12 for command 0x07", SimMode::application, { { { 0x3F, 0x07, 0, 0 }, 12 } } },
        { "bad CRC in settings write", SimMode::application, { { badCrc, 39 } } },
        { "preset chunk 3 out of range", SimMode::application, { { { 0x0B, 0x06, 3, 0, 0 }, 12 } } },
        { "preset 96 out of range", SimMode::application, { { { 0x0B, 0x06, 0, 96, 0 }, 12 } } },
        { "preset read flag 2 out of range", SimMode::application, { { { 0x0B, 0x06, 0, 0, 2 }, 12 } } },
        { "MIDI map chunk 4 out of range", SimMode::application, { { { 0x0B, 0x04, 4 }, 12 } } },
        { "unknown application command 0x40", SimMode::application, { { { 0x0B, 0x40 }, 12 } } },
        { "out of order: section data outside an open section", SimMode::bootloader, { { { 0x00, 0x03, 0, 0 }, 65 } } },
        { "out of order: block 1 where 0 was due", SimMode::bootloader, { { section, 65 }, { { 0x00, 0x03, 1, 0 }, 65 } } },
        { "out of order: section end without a section start", SimMode::bootloader, { { { 0x00, 0x04, 0, 1, 0 }, 65 } } },
        { "wrong report length 65 for bootloader command 0x09", SimMode::bootloader, { { { 0x00, 0x09 }, 65 } } },
        { "out of order: 64th packet of block 0 without the last-packet bit", SimMode::bootloader, packets (section, 64) },
        { "out of order: more data than the section's 1 pages", SimMode::bootloader, packets (onePageSection, 5) },
        { "out of order: section 0 ended with 240 of 256 bytes", SimMode::bootloader, withEnd (packets (onePageSection, 4)) },
        { "out of order: phase-2 block 1 where 0 was due", SimMode::bootloader,
          { { { 0x00, 0x06, 4, 0 }, 65 }, { { 0x00, 0x07, 15, 1, 0 }, 65 } } },
    };

    for (const auto& c : cases)
    {
        RawPedal raw (c.mode);
        for (const auto& frame : c.frames)
            raw.write (frame.bytes, frame.length);

        const auto found = raw.pedal.violations();
        ASSERT_EQ (found.size(), 1u) << c.expected;
        EXPECT_NE (found[0].find (c.expected), std::string::npos) << found[0];
    }

    // and a sound request is none
    RawPedal raw;
    raw.write (settingsWrite(), 39);
    EXPECT_TRUE (raw.pedal.violations().empty());
}

TEST (SimPedal, LateReplyStaysQueuedOnTheVirtualClock)
{
    RawPedal raw;
    SimFaultRule late;
    late.kind = SimFault::lateReply;
    late.command = 0x02;
    late.delayMs = 2500;
    raw.pedal.addFault (late);

    ASSERT_EQ (raw.write ({ 0x01, 0x02 }, 2), 2);
    Bytes reply;
    EXPECT_EQ (raw.read (reply, 1000), 0);
    EXPECT_EQ (raw.pedal.nowMs(), 1000);
    EXPECT_EQ (raw.pedal.pendingReports(), 1u);
    EXPECT_EQ (raw.read (reply, 1000), 0);
    EXPECT_EQ (raw.read (reply, 1000), 39); // arrives at 2500 ms, inside the third wait (count byte 0x26)
    EXPECT_EQ (reply[0], 0x26);
    EXPECT_EQ (raw.pedal.nowMs(), 2500);
    EXPECT_TRUE (LinkFraming::crcCheckPasses (reply.data() + 1, 27));

    const auto log = raw.pedal.requests();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].readTimeouts, (std::vector<int> { 1000, 1000, 1000 }));
}

// A pedal as it comes (a real pedal's timing: 3 ms a request, reports take their time on the line)
// answers one request after the other; a stray report and a reply sent twice come when the rule
// says, and hold back no reply.
TEST (SimPedal, RepliesOneAfterTheOtherAndReportsNobodyAskedFor)
{
    RawPedal raw;
    for (const auto& [kind, command, delayMs] : { std::tuple (SimFault::strayReport, 0x04, 0),
                                                  std::tuple (SimFault::duplicateReply, 0x02, 10) })
    {
        SimFaultRule rule;
        rule.kind = kind;
        rule.command = command;
        rule.delayMs = delayMs;
        raw.pedal.addFault (rule);
    }

    raw.write ({ 0x0B, 0x04, 0 }, 12);
    raw.write ({ 0x01, 0x02 }, 2);
    Bytes r;
    EXPECT_EQ (raw.read (r, 0), 0) << "a poll that does not wait saw the stray sent this instant";
    std::vector<std::pair<int64_t, size_t>> arrivals;
    while (raw.read (r, 100) > 0)
        arrivals.push_back ({ raw.pedal.nowMs(), r.size() });
    // the stray at once, the chunk's reply 3 ms on, the settings 3 ms after it, its copy 10 ms later
    const std::vector<std::pair<int64_t, size_t>> expected { { 0, 64 }, { 3, 64 }, { 6, 39 }, { 16, 39 } };
    EXPECT_EQ (arrivals, expected);
}

TEST (SimPedal, RepliesAndEventsShareOneQueueInArrivalOrder)
{
    RawPedal raw;
    SimFaultRule late;
    late.kind = SimFault::lateReply;
    late.command = 0x02;
    late.delayMs = 1500;
    raw.pedal.addFault (late);
    SimFaultRule between;
    between.kind = SimFault::eventBeforeReply;
    between.command = 0x04;
    between.event = std::array<uint8_t, 4> { 9, 1, 2, 3 };
    raw.pedal.addFault (between);

    raw.pedal.queueLiveEvent (3, 7);
    raw.write ({ 0x01, 0x02 }, 2);          // answered 1500 ms later
    raw.write ({ 0x0B, 0x04, 0 }, 12);      // an event, then its reply: behind the late one
    raw.pedal.queueLiveEvent (5, 8);

    Bytes r;
    std::vector<Bytes> heads;
    while (raw.read (r, 2000) > 0)
        heads.push_back (Bytes (r.begin(), r.begin() + 2));
    // MIDI map byte 0 is 1, settings byte 0 is 0x16: the pedal answers in order
    EXPECT_EQ (heads, (std::vector<Bytes> { { 0x04, 3 }, { 0x04, 9 }, { 0x04, 5 }, { 0x26, 0x16 }, { 0x3F, 1 } }));
    // the settings reply came while the MIDI request waited, and the reader read on
    EXPECT_TRUE (raw.pedal.violations().empty());

    // a device with one report size pads every report to 64 bytes, byte 0 kept
    raw.pedal.setFixedReportSize (true);
    raw.pedal.queueLiveEvent (6, 1);
    raw.write ({ 0x0B, 0x13, 0, 0, 0 }, 12);
    for (const uint8_t lengthByte : { 0x04, 0x01 })
    {
        ASSERT_EQ (raw.read (r, 100), 64);
        EXPECT_EQ (r[0], lengthByte);
    }
}

TEST (SimPedal, NoticesAReplyTakenByTheWrongRequestOrDispatchedAsAnEvent)
{
    // a reply read while a later request waits is taken for it when the thread's next call is a write
    // of another request; read on (waiting), it was dropped; asked again, it was taken for a spoilt reply
    // of its own; a waiting identify may read what earlier requests are owed (the link drops them on its
    // way back in step); an identify reply is no exception the other way round
    struct Case
    {
        const char* name;
        Bytes first, second;
        size_t firstLength, secondLength;
        bool readsOn;
        Bytes next;
        bool violation;
    };
    const Bytes identify { 0x3F, 0x00 }, chunk { 0x0B, 0x06, 0, 9, 0 }, midi0 { 0x0B, 0x04, 0 }, midi1 { 0x0B, 0x04, 1 };
    const Case cases[] = {
        { "a chunk's reply acted on by the next", midi0, midi1, 12, 12, false, midi0, true },
        { "a chunk's reply dropped by the next", midi0, midi1, 12, 12, true, midi0, false },
        { "a chunk's reply taken for the next one's, spoilt: asked again", midi0, midi1, 12, 12, false, midi1, false },
        { "an identify reply acted on by a chunk", identify, chunk, 64, 12, false, midi0, true },
        { "an identify reply dropped by a chunk", identify, chunk, 64, 12, true, midi0, false },
        { "a chunk's reply read by the identify after it", chunk, identify, 12, 64, false, midi0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RawPedal raw;
        raw.write (c.first, c.firstLength);
        raw.write (c.second, c.secondLength);
        Bytes r;
        raw.read (r, 1000);
        if (c.readsOn)
            raw.read (r, 1000);
        raw.write (c.next, 12);
        const auto found = raw.pedal.violations();
        ASSERT_EQ (found.size(), c.violation ? 1u : 0u);
        if (c.violation)
            EXPECT_NE (found[0].find ("reply to request #1 taken by request #2"), std::string::npos) << found[0];
    }
    {
        RawPedal raw;   // the same request sent again may take the first one's reply
        raw.write ({ 0x0B, 0x04, 0 }, 12);
        raw.write ({ 0x0B, 0x04, 0 }, 12);
        Bytes r;
        raw.read (r, 1000);
        raw.read (r, 1000);
        EXPECT_TRUE (raw.pedal.violations().empty());
    }
    {
        RawPedal raw;
        raw.pedal.setDeviceTiming (3);
        raw.pedal.queueLiveEvent (4, 1);
        raw.pedal.queueLiveEvent (4, 2);
        raw.write (settingsWrite(), 39);
        Bytes r;
        while (raw.read (r, 10) > 0)
            ;
        const uint8_t second[] = { 4, 2, 0, 0 }, ack[] = { 0, 0, 0, 0 }, first[] = { 4, 1, 0, 0 };
        raw.pedal.noteDispatchedEvent (second);   // the first was dropped: allowed
        EXPECT_TRUE (raw.pedal.violations().empty());
        raw.pedal.noteDispatchedEvent (ack);
        raw.pedal.noteDispatchedEvent (first);    // out of order
        const auto found = raw.pedal.violations();
        ASSERT_EQ (found.size(), 2u);
        EXPECT_NE (found[0].find ("a reply dispatched as an event"), std::string::npos) << found[0];
        EXPECT_NE (found[1].find ("not emitted in this order"), std::string::npos) << found[1];
    }
}

TEST (SimPedal, PedalSideActionsQueueLiveEventReports)
{
    RawPedal raw;
    raw.pedal.queueLiveEvent (2, 5, 0x34, 0x12);
    raw.pedal.changePresetOnPedal (40);
    raw.pedal.requestCloseDialog();

    EXPECT_EQ (raw.pedal.currentPreset, 40);
    EXPECT_EQ (raw.pedal.editBuffer, raw.pedal.presets[40]);

    const Bytes expected[] = { { 2, 5, 0x34, 0x12 }, { 21, 40, 0, 0 }, { 22, 0, 0, 0 } };
    for (const auto& e : expected)
    {
        Bytes report (12);
        ASSERT_EQ (raw.sim->readTimeout (raw.handle, report.data(), 12, 1), 12);
        EXPECT_EQ (Bytes (report.begin() + 1, report.begin() + 5), e);
    }
    Bytes none;
    EXPECT_EQ (raw.read (none, 1), 0);
}

TEST (SimPedal, UnplugAfterTheNthRequestAndPlugInAgain)
{
    RawPedal raw;
    raw.pedal.unplugAfter (2);
    Bytes reply;
    EXPECT_EQ (raw.write ({ 0x01, 0x02 }, 2), 2);
    EXPECT_EQ (raw.read (reply, 1000), 39);
    EXPECT_EQ (raw.write ({ 0x01, 0x02 }, 2), 2);
    EXPECT_EQ (raw.write ({ 0x01, 0x02 }, 2), -1);
    EXPECT_EQ (raw.read (reply, 1000), -1);
    EXPECT_TRUE (raw.sim->enumerate (0, 0).empty());
    EXPECT_EQ (raw.pedal.requests().size(), 2u);

    raw.pedal.plugIn();
    EXPECT_EQ (raw.sim->enumerate (0, 0).size(), 1u);
    EXPECT_EQ (raw.write ({ 0x01, 0x02 }, 2), -1); // the old handle stays dead
    raw.handle = raw.sim->open (LinkFraming::pedalVendorId, LinkFraming::pedalProductId);
    EXPECT_EQ (raw.write ({ 0x01, 0x02 }, 2), 2);
}

// Pulling the plug loses what was on its way: after plugging in again the pedal
// answers in its own time, not behind a reply it threw away.
TEST (SimPedal, UnplugForgetsTheRepliesOnTheirWay)
{
    for (const bool byRequestCount : { false, true })
    {
        SCOPED_TRACE (byRequestCount ? "unplugged after a request" : "unplugged");
        RawPedal raw;
        raw.pedal.setDeviceTiming (3);
        SimFaultRule late;
        late.kind = SimFault::lateReply;
        late.command = 0x02;
        late.delayMs = 5000;
        raw.pedal.addFault (late);
        EXPECT_EQ (raw.write ({ 0x01, 0x02 }, 2), 2);
        if (byRequestCount)
        {
            raw.pedal.unplugAfter (0);
            EXPECT_EQ (raw.write ({ 0x01, 0x02 }, 2), -1);
        }
        else
            raw.pedal.unplug();

        raw.pedal.plugIn();
        raw.handle = raw.sim->open (LinkFraming::pedalVendorId, LinkFraming::pedalProductId);
        const auto start = raw.pedal.nowMs();
        ASSERT_EQ (raw.write ({ 0x3F, 0x00 }, 64), 64);
        Bytes reply;
        EXPECT_EQ (raw.read (reply, 1000), 64);
        EXPECT_EQ (raw.pedal.nowMs(), start + 3) << "one reply delay, not behind the reply thrown away";
        EXPECT_EQ (raw.read (reply, 6000), 0) << "the lost reply came after all";
    }
}

// A fresh pedal holds a settings block its own menus could have set: every byte in its control's range.
TEST (SimPedal, FreshSettingsBlockIsInRange)
{
    SimPedal pedal;
    for (int i = 0; i < GlobalSettings_t::size; ++i)
        EXPECT_LE (pedal.settings[(size_t) i], GlobalSettings_t::controls[i].maxValue)
            << GlobalSettings_t::controls[i].label;
    EXPECT_NE (pedal.settings, GlobalSettings_t::defaults.bytes);
}
