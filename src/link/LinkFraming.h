#pragma once

#include <cstddef>
#include <cstdint>

/** Pure helpers of the pedal's report framing. */
namespace LinkFraming
{
/** USB ids of the pedal. */
constexpr uint16_t pedalVendorId = 0x04D8;
constexpr uint16_t pedalProductId = 0xE98E;

/** Size of the controller's request/reply buffer. */
constexpr size_t ioBufferSize = 65;

/** CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final XOR), table-free. */
uint16_t crc16 (const uint8_t* data, size_t length);

/** A data reply is valid when the CRC over its data and its two CRC bytes is 0. */
bool crcCheckPasses (const uint8_t* dataAndCrc, size_t length);

/** Writes the CRC of data[0 .. length-1] high byte first at data[length], data[length + 1]. */
void appendCrc (uint8_t* data, size_t length);

/** The acknowledgement rule (bootloader rule B): fewer than 4 of the 8 status bits set. */
bool isAcknowledged (uint8_t status);

/** Bootloader rule A: status bits 0 and 1 both clear. */
bool passesRuleA (uint8_t status);

/** What an input report of the application firmware is. */
enum class ReportKind
{
    none,            // nothing was read
    acknowledgement, // a status reply: 1..4 bytes, or a full-size report whose length byte says 1..3
    event,           // a live event: 12 bytes (byte 0 below 12), or a full-size report whose length byte says 4..11
    data,            // a data reply: 13 bytes or more (a full-size report with any other length byte), or
                     // the first 12 bytes of one (byte 0, its count byte, 12 or more)
    unknown          // 5..11 bytes: no report of the pedal has that length
};

/** Size of the pedal's largest input report; a device that pads every report sends this many bytes. */
constexpr int fullReportSize = 64;

/**
    The kind of an input report, told by its length. Where every report comes
    at the full size, byte 0 (the count of bytes that follow, as in every frame
    of the pedal) tells the kind instead; shorter reports never have byte 0 read.
*/
ReportKind reportKind (const uint8_t* report, int length);

/** A progress value rounded to two decimals, half away from zero. */
double roundProgress (double value);
} // namespace LinkFraming
