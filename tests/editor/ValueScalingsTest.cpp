/*
 * Checks the conversions between slider positions and their texts in both directions, then the
 * label lists that some of those texts come from. The scaling tests go from exact sample values
 * through full round trips to input no slider produces, such as NaN, infinities and numbers too
 * large for a double. The list tests tie each list-valued parameter, named by an algorithm id and
 * a slot counted from 1, to its list, and require the lookup, the filled table and the constant
 * bit mask to agree. Changing the length of a label list can therefore also move the positions at
 * which the scaling texts switch from one form to another.
 */
#include <gtest/gtest.h>

#include "editor/AlgorithmCatalogue.h"
#include "editor/TempoTables.h"
#include "editor/ValueLabelLists.h"
#include "editor/ValueScalings.h"

#include <cmath>
#include <limits>

namespace
{
// The cases below refer to members of this object, so it has to outlive them; at namespace scope
// it lasts for the whole run.
const ValueScalings scalings;

TEST (ValueScalings, TextFromValue)
{
    // Most rows sit at the first and last position or where a text changes form. Attack is 1 + v /
    // 2, Release 100 + 10 v, Threshold -44 + v / 2 and Master_Volume 3 - v, so position 68 of
    // Threshold reads -44 + 34 = -10. A fractional position is cut, not rounded: 60.9 still shows
    // entry 60, 1000 Hz. TremSpeed takes its Hz labels up to 140 and its ratios from 141, and a
    // negative position there keeps the suffix without a number.
    struct Case { const ValueScalings::TextFromValue& fn; double v; const char* text; };
    const Case cases[] = {
        { scalings.scaleTextFromValue_Frequency_XOV, 0, "400" },
        { scalings.scaleTextFromValue_Frequency_XOV, 60, "1000" },
        { scalings.scaleTextFromValue_Frequency_XOV, 61, "1050" },
        { scalings.scaleTextFromValue_Frequency_XOV, 90, "2500" },
        { scalings.scaleTextFromValue_Frequency_XOV, 60.9, "1000" },
        { scalings.scaleTextFromValue_Attack, 0, "1.0" },
        { scalings.scaleTextFromValue_Attack, 1, "1.5" },
        { scalings.scaleTextFromValue_Attack, 58, "30.0" },
        { scalings.scaleTextFromValue_Release, 0, "100" },
        { scalings.scaleTextFromValue_Release, 1, "110" },
        { scalings.scaleTextFromValue_Release, 52, "620" },
        { scalings.scaleTextFromValue_Threshold, 0, "-44.0" },
        { scalings.scaleTextFromValue_Threshold, 1, "-43.5" },
        { scalings.scaleTextFromValue_Threshold, 68, "-10.0" },
        { scalings.scaleTextFromValue_LRSlapback, 0, "0 ms" },
        { scalings.scaleTextFromValue_LRSlapback, 200, "200 ms" },
        { scalings.scaleTextFromValue_LRSlapback, 201, "Dotted 1/8 Note" },
        { scalings.scaleTextFromValue_LRSlapback, 202, "Golden Ratio" },
        { scalings.scaleTextFromValue_LRSlapback, 204, "1/8 Note" },
        { scalings.scaleTextFromValue_LRSlapback, 205, "" },
        { scalings.scaleTextFromValue_TremSpeed, 0, "0.50 Hz" },
        { scalings.scaleTextFromValue_TremSpeed, 49, "0.99 Hz" },
        { scalings.scaleTextFromValue_TremSpeed, 50, "1.0 Hz" },
        { scalings.scaleTextFromValue_TremSpeed, 59, "1.9 Hz" },
        { scalings.scaleTextFromValue_TremSpeed, 60, "2.0 Hz" },
        { scalings.scaleTextFromValue_TremSpeed, 140, "10.0 Hz" },
        { scalings.scaleTextFromValue_TremSpeed, 141, "1/16" },
        { scalings.scaleTextFromValue_TremSpeed, 154, "1/1" },
        { scalings.scaleTextFromValue_TremSpeed, 168, "16/1" },
        { scalings.scaleTextFromValue_TremSpeed, 169, "" },
        { scalings.scaleTextFromValue_TremSpeed, -5, " Hz" },
        { scalings.scaleTextFromValue_ShowMsLUT, 42, "500" },
        { scalings.scaleTextFromValue_ShowMsLUT, 0, "30" },
        { scalings.scaleTextFromValue_ShowMsLUT, 98, "2500" },
        { scalings.scaleTextFromValue_ShowMsLUT, 99, "" },
        { scalings.scaleTextFromValue_ShowMsLUT, 200, "" },
        { scalings.scaleTextFromValue_ShowMsLUT, -1, "" },
        { scalings.scaleTextFromValue_ShowBPMLUT, 42, "120" },
        { scalings.scaleTextFromValue_ShowBPMLUT, 0, "2000" },
        { scalings.scaleTextFromValue_ShowBPMLUT, 92, "27.3" },
        { scalings.scaleTextFromValue_ShowBPMLUT, 98, "24" },
        { scalings.scaleTextFromValue_ShowBPMLUT, 99, "" },
        { scalings.scaleTextFromValue_MsToBpm, 500, "120.0" },
        { scalings.scaleTextFromValue_MsToBpm, 0, "1000.0" },
        { scalings.scaleTextFromValue_MsToBpm, 700, "85.7" },
        { scalings.scaleTextFromValue_Master_Volume, 0, "3" },
        { scalings.scaleTextFromValue_Master_Volume, 3, "0" },
        { scalings.scaleTextFromValue_Master_Volume, 6, "-3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.v), juce::String (c.text)) << c.v << " -> " << c.text;
}

// One tempo, one text: the BPM of an index with as few digits as it needs.
TEST (ValueScalings, TempoTextHasTheDigitsItNeeds)
{
    struct Case { int bpmIndex; const char* text; };
    // Index 1910 is 99.0 BPM and loses its zero, while 2241 is 65.9 and keeps its digit. An index
    // outside the table gives 24 on either side, whereas a direct read of BpmLUT at -1 gives 2000.
    for (const auto& c : { Case { 0, "2000" }, Case { 1880, "120" }, Case { 1900, "100" }, Case { 1901, "99.9" },
                           Case { 1910, "99" }, Case { 2241, "65.9" }, Case { 2627, "27.3" }, Case { 2660, "24" },
                           Case { 2661, "24" }, Case { -1, "24" } })
        EXPECT_EQ (ValueScaling::bpmNumber (c.bpmIndex), c.text) << c.bpmIndex;
}

TEST (ValueScalings, ValueFromText)
{
    struct Case { const ValueScalings::ValueFromText& fn; const char* text; double value; };
    // These are the inverse formulas, and text without a number counts as 0: "abc" for Attack
    // becomes (0 - 1) * 2 = -2. Frequency_XOV reads only the leading integer and looks for the
    // nearest table entry, so " 1500x" gives 61 + (1500 - 1050) / 50 = 70. MsToBpm divides 60000
    // by the number in both directions, but 0 gives 60000 here and "1000.0" as a text.
    const Case cases[] = {
        { scalings.scaleValueFromText_Frequency_XOV, "1003", 60 },
        { scalings.scaleValueFromText_Frequency_XOV, "1025", 60 },   // 1000 and 1050 equally near: lower
        { scalings.scaleValueFromText_Frequency_XOV, "1026", 61 },
        { scalings.scaleValueFromText_Frequency_XOV, "100", 0 },
        { scalings.scaleValueFromText_Frequency_XOV, "-5", 0 },      // a negative value is below 400 Hz
        { scalings.scaleValueFromText_Frequency_XOV, "-65535", 0 },
        { scalings.scaleValueFromText_Frequency_XOV, "65531", 90 },
        { scalings.scaleValueFromText_Frequency_XOV, "2500", 90 },
        { scalings.scaleValueFromText_Frequency_XOV, "99999999999999999999999", 90 },
        { scalings.scaleValueFromText_Frequency_XOV, "Hz", 0 },
        { scalings.scaleValueFromText_Frequency_XOV, " 1500x", 70 },
        { scalings.scaleValueFromText_Attack, "30", 58 },
        { scalings.scaleValueFromText_Attack, "1", 0 },
        { scalings.scaleValueFromText_Attack, "1.5", 1 },
        { scalings.scaleValueFromText_Attack, "abc", -2 },            // the slider clamps it to 0
        { scalings.scaleValueFromText_Release, "620", 52 },
        { scalings.scaleValueFromText_Release, "100", 0 },
        { scalings.scaleValueFromText_Threshold, "-10", 68 },
        { scalings.scaleValueFromText_Threshold, "-44.0", 0 },
        { scalings.scaleValueFromText_Threshold, "-4.3e1", 2 },
        { scalings.scaleValueFromText_MsToBpm, "500", 120 },
        { scalings.scaleValueFromText_MsToBpm, "0", 60000 },          // no division by zero
        { scalings.scaleValueFromText_MsToBpm, "-20", 60000 },
        { scalings.scaleValueFromText_MsToBpm, "none", 60000 },
        { scalings.scaleValueFromText_Master_Volume, "-3", 6 },
        { scalings.scaleValueFromText_Master_Volume, "3", 0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.fn (juce::String (c.text)), c.value) << c.text;
}

// Every position of every slider survives text and back.
TEST (ValueScalings, RoundTripsOverTheSliderRanges)
{
    // The texts are exact table entries, so the nearest-entry search has to land on the position
    // it started from.
    for (int v = 0; v <= 90; ++v)
        EXPECT_EQ (scalings.scaleValueFromText_Frequency_XOV (scalings.scaleTextFromValue_Frequency_XOV (v)), v);
    // Attack and Threshold move in halves, which one decimal shows in full and a double holds
    // exactly, so nothing is lost on the way. MsToBpm could not pass such a test: 700 shows as
    // 85.7, and 60000 / 85.7 is about 700.1.
    for (int v = 0; v <= 58; ++v)
        EXPECT_DOUBLE_EQ (scalings.scaleValueFromText_Attack (scalings.scaleTextFromValue_Attack (v)), v);
    for (int v = 0; v <= 52; ++v)
        EXPECT_DOUBLE_EQ (scalings.scaleValueFromText_Release (scalings.scaleTextFromValue_Release (v)), v);
    for (int v = 0; v <= 68; ++v)
        EXPECT_DOUBLE_EQ (scalings.scaleValueFromText_Threshold (scalings.scaleTextFromValue_Threshold (v)), v);
    for (int v = 0; v <= 6; ++v)
        EXPECT_DOUBLE_EQ (scalings.scaleValueFromText_Master_Volume (scalings.scaleTextFromValue_Master_Volume (v)), v);
}

// Values no slider produces: never a read outside a list or table, never an
// undefined conversion, and nothing shown for a value that is no number.
TEST (ValueScalings, OutOfRangeHugeInfiniteAndNaNValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Frequency_XOV is left out of this list because it answers "0" where the others answer with
    // an empty text.
    const std::vector<std::pair<const char*, ValueScalings::TextFromValue>> texts {
        { "Attack", scalings.scaleTextFromValue_Attack },       { "Release", scalings.scaleTextFromValue_Release },
        { "Threshold", scalings.scaleTextFromValue_Threshold }, { "LRSlapback", scalings.scaleTextFromValue_LRSlapback },
        { "TremSpeed", scalings.scaleTextFromValue_TremSpeed }, { "MsToBpm", scalings.scaleTextFromValue_MsToBpm },
        { "ShowMsLUT", scalings.scaleTextFromValue_ShowMsLUT }, { "ShowBPMLUT", scalings.scaleTextFromValue_ShowBPMLUT },
        { "Master_Volume", scalings.scaleTextFromValue_Master_Volume },
    };
    for (double v : { nan, inf, -inf })
    {
        for (const auto& [name, fn] : texts)
            EXPECT_EQ (fn (v), juce::String()) << name << " of " << v;
        EXPECT_EQ (scalings.scaleTextFromValue_Frequency_XOV (v), "0") << v;
    }

    // huge, negative and beyond the lists: the lists give nothing, the formulas their number
    const std::pair<double, const char*> slapback[] = { { 1.0e300, "" }, { 1000.0, "" }, { -1.0, "-1 ms" }, { -1.0e300, "-1e+300 ms" } };
    for (const auto& [v, text] : slapback)
        EXPECT_EQ (scalings.scaleTextFromValue_LRSlapback (v), text) << v;
    for (double v : { 1.0e300, 1000.0 })
        EXPECT_EQ (scalings.scaleTextFromValue_TremSpeed (v), juce::String()) << v;
    // Any hugely negative time shows the same text as 0 ms, and a huge one divides down to 0.0.
    EXPECT_EQ (scalings.scaleTextFromValue_MsToBpm (-1.0e300), "1000.0");
    EXPECT_EQ (scalings.scaleTextFromValue_MsToBpm (1.0e300), "0.0");
    // 99 is the first position past the 99 coarse entries. The bounded tables would answer it with
    // their last entry, so the empty text has to come from a range check on the position itself.
    for (double v : { -1.0, -1.0e300, 1.0e300, 99.0, 1000.0 })
    {
        EXPECT_EQ (scalings.scaleTextFromValue_ShowMsLUT (v), juce::String()) << v;
        EXPECT_EQ (scalings.scaleTextFromValue_ShowBPMLUT (v), juce::String()) << v;
    }
    // 91 is the end mark inside the table and the other values lie outside it; all of them read as
    // 0.
    EXPECT_EQ (scalings.scaleTextFromValue_Frequency_XOV (91), "0");
    EXPECT_EQ (scalings.scaleTextFromValue_Frequency_XOV (500), "0");
    EXPECT_EQ (scalings.scaleTextFromValue_Frequency_XOV (-3), "0");
    EXPECT_EQ (scalings.scaleTextFromValue_Frequency_XOV (1.0e300), "0");
}

// A typed number beyond every range gives a finite value at the far end (the
// slider then takes its limit), never an infinity or NaN.
TEST (ValueScalings, TypedNumbersBeyondEveryRangeStayFinite)
{
    const std::vector<std::pair<const char*, ValueScalings::ValueFromText>> values {
        { "Frequency_XOV", scalings.scaleValueFromText_Frequency_XOV }, { "Attack", scalings.scaleValueFromText_Attack },
        { "Release", scalings.scaleValueFromText_Release },             { "Threshold", scalings.scaleValueFromText_Threshold },
        { "MsToBpm", scalings.scaleValueFromText_MsToBpm },             { "Master_Volume", scalings.scaleValueFromText_Master_Volume },
    };
    // Four hundred nines exceed the largest double, about 1.8e308, without using an exponent. The
    // string is declared outside the loop because the loop keeps a pointer into it.
    const std::string longDigits (400, '9');
    // 1e308 is still finite, but Attack doubles what it reads, and 2e308 would be infinite.
    // Limiting the parsed number to the range of a double is therefore not enough; the result has
    // to stay finite too.
    for (const char* text : { "1e400", "-1e400", "1e308", "-1e308", "nan", "inf", "-inf", longDigits.c_str() })
        for (const auto& [name, fn] : values)
            EXPECT_TRUE (std::isfinite (fn (juce::String (text)))) << name << " of " << text;

    EXPECT_GT (scalings.scaleValueFromText_Attack ("1e400"), 58.0);
    EXPECT_LT (scalings.scaleValueFromText_Attack ("-1e400"), 0.0);
    // Master_Volume runs downwards, 3 minus the number, so a huge positive entry ends below 0 and
    // not above 6.
    EXPECT_LT (scalings.scaleValueFromText_Master_Volume ("1e400"), 0.0);
    EXPECT_EQ (scalings.scaleValueFromText_Frequency_XOV ("1e400"), 0.0);   // its leading integer is 1
    // Here the digits run on without an exponent, so the leading integer really is huge and the
    // search ends at the last frequency, 2500 Hz.
    EXPECT_EQ (scalings.scaleValueFromText_Frequency_XOV (juce::String (longDigits)), 90.0);
}

TEST (ValueScalings, LeadingNumbers)
{
    // Leading spaces and a sign are accepted, but digits after another character are not searched
    // for, so "x7" is 0.
    EXPECT_EQ (ValueScaling::leadingInteger ("  42 Hz"), 42);
    EXPECT_EQ (ValueScaling::leadingInteger ("-7"), -7);
    EXPECT_EQ (ValueScaling::leadingInteger ("+7"), 7);
    EXPECT_EQ (ValueScaling::leadingInteger ("x7"), 0);
    EXPECT_EQ (ValueScaling::leadingInteger (""), 0);
    EXPECT_GT (ValueScaling::leadingInteger ("123456789012345678901234567890"), 1000000000LL);   // saturates, no overflow
    EXPECT_DOUBLE_EQ (ValueScaling::leadingNumber ("2.5e1 ms"), 25.0);
    EXPECT_DOUBLE_EQ (ValueScaling::leadingNumber ("ms"), 0.0);
    // 96.8f widened to double is about 96.800003, so the short form must not print every digit the
    // double holds.
    EXPECT_EQ (ValueScaling::shortForm (96.8f), "96.8");
    EXPECT_EQ (ValueScaling::shortForm (500.0), "500");
    EXPECT_EQ (ValueScaling::oneDecimal (-43.5), "-43.5");
}

// ------------------------------------------------------------------ lists
TEST (ValueLabelLists, DisplayLists)
{
    const auto& l = ValueLabelLists::shared();
    EXPECT_EQ (l.subdivisionLabels.size(), 10);
    EXPECT_EQ (l.subdivisionLabels[4], "Golden Ratio");
    EXPECT_EQ (l.subdivisionLabels[9], "Half Note");
    EXPECT_EQ (l.routingLcdSymbols, juce::StringArray ({ "<<", "++", "||" }));
    EXPECT_EQ (l.dynamicsTypeLabels, juce::StringArray ({ "Ducker", "Gate" }));
    // The list lengths fix the position ranges of the scalings: four slapback labels cover 201 to
    // 204, and 28 ratios follow the 141 Hz labels, covering 141 to 168. A label more or less would
    // shift the first empty position.
    EXPECT_EQ (l.slapbackSyncLabels.size(), 4);
    EXPECT_EQ (l.tremRatioLabels.size(), 28);
    ASSERT_EQ (l.algorithmShortNameList.size(), 27);
    // Both sides must keep the same order, since a name is found by its position.
    for (int p = 0; p < 27; ++p)
        EXPECT_EQ (l.algorithmShortNameList[p], AlgorithmCatalogue::shortName (p));

    // 0.50 .. 0.99 in hundredths, then 1.0 .. 10.0 in tenths
    ASSERT_EQ (l.tremHzLabels.size(), 141);
    // Each label is turned back into a whole number from the digits before and after the point:
    // "0.57" gives 57 at index 7, and "1.9" gives 19 at index 59.
    for (int i = 0; i < 141; ++i)
    {
        const auto text = l.tremHzLabels[i];
        if (i < 50)
        {
            EXPECT_EQ (text.getIntValue() * 100 + text.fromFirstOccurrenceOf (".", false, false).getIntValue(), 50 + i);
            EXPECT_EQ (text.fromFirstOccurrenceOf (".", false, false).length(), 2);
        }
        else
        {
            EXPECT_EQ (text.getIntValue() * 10 + text.fromFirstOccurrenceOf (".", false, false).getIntValue(), 10 + (i - 50));
            // The sum alone is not enough: "1.05" would also give 10 + 5 = 15 and pass for "1.5",
            // so the count of decimals is checked as well.
            EXPECT_EQ (text.fromFirstOccurrenceOf (".", false, false).length(), 1);
        }
    }
    // The list has three symbols, so 3 is the first index past its end.
    EXPECT_EQ (ValueLabelLists::entry (l.routingLcdSymbols, 3), "");
    EXPECT_EQ (ValueLabelLists::entry (l.routingLcdSymbols, -1), "");
}

TEST (ValueLabelLists, ParameterListsAndTheirSlots)
{
    const auto& l = ValueLabelLists::shared();
    struct Case { int id, slot, size; const char* first; const char* last; };
    // Several ids share a list, for example the room character at slot 7 of 35, 36 and 40, so a
    // changed label has to be corrected in each of their rows.
    const Case cases[] = {
        { 0, 2, 3, "Soft", "Warm" },                  { 0, 7, 3, "Standard", "Left-coupled" },
        { 2, 7, 3, "Standard", "Left-coupled" },      { 3, 3, 12, "1 kHz", "40 kHz" },
        { 3, 4, 14, "6 bit", "24 bit" },              { 3, 5, 7, "Off", "Intercom" },
        { 4, 3, 15, "1 cents", "15 cents" },          { 5, 2, 3, "Dynamic (Pre)", "Static" },
        { 5, 3, 3, "Lowpass", "Highpass" },           { 6, 2, 10, "Pattern #1", "Pattern #10" },
        { 6, 3, 3, "Constant Volume", "Increasing Volume" }, { 6, 8, 2, "Normal", "Pong" },
        { 7, 3, 2, "Digital", "Analog" },             { 8, 3, 5, "Off", "Random" },
        { 9, 4, 8, "125 ms", "4/16th" },              { 10, 5, 6, "8th Note Triplet", "Dotted Quarter Note" },
        { 11, 5, 6, "8th Note Triplet", "Dotted Quarter Note" }, { 12, 2, 6, "8th Note Triplet", "Dotted Quarter Note" },
        { 10, 6, 3, "Series", "Dual Mono" },          { 11, 6, 3, "Series", "Dual Mono" },
        { 12, 7, 18, "-1 Octave", "Random III" },     { 13, 7, 3, "Series", "Post Echo" },
        { 14, 2, 2, "Crisp", "Smooth" },              { 15, 7, 4, "Dotted 8th", "8th Note" },
        { 34, 2, 2, "Two", "Three" },                 { 34, 6, 5, "Sine", "Square" },
        { 40, 6, 5, "Sine", "Square" },               { 35, 3, 3, "Small", "Large" },
        { 35, 7, 2, "Natural", "Bloom" },             { 36, 7, 2, "Natural", "Bloom" },
        { 40, 7, 2, "Natural", "Bloom" },             { 36, 5, 3, "Perfect 4th", "Octave" },
        { 37, 3, 26, "-1 Octave", "+1 Octave" },      { 37, 4, 26, "-1 Octave", "+1 Octave" },
        { 38, 2, 2, "Medium", "Large" },              { 42, 2, 2, "1 Layer", "N Layers" },
    };
    juce::StringArray table[64][8];
    // No list belongs to id 39, slot 1, so this entry survives unless the fill also clears the
    // cells it has nothing for. It would then raise the count below to 37.
    table[39][0].add ("stale");
    l.fillParameterLabelTable (table);
    int filled = 0;
    for (auto& row : table)
        for (auto& cell : row)
            filled += cell.isEmpty() ? 0 : 1;
    // There are 36 cases, and each is compared with its own cell below. The equal count proves
    // that no other cell is filled, so a new list needs both a new row above and a higher number
    // here.
    EXPECT_EQ (filled, 36);

    for (const auto& c : cases)
    {
        // Names the id and slot in the message of a failed check, which would otherwise not tell
        // which row it came from.
        SCOPED_TRACE (juce::String (c.id) + " / " + juce::String (c.slot));
        const auto* list = l.listFor (c.id, c.slot);
        // The checks below dereference the pointer, so a missing list has to end the test here.
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->size(), c.size);
        EXPECT_EQ ((*list)[0], c.first);
        EXPECT_EQ (list->getReference (list->size() - 1), c.last);
        // Slots count from 1 and the table's columns from 0.
        EXPECT_EQ (table[c.id][c.slot - 1], *list);
        EXPECT_TRUE (ValueLabelLists::isListValued (c.id, c.slot));
    }
    // the exact texts the catalogue keeps side by side
    EXPECT_EQ (l.timeRatioLabels[1], "8th note");
    // The two lists hold these neighbours in opposite order. An index from one is therefore wrong
    // in the other, and the lists cannot be merged or sorted without changing what a stored index
    // means.
    EXPECT_EQ (l.pitchShiftLabels[3], "+Major 2nd");
    EXPECT_EQ (l.pitchShiftLabels[4], "+Minor 2nd");
    EXPECT_EQ (l.intervalLabels[14], "+Minor 2nd");
    EXPECT_EQ (l.intervalLabels[15], "+Major 2nd");
    // Shimmer's defaults: Voice 1 the last interval, Voice 2 the first
    EXPECT_EQ ((*l.listFor (37, 3))[AlgorithmCatalogue::defaultParameter (37, 3)], "+1 Octave");
    // A list-valued default is an index into the list, so reordering labels changes which text a
    // default shows.
    EXPECT_EQ ((*l.listFor (37, 4))[AlgorithmCatalogue::defaultParameter (37, 4)], "-1 Octave");
    EXPECT_EQ ((*l.listFor (0, 2))[AlgorithmCatalogue::defaultParameter (0, 2)], "Dark");

    // An id in range without a list, an id past the 64 rows and a slot past 8 all give a null
    // pointer, so callers have to test the result.
    EXPECT_EQ (l.listFor (39, 1), nullptr);
    EXPECT_EQ (l.listFor (255, 2), nullptr);
    EXPECT_EQ (l.listFor (0, 9), nullptr);
    EXPECT_FALSE (ValueLabelLists::isListValued (255, 2));
    EXPECT_FALSE (ValueLabelLists::isListValued (16, 2));
}

// The constant mask and the list table say the same, bit by bit.
TEST (ValueLabelLists, ChoiceParameterMaskMatchesTheTable)
{
    const auto& l = ValueLabelLists::shared();
    // The first index picks ids 0 to 31 or 32 to 63, the second is the slot minus 1, and the bit
    // is the id within its half: id 40, slot 7 sets bit 8 of derived[1][6].
    std::array<std::array<uint32_t, 8>, 2> derived {};
    for (int id = 0; id < 64; ++id)
        for (int slot = 1; slot <= 8; ++slot)
            if (l.listFor (id, slot) != nullptr)
                derived[size_t (id >= 32)][size_t (slot - 1)] |= 1u << (id & 31);
    EXPECT_EQ (derived, ValueLabelLists::choiceParameterMask);
    // Two words spelled out by hand, so that the table and the mask cannot change together
    // unnoticed: 0x5061 has bits 0, 5, 6, 12 and 14, the ids with a list at slot 2, and 0x118 has
    // bits 3, 4 and 8, which are ids 35, 36 and 40 at slot 7.
    EXPECT_EQ (ValueLabelLists::choiceParameterMask[0][1], 0x5061u);
    EXPECT_EQ (ValueLabelLists::choiceParameterMask[1][6], 0x118u);
}
} // namespace
