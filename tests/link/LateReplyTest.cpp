// A reply names no request: one that comes late (or never) must not be taken for
// a later request's data or acknowledgement, nor reach the live read as an event;
// the link finds its way back without a new connection, and keeps its timing.
#include "LinkTestFixture.h"

#include "link/PedalInfo_t.h"

#include <array>
#include <cstring>

namespace
{
using Event = std::array<uint8_t, 4>;

std::string captured (const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

SimFaultRule late (int command, int delayMs, int times = 1)
{
    auto r = fault (SimFault::lateReply, command, times);
    r.delayMs = delayMs;
    return r;
}

enum class Outcome
{
    exact,   // the pedal's own data or acknowledgement
    failed
};
} // namespace

class LateReply : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        usb.busFree = 1;
        // connected as the program connects: identified first
        ASSERT_EQ (usb.getPedalInfo(), 64);
        pedal.clearLog();
    }

    /** What the live-read loop would dispatch, each told to the pedal (which lists anything it did not send as an event). */
    std::vector<Event> liveEvents()
    {
        std::vector<Event> events;
        uint8_t report[12];
        for (int i = 0; i < 400; ++i)
        {
            const int r = usb.readLiveReport (report, 12, 60);
            if (r <= 0)
            {
                if (pedal.pendingReports() == 0 && usb.heldLiveReports() == 0)
                    break;
                continue;
            }
            EXPECT_GE (r, 5);
            events.push_back ({ report[1], report[2], report[3], report[4] });
            pedal.noteDispatchedEvent (report + 1);
        }
        return events;
    }

    Outcome readPresetExactly (int preset)
    {
        uint8_t record[96];
        std::memset (record, 0xEE, sizeof (record));
        const int r = usb.readPreset (preset, record, 1);
        if (r != 0)
            return Outcome::failed;
        EXPECT_TRUE (std::equal (record, record + 96, pedal.presets[(size_t) preset].begin()))
            << "preset " << preset << " read with another request's bytes";
        return Outcome::exact;
    }

    Outcome writeSettingsAcknowledged (uint8_t fill)
    {
        std::array<uint8_t, 25> block;
        block.fill (fill);
        return usb.writeSettingsBlock (block.data()) == 0 ? Outcome::exact : Outcome::failed;
    }
};

// Every reply kind, late by any amount, followed by another read, a write or the live read:
// each operation gets the pedal's own answer or fails, no reply is dispatched as an event,
// every event is dispatched in order, and the next tries work without a new connection.
TEST_F (LateReply, NeverTakenForAnotherRequestsReplyNorDispatchedAsAnEvent)
{
    struct Kind
    {
        const char* name;
        int command;
        int waitMs; // how long the operation waits for its reply
        std::function<Outcome()> run;
    };
    const Kind kinds[] = {
        { "identify", 0x00, 1000, [&] {
              if (usb.getPedalInfo() != 64)
                  return Outcome::failed;
              const auto info = PedalInfo_t::fromReply (usb.ioBuffer);
              EXPECT_EQ (std::string (info.pedalId, info.pedalId + 6), pedal.pedalId);
              return Outcome::exact;
          } },
        { "preset chunk", 0x06, 1000, [&] { return readPresetExactly (5); } },
        { "settings block", 0x02, 1000, [&] {
              uint8_t out[25];
              if (usb.readGlobalSettings (out) != 0)
                  return Outcome::failed;
              EXPECT_TRUE (std::equal (out, out + 25, pedal.settings.begin()));
              return Outcome::exact;
          } },
        { "MIDI chunk", 0x04, 1000, [&] {
              uint8_t out[128];
              if (usb.readMidiMap (out) != 0)
                  return Outcome::failed;
              EXPECT_TRUE (std::equal (out, out + 128, pedal.midiMap.begin()));
              return Outcome::exact;
          } },
        { "write acknowledgement", 0x03, 1000, [&] { return writeSettingsAcknowledged (0x02); } },
        { "live-word acknowledgement", 0x13, 160, [&] {
              return usb.sendLiveWord (0x00050113) == 0 ? Outcome::exact : Outcome::failed;
          } },
    };

    struct Lateness
    {
        const char* name;
        std::function<int (int wait)> delay;
    };
    const Lateness latenesses[] = {
        { "inside the wait", [] (int wait) { return wait * 3 / 5; } },
        { "just past the wait", [] (int wait) { return wait + 40; } },
        { "2.5 s", [] (int) { return 2500; } },
        { "5 s", [] (int) { return 5000; } },
        { "never", [] (int) { return -1; } },
    };

    enum class Next { read, write, liveRead };
    const std::pair<Next, const char*> nexts[] = { { Next::read, "another read" }, { Next::write, "a write" },
                                                  { Next::liveRead, "the live read" } };

    for (const auto& kind : kinds)
        for (const auto& lateness : latenesses)
            for (const auto& [next, nextName] : nexts)
            {
                SCOPED_TRACE (std::string (kind.name) + ", " + lateness.name + ", then " + nextName);
                pedal.clearFaults();
                pedal.clearLog();
                const auto eventsBefore = pedal.emittedEvents().size();
                const auto wordsBefore = pedal.liveWords.size();

                pedal.addFault (late (kind.command, lateness.delay (kind.waitMs)));
                Outcome first = Outcome::failed;
                captured ([&] { first = kind.run(); });
                if (lateness.delay (kind.waitMs) >= 0 && lateness.delay (kind.waitMs) < kind.waitMs)
                    EXPECT_EQ (first, Outcome::exact);

                pedal.queueLiveEvent (19, 0x40, 0x01); // the pedal's tempo, while the reply is on its way
                std::vector<Event> events;
                captured ([&] {
                    switch (next)
                    {
                        case Next::read:
                            // its own first reply 0.7 s late
                            pedal.addFault (late (0x06, 700));
                            readPresetExactly (6);
                            break;
                        case Next::write:
                            // the pedal never answers it: it must never be reported as done
                            pedal.addFault (fault (SimFault::noReply, 0x03));
                            EXPECT_EQ (writeSettingsAcknowledged (0x01), Outcome::failed);
                            break;
                        case Next::liveRead:
                            events = liveEvents();
                            break;
                    }
                    pedal.clearFaults();

                    // the user's next tries work, without a new connection
                    Outcome read = Outcome::failed, write = Outcome::failed;
                    for (int attempt = 0; attempt < 8 && read == Outcome::failed; ++attempt)
                        read = readPresetExactly (40);
                    for (int attempt = 0; attempt < 8 && write == Outcome::failed; ++attempt)
                        write = writeSettingsAcknowledged (0x03);
                    EXPECT_EQ (read, Outcome::exact);
                    EXPECT_EQ (write, Outcome::exact);
                    EXPECT_EQ (pedal.settings[0], 0x03);

                    const auto rest = liveEvents();
                    events.insert (events.end(), rest.begin(), rest.end());
                });

                const auto emitted = pedal.emittedEvents();
                EXPECT_EQ (events, std::vector<Event> (emitted.begin() + (long) eventsBefore, emitted.end()));
                EXPECT_LE (pedal.liveWords.size(), wordsBefore + 1);
                for (const auto& v : pedal.violations())
                    ADD_FAILURE() << "protocol violation: " << v;
                pedal.clearLog();
                // whatever is still on its way belongs to nothing now: let it come and go
                captured ([&] { liveEvents(); });
            }
}

// The bootloader answers every request with a whole report: its late replies
// must not pass for the next request's reply either.
TEST_F (LateReply, BootloaderRepliesAreNeverTakenForTheNextRequests)
{
    pedal.setMode (SimMode::bootloader);
    ASSERT_EQ (usb.open(), 0);
    ASSERT_EQ (usb.getBootloaderInfo(), 64);

    for (const int delay : { 300, 550, 2500, 5000, -1 })
    {
        SCOPED_TRACE ("stamp reply late by " + std::to_string (delay) + " ms");
        pedal.clearFaults();
        pedal.clearLog();
        pedal.addFault (late (0x01, delay));
        int r = 0;
        captured ([&] { r = usb.bootStamp (0x16, 0x02); });
        EXPECT_EQ (r, delay >= 0 && delay < 500 ? 0 : -1);

        // a refused stamp next: a late acceptance must not stand for its answer
        auto refuse = fault (SimFault::refuse, 0x01);
        refuse.status = 0xFF;
        pedal.addFault (refuse);
        captured ([&] { r = usb.bootStamp (0x17, 0x00); });
        EXPECT_NE (r, 0);

        // and the next tries get their own answers
        pedal.clearFaults();
        captured ([&] {
            for (int attempt = 0; attempt < 8 && (r = usb.bootStamp (0x18, 0x01)) != 0; ++attempt)
                ;
        });
        EXPECT_EQ (r, 0);
        const std::pair<uint8_t, uint8_t> stamp { 0x18, 0x01 };
        EXPECT_EQ (pedal.versionStamp, stamp);
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
        pedal.clearLog();
        captured ([&] { uint8_t b[12]; for (int i = 0; i < 100 && pedal.pendingReports() > 0; ++i) usb.readLiveReport (b, 12, 100); });
    }
}

// Live events that arrive around a reply that fails its CRC are all dispatched, in order.
TEST_F (LateReply, EventsAroundABadReplyAreAllDispatchedInOrder)
{
    auto before = fault (SimFault::eventBeforeReply, 0x06, 2);
    before.count = 2;
    pedal.addFault (before);
    pedal.addFault (fault (SimFault::eventBeforeNextRequest, 0x06, 1));
    pedal.addFault (fault (SimFault::badCrc, 0x06, 1));
    pedal.queueLiveEvent (14, 1, 2, 3);

    uint8_t record[96];
    int r = 0;
    captured ([&] { r = usb.readPreset (20, record, 1); });
    EXPECT_EQ (r, 0);
    EXPECT_TRUE (std::equal (record, record + 96, pedal.presets[20].begin()));

    const auto events = liveEvents();
    EXPECT_EQ (events.size(), 6u);
    EXPECT_EQ (events, pedal.emittedEvents());
}

// A reply that fails its check is asked for again at once; unanswered live words
// each cost four 40 ms reads, no more, however many came before.
TEST_F (LateReply, RequestLogOfABadReplyAndOfUnansweredLiveWords)
{
    pedal.addFault (fault (SimFault::badCrc, 0x02, 2));
    uint8_t settings[25];
    captured ([&] { EXPECT_EQ (usb.readGlobalSettings (settings), 0); });
    auto log = pedal.requests();
    ASSERT_EQ (log.size(), 3u);
    for (const auto& request : log)
    {
        EXPECT_EQ (request.command(), 0x02);
        EXPECT_EQ (request.atMs, log[0].atMs) << "sent again at once after a bad reply";
        EXPECT_EQ (request.readTimeouts, std::vector<int> { 1000 });
    }

    pedal.clearLog();
    for (int command : { 0x13, 0x14, 0x15 })
        pedal.addFault (fault (SimFault::noReply, command));
    const auto start = pedal.nowMs();
    std::vector<int64_t> costs;
    captured ([&] {
        for (uint32_t word : { 0x00000113u, 0x00000114u, 0x00000115u })
        {
            const auto t = pedal.nowMs();
            EXPECT_EQ (usb.sendLiveWord (word), -1);
            costs.push_back (pedal.nowMs() - t);
        }
    });
    EXPECT_EQ (costs, (std::vector<int64_t> { 160, 160, 160 }));
    EXPECT_EQ (pedal.nowMs() - start, 480);
    EXPECT_EQ (pedal.liveWords, (std::vector<uint32_t> { 0x00000113, 0x00000114, 0x00000115 }));

    // each word: written, then read four times for 40 ms; the identify in front of a word
    // (the link's way back in step after the unanswered one) is answered at once
    log = pedal.requests();
    std::vector<int> commands;
    for (const auto& request : log)
        commands.push_back (request.command());
    EXPECT_EQ (commands, (std::vector<int> { 0x13, 0x00, 0x14, 0x00, 0x15 }));
    for (const auto& request : log)
        if (request.command() != 0x00)
            EXPECT_EQ (request.readTimeouts, (std::vector<int> { 40, 40, 40, 40 })) << request.command();

    // the words' acknowledgements come after all: none is taken for a later write's
    pedal.clearFaults();
    std::array<uint8_t, 25> block {};
    captured ([&] { EXPECT_EQ (usb.writeSettingsBlock (block.data()), 0); });
}

// While a transaction holds the bus, the events it takes off the queue are kept
// for the live read up to a bound; beyond it the oldest go, never the newest.
TEST_F (LateReply, HeldEventsBeyondTheBoundDropTheOldest)
{
    const size_t extra = 3;
    const size_t total = QZ_usbController::maxHeldReports + extra;
    pedal.queueEventBurst ((int) total);

    uint8_t record[96];
    std::string out;
    out = captured ([&] { EXPECT_EQ (usb.readPreset (1, record, 1), 0); });
    EXPECT_EQ (usb.heldLiveReports(), QZ_usbController::maxHeldReports);

    const auto emitted = pedal.emittedEvents();
    ASSERT_EQ (emitted.size(), total);
    std::vector<Event> events;
    uint8_t report[12];
    while (usb.heldLiveReports() > 0 && usb.readLiveReport (report, 12, 1) > 0)
        events.push_back ({ report[1], report[2], report[3], report[4] });
    ASSERT_EQ (events.size(), QZ_usbController::maxHeldReports);
    EXPECT_EQ (events.front(), emitted[extra]);
    EXPECT_EQ (events.back(), emitted.back());
}

// A device that sends every report at 64 bytes: the kinds are told by the length byte.
TEST_F (LateReply, FixedSizeReportsAreToldApartByTheirLengthByte)
{
    pedal.setFixedReportSize (true);
    auto between = fault (SimFault::eventBeforeReply, -1, -1);
    pedal.addFault (between);
    pedal.addFault (fault (SimFault::badCrc, 0x04, 1));
    pedal.queueLiveEvent (0, 0, 0, 0); // looks like an accepted acknowledgement: it is an event

    uint8_t map[128], record[96];
    std::array<uint8_t, 25> block;
    block.fill (0x02);
    captured ([&] {
        EXPECT_EQ (usb.readMidiMap (map), 0);
        EXPECT_EQ (usb.writeSettingsBlock (block.data()), 0);
        EXPECT_EQ (usb.sendLiveWord (0x00000113), 0);
        EXPECT_EQ (usb.readPreset (2, record, 1), 0);
    });
    EXPECT_TRUE (std::equal (map, map + 128, pedal.midiMap.begin()));
    EXPECT_TRUE (std::equal (record, record + 96, pedal.presets[2].begin()));
    EXPECT_EQ (pedal.settings, block);

    // the write's refusal is not hidden by an event, and a late acknowledgement not taken
    pedal.clearFaults();
    pedal.addFault (late (0x13, 300));
    captured ([&] { EXPECT_EQ (usb.sendLiveWord (0x00000213), -1); });
    pedal.addFault (fault (SimFault::noReply, 0x03));
    captured ([&] { EXPECT_EQ (usb.writeSettingsBlock (block.data()), -1); });

    EXPECT_EQ (liveEvents(), pedal.emittedEvents());
}
