// A reply names no request: one that comes late (or never) must not be taken for
// a later request's data or acknowledgement, nor reach the live read as an event;
// the link finds its way back without a new connection, and keeps its timing.
#include "HeldEditsTesting.h"
#include "LinkTestFixture.h"

#include "link/PedalInfo_t.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace
{
using Event = std::array<uint8_t, 4>;

/** The application's identify (the bootloader's is all zeros). */
bool applicationIdentify (const std::vector<uint8_t>& r) { return r[0] == 0x3F; }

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
        std::memcpy (identifyReply, usb.ioBuffer, sizeof (identifyReply));
        pedal.clearLog();
    }

    uint8_t identifyReply[64] = {};   // the pedal's identify reply as the link learnt it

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

    /** The live read as the program runs it between two user actions, for ms of the pedal's time. */
    std::vector<Event> liveReadFor (int ms)
    {
        std::vector<Event> events;
        uint8_t report[12];
        const auto end = pedal.nowMs() + ms;
        for (int i = 0; i < ms / 100 + 200 && pedal.nowMs() < end; ++i)
        {
            if (usb.readLiveReport (report, 12, 100) >= 5)
            {
                events.push_back ({ report[1], report[2], report[3], report[4] });
                pedal.noteDispatchedEvent (report + 1);
            }
        }
        return events;
    }

    /** A user trying again, a second apart, with the live read running in between. */
    Outcome tryUntilDone (const std::function<Outcome()>& action, std::vector<Event>& events, int tries = 80)
    {
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            if (action() == Outcome::exact)
                return Outcome::exact;
            const auto more = liveReadFor (1000);
            events.insert (events.end(), more.begin(), more.end());
        }
        return Outcome::failed;
    }

    /** The connect's identify in either order, then its bulk read (of the pedal plugged in: `p`). */
    Outcome connectExactly (bool applicationFirst) { return connectExactly (applicationFirst, pedal); }
    Outcome connectExactly (bool applicationFirst, SimPedal& p)
    {
        if (usb.open() != 0)
            return Outcome::failed;
        int r = applicationFirst ? usb.getPedalInfo() : usb.getBootloaderInfo();
        if (r <= 0)
            r = applicationFirst ? usb.getBootloaderInfo() : usb.getPedalInfo();
        if (r <= 0)
            return Outcome::failed;
        const auto info = PedalInfo_t::fromReply (usb.ioBuffer);
        EXPECT_FALSE (info.isBootloader());
        EXPECT_EQ (std::string (info.pedalId, info.pedalId + 6), p.pedalId);
        std::vector<uint8_t> bank (9216, 0xEE);
        if (usb.readAllPresetChunks (bank.data()) != 0)
            return Outcome::failed;
        EXPECT_EQ (bank, p.bank()) << "the bank read with another request's bytes";
        return Outcome::exact;
    }

    /** A read of n bytes: when it says it succeeded, they must be the pedal's own. */
    Outcome readExactly (const std::string& what, size_t n, const std::function<int (uint8_t*)>& read,
                         const uint8_t* pedalBytes)
    {
        std::vector<uint8_t> out (n, 0xEE);
        if (read (out.data()) != 0)
            return Outcome::failed;
        EXPECT_TRUE (std::equal (out.begin(), out.end(), pedalBytes)) << what << " read with another request's bytes";
        return Outcome::exact;
    }

    Outcome readPresetExactly (int preset)
    {
        return readExactly ("preset " + std::to_string (preset), 96,
                            [&] (uint8_t* out) { return usb.readPreset (preset, out, 1); },
                            pedal.presets[(size_t) preset].data());
    }

    // a read's reply is lost, and then the reply of the step probe that would bring the link back
    void loseAReplyAndItsProbe()
    {
        pedal.addFault (fault (SimFault::noReply, 0x06));
        EXPECT_EQ (readPresetExactly (4), Outcome::failed);
        auto lost = fault (SimFault::noReply, 0x00);
        lost.when = applicationIdentify;
        pedal.addFault (lost);
        EXPECT_EQ (readPresetExactly (4), Outcome::failed);
    }

    Outcome readSettingsExactly()
    {
        return readExactly ("settings", 25, [&] (uint8_t* out) { return usb.readGlobalSettings (out); },
                            pedal.settings.data());
    }

    Outcome readMidiMapExactly()
    {
        return readExactly ("MIDI map", 128, [&] (uint8_t* out) { return usb.readMidiMap (out); }, pedal.midiMap.data());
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
        { "settings block", 0x02, 1000, [&] { return readSettingsExactly(); } },
        { "MIDI chunk", 0x04, 1000, [&] { return readMidiMapExactly(); } },
        { "write acknowledgement", 0x03, 1000, [&] { return writeSettingsAcknowledged (0x02); } },
        { "live-word acknowledgement", 0x13, 160, [&] {
              return usb.sendLiveWord (0x00050113) == 0 ? Outcome::exact : Outcome::failed;
          } },
        { "connect, application identify first", 0x00, 1000, [&] { return connectExactly (true); } },
        { "connect, bootloader identify first", 0x00, 1000, [&] { return connectExactly (false); } },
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
        { "30 s", [] (int) { return 30000; } },
        { "45 s", [] (int) { return 45000; } },
        { "never", [] (int) { return -1; } },
    };

    enum class Next { read, write, liveRead };
    const std::pair<Next, const char*> nexts[] = { { Next::read, "another read" }, { Next::write, "a write" },
                                                  { Next::liveRead, "the live read" } };

    // a pedal that pads with zeros, and one that leaves what its buffer held and reports its application as
    // mode 2; one that answers at once, and one that takes a few ms a request (with the plainest and the
    // most padded pedal: each pair of them is met in a run)
    for (const int replyDelay : { 0, 3 })
    for (const bool filler : { false, true })
    for (const bool fixedSize : { false, true })
    if (replyDelay == 0 || filler == fixedSize)
    for (const auto& kind : kinds)
        for (const auto& lateness : latenesses)
            for (const auto& [next, nextName] : nexts)
            {
                SCOPED_TRACE (std::string (kind.name) + ", " + lateness.name + ", then " + nextName
                              + (fixedSize ? ", 64-byte reports" : "") + (filler ? ", filler and mode 2" : "")
                              + (replyDelay > 0 ? ", replies a few ms apart" : ""));
                pedal.setReplyDelay (replyDelay);
                pedal.setLineModel (replyDelay > 0);
                pedal.setFixedReportSize (fixedSize);
                pedal.setReplyFiller (filler ? 0xA5 : 0x00);
                pedal.applicationModeByte = filler ? 2 : 0;
                pedal.clearFaults();
                pedal.clearLog();
                const auto eventsBefore = pedal.emittedEvents().size();
                const auto wordsBefore = pedal.liveWords.size();

                auto lateFirst = late (kind.command, lateness.delay (kind.waitMs));
                // the application's identify (the bootloader's, all zeros, goes unanswered by it)
                lateFirst.when = [] (const std::vector<uint8_t>& r) { return r[0] != 0x00; };
                pedal.addFault (lateFirst);
                Outcome first = Outcome::failed;
                withLinkLinesCaptured ([&] { first = kind.run(); });
                if (lateness.delay (kind.waitMs) >= 0 && lateness.delay (kind.waitMs) < kind.waitMs)
                    EXPECT_EQ (first, Outcome::exact);

                pedal.queueLiveEvent (19, 0x40, 0x01); // the pedal's tempo, while the reply is on its way
                std::vector<Event> events;
                withLinkLinesCaptured ([&] {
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

                    // the user's next tries work, without a new connection (an identify never
                    // answered is given up after the longest delay a reply can have)
                    EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (40); }, events), Outcome::exact);
                    EXPECT_EQ (tryUntilDone ([&] { return writeSettingsAcknowledged (0x03); }, events), Outcome::exact);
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
                withLinkLinesCaptured ([&] { liveEvents(); });

                // and the user's Connect works, at the latest at the second try
                int connectTries = 0;
                withLinkLinesCaptured ([&] {
                    while (connectTries < 2 && connectExactly (connectTries % 2 == 1) != Outcome::exact)
                        ++connectTries;
                });
                EXPECT_LT (connectTries, 2) << "Connect failed twice";
                for (const auto& v : pedal.violations())
                    ADD_FAILURE() << "protocol violation: " << v;
                pedal.clearLog();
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
        withLinkLinesCaptured ([&] { r = usb.bootStamp (0x16, 0x02); });
        EXPECT_EQ (r, delay >= 0 && delay < 500 ? 0 : -1);

        // a refused stamp next: a late acceptance must not stand for its answer
        auto refuse = fault (SimFault::refuse, 0x01);
        refuse.status = 0xFF;
        pedal.addFault (refuse);
        withLinkLinesCaptured ([&] { r = usb.bootStamp (0x17, 0x00); });
        EXPECT_NE (r, 0);

        // and the next tries, a second apart, get their own answers
        pedal.clearFaults();
        withLinkLinesCaptured ([&] {
            for (int attempt = 0; attempt < 8 && (r = usb.bootStamp (0x18, 0x01)) != 0; ++attempt)
                liveReadFor (1000);
        });
        EXPECT_EQ (r, 0);
        const std::pair<uint8_t, uint8_t> stamp { 0x18, 0x01 };
        EXPECT_EQ (pedal.versionStamp, stamp);
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
        pedal.clearLog();
        withLinkLinesCaptured ([&] { uint8_t b[12]; for (int i = 0; i < 100 && pedal.pendingReports() > 0; ++i) usb.readLiveReport (b, 12, 100); });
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
    withLinkLinesCaptured ([&] { r = usb.readPreset (20, record, 1); });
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
    pedal.setDeviceTiming (3);
    pedal.addFault (fault (SimFault::badCrc, 0x02, 2));
    uint8_t settings[25];
    withLinkLinesCaptured ([&] { EXPECT_EQ (usb.readGlobalSettings (settings), 0); });
    auto log = pedal.requests();
    // after the three requests a probe settles what the sends asked again may still owe, and a MIDI map
    // chunk's read proves the read in step: it is not made again
    std::vector<int> sent;
    for (const auto& request : log)
        sent.push_back (request.command());
    ASSERT_EQ (sent, (std::vector<int> { 0x02, 0x02, 0x02, 0x00, 0x04 }));
    for (size_t i = 0; i < 3; ++i)
    {
        // the pedal answers each request 3 ms after it
        EXPECT_EQ (log[i].atMs, log[0].atMs + 3 * (int64_t) i) << "sent again at once after a bad reply";
        EXPECT_EQ (log[i].readTimeouts, std::vector<int> { 1000 });
    }

    pedal.clearLog();
    for (int command : { 0x13, 0x14, 0x15 })
        pedal.addFault (fault (SimFault::noReply, command));
    const auto start = pedal.nowMs();
    std::vector<int64_t> costs;
    withLinkLinesCaptured ([&] {
        for (uint32_t word : { 0x00000113u, 0x00000114u, 0x00000115u })
        {
            const auto t = pedal.nowMs();
            EXPECT_EQ (usb.sendLiveWord (word), -1);
            costs.push_back (pedal.nowMs() - t);
        }
    });
    // (after the first, the identify in front of each word costs its reply's 3 ms)
    EXPECT_EQ (costs, (std::vector<int64_t> { 160, 163, 163 }));
    EXPECT_EQ (pedal.nowMs() - start, 486);
    EXPECT_EQ (pedal.liveWords, (std::vector<uint32_t> { 0x00000113, 0x00000114, 0x00000115 }));

    // each word: written, then read four times for 40 ms; the identify in front of a word
    // (the link's way back in step after the unanswered one) is answered at once; the first
    // goes at once: the settings read ended proven in step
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
    withLinkLinesCaptured ([&] { EXPECT_EQ (usb.writeSettingsBlock (block.data()), 0); });
}

// While a transaction holds the bus, the events it takes off the queue are kept
// for the live read up to a bound; beyond it the oldest go, never the newest.
TEST_F (LateReply, HeldEventsBeyondTheBoundDropTheOldest)
{
    const size_t extra = 3;
    const size_t total = QZ_usbController::maxHeldReports + extra;
    // the whole burst has arrived: none of it still on the line
    pedal.setLineModel (false);
    pedal.queueEventBurst ((int) total);

    uint8_t record[96];
    std::string out;
    out = withLinkLinesCaptured ([&] { EXPECT_EQ (usb.readPreset (1, record, 1), 0); });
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
    withLinkLinesCaptured ([&] {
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
    withLinkLinesCaptured ([&] { EXPECT_EQ (usb.sendLiveWord (0x00000213), -1); });
    pedal.addFault (fault (SimFault::noReply, 0x03));
    withLinkLinesCaptured ([&] { EXPECT_EQ (usb.writeSettingsBlock (block.data()), -1); });

    EXPECT_EQ (liveEvents(), pedal.emittedEvents());
}

// An identify reply is 64 bytes with zeros behind its check, so it passes the check of a preset,
// MIDI or settings reply: one owed must never be read for another request, whichever identify
// learnt the pedal, and across a reconnect or a replug.
TEST_F (LateReply, AnOwedIdentifyReplyIsNeverTakenForPresetData)
{
    struct Case
    {
        const char* name;
        std::function<void()> before; // what happens before the connect
    };
    const Case cases[] = {
        { "as connected", [] {} },
        { "after a reconnect while a reply is owed", [&] {
              pedal.addFault (late (0x06, 2500));
              uint8_t record[96];
              withLinkLinesCaptured ([&] { usb.readPreset (3, record, 1); });
              ASSERT_EQ (usb.open(), 0);
          } },
        { "after a replug while a reply is owed", [&] {
              pedal.addFault (late (0x06, 2500));
              uint8_t record[96];
              withLinkLinesCaptured ([&] { usb.readPreset (3, record, 1); });
              pedal.unplug();
              pedal.plugIn();
              ASSERT_EQ (usb.open(), 0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pedal.clearFaults();
        pedal.clearLog();
        c.before();
        // the connect after the update panel's Cancel: the application's identify first, its reply 1.5 s late
        auto lateIdentify = late (0x00, 1500);
        lateIdentify.when = [] (const std::vector<uint8_t>& r) { return r[0] == 0x3F; };
        pedal.addFault (lateIdentify);
        ASSERT_EQ (usb.open(), 0);
        int identified = 0;
        withLinkLinesCaptured ([&] {
            identified = usb.getPedalInfo();
            if (identified <= 0)
                identified = usb.getBootloaderInfo();
        });
        ASSERT_EQ (identified, 64);
        EXPECT_FALSE (PedalInfo_t::fromReply (usb.ioBuffer).isBootloader());

        // a reply 3 s late; then the user reads presets 7, 8 and 9 one after the other
        pedal.addFault (late (0x06, 3000));
        std::vector<Event> events;
        withLinkLinesCaptured ([&] {
            for (int preset : { 7, 8, 9 })
                readPresetExactly (preset);
            pedal.clearFaults();
            for (int preset : { 7, 8, 9 })
                EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (preset); }, events), Outcome::exact);
        });
        EXPECT_TRUE (pedal.violations().empty());
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
        pedal.clearLog();
        withLinkLinesCaptured ([&] { liveEvents(); });
    }
}

// A reply cut short and then the whole reply, late: the link is out of step at the short one,
// so the late reply is never read for the next request.
TEST_F (LateReply, ATooShortReplyFollowedByTheRealOneLate)
{
    for (const int delay : { 600, 2500 })
    {
        SCOPED_TRACE (delay);
        pedal.clearLog();
        auto cut = fault (SimFault::shortThenLateReply, 0x06);
        cut.bytes = 20;
        cut.delayMs = delay;
        pedal.addFault (cut);
        std::vector<Event> events;
        withLinkLinesCaptured ([&] {
            EXPECT_EQ (readPresetExactly (5), Outcome::failed);
            readPresetExactly (6);
            EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (6); }, events), Outcome::exact);
        });
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
    }
}

// After a reply 30 s late the link finds its way back once (one identify, then what is queued),
// instead of a failed one-second wait for every second of the delay; the window never waits long.
TEST_F (LateReply, ALongStallCostsOneWayBack)
{
    pedal.addFault (late (0x06, 30000));
    std::vector<int64_t> waits;   // the pedal's time each user action held the caller
    std::vector<Event> events;
    Outcome read = Outcome::failed;
    withLinkLinesCaptured ([&] {
        for (int attempt = 0; attempt < 60 && read == Outcome::failed; ++attempt)
        {
            const auto start = pedal.nowMs();
            read = readPresetExactly (11);
            waits.push_back (pedal.nowMs() - start);
            if (read == Outcome::failed)
                liveReadFor (1000);
        }
    });
    ASSERT_EQ (read, Outcome::exact);
    const auto longWaits = std::count_if (waits.begin(), waits.end(), [] (int64_t w) { return w >= 1000; });
    EXPECT_LE (longWaits, 2) << "one wait for the reply, one for the identify";
    // an identify unanswered for a reply's time-out is asked again (its reply may be lost), at
    // most once an attempt, and without a long wait (above)
    EXPECT_LE (pedal.requestsWithCommand (0x00).size(), waits.size());
    EXPECT_GE (waits.size(), 27u);   // the pedal really was 30 s late
}

// Live words while an earlier acknowledgement is owed: the pedal ends at the value the editor
// shows (the newest per parameter goes once the link is in step), no word holds the caller longer
// than today's 160 ms, and the user reads what happened in the log pane.
TEST_F (LateReply, LiveWordsWhileAReplyIsOwedReachThePedal)
{
    std::vector<juce::String> notices;
    int wordsCanGo = 0;
    usb.onNotice = [&] (const juce::String& text) { notices.push_back (text); };
    usb.onWordsCanGo = [&] { ++wordsCanGo; };

    pedal.addFault (late (0x13, 2100));
    std::vector<int64_t> costs;
    withLinkLinesCaptured ([&] {
        EXPECT_EQ (usb.sendLiveWord (0x00000113), -1);
        for (uint32_t value = 1; value <= 6; ++value)
        {
            const auto start = pedal.nowMs();
            EXPECT_NE (usb.sendLiveWord (0x00000113 | (value << 16)), -1);
            costs.push_back (pedal.nowMs() - start);
            liveReadFor (100);   // the user drags on
        }
        usb.sendLiveWord (0x00020114);   // another parameter
    });
    for (const auto cost : costs)
        EXPECT_LE (cost, 160);
    EXPECT_EQ (notices.size(), 1u);

    // the live read drains what is owed; the owner is told to send the kept words
    withLinkLinesCaptured ([&] {
        for (int i = 0; i < 40 && usb.keptLiveWords() > 0; ++i)
        {
            liveReadFor (250);
            if (wordsCanGo > 0)
                usb.sendKeptLiveWords();
        }
    });
    EXPECT_GT (wordsCanGo, 0);
    EXPECT_EQ (usb.keptLiveWords(), 0u);
    ASSERT_GE (pedal.liveWords.size(), 2u);
    std::vector<uint32_t> last13;
    for (auto w : pedal.liveWords)
        if ((w & 0xFFFF) == 0x0113)
            last13.push_back (w);
    EXPECT_EQ (last13.back(), 0x00060113u) << "the pedal holds the value the editor shows";
    EXPECT_EQ (pedal.liveWords.back(), 0x00020114u);
    EXPECT_LE (pedal.liveWords.size(), 4u) << "only the newest value of each parameter";
    ASSERT_EQ (notices.size(), 2u);
    EXPECT_TRUE (notices[1].contains ("sent"));
    for (const auto& v : pedal.violations())
        ADD_FAILURE() << "protocol violation: " << v;

    // when they can no longer reach the pedal, the user is told
    pedal.clearLog();
    notices.clear();
    pedal.addFault (late (0x13, 5000));
    withLinkLinesCaptured ([&] {
        usb.sendLiveWord (0x00070113);
        EXPECT_EQ (usb.sendLiveWord (0x00080113), 1);
        pedal.unplug();
        pedal.plugIn();
        ASSERT_EQ (usb.open(), 0);
    });
    EXPECT_EQ (usb.keptLiveWords(), 0u);
    ASSERT_EQ (notices.size(), 2u);
    EXPECT_TRUE (notices[1].contains ("did not reach the pedal"));
}

// One identify reply spoilt or lost, in either connect order: the next Connect succeeds, without
// an unplug; a reply with a bad check is asked for again, in both orders.
TEST_F (LateReply, OneSpoiltOrLostIdentifyReplyNeverLocksTheUserOut)
{
    struct Spoil
    {
        const char* name;
        std::function<void (bool applicationFirst)> run;
    };
    const Spoil spoils[] = {
        { "step probe never answered", [&] (bool) {
              loseAReplyAndItsProbe();
              EXPECT_EQ (pedal.requestsWithCommand (0x00).size(), 1u) << "the probe";
          } },
        { "identify reply cut to 2 bytes", [&] (bool applicationFirst) {
              auto cut = fault (SimFault::shortReply, 0x00);
              cut.bytes = 2;
              cut.when = applicationIdentify;
              pedal.addFault (cut);
              connectExactly (applicationFirst);
          } },
        { "identify reply with a bad check", [&] (bool applicationFirst) {
              auto bad = fault (SimFault::badCrc, 0x00);
              bad.when = applicationIdentify;
              pedal.addFault (bad);
              EXPECT_EQ (connectExactly (applicationFirst), Outcome::exact) << "asked for again";
          } },
    };

    for (const int replyDelay : { 0, 3 })
    for (const bool applicationFirst : { true, false })
        for (const auto& spoil : spoils)
        {
            SCOPED_TRACE (std::string (spoil.name) + (applicationFirst ? ", application identify first"
                                                                       : ", bootloader identify first")
                          + (replyDelay > 0 ? ", replies a few ms apart" : ""));
            pedal.setReplyDelay (replyDelay);
            pedal.setLineModel (replyDelay > 0);
            pedal.unplug();
            pedal.plugIn();
            ASSERT_EQ (usb.open(), 0);
            ASSERT_EQ (usb.getPedalInfo(), 64);
            pedal.clearFaults();
            pedal.clearLog();

            withLinkLinesCaptured ([&] { spoil.run (applicationFirst); });
            pedal.clearFaults();
            liveReadFor (500);
            Outcome next = Outcome::failed;
            withLinkLinesCaptured ([&] { next = connectExactly (applicationFirst); });
            EXPECT_EQ (next, Outcome::exact) << "the next Connect";
            for (const auto& v : pedal.violations())
                ADD_FAILURE() << "protocol violation: " << v;
        }
}

// A pedal that leaves in its replies whatever its buffer held, or reports its application as mode 2:
// late replies are never taken for others' and the link gets back in step as with any other pedal.
TEST_F (LateReply, PedalsThatPadWithFillerOrReportAnotherApplicationMode)
{
    struct Variant
    {
        const char* name;
        uint8_t filler;
        uint8_t mode;
    };
    for (const auto& variant : { Variant { "filler", 0xA5, 0 }, Variant { "mode 2", 0, 2 }, Variant { "both", 0x5A, 2 } })
        for (const bool fixedSize : { false, true })
        {
            SCOPED_TRACE (std::string (variant.name) + (fixedSize ? ", 64-byte reports" : ""));
            pedal.setReplyFiller (variant.filler);
            pedal.setFixedReportSize (fixedSize);
            pedal.applicationModeByte = variant.mode;
            pedal.clearFaults();
            pedal.clearLog();
            for (const bool applicationFirst : { false, true })
            {
                Outcome connected = Outcome::failed;
                withLinkLinesCaptured ([&] { connected = connectExactly (applicationFirst); });
                ASSERT_EQ (connected, Outcome::exact);
            }

            // a reply 2.5 s late, then the user reads every 5 s for 60 s: each read its own data
            pedal.addFault (late (0x06, 2500));
            int good = 0;
            std::vector<Event> events;
            withLinkLinesCaptured ([&] {
                readPresetExactly (2);
                for (int i = 0; i < 12; ++i)
                {
                    events = liveReadFor (5000);
                    good += readPresetExactly (10 + i) == Outcome::exact ? 1 : 0;
                }
            });
            EXPECT_EQ (good, 12);
            for (const auto& v : pedal.violations())
                ADD_FAILURE() << "protocol violation: " << v;
        }
}

// Held words reach the pedal in their order, as one word after another in step would have left its
// edit buffer: an engine exchange (a toggle) keeps its place, two sub-indexes of one opcode are two
// parameters, and a drag's values of one parameter may merge.
TEST_F (LateReply, HeldWordsLeaveTheEditBufferAsWordsSentInStep)
{
    const std::vector<std::vector<uint32_t>> sequences = {
        { 0x00280115, 0x00000128, 0x00320115, 0x00000128 },            // dry 40, exchange, dry 50, exchange
        { 0x00280115, 0x00000128, 0x00320115 },
        { 0x00100115, 0x00200015, 0x00300115, 0x00400015 },            // two sub-indexes of one opcode
        { 0x01F40014, 0x00060114, 0x02580014 },                        // the time in ms and as a note
        { 0x00010113, 0x00020113, 0x00030113, 0x00000128, 0x00040113, 0x00050113 },
    };

    for (const auto& words : sequences)
    {
        SCOPED_TRACE (::testing::PrintToString (words));
        // the pedal in step: preset 3 read (and so selected), then one word after another
        auto inStepSim = std::make_shared<SimHidInterface>();
        QZ_usbController inStep { inStepSim };
        ASSERT_EQ (inStep.open(), 0);
        withLinkLinesCaptured ([&] {
            uint8_t record[96];
            ASSERT_EQ (inStep.readPreset (3, record, 1), 0);
            for (const auto w : words)
                ASSERT_EQ (inStep.sendLiveWord (w), 0);
        });
        pedal.editBuffer = SimPedal().editBuffer;   // the words of the sequence before are gone

        int wordsCanGo = 0;
        std::vector<juce::String> notices;
        usb.onWordsCanGo = [&] { ++wordsCanGo; };
        usb.onNotice = [&] (const juce::String& text) { notices.push_back (text); };
        pedal.clearLog();
        pedal.addFault (late (0x06, 2100));
        withLinkLinesCaptured ([&] {
            readPresetExactly (3);
            for (const auto w : words)
                EXPECT_EQ (usb.sendLiveWord (w), 1);
            for (int i = 0; i < 40 && usb.keptLiveWords() > 0; ++i)
            {
                liveReadFor (250);
                if (wordsCanGo > 0)
                    usb.sendKeptLiveWords();
            }
        });
        EXPECT_EQ (usb.keptLiveWords(), 0u);
        EXPECT_EQ (pedal.editBuffer, inStepSim->pedal().editBuffer);
        ASSERT_FALSE (notices.empty());
        EXPECT_TRUE (notices.back().contains ("sent"));
        usb.onWordsCanGo = nullptr;
        usb.onNotice = nullptr;
    }
}

// Out of step, a word copying or exchanging preset slots is refused at once, never held; in step
// with edits still held it goes behind them.
TEST_F (LateReply, PresetSlotWordsAreNeverHeld)
{
    pedal.addFault (late (0x06, 2100));
    withLinkLinesCaptured ([&] {
        readPresetExactly (3);
        EXPECT_EQ (usb.sendLiveWord (0x0205012A), -1);
        liveReadFor (3000);
        usb.sendKeptLiveWords();
    });
    EXPECT_EQ (usb.keptLiveWords(), 0u);
    for (const auto w : pedal.liveWords)
        EXPECT_NE (w & 0xFF, 0x2Au);

    // back in step with edits still held: it goes behind them, at once
    pedal.clearLog();
    pedal.addFault (late (0x06, 2100));
    withLinkLinesCaptured ([&] {
        readPresetExactly (3);
        EXPECT_EQ (usb.sendLiveWord (0x00010113), 1);
        liveReadFor (3000);
        EXPECT_EQ (usb.sendLiveWord (0x0205012A), 0);
    });
    EXPECT_EQ (pedal.liveWords, (std::vector<uint32_t> { 0x00010113, 0x0205012A }));
}

// While held words go and one's acknowledgement is late, the words behind it wait (the link is out
// of step again) and no line says they were sent; they go once it is back in step.
TEST_F (LateReply, HeldWordsWaitBehindALateAcknowledgement)
{
    std::vector<juce::String> notices;
    usb.onNotice = [&] (const juce::String& text) { notices.push_back (text); };
    pedal.addFault (late (0x06, 2100));
    withLinkLinesCaptured ([&] {
        readPresetExactly (3);
        for (const uint32_t w : { 0x00010113u, 0x00020114u, 0x00030115u })
            usb.sendLiveWord (w);
        liveReadFor (3000);
    });
    pedal.addFault (late (0x13, 2100));
    withLinkLinesCaptured ([&] { EXPECT_EQ (usb.sendKeptLiveWords(), 1); });
    EXPECT_EQ (pedal.liveWords, std::vector<uint32_t> { 0x00010113u });
    EXPECT_EQ (usb.keptLiveWords(), 2u);
    for (const auto& n : notices)
        EXPECT_FALSE (n.contains ("were sent")) << n;

    withLinkLinesCaptured ([&] {
        liveReadFor (3000);
        usb.sendKeptLiveWords();
    });
    EXPECT_EQ (pedal.liveWords, (std::vector<uint32_t> { 0x00010113u, 0x00020114u, 0x00030115u }));
    ASSERT_FALSE (notices.empty());
    EXPECT_TRUE (notices.back().contains ("sent"));
}

namespace
{
using Record = std::array<uint8_t, 96>;

/** What the editor shows. */
using EditorModel = InStepPedal;
} // namespace

// Held edits belong to the edit buffer they were made on. A request that replaces it (a preset sent
// whole, a preset picked and read, the pedal switching presets), early in a stall, at its end with the
// held edits about to go, or between two slices of them: the pedal's edit buffer ends as the editor
// shows it, with an edit made after it too, and no line says held edits were sent that were not.
TEST_F (LateReply, HeldEditsNeverLandOnTheNextPreset)
{
    pedal.presetReadSelects = true;
    Record library = SimPedal::defaultPreset (70);
    for (size_t i = 0; i < 82; ++i)
        library[i] = (uint8_t) (library[i] ^ 0x5A);

    enum class When { early, atTheEnd, betweenSlices };
    enum class Replace { presetSent, presetPicked, pedalSwitched };
    for (const auto when : { When::early, When::atTheEnd, When::betweenSlices })
    {
        for (const auto replace : { Replace::presetSent, Replace::presetPicked, Replace::pedalSwitched })
        {
            SCOPED_TRACE ("when " + std::to_string ((int) when) + ", replaced by " + std::to_string ((int) replace));
            EditorModel editor;
            {
                auto l = pedal.lock();
                pedal.editBuffer = pedal.presets[0];
                pedal.currentPreset = 0;
            }
            editor.show (pedal.presets[0]);
            std::vector<juce::String> notices;
            int wordsCanGo = 0;
            usb.onNotice = [&] (const juce::String& text) { notices.push_back (text); };
            usb.onWordsCanGo = [&] { ++wordsCanGo; };
            usb.editBufferRecord = [&] (uint8_t* out) { std::memcpy (out, editor.shows().data(), 96); };

            // the program: an edit goes to the editor's record and to the pedal; a preset read into the
            // editor that the stall held back goes again once the link is back, before the held edits
            struct Read { int preset = -1; int flag = 0; } waiting;
            auto edit = [&] (uint32_t word) {
                editor.edit (word);
                usb.sendLiveWord (word);
            };
            auto read = [&] (int preset, int flag) {
                uint8_t record[96];
                if (usb.readPreset (preset, record, flag) == 0)
                {
                    editor.show (SimPedal::defaultPreset (preset));
                    EXPECT_TRUE (std::equal (record, record + 96, pedal.presets[(size_t) preset].begin()));
                    waiting = {};
                }
                else if (usb.waitsForStep())
                {
                    waiting = { preset, flag };
                    usb.callWhenInStep();
                }
            };
            auto messageLoop = [&] {
                if (std::exchange (wordsCanGo, 0) == 0)
                    return;
                if (waiting.preset >= 0)
                    read (waiting.preset, waiting.flag);
                usb.sendKeptLiveWords();
            };

            size_t firstAfter = 0;
            withLinkLinesCaptured ([&] {
                pedal.addFault (late (0x13, 2100));
                edit (0x00010113);   // its acknowledgement is late: the edits after it are held
                for (uint32_t i = 0; i < (when == When::betweenSlices ? 20u : 2u); ++i)
                    edit (unmergedEditWord (i));
                if (when == When::early)
                    liveReadFor (200);
                else
                    liveReadFor (3000);   // the acknowledgement came: the held edits can go
                if (when == When::betweenSlices)
                {
                    ASSERT_GT (wordsCanGo, 0);
                    wordsCanGo = 0;
                    usb.sendKeptLiveWords();
                    ASSERT_GT (usb.keptLiveWords(), 0u) << "one slice went, the rest waits";
                }

                firstAfter = notices.size();
                switch (replace)
                {
                    case Replace::presetSent:
                        editor.show (library);
                        usb.writeEditBuffer (library.data());
                        break;
                    case Replace::presetPicked:
                        read (50, 1);
                        break;
                    case Replace::pedalSwitched:
                        pedal.changePresetOnPedal (40);
                        EXPECT_EQ (liveReadFor (100), (std::vector<Event> { { 21, 40, 0, 0 } }));
                        messageLoop();   // the held edits' turn on the message loop comes before the reload's
                        read (40, 0);
                        break;
                }
                edit (0x00330215);   // an edit after it

                for (int i = 0; i < 40 && (usb.keptLiveWords() > 0 || usb.editBufferKept() || waiting.preset >= 0); ++i)
                {
                    liveReadFor (250);
                    messageLoop();
                }
            });
            EXPECT_EQ (usb.keptLiveWords(), 0u);
            EXPECT_FALSE (usb.editBufferKept());
            EXPECT_EQ (waiting.preset, -1);
            EXPECT_EQ (pedal.editBuffer, editor.shows()) << "the pedal's edit buffer as the editor shows it";
            for (size_t i = firstAfter; i < notices.size(); ++i)
                EXPECT_FALSE (notices[i].contains ("held edits were sent")) << notices[i];
            ASSERT_GT (notices.size(), firstAfter);
            if (replace == Replace::presetSent && when == When::early)
                EXPECT_EQ (notices.back(), "The held preset and edits were sent to the pedal.");
            else
                EXPECT_TRUE (notices[firstAfter].contains ("dropped")) << notices[firstAfter];

            pedal.clearFaults();
            liveReadFor (3000);
            usb.onNotice = nullptr;
            usb.onWordsCanGo = nullptr;
            usb.editBufferRecord = nullptr;
        }
    }
}

// Many held words go a slice at a time, each call asking for the next from the message loop:
// no call holds the caller for more than a few words' exchanges.
TEST_F (LateReply, ManyHeldWordsGoInSlices)
{
    int wordsCanGo = 0;
    usb.onWordsCanGo = [&] { ++wordsCanGo; };
    pedal.addFault (late (0x06, 2100));
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < QZ_usbController::maxKeptWords; ++i)
        words.push_back (0x00000015u | ((i % 2) << 8) | ((i & 0x7F) << 16));   // two parameters in turn: none merge
    withLinkLinesCaptured ([&] {
        readPresetExactly (3);
        for (const auto w : words)
            usb.sendLiveWord (w);
        liveReadFor (3000);
    });
    ASSERT_EQ (usb.keptLiveWords(), QZ_usbController::maxKeptWords);
    ASSERT_GT (wordsCanGo, 0);

    int calls = 0;
    withLinkLinesCaptured ([&] {
        // each call sends at least one word: the bound is never reached while they move on
        for (; calls < 1000 && usb.keptLiveWords() > 0; ++calls)
        {
            const auto before = pedal.liveWords.size();
            const int canGoBefore = wordsCanGo;
            usb.sendKeptLiveWords();
            EXPECT_GE (pedal.liveWords.size() - before, (size_t) 1);
            EXPECT_LE (pedal.liveWords.size() - before, (size_t) QZ_usbController::keptWordsPerCall);
            if (usb.keptLiveWords() > 0)
                EXPECT_GT (wordsCanGo, canGoBefore) << "the rest is asked for";
        }
    });
    EXPECT_EQ (pedal.liveWords, words);
    EXPECT_GE (calls, (int) (QZ_usbController::maxKeptWords / QZ_usbController::keptWordsPerCall));
}

// A preset sent whole whose own acknowledgement is late: the pedal's buffer is part old, part new until
// the whole record goes again once the pedal answers; an edit made after it follows it.
TEST_F (LateReply, APresetSentWholeWhoseAcknowledgementIsLateGoesAgainWhole)
{
    EditorModel editor;
    Record library = SimPedal::defaultPreset (70);
    for (size_t i = 0; i < 82; ++i)
        library[i] = (uint8_t) (library[i] ^ 0x5A);
    int wordsCanGo = 0;
    usb.onWordsCanGo = [&] { ++wordsCanGo; };
    withLinkLinesCaptured ([&] {
        auto lateChunk = late (0x12, 2100);
        lateChunk.skip = 1;   // the second chunk's acknowledgement
        pedal.addFault (lateChunk);
        editor.show (library);
        EXPECT_EQ (usb.writeEditBuffer (library.data()), -1);
        editor.edit (0x00330215);
        EXPECT_EQ (usb.sendLiveWord (0x00330215), 1);
        for (int i = 0; i < 40 && (usb.keptLiveWords() > 0 || usb.editBufferKept()); ++i)
        {
            liveReadFor (250);
            if (std::exchange (wordsCanGo, 0) > 0)
                usb.sendKeptLiveWords();
        }
    });
    EXPECT_FALSE (usb.editBufferKept());
    EXPECT_EQ (pedal.editBuffer, editor.shows());
}

// Twenty thousand edits during a long hang: no more than maxKeptWords words are held, beyond them the
// editor's record goes as one edit-buffer write; the pedal ends as the editor shows it; and no call made
// with edits held holds the caller longer than keptCallLimitMs of the pedal's time, though the record's
// and a word's acknowledgements come late while they go (a word alone keeps its four reads of 40 ms).
TEST_F (LateReply, ThousandsOfHeldEditsStayBoundedAndNoCallHoldsTheCallerLong)
{
    EditorModel editor;
    int wordsCanGo = 0;
    std::vector<juce::String> notices;
    usb.onWordsCanGo = [&] { ++wordsCanGo; };
    usb.onNotice = [&] (const juce::String& text) { notices.push_back (text); };
    usb.editBufferRecord = [&] (uint8_t* out) { std::memcpy (out, editor.shows().data(), 96); };

    int64_t longest = 0;
    size_t mostKept = 0;
    auto heldCall = [&] (const std::function<void()>& call) {
        const auto start = pedal.nowMs();
        call();
        longest = std::max (longest, pedal.nowMs() - start);
        mostKept = std::max (mostKept, usb.keptLiveWords());
    };
    withLinkLinesCaptured ([&] {
        pedal.addFault (late (0x06, 35000));
        EXPECT_EQ (readPresetExactly (3), Outcome::failed);
        for (uint32_t i = 0; i < 20000; ++i)
        {
            // wet and dry of both engines, now and then an engine exchange
            const uint32_t word = i % 997 == 996 ? 0x00000128u
                                                 : ((i % 4 < 2 ? 0x15u : 0x1Du) | ((i % 2) << 8) | (((i * 7) & 0x7F) << 16));
            editor.edit (word);
            if (i == 0)
                usb.sendLiveWord (word);
            else
                heldCall ([&] { EXPECT_EQ (usb.sendLiveWord (word), 1); });
            if (i % 1000 == 999)
                liveReadFor (1500);   // the hang goes on: 30 s in all
        }
        EXPECT_LE (mostKept, QZ_usbController::maxKeptWords);
        EXPECT_TRUE (usb.editBufferKept());

        pedal.addFault (late (0x12, 300));
        pedal.addFault (late (0x15, 300));
        liveReadFor (6000);   // the pedal answers again
        for (int i = 0; i < 400 && (usb.keptLiveWords() > 0 || usb.editBufferKept()); ++i)
        {
            if (std::exchange (wordsCanGo, 0) > 0)
                heldCall ([&] { usb.sendKeptLiveWords(); });
            liveReadFor (100);
        }
    });
    EXPECT_EQ (usb.keptLiveWords(), 0u);
    EXPECT_FALSE (usb.editBufferKept());
    EXPECT_EQ (pedal.editBuffer, editor.shows()) << "the pedal's edit buffer as the editor shows it";
    EXPECT_LE (longest, QZ_usbController::keptCallLimitMs) << "the pedal's time one call held the caller";
    EXPECT_LE (pedal.liveWords.size(), QZ_usbController::maxKeptWords + 2) << "the edits went as a record, not as their history";
    EXPECT_LE (pedal.requestsWithCommand (0x12).size(), 6u);
    ASSERT_FALSE (notices.empty());
    EXPECT_EQ (notices.back(), "The held edits were sent to the pedal.");
}

// What the log pane says: a word for a pedal that is gone is not held as late; words held for an
// application that restarts into its bootloader go with it without an alarm; a word that cannot be
// written while held words go takes those behind it, and the user is told.
TEST_F (LateReply, NoticesSayWhatHappenedToTheEdits)
{
    std::vector<juce::String> notices;
    int wordsCanGo = 0;
    usb.onNotice = [&] (const juce::String& text) { notices.push_back (text); };
    usb.onWordsCanGo = [&] { ++wordsCanGo; };
    auto outOfStep = [&] {
        pedal.addFault (late (0x06, 2100));
        withLinkLinesCaptured ([&] { readPresetExactly (3); });
    };
    // words sent while a reply is owed, held until the link is back in step
    auto holdWords = [&] (const std::vector<uint32_t>& words) {
        notices.clear();
        outOfStep();
        withLinkLinesCaptured ([&] {
            for (const auto w : words)
                usb.sendLiveWord (w);
            liveReadFor (3000);
        });
    };
    auto connectAgain = [&] {
        ASSERT_EQ (usb.open(), 0);
        withLinkLinesCaptured ([&] { ASSERT_EQ (usb.getPedalInfo(), 64); });
    };

    {
        SCOPED_TRACE ("unplugged while out of step");
        outOfStep();
        pedal.unplug();
        withLinkLinesCaptured ([&] { EXPECT_EQ (usb.sendLiveWord (0x00010113), -1); });
        EXPECT_EQ (usb.keptLiveWords(), 0u);
        ASSERT_EQ (notices.size(), 1u);
        EXPECT_FALSE (notices[0].contains ("late"));
        EXPECT_TRUE (notices[0].contains ("check the USB connection"));
        pedal.plugIn();
        connectAgain();
    }
    {
        SCOPED_TRACE ("the update starts");
        holdWords ({ 0x00010113u });
        ASSERT_GT (wordsCanGo, 0);
        withLinkLinesCaptured ([&] {
            EXPECT_EQ (usb.sendRebootRequest(), 12);
            pedal.setMode (SimMode::bootloader);
            usb.sendKeptLiveWords();
        });
        EXPECT_EQ (notices.size(), 1u) << "only the line that edits are held";
        pedal.setMode (SimMode::application);
        connectAgain();
    }
    // a held word that cannot be written: the words from it on are dropped, and the line counts them
    struct FailedWrite { const char* trace; uint8_t failingOpcode; uint32_t lastWordSent; const char* notice; };
    for (const auto& c : { FailedWrite { "a write fails while held words go", 0x14, 0x00010113u,
                                         "2 held edit(s) did not reach the pedal: check the USB connection." },
                           FailedWrite { "the last held edit cannot be written", 0x15, 0x00020114u,
                                         "1 held edit(s) did not reach the pedal: check the USB connection." } })
    {
        SCOPED_TRACE (c.trace);
        holdWords ({ 0x00010113u, 0x00020114u, 0x00030115u });
        pedal.addFault (fault (SimFault::writeError, c.failingOpcode, 4));
        withLinkLinesCaptured ([&] { usb.sendKeptLiveWords(); });
        EXPECT_EQ (usb.keptLiveWords(), 0u);
        EXPECT_EQ (pedal.liveWords.back(), c.lastWordSent);
        ASSERT_GE (notices.size(), 2u);
        EXPECT_EQ (notices.back(), c.notice);
        for (const auto& n : notices)
            EXPECT_FALSE (n.contains ("were sent")) << n;
    }
}

// The edit whose own send brings the link back in step goes behind the edits held before it: on
// the same parameter the pedal ends on the newest value.
TEST_F (LateReply, AnEditThatBringsTheLinkBackGoesBehindTheHeldOnes)
{
    withLinkLinesCaptured ([&] {
        pedal.addFault (late (0x06, 2100));
        readPresetExactly (3);
        EXPECT_EQ (usb.sendLiveWord (0x00010115), 1);
        EXPECT_EQ (usb.sendLiveWord (0x00200116), 1);
        liveReadFor (3000);   // the reply came; the held edits have not gone yet
        EXPECT_EQ (usb.sendLiveWord (0x00020115), 0);   // its step probe brings the link back
    });
    EXPECT_EQ (pedal.liveWords, (std::vector<uint32_t> { 0x00010115, 0x00200116, 0x00020115 }));
}

// The narrow ways a reply could pass for another's: a preset chunk shaped like an identify reply,
// late; an identify answered after the longest delay while a later probe's reply is on its way.
TEST_F (LateReply, RepliesThatLookLikeAnotherKindGetExactDataOrFail)
{
    {
        SCOPED_TRACE ("a preset chunk shaped like an identify reply, 1.5 s late");
        auto& record = pedal.presets[21];
        for (int i = 0; i < 10; ++i)
            record[(size_t) i] = (uint8_t) (0x30 + i);
        record[0] = 0;
        LinkFraming::appendCrc (record.data(), 10);
        std::fill (record.begin() + 12, record.begin() + 32, 0);
        pedal.addFault (late (0x06, 1500));
        std::vector<Event> events;
        withLinkLinesCaptured ([&] {
            EXPECT_EQ (readPresetExactly (21), Outcome::failed);
            EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (21); }, events), Outcome::exact);
        });
    }
    {
        SCOPED_TRACE ("an identify answered after 45 s");
        pedal.clearLog();
        pedal.addFault (late (0x06, 2000));
        auto slowProbe = late (0x00, 45000);
        slowProbe.when = applicationIdentify;
        pedal.addFault (slowProbe);
        std::vector<Event> events;
        withLinkLinesCaptured ([&] {
            readPresetExactly (7);
            for (int i = 0; i < 60; ++i)
            {
                readPresetExactly (8);
                liveReadFor (1000);
            }
            EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (9); }, events), Outcome::exact);
        });
    }
}

// What is owed is kept as it is owed: an identify reply in one mode ends what the other owed; two
// identify replies owed are both awaited; a spoilt identify reply pays its debt; a reopen on a live,
// quiet handle keeps what is owed and drops the events held from the old one.
TEST_F (LateReply, OwedRepliesAreKeptAsThePedalOwesThem)
{
    std::vector<Event> events;
    // the user reads count presets from first on, a pause between, then preset last until it comes
    auto readOnUntilExact = [&] (int first, int count, int pauseMs, int last) {
        for (int i = 0; i < count; ++i)
        {
            readPresetExactly (first + i);
            liveReadFor (pauseMs);
        }
        EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (last); }, events), Outcome::exact);
    };
    {
        SCOPED_TRACE ("the bootloader's identify unanswered, the application's answered");
        withLinkLinesCaptured ([&] { ASSERT_EQ (connectExactly (false), Outcome::exact); });
        withLinkLinesCaptured ([&] { EXPECT_EQ (readPresetExactly (12), Outcome::exact) << "at once, not 40 s later"; });
    }
    {
        SCOPED_TRACE ("two identify replies owed");
        pedal.clearLog();
        auto slow = late (0x00, 2500, 2);
        slow.when = applicationIdentify;
        pedal.addFault (slow);
        withLinkLinesCaptured ([&] {
            EXPECT_LT (usb.getPedalInfo(), 0);
            liveReadFor (300);
            usb.getPedalInfo();
            liveReadFor (1000);
            readOnUntilExact (13, 8, 300, 30);
        });
    }
    {
        SCOPED_TRACE ("the probe's reply fails its check");
        pedal.clearLog();
        pedal.addFault (late (0x06, 2000));
        auto bad = fault (SimFault::badCrc, 0x00);
        bad.when = applicationIdentify;
        pedal.addFault (bad);
        withLinkLinesCaptured ([&] {
            readPresetExactly (7);
            liveReadFor (2000);
            EXPECT_EQ (readPresetExactly (8), Outcome::failed);
            EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (9); }, events, 3), Outcome::exact)
                << "a new probe, not 40 s of failures";
        });
    }
    {
        SCOPED_TRACE ("a reopen while an identify reply is on its way");
        pedal.clearLog();
        auto slow = late (0x00, 2500);
        slow.when = applicationIdentify;
        pedal.addFault (slow);
        withLinkLinesCaptured ([&] {
            EXPECT_LT (usb.getPedalInfo(), 0);
            ASSERT_EQ (usb.open(), 0);
            readOnUntilExact (40, 6, 500, 50);
        });
    }
    {
        SCOPED_TRACE ("events held from the old handle");
        pedal.clearLog();
        auto between = fault (SimFault::eventBeforeReply, 0x06);
        between.count = 3;
        pedal.addFault (between);
        withLinkLinesCaptured ([&] { readPresetExactly (60); });
        ASSERT_GT (usb.heldLiveReports(), 0u);
        ASSERT_EQ (usb.open(), 0);
        EXPECT_EQ (usb.heldLiveReports(), 0u);
        uint8_t report[12];
        EXPECT_EQ (usb.readLiveReport (report, 12, 0), 0);
    }
    for (const auto& v : pedal.violations())
        ADD_FAILURE() << "protocol violation: " << v;
}

namespace
{
SimFaultRule unasked (SimFault kind, int command, int delayMs, int skip = 0)
{
    auto r = fault (kind, command, 1, skip);
    r.delayMs = delayMs;
    return r;
}
} // namespace

// Data whose bytes repeat the pedal's identify reply (a preset's heel and toe values spell it in chunk 2)
// is data like any other: awaited in step, a reply is its request's. A preset, the MIDI map, the settings
// block and a bootloader row carrying it read exactly, Connect reads the bank in both orders, also once
// back in step after a late reply.
TEST_F (LateReply, DataCarryingThePedalsIdentifyReadsExactly)
{
    for (const int replyDelay : { 0, 3 })
    {
        SCOPED_TRACE (replyDelay);
        pedal.setReplyDelay (replyDelay);
        pedal.setLineModel (replyDelay > 0);
        std::copy (identifyReply + 1, identifyReply + 13, pedal.presets[9].begin() + 64);
        std::copy (identifyReply + 1, identifyReply + 13, pedal.midiMap.begin() + 32);
        std::copy (identifyReply + 1, identifyReply + 13, pedal.settings.begin());
        std::vector<Event> events;
        withLinkLinesCaptured ([&] {
            EXPECT_EQ (readPresetExactly (9), Outcome::exact);
            EXPECT_EQ (readMidiMapExactly(), Outcome::exact);
            EXPECT_EQ (readSettingsExactly(), Outcome::exact);
            for (const bool applicationFirst : { true, false })
                EXPECT_EQ (connectExactly (applicationFirst), Outcome::exact) << "application first: " << applicationFirst;

            pedal.addFault (late (0x06, 2500));
            EXPECT_EQ (readPresetExactly (3), Outcome::failed);
            EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (9); }, events), Outcome::exact);
            EXPECT_EQ (readMidiMapExactly(), Outcome::exact);
        });
    }

    pedal.setMode (SimMode::bootloader);
    ASSERT_EQ (usb.open(), 0);
    ASSERT_EQ (usb.getBootloaderInfo(), 64);
    uint8_t bootIdentify[64];
    std::memcpy (bootIdentify, usb.ioBuffer, sizeof (bootIdentify));
    pedal.phase2.assign (4 * 64, 0xFF);
    std::copy (bootIdentify, bootIdentify + 13, pedal.phase2.begin() + 2 * 64);
    uint8_t row[64];
    withLinkLinesCaptured ([&] { EXPECT_EQ (usb.bootReadRow (2, row), 0); });
    EXPECT_TRUE (std::equal (row, row + 64, pedal.phase2.begin() + 2 * 64));
}

// One report more than the pedal owes, with a pedal that answers one request after the other: a stray
// report that passes no check right after a request, a reply sent twice, the Connect's own identify
// reply late and spoilt behind a late read. Every operation gives the pedal's own data or fails (never
// another request's data as a success) and the next tries work.
TEST_F (LateReply, AStrayOrRepeatedReportNeverGivesWrongData)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    auto connectBehindALateRead = [&] (int ownReplyDelayMs, bool applicationFirst) {
        pedal.addFault (late (0x06, 3000));
        readPresetExactly (3);
        readPresetExactly (4);
        auto spoiltLate = late (0x00, ownReplyDelayMs);
        spoiltLate.spoil = true;
        spoiltLate.when = applicationIdentify;
        pedal.addFault (spoiltLate);
        connectExactly (applicationFirst);
    };
    const Case cases[] = {
        { "a stray report right after chunk 0's request", [&] {
              pedal.addFault (unasked (SimFault::strayReport, 0x06, 0));
              readPresetExactly (4);
              readPresetExactly (5);
              readSettingsExactly();
          } },
        { "a stray report right after a settings request", [&] {
              pedal.addFault (unasked (SimFault::strayReport, 0x02, 0));
              readSettingsExactly();
              readPresetExactly (5);
          } },
        { "a stray report during the bulk read", [&] {
              pedal.addFault (unasked (SimFault::strayReport, 0x06, 0, 100));
              connectExactly (true);
          } },
        { "a request written short that the pedal answers all the same", [&] {
              auto cutShort = fault (SimFault::shortWrite, 0x06);
              cutShort.handled = true;
              pedal.addFault (cutShort);
              EXPECT_EQ (readPresetExactly (4), Outcome::failed);
              readPresetExactly (5);
              readMidiMapExactly();
          } },
        { "a settings reply sent twice, 10 ms apart", [&] {
              pedal.addFault (unasked (SimFault::duplicateReply, 0x02, 10));
              readSettingsExactly();
              readMidiMapExactly();
              readPresetExactly (6);
          } },
        { "an acknowledgement sent twice", [&] {
              pedal.addFault (unasked (SimFault::duplicateReply, 0x03, 1));
              writeSettingsAcknowledged (0x04);
              readPresetExactly (6);
          } },
        // the read's probe is answered behind the late reply, then paid by the Connect's identify reply
        // ... or the Connect's own, which comes 1.6 or 2.5 s late with its check spoilt
        { "the Connect's own identify reply 1.6 s late and spoilt, behind a late read and its probe",
          [&] { connectBehindALateRead (1600, true); } },
        { "the same, 2.5 s late", [&] { connectBehindALateRead (2500, true); } },
        { "the same, bootloader identify first", [&] { connectBehindALateRead (2500, false); } },
    };

    // a pedal that sends each report at its own length, and one that pads every report to 64 bytes
    // (a settings reply then passes a preset chunk's check: its count byte tells it apart)
    for (const bool fixedSize : { false, true })
    for (const int replyDelay : { 2, 6 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + ", replies " + std::to_string (replyDelay) + " ms apart"
                          + (fixedSize ? ", 64-byte reports" : ""));
            pedal.setFixedReportSize (fixedSize);
            pedal.setReplyDelay (replyDelay);
            pedal.setLineModel (replyDelay > 0);
            pedal.clearFaults();
            pedal.clearLog();
            std::vector<Event> events;
            withLinkLinesCaptured ([&] {
                c.run();
                pedal.clearFaults();
                EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (40); }, events), Outcome::exact);
                EXPECT_EQ (readSettingsExactly(), Outcome::exact);
                liveEvents();
                int connectTries = 0;
                while (connectTries < 2 && connectExactly (connectTries % 2 == 0) != Outcome::exact)
                    ++connectTries;
                EXPECT_LT (connectTries, 2) << "Connect failed twice";
            });
            for (const auto& v : pedal.violations())
                ADD_FAILURE() << "protocol violation: " << v;
        }
}

// The step probe's reply lost: the link asks again after a reply time-out, so a pedal that answers is
// back in step within seconds of answering, not after the longest delay a reply may have.
TEST_F (LateReply, ALostProbeReplyIsAskedForAgain)
{
    for (const int replyDelay : { 0, 3 })
    {
        SCOPED_TRACE (replyDelay);
        pedal.setReplyDelay (replyDelay);
        pedal.setLineModel (replyDelay > 0);
        pedal.clearFaults();
        std::vector<Event> events;
        withLinkLinesCaptured ([&] {
            loseAReplyAndItsProbe();
            const auto answersFrom = pedal.nowMs();
            EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (5); }, events), Outcome::exact);
            EXPECT_LE (pedal.nowMs() - answersFrom, 5000) << "back in step within 5 s";
        });
    }
}

// A reply cut to its first 12 bytes has a live event's length; its count byte tells it apart. It is
// never dispatched as an event, whichever request it answers, whoever reads it.
TEST_F (LateReply, AReplyCutToTwelveBytesIsNoLiveEvent)
{
    struct Kind
    {
        const char* name;
        int command;
        std::function<void()> run;
    };
    const Kind kinds[] = {
        { "identify", 0x00, [&] { usb.getPedalInfo(); } },
        { "preset chunk", 0x06, [&] { readPresetExactly (7); } },
        { "settings block", 0x02, [&] { readSettingsExactly(); } },
        { "MIDI chunk", 0x04, [&] { readMidiMapExactly(); } },
    };
    for (const bool thenWhole : { false, true })
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (std::string (kind.name) + (thenWhole ? ", the whole reply 2 s later" : ""));
            pedal.clearFaults();
            pedal.clearLog();
            const auto eventsBefore = pedal.emittedEvents().size();
            auto cut = fault (thenWhole ? SimFault::shortThenLateReply : SimFault::shortReply, kind.command);
            cut.bytes = 12;
            cut.delayMs = 2000;
            if (kind.command == 0x00)
                cut.when = applicationIdentify;
            pedal.addFault (cut);
            std::vector<Event> events;
            withLinkLinesCaptured ([&] {
                kind.run();
                pedal.queueLiveEvent (19, 0x40, 0x01);
                events = liveReadFor (3000);
                EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (40); }, events), Outcome::exact);
                const auto rest = liveEvents();
                events.insert (events.end(), rest.begin(), rest.end());
            });
            const auto emitted = pedal.emittedEvents();
            EXPECT_EQ (events, std::vector<Event> (emitted.begin() + (long) eventsBefore, emitted.end()));
            for (const auto& v : pedal.violations())
                ADD_FAILURE() << "protocol violation: " << v;
        }
}

// Waits are measured on the link's own clock, the one debts expire on: a pedal slow to hand over each
// report (in real time) still has its reply read within the time-out of its own time.
TEST_F (LateReply, WaitsAreMeasuredOnTheLinksOwnClock)
{
    auto before = fault (SimFault::eventBeforeReply, 0x06);
    before.count = 60;
    pedal.addFault (before);
    pedal.setReadLatency (std::chrono::milliseconds (20));
    Outcome read = Outcome::failed;
    withLinkLinesCaptured ([&] { read = readPresetExactly (2); });
    pedal.setReadLatency (std::chrono::microseconds (0));
    EXPECT_EQ (read, Outcome::exact);
    EXPECT_EQ (liveEvents().size(), 60u);
}

// Connect after what the last connection left behind: a live word's acknowledgement late on a quiet
// handle; another pedal plugged in after an unplug; the Connect's identify answered by an earlier
// identify's reply and its own never. Connect succeeds at once, and a request lost after it costs
// seconds, not 40.
TEST_F (LateReply, ConnectAfterWhatTheLastConnectionLeft)
{
    std::vector<Event> events;
    for (const bool applicationFirst : { true, false })
    {
        SCOPED_TRACE (applicationFirst ? "application identify first" : "bootloader identify first");
        pedal.clearFaults();
        pedal.addFault (late (0x13, 1500));
        withLinkLinesCaptured ([&] {
            EXPECT_NE (usb.sendLiveWord (0x00050113), 0);
            EXPECT_EQ (connectExactly (applicationFirst), Outcome::exact) << "a late acknowledgement";
        });
        withLinkLinesCaptured ([&] { liveEvents(); });
    }
    {
        SCOPED_TRACE ("the identify answered by an earlier one's reply, its own never");
        pedal.clearFaults();
        pedal.addFault (late (0x06, 2000));
        auto slowProbe = late (0x00, 1500);
        slowProbe.when = applicationIdentify;
        pedal.addFault (slowProbe);
        auto lostOwn = fault (SimFault::noReply, 0x00);
        lostOwn.when = applicationIdentify;
        pedal.addFault (lostOwn);
        withLinkLinesCaptured ([&] {
            EXPECT_EQ (readPresetExactly (3), Outcome::failed);
            EXPECT_EQ (readPresetExactly (4), Outcome::failed);
            EXPECT_EQ (connectExactly (true), Outcome::exact);
            pedal.addFault (fault (SimFault::noReply, 0x06));
            EXPECT_EQ (readPresetExactly (7), Outcome::failed);
            const auto lostAt = pedal.nowMs();
            EXPECT_EQ (tryUntilDone ([&] { return readPresetExactly (8); }, events), Outcome::exact);
            EXPECT_LE (pedal.nowMs() - lostAt, 5000);
        });
    }
    {
        SCOPED_TRACE ("another pedal plugged in after an unplug");
        pedal.clearFaults();
        pedal.addFault (late (0x06, 2000));
        withLinkLinesCaptured ([&] { readPresetExactly (3); });
        pedal.unplug();
        auto& other = sim->addPedal();
        other.pedalId = "CD5678";
        other.applicationModeByte = 2;
        for (int i = 0; i < 96; ++i)
            other.presets[(size_t) i] = SimPedal::defaultPreset ((i + 17) % 96);
        for (const bool applicationFirst : { true, false })
        {
            Outcome connected = Outcome::failed;
            withLinkLinesCaptured ([&] { connected = connectExactly (applicationFirst, other); });
            EXPECT_EQ (connected, Outcome::exact) << "application first: " << applicationFirst;
        }
    }
}

// Edits held behind a probe whose reply is lost go out within seconds while the user does nothing
// more: the live read asks the owner to send them, and the probe is asked again.
TEST_F (LateReply, HeldEditsBehindALostProbeGoWithinSeconds)
{
    int wordsCanGo = 0;
    usb.onWordsCanGo = [&] { ++wordsCanGo; };
    pedal.addFault (fault (SimFault::noReply, 0x06));
    auto lost = fault (SimFault::noReply, 0x00);
    lost.when = applicationIdentify;
    pedal.addFault (lost);
    withLinkLinesCaptured ([&] {
        EXPECT_EQ (readPresetExactly (3), Outcome::failed);
        EXPECT_EQ (usb.sendLiveWord (0x00010113), 1);
        const auto keptAt = pedal.nowMs();
        for (int i = 0; i < 400 && usb.keptLiveWords() > 0; ++i)
        {
            const int before = wordsCanGo;
            liveReadFor (250);
            if (wordsCanGo > before)
                usb.sendKeptLiveWords();
        }
        EXPECT_EQ (usb.keptLiveWords(), 0u);
        EXPECT_LE (pedal.nowMs() - keptAt, 5000) << "within 5 s, not after the 40 s a reply may take";
    });
    ASSERT_FALSE (pedal.liveWords.empty());
    EXPECT_EQ (pedal.liveWords.back(), 0x00010113u);
    usb.onWordsCanGo = nullptr;
}
