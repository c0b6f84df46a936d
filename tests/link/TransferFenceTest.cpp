// A reply the pedal sends twice, while the next request waits for a reply of the same kind, length and check,
// passes for that request's reply: every later reply is then one behind. No rule tells the copy apart, so
// every transfer of several requests ends with proof that its replies stayed in step; one that fails it
// never hands its data on (a read is made once more), and a write that fails it says the pedal may hold
// part of it.
#include "LinkTestFixture.h"

#include "link/PedalInfo_t.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace
{
void quietly (const std::function<void()>& action)
{
    // RIDORA_LINK_OUTPUT=1 shows the link's lines
    if (std::getenv ("RIDORA_LINK_OUTPUT") != nullptr)
        return action();
    testing::internal::CaptureStdout();
    action();
    testing::internal::GetCapturedStdout();
}

bool applicationIdentify (const std::vector<uint8_t>& r) { return r.size() > 1 && r[0] == 0x3F && r[1] == 0x00; }

/** What an operation gave: the pedal's own answer, a failure, or another request's answer as a success. */
struct Tally
{
    int exact = 0, failed = 0, wrong = 0;
};

std::array<uint8_t, 96> recordFilled (uint8_t seed)
{
    std::array<uint8_t, 96> r;
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = (uint8_t) (seed + 11 * i);
    return r;
}
} // namespace

class TransferFence : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        usb.busFree = 1;
        usb.onNotice = [this] (const juce::String& line) { notices.add (line); };
        ASSERT_EQ (usb.getPedalInfo(), 64);
        std::memcpy (identifyReply, usb.ioBuffer, sizeof (identifyReply));
        pedal.clearLog();
    }

    uint8_t identifyReply[64] = {};
    juce::StringArray notices;
    Tally tally;

    /** One operation: a success must carry (or leave on the pedal) exactly what the pedal holds. */
    bool note (bool succeeded, bool exact, const std::string& what)
    {
        if (! succeeded)
            ++tally.failed;
        else if (exact)
            ++tally.exact;
        else
        {
            ++tally.wrong;
            ADD_FAILURE() << what << ": another request's answer reported as success";
        }
        return succeeded && exact;
    }

    bool readBank()
    {
        std::vector<uint8_t> bank (9216, 0xEE);
        const bool ok = usb.readAllPresetChunks (bank.data()) == 0;
        return note (ok, bank == pedal.bank(), "the bulk read");
    }

    bool readPreset (int preset)
    {
        std::array<uint8_t, 96> out;
        out.fill (0xEE);
        const bool ok = usb.readPreset (preset, out.data(), 0) == 0;
        return note (ok, out == pedal.presets[(size_t) preset], "preset " + std::to_string (preset));
    }

    bool readMidiMap()
    {
        std::array<uint8_t, 128> out;
        out.fill (0xEE);
        const bool ok = usb.readMidiMap (out.data()) == 0;
        return note (ok, out == pedal.midiMap, "the MIDI map");
    }

    bool readSettings()
    {
        std::array<uint8_t, 25> out;
        out.fill (0xEE);
        const bool ok = usb.readGlobalSettings (out.data()) == 0;
        return note (ok, out == pedal.settings, "the settings");
    }

    bool writePreset (int slot, uint8_t seed)
    {
        const auto record = recordFilled (seed);
        const bool ok = usb.writePreset (slot, record.data()) == 0;
        return note (ok, pedal.presets[(size_t) slot] == record, "the preset write");
    }

    bool writeEditBuffer (uint8_t seed)
    {
        const auto record = recordFilled (seed);
        const bool ok = usb.writeEditBuffer (record.data()) == 0;
        return note (ok, pedal.editBuffer == record, "the edit-buffer write");
    }

    bool writeMidiMap (uint8_t seed)
    {
        std::array<uint8_t, 128> map;
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = (uint8_t) (seed + i);
        const bool ok = usb.writeMidiMap (map.data()) == 0;
        return note (ok, pedal.midiMap == map, "the MIDI map write");
    }

    bool writeSettings (uint8_t fill)
    {
        std::array<uint8_t, 25> block;
        block.fill (fill);
        const bool ok = usb.writeSettingsBlock (block.data()) == 0;
        return note (ok, pedal.settings == block, "the settings write");
    }

    bool writeBank (int shift)
    {
        std::vector<uint8_t> bank;
        for (int p = 0; p < 96; ++p)
        {
            const auto record = SimPedal::defaultPreset ((p + shift) % 96);
            bank.insert (bank.end(), record.begin(), record.end());
        }
        const bool ok = usb.writeAllPresets (bank.data()) == 0;
        return note (ok, pedal.bank() == bank, "the bank write");
    }

    /**
        The operation with the faults arranged, then again without them (twice at most): what it gave is added to
        all, and the second try must work.
    */
    void runThenAgain (const std::function<bool()>& run, Tally& all)
    {
        tally = {};
        bool again = false;
        quietly ([&] {
            run();
            pedal.clearFaults();
            again = run() || run();
        });
        // a report too many is taken for a reply before any rule can know: which request read it is not asked
        pedal.clearLog();
        EXPECT_TRUE (again) << "the same transfer failed twice after the faults";
        all.exact += tally.exact;
        all.failed += tally.failed;
        all.wrong += tally.wrong;
    }

    static void expectNoneWrong (const char* what, const Tally& all)
    {
        EXPECT_EQ (all.wrong, 0);
        std::printf ("[ %s ] %d operations exact, %d failed, %d wrong\n", what, all.exact, all.failed, all.wrong);
    }

    /** Connect as the program makes it: open, identify, the bulk read. */
    bool connect()
    {
        if (usb.open() != 0 || usb.getPedalInfo() <= 0)
            return false;
        return readBank();
    }
};

// Every reply kind that the request after it waits for in the same shape, sent twice: the copy 0 to 20 ms
// behind it or seconds later; the pedal answering at once or 2 or 5 ms a request, one after the other; with
// the line model and without; padded with zeros or with old buffer bytes. No operation reports another
// request's answer as a success, and Connect works by its second try afterwards.
TEST_F (TransferFence, ARepeatedReplyNeverGivesWrongDataAsSuccess)
{
    struct Kind
    {
        const char* name;
        int command;
        std::function<bool (const std::vector<uint8_t>&)> when;
        std::function<void()> run;
        std::function<void()> alsoArrange;
    };
    auto chunk = [] (int c, int p) {
        return [c, p] (const std::vector<uint8_t>& r) { return r.size() > 3 && r[2] == c && r[3] == p; };
    };
    auto anyRequest = [] (const std::vector<uint8_t>&) { return true; };
    const Kind kinds[] = {
        { "a preset chunk's reply in the bulk read", 0x06, chunk (0, 10), [&] { readBank(); } },
        { "a preset chunk's reply in a preset read", 0x06, chunk (1, 7), [&] { readPreset (7); readPreset (8); } },
        { "a preset read's last reply, then the MIDI map read", 0x06, chunk (2, 7),
          [&] { readPreset (7); readMidiMap(); } },
        { "a MIDI map chunk's reply", 0x04, [] (const std::vector<uint8_t>& r) { return r[2] == 1; },
          [&] { readMidiMap(); readMidiMap(); } },
        { "a settings reply", 0x02, anyRequest, [&] { readSettings(); readSettings(); } },
        { "the Connect's identify reply", 0x00, applicationIdentify, [&] {
              if (usb.getPedalInfo() == 64)
                  readBank();
          } },
        { "a preset write's acknowledgement", 0x07, [] (const std::vector<uint8_t>& r) { return r[2] == 0; },
          [&] { writePreset (12, 1); writePreset (13, 2); } },
        { "a MIDI map write's acknowledgement", 0x05, [] (const std::vector<uint8_t>& r) { return r[2] == 1; },
          [&] { writeMidiMap (3); writeMidiMap (4); } },
        { "an edit-buffer write's acknowledgement", 0x12, [] (const std::vector<uint8_t>& r) { return r[2] == 0; },
          [&] { writeEditBuffer (5); writeEditBuffer (6); } },
        { "a settings write's acknowledgement", 0x03, anyRequest, [&] { writeSettings (7); writeSettings (8); } },
        { "a bank write's acknowledgement, the next chunk refused once", 0x07, chunk (0, 10), [&] { writeBank (1); },
          [&] {
              auto refused = fault (SimFault::refuse, 0x07);
              refused.when = chunk (1, 10);
              pedal.addFault (refused);
          } },
    };

    Tally all;
    int cases = 0, connectsOnSecondTry = 0;
    // zero padding with and without the line model, old buffer bytes with it
    const std::pair<uint8_t, bool> paddingAndLine[] = { { 0x00, false }, { 0x00, true }, { 0xA5, true } };
    for (const auto& [padding, line] : paddingAndLine)
    for (const int replyDelay : { 0, 2, 5 })
    for (const int copyDelay : { 0, 3, 20, 2500 })
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (std::string (kind.name) + ", copy " + std::to_string (copyDelay) + " ms behind, replies "
                      + std::to_string (replyDelay) + " ms apart" + (line ? ", line model" : "")
                      + (padding != 0 ? ", old buffer bytes" : ", zero padding"));
        pedal.setFixedReportSize (true);
        pedal.setReplyFiller (padding);
        pedal.setReplyDelay (replyDelay);
        pedal.setLineModel (line);
        pedal.clearFaults();
        auto copy = fault (SimFault::duplicateReply, kind.command);
        copy.when = kind.when;
        copy.delayMs = copyDelay;
        pedal.addFault (copy);
        if (kind.alsoArrange)
            kind.alsoArrange();

        tally = {};
        int connectTries = 0;
        quietly ([&] {
            kind.run();
            pedal.clearFaults();
            while (connectTries < 2 && ! connect())
                ++connectTries;
        });
        EXPECT_LT (connectTries, 2) << "Connect failed twice";
        connectsOnSecondTry += connectTries == 1 ? 1 : 0;
        all.exact += tally.exact;
        all.failed += tally.failed;
        all.wrong += tally.wrong;
        ++cases;
        // the copy is taken for the next request's reply before any rule can know: the pedal's own
        // bookkeeping of which request read which reply is beside the point here
        pedal.clearLog();
    }
    EXPECT_EQ (all.wrong, 0);
    std::printf ("[ repeated replies ] %d cases: %d operations exact, %d failed, %d wrong; %d Connects needed a "
                 "second try\n", cases, all.exact, all.failed, all.wrong, connectsOnSecondTry);
}

// The bank write whose chunk 30 acknowledgement comes twice while chunk 31 is refused once: the copy passes
// for chunk 31's answer, so chunk 31 never reached the pedal. The write fails and the user is told that the
// pedal may hold part of it; the same holds for a preset and the MIDI map.
TEST_F (TransferFence, AWriteWhoseRepliesFellBehindFailsAndSaysThePedalMayHoldPartOfIt)
{
    struct Case
    {
        const char* name;
        int command;
        int chunkByte;   // request byte 2: the chunk; byte 3 the preset (preset writes)
        std::function<bool()> write;
    };
    const Case cases[] = {
        { "the bank write", 0x07, 0, [&] { return writeBank (3); } },
        { "a preset write", 0x07, 0, [&] { return writePreset (10, 9); } },
        { "the MIDI map write", 0x05, 0, [&] { return writeMidiMap (9); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pedal.setReplyDelay (3);
        pedal.setLineModel (true);
        pedal.clearFaults();
        auto copy = fault (SimFault::duplicateReply, c.command);
        copy.when = [c] (const std::vector<uint8_t>& r) { return r[2] == c.chunkByte && (c.command != 0x07 || r[3] == 10); };
        copy.delayMs = 1;
        pedal.addFault (copy);
        auto refused = fault (SimFault::refuse, c.command);
        refused.when = [c] (const std::vector<uint8_t>& r) { return r[2] == c.chunkByte + 1 && (c.command != 0x07 || r[3] == 10); };
        pedal.addFault (refused);
        notices.clear();
        tally = {};

        bool written = true;
        quietly ([&] { written = c.write(); });
        // the copy is taken for the next request's reply before any rule can know
        pedal.clearLog();
        EXPECT_FALSE (written);
        EXPECT_EQ (tally.wrong, 0);
        EXPECT_TRUE (notices.joinIntoString ("\n").contains ("the pedal may hold part of it")) << notices.joinIntoString ("\n");

        // the link finds its way back: the same write again goes through
        pedal.clearFaults();
        quietly ([&] { EXPECT_TRUE (c.write()); });
    }
}

// A record whose chunk is the pedal's identify reply in all 64 bytes (zero padding, an empty title, the
// heel and toe values spelling the pedal's id), read after a Connect whose own identify reply was lost:
// once the pedal answers, the next Connect (the second at most) reads the bank exactly.
TEST_F (TransferFence, ARecordSpellingTheIdentifyReplyNeverLocksThePedalOut)
{
    for (const int replyDelay : { 0, 3 })
    for (const int slot : { 0, 9 })
    {
        SCOPED_TRACE ("preset " + std::to_string (slot) + ", replies " + std::to_string (replyDelay) + " ms apart");
        pedal.setFixedReportSize (true);
        pedal.setReplyDelay (replyDelay);
        pedal.setLineModel (replyDelay > 0);
        pedal.presets = {};
        for (int p = 0; p < 96; ++p)
            pedal.presets[(size_t) p] = SimPedal::defaultPreset (p);
        auto& record = pedal.presets[(size_t) slot];
        std::fill (record.begin(), record.begin() + 32, 0);
        std::copy (identifyReply + 1, identifyReply + 33, record.begin());

        quietly ([&] {
            ASSERT_EQ (usb.open(), 0);
            auto lost = fault (SimFault::noReply, 0x00);
            lost.when = applicationIdentify;
            pedal.addFault (lost);
            EXPECT_LT (usb.getPedalInfo(), 0);
            ASSERT_EQ (usb.getPedalInfo(), 64);
            readBank();
            pedal.clearLog();
            int tries = 0;
            while (tries < 2 && ! connect())
                ++tries;
            EXPECT_LT (tries, 2) << "the pedal answers, yet Connect failed twice";
            // and it stays so
            EXPECT_TRUE (connect());
        });
        EXPECT_EQ (tally.wrong, 0);
    }
}

// A transfer that falls a reply behind (a reply sent twice, or a stray report taken for a spoilt reply and the
// request sent again) has its last reply arrive where the fence's own is awaited. When that last record spells
// the identify reply (zero padding, the pedal's id in its first bytes), it must not pass for the fence's answer:
// the fence asks for a reply no record can be.
TEST_F (TransferFence, ALastRecordSpellingTheIdentifyReplyIsNoFenceAnswer)
{
    struct Op
    {
        const char* name;
        int command;
        std::function<void()> spell;  // the transfer's last record spells the identify reply
        std::function<bool()> run;
    };
    auto spellInto = [this] (uint8_t* at) { std::copy (identifyReply + 1, identifyReply + 33, at); };
    const Op ops[] = {
        { "a preset read", 0x06, [&] { spellInto (pedal.presets[7].data() + 64); }, [&] { return readPreset (7); } },
        { "the MIDI map read", 0x04, [&] { spellInto (pedal.midiMap.data() + 96); }, [&] { return readMidiMap(); } },
        { "the bulk read", 0x06, [&] { spellInto (pedal.presets[95].data() + 64); }, [&] { return readBank(); } },
    };
    const SimFault faults[] = { SimFault::duplicateReply, SimFault::strayReport };
    Tally all;
    for (const auto& op : ops)
    for (const auto kind : faults)
    for (const int replyDelay : { 0, 3 })
    for (const bool line : { false, true })
    {
        SCOPED_TRACE (std::string (op.name) + (kind == SimFault::duplicateReply ? ", the first reply twice" : ", a stray")
                      + ", replies " + std::to_string (replyDelay) + " ms apart" + (line ? ", line model" : ""));
        pedal.setFixedReportSize (true);
        pedal.setReplyDelay (replyDelay);
        pedal.setLineModel (line);
        op.spell();
        pedal.clearFaults();
        auto f = fault (kind, op.command);
        f.delayMs = kind == SimFault::duplicateReply ? (replyDelay > 0 ? 1 : 0) : 0;
        pedal.addFault (f);
        runThenAgain (op.run, all);
    }
    expectNoneWrong ("last record spelling the identify reply", all);
}

// A reply sent twice, then a later reply of the same transfer spoilt (failing its check or cut short): the spoilt
// one is taken for the newest request's and that request asked again, whose two replies then both come. Two
// answers for one send's worth of spoilt reports is one report too many: the transfer is not proven (a read is
// made again), and never hands on a chunk that is another chunk's answer.
TEST_F (TransferFence, ARepeatedReplyThenASpoiltOneOfTheSameTransferGivesNoWrongData)
{
    struct Op
    {
        const char* name;
        int command;
        std::function<bool (const std::vector<uint8_t>&)> repeated, spoilt;
        std::function<bool()> run;
    };
    auto midiChunk = [] (int c) { return [c] (const std::vector<uint8_t>& r) { return r[2] == c; }; };
    auto presetChunk = [] (int c, int p) {
        return [c, p] (const std::vector<uint8_t>& r) { return r.size() > 3 && r[2] == c && r[3] == p; };
    };
    const Op ops[] = {
        { "the MIDI map read, chunk 1 spoilt", 0x04, midiChunk (0), midiChunk (1), [&] { return readMidiMap(); } },
        { "the MIDI map read, its last chunk spoilt", 0x04, midiChunk (0), midiChunk (3), [&] { return readMidiMap(); } },
        { "a preset read", 0x06, presetChunk (0, 7), presetChunk (1, 7), [&] { return readPreset (7); } },
        { "the bulk read", 0x06, presetChunk (0, 10), presetChunk (2, 10), [&] { return readBank(); } },
    };
    Tally all;
    for (const auto& op : ops)
    for (const bool cut : { false, true })
    for (const int copyDelay : { 0, 1, 3 })
    {
        SCOPED_TRACE (std::string (op.name) + (cut ? ", cut to 12 bytes" : ", failing its check") + ", the copy "
                      + std::to_string (copyDelay) + " ms behind");
        pedal.setDeviceTiming();
        pedal.clearFaults();
        auto copy = fault (SimFault::duplicateReply, op.command);
        copy.when = op.repeated;
        copy.delayMs = copyDelay;
        pedal.addFault (copy);
        auto spoilt = fault (cut ? SimFault::shortReply : SimFault::badCrc, op.command);
        spoilt.when = op.spoilt;
        spoilt.bytes = 12;
        pedal.addFault (spoilt);
        runThenAgain (op.run, all);
    }
    expectNoneWrong ("a repeated reply, then a spoilt one", all);
}

// The fence's own reply failing its check, cut to 12 bytes or 1.1 s late, after a transfer whose every reply
// came in its turn: the fence is asked again as a chunk read is, and the operation succeeds with the pedal's own
// data (a write says nothing of part of it). Only a report that proves the replies shifted fails a transfer.
TEST_F (TransferFence, TheFencesOwnReplySpoiltCutOrLateIsAskedAgain)
{
    struct Op
    {
        const char* name;
        int fenceCommand;
        std::function<bool()> run;
    };
    const Op ops[] = {
        { "the settings write", 0x02, [&] { return writeSettings (0x11); } },
        { "a preset write", 0x02, [&] { return writePreset (12, 0x21); } },
        { "the MIDI map write", 0x02, [&] { return writeMidiMap (0x31); } },
        { "the bank write", 0x02, [&] { return writeBank (5); } },
        { "the edit-buffer write", 0x02, [&] { return writeEditBuffer (0x41); } },
        { "the MIDI map read", 0x02, [&] { return readMidiMap(); } },
        { "a preset read", 0x02, [&] { return readPreset (9); } },
        { "the settings read", 0x04, [&] { return readSettings(); } },
    };
    enum class Spoil { check, cut, late };
    int succeeded = 0, runs = 0;
    for (const auto& op : ops)
    for (const auto spoil : { Spoil::check, Spoil::cut, Spoil::late })
    {
        SCOPED_TRACE (std::string (op.name) + (spoil == Spoil::check ? ", the fence's reply failing its check"
                                               : spoil == Spoil::cut ? ", the fence's reply cut to 12 bytes"
                                                                     : ", the fence's reply 1.1 s late"));
        pedal.setDeviceTiming();
        pedal.clearFaults();
        auto f = fault (spoil == Spoil::check ? SimFault::badCrc : spoil == Spoil::cut ? SimFault::shortReply
                                                                                        : SimFault::lateReply,
                        op.fenceCommand);
        f.bytes = 12;
        f.delayMs = 1100;
        pedal.addFault (f);
        notices.clear();
        tally = {};
        bool ok = false;
        quietly ([&] { ok = op.run(); });
        ++runs;
        succeeded += ok ? 1 : 0;
        EXPECT_TRUE (ok);
        EXPECT_EQ (tally.wrong, 0);
        EXPECT_FALSE (notices.joinIntoString ("\n").contains ("part of it")) << notices.joinIntoString ("\n");
        // and the link is in step for the next one
        pedal.clearFaults();
        quietly ([&] { EXPECT_TRUE (op.run()); });
        pedal.clearLog();
    }
    std::printf ("[ the fence's own reply spoilt ] %d of %d operations succeeded\n", succeeded, runs);
}

// A preset sent to the edit buffer whose acknowledgements fell out of step (one sent twice, the next chunk
// refused or not): the user is told the answers fell out of step, not that the pedal is late, and the preset
// is held and sent again whole: once the pedal is back in step its edit buffer is the whole preset, never part
// old, part new.
TEST_F (TransferFence, AnEditBufferSendWhoseAnswersFellOutOfStepSaysSoAndGoesAgainWhole)
{
    for (const bool nextRefused : { false, true })
    for (const int copyDelay : { 1, 3 })
    {
        SCOPED_TRACE (std::string ("chunk 0's acknowledgement twice, ") + std::to_string (copyDelay) + " ms behind"
                      + (nextRefused ? ", chunk 1 refused" : ""));
        pedal.setDeviceTiming();
        pedal.clearFaults();
        pedal.editBuffer = SimPedal::defaultPreset (3);
        auto copy = fault (SimFault::duplicateReply, 0x12);
        copy.when = [] (const std::vector<uint8_t>& r) { return r[2] == 0; };
        copy.delayMs = copyDelay;
        pedal.addFault (copy);
        if (nextRefused)
        {
            auto refused = fault (SimFault::refuse, 0x12);
            refused.when = [] (const std::vector<uint8_t>& r) { return r[2] == 1; };
            pedal.addFault (refused);
        }
        notices.clear();
        const auto record = recordFilled (0x55);
        int r = 0;
        quietly ([&] {
            r = usb.writeEditBuffer (record.data());
            for (int i = 0; i < 10 && usb.editBufferKept(); ++i)
                usb.sendKeptLiveWords();
        });
        pedal.clearLog();
        EXPECT_NE (r, 0);
        const auto told = notices.joinIntoString ("\n");
        EXPECT_TRUE (told.contains ("fell out of step")) << told;
        EXPECT_FALSE (told.contains ("late with an answer")) << told;
        EXPECT_FALSE (usb.editBufferKept());
        EXPECT_EQ (pedal.editBuffer, record) << "the pedal's edit buffer is not the preset sent";
    }
}
