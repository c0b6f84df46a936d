/*
 * Plans how firmware data is split into bootloader packets, then writes single packets from that
 * plan. The two planners only compute offsets, lengths and flags; the build functions take one
 * planned packet and the same source data and fill the caller's frame. Full blocks come first, and
 * whatever is left becomes 60-byte packets plus one shorter closing packet.
 */
#include "link/BootPacketPlan.h"

#include "link/LinkFraming.h"

#include <cstring>

namespace BootPacketPlan
{
std::vector<SectionPacket> sectionPackets (int pageCount)
{
    std::vector<SectionPacket> packets;
    if (pageCount <= 0)
        return packets;

    const int fullBlocks = pageCount / pagesPerBlock;

    for (int b = 0; b < fullBlocks; ++b)
    {
        for (int k = 0; k < packetsPerBlock; ++k)
        {
            SectionPacket p;
            p.blockNumber = b;
            p.lastFlag = (k == packetsPerBlock - 1);
            p.dataOffset = (size_t) b * (pagesPerBlock * pageBytes) + (size_t) k * packetDataBytes;
            p.endsFullBlock = p.lastFlag;
            packets.push_back (p);
        }
    }

    const int remainderPages = pageCount - pagesPerBlock * fullBlocks;
    if (remainderPages == 0)
        return packets;

    // For 17 pages, block 0 takes 15 and 2 remain: 512 bytes, so 8 full packets (480 bytes) and a
    // closing one of 32. With base 3840, the closing packet starts at 4320.
    const int bytes = pageBytes * remainderPages;
    const int fullPackets = bytes / packetDataBytes;
    const int last = bytes - packetDataBytes * fullPackets;
    const size_t base = (size_t) fullBlocks * (pagesPerBlock * pageBytes);

    for (int k = 0; k < fullPackets; ++k)
    {
        SectionPacket p;
        p.blockNumber = fullBlocks;
        p.dataOffset = base + (size_t) k * packetDataBytes;
        packets.push_back (p);
    }

    // 256 x r is never a multiple of 60 for r = 1..14, so a closing packet always follows
    SectionPacket closing;
    closing.blockNumber = fullBlocks;
    closing.lastFlag = true;
    closing.closing = true;
    closing.dataOffset = base + (size_t) fullPackets * packetDataBytes;
    closing.dataLength = last;
    packets.push_back (closing);
    return packets;
}

void buildSectionPacket (const SectionPacket& packet, const uint8_t* sectionData, uint8_t* frame)
{
    frame[0] = 0x00;
    frame[1] = 0x03;
    frame[2] = (uint8_t) (packet.blockNumber & 0xFF);
    // The flag shares this byte with the upper block bits, which leaves 15 bits for the number.
    // Block 300 (0x12C) gives 2C 01, or 2C 81 with the flag set.
    frame[3] = (uint8_t) (((packet.blockNumber >> 8) & 0x7F) | (packet.lastFlag ? 0x80 : 0x00));
    // The fill must precede the copy, which covers only dataLength bytes.
    if (packet.closing)
        std::memset (frame + 4, 0, packetDataBytes);
    std::memcpy (frame + 4, sectionData + packet.dataOffset, (size_t) packet.dataLength);
}

int phase2Rows (int length)
{
    // Rounds up, so 65 bytes need 2 rows.
    return length <= 0 ? 0 : (length + rowBytes - 1) / rowBytes;
}

int phase2EraseCount (int rows)
{
    return (rows + 3) / 4;
}

std::vector<Phase2Packet> phase2Packets (int length)
{
    std::vector<Phase2Packet> packets;
    const int rows = phase2Rows (length);
    const int fullBlocks = rows / rowsPerBlock;
    size_t offset = 0;

    for (int j = 0; j < fullBlocks; ++j)
    {
        // The index counts down while the offset runs forward: index 15 carries the block's first
        // 60 bytes and index 0 its last, from byte 900.
        for (int index = phase2PacketsPerBlock - 1; index >= 0; --index)
        {
            Phase2Packet p;
            p.packetIndex = index;
            p.blockNumber = j;
            p.dataOffset = offset;
            p.endsFullBlock = (index == 0);
            packets.push_back (p);
            offset += packetDataBytes;
        }
    }

    const int remainderRows = rows - rowsPerBlock * fullBlocks;
    if (remainderRows == 0)
        return packets;

    // Lengths are in whole rows, so the image buffer must be filled up to a row's end. A length of
    // 1000 gives 16 rows: one block, then 64 bytes as a packet of 60 at 960 and a closing one of 4
    // at 1020.
    const int remBytes = rowBytes * remainderRows;
    for (int k = 0; k < remBytes / packetDataBytes; ++k)
    {
        Phase2Packet p;
        p.packetIndex = 1;
        p.blockNumber = fullBlocks;
        p.dataOffset = offset;
        packets.push_back (p);
        offset += packetDataBytes;
    }

    Phase2Packet closing;
    closing.packetIndex = 0;
    closing.blockNumber = fullBlocks;
    closing.dataOffset = offset;
    // For r remaining rows this is 4 x r, between 4 and 56, so the closing packet is never empty.
    closing.dataLength = remBytes % packetDataBytes;
    closing.closing = true;
    packets.push_back (closing);
    return packets;
}

int phase2ClosingTimeoutMs (int rows)
{
    // Grows with the image: 16 rows give 50 ms.
    return (int) (rows * 2.5 + 10);
}

void buildPhase2Packet (const Phase2Packet& packet, const uint8_t* image, uint8_t* frame)
{
    frame[0] = 0x00;
    frame[1] = 0x07;
    frame[2] = (uint8_t) packet.packetIndex;
    frame[3] = (uint8_t) (packet.blockNumber & 0xFF);
    frame[4] = (uint8_t) ((packet.blockNumber >> 8) & 0xFF);
    if (packet.closing)
        std::memset (frame + 5, 0xFF, packetDataBytes);
    std::memcpy (frame + 5, image + packet.dataOffset, (size_t) packet.dataLength);
}

void buildBootStamp (uint8_t versionByte, uint8_t patch, uint8_t* frame)
{
    frame[0] = 0x00;
    frame[1] = 0x01;
    frame[2] = versionByte;
    frame[3] = patch;
    // The check covers only version and patch, not the two leading bytes.
    LinkFraming::appendCrc (frame + 2, 2);
}
} // namespace BootPacketPlan
