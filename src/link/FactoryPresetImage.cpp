/*
 * Builds the factory bank from a readable table and hands it out as raw bytes. buildImage fills
 * the slots in order, first from the named rows and then from the one empty preset; makeRecord
 * turns a row into a record and calls putEngine once for each engine. The finished bank is kept
 * for the life of the program. Its bytes are the memory of the record structs themselves, so a
 * change to the layout of Parameters_t changes what the pedal is sent.
 */
#include "link/FactoryPresetImage.h"

#include "editor/Parameters_t.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace
{
// One engine block (bytes 12..31 for DSP-X, 32..51 for DSP-Y) and the
// algorithm id that goes with it (byte 80 / 81). Delays run on DSP-X and
// reverbs on DSP-Y in every factory preset.
struct Engine
{
    uint8_t algorithm;
    uint16_t delayMs;    // Tdly: the delays and Echo Chamber (id 33) use it
    // Both times are stored for each engine, whichever of them its algorithm uses.
    uint16_t reverbMs;   // Trvb
    uint8_t wet, dry;
    std::array<uint8_t, 8> params;   // Param1..Param8, each below its slot's value count
    // These four follow the params in the record, at offsets 10 to 13 from the wet byte.
    uint8_t attack, release, threshold, intensity;
};

// One row of the table. Rows are filled by position, so moving or inserting a field shifts the
// values behind it, and the compiler may not object as long as the types still fit.
struct FactoryPreset
{
    // Null in emptyPreset, whose slots get their titles from buildImage.
    const char* title;
    uint32_t switchesA;   // per engine: on, tempo mode, subdivision
    uint32_t switchesB;   // expression assignment targets
    uint32_t switchesC;   // routing, trails, spillover, volume trim; both ramp nibbles 0
    Engine x, y;
};

// switches_A: both engines on, tempo mode 1, subdivision 6 (8C: DSP-Y subdivision 7)
constexpr uint32_t bothOn = 0x00650065;
// switches_B of the named presets and of the empty one
constexpr uint32_t namedTargets = 0x40402020;
constexpr uint32_t emptyTargets = 0x00020002;
// switches_C: trails on both engines, bypass trails, spillover 5, volume trim code 3; routing in bits 0-1
constexpr uint32_t series = 0x000003bc;
// The three routing words differ only in bits 0-1: bc ends in 00 (series), bd in 01 (parallel) and
// be in 10 (dual mono).
constexpr uint32_t parallel = 0x000003bd;
constexpr uint32_t dualMono = 0x000003be;

// bytes 52..79, the same in every factory record
constexpr uint8_t crossoverIndex = 50;
constexpr uint8_t inputPadCode = 0;
constexpr uint8_t heelValue = 0;
constexpr uint8_t toeValue = 100;

// Banks 1 to 8, in preset order (1A, 1B, 1C, 2A, ...).
// title,            switches A, B, C
//   DSP-X: algorithm, Tdly, Trvb, wet, dry, Param1..8, attack, release, threshold, intensity
//   DSP-Y: the same
const FactoryPreset namedPresets[24] = {
    { "Space Time",      bothOn,     namedTargets, series,
      { 1, 500, 40, 54, 100, { 50, 75, 35, 10, 25, 25, 0, 0 }, 6, 26, 26, 50 },
      { 36, 500, 40, 62, 100, { 50, 80, 50, 50, 2, 0, 0, 50 }, 6, 26, 26, 50 } },
    { "Ensemble Room",   bothOn,     namedTargets, series,
      { 4, 380, 40, 40, 100, { 45, 60, 4, 60, 65, 30, 0, 75 }, 6, 26, 26, 50 },
      { 38, 500, 30, 50, 100, { 55, 1, 50, 55, 50, 60, 0, 0 }, 6, 26, 26, 50 } },
    { "Dark Mirror",     bothOn,     namedTargets, parallel,
      { 14, 650, 40, 45, 100, { 60, 1, 40, 40, 40, 35, 50, 50 }, 6, 26, 26, 50 },
      { 32, 500, 60, 45, 100, { 65, 40, 60, 28, 60, 30, 35, 50 }, 6, 26, 26, 50 } },
    { "Warm Spring",     bothOn,     namedTargets, series,
      { 1, 320, 40, 30, 100, { 35, 75, 30, 10, 20, 25, 0, 0 }, 6, 26, 26, 50 },
      { 34, 500, 20, 55, 100, { 55, 1, 40, 96, 0, 2, 50, 60 }, 6, 26, 26, 50 } },
    { "Golden Dawn",     bothOn,     namedTargets, series,
      { 2, 450, 40, 35, 100, { 45, 80, 30, 30, 0, 10, 0, 0 }, 6, 26, 26, 50 },
      { 37, 500, 50, 50, 100, { 70, 50, 12, 0, 0, 75, 75, 50 }, 6, 26, 26, 50 } },
    { "Retrograde",      bothOn,     namedTargets, parallel,
      { 14, 900, 40, 55, 100, { 55, 0, 65, 45, 40, 55, 50, 50 }, 6, 26, 26, 50 },
      { 39, 500, 40, 35, 100, { 45, 50, 60, 0, 50, 30, 50, 50 }, 6, 26, 26, 50 } },
    { "Intimate Room",   bothOn,     namedTargets, series,
      { 0, 120, 40, 25, 100, { 30, 1, 40, 20, 35, 40, 0, 0 }, 6, 26, 26, 50 },
      { 38, 500, 10, 40, 100, { 40, 0, 45, 40, 55, 65, 0, 0 }, 6, 26, 26, 50 } },
    { "Starfield",       bothOn,     namedTargets, series,
      { 15, 700, 40, 45, 100, { 60, 25, 58, 30, 48, 40, 1, 50 }, 6, 26, 26, 50 },
      { 32, 500, 80, 55, 100, { 80, 40, 80, 28, 50, 50, 35, 50 }, 6, 26, 26, 50 } },
    { "Glitter Rain",    bothOn,     namedTargets, parallel,
      { 8, 520, 40, 40, 100, { 45, 81, 3, 20, 45, 60, 30, 0 }, 6, 26, 26, 50 },
      { 37, 500, 40, 45, 100, { 60, 50, 19, 0, 0, 75, 75, 50 }, 6, 26, 26, 50 } },
    { "Fine Acoustics",  bothOn,     namedTargets, series,
      { 2, 90, 40, 15, 100, { 25, 85, 20, 30, 0, 10, 0, 0 }, 6, 26, 26, 50 },
      { 35, 500, 15, 35, 100, { 45, 45, 1, 75, 50, 67, 0, 50 }, 6, 26, 26, 50 } },
    { "Vortex",          bothOn,     namedTargets, dualMono,
      { 7, 430, 40, 50, 100, { 65, 80, 1, 60, 40, 45, 30, 30 }, 6, 26, 26, 50 },
      { 39, 500, 40, 40, 100, { 55, 70, 60, 0, 80, 60, 50, 50 }, 6, 26, 26, 50 } },
    { "Old Timer",       bothOn,     namedTargets, series,
      { 1, 280, 40, 40, 100, { 45, 60, 55, 25, 40, 35, 0, 0 }, 6, 26, 26, 50 },
      { 34, 500, 20, 40, 100, { 45, 0, 50, 96, 0, 0, 50, 70 }, 6, 26, 26, 50 } },
    { "Reversal",        bothOn,     namedTargets, series,
      { 14, 1200, 40, 60, 100, { 45, 1, 70, 40, 40, 60, 50, 50 }, 6, 26, 26, 50 },
      { 36, 500, 40, 30, 100, { 45, 80, 50, 50, 1, 0, 0, 50 }, 6, 26, 26, 50 } },
    { "Reverse Train",   bothOn,     namedTargets, parallel,
      { 6, 600, 40, 50, 100, { 55, 4, 1, 68, 0, 0, 30, 1 }, 6, 26, 26, 50 },
      { 33, 500, 40, 35, 100, { 50, 60, 70, 20, 77, 65, 35, 65 }, 6, 26, 26, 50 } },
    { "Solar Wind",      bothOn,     namedTargets, series,
      { 9, 750, 40, 40, 100, { 55, 70, 3, 0, 60, 0, 30, 10 }, 6, 26, 26, 50 },
      { 41, 500, 70, 60, 100, { 60, 60, 50, 50, 50, 50, 0, 0 }, 6, 26, 26, 50 } },
    { "Dream Hall",      bothOn,     namedTargets, series,
      { 13, 550, 40, 35, 100, { 50, 44, 64, 50, 65, 30, 1, 0 }, 6, 26, 26, 75 },
      { 32, 500, 60, 60, 100, { 85, 40, 75, 28, 45, 55, 35, 50 }, 6, 26, 26, 50 } },
    { "Dark Clouds",     bothOn,     namedTargets, parallel,
      { 15, 1100, 40, 45, 100, { 70, 25, 70, 30, 48, 40, 2, 50 }, 6, 26, 26, 50 },
      { 42, 500, 50, 50, 100, { 50, 1, 60, 50, 40, 50, 0, 0 }, 6, 26, 26, 50 } },
    { "Ominousity",      bothOn,     namedTargets, series,
      { 5, 480, 40, 45, 100, { 55, 2, 1, 70, 50, 70, 30, 30 }, 6, 26, 26, 50 },
      { 40, 500, 40, 45, 100, { 60, 50, 50, 96, 80, 2, 1, 50 }, 6, 26, 26, 50 } },
    { "Broken Tape",     bothOn,     namedTargets, series,
      { 1, 380, 40, 50, 100, { 55, 60, 90, 40, 55, 45, 0, 0 }, 6, 26, 26, 50 },
      { 36, 500, 40, 25, 100, { 40, 80, 50, 50, 2, 0, 0, 50 }, 6, 26, 26, 50 } },
    { "Glitch 404",      bothOn,     namedTargets, dualMono,
      { 3, 250, 40, 55, 100, { 50, 80, 4, 2, 4, 60, 50, 60 }, 6, 26, 26, 50 },
      { 35, 500, 30, 25, 100, { 35, 45, 2, 75, 50, 67, 1, 50 }, 6, 26, 26, 50 } },
    { "Shift n Surf",    bothOn,     namedTargets, series,
      { 8, 400, 40, 45, 100, { 50, 70, 2, 30, 45, 60, 30, 0 }, 6, 26, 26, 50 },
      { 34, 500, 20, 55, 100, { 65, 1, 55, 120, 0, 4, 50, 70 }, 6, 26, 26, 50 } },
    { "Cascading",       bothOn,     namedTargets, parallel,
      { 10, 600, 40, 45, 100, { 55, 45, 50, 45, 2, 1, 80, 30 }, 6, 26, 26, 50 },
      { 33, 450, 40, 35, 100, { 55, 30, 70, 20, 77, 65, 35, 65 }, 6, 26, 26, 50 } },
    { "Andromeda",       bothOn,     namedTargets, series,
      { 12, 640, 40, 45, 100, { 50, 3, 50, 50, 70, 22, 12, 80 }, 6, 26, 26, 50 },
      { 36, 500, 60, 55, 100, { 75, 80, 60, 50, 2, 0, 1, 50 }, 6, 26, 26, 50 } },
    { "Clear Night",     0x00750065, namedTargets, parallel,
      { 13, 500, 40, 50, 100, { 64, 44, 64, 50, 65, 30, 1, 5 }, 6, 26, 26, 75 },
      { 33, 500, 40, 50, 100, { 60, 20, 70, 20, 54, 65, 30, 65 }, 6, 26, 26, 50 } },
};

// Banks 9 to 32: Digital Delay and Ethereal Hall, both dry, titled "Empty <bank><patch>".
const FactoryPreset emptyPreset = {
    nullptr, bothOn, emptyTargets, series,
    { 2, 500, 40, 0, 100, { 50, 0, 0, 0, 0, 0, 0, 0 }, 6, 26, 26, 75 },
    { 32, 500, 40, 0, 100, { 50, 0, 0, 0, 0, 0, 0, 0 }, 6, 26, 26, 50 }
};

// Writes one engine's values into a record. The times and the algorithm id go out through
// references, the other fourteen bytes through one pointer to the wet byte. Wet, dry, the eight
// params and the last four values must therefore lie side by side in Parameters_t, in this order
// and without padding.
void putEngine (const Engine& e, uint16_t& delayMs, uint16_t& reverbMs, uint8_t* block8AtWet, uint8_t& algorithm)
{
    delayMs = e.delayMs;
    reverbMs = e.reverbMs;
    // For the DSP-X engine of "Space Time" the block becomes 54, 100, then 50, 75, 35, 10, 25, 25,
    // 0, 0, then 6, 26, 26, 50.
    block8AtWet[0] = e.wet;
    block8AtWet[1] = e.dry;
    std::memcpy (block8AtWet + 2, e.params.data(), 8);
    block8AtWet[10] = e.attack;
    block8AtWet[11] = e.release;
    block8AtWet[12] = e.threshold;
    block8AtWet[13] = e.intensity;
    algorithm = e.algorithm;
}

// Turns one table row into one record. The title comes separately because the empty preset serves
// 72 slots that differ in nothing else. It must not be null, as strlen reads it.
Parameters_t makeRecord (const FactoryPreset& preset, const char* title)
{
    // Without the braces, fields of a plain struct that are not set below would carry stray stack
    // contents into the image.
    Parameters_t p {};
    p.switches_A = preset.switchesA;
    p.switches_B = preset.switchesB;
    p.switches_C = preset.switchesC;

    // Both locals serve the two engines in turn, so the X times must be stored before the second
    // putEngine call overwrites them.
    uint16_t time = 0, reverb = 0;
    putEngine (preset.x, time, reverb, &p.Wet_X, p.algoId_X);
    p.Tdly_X = time;
    p.Trvb_X = reverb;
    putEngine (preset.y, time, reverb, &p.Wet_Y, p.algoId_Y);
    p.Tdly_Y = time;
    p.Trvb_Y = reverb;

    p.XoverFreq = crossoverIndex;
    p.inputPad = inputPadCode;
    // Heel and toe values alternate, so k = 3 sets entries 6 and 7 to 0 and 100.
    for (int k = 0; k < 8; ++k)
    {
        p.expressionHeelToe[2 * k] = heelValue;
        p.expressionHeelToe[2 * k + 1] = toeValue;
    }

    // the title padded with blanks to 14 characters
    std::memset (p.title_char, ' ', sizeof (p.title_char));
    // The shorter length wins, so a long title is cut to the field. No terminating zero is added:
    // "Space Time" fills 10 characters and 4 blanks follow, so readers must go by the field's
    // size.
    std::memcpy (p.title_char, title, std::min (std::strlen (title), sizeof (p.title_char)));
    return p;
}

// A row's position in the table decides its slot, so reordering rows moves presets on the pedal.
// Row 3, "Warm Spring", lands in bank 2, patch A: (2 - 1) * 3 + 0 = 3.
PresetBank_t buildImage()
{
    PresetBank_t bank {};
    for (int i = 0; i < 24; ++i)
        bank.presets[i] = makeRecord (namedPresets[i], namedPresets[i].title);

    for (int i = 24; i < PresetBank_t::numPresets; ++i)
    {
        char title[16];
        // The quotient gives the bank and the remainder the patch letter: i = 24 gives 24 / 3 + 1
        // = 9 and A, i = 95 gives 32 and C. "Empty 32C" with its terminator takes 10 of the 16
        // bytes.
        std::snprintf (title, sizeof (title), "Empty %d%c", i / 3 + 1, "ABC"[i % 3]);
        bank.presets[i] = makeRecord (emptyPreset, title);
    }
    return bank;
}
} // namespace

const uint8_t* factoryPresetImage (int& size)
{
    // Built on the first call; C++ makes other threads wait until that is done. Later calls return
    // the same address, which the caller must not free.
    static const PresetBank_t image = buildImage();
    // A record that grows, by a new field or by padding, stops the build here.
    static_assert (sizeof (image) == factoryPresetImageSize, "the factory image is one bank");
    size = factoryPresetImageSize;
    // Fields of several bytes appear in the host's byte order: a 16-bit delay of 500 (0x01F4)
    // reads F4 01 on a little-endian machine.
    return reinterpret_cast<const uint8_t*> (&image);
}
