/*
 * Runs the commands of a USB link controller, usb, against a simulated pedal and checks both ends
 * of the exchange. A test usually arms faults on the pedal, runs a command, then compares its
 * result, the pedal's request log and the busFree flag. Block transfers return 0 on success, 1
 * when the attempts are used up by bad CRCs or refusals, and -1 on an I/O failure; an identify
 * returns the reply length, 64, or -1. The suite names are aliases of one fixture, LinkTest. Log
 * and armed faults build up within a test, so they are cleared before a new count begins.
 */
#include "LinkTestFixture.h"

#include <gmock/gmock.h>

#include "link/PedalInfo_t.h"

#include <cstring>

using namespace LinkFraming;

namespace
{
// Builds on fault() and adds the acknowledgement status the pedal is to answer with. The number of
// times decides the outcome: two refusals leave a third attempt that can succeed, three use up the
// attempts of a block write.
SimFaultRule refuse (int command, uint8_t status, int times = 1)
{
    auto r = fault (SimFault::refuse, command, times);
    r.status = status;
    return r;
}

// The action hands its result back through variables it captures by reference, since the return
// value here is the printed text. GoogleTest allows one stdout capture at a time, so the action
// must not start another.
std::string captured (const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}
} // namespace

//==============================================================================
using Identify = LinkTest;

// The call returns the reply length and leaves the reply itself in usb.ioBuffer, which is where
// the fields are parsed from afterwards. A single log entry with a single read shows that a good
// reply costs one exchange.
TEST_F (Identify, PedalInfoRequestAndReply)
{
    EXPECT_EQ (usb.getPedalInfo(), 64);
    const auto log = pedal.requests();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (head (log[0], 2), (Bytes { 0x3F, 0x00 }));
    EXPECT_EQ (log[0].length, 64u);
    EXPECT_EQ (log[0].readTimeouts, std::vector<int> { 1000 });

    const auto info = PedalInfo_t::fromReply (usb.ioBuffer);
    EXPECT_FALSE (info.isBootloader());
    EXPECT_STREQ (info.pedalId, "AB1234");
    // Folds three fields into one comparison: 1, 6 and 2 give 100 + 60 + 2 = 162.
    EXPECT_EQ (info.major * 100 + info.minor * 10 + info.patch, 162);
    EXPECT_EQ (info.hardwareHigh, 2);
    EXPECT_EQ (info.hardwareLow, 1);
}

// One bad CRC costs a second request and still succeeds; three in a row end in -1 after the third.
// A missing reply or a short write gives -1 after a single request. Unlike the block reads, an
// identify that runs out of attempts returns -1, not 1.
TEST_F (Identify, PedalInfoRetriesOnlyCrcFailures)
{
    pedal.addFault (fault (SimFault::badCrc, 0x00));
    EXPECT_EQ (usb.getPedalInfo(), 64);
    EXPECT_EQ (pedal.requests().size(), 2u);

    pedal.clearLog();
    pedal.addFault (fault (SimFault::badCrc, 0x00, 3));
    EXPECT_EQ (usb.getPedalInfo(), -1);
    EXPECT_EQ (pedal.requests().size(), 3u);

    pedal.clearLog();
    pedal.addFault (fault (SimFault::noReply, 0x00));
    EXPECT_EQ (usb.getPedalInfo(), -1);
    EXPECT_EQ (pedal.requests().size(), 1u);

    pedal.clearLog();
    pedal.addFault (fault (SimFault::shortWrite, 0x00));
    EXPECT_EQ (usb.getPedalInfo(), -1);
    EXPECT_EQ (pedal.requests().size(), 1u);
}

// Checked from both 0 and 1, because a call that simply set the flag to a fixed value would pass
// one of the two checks.
TEST_F (Identify, IdentifyKeepsBusFreeAsItWas)
{
    EXPECT_EQ (usb.busFree.load(), 0);
    usb.getPedalInfo();
    EXPECT_EQ (usb.busFree.load(), 0); // the first claiming transaction sets it
    usb.busFree = 1;
    usb.getBootloaderInfo();
    EXPECT_EQ (usb.busFree.load(), 1);
}

// After the mode change the link has to be opened again before the bootloader can be asked. The
// log is cleared after that, so the count covers the identify alone.
TEST_F (Identify, BootloaderInfoInBootloaderMode)
{
    pedal.setMode (SimMode::bootloader);
    ASSERT_EQ (usb.open(), 0);
    pedal.clearLog();

    EXPECT_EQ (usb.getBootloaderInfo(), 64);
    const auto log = pedal.requests();
    ASSERT_EQ (log.size(), 1u);
    // The bootloader identify is a report of 64 zero bytes, whereas getPedalInfo starts its report
    // with 0x3F.
    EXPECT_EQ (log[0].bytes, Bytes (64, 0x00));
    EXPECT_EQ (log[0].readTimeouts, std::vector<int> { 1000 });
    EXPECT_TRUE (PedalInfo_t::fromReply (usb.ioBuffer).isBootloader());
}

// The pedal does answer here, but in application mode, and that alone makes the result -1. One
// request shows that the wrong mode is not a reason to ask again.
TEST_F (Identify, BootloaderInfoOfAnApplicationPedalPrintsTheErrorText)
{
    std::string out;
    int r = 0;
    out = captured ([&] { r = usb.getBootloaderInfo(); });
    EXPECT_EQ (r, -1);
    EXPECT_EQ (out, "Success\n");
    EXPECT_EQ (pedal.requests().size(), 1u);
}

TEST_F (Identify, BootloaderInfoFailsAfterThreeBadReplies)
{
    // three replies that fail the CRC are no identify: the mode byte of such a reply is not to be trusted
    pedal.setMode (SimMode::bootloader);
    ASSERT_EQ (usb.open(), 0);
    pedal.clearLog();
    pedal.addFault (fault (SimFault::badCrc, 0x00, 3));

    EXPECT_EQ (usb.getBootloaderInfo(), -1);
    EXPECT_EQ (pedal.requests().size(), 3u);

    // The other side of the limit: two bad replies leave the third attempt, which succeeds.
    pedal.addFault (fault (SimFault::badCrc, 0x00, 2));
    EXPECT_EQ (usb.getBootloaderInfo(), 64);
}

//==============================================================================
using Settings = LinkTest;

TEST_F (Settings, WriteSendsTheBlockWithItsCrc)
{
    // The values 100 to 124 all differ, so a block that arrives shifted or cut would not compare
    // equal.
    uint8_t block[25];
    for (int i = 0; i < 25; ++i)
        block[i] = (uint8_t) (100 + i);

    EXPECT_EQ (usb.writeSettingsBlock (block), 0);
    const auto log = pedal.requests();
    // the write, then the settings read whose reply proves its acknowledgement was its own (no
    // acknowledgement nor chunk can pass for a settings reply)
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log[1].bytes, (Bytes { 0x01, 0x02 }));
    // Of the 39 bytes sent, the first 29 are compared below: 2 header bytes, 25 of data and 2 of
    // CRC.
    EXPECT_EQ (log[0].length, 39u);
    Bytes expected { 0x26, 0x03 };
    expected.insert (expected.end(), block, block + 25);
    const auto crc = crc16 (block, 25);
    // The CRC covers the 25 data bytes without the two header bytes, and goes out high byte first.
    expected.push_back ((uint8_t) (crc >> 8));
    expected.push_back ((uint8_t) (crc & 0xFF));
    EXPECT_EQ (head (log[0], 29), expected);
    EXPECT_EQ (log[0].readTimeouts, std::vector<int> { 1000 });
    EXPECT_TRUE (std::equal (block, block + 25, pedal.settings.begin()));
    EXPECT_EQ (usb.busFree.load(), 1);
}

// Refusals are retried up to three sends and then give 1, while I/O failures end at once with -1.
// The two statuses 0xFF and 0x0F are handled alike, and 0x03 counts as accepted.
TEST_F (Settings, WriteResults)
{
    // The requests field counts sends of command 0x03 alone, so identifies and the closing
    // settings read do not disturb it.
    struct Case { const char* name; std::vector<SimFaultRule> faults; int result; size_t requests; };
    auto shortReply = fault (SimFault::shortReply, 0x03);
    shortReply.bytes = 1;
    const Case cases[] = {
        { "status 0x03 accepted", { refuse (0x03, 0x03) }, 0, 1 },
        { "0xFF twice, then accepted", { refuse (0x03, 0xFF, 2) }, 0, 3 },
        { "0xFF three times", { refuse (0x03, 0xFF, 3) }, 1, 3 },
        { "0x0F three times", { refuse (0x03, 0x0F, 3) }, 1, 3 },
        { "one reply byte only", { shortReply }, -1, 1 },
        { "no reply", { fault (SimFault::noReply, 0x03) }, -1, 1 },
        { "short write", { fault (SimFault::shortWrite, 0x03) }, -1, 1 },
        { "write error", { fault (SimFault::writeError, 0x03) }, -1, 1 },
    };

    uint8_t block[25] = {};
    for (const auto& c : cases)
    {
        pedal.clearFaults();
        pedal.clearLog();
        // Reset for each case, so that the 1 expected afterwards must come from this very call,
        // also when it fails.
        usb.busFree = 0;
        for (auto f : c.faults)
            pedal.addFault (f);
        EXPECT_EQ (usb.writeSettingsBlock (block), c.result) << c.name;
        // (after an unanswered case an identify goes first: the link's way back in step)
        EXPECT_EQ (pedal.requestsWithCommand (0x03).size(), c.requests) << c.name;
        EXPECT_EQ (usb.busFree.load(), 1) << c.name;
    }
}

// Two bad replies are made good by the third request, three give 1, and a write error gives -1
// with a message.
TEST_F (Settings, ReadRetriesCrcFailures)
{
    uint8_t out[25] = {};
    pedal.addFault (fault (SimFault::badCrc, 0x02, 2));
    EXPECT_EQ (usb.readGlobalSettings (out), 0);
    EXPECT_TRUE (std::equal (out, out + 25, pedal.settings.begin()));

    // the sends asked again may each still owe a reply: a probe settles them (a reply of each would show the
    // replies shifted), and a MIDI map chunk's read, whose reply no settings reply can pass for, proves the
    // transfer's replies in step; the read is not made again
    const auto log = pedal.requests();
    ASSERT_EQ (pedal.requestsWithCommand (0x02).size(), 3u);
    EXPECT_EQ (pedal.requestsWithCommand (0x00).size(), 1u);
    // The closing check uses the MIDI map command here, because after a settings read another
    // settings reply could not be told from a leftover one.
    EXPECT_EQ (log.back().command(), 0x04);
    EXPECT_EQ (log[0].bytes, (Bytes { 0x01, 0x02 }));
    // a reply that fails its check is asked for again at once
    EXPECT_EQ (log[0].readTimeouts, (std::vector<int> { 1000 }));

    pedal.addFault (fault (SimFault::badCrc, 0x02, 3));
    EXPECT_EQ (usb.readGlobalSettings (out), 1);

    // (the replies that failed may each have been a stray one: the link is back in step first)
    pedal.addFault (fault (SimFault::writeError, 0x02));
    int r = 0;
    // Compares just the end of the output, so text printed earlier in the call does not matter.
    EXPECT_THAT (captured ([&] { r = usb.readGlobalSettings (out); }),
                 testing::EndsWith ("Sending CMD_GET_GLOBALS command FAILED, error code : -1.\n"));
    EXPECT_EQ (r, -1);
}

//==============================================================================
using MidiMap = LinkTest;

// The 128-byte map travels as four chunks of 32 bytes, and the third request byte carries the
// chunk index.
TEST_F (MidiMap, ReadFourChunks)
{
    uint8_t map[128] = {};
    EXPECT_EQ (usb.readMidiMap (map), 0);
    EXPECT_TRUE (std::equal (map, map + 128, pedal.midiMap.begin()));

    const auto log = pedal.requests();
    // the four chunks, then the settings read whose reply proves the transfer's replies in step
    ASSERT_EQ (log.size(), 5u);
    EXPECT_EQ (log[4].command(), 0x02);
    for (uint8_t c = 0; c < 4; ++c)
    {
        EXPECT_EQ (head (log[c], 3), (Bytes { 0x0B, 0x04, c }));
        EXPECT_EQ (log[c].length, 12u);
    }
}

TEST_F (MidiMap, ChunkFailingThreeTimesEndsTheRead)
{
    uint8_t map[128] = {};
    auto bad = fault (SimFault::badCrc, 0x04, 3);
    // Byte 2 of the request is the chunk index, so the fault spares chunk 0 and hits the three
    // attempts at chunk 1.
    bad.when = [] (const Bytes& b) { return b[2] == 1; };
    pedal.addFault (bad);

    EXPECT_EQ (usb.readMidiMap (map), 1);
    // The total also shows that a read given up this way sends no closing settings read within the
    // call.
    EXPECT_EQ (pedal.requests().size(), 4u); // chunk 0, then chunk 1 three times; chunks 2 and 3 never asked
}

TEST_F (MidiMap, WriteFourChunksOf64Bytes)
{
    uint8_t map[128];
    // Values falling from 127 to 0 differ from byte to byte, so swapped or shifted chunks would
    // show in the comparison.
    for (int i = 0; i < 128; ++i)
        map[i] = (uint8_t) (127 - i);

    EXPECT_EQ (usb.writeMidiMap (map), 0);
    EXPECT_TRUE (std::equal (map, map + 128, pedal.midiMap.begin()));

    const auto log = pedal.requests();
    // the four chunks, then the settings read whose reply proves the transfer's replies in step
    ASSERT_EQ (log.size(), 5u);
    EXPECT_EQ (log[4].command(), 0x02);
    for (uint8_t c = 0; c < 4; ++c)
    {
        EXPECT_EQ (head (log[c], 3), (Bytes { 0x26, 0x05, c }));
        EXPECT_EQ (log[c].length, 64u);
        // The checked span starts at the chunk index: 1 index byte, 32 data bytes and 2 CRC bytes
        // make 35. Unlike the settings block, the index is covered too.
        EXPECT_TRUE (crcCheckPasses (log[c].bytes.data() + 2, 35));
    }

    // The rule has no chunk condition, so the first chunk is refused on its three attempts and the
    // write returns 1.
    pedal.addFault (refuse (0x05, 0xFF, 3));
    EXPECT_EQ (usb.writeMidiMap (map), 1);
}

//==============================================================================
using Presets = LinkTest;

// A preset is 96 bytes, read as three chunks of 32. The request holds the chunk index, then the
// preset number, then the caller's last argument as a flag, here 1.
TEST_F (Presets, ReadPresetReadsThreeChunks)
{
    uint8_t out[96] = {};
    int r = 0;
    EXPECT_EQ (captured ([&] { r = usb.readPreset (40, out, 1); }), "USB read(40)\n");
    EXPECT_EQ (r, 0);
    EXPECT_TRUE (std::equal (out, out + 96, pedal.presets[40].begin()));

    const auto log = pedal.requests();
    // the three chunks, then the settings read whose reply proves the transfer's replies in step
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ (log[3].command(), 0x02);
    for (uint8_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ (head (log[c], 5), (Bytes { 0x0B, 0x06, c, 40, 1 }));
        EXPECT_EQ (log[c].length, 12u);
        EXPECT_EQ (log[c].readTimeouts, std::vector<int> { 1000 });
    }
    EXPECT_EQ (usb.busFree.load(), 1);
}

TEST_F (Presets, ReadPresetSecondChunkFailingHandsNothingOn)
{
    uint8_t out[96];
    // Filled with a marker value so that a write to the output by the failing read can be
    // detected.
    std::memset (out, 0xEE, sizeof (out));
    auto bad = fault (SimFault::badCrc, 0x06, 3);
    bad.when = [] (const Bytes& b) { return b[2] == 1; };
    pedal.addFault (bad);

    testing::internal::CaptureStdout();
    EXPECT_EQ (usb.readPreset (7, out, 0), 1);
    testing::internal::GetCapturedStdout();

    // a read that failed hands on nothing, not even the chunk that came
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ (out[i], 0xEE);
    // Chunk 0 once and chunk 1 three times; chunk 2 is not asked for.
    EXPECT_EQ (pedal.requests().size(), 4u);
    EXPECT_EQ (usb.busFree.load(), 1);
}

TEST_F (Presets, ReadPresetIoFailures)
{
    uint8_t out[96] = {};
    auto shortReply = fault (SimFault::shortReply, 0x06);
    // One byte less than the 64 a preset chunk reply needs, so it counts as an I/O failure and not
    // as a bad CRC.
    shortReply.bytes = 63;
    for (auto f : { fault (SimFault::noReply, 0x06, 1, 1), fault (SimFault::shortWrite, 0x06), shortReply })
    {
        pedal.clearFaults();
        pedal.addFault (f);
        usb.busFree = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ (usb.readPreset (0, out, 1), -1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ (usb.busFree.load(), 1);
    }
}

// The bank is 96 presets of three 32-byte chunks: 288 chunks, 9216 bytes. The closing settings
// read comes once for the whole bank, not once per preset.
TEST_F (Presets, BulkReadUsesFlagZeroForAllChunks)
{
    std::vector<uint8_t> bank (9216);
    EXPECT_EQ (usb.readAllPresetChunks (bank.data()), 0);
    EXPECT_EQ (bank, pedal.bank());

    const auto log = pedal.requests();
    // the 288 chunks, then the settings read whose reply proves the transfer's replies in step
    ASSERT_EQ (log.size(), 289u);
    // Index 287 is 95 * 3 + 2, so the last chunk request is chunk 2 of preset 95.
    EXPECT_EQ (head (log[287], 5), (Bytes { 0x0B, 0x06, 2, 95, 0 }));
    EXPECT_EQ (log[288].command(), 0x02);

    pedal.clearLog();
    auto bad = fault (SimFault::badCrc, 0x06, 3);
    // Byte 3 is the preset number. The rule matches any chunk of preset 40, but its three uses are
    // spent on the first one.
    bad.when = [] (const Bytes& b) { return b[3] == 40; };
    pedal.addFault (bad);
    EXPECT_EQ (usb.readAllPresetChunks (bank.data()), 1);
    // Presets 0 to 39 take 120 requests, then come three attempts at the first chunk of preset 40:
    // 123 in all.
    EXPECT_EQ (pedal.requests().size(), 40u * 3 + 3);
}

TEST_F (Presets, WriteAllPresetsSendsTheBankAndDrivesTheBar)
{
    std::vector<uint8_t> bank (9216);
    // Since 13 is odd, any 256 bytes in a row are all different, so a chunk stored at a
    // neighbouring place would not match.
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = (uint8_t) (i * 13 + 5);

    int r = 0;
    const auto out = captured ([&] { r = usb.writeAllPresets (bank.data()); });
    EXPECT_EQ (r, 0);
    EXPECT_EQ (pedal.bank(), bank);
    EXPECT_DOUBLE_EQ (usb.progress, 1.0);
    EXPECT_EQ (usb.getProgressText(), "Writing presets...");
    // The bar is printed as it moves: the first two lines are 1/95 and 2/95. Searching backwards
    // from position 0 tests that the output begins with them.
    EXPECT_EQ (out.rfind ("0.010526\n0.021053\n", 0), 0u);

    const auto log = pedal.requests();
    // the 288 chunks, then the settings read whose reply proves the transfer's replies in step
    ASSERT_EQ (log.size(), 289u);
    EXPECT_EQ (log[288].command(), 0x02);
    const auto& last = log[287];
    EXPECT_EQ (head (last, 4), (Bytes { 0x3F, 0x07, 2, 95 }));
    EXPECT_EQ (last.length, 64u);
    EXPECT_TRUE (std::equal (bank.end() - 32, bank.end(), last.bytes.begin() + 4));
    // The CRC covers the chunk index, the preset number and the 32 data bytes, 34 in all, and
    // follows them at bytes 36 and 37, high byte first.
    const auto crc = crc16 (last.bytes.data() + 2, 34);
    EXPECT_EQ (last.bytes[36], crc >> 8);
    EXPECT_EQ (last.bytes[37], crc & 0xFF);
    EXPECT_EQ (usb.busFree.load(), 1);
}

TEST_F (Presets, WriteAllPresetsRefusedChunkStopsTheBank)
{
    std::vector<uint8_t> bank (9216, 0x42);
    auto bad = refuse (0x07, 0x0F, 3);
    // Picks out a single chunk, number 2 of preset 17, so the bank stops in the middle of a
    // preset.
    bad.when = [] (const Bytes& b) { return b[2] == 2 && b[3] == 17; };
    pedal.addFault (bad);

    int r = 0;
    const auto out = captured ([&] { r = usb.writeAllPresets (bank.data()); });
    EXPECT_EQ (r, 1);
    // The printed number is the preset followed by the chunk: 17 and 2 give 172.
    EXPECT_NE (out.find ("Preset-Chunk: 172\n"), std::string::npos);
    // Presets 0 to 16 take 51 requests, chunks 0 and 1 of preset 17 two more, and the refused
    // chunk three: 56.
    EXPECT_EQ (pedal.requests().size(), 17u * 3 + 2 + 3);
    // The last byte before preset 17 has been written, while preset 18 still holds its old
    // content: what was sent before the refusal stays on the pedal.
    EXPECT_EQ (pedal.presets[16][95], 0x42);
    EXPECT_NE (pedal.presets[18][0], 0x42);

    // a one-byte acknowledgement is enough; no reply at all is an I/O failure
    pedal.clearFaults();
    auto oneByte = fault (SimFault::shortReply, 0x07);
    oneByte.bytes = 1;
    pedal.addFault (oneByte);
    pedal.addFault (fault (SimFault::noReply, 0x07, 1, 5));
    testing::internal::CaptureStdout();
    EXPECT_EQ (usb.writeAllPresets (bank.data()), -1);
    testing::internal::GetCapturedStdout();
}

TEST_F (Presets, SinglePresetAndEditBufferWrites)
{
    // Record 60 goes into slot 5, so a mix-up of slot and content would be noticed.
    auto record = SimPedal::defaultPreset (60);
    EXPECT_EQ (usb.writePreset (5, record.data()), 0);
    EXPECT_EQ (pedal.presets[5], record);

    // the three chunks, then the settings read whose reply proves the transfer's replies in step
    auto log = pedal.requests();
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ (log[3].command(), 0x02);
    EXPECT_EQ (head (log[1], 4), (Bytes { 0x3F, 0x07, 1, 5 }));

    pedal.clearLog();
    usb.ioBuffer[35] = 0x77; // byte 35 of an edit-buffer chunk is not set: it keeps what the buffer held
    auto other = SimPedal::defaultPreset (61);
    EXPECT_EQ (usb.writeEditBuffer (other.data()), 0);
    EXPECT_EQ (pedal.editBuffer, other);
    log = pedal.requests();
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ (log[3].command(), 0x02);
    for (uint8_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ (head (log[c], 3), (Bytes { 0x3F, 0x12, c }));
        EXPECT_EQ (log[c].length, 64u);
        // The 36 bytes checked run from the chunk index at byte 2 to byte 37, so they take in byte
        // 35. Whatever was left in that byte has to be part of the CRC, or the check fails.
        EXPECT_TRUE (crcCheckPasses (log[c].bytes.data() + 2, 36));
    }

    pedal.addFault (refuse (0x12, 0xFF, 3));
    EXPECT_EQ (usb.writeEditBuffer (other.data()), 1);
    pedal.addFault (refuse (0x07, 0xFF, 3));
    EXPECT_EQ (usb.writePreset (5, record.data()), 1);
}

// Both calls return the 12 bytes written instead of 0. The log holds just the two requests, so no
// settings read follows them. The reboot has to come last, because the pedal leaves the link with
// it.
TEST_F (Presets, RebootAndApplyRequests)
{
    EXPECT_EQ (usb.sendApplyRequest(), 12);
    EXPECT_EQ (pedal.applyCount, 1);
    EXPECT_EQ (usb.sendRebootRequest(), 12);
    EXPECT_EQ (pedal.mode, SimMode::bootloader);
    EXPECT_EQ (usb.busFree.load(), 1);

    const auto log = pedal.requests();
    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (head (log[0], 2), (Bytes { 0x0B, 0x0D }));
    EXPECT_EQ (head (log[1], 2), (Bytes { 0x0B, 0x0C }));
    EXPECT_EQ (log[1].length, 12u);
    // No reply is waited for: the pedal has gone over to its bootloader.
    EXPECT_TRUE (log[1].readTimeouts.empty());

    // the pedal has left: the old handle is dead until the next open, which finds the bootloader
    EXPECT_EQ (usb.getPedalInfo(), -1);
    ASSERT_EQ (usb.open(), 0);
    EXPECT_EQ (usb.getBootloaderInfo(), 64);
    EXPECT_TRUE (PedalInfo_t::fromReply (usb.ioBuffer).isBootloader());
}

//==============================================================================
using LiveWord = LinkTest;

// The word is sent low byte first after 0x0B: 0x00000129 becomes 29 01 00 00. Its lowest byte thus
// stands where other requests carry the command, which is why the faults in this suite are armed
// for 0x13 to 0x16. The acknowledgement is awaited for 40 ms, not 1000.
TEST_F (LiveWord, OneWriteOneRead)
{
    usb.sendLiveWord (0x00000129);
    const auto log = pedal.requests();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (head (log[0], 5), (Bytes { 0x0B, 0x29, 0x01, 0x00, 0x00 }));
    EXPECT_EQ (log[0].length, 12u);
    EXPECT_EQ (log[0].readTimeouts, std::vector<int> { 40 });
    EXPECT_EQ (pedal.liveWords, std::vector<uint32_t> { 0x00000129 });
    EXPECT_EQ (usb.busFree.load(), 1);
}

// Two failed writes are followed by a third that goes through. Four failed writes end the call
// without a read.
TEST_F (LiveWord, WriteRetries)
{
    pedal.addFault (fault (SimFault::writeError, 0x13, 2));
    const auto out = captured ([&] { usb.sendLiveWord (0x04030213); });
    EXPECT_EQ (usb.writeRetries, 2);
    EXPECT_EQ (out, "Total write retries: 2\n");
    const auto log = pedal.requests();
    ASSERT_EQ (log.size(), 3u);
    EXPECT_EQ (log[2].readTimeouts, std::vector<int> { 40 }); // the acknowledgement is read after the third write

    pedal.clearLog();
    pedal.addFault (fault (SimFault::writeError, 0x13, 4));
    captured ([&] { usb.sendLiveWord (0x04030213); });
    // The counter starts again with each call: after the 2 from above it reads 4, not 6.
    EXPECT_EQ (usb.writeRetries, 4);
    EXPECT_EQ (pedal.requests().size(), 4u);
    EXPECT_TRUE (pedal.requests()[3].readTimeouts.empty());
    EXPECT_EQ (usb.busFree.load(), 1);
}

// Four reads of 40 ms pass before the word is given up. The retry count is not the number of
// reads: it says 2 here, and 0 after the two reads of the late acknowledgement below.
TEST_F (LiveWord, MissingAcknowledgement)
{
    pedal.addFault (fault (SimFault::noReply, 0x14));
    const auto before = pedal.nowMs();
    const auto out = captured ([&] { usb.sendLiveWord (0x00000514); });
    EXPECT_EQ (out, "Total read retries: 2\nstatus: 0\n");
    EXPECT_EQ (usb.readRetries, 2);
    EXPECT_EQ (pedal.requests()[0].readTimeouts, (std::vector<int> { 40, 40, 40, 40 }));
    // Measured on the simulated pedal's clock: 4 * 40 = 160 ms.
    EXPECT_EQ (pedal.nowMs() - before, 160);
}

TEST_F (LiveWord, LateAcknowledgementArrivesOnALaterRead)
{
    auto late = fault (SimFault::lateReply, 0x15);
    // A delay of 70 ms misses the first 40 ms read and falls into the second, which ends at 80 ms.
    late.delayMs = 70;
    pedal.addFault (late);
    captured ([&] { usb.sendLiveWord (0x00000015); });
    EXPECT_EQ (pedal.requests()[0].readTimeouts, (std::vector<int> { 40, 40 }));
    EXPECT_EQ (usb.readRetries, 0);
    // The late acknowledgement has been taken off the queue, so it cannot be read as the reply to
    // a later command.
    EXPECT_EQ (pedal.pendingReports(), 0u);
}

TEST_F (LiveWord, ShortWriteEndsWithoutRead)
{
    pedal.addFault (fault (SimFault::shortWrite, 0x16));
    usb.sendLiveWord (0x00000016);
    EXPECT_TRUE (pedal.requests()[0].readTimeouts.empty());
    EXPECT_EQ (usb.busFree.load(), 1);
}

TEST_F (LiveWord, UnpluggedPedal)
{
    // The pedal accepts one more request and is then gone: the first word arrives, the second does
    // not.
    pedal.unplugAfter (1);
    usb.sendLiveWord (0x00000017);
    captured ([&] { usb.sendLiveWord (0x00000017); });
    EXPECT_EQ (pedal.liveWords.size(), 1u);
    // A pedal that is gone ends the attempts sooner than plain write errors, which are tried four
    // times.
    EXPECT_EQ (usb.writeRetries, 2);
    uint8_t record[96] = {};
    EXPECT_EQ (usb.writeEditBuffer (record), -1);
    EXPECT_EQ (usb.busFree.load(), 1);
}

//==============================================================================
using IoFailures = LinkTest;

TEST_F (IoFailures, EveryCommandEndsAtOnceWithMinusOneAndReleasesTheBus)
{
    // a short write, a write error, no reply and a reply shorter than the command needs
    // end the command after its first request; only CRC and acknowledgement failures are retried
    uint8_t buffer[9216] = {};
    // Commands share one 9216-byte buffer, large enough for the whole bank. The claimsBus field is
    // false for the identify, which must leave busFree as it was.
    struct Command { const char* name; int code; int neededReplyBytes; bool claimsBus; std::function<int()> run; };
    const Command commands[] = {
        { "identify", 0x00, 1, false, [&] { return usb.getPedalInfo(); } },
        { "read settings", 0x02, 39, true, [&] { return usb.readGlobalSettings (buffer); } },
        { "write settings", 0x03, 2, true, [&] { return usb.writeSettingsBlock (buffer); } },
        { "read MIDI map", 0x04, 64, true, [&] { return usb.readMidiMap (buffer); } },
        { "write MIDI map", 0x05, 2, true, [&] { return usb.writeMidiMap (buffer); } },
        { "read preset", 0x06, 64, true, [&] { return usb.readPreset (9, buffer, 1); } },
        { "read all presets", 0x06, 64, true, [&] { return usb.readAllPresetChunks (buffer); } },
        { "write preset", 0x07, 1, true, [&] { return usb.writePreset (9, buffer); } },
        { "write all presets", 0x07, 1, true, [&] { return usb.writeAllPresets (buffer); } },
        { "write edit buffer", 0x12, 1, true, [&] { return usb.writeEditBuffer (buffer); } },
    };

    for (const auto& command : commands)
    {
        auto shortReply = fault (SimFault::shortReply, command.code);
        // The longest reply that is still too short. For commands that need one byte this is a
        // reply of 0 bytes.
        shortReply.bytes = command.neededReplyBytes - 1;
        for (const auto& f : { fault (SimFault::shortWrite, command.code), fault (SimFault::writeError, command.code),
                               fault (SimFault::noReply, command.code), shortReply })
        {
            pedal.clearFaults();
            pedal.clearLog();
            pedal.addFault (f);
            // Starting from 0 tells both groups apart afterwards: 1 for commands that claim the
            // bus, still 0 for the identify.
            usb.busFree = 0;

            int r = 0;
            captured ([&] { r = command.run(); });
            EXPECT_EQ (r, -1) << command.name << " fault " << (int) f.kind;
            // (after an unanswered case an identify goes first: the link's way back in step)
            EXPECT_EQ (pedal.requestsWithCommand (command.code).size(), 1u) << command.name << " fault " << (int) f.kind;
            EXPECT_EQ (usb.busFree.load(), command.claimsBus ? 1 : 0) << command.name;

            // an identify never answered is given up once no reply can be that late
            uint8_t report[64];
            // Reads from the simulator directly, past the controller, to let the simulated time
            // run 1 ms beyond the longest reply delay. The next case then does not begin with a
            // reply still owed from this one.
            sim->readTimeout (usb.device.load(), report, sizeof (report), QZ_usbController::longestReplyDelayMs + 1);
        }
    }
}
