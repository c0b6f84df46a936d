#pragma once

#include <cstdint>

/**
    The identify reply of the pedal (both modes): reply byte 1 mode, 2..7 pedal
    id, 8 major/minor nibbles, 9 patch, 10 hardware nibbles, 11..12 CRC.
*/
struct PedalInfo_t
{
    int mode = 0;                  // 1 = bootloader, any other value = application
    char pedalId[7] = { 'x', 'x', 'x', 'x', 'x', 'x', 0 };
    int major = 0;
    int minor = 0;
    int patch = 0;
    int hardwareHigh = 0;
    int hardwareLow = 0;

    bool isBootloader() const { return mode == 1; }

    /** Reads the fields from a reply as it lies in the controller's buffer (byte 0 not examined). */
    static PedalInfo_t fromReply (const uint8_t* reply);

    /** Identify reply bytes 1..12 for these fields (used by the simulated pedal), CRC included. */
    void toReply (uint8_t* reply) const;
};
