/*
 * Pins the algorithm tables to literal values and to each other. Two numberings run through the
 * tests: an id from 0 to 63, with vacant ids among them, and a position that counts named
 * algorithms only. Long names, labels, defaults and value counts are looked up by id, short names
 * by position, so positionOfId has to come between an id and its short name. The last test walks
 * each id and slot against the shared value label lists, so a change to a list's length needs the
 * same change in the counts.
 */
#include <gtest/gtest.h>

#include "editor/AlgorithmCatalogue.h"
#include "editor/ValueLabelLists.h"

#include <climits>

namespace
{
using namespace AlgorithmCatalogue;

TEST (AlgorithmCatalogue, TellingRows)
{
    EXPECT_EQ (longName (0), "Analog Delay");
    // Short names go by position, not id: id 42 is found at 26 below, because ids 16 to 31 take no
    // positions (16 + 42 - 32 = 26).
    EXPECT_EQ (shortName (positionOfId (0)), "ANALOG");
    EXPECT_EQ (algorithmParameterLabels (0),
               juce::StringArray ({ "Repeats", "Tone", "Degrade", "Saturate", "Mod Depth", "Mod Rate", "Feedback Routing", "L/R Slapback" }));
    EXPECT_EQ (defaultParameters (0), (std::array<uint8_t, 8> { 50, 1, 40, 20, 35, 40, 0, 0 }));

    EXPECT_EQ (longName (15), "Nimbus Delay");
    EXPECT_EQ (longName (32), "Ethereal Hall");
    EXPECT_EQ (longName (42), "Infinity Reverb");
    // Slots count from 1, while the default arrays count from 0. A "-" is a label in its own
    // right, distinct from the empty string an id outside the table gives.
    EXPECT_EQ (parameterLabel (42, 7), "-");
    EXPECT_EQ (parameterLabel (42, 8), "-");
    EXPECT_EQ (parameterLabel (1, 8), "LR/Slapback");
    EXPECT_EQ (parameterLabel (14, 8), "L/R Slapback");
    EXPECT_EQ (parameterLabel (1, 3), "Wow & Flutter");
    EXPECT_EQ (shortName (26), "INFNTY");
    EXPECT_EQ (shortName (16), "AETHER");
    EXPECT_EQ (shortName (positionOfId (37)), "SHIMMR");
    EXPECT_EQ (defaultParameters (37), (std::array<uint8_t, 8> { 50, 50, 25, 0, 0, 75, 75, 50 }));
    EXPECT_EQ (defaultParameters (15), (std::array<uint8_t, 8> { 50, 25, 58, 30, 48, 40, 0, 50 }));
    EXPECT_EQ (defaultParameters (42), (std::array<uint8_t, 8> { 50, 0, 70, 50, 50, 50, 0, 0 }));
}

TEST (AlgorithmCatalogue, CatalogueOrderAndKinds)
{
    int position = 0;
    for (int id = 0; id < 64; ++id)
    {
        const bool named = (id <= 15) || (id >= 32 && id <= 42);
        EXPECT_EQ (isAlgorithm (id), named) << id;
        // The kind depends on the id's range alone, so a vacant id such as 50 still counts as a
        // reverb; isAlgorithm has to be asked separately.
        EXPECT_EQ (isReverb (id), id >= 32) << id;
        EXPECT_EQ (usesDelayTime (id), id < 32 || id == 33) << id;
        if (named)
        {
            // Both directions are checked, so the positions have no gaps or duplicates: id 15 is
            // at 15 and id 32 follows at 16.
            EXPECT_EQ (positionOfId (id), position);
            EXPECT_EQ (idAtPosition (position), id);
            EXPECT_FALSE (longName (id).isEmpty());
            EXPECT_EQ (algorithmParameterLabels (id).size(), 8);
            EXPECT_LE (shortName (position).length(), 6);
            ++position;
        }
        else
        {
            EXPECT_EQ (positionOfId (id), -1);
        }
    }
    // 16 ids below 32 and 11 from 32 up give 27, so 26 is the last valid position and both
    // neighbours of the range give -1.
    EXPECT_EQ (position, 27);
    EXPECT_EQ (idAtPosition (-1), -1);
    EXPECT_EQ (idAtPosition (27), -1);
}

// Ids the tables have no algorithm for, from inside the 64 rows and beyond them.
TEST (AlgorithmCatalogue, VacantAndOutsideIdsReadEmptyEntries)
{
    // Both ends of the gap between the two groups, then two ids after the last reverb. These rows
    // hold 101 as their default, whereas rows 58 to 63 hold zeros.
    for (int id : { 16, 31, 43, 57 })
    {
        EXPECT_EQ (longName (id), "") << id;
        EXPECT_TRUE (algorithmParameterLabels (id).isEmpty()) << id;
        for (int slot = 1; slot <= 8; ++slot)
        {
            EXPECT_EQ (defaultParameter (id, slot), 101) << id;
            EXPECT_EQ (valueCount (id, slot), 101) << id;
        }
    }
    for (int id = 58; id < 64; ++id)
        EXPECT_EQ (defaultParameters (id), (std::array<uint8_t, 8> {})) << id;

    // Outside the 64 rows defaults read 0 but the value count stays 101; the extreme integers show
    // that computing a row from the id must not overflow into a valid one.
    for (int id : { -1, 64, 100, 255, INT_MAX, INT_MIN })
    {
        EXPECT_EQ (longName (id), "") << id;
        EXPECT_TRUE (algorithmParameterLabels (id).isEmpty()) << id;
        EXPECT_EQ (parameterLabel (id, 1), "") << id;
        EXPECT_EQ (defaultParameters (id), (std::array<uint8_t, 8> {})) << id;
        EXPECT_EQ (valueCount (id, 1), 101) << id;
    }
    for (int slot : { -1, 0, 9, 1000 })
    {
        EXPECT_EQ (parameterLabel (0, slot), "");
        EXPECT_EQ (defaultParameter (0, slot), 0);
        EXPECT_EQ (valueCount (0, slot), 101);
    }
    // Each index is just outside its table: 11 is id 43 less 32, and 512 is 64 rows of 8 defaults.
    // The tables' own subscripts must supply the filler.
    EXPECT_STREQ (delayAlgorithmNames[16], "");
    EXPECT_STREQ (reverbAlgorithmNames[11], "");
    EXPECT_STREQ (algorithmShortNames[-1], "");
    EXPECT_STREQ (algorithmShortNames[27], "");
    EXPECT_EQ (algorithmDefaultParameters[512], 0);
    EXPECT_EQ (parameterValueCounts[-1], 101);
}

TEST (AlgorithmCatalogue, SliderRanges)
{
    // A count includes position 0, so the highest slider value is one less: 205 positions run from
    // 0 to 204.
    EXPECT_EQ (valueCount (1, 8) - 1, 204);    // Tape Delay slapback
    EXPECT_EQ (valueCount (34, 4) - 1, 168);   // Spring Reverb tremolo speed
    EXPECT_EQ (valueCount (33, 2) - 1, 200);   // Echo Chamber predelay
    for (int slot = 1; slot <= 8; ++slot)
        EXPECT_EQ (valueCount (39, slot), 101);
}

// The count of every list-valued slot is the length of its list, every other
// slot has 101 positions except the slapback, tremolo speed and predelay slots.
TEST (AlgorithmCatalogue, ValueCountsAgreeWithTheValueLabelLists)
{
    const auto& lists = ValueLabelLists::shared();
    int listValued = 0;
    for (int id = 0; id < 64; ++id)
        for (int slot = 1; slot <= 8; ++slot)
        {
            SCOPED_TRACE (juce::String (id) + " / " + juce::String (slot));
            if (auto* list = lists.listFor (id, slot))
            {
                ++listValued;
                EXPECT_EQ (valueCount (id, slot), list->size());
                // a default byte of a list-valued slot is an index into the list
                if (isAlgorithm (id))
                {
                    // Strictly less, as a list of 5 entries has 4 as its last index. Vacant ids
                    // are left out because their default may be the filler 101.
                    EXPECT_LT (defaultParameter (id, slot), list->size());
                }
            }
            else
            {
                const bool slapback = slot == 8 && (id == 0 || id == 1 || id == 2 || id == 8 || id == 13 || id == 14);
                const bool tremSpeed = slot == 4 && (id == 34 || id == 40);
                const bool predelay = id == 33 && slot == 2;
                EXPECT_EQ (valueCount (id, slot), slapback ? 205 : tremSpeed ? 169 : predelay ? 201 : 101);
            }
        }
    // Guards the branch above: a slot that lost its list and fell back to 101 would pass as an
    // ordinary one, but lowers this total.
    EXPECT_EQ (listValued, 36);
}
} // namespace
