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

/** A progress value rounded to two decimals, half away from zero. */
double roundProgress (double value);
} // namespace LinkFraming
