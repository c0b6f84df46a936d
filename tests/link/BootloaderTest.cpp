/*
 * Checks the bootloader conversation on two levels: the packet builders called directly, and the
 * controller run against a simulated pedal. The tests on the simulated pedal share one pattern:
 * make a call, then read the pedal's request log for the bytes, lengths and read time-outs it
 * caused, and its stored data for the effect. Section data goes start, write pages, end; phase 2
 * goes erase, packets, row read-back, stamp, leave. Faults are queued on the pedal before the call
 * that is to meet them, and the log is cleared where a test counts requests from a fresh start.
 */
#include "LinkTestFixture.h"

#include "link/BootPacketPlan.h"

#include <numeric>

using namespace BootPacketPlan;

namespace
{
// The i / 251 term keeps 256-byte pages from being equal, as i * 31 alone repeats every 256 bytes:
// with salt 0, byte 0 is 0 and byte 256 is 1. A page sent twice or out of place therefore shows up
// in a comparison.
std::vector<uint8_t> pattern (size_t n, int salt)
{
    std::vector<uint8_t> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t) ((i * 31 + (size_t) salt * 7 + i / 251) & 0xFF);
    return v;
}

// Calls must not be nested, because GoogleTest allows one stdout capture at a time.
std::string captured (const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

/** A controller opened on a pedal in its bootloader. */
class Bootloader : public LinkTest
{
protected:
    void SetUp() override
    {
        // The mode is set before the base set-up, so that whatever it does with the pedal already
        // meets the bootloader.
        pedal.setMode (SimMode::bootloader);
        LinkTest::SetUp();
    }
};
} // namespace

TEST (BootPackets, StampFor162)
{
    uint8_t frame[65] = {};
    buildBootStamp (0x16, 0x02, frame);
    EXPECT_EQ (Bytes (frame, frame + 6), (Bytes { 0x00, 0x01, 0x16, 0x02, 0x94, 0x98 }));
}

TEST_F (Bootloader, PacketisationOfSections)
{
    // A packet carries 60 data bytes and a full block is 64 packets, 3840 bytes or 15 pages. So 38
    // pages are 9728 bytes: two full blocks (128 packets), then 2048 bytes as 34 packets and a
    // closing one of 8, 163 in all. closingBytes 0 means the data ends exactly on a full block and
    // no closing packet follows.
    struct Case { int pages; size_t packets; int closingBytes; int lastBlock; };
    // 32 pages: two full blocks, then 8 packets of block 2 and a closing packet of 32 bytes
    const Case cases[] = { { 1, 5, 16, 0 }, { 15, 64, 0, 0 }, { 32, 137, 32, 2 }, { 38, 163, 8, 2 } };

    usb.totalBlocks = 1000;
    for (const auto& c : cases)
    {
        const auto data = pattern ((size_t) c.pages * 256, c.pages);
        // These blocks are 4096 bytes, rounded up, and are not the 3840-byte blocks numbered in
        // the packets: 32 pages give 2 here, while their packets run through blocks 0 to 2.
        const int blocks = (c.pages * 256 + 4095) / 4096;
        pedal.clearLog();

        ASSERT_EQ (usb.bootStartSection (3, blocks, c.pages, 1), 0);
        ASSERT_EQ (usb.bootWritePages (data.data(), c.pages), 0) << c.pages;
        ASSERT_EQ (usb.bootEndSection (3, blocks, 1), 0);

        auto packets = pedal.requestsWithCommand (0x03);
        ASSERT_EQ (packets.size(), c.packets) << c.pages;
        size_t offset = 0;
        for (size_t k = 0; k < packets.size(); ++k)
        {
            const auto& b = packets[k].bytes;
            // For 38 pages this holds for packets 63 and 127. A 64th packet counted within the
            // unfinished last block would not qualify.
            const bool endOfFullBlock = k < (size_t) (c.pages / 15) * 64 && k % 64 == 63;
            const bool closing = c.closingBytes > 0 && k == packets.size() - 1;
            EXPECT_EQ (packets[k].length, 65u);
            EXPECT_EQ (b[0], 0x00);
            // The block number takes 15 bits, low byte first; the top bit of byte 3 is kept apart
            // as the end-of-block mark checked next.
            EXPECT_EQ (b[2] | ((b[3] & 0x7F) << 8), k < (size_t) (c.pages / 15) * 64 ? (int) (k / 64) : c.lastBlock);
            EXPECT_EQ ((b[3] & 0x80) != 0, endOfFullBlock || closing) << c.pages << " packet " << k;
            EXPECT_EQ (packets[k].readTimeouts, std::vector<int> { 515 });

            const size_t n = closing ? (size_t) c.closingBytes : 60;
            EXPECT_TRUE (std::equal (data.begin() + (long) offset, data.begin() + (long) (offset + n), b.begin() + 4));
            // The unused rest of the 60 data bytes must be zero, not left over from the packet
            // before.
            if (closing)
                EXPECT_TRUE (std::all_of (b.begin() + 4 + (long) n, b.begin() + 64, [] (uint8_t v) { return v == 0; }));
            offset += n;
        }
        EXPECT_EQ (offset, data.size());
        // Every case writes under the same key, so this also fails if one case's bytes were
        // appended to those of the last.
        EXPECT_EQ (pedal.sections.at ({ 3, 1 }).data, data);
    }
}

TEST_F (Bootloader, SectionStartAndEndRequests)
{
    ASSERT_EQ (usb.bootStartSection (4, 12, 192, 2), 0);
    auto log = pedal.requests();
    EXPECT_EQ (head (log[0], 7), (Bytes { 0x00, 0x02, 4, 12, 192, 0, 2 }));
    EXPECT_EQ (log[0].length, 65u);
    EXPECT_EQ (log[0].readTimeouts, std::vector<int> { 1220 });

    // 49152 bytes agree with both counts given at the start: 192 pages of 256 and 12 blocks of
    // 4096.
    const auto data = pattern (49152, 4);
    ASSERT_EQ (usb.bootWritePages (data.data(), 192), 0);
    ASSERT_EQ (usb.bootEndSection (4, 12, 2), 0);
    log = pedal.requests();
    EXPECT_EQ (head (log.back(), 5), (Bytes { 0x00, 0x04, 4, 12, 2 }));
    EXPECT_EQ (log.back().readTimeouts, std::vector<int> { 500 });

    ASSERT_EQ (usb.bootCheckStamp (1), 0);
    EXPECT_EQ (head (pedal.requests().back(), 3), (Bytes { 0x00, 0x05, 1 }));
    EXPECT_EQ (pedal.requests().back().readTimeouts, std::vector<int> { 800 });
    EXPECT_EQ (pedal.stampChecks, std::vector<int> { 1 });
}

// The results tell two kinds of failure apart: -1 when a request is not fully written or gets no
// reply, 1 when the pedal answers with a wrong echo or a refusing status.
TEST_F (Bootloader, SectionFailures)
{
    const auto data = pattern (256 * 15, 1);
    std::string out;

    pedal.addFault (fault (SimFault::noReply, 0x02));
    out = captured ([&] { EXPECT_EQ (usb.bootStartSection (0, 1, 15, 0), -1); });
    EXPECT_EQ (out, "status = 0.\n");

    auto shortWrite = fault (SimFault::shortWrite, 0x02);
    shortWrite.bytes = 10;
    pedal.addFault (shortWrite);
    EXPECT_EQ (usb.bootStartSection (0, 1, 15, 0), -1);

    // an echo differing in one byte stops the section at once
    ASSERT_EQ (usb.bootStartSection (0, 1, 15, 0), 0);
    pedal.clearLog();
    // Five packets pass and the sixth comes back altered, hence the six requests counted below:
    // nothing is sent again and nothing follows.
    pedal.addFault (fault (SimFault::echoMismatch, 0x03, 1, 5));
    EXPECT_EQ (usb.bootWritePages (data.data(), 15), 1);
    EXPECT_EQ (pedal.requests().size(), 6u);

    // Either of the two low bits alone is enough to refuse a packet, and the first refusal ends
    // the write after one request.
    for (uint8_t status : { uint8_t (0x01), uint8_t (0x02) })
    {
        ASSERT_EQ (usb.bootStartSection (0, 1, 15, 0), 0);
        pedal.clearLog();
        auto refused = fault (SimFault::refuse, 0x03);
        refused.status = status;
        pedal.addFault (refused);
        EXPECT_EQ (usb.bootWritePages (data.data(), 15), 1);
        EXPECT_EQ (pedal.requests().size(), 1u);
    }

    ASSERT_EQ (usb.bootStartSection (0, 1, 15, 0), 0);
    // The first 63 packets succeed, so the missing reply belongs to the packet that ends the full
    // block.
    pedal.addFault (fault (SimFault::noReply, 0x03, 1, 63));
    out = captured ([&] { EXPECT_EQ (usb.bootWritePages (data.data(), 15), -1); });
    EXPECT_EQ (out, "status = 0.\n");

    // rule A on the section end: bits 0 and 1 clear
    for (auto [status, result] : { std::pair<uint8_t, int> { 0x02, 1 }, { 0x04, 0 } })
    {
        auto refused = fault (SimFault::refuse, 0x04);
        refused.status = status;
        pedal.addFault (refused);
        EXPECT_EQ (usb.bootEndSection (0, 1, 0), result);
    }
    pedal.addFault (fault (SimFault::noReply, 0x04));
    out = captured ([&] { EXPECT_EQ (usb.bootEndSection (0, 1, 0), -1); });
    EXPECT_EQ (out, "Success\n");

    pedal.addFault (fault (SimFault::noReply, 0x05));
    EXPECT_EQ (usb.bootCheckStamp (0), -1);

    pedal.clearLog(); // the deliberately broken sections above are no test of the program's order
}

TEST_F (Bootloader, ProgressStepsAfterEachFullBlock)
{
    usb.totalBlocks = 4;
    usb.progressAccumulator = 0.0f;
    const auto data = pattern (256 * 38, 9);
    ASSERT_EQ (usb.bootStartSection (1, 3, 38, 0), 0);
    ASSERT_EQ (usb.bootWritePages (data.data(), 38), 0);
    // 38 pages hold two full 15-page blocks, and 2 of 4 gives 0.5. The remaining 8 pages add
    // nothing, even though their closing packet has been sent.
    EXPECT_FLOAT_EQ (usb.progressAccumulator, 0.5f);
    EXPECT_DOUBLE_EQ (usb.progress, 0.5);
    EXPECT_EQ (usb.getProgressText(), "50.00%");
    ASSERT_EQ (usb.bootEndSection (1, 3, 0), 0);
}

TEST (BootPackets, Phase2Plans)
{
    auto plan = phase2Packets (960);
    ASSERT_EQ (plan.size(), 16u);
    // Packet indices count down within a block, so index 0 is its last packet. 960 bytes are
    // exactly 16 packets of 60, which is why no closing packet is planned.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (plan[(size_t) k].packetIndex, 15 - k);
    EXPECT_FALSE (plan.back().closing);

    plan = phase2Packets (1024);
    EXPECT_EQ (phase2Rows (1024), 16);
    EXPECT_EQ (phase2EraseCount (16), 4);
    ASSERT_EQ (plan.size(), 18u);
    // 1024 bytes leave 64 after the first block: one packet of 60 and one of 4, counted down from
    // 1 to 0 in block 1.
    EXPECT_EQ (plan[16].packetIndex, 1);
    EXPECT_EQ (plan[16].blockNumber, 1);
    EXPECT_EQ (plan[17].packetIndex, 0);
    EXPECT_TRUE (plan[17].closing);
    EXPECT_EQ (plan[17].dataLength, 4);
    EXPECT_EQ (phase2ClosingTimeoutMs (16), 50);

    uint8_t frame[65] = {};
    const auto image = pattern (1024, 2);
    buildPhase2Packet (plan[17], image.data(), frame);
    // The header is five bytes, one more than in a section packet, so data starts at byte 5.
    // Padding also differs: 0xFF here, zero there.
    EXPECT_EQ (Bytes (frame, frame + 5), (Bytes { 0x00, 0x07, 0x00, 0x01, 0x00 }));
    EXPECT_TRUE (std::equal (image.end() - 4, image.end(), frame + 5));
    EXPECT_TRUE (std::all_of (frame + 9, frame + 65, [] (uint8_t v) { return v == 0xFF; }));
}

TEST_F (Bootloader, Phase2EraseWriteReadBackStampAndLeave)
{
    const auto image = pattern (1024, 5);
    const int rows = phase2Rows (1024);

    ASSERT_EQ (usb.bootErasePhase2 (phase2EraseCount (rows)), 0);
    EXPECT_EQ (head (pedal.requests().back(), 4), (Bytes { 0x00, 0x06, 4, 0 }));
    EXPECT_EQ (pedal.requests().back().readTimeouts, std::vector<int> { 34 });

    for (const auto& p : phase2Packets (1024))
        ASSERT_EQ (usb.bootWritePhase2Packet (p.packetIndex, p.blockNumber, image.data(), p.dataOffset, p.dataLength,
                                              p.closing, rows),
                   0);
    EXPECT_EQ (pedal.requests().back().readTimeouts, std::vector<int> { 50 });
    EXPECT_EQ (Bytes (pedal.phase2.begin(), pedal.phase2.begin() + 1024), image);

    for (int row = 0; row < rows; ++row)
    {
        uint8_t out[64] = {};
        ASSERT_EQ (usb.bootReadRow (row, out), 0);
        EXPECT_TRUE (std::equal (out, out + 64, image.begin() + row * 64));
    }
    const auto readBack = pedal.requestsWithCommand (0x08);
    ASSERT_EQ (readBack.size(), 16u);
    EXPECT_EQ (head (readBack[15], 4), (Bytes { 0x00, 0x08, 15, 0 }));
    EXPECT_EQ (readBack[15].length, 64u);

    uint8_t out[64] = {};
    pedal.addFault (fault (SimFault::readBackMismatch, 0x08));
    // The read still returns 0 when the row's content is wrong; comparing it with the image is
    // left to the caller.
    ASSERT_EQ (usb.bootReadRow (3, out), 0);
    EXPECT_FALSE (std::equal (out, out + 64, image.begin() + 3 * 64));

    ASSERT_EQ (usb.bootStamp (0x17, 0x00), 0);
    EXPECT_EQ (head (pedal.requests().back(), 6), (Bytes { 0x00, 0x01, 0x17, 0x00, 0x87, 0xEB }));
    // Success is the 12 bytes of the request, not 0 as with the calls before it.
    EXPECT_EQ (usb.bootLeave(), 12);
    EXPECT_EQ (head (pedal.requests().back(), 2), (Bytes { 0x00, 0x09 }));
    EXPECT_EQ (pedal.requests().back().length, 12u);
    EXPECT_EQ (pedal.mode, SimMode::application);
    EXPECT_EQ (pedal.firmwareMinor, 7);
    EXPECT_EQ (usb.busFree.load(), 1);
}

TEST_F (Bootloader, StatusRulesOfEraseStampAndClosingPacket)
{
    // 0x0F and 0x07 differ only in bit 3, and that changes the result. 0x07 passes although bits 0
    // and 1 are set, which a section end would reject, so the two status rules must not be merged.
    for (auto [status, result] : { std::pair<uint8_t, int> { 0x0F, 1 }, { 0x07, 0 }, { 0x1E, 1 } })
    {
        auto refused = fault (SimFault::refuse, 0x06);
        refused.status = status;
        pedal.addFault (refused);
        EXPECT_EQ (usb.bootErasePhase2 (1), result);

        refused.command = 0x01;
        pedal.addFault (refused);
        EXPECT_EQ (usb.bootStamp (0x16, 0x02), result);
    }
    pedal.addFault (fault (SimFault::noReply, 0x01));
    EXPECT_EQ (usb.bootStamp (0x16, 0x02), -1);

    EXPECT_EQ (usb.bootAbort(), 12);
    EXPECT_EQ (pedal.abortCount, 1);
}
