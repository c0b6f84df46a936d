// Replies and live events share the pedal's one input queue, in arrival order,
// and a reply names no request: the link must take each reply for its own
// request and hand every event (and nothing else) to the live read, in order.
#include "LinkTestFixture.h"

#include <array>
#include <random>

namespace
{
using Event = std::array<uint8_t, 4>;

std::string captured (const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

/** A fault rule that fires on a random share of the requests with this command. */
SimFaultRule randomly (SimFault kind, int command, std::shared_ptr<std::mt19937> rng, int oneIn, int count = 1)
{
    auto r = fault (kind, command, -1);
    r.count = count;
    r.when = [rng, oneIn] (const Bytes&) { return (*rng)() % (unsigned) oneIn == 0; };
    return r;
}
} // namespace

class InputQueue : public LinkTest
{
protected:
    /** What the live-read loop would dispatch now: every report it reads, told to the pedal. */
    std::vector<Event> liveEvents()
    {
        std::vector<Event> events;
        uint8_t report[12];
        for (int i = 0; i < 2000; ++i)
        {
            const int r = usb.readLiveReport (report, 12, 1);
            if (r <= 0)
            {
                if (pedal.pendingReports() == 0 && usb.heldLiveReports() == 0)
                    break;
                continue;
            }
            EXPECT_GE (r, 5) << "a short report reached the live read";
            if (r < 5)
                continue;
            events.push_back ({ report[1], report[2], report[3], report[4] });
            pedal.noteDispatchedEvent (report + 1);
        }
        return events;
    }
};

TEST_F (InputQueue, BulkReadWithEventsAtRandomPointsReturnsTheExactBankOrFails)
{
    usb.busFree = 1;
    int exact = 0, failed = 0;

    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        pedal.clearFaults();
        auto rng = std::make_shared<std::mt19937> (seed);
        pedal.addFault (randomly (SimFault::eventBeforeReply, 0x06, rng, 7, 1 + (int) (seed % 3)));
        pedal.addFault (randomly (SimFault::eventBeforeNextRequest, 0x06, rng, 5));
        const bool badReplies = seed > 4; // half the runs also get replies that fail their CRC
        if (badReplies)
            pedal.addFault (randomly (SimFault::badCrc, 0x06, rng, 4));

        const auto before = pedal.emittedEvents().size();
        std::vector<uint8_t> bank (9216, 0xEE);
        int r = 0;
        captured ([&] { r = usb.readAllPresetChunks (bank.data()); });

        if (r == 0)
        {
            ++exact;
            EXPECT_EQ (bank, pedal.bank()) << "seed " << seed;
        }
        else
        {
            ++failed;
            EXPECT_EQ (r, 1) << "seed " << seed;
        }

        // every event reaches the live read in order; without bad replies none is lost
        std::vector<Event> events;
        captured ([&] { events = liveEvents(); });
        const auto emitted = pedal.emittedEvents();
        if (! badReplies)
            EXPECT_GT (emitted.size(), before + 10) << "seed " << seed;
        if (! badReplies)
            EXPECT_EQ (events, std::vector<Event> (emitted.begin() + (long) before, emitted.end())) << "seed " << seed;
    }

    EXPECT_GE (exact, 4);
    EXPECT_EQ (exact + failed, 8);
    // TearDown: no reply taken by another request, no reply dispatched as an event
}

TEST_F (InputQueue, SingleReadsTakeTheirOwnReplyBehindEvents)
{
    usb.busFree = 1;
    auto between = fault (SimFault::eventBeforeReply, -1, -1);
    between.count = 2;
    pedal.addFault (between);
    pedal.queueLiveEvent (14, 1, 2, 3);

    uint8_t record[96], settings[25], map[128];
    EXPECT_EQ (usb.readPreset (33, record, 1), 0);
    EXPECT_TRUE (std::equal (record, record + 96, pedal.presets[33].begin()));
    EXPECT_EQ (usb.readGlobalSettings (settings), 0);
    EXPECT_TRUE (std::equal (settings, settings + 25, pedal.settings.begin()));
    EXPECT_EQ (usb.readMidiMap (map), 0);
    EXPECT_TRUE (std::equal (map, map + 128, pedal.midiMap.begin()));
    EXPECT_EQ (usb.getPedalInfo(), 64);

    const auto events = liveEvents();
    // two events before each reply: the preset's, settings' and MIDI map's requests each followed by the
    // identify that proves the transfer in step, and the last identify
    EXPECT_EQ (events.size(), 1u + 2 * ((3 + 1) + (1 + 1) + (4 + 1) + 1));
    EXPECT_EQ (events, pedal.emittedEvents());
}

TEST_F (InputQueue, EventsAheadOfAWriteLeaveTheRefusalVisible)
{
    // the event waits in front of a chunk's request: taken as that chunk's
    // acknowledgement it would hide the refusal and shift every later one
    struct Case { const char* name; std::function<void()> arrange; };
    const Case cases[] = {
        { "queued before the write", [&] { pedal.queueLiveEvent (6, 1, 2, 3); } },
        { "behind chunk 0's acknowledgement", [&] {
              auto behind = fault (SimFault::eventBeforeNextRequest, 0x07);
              behind.when = [] (const Bytes& b) { return b[2] == 0; };
              pedal.addFault (behind);
          } },
    };

    const auto record = SimPedal::defaultPreset (70);
    for (const auto& c : cases)
    {
        pedal.clearFaults();
        const auto before = pedal.emittedEvents().size();
        c.arrange();
        auto refuse = fault (SimFault::refuse, 0x07, 3);
        refuse.when = [] (const Bytes& b) { return b[2] == 1; };
        pedal.addFault (refuse);

        EXPECT_EQ (usb.writePreset (4, record.data()), 1) << c.name;
        const auto events = liveEvents();
        const auto emitted = pedal.emittedEvents();
        EXPECT_EQ (events, std::vector<Event> (emitted.begin() + (long) before, emitted.end())) << c.name;
        EXPECT_EQ (events.size(), 1u) << c.name;
    }

    // and with events behind every acknowledgement a whole write still succeeds exactly
    pedal.clearFaults();
    pedal.addFault (fault (SimFault::eventBeforeNextRequest, 0x07, -1));
    EXPECT_EQ (usb.writePreset (9, record.data()), 0);
    EXPECT_EQ (pedal.presets[9], record);
    EXPECT_EQ (liveEvents().size(), 3u);
}

TEST_F (InputQueue, LiveWordWithAnEventAheadDispatchesItAndConsumesItsOwnAcknowledgement)
{
    usb.busFree = 1;
    pedal.queueLiveEvent (16, 1);
    EXPECT_EQ (usb.sendLiveWord (0x00000113), 0);
    EXPECT_EQ (pedal.liveWords, std::vector<uint32_t> { 0x00000113 });
    EXPECT_EQ (pedal.pendingReports(), 0u);
    EXPECT_EQ (liveEvents(), (std::vector<Event> { { 16, 1, 0, 0 } }));

    // unacknowledged words say so
    pedal.addFault (fault (SimFault::noReply, 0x14));
    int r = 0;
    captured ([&] { r = usb.sendLiveWord (0x00000114); });
    EXPECT_EQ (r, -1);
    pedal.addFault (fault (SimFault::writeError, 0x15, 4));
    captured ([&] { r = usb.sendLiveWord (0x00000115); });
    EXPECT_EQ (r, -1);
}

TEST_F (InputQueue, ALateAcknowledgementIsNeverDispatchedAsAnEvent)
{
    usb.busFree = 1;
    auto late = fault (SimFault::lateReply, 0x13);
    late.delayMs = 300; // the word gives up after 160 ms
    late.times = 2;

    // picked up by the live read, with an event of the pedal arriving before it
    pedal.addFault (late);
    int r = 0;
    std::string out = captured ([&] { r = usb.sendLiveWord (0x00000113); });
    EXPECT_EQ (r, -1);
    pedal.queueLiveEvent (17, 1);
    std::vector<Event> events;
    out = captured ([&] { events = liveEvents(); });
    EXPECT_EQ (events, (std::vector<Event> { { 17, 1, 0, 0 } }));
    EXPECT_NE (out.find ("owed reply of an earlier request"), std::string::npos) << out;
    EXPECT_EQ (pedal.pendingReports(), 0u);

    // picked up by the next word, which then takes its own acknowledgement
    captured ([&] { r = usb.sendLiveWord (0x00000113); });
    EXPECT_EQ (r, -1);
    captured ([&] { r = usb.sendLiveWord (0x00000213); });
    EXPECT_EQ (r, 0);
    pedal.queueLiveEvent (18, 2);
    EXPECT_EQ (liveEvents(), (std::vector<Event> { { 18, 2, 0, 0 } }));
}

TEST_F (InputQueue, ALateDataReplyIsDroppedAndTheNextReadGetsItsOwnData)
{
    usb.busFree = 1;
    auto late = fault (SimFault::lateReply, 0x06);
    late.delayMs = 1500;
    late.when = [] (const Bytes& b) { return b[2] == 1; };
    pedal.addFault (late);

    uint8_t record[96];
    std::string out;
    int r = 0;
    out = captured ([&] { r = usb.readPreset (10, record, 1); });
    EXPECT_EQ (r, -1);

    pedal.queueLiveEvent (19, 0x40, 0x01); // the pedal's tempo, before the late reply arrives
    out = captured ([&] { r = usb.readPreset (11, record, 1); });
    EXPECT_EQ (r, 0);
    EXPECT_TRUE (std::equal (record, record + 96, pedal.presets[11].begin()));
    EXPECT_NE (out.find ("owed reply of an earlier request"), std::string::npos) << out;
    EXPECT_EQ (liveEvents(), (std::vector<Event> { { 19, 0x40, 0x01, 0 } }));
}
