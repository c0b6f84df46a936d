/*
 * Converts the pedal's identify reply to fields and back, leaving byte 0 alone both ways, so
 * fromReply recovers what toReply packed as long as each number fits its nibble or byte.
 */
#include "link/PedalInfo_t.h"

#include "link/LinkFraming.h"

PedalInfo_t PedalInfo_t::fromReply (const uint8_t* reply)
{
    PedalInfo_t info;
    info.mode = reply[1];
    for (int i = 0; i < 6; ++i)
        info.pedalId[i] = (char) reply[2 + i];
    info.pedalId[6] = 0;
    // A byte of 0x15 gives major 1, minor 5.
    info.major = reply[8] >> 4;
    info.minor = reply[8] & 0x0F;
    info.patch = reply[9];
    info.hardwareHigh = reply[10] >> 4;
    info.hardwareLow = reply[10] & 0x0F;
    return info;
}

void PedalInfo_t::toReply (uint8_t* reply) const
{
    reply[1] = (uint8_t) mode;
    for (int i = 0; i < 6; ++i)
        reply[2 + i] = (uint8_t) pedalId[i];
    reply[8] = (uint8_t) (((major & 0x0F) << 4) | (minor & 0x0F));
    reply[9] = (uint8_t) patch;
    reply[10] = (uint8_t) (((hardwareHigh & 0x0F) << 4) | (hardwareLow & 0x0F));
    LinkFraming::appendCrc (reply + 1, 10);
}
