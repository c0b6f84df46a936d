// How often the link asks again and how long it waits for each reply.
#include "LinkTestFixture.h"

#include "link/BootPacketPlan.h"

#include <functional>

using namespace BootPacketPlan;

namespace
{
// The rule answers the given command with status 0xFF for the given number of times, after which
// the pedal accepts it again.
SimFaultRule refused (int command, int times)
{
    auto r = fault (SimFault::refuse, command, times);
    r.status = 0xFF;
    return r;
}

// One write path under test, so that both paths run through the same refusal cases and the same
// checks.
struct ChunkWrite
{
    const char* what;
    int command;
    // Takes the controller as an argument, so the table's lambdas need no capture of the fixture.
    std::function<int (QZ_usbController&, const uint8_t*)> send;
};
} // namespace

using Retries = LinkTest;

// A refused chunk is sent again: three tries in all, the third may still succeed.
TEST_F (Retries, PresetWriteAndEditBufferSendTryEachChunkThreeTimes)
{
    const auto record = SimPedal::defaultPreset (40);
    const ChunkWrite writes[] = {
        { "preset write", 0x07, [] (QZ_usbController& u, const uint8_t* r) { return u.writePreset (9, r); } },
        { "edit buffer", 0x12, [] (QZ_usbController& u, const uint8_t* r) { return u.writeEditBuffer (r); } },
    };
    for (const auto& w : writes)
    {
        // With two refusals the first chunk takes three requests and the chunks after it one each,
        // 3 + 2 = 5, and the write returns 0. With three refusals the tries are used up on the
        // first chunk, so the write returns 1 and no later chunk is sent.
        for (const auto& [refusals, result, requests] : { std::tuple { 2, 0, 5 }, std::tuple { 3, 1, 3 } })
        {
            // The same pedal serves all four runs, so requests or rules left from one would upset
            // the next one's count.
            pedal.clearLog();
            pedal.clearFaults();
            pedal.addFault (refused (w.command, refusals));
            EXPECT_EQ (w.send (usb, record.data()), result) << w.what << ", refused " << refusals << " times";
            const auto log = pedal.requestsWithCommand (w.command);
            EXPECT_EQ ((int) log.size(), requests) << w.what << ", refused " << refusals << " times";
            // Stops at three because in the five-request case the last two entries belong to later
            // chunks.
            for (size_t i = 0; i < log.size() && i < 3; ++i)
                EXPECT_EQ (log[i].bytes[2], 0) << w.what << ": the first chunk is the one repeated";
        }
    }
}

using Timeouts = LinkTest;

// Each bootloader request waits its own time for the reply.
TEST_F (Timeouts, BootloaderRepliesAreAwaitedForTheirOwnTimes)
{
    pedal.setMode (SimMode::bootloader);
    ASSERT_EQ (usb.open(), 0);
    // Drops whatever opening the link sent, since the loop below fails on any command it does not
    // list.
    pedal.clearLog();

    // 1024 + 1088 = 2112 bytes, which is 33 rows of 64: two full blocks of 15 rows and a remainder
    // of three.
    std::vector<uint8_t> image (1024 + 64 * 17, 0x5A);
    const int length = (int) image.size();
    const int rows = phase2Rows (length);
    ASSERT_EQ (usb.bootErasePhase2 (phase2EraseCount (rows)), 0);
    for (const auto& p : phase2Packets (length))
        ASSERT_EQ (usb.bootWritePhase2Packet (p.packetIndex, p.blockNumber, image.data(), p.dataOffset, p.dataLength,
                                              p.closing, rows),
                   0);
    uint8_t row[64] = {};
    ASSERT_EQ (usb.bootReadRow (0, row), 0);
    ASSERT_EQ (usb.bootStamp (0x17, 0x00), 0);

    // 33 rows round up to 9 groups of four, so the erase waits 9 * 6 + 10 = 64. The closing packet
    // waits 33 * 2.5 + 10 = 92.5, cut to 92 by the cast.
    const int eraseWait = phase2EraseCount (rows) * 6 + 10;
    const int closingWait = (int) (rows * 2.5 + 10);
    for (const auto& r : pedal.requests())
    {
        // The whole list of waits is compared, so a second read for the same request fails as well
        // as a wrong wait.
        std::vector<int> expected;
        switch (r.command())
        {
            case 0x06: expected = { eraseWait }; break;
            // Full blocks also end with packet index 0, so the block number is needed too: only
            // the closing packet has index 0 in block 2, the remainder block here.
            case 0x07: expected = { r.bytes[2] == 0 && r.bytes[3] == 2 ? closingWait : 500 }; break;
            case 0x08: expected = { 500 }; break;
            case 0x01: expected = { 500 }; break;
            default: ADD_FAILURE() << "unexpected request " << r.command(); break;
        }
        EXPECT_EQ (r.readTimeouts, expected) << "request " << r.command() << " #" << r.sequence;
    }
    // Fixed numbers catch a wrong row or erase count, which would otherwise shift the expected
    // values along with it.
    EXPECT_EQ (eraseWait, 64);
    EXPECT_EQ (closingWait, 92);
}

using LiveWordAck = LinkTest;

// A one-byte acknowledgement is still one: the word is done after the first read.
TEST_F (LiveWordAck, AOneByteAcknowledgementEndsTheReads)
{
    auto shortAck = fault (SimFault::shortReply, 0x18);
    shortAck.bytes = 1;
    pedal.addFault (shortAck);

    testing::internal::CaptureStdout();
    EXPECT_EQ (usb.sendLiveWord (0x00000118), 0);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    // A single wait of 40 shows that no second read followed the short reply.
    EXPECT_EQ (pedal.requests()[0].readTimeouts, std::vector<int> { 40 });
    EXPECT_EQ (usb.readRetries, 0);
    EXPECT_EQ (usb.busFree.load(), 1);
}

// The erase count is the rows rounded up to whole groups of four; a remainder
// block carries the number after the last full one.
TEST (BootPackets, Phase2EraseCountAndRemainderBlockNumbers)
{
    struct Case
    {
        int length, rows, eraseCount, packets, remainderBlock, closingBytes;
    };
    // A full block is 15 rows, 960 bytes, sent as 16 packets of 60. For 2048 bytes the two rows
    // left over make 128 bytes, sent as 60 + 60 + 8, so 32 + 3 = 35 packets. Zero closing bytes
    // mean there is no remainder.
    const Case cases[] = {
        { 64, 1, 1, 2, 0, 4 },             // one row: one 60-byte packet and a closing one of 4
        { 960, 15, 4, 16, 0, 0 },          // one full block, no remainder
        { 1024, 16, 4, 18, 1, 4 },
        { 1025, 17, 5, 19, 1, 8 },
        { 1920, 30, 8, 32, 0, 0 },         // two full blocks
        { 1984, 31, 8, 34, 2, 4 },
        { 2048, 32, 8, 35, 2, 8 },
        { 2049, 33, 9, 36, 2, 12 },
        { 15 * 64 * 20 + 64 * 14, 314, 79, 335, 20, 56 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        EXPECT_EQ (phase2Rows (c.length), c.rows);
        EXPECT_EQ (phase2EraseCount (c.rows), c.eraseCount);
        const auto plan = phase2Packets (c.length);
        ASSERT_EQ ((int) plan.size(), c.packets);

        const int fullBlocks = c.rows / 15;
        size_t offset = 0;
        for (size_t i = 0; i < plan.size(); ++i)
        {
            const auto& p = plan[i];
            EXPECT_EQ (p.dataOffset, offset) << "packet " << i;
            if (i < (size_t) fullBlocks * 16)
            {
                EXPECT_EQ (p.blockNumber, (int) i / 16) << "packet " << i;
                // Within a full block the index counts down from 15 to 0.
                EXPECT_EQ (p.packetIndex, 15 - (int) i % 16) << "packet " << i;
                EXPECT_FALSE (p.closing);
            }
            else
            {
                EXPECT_EQ (p.blockNumber, c.remainderBlock) << "packet " << i;
                // Remainder packets do not count down: each has index 1 until the closing one,
                // which has 0.
                EXPECT_EQ (p.packetIndex, i + 1 == plan.size() ? 0 : 1) << "packet " << i;
                EXPECT_EQ (p.closing, i + 1 == plan.size()) << "packet " << i;
            }
            offset += (size_t) p.dataLength;
        }
        // The plan covers whole rows, not the exact length: 1025 bytes give 17 * 64 = 1088.
        EXPECT_EQ ((int) offset, c.rows * 64);
        if (c.closingBytes > 0)
            EXPECT_EQ (plan.back().dataLength, c.closingBytes);
    }
}

// The phase-1 remainder goes to the block after the last full one; its packets
// never carry the last-packet bit, only the closing one does.
TEST (BootPackets, SectionRemainderBlockNumbers)
{
    struct Case
    {
        int pages, packets, remainderBlock, closingBytes;
    };
    // A full block is 15 pages of 256 bytes, 3840 in all, or 64 packets of 60. The -1 is never
    // compared, because those plans have no packet beyond the full blocks.
    const Case cases[] = {
        { 1, 5, 0, 16 },      // 256 bytes: four packets of 60, a closing one of 16
        { 14, 60, 0, 44 },
        { 15, 64, -1, 0 },    // one full block, no remainder
        { 16, 69, 1, 16 },
        { 29, 124, 1, 44 },
        { 30, 128, -1, 0 },
        { 31, 133, 2, 16 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pages);
        const auto plan = sectionPackets (c.pages);
        ASSERT_EQ ((int) plan.size(), c.packets);
        const int fullBlocks = c.pages / 15;
        for (size_t i = 0; i < plan.size(); ++i)
        {
            const auto& p = plan[i];
            if (i < (size_t) fullBlocks * 64)
            {
                EXPECT_EQ (p.blockNumber, (int) i / 64) << "packet " << i;
                EXPECT_EQ (p.lastFlag, i % 64 == 63) << "packet " << i;
            }
            else
            {
                EXPECT_EQ (p.blockNumber, c.remainderBlock) << "packet " << i;
                EXPECT_EQ (p.lastFlag, i + 1 == plan.size()) << "packet " << i;
            }
        }
        if (c.closingBytes > 0)
        {
            EXPECT_TRUE (plan.back().closing);
            EXPECT_EQ (plan.back().dataLength, c.closingBytes);
        }
        else
        {
            // Without a remainder the plan ends on an ordinary full-block packet, which has the
            // last flag set but is not a closing one.
            EXPECT_FALSE (plan.back().closing);
        }
    }
}
