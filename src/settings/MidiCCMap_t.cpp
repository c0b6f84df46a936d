/*
 * Changes the 128-byte CC map in memory. setCC swaps two numbers instead of overwriting one, so
 * functions 0..78 stay free of duplicates if they had none before, and parseCC turns typed text
 * into a number it can store.
 */
#include "settings/MidiCCMap_t.h"

#include <algorithm>
#include <cctype>

MidiCCMap_t MidiCCMap_t::factory()
{
    MidiCCMap_t map;
    for (int i = 0; i < size; ++i)
        map.bytes[(size_t) i] = (uint8_t) i;
    return map;
}

MidiCCMap_t::Edit MidiCCMap_t::setCC (int function, int cc)
{
    Edit edit;
    edit.cc = std::clamp (cc, 0, 127);
    if (function < 0 || function >= numFunctions)
        return edit;

    // The search runs before anything is written: from the factory map, setCC (3, 10) finds
    // function 10, gives it 3, then stores 10 for function 3.
    for (int j = 0; j < numFunctions; ++j)
    {
        if (j != function && bytes[(size_t) j] == edit.cc)
        {
            edit.swappedWith = j;
            edit.partnerCC = bytes[(size_t) function];
            bytes[(size_t) j] = (uint8_t) edit.partnerCC;
            break;
        }
    }
    bytes[(size_t) function] = (uint8_t) edit.cc;
    return edit;
}

int MidiCCMap_t::parseCC (const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace ((unsigned char) text[i]))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    long value = 0;
    // The cap at 1000 keeps a long run of digits from overflowing.
    for (; i < text.size() && std::isdigit ((unsigned char) text[i]); ++i)
        value = std::min (value * 10 + (text[i] - '0'), 1000L);   // anything past 127 is 127

    return negative ? 0 : (int) std::min (value, 127L);
}
