/*
 * Stateless helpers that append and check a CRC, judge status bytes, sort input reports by length
 * and byte 0, and round progress.
 */
#include "link/LinkFraming.h"

#include <cmath>

namespace LinkFraming
{
uint16_t crc16 (const uint8_t* data, size_t length)
{
    uint16_t crc = 0xFFFF;

    for (size_t i = 0; i < length; ++i)
    {
        uint16_t x = (uint16_t) (((crc >> 8) ^ data[i]) & 0xFF);
        x = (uint16_t) (x ^ (x >> 4));
        // Folds in a whole byte at once, equal to eight bitwise steps with polynomial 0x1021.
        crc = (uint16_t) ((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
    }

    return crc;
}

bool crcCheckPasses (const uint8_t* dataAndCrc, size_t length)
{
    // length includes the two CRC bytes, which bring the running CRC to 0 when intact.
    return crc16 (dataAndCrc, length) == 0;
}

void appendCrc (uint8_t* data, size_t length)
{
    // The buffer must have room for length + 2 bytes.
    const uint16_t crc = crc16 (data, length);
    data[length] = (uint8_t) (crc >> 8);
    data[length + 1] = (uint8_t) (crc & 0xFF);
}

bool isAcknowledged (uint8_t status)
{
    int bits = 0;
    for (int b = 0; b < 8; ++b)
        bits += (status >> b) & 1;
    // 0x07 has three bits set and passes, 0x0F has four and fails.
    return bits < 4;
}

bool passesRuleA (uint8_t status)
{
    return (status & 0x03) == 0;
}

ReportKind reportKind (const uint8_t* report, int length)
{
    if (report == nullptr || length <= 0)
        return ReportKind::none;
    if (length < 5)
        return ReportKind::acknowledgement;
    if (length < 12)
        return ReportKind::unknown;
    if (length == 12)
        // a reply cut to its first 12 bytes keeps its count byte, which says more follow
        return report[0] < 12 ? ReportKind::event : ReportKind::data;
    if (length < fullReportSize)
        return ReportKind::data;

    // a full-size report: its length byte tells what it holds
    if (report[0] >= 1 && report[0] <= 3)
        return ReportKind::acknowledgement;
    if (report[0] >= 4 && report[0] <= 11)
        return ReportKind::event;
    // A byte 0 of 0 also ends here, like 12 and above.
    return ReportKind::data;
}

double roundProgress (double value)
{
    // 0.125 becomes 12.5, then 13, giving 0.13.
    return std::round (value * 100.0) / 100.0;
}
} // namespace LinkFraming
