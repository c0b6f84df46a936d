#pragma once

#include <array>
#include <cstdint>
#include <string>

// The pedal's MIDI CC map: byte i (0..78) is the CC number of mappable function
// i; bytes 79..127 belong to no function and are carried along unchanged.
struct MidiCCMap_t
{
    static constexpr int size = 128;
    static constexpr int numFunctions = 79;
    std::array<uint8_t, size> bytes {};

    // The factory map: byte i = i for all 128 bytes.
    static MidiCCMap_t factory();
    void resetToFactory() { *this = factory(); }

    // What one CC edit did: the number stored for the function and, when another
    // function had that number, that function and the number it got instead.
    struct Edit
    {
        int cc = 0;
        int swappedWith = -1;
        int partnerCC = 0;
    };

    // Gives the function the CC number (clamped to 0..127). When another of the
    // functions 0..78 (the first from 0 up) already used it, the two swap:
    // that function gets this one's old number. Bytes 79..127 take no part.
    Edit setCC (int function, int cc);

    // The leading integer of a typed text (blanks before it skipped), 0 when there
    // is none, clamped to 0..127.
    static int parseCC (const std::string& text);
};
