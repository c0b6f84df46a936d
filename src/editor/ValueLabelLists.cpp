/*
 * Holds the fixed texts the editor shows for coded values and knows which parameter slots take
 * their text from a list. The constructor fills the lists, and a static table ties pairs of
 * algorithm id and slot to a list member, so one list can serve several algorithms. Looking up one
 * slot and filling the whole label table both walk that table, while the yes-or-no test reads a
 * bit mask instead. Table and mask describe the same slots and must change together.
 */
#include "editor/ValueLabelLists.h"

#include "editor/AlgorithmCatalogue.h"

namespace
{
    // Gives 50 entries in steps of 0.01, then 91 in steps of 0.1. textFromTremSpeed takes values
    // below 141 as indexes into this list, so the total must stay 141.
    juce::StringArray makeTremHzLabels()
    {
        juce::StringArray list;
        for (int hundredths = 50; hundredths <= 99; ++hundredths)     // 0.50 .. 0.99
            list.add ("0." + juce::String (hundredths));
        // Integer division and remainder give the two digits without float rounding: index 50 has
        // tenths 10 and reads "1.0", index 140 has 100 and reads "10.0".
        for (int tenths = 10; tenths <= 100; ++tenths)                // 1.0 .. 10.0
            list.add (juce::String (tenths / 10) + "." + juce::String (tenths % 10));
        return list;
    }
}

// Slots count from 1 here, and the pointers to members work for any instance. Row order is free
// because no pair occurs twice. A new row needs a larger numUses and its bit in
// choiceParameterMask: { 6, 8 } is bit 6, the 0x40 of the delay row.
const ValueLabelLists::Use ValueLabelLists::uses[ValueLabelLists::numUses] = {
    { 0, 2, &ValueLabelLists::toneCharacterLabels },
    { 0, 7, &ValueLabelLists::feedbackRoutingLabels },
    { 2, 7, &ValueLabelLists::feedbackRoutingLabels },
    { 3, 3, &ValueLabelLists::sampleRateLabels },
    { 3, 4, &ValueLabelLists::bitDepthLabels },
    { 3, 5, &ValueLabelLists::voicingLabels },
    { 4, 3, &ValueLabelLists::detunePitchLabels },
    { 5, 2, &ValueLabelLists::filterModeLabels },
    { 5, 3, &ValueLabelLists::filterTypeLabels },
    { 6, 2, &ValueLabelLists::tapsPatternLabels },
    { 6, 3, &ValueLabelLists::tapsTaperLabels },
    { 6, 8, &ValueLabelLists::stereoSpreadLabels },
    { 7, 3, &ValueLabelLists::delayStyleLabels },
    { 8, 3, &ValueLabelLists::lfoShapeLabels },
    { 9, 4, &ValueLabelLists::pitchLagLabels },
    { 10, 5, &ValueLabelLists::timeRatioLabels },
    { 11, 5, &ValueLabelLists::timeRatioLabels },
    { 12, 2, &ValueLabelLists::timeRatioLabels },
    { 10, 6, &ValueLabelLists::dualRoutingLabels },
    { 11, 6, &ValueLabelLists::dualRoutingLabels },
    { 12, 7, &ValueLabelLists::pitchShiftLabels },
    { 13, 7, &ValueLabelLists::diffusiveRoutingLabels },
    { 14, 2, &ValueLabelLists::envelopeLabels },
    { 15, 7, &ValueLabelLists::nimbusTimeRatioLabels },
    { 34, 2, &ValueLabelLists::springsLabels },
    { 34, 6, &ValueLabelLists::tremShapeLabels },
    { 40, 6, &ValueLabelLists::tremShapeLabels },
    { 35, 3, &ValueLabelLists::sizeLabels },
    { 35, 7, &ValueLabelLists::tailsShapeLabels },
    { 36, 7, &ValueLabelLists::tailsShapeLabels },
    { 40, 7, &ValueLabelLists::tailsShapeLabels },
    { 36, 5, &ValueLabelLists::voicePitchLabels },
    { 37, 3, &ValueLabelLists::intervalLabels },
    { 37, 4, &ValueLabelLists::intervalLabels },
    { 38, 2, &ValueLabelLists::roomSizeLabels },
    { 42, 2, &ValueLabelLists::infinityModeLabels },
};

// An entry's position is its code, so inserting or reordering texts changes what existing values
// read as. For example, tremolo speed 154 becomes index 154 - 141 = 13, "1/1".
ValueLabelLists::ValueLabelLists()
    : subdivisionLabels { "1/16 Note", "1/8 Note Triplet", "1/8 Note", "1/4 Note Triplet", "Golden Ratio",
                          "Dotted 1/8 Note", "Quarter Note", "1/2 Note Triplet", "Dotted 1/4 Note", "Half Note" },
      routingLcdSymbols { "<<", "++", "||" },
      dynamicsTypeLabels { "Ducker", "Gate" },
      slapbackSyncLabels { "Dotted 1/8 Note", "Golden Ratio", "1/4 Note Triplet", "1/8 Note" },
      tremRatioLabels { "1/16", "1/12", "1/10", "1/9", "1/8", "1/7", "1/6", "1/5", "1/4", "1/3", "1/2", "2/3", "3/4", "1/1",
                        "4/3", "3/2", "5/2", "3/1", "7/2", "4/1", "5/1", "6/1", "7/1", "8/1", "9/1", "10/1", "12/1", "16/1" },
      tremHzLabels (makeTremHzLabels()),
      toneCharacterLabels { "Soft", "Dark", "Warm" },
      feedbackRoutingLabels { "Standard", "Cross-coupled", "Left-coupled" },
      sampleRateLabels { "1 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz", "6 kHz", "7 kHz", "8 kHz", "10 kHz", "13 kHz", "20 kHz", "40 kHz" },
      bitDepthLabels { "6 bit", "7 bit", "8 bit", "9 bit", "10 bit", "11 bit", "12 bit", "13 bit", "14 bit", "15 bit", "16 bit",
                       "18 bit", "20 bit", "24 bit" },
      voicingLabels { "Off", "Vintage Amp", "Phonograph", "AM Radio", "Megaphone", "Cellphone", "Intercom" },
      detunePitchLabels { "1 cents", "2 cents", "3 cents", "4 cents", "5 cents", "6 cents", "7 cents", "8 cents", "9 cents",
                          "10 cents", "11 cents", "12 cents", "13 cents", "14 cents", "15 cents" },
      filterModeLabels { "Dynamic (Pre)", "Dynamic (Post)", "Static" },
      filterTypeLabels { "Lowpass", "Bandpass", "Highpass" },
      tapsPatternLabels { "Pattern #1", "Pattern #2", "Pattern #3", "Pattern #4", "Pattern #5", "Pattern #6", "Pattern #7",
                          "Pattern #8", "Pattern #9", "Pattern #10" },
      tapsTaperLabels { "Constant Volume", "Decreasing Volume", "Increasing Volume" },
      stereoSpreadLabels { "Normal", "Pong" },
      delayStyleLabels { "Digital", "Analog" },
      lfoShapeLabels { "Off", "Ramp", "Saw", "Triangle", "Random" },
      pitchLagLabels { "125 ms", "1/32th", "1/16th", "1.5/16th", "2/16th", "2.5/16th", "3/16th", "4/16th" },
      timeRatioLabels { "8th Note Triplet", "8th note", "Golden Ratio", "Dotted 8th", "Half Note Triplet", "Dotted Quarter Note" },
      dualRoutingLabels { "Series", "Parallel", "Dual Mono" },
      pitchShiftLabels { "-1 Octave", "+10 cents", "+20 cents", "+Major 2nd", "+Minor 2nd", "+Major 3rd", "+Minor 3rd",
                         "+Perfect 4th", "+Tritone", "+Perfect 5th", "+Minor 6th", "+Major 6th", "+Minor 7th", "+Major 7th",
                         "+1 Octave", "Random I", "Random II", "Random III" },
      diffusiveRoutingLabels { "Series", "Parallel", "Post Echo" },
      envelopeLabels { "Crisp", "Smooth" },
      nimbusTimeRatioLabels { "Dotted 8th", "Quarter Note Triplet", "Golden Ratio", "8th Note" },
      springsLabels { "Two", "Three" },
      tremShapeLabels { "Sine", "Exponent", "Saw", "Triangle", "Square" },
      sizeLabels { "Small", "Medium", "Large" },
      tailsShapeLabels { "Natural", "Bloom" },
      voicePitchLabels { "Perfect 4th", "Perfect 5th", "Octave" },
      intervalLabels { "-1 Octave", "-Major 7th", "-Minor 7th", "-Major 6th", "-Minor 6th", "-Perfect 5th", "-Tritone",
                       "-Perfect 4th", "-Major 3rd", "-Minor 3rd", "-Major 2nd", "-Minor 2nd", "-10 cents", "+10 cents",
                       "+Minor 2nd", "+Major 2nd", "+Minor 3rd", "+Major 3rd", "+Perfect 4th", "+Tritone", "+Perfect 5th",
                       "+Minor 6th", "+Major 6th", "+Minor 7th", "+Major 7th", "+1 Octave" },
      roomSizeLabels { "Medium", "Large" },
      infinityModeLabels { "1 Layer", "N Layers" }
{
    // Indexed by catalogue position, which is not the algorithm id.
    for (int position = 0; position < AlgorithmCatalogue::numAlgorithms; ++position)
        algorithmShortNameList.add (AlgorithmCatalogue::shortName (position));
}

const ValueLabelLists& ValueLabelLists::shared()
{
    // Built on the first call, once even when threads race for it, and kept until the program
    // ends.
    static const ValueLabelLists lists;
    return lists;
}

const juce::StringArray* ValueLabelLists::listFor (int id, int slot) const noexcept
{
    // The returned pointer leads into this object and must not outlive it. The int arguments are
    // compared unnarrowed, so id 256 cannot pass for id 0.
    for (const auto& use : uses)
        if (use.id == id && use.slot == slot)
            return &(this->*(use.list));
    return nullptr;
}

void ValueLabelLists::fillParameterLabelTable (juce::StringArray (&table)[64][8]) const
{
    // Clearing first removes labels left from an earlier fill, since the second loop touches only
    // the listed slots.
    for (auto& row : table)
        for (auto& cell : row)
            cell.clear();
    // The table's columns count from 0, so { 6, 8 } lands in table[6][7]. Ids must stay below 64.
    for (const auto& use : uses)
        table[use.id][use.slot - 1] = this->*(use.list);
}

juce::String ValueLabelLists::entry (const juce::StringArray& list, long long index)
{
    // The range is checked before the cast to int, as a large index could otherwise wrap round to
    // a valid entry.
    return index >= 0 && index < list.size() ? list[(int) index] : juce::String();
}

bool ValueLabelLists::isListValued (int id, int slot) noexcept
{
    // Must come before the mask lookup: slot 0 would turn into a huge unsigned index.
    if (! AlgorithmCatalogue::isAlgorithm (id) || slot < 1 || slot > 8)
        return false;
    // The engine kind picks the row, as ids 2 and 34 share bit 2. For id 34, slot 6 in the reverb
    // row, 0x104 >> 2 is 0x41, whose lowest bit is set: true.
    return (choiceParameterMask[size_t (AlgorithmCatalogue::engineKind (id))][size_t (slot - 1)] >> (id & 31)) & 1u;
}
