/*
 * Static assertions fix the byte position of each preset field at compile time, and the tests then
 * check the PresetRecord functions against those positions. Many tests fill a record with seeded
 * random bytes, keep a copy, make one edit and compare the two. The random background makes a
 * stray write show up, where an all-zero record could hide it. Expected positions are written as
 * plain byte numbers instead of being taken from the accessors, so an accessor and its test can't
 * go wrong together. The layout assertions therefore have to hold before the byte ranges in the
 * tests mean anything.
 */
#include <gtest/gtest.h>

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/TempoTables.h"

#include <cstddef>
#include <cstring>
#include <random>

// ------------------------------------------------------------------ layout
#define EXPECT_OFFSET(field, offset) static_assert (offsetof (Parameters_t, field) == (offset), #field)
// Byte positions here are the ones used as bare numbers further down. Moving a field breaks the
// build here first, before ranges such as 40 to 47 silently cover something else.
EXPECT_OFFSET (switches_A, 0);
EXPECT_OFFSET (switches_B, 4);
EXPECT_OFFSET (switches_C, 8);
EXPECT_OFFSET (Tdly_X, 12);
EXPECT_OFFSET (Trvb_X, 14);
EXPECT_OFFSET (reserved_X, 16);
EXPECT_OFFSET (Wet_X, 18);
EXPECT_OFFSET (Dry_X, 19);
EXPECT_OFFSET (Param1_X, 20);
EXPECT_OFFSET (Param2_X, 21);
EXPECT_OFFSET (Param3_X, 22);
EXPECT_OFFSET (Param4_X, 23);
EXPECT_OFFSET (Param5_X, 24);
EXPECT_OFFSET (Param6_X, 25);
EXPECT_OFFSET (Param7_X, 26);
EXPECT_OFFSET (Param8_X, 27);
EXPECT_OFFSET (Attack_X, 28);
EXPECT_OFFSET (Release_X, 29);
EXPECT_OFFSET (Threshold_X, 30);
EXPECT_OFFSET (Intensity_X, 31);
// The Y block repeats the X block 20 bytes further on: Tdly at 12 and 32, Param1 at 20 and 40,
// Intensity at 31 and 51. The swap test depends on this constant distance.
EXPECT_OFFSET (Tdly_Y, 32);
EXPECT_OFFSET (Trvb_Y, 34);
EXPECT_OFFSET (reserved_Y, 36);
EXPECT_OFFSET (Wet_Y, 38);
EXPECT_OFFSET (Dry_Y, 39);
EXPECT_OFFSET (Param1_Y, 40);
EXPECT_OFFSET (Param2_Y, 41);
EXPECT_OFFSET (Param3_Y, 42);
EXPECT_OFFSET (Param4_Y, 43);
EXPECT_OFFSET (Param5_Y, 44);
EXPECT_OFFSET (Param6_Y, 45);
EXPECT_OFFSET (Param7_Y, 46);
EXPECT_OFFSET (Param8_Y, 47);
EXPECT_OFFSET (Attack_Y, 48);
EXPECT_OFFSET (Release_Y, 49);
EXPECT_OFFSET (Threshold_Y, 50);
EXPECT_OFFSET (Intensity_Y, 51);
EXPECT_OFFSET (XoverFreq, 52);
EXPECT_OFFSET (inputPad, 53);
// The reserved run covers bytes 54 to 63, up to the heel and toe values. Those take 16 bytes, 64
// to 79, which is one pair for each of the eight expression assignments.
EXPECT_OFFSET (reserved_54, 54);
EXPECT_OFFSET (expressionHeelToe, 64);
EXPECT_OFFSET (algoId_X, 80);
EXPECT_OFFSET (algoId_Y, 81);
EXPECT_OFFSET (title_char, 82);
// The title starts at 82 and 82 + 14 = 96, so it ends exactly at the end of the record, with no
// room for a terminating zero when all 14 characters are used.
static_assert (sizeof (Parameters_t::title_char) == 14, "title");
// 9216 is 96 * 96, so the bank has the size of 96 records with no header or padding around them.
static_assert (sizeof (Parameters_t) == 96 && sizeof (PresetBank_t) == 9216, "sizes");
#undef EXPECT_OFFSET

namespace
{
using namespace PresetRecord;

// The C++ standard fixes the output of mt19937 for a given seed, so a failing seed gives the same
// record on every run. The loop writes each byte, reserved ones included, which is why p needs no
// initial value.
Parameters_t randomRecord (unsigned seed)
{
    std::mt19937 rng (seed);
    Parameters_t p;
    auto* b = bytes (p);
    for (size_t i = 0; i < sizeof (p); ++i)
        b[i] = uint8_t (rng());
    return p;
}

// The range is half open: from is compared and to is not, so (8, 12) covers bytes 8 to 11. Keep
// from at or below to, because the unsigned difference would otherwise wrap to a huge length.
bool sameBytes (const Parameters_t& a, const Parameters_t& b, size_t from, size_t to)
{
    return std::memcmp (bytes (a) + from, bytes (b) + from, to - from) == 0;
}

// The record's fields are read straight from memory, so the least significant byte must come
// first. In switches_C, 0x44 lies at byte 8 and 0x11 at byte 11; a big-endian host would fail
// here.
TEST (PresetRecord, LittleEndianFieldsLieAtTheirBytes)
{
    Parameters_t p {};
    p.switches_C = 0x11223344u;
    p.Tdly_Y = 0x09C4;   // 2500
    EXPECT_EQ (bytes (p)[8], 0x44);
    EXPECT_EQ (bytes (p)[11], 0x11);
    EXPECT_EQ (bytes (p)[32], 0xC4);
    EXPECT_EQ (bytes (p)[33], 0x09);
}

// The startup title is padded with zeros, whereas setTitle pads with blanks. Reading stops at the
// first zero, so the text comes back as eight characters.
TEST (PresetRecord, StartupRecordIsZeroWithUntitled)
{
    const auto p = startupRecord();
    const uint8_t title[14] = { 'U', 'n', 't', 'i', 't', 'l', 'e', 'd', 0, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 82; ++i)
        EXPECT_EQ (bytes (p)[i], 0) << i;
    EXPECT_EQ (std::memcmp (p.title_char, title, 14), 0);
    EXPECT_EQ (titleText (p), "Untitled");
    // both engines off, algorithm 0, Series, +3 dB, ramp slot 1 (not 15)
    EXPECT_EQ (get (p, engineOn (dspX)), 0u);
    EXPECT_EQ (get (p, routing), 0u);
    // A zeroed trim field doesn't mean 0 dB: the level is 3 minus the code, so code 0 reads as +3
    // dB.
    EXPECT_EQ (trimLevelDb (int (get (p, volumeTrimCode))), 3);
    EXPECT_EQ (get (p, rampSlotX), 0u);
    EXPECT_EQ (get (p, rampSlotY), 0u);
}

// Every bit field, at the bits the pedal uses; a write changes only its own bits.
TEST (PresetRecord, EveryBitFieldSetterChangesOnlyItsOwnBits)
{
    // Word, first bit and width are stated separately from the BitField under test, so a wrong
    // definition of the field can't also supply the expected answer.
    struct Case { const char* name; BitField field; SwitchWord word; int firstBit; int width; };
    const Case cases[] = {
        { "engineOn X", engineOn (dspX), SwitchWord::A, 0, 1 },          { "engineOn Y", engineOn (dspY), SwitchWord::A, 16, 1 },
        { "tempoUnit X", tempoUnit (dspX), SwitchWord::A, 1, 1 },        { "tempoUnit Y", tempoUnit (dspY), SwitchWord::A, 17, 1 },
        { "tempoMode X", tempoMode (dspX), SwitchWord::A, 2, 1 },        { "tempoMode Y", tempoMode (dspY), SwitchWord::A, 18, 1 },
        { "tempoChange X", tempoChange (dspX), SwitchWord::A, 3, 1 },    { "tempoChange Y", tempoChange (dspY), SwitchWord::A, 19, 1 },
        { "subdivision X", tempoSubdivision (dspX), SwitchWord::A, 4, 4 }, { "subdivision Y", tempoSubdivision (dspY), SwitchWord::A, 20, 4 },
        { "dynamicsOn X", dynamicsOn (dspX), SwitchWord::A, 8, 1 },      { "dynamicsOn Y", dynamicsOn (dspY), SwitchWord::A, 24, 1 },
        { "dynamicsMode X", dynamicsMode (dspX), SwitchWord::A, 9, 2 },  { "dynamicsMode Y", dynamicsMode (dspY), SwitchWord::A, 25, 2 },
        { "EXP-1 X1", expressionTarget (0), SwitchWord::B, 0, 4 },        { "EXP-1 X2", expressionTarget (1), SwitchWord::B, 4, 4 },
        { "EXP-1 Y1", expressionTarget (2), SwitchWord::B, 8, 4 },        { "EXP-1 Y2", expressionTarget (3), SwitchWord::B, 12, 4 },
        { "EXP-2 X1", expressionTarget (4), SwitchWord::B, 16, 4 },       { "EXP-2 X2", expressionTarget (5), SwitchWord::B, 20, 4 },
        { "EXP-2 Y1", expressionTarget (6), SwitchWord::B, 24, 4 },       { "EXP-2 Y2", expressionTarget (7), SwitchWord::B, 28, 4 },
        { "routing", routing, SwitchWord::C, 0, 2 },                      { "trailsX", trailsX, SwitchWord::C, 2, 1 },
        { "trailsY", trailsY, SwitchWord::C, 3, 1 },                      { "bypassTrails", bypassTrails, SwitchWord::C, 4, 1 },
        { "spillover", spillover, SwitchWord::C, 5, 3 },                  { "volumeTrimCode", volumeTrimCode, SwitchWord::C, 8, 4 },
        { "crossoverOn", crossoverOn, SwitchWord::C, 12, 1 },             { "crossoverMode", crossoverMode, SwitchWord::C, 13, 1 },
        { "rampSlotX", rampSlotX, SwitchWord::C, 16, 4 },                 { "rampSlotY", rampSlotY, SwitchWord::C, 24, 4 },
    };

    // Reads the raw word without going through get. If get and set shared the same wrong shift
    // they would agree with each other, and only this view would show it.
    auto wordValue = [] (const Parameters_t& p, SwitchWord w)
    { return w == SwitchWord::A ? p.switches_A : (w == SwitchWord::B ? p.switches_B : p.switches_C); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (int (c.field.word), int (c.word));
        // For the Y subdivision, width 4 at bit 20, this gives (16 - 1) << 20 = 0x00F00000.
        const uint32_t mask = ((c.width == 32 ? 0u : (1u << c.width)) - 1u) << c.firstBit;

        for (unsigned seed = 1; seed <= 3; ++seed)
        {
            // Several seeds put different bits around the field, so a setter that forces a
            // neighbouring bit to a fixed value is unlikely to match the old contents each time.
            const auto before = randomRecord (seed);
            const uint32_t maxValue = (1u << c.width) - 1u;
            // The last two values are too wide for the field. With width 4, 16 has only the bit
            // just above the field and must store 0, while 0xFFFFFFFF must store 15. Neither may
            // spill into the next field.
            for (uint32_t value : { 0u, 1u, maxValue, maxValue + 1u, 0xFFFFFFFFu })
            {
                auto p = before;
                set (p, c.field, value);
                const uint32_t stored = value & maxValue;   // wider values are cut to the field
                EXPECT_EQ (get (p, c.field), stored);
                EXPECT_EQ (wordValue (p, c.word) & mask, stored << c.firstBit);
                EXPECT_EQ (wordValue (p, c.word) & ~mask, wordValue (before, c.word) & ~mask);
                // every other byte of the record stays
                for (size_t i = 0; i < sizeof (Parameters_t); ++i)
                {
                    // Dividing by 4 gives the index of the switch word a byte belongs to, which
                    // relies on A, B and C converting to 0, 1 and 2. The field's own word is
                    // skipped because the masked comparison above has already covered its other
                    // bits.
                    if (i / 4 != size_t (c.word) || i >= 12)
                    {
                        ASSERT_EQ (bytes (p)[i], bytes (before)[i]) << "byte " << i;
                    }
                }
            }
        }
    }
}

// Both engines share switches_A, with Y's bits 16 places above X's. Setting bit 19, then bit 3,
// then clearing bit 19 must leave exactly bit 3; a setter that wrote the whole word would lose it.
TEST (PresetRecord, EditingOneEnginesTempoChangeLeavesTheOther)
{
    Parameters_t p {};
    set (p, tempoChange (dspY), 1);
    EXPECT_EQ (p.switches_A, 1u << 19);
    set (p, tempoChange (dspX), 1);
    set (p, tempoChange (dspY), 0);
    EXPECT_EQ (p.switches_A, 1u << 3);
    set (p, tempoSubdivision (dspY), 9);
    EXPECT_EQ (p.switches_A, (1u << 3) | (9u << 20));
}

// Parameter slots count from 1 to 8. Outside that range parameter returns a null pointer, which
// callers must check before writing, while getParameter returns 0.
TEST (PresetRecord, FieldAddressingByEngineAndSlot)
{
    Parameters_t p {};
    *parameter (p, dspX, 1) = 11;
    *parameter (p, dspX, 8) = 18;
    *parameter (p, dspY, 1) = 21;
    *parameter (p, dspY, 8) = 28;
    EXPECT_EQ (p.Param1_X, 11);
    EXPECT_EQ (p.Param8_X, 18);
    EXPECT_EQ (p.Param1_Y, 21);
    EXPECT_EQ (p.Param8_Y, 28);
    EXPECT_EQ (getParameter (p, dspY, 8), 28);
    EXPECT_EQ (parameter (p, dspX, 0), nullptr);
    EXPECT_EQ (parameter (p, dspX, 9), nullptr);
    EXPECT_EQ (getParameter (p, dspX, 9), 0);

    // Heel and toe alternate, so assignment n has its heel at byte 64 + 2n and its toe at 65 + 2n.
    // Assignment 7 therefore ends at byte 79, just before the algorithm ids.
    heel (p, 0) = 1;  toe (p, 0) = 2;  heel (p, 7) = 3;  toe (p, 7) = 4;
    EXPECT_EQ (bytes (p)[64], 1);
    EXPECT_EQ (bytes (p)[65], 2);
    EXPECT_EQ (bytes (p)[78], 3);
    EXPECT_EQ (bytes (p)[79], 4);

    setDelayTime (p, dspY, 2500);
    setReverbTime (p, dspX, 200);
    EXPECT_EQ (p.Tdly_Y, 2500);
    EXPECT_EQ (p.Trvb_X, 200);
    EXPECT_EQ (getDelayTime (p, dspY), 2500);
    // The index is pedal * 4 + engine * 2 + second target, so the last pedal, engine Y and second
    // target give 4 + 2 + 1 = 7. It is the same order in which expressionTarget numbers the
    // nibbles of switches_B.
    EXPECT_EQ (expressionAssignment (1, dspY, true), 7);
    EXPECT_EQ (expressionAssignment (0, dspX, false), 0);
    EXPECT_EQ (expressionAssignment (0, dspY, false), 2);
}

TEST (PresetRecord, SwapExchangesTheEnginesAndLeavesThePresetWideBytes)
{
    for (unsigned seed = 10; seed < 20; ++seed)
    {
        const auto before = randomRecord (seed);
        auto p = before;
        swapEngines (p);

        // Each engine owns one 16-bit half of switches_A, so exchanging the engines is a rotation
        // by 16 bits.
        EXPECT_EQ (p.switches_A, (before.switches_A >> 16) | (before.switches_A << 16));
        const auto* b = bytes (before);
        const auto* a = bytes (p);
        // In switches_B each pedal has one byte for X's two targets and one for Y's. The swap
        // works within a pedal's pair, 4 with 5 and 6 with 7, so no assignment moves from one
        // pedal to the other.
        EXPECT_EQ (a[4], b[5]);
        EXPECT_EQ (a[5], b[4]);
        EXPECT_EQ (a[6], b[7]);
        EXPECT_EQ (a[7], b[6]);
        for (int i = 12; i < 32; ++i)
        {
            EXPECT_EQ (a[i], b[i + 20]) << i;   // whole engine blocks, the uninterpreted bytes included
            EXPECT_EQ (a[i + 20], b[i]) << i;
        }
        EXPECT_EQ (p.algoId_X, before.algoId_Y);
        EXPECT_EQ (p.algoId_Y, before.algoId_X);
        EXPECT_TRUE (sameBytes (p, before, 8, 12));    // switches_C
        EXPECT_TRUE (sameBytes (p, before, 52, 80));   // crossover, pad, reserved, heel and toe
        EXPECT_TRUE (sameBytes (p, before, 82, 96));   // title

        // Swapping is its own inverse, so a second call must restore all 96 bytes.
        swapEngines (p);
        EXPECT_TRUE (sameBytes (p, before, 0, 96));
    }
}

TEST (PresetRecord, AlgorithmChangeCopiesTheDefaultsAndNothingElse)
{
    const auto before = randomRecord (7);
    auto p = before;
    changeAlgorithm (p, dspY, 37);   // Shimmer Reverb
    const uint8_t expected[8] = { 50, 50, 25, 0, 0, 75, 75, 50 };
    EXPECT_EQ (p.algoId_Y, 37);
    EXPECT_EQ (std::memcmp (bytes (p) + 40, expected, 8), 0);
    // These three ranges leave out just bytes 40 to 47, Y's parameters, and byte 81, Y's algorithm
    // id. Times, dynamics, switches and the whole of engine X, including its id at byte 80, must
    // survive the change.
    EXPECT_TRUE (sameBytes (p, before, 0, 40));
    EXPECT_TRUE (sameBytes (p, before, 48, 81));
    EXPECT_TRUE (sameBytes (p, before, 82, 96));

    // choosing the same id again resets edited parameters
    p.Param3_Y = 99;
    changeAlgorithm (p, dspY, 37);
    EXPECT_EQ (p.Param3_Y, 25);

    changeAlgorithm (p, dspX, 0);
    const uint8_t analog[8] = { 50, 1, 40, 20, 35, 40, 0, 0 };
    EXPECT_EQ (std::memcmp (bytes (p) + 20, analog, 8), 0);

    // an id naming no algorithm reads a vacant row, never past the table
    changeAlgorithm (p, dspX, 200);
    // The unknown id is stored as given; only the defaults fall back to zeros. Code that reads
    // algoId_X later must therefore cope with ids that name no algorithm.
    EXPECT_EQ (p.algoId_X, 200);
    for (int i = 20; i < 28; ++i)
        EXPECT_EQ (bytes (p)[i], 0);
    // Id 20 has a row of its own with 101 in all eight slots, so the zeros left by id 200 must be
    // overwritten.
    changeAlgorithm (p, dspX, 20);
    for (int i = 20; i < 28; ++i)
        EXPECT_EQ (bytes (p)[i], 101);
}

TEST (PresetRecord, RampToggle)
{
    struct Case { uint32_t nibble; int slot; uint32_t expected; };
    // Choosing the slot already stored switches it off, which is kept as 15; choosing another slot
    // stores that one. Slot 0 is a real slot, so { 0, 0 } gives 15 and { 7, 0 } gives 0, and zero
    // can't be tested as "none".
    const Case cases[] = { { 15, 2, 2 }, { 2, 2, 15 }, { 2, 5, 5 }, { 0, 0, 15 }, { 7, 0, 0 } };
    for (const auto& c : cases)
    {
        for (int engine : { dspX, dspY })
        {
            auto p = randomRecord (3);
            set (p, rampSlot (engine), c.nibble);
            const auto before = p;
            EXPECT_EQ (toggleRampSlot (p, engine, c.slot), c.expected);
            EXPECT_EQ (get (p, rampSlot (engine)), c.expected);
            // Writing 1 - engine for the other engine works only while dspX and dspY are 0 and 1.
            EXPECT_EQ (get (p, rampSlot (1 - engine)), get (before, rampSlot (1 - engine)));
            EXPECT_EQ (p.switches_C & ~rampSlot (engine).mask(), before.switches_C & ~rampSlot (engine).mask());
        }
    }
}

TEST (PresetRecord, TrimAndPadCodings)
{
    struct Case { int code; int level; int pedal; const char* text; };
    // The same trim has three scales: the level in dB is 3 - code and the pedal's value is 6 -
    // code. Code 6, for example, is -3 dB and pedal value 0.
    const Case cases[] = { { 0, 3, 6, "3 dB" }, { 3, 0, 3, "0 dB" }, { 6, -3, 0, "-3 dB" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (trimLevelDb (c.code), c.level);
        EXPECT_EQ (pedalTrimFromCode (c.code), c.pedal);
        EXPECT_EQ (codeFromPedalTrim (c.pedal), uint32_t (c.code));
        EXPECT_EQ (volumeTrimText (c.code), c.text);
    }
    // a value from the pedal beyond the trim's range stays a valid code
    EXPECT_EQ (codeFromPedalTrim (200), 0u);
    // Plain subtraction would give 6 - (-1) = 7, one past the last code, and 6 - 200 would be
    // negative. Results are held to 0 to 6.
    EXPECT_EQ (codeFromPedalTrim (-1), 6u);

    EXPECT_EQ (inputPadText (0), "0 dB");
    EXPECT_EQ (inputPadText (1), "-1 dB");
    EXPECT_EQ (inputPadText (9), "-9 dB");
}

TEST (PresetRecord, DelayTimeFromTimeIndex)
{
    // In milliseconds the time is the index plus 30, held to 30 to 2500: index 470 gives 500, and
    // 2470 is the first to reach the upper limit.
    EXPECT_EQ (delayTimeFromIndex (0, false), 30);
    EXPECT_EQ (delayTimeFromIndex (470, false), 500);
    EXPECT_EQ (delayTimeFromIndex (2470, false), 2500);
    EXPECT_EQ (delayTimeFromIndex (5000, false), 2500);
    EXPECT_EQ (delayTimeFromIndex (-3, false), 30);
    // In BPM the index selects a tempo and the time is one beat, 60000 / BPM: 60000 / 120 = 500
    // ms. Index 9999 must give the same time as 2660, the slowest tempo tested.
    EXPECT_EQ (delayTimeFromIndex (1880, true), 500);    // 120 BPM
    EXPECT_EQ (delayTimeFromIndex (0, true), 30);        // 2000 BPM
    EXPECT_EQ (delayTimeFromIndex (2660, true), 2500);   // 24 BPM
    EXPECT_EQ (delayTimeFromIndex (9999, true), 2500);
}

// The time field an edit writes follows the engine's algorithm and tempo unit;
// the other engine and the other time field stay.
TEST (PresetRecord, WriteTimePicksTheFieldByAlgorithmAndUnit)
{
    // tdly and trvb are the values expected after the write. In each row one of them is a marker
    // set beforehand, 0x2222 for delay or 0x1111 for reverb, and its survival shows that the other
    // field was chosen.
    struct Case { int engine; uint8_t algorithm; bool bpm; int value; int tdly; int trvb; };
    const Case cases[] = {
        { dspX, 0, false, 470, 500, 0x1111 },     // delay, ms-index + 30
        { dspX, 15, true, 1880, 500, 0x1111 },    // delay in BPM: 120 BPM
        { dspY, 33, false, 100, 130, 0x1111 },    // Echo Chamber uses the delay time
        { dspY, 33, true, 1538, TempoTables::BpmIdxToMsLUT[1538], 0x1111 },
        { dspX, 32, true, 150, 0x2222, 150 },     // other reverbs: Trvb, whatever the unit
        { dspY, 42, false, 0, 0x2222, 0 },
    };
    for (const auto& c : cases)
    {
        auto p = randomRecord (5);
        // The algorithm and unit must be in the record before writeTime runs, because it takes no
        // argument for either and reads them from p.
        algorithmId (p, c.engine) = c.algorithm;
        set (p, tempoUnit (c.engine), c.bpm ? 1 : 0);
        set (p, tempoUnit (1 - c.engine), c.bpm ? 0 : 1);   // the other engine's unit must not count
        setDelayTime (p, c.engine, 0x2222);
        setReverbTime (p, c.engine, 0x1111);
        const auto before = p;
        writeTime (p, c.engine, c.value);
        EXPECT_EQ (getDelayTime (p, c.engine), c.tdly) << int (c.algorithm);
        EXPECT_EQ (getReverbTime (p, c.engine), c.trvb) << int (c.algorithm);
        // An engine's block starts with its two 16-bit times, so just four bytes may differ: 12 to
        // 15 for X, 32 to 35 for Y. The two checks below cover everything around them.
        const size_t block = c.engine == dspX ? 12 : 32;
        EXPECT_TRUE (sameBytes (p, before, 0, block));
        EXPECT_TRUE (sameBytes (p, before, block + 4, 96));
    }
}

TEST (PresetRecord, TitleBytesDecodeOneCharacterPerByte)
{
    struct Case { std::vector<uint8_t> bytes; juce::String text; };
    // Each byte is taken as the code point of the same number, so bytes of 0x80 and above become
    // two-byte characters in the string's UTF-8. Decoding stops at a zero byte or after 14 bytes,
    // whichever comes first.
    const Case cases[] = {
        { { 'A', 'b', ' ', 'c' }, "Ab c" },
        { { 'M', 'y', 0, 'X', 'Y' }, "My" },                                      // ends at the first zero
        { { 'P', 0xE9, 'd', 'a', 'l' }, juce::String::fromUTF8 ("P\xc3\xa9" "dal") },  // 0xE9 is U+00E9, not UTF-8
        { { 0xC3, 0xA9 }, juce::String::fromUTF8 ("\xc3\x83\xc2\xa9") },          // a UTF-8 pair stays two characters
        { { 0x80, 0xFF }, juce::String::charToString (0x80) + juce::String::charToString (0xFF) },
        { std::vector<uint8_t> (20, 'z'), juce::String::repeatedString ("z", 14) },   // at most 14
    };
    for (const auto& c : cases)
    {
        const auto text = decodeTitleBytes (c.bytes.data(), int (c.bytes.size()));
        EXPECT_EQ (text, c.text);
        // High bytes copied unchanged into the string would leave malformed UTF-8, so the encoding
        // is checked as well as the text.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 1000));
    }
    EXPECT_EQ (decodeTitleBytes (nullptr, 14), "");

    // a title filled with blanks by the pedal stays so
    Parameters_t p {};
    // Copies 14 characters without the literal's own terminating zero, so the field is completely
    // full and the reader must stop by length.
    std::memcpy (p.title_char, "Hall          ", 14);
    EXPECT_EQ (titleText (p), "Hall          ");
}

TEST (PresetRecord, TypedTitleIsStoredAsLowBytesPaddedWithBlanks)
{
    Parameters_t p = startupRecord();
    // Each character keeps only the low byte of its code point: U+00E9 becomes 0xE9, and U+20AC is
    // cut to 0xAC, so it doesn't survive a round trip. Six characters are typed and eight blanks
    // fill the rest.
    setTitle (p, juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac"));   // U+00E9, U+20AC
    const uint8_t expected[14] = { 'C', 'a', 'f', 0xE9, ' ', 0xAC, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
    EXPECT_EQ (std::memcmp (p.title_char, expected, 14), 0);

    setTitle (p, "A title much longer than fourteen");
    EXPECT_EQ (std::memcmp (p.title_char, "A title much l", 14), 0);

    // The second argument is the padding byte. Padding with zero lets decoding stop after "Ab";
    // with blanks the text would come back 14 characters long.
    const auto zeroPadded = encodeTitle ("Ab", 0);
    EXPECT_EQ (zeroPadded[1], 'b');
    EXPECT_EQ (zeroPadded[2], 0);
    EXPECT_EQ (decodeTitleBytes (zeroPadded.data(), 14), "Ab");
}
} // namespace
