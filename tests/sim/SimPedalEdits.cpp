// The simulated pedal's edit buffer as the pedal's own controls and the
// program's live words change it. Written from the pedal's side on purpose:
// offsets and bit positions are spelled out here, not taken from the program's
// record accessors, so a fault there shows up as a buffer that differs.
#include "sim/SimPedal.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/TempoTables.h"

#include <algorithm>
#include <utility>

namespace
{
using Buffer = std::array<uint8_t, 96>;

// Reads four bytes from `at`, lowest byte first. Each byte is widened before its shift so the top
// one cannot run into a signed int's sign bit.
uint32_t word32 (const Buffer& b, int at)
{
    return (uint32_t) b[(size_t) at] | ((uint32_t) b[(size_t) at + 1] << 8) | ((uint32_t) b[(size_t) at + 2] << 16)
           | ((uint32_t) b[(size_t) at + 3] << 24);
}

// Inverse of word32: `at` receives the lowest byte, so bit numbers mean the same on either side.
void setWord32 (Buffer& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[(size_t) (at + i)] = (uint8_t) (v >> (8 * i));
}

// switch word at byte offset `at` (0 A, 4 B, 8 C): `width` bits from `shift`
void setBits (Buffer& b, int at, int shift, int width, uint32_t value)
{
    // The mask is applied to the value too, so an oversized value loses its high bits instead of
    // spilling into neighbouring fields. `width` must stay below 32 for the shift to be defined.
    const uint32_t mask = ((1u << width) - 1u) << shift;
    setWord32 (b, at, (word32 (b, at) & ~mask) | ((value << shift) & mask));
}

uint32_t bits (const Buffer& b, int at, int shift, int width)
{
    return (word32 (b, at) >> shift) & ((1u << width) - 1u);
}

void set16 (Buffer& b, int at, int v)
{
    b[(size_t) at] = (uint8_t) v;
    b[(size_t) at + 1] = (uint8_t) (v >> 8);
}

// Decides how setTime stores a value: these ids go through the tempo tables, the others keep the
// number as received.
bool hasDelayTime (int id) { return id < 32 || id == 33; }

// Choosing an algorithm also overwrites the engine's parameters with that algorithm's defaults,
// from byte 20 or 40 on, so earlier parameter edits there are lost.
void setAlgorithm (Buffer& b, int engine, int id)
{
    b[(size_t) (80 + engine)] = (uint8_t) id;
    const auto defaults = AlgorithmCatalogue::defaultParameters (id);
    std::copy (defaults.begin(), defaults.end(), b.begin() + (engine == 0 ? 20 : 40));
}

// A time of an engine: coarse position (fine = false) or fine index in its unit.
void setTime (Buffer& b, int engine, bool fine, int v)
{
    using namespace TempoTables;
    // Each engine owns a 20-byte block, 12..31 or 32..51. A delay time sits in its first two
    // bytes, the plain value of other algorithms in the next two.
    const int block = engine == 0 ? 12 : 32;
    if (! hasDelayTime (b[(size_t) (80 + engine)]))
    {
        set16 (b, block + 2, v);
        return;
    }
    // The unit is the bit setTempoBit writes as sub 2, so the same index gives a different time
    // once that bit changes.
    const bool bpm = bits (b, 0, 1 + 16 * engine, 1) != 0;
    // A coarse position is first turned into a fine index; positions past 98 count as 98.
    int index = fine ? v : (bpm ? (int) BpmCoarseLUT[std::min (v, 98)] : (int) MsCoarseLUT[std::min (v, 98)]);
    // The buffer holds milliseconds in either unit. In the ms unit fine index 470 becomes 500, and
    // the cap of 2470 gives the longest time, 2500.
    index = std::min (index, bpm ? 2660 : 2470);
    set16 (b, block, bpm ? (int) BpmIdxToMsLUT[index] : index + 30);
}

void swapEngines (Buffer& b)
{
    // Engine 0 has the low 16 bits of this word and engine 1 the high 16, so rotating by half
    // exchanges them.
    const uint32_t a = word32 (b, 0);
    setWord32 (b, 0, (a >> 16) | (a << 16));
    // Each of these bytes packs two 4-bit assignments: 0 and 1 change places with 2 and 3, then 4
    // and 5 with 6 and 7.
    std::swap (b[4], b[5]);
    std::swap (b[6], b[7]);
    std::swap_ranges (b.begin() + 12, b.begin() + 32, b.begin() + 32);
    std::swap (b[80], b[81]);
}

// sub 0..5 of an expression pedal's pair of assignments k, k + 1
void setExpression (Buffer& b, int k, int sub, int v)
{
    // Subs 0..2 address assignment k and 3..5 the next one. With k = 4 and sub 4, a is 5 and the
    // value goes to byte 74.
    const int a = k + (sub >= 3 ? 1 : 0);
    if (sub == 0 || sub == 3) setBits (b, 4, 4 * a, 4, (uint32_t) v);
    else if (sub == 1 || sub == 4) b[(size_t) (64 + 2 * a)] = (uint8_t) v;
    else if (sub == 2 || sub == 5) b[(size_t) (65 + 2 * a)] = (uint8_t) v;
}

void setOption (Buffer& b, int sub, int v)
{
    switch (sub)
    {
        case 0: setBits (b, 8, 0, 2, (uint32_t) v); break;
        // Stored reversed: 0 is kept as 6 and 6 as 0. Capping at 6 first keeps the subtraction
        // from going negative.
        case 1: setBits (b, 8, 8, 4, (uint32_t) (6 - std::min (v, 6))); break;
        case 2: setBits (b, 8, 4, 1, (uint32_t) v); break;
        case 3: setBits (b, 8, 5, 3, (uint32_t) v); break;
        case 4: setBits (b, 8, 2, 1, (uint32_t) v); break;
        case 5: setBits (b, 8, 3, 1, (uint32_t) v); break;
        case 6: b[53] = (uint8_t) v; break;
        default: break;
    }
}

// Engine 1 uses the same layout 16 bits higher. Sub 1 is a 4-bit field, the others single bits;
// none of them recalculates the stored time.
void setTempoBit (Buffer& b, int engine, int sub, int v)
{
    const int base = 16 * engine;
    switch (sub)
    {
        case 0: setBits (b, 0, base + 2, 1, (uint32_t) v); break;
        case 1: setBits (b, 0, base + 4, 4, (uint32_t) v); break;
        case 2: setBits (b, 0, base + 1, 1, (uint32_t) v); break;
        case 3: setBits (b, 0, base + 3, 1, (uint32_t) v); break;
        default: break;
    }
}

// Subs 2..5 fill the last four bytes of the engine's block (28..31 or 48..51), so swapEngines
// moves them along with it.
void setDynamics (Buffer& b, int engine, int sub, int v)
{
    if (sub == 0) setBits (b, 0, 16 * engine + 8, 1, (uint32_t) v);
    else if (sub == 1) setBits (b, 0, 16 * engine + 9, 2, (uint32_t) v);
    else if (sub >= 2 && sub <= 5) b[(size_t) ((engine == 0 ? 28 : 48) + sub - 2)] = (uint8_t) v;
}

void setCrossover (Buffer& b, int sub, int v)
{
    if (sub == 0) setBits (b, 8, 12, 1, (uint32_t) v);
    else if (sub == 1) setBits (b, 8, 13, 1, (uint32_t) v);
    else if (sub == 2) b[52] = (uint8_t) v;
}
} // namespace

// Takes no lock itself: the mutex is not recursive, so the caller must already hold it.
void SimPedal::applyLiveWordLocked (const uint8_t* w)
{
    auto& b = editBuffer;
    const int op = w[0], sub = w[1], v8 = w[2], v16 = w[2] | (w[3] << 8);
    if (op >= 0x13 && op <= 0x22)
    {
        const int engine = op >= 0x1B ? 1 : 0;
        const int block = engine == 0 ? 12 : 32;
        // Engine 1 repeats engine 0's eight operations 8 codes higher: 0x1C gives 9 - 8 = 1, a
        // time for engine 1.
        switch (op - 0x13 - 8 * engine)
        {
            case 0: setAlgorithm (b, engine, sub); break;
            case 1: setTime (b, engine, sub == 1, v16); break;
            case 2: if (sub <= 1) b[(size_t) (block + 6 + sub)] = (uint8_t) v8; break;
            // Parameters 0..7 land at block + 8 onwards, the area setAlgorithm fills with
            // defaults; higher subs are ignored to stay clear of the dynamics bytes.
            case 3: if (sub <= 7) b[(size_t) (block + 8 + sub)] = (uint8_t) v8; break;
            case 4: setDynamics (b, engine, sub, v8); break;
            case 5: setTempoBit (b, engine, sub, v8); break;
            case 6: setExpression (b, 2 * engine, sub, v8); break;
            case 7: setExpression (b, 4 + 2 * engine, sub, v8); break;
            default: break;
        }
        return;
    }
    switch (op)
    {
        case 0x23: setCrossover (b, sub, v8); break;
        case 0x24: setOption (b, sub, v8); break;
        case 0x25: setBits (b, 0, sub == 0 ? 0 : 16, 1, (uint32_t) v8); break;
        case 0x26: setBits (b, 8, sub == 0 ? 16 : 24, 4, (uint32_t) v8); break;
        case 0x28: swapEngines (b); break;
        default: break;   // connect and preset slot words change no edit buffer field
    }
}

// Event numbering differs from that of the live words, but both end in the same helpers. The
// caller holds the mutex.
void SimPedal::applyEventLocked (const std::array<uint8_t, 4>& e)
{
    auto& b = editBuffer;
    const int engine = (e[0] >= 7 && e[0] <= 13) ? 1 : 0;
    const int block = engine == 0 ? 12 : 32;
    switch (e[0])
    {
        case 0: case 7: setAlgorithm (b, engine, e[1]); break;
        case 1: case 8: setTime (b, engine, e[1] != 0, e[2] | (e[3] << 8)); break;
        case 2: case 9:
            // One event covers what live words split in two: 0 and 1 are the bytes at block + 6
            // and + 7, 2..9 the eight parameters.
            if (e[1] <= 9) b[(size_t) (block + 6 + e[1])] = e[2];
            break;
        case 3: case 10: setDynamics (b, engine, e[1], e[2]); break;
        case 4: case 11: setTempoBit (b, engine, e[1], e[2]); break;
        case 5: setExpression (b, 0, e[1], e[2]); break;
        case 6: setExpression (b, 4, e[1], e[2]); break;
        case 12: setExpression (b, 2, e[1], e[2]); break;
        case 13: setExpression (b, 6, e[1], e[2]); break;
        case 14: setCrossover (b, e[1], e[2]); break;
        case 15: setOption (b, e[1], e[2]); break;
        case 16: setBits (b, 0, 0, 1, e[1]); break;
        case 17: setBits (b, 0, 16, 1, e[1]); break;
        case 18:
        {
            const int shift = e[1] == 0 ? 16 : 24;
            const uint32_t current = bits (b, 8, shift, 4);
            // Choosing the value already set switches the field to 15, and choosing it again
            // brings it back: 3, then 15, then 3. The live word 0x26 stores its value without this
            // toggle.
            setBits (b, 8, shift, 4, current != 15 && current == e[2] ? 15u : e[2]);
            break;
        }
        case 19:
        {
            // The time arrives in milliseconds, low byte first (0xF4, 0x01 is 500), and reaches
            // only engines whose bit from setTempoBit sub 0 is set.
            const int ms = std::clamp (e[1] | (e[2] << 8), 30, 2500);
            for (int x = 0; x < 2; ++x)
                if (bits (b, 0, 16 * x + 2, 1) != 0)
                    set16 (b, x == 0 ? 12 : 32, ms);
            break;
        }
        case 20: swapEngines (b); break;
        case 21:
            // Presets run 0..95; a higher number changes nothing. A valid one replaces the whole
            // edit buffer, unsaved edits included.
            if (e[1] < 96)
            {
                currentPreset = e[1];
                b = presets[e[1]];
            }
            break;
        default: break;
    }
}

void SimPedal::editOnPedal (uint8_t index, uint8_t b1, uint8_t b2, uint8_t b3)
{
    std::lock_guard<std::mutex> l (mutex);
    // Change and event happen under one lock, so no reader can receive the event while the edit
    // buffer still holds the old value.
    applyEventLocked ({ index, b1, b2, b3 });
    emitEventLocked ({ index, b1, b2, b3 }, virtualMs);
}
