#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    How section data and the phase-2 image are cut into bootloader packets of 60
    data bytes. Pure: the controller and the update engine send what these say.
*/
namespace BootPacketPlan
{
constexpr int pageBytes = 256;
constexpr int pagesPerBlock = 15;
constexpr int packetDataBytes = 60;
constexpr int packetsPerBlock = 64;       // 15 pages = 3840 bytes
constexpr int rowBytes = 64;
constexpr int rowsPerBlock = 15;
constexpr int phase2PacketsPerBlock = 16; // 15 rows = 960 bytes

/** One 0x03 packet of a section. */
struct SectionPacket
{
    int blockNumber = 0;      // bytes 2 (low) and 3 (high, bit 7 excluded)
    bool lastFlag = false;    // bit 7 of byte 3
    size_t dataOffset = 0;    // into the section data
    int dataLength = 60;      // 60, or 1..59 on the closing packet
    bool closing = false;     // the zero-filled closing packet of a remainder
    bool endsFullBlock = false; // a progress step follows this packet
};

/** The packets of a section of pageCount pages. */
std::vector<SectionPacket> sectionPackets (int pageCount);

/** Writes request bytes 0..63 of a 0x03 packet (byte 0 = 0, bytes 4..63 data, zero-filled on a closing packet). */
void buildSectionPacket (const SectionPacket& packet, const uint8_t* sectionData, uint8_t* frame);

/** One 0x07 packet of the phase-2 image. */
struct Phase2Packet
{
    int packetIndex = 0;      // byte 2: 15 .. 0 in a full block, 1 in the remainder, 0 closing
    int blockNumber = 0;      // bytes 3 (low), 4 (high)
    size_t dataOffset = 0;    // into the phase-2 image
    int dataLength = 60;      // 60, or the rest on the closing packet
    bool closing = false;     // 0xFF-filled, answered under rule B with a longer time-out
    bool endsFullBlock = false;
};

/** Number of 64-byte rows of a phase-2 image of length bytes. */
int phase2Rows (int length);

/** Erase count of the phase-2 erase request: ceil(rows / 4). */
int phase2EraseCount (int rows);

/** The packets of a phase-2 image of length bytes. */
std::vector<Phase2Packet> phase2Packets (int length);

/** Time-out of the closing phase-2 packet. */
int phase2ClosingTimeoutMs (int rows);

/** Writes request bytes 0..64 of a 0x07 packet (byte 0 = 0; data in 5..64, 0xFF-filled when closing). */
void buildPhase2Packet (const Phase2Packet& packet, const uint8_t* image, uint8_t* frame);

/** Request bytes 0..5 of the boot stamp 0x01: 00 01 version patch crcHigh crcLow. */
void buildBootStamp (uint8_t versionByte, uint8_t patch, uint8_t* frame);
} // namespace BootPacketPlan
