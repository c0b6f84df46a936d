#pragma once

#include <cstdint>

/**
    A change reported by the pedal: bytes 1..4 of its 12-byte input report.
    Byte 0 picks the handler (0..22; larger indexes are ignored), bytes 1..3
    carry a sub-index and a value whose reading depends on the event.
*/
struct LiveEvent_t
{
    uint8_t bytes[4] = {};

    static constexpr int handlerCount = 23;
    /** Report byte 0 and the four event bytes: a shorter read carries no whole event. */
    static constexpr int minimumReportBytes = 5;

    uint8_t index() const noexcept { return bytes[0]; }

    /** Takes the event from an input report; false when bytesRead is too short to hold one. */
    static bool fromReport (const uint8_t* report, int bytesRead, LiveEvent_t& out) noexcept
    {
        if (report == nullptr || bytesRead < minimumReportBytes)
            return false;
        for (int i = 0; i < 4; ++i)
            out.bytes[i] = report[1 + i];
        return true;
    }
};

static_assert (sizeof (LiveEvent_t) == 4, "a live event is 4 bytes");
