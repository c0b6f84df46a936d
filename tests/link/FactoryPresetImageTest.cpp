// The built-in factory bank: the records given byte for byte, the titles, and
// every record within the ranges the record's fields allow.
#include "link/FactoryPresetImage.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/Parameters_t.h"
#include "editor/PresetRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace
{
// Reads blank-separated hex numbers until the text ends or a token is not hex. Adjacent string
// literals join without a gap, so each row of a table must end in a blank: "32" directly followed
// by "f4" would be read as 32f4, which the cast cuts to 0xF4, and one byte would be lost.
std::vector<uint8_t> hexBytes (const char* text)
{
    std::vector<uint8_t> bytes;
    std::istringstream in (text);
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes.push_back ((uint8_t) value);
    return bytes;
}

// Gives a reference into the image itself, not a copy, so it stays usable only because
// factoryPresetImage keeps returning the same memory. The size is not needed here and the index is
// not checked: callers stay within 0 to 95.
const Parameters_t& record (int index)
{
    int size = 0;
    return reinterpret_cast<const PresetBank_t*> (factoryPresetImage (size))->presets[index];
}

// The 82 bytes before the title. With the 14 title characters a record comes to 96 bytes, and 96
// such records fill the 9216 bytes of the bank.
std::vector<uint8_t> head82 (const Parameters_t& p)
{
    const auto* b = PresetRecord::bytes (p);
    return std::vector<uint8_t> (b, b + 82);
}

// Takes a fixed 14 characters and looks for no terminator, so padding blanks stay in the result
// and a zero byte used as padding would fail the comparison.
std::string title (const Parameters_t& p)
{
    return std::string ((const char*) p.title_char, 14);
}
} // namespace

TEST (FactoryPresetImage, IsOneBankOf9216BytesBuiltOnce)
{
    int size = 0;
    const uint8_t* first = factoryPresetImage (size);
    EXPECT_EQ (size, 9216);
    // Both arguments below are plain byte pointers, so the addresses are compared, not the
    // contents: a second image with equal bytes would fail.
    int again = 0;
    EXPECT_EQ (factoryPresetImage (again), first);
}

TEST (FactoryPresetImage, GivenRecordsAreByteForByte)
{
    EXPECT_EQ (head82 (record (0)),
               hexBytes ("65 00 65 00 20 20 40 40 bc 03 00 00 f4 01 28 00 00 00 36 64 32 4b 23 0a 19 19 00 00 06 1a 1a 32 "
                         "f4 01 28 00 00 00 3e 64 32 50 32 32 02 00 00 32 06 1a 1a 32 32 00 00 00 00 00 00 00 00 00 00 00 "
                         "00 64 00 64 00 64 00 64 00 64 00 64 00 64 00 64 01 24"));
    EXPECT_EQ (head82 (record (23)),
               hexBytes ("65 00 75 00 20 20 40 40 bd 03 00 00 f4 01 28 00 00 00 32 64 40 2c 40 32 41 1e 01 05 06 1a 1a 4b "
                         "f4 01 28 00 00 00 32 64 3c 14 46 14 36 41 1e 41 06 1a 1a 32 32 00 00 00 00 00 00 00 00 00 00 00 "
                         "00 64 00 64 00 64 00 64 00 64 00 64 00 64 00 64 0d 21"));

    // The 72 records from 24 to 95 share this one head and differ in their titles alone.
    const auto empty = hexBytes ("65 00 65 00 02 00 02 00 bc 03 00 00 f4 01 28 00 00 00 00 64 32 00 00 00 00 00 00 00 06 1a 1a 4b "
                                 "f4 01 28 00 00 00 00 64 32 00 00 00 00 00 00 00 06 1a 1a 32 32 00 00 00 00 00 00 00 00 00 00 00 "
                                 "00 64 00 64 00 64 00 64 00 64 00 64 00 64 00 64 02 20");
    for (int i = 24; i < 96; ++i)
        EXPECT_EQ (head82 (record (i)), empty) << i;
}

TEST (FactoryPresetImage, TitlesArePaddedWithBlanksToFourteenCharacters)
{
    const char* named[24] = { "Space Time",    "Ensemble Room", "Dark Mirror",  "Warm Spring",    "Golden Dawn", "Retrograde",
                              "Intimate Room", "Starfield",     "Glitter Rain", "Fine Acoustics", "Vortex",      "Old Timer",
                              "Reversal",      "Reverse Train", "Solar Wind",   "Dream Hall",     "Dark Clouds", "Ominousity",
                              "Broken Tape",   "Glitch 404",    "Shift n Surf", "Cascading",      "Andromeda",   "Clear Night" };
    // Fills short names with blanks on the right. "Fine Acoustics" has exactly 14 characters and
    // gets none; a longer name would be cut by the same resize.
    auto padded = [] (std::string s) { s.resize (14, ' '); return s; };

    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (title (record (i)), padded (named[i])) << i;
    // The empty records are numbered in threes: index / 3 + 1 is the number and index % 3 the
    // letter. Index 29 gives 9 + 1 = 10 and remainder 2, so "Empty 10C"; index 95 gives "Empty
    // 32C".
    EXPECT_EQ (title (record (24)), padded ("Empty 9A"));
    EXPECT_EQ (title (record (25)), padded ("Empty 9B"));
    EXPECT_EQ (title (record (29)), padded ("Empty 10C"));
    EXPECT_EQ (title (record (95)), padded ("Empty 32C"));
}

TEST (FactoryPresetImage, EveryRecordIsWithinTheRecordsRanges)
{
    for (int i = 0; i < 96; ++i)
    {
        const auto& p = record (i);
        // The expectations below don't print the record's index, so the trace adds it to their
        // failures.
        SCOPED_TRACE ("record " + std::to_string (i));

        // The choices between X and Y fields below compare with 0 and 1, so they rest on dspX
        // being 0 and dspY being 1.
        for (int engine : { PresetRecord::dspX, PresetRecord::dspY })
        {
            const int id = engine == 0 ? p.algoId_X : p.algoId_Y;
            // An assertion, because valueCount is asked about this id next. A wrong id ends the
            // whole test, not just this record.
            ASSERT_TRUE (AlgorithmCatalogue::isAlgorithm (id)) << id;
            // the factory presets run a delay on DSP-X and a reverb on DSP-Y
            EXPECT_EQ (AlgorithmCatalogue::isReverb (id), engine == 1);

            // Slots count from 1. The catalogue gives the number of values, so the highest one
            // allowed is one less, hence "less than" here and "at most" further down.
            for (int slot = 1; slot <= 8; ++slot)
                EXPECT_LT (PresetRecord::getParameter (p, engine, slot), AlgorithmCatalogue::valueCount (id, slot))
                    << "engine " << engine << " slot " << slot;

            const uint16_t delay = engine == 0 ? p.Tdly_X : p.Tdly_Y;
            const uint16_t reverb = engine == 0 ? p.Trvb_X : p.Trvb_Y;
            EXPECT_GE (delay, 30);
            EXPECT_LE (delay, 2500);
            EXPECT_LE (reverb, 200);
            EXPECT_LE (engine == 0 ? p.Wet_X : p.Wet_Y, 100);
            EXPECT_LE (engine == 0 ? p.Dry_X : p.Dry_Y, 100);
            EXPECT_LE (engine == 0 ? p.Attack_X : p.Attack_Y, 58);
            EXPECT_LE (engine == 0 ? p.Release_X : p.Release_Y, 52);
            EXPECT_LE (engine == 0 ? p.Threshold_X : p.Threshold_Y, 68);
            EXPECT_LE (engine == 0 ? p.Intensity_X : p.Intensity_Y, 100);
            EXPECT_LE (PresetRecord::get (p, PresetRecord::tempoSubdivision (engine)), 9u);
            EXPECT_EQ (PresetRecord::get (p, PresetRecord::rampSlot (engine)), 0u);   // as the given records have them
        }

        EXPECT_LE (PresetRecord::get (p, PresetRecord::routing), 2u);
        EXPECT_LE (PresetRecord::get (p, PresetRecord::volumeTrimCode), 6u);
        EXPECT_LE (p.XoverFreq, 90);
        EXPECT_LE (p.inputPad, 9);
        // Eight heel and toe pairs lie side by side: k = 7 looks at entries 14 and 15. They are
        // the run of eight "00 64" in the heads above, 0x64 being 100.
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (p.expressionHeelToe[2 * k], 0) << k;
            EXPECT_EQ (p.expressionHeelToe[2 * k + 1], 100) << k;
        }
        for (uint8_t b : p.reserved_54)
            EXPECT_EQ (b, 0);
        // Printable ASCII only, blank included. The cast to int makes a failure show the
        // character's code rather than the character, which may be unprintable.
        for (uint8_t c : p.title_char)
            EXPECT_TRUE (c >= 0x20 && c < 0x7F) << int (c);
    }
}
