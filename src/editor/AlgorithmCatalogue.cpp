/*
 * Holds the names, slot labels, default values and position counts of the delay and reverb
 * algorithms and looks them up. Two numberings are in use: a catalogue position (0 to 26, delays
 * first) indexes the label, default and short name tables, while callers mostly pass an id, which
 * positionOfId translates, with a negative result for an id that has no algorithm. The defaults
 * and counts are expanded from compact tables into flat ones indexed by id, so that a lookup needs
 * no translation. Slots are numbered from 1 in the interface and from 0 in the arrays.
 */
#include "editor/AlgorithmCatalogue.h"

namespace AlgorithmCatalogue
{
namespace
{
    // Serves both as the count of each slot without an exception and as the answer for an id or
    // slot out of range.
    constexpr uint8_t vacantCount = 101;

    // The eight slot labels per algorithm, in catalogue order.
    constexpr const char* labelSets[numAlgorithms][numSlots] = {
        { "Repeats", "Tone", "Degrade", "Saturate", "Mod Depth", "Mod Rate", "Feedback Routing", "L/R Slapback" },
        { "Repeats", "Tone", "Wow & Flutter", "Contour", "Mod Depth", "Mod Rate", "Crinkle", "LR/Slapback" },
        { "Repeats", "Tone", "Mod Depth", "Mod Rate", "Smear", "Low Cut", "Feedback Routing", "L/R Slapback" },
        { "Repeats", "Lo-Fi Mix", "Sample Rate", "Bit Depth", "Voicing", "Tone", "Mod Depth", "Mod Rate" },
        { "Repeats", "Detune", "Detune Pitch", "Chorus/Flange", "Mod Depth", "Mod Rate", "Resonance", "Tone" },
        { "Repeats", "Filter Mode", "Filter Type", "Filter/Dry Mix", "Sense/Freq", "Resonance (Q)", "Mod Depth", "Mod Rate" },
        { "Repeats", "Taps Pattern", "Taps Taper", "Tone", "Resonant Freq", "Smear", "Modulation", "Stereo Spread" },
        { "Repeats", "Bounce Width", "Delay Style", "Tone", "Smear/Degrade", "Low Cut/Saturate", "Mod Depth", "Mod Rate" },
        { "Repeats", "Freq Shift", "LFO Shape", "LFO Speed", "Ringmod Mix", "Tone", "Modulation", "L/R Slapback" },
        { "Repeats", "Octave", "Perfect 5th", "Pitch Lag", "Tone", "Smear", "Mod Depth", "Mod Rate" },
        { "Repeats (D2)", "Repeats (D1)", "Mix (D2)", "Mix (D1)", "Time Ratio", "Routing", "Tone", "Modulation" },
        { "Repeats (DIG)", "Repeats (ANA)", "Mix (DIG)", "Mix (ANA)", "Time Ratio", "Routing", "Tone", "Modulation" },
        { "Repeats", "Time Ratio", "Mix (PIT)", "Mix (DIG)", "Tone", "Modulation", "Pitch", "LFO Speed" },
        { "Repeats", "Delay/Verb Mix", "Verb Decay", "Verb Tone", "Delay Tone", "Modulation", "Routing", "L/R Slapback" },
        { "Repeats", "Envelope", "Tone", "Modulation", "Delay/Verb Mix", "Verb Decay", "Verb Tone", "L/R Slapback" },
        { "Repeats", "Saturation", "Tone", "Highpass", "Mod Depth", "Mod Rate", "Time Ratio", "Stereo Spread" },
        { "Decay", "Air Absorb", "Early/Late Mix", "Early Size", "Low", "High", "Mod Depth", "Mod Rate" },
        { "Decay", "Predelay", "Air Absorb", "Diffusion", "Low", "High", "Echo Level", "Echo Depth" },
        { "Decay", "Springs", "Damping", "Trem Speed", "Trem Depth", "Trem Shape", "Low", "High" },
        { "Decay", "Damping", "Size", "Diffusion", "Low", "High", "Tails Shape", "Bloom Inertia" },
        { "Decay", "Early Energy", "Low", "High", "Voice Pitch", "Voice Intensity", "Tails Shape", "Bloom Inertia" },
        { "Decay", "Intensity", "Voice 1", "Voice 2", "Voice Blend", "Early Energy", "Low", "High" },
        { "Decay", "Size", "Air Absorb", "Early Energy", "Low", "High", "-", "-" },
        { "Decay", "Reflection", "Intensity", "Resonance", "Mod Depth", "Mod Rate", "Low", "High" },
        { "Decay", "Low", "High", "Trem Speed", "Trem Depth", "Trem Shape", "Tails Shape", "Bloom Inertia" },
        { "Decay", "Swell Time", "Low", "High", "Octave", "Sub Octave", "-", "-" },
        { "Decay", "Mode", "Intensity", "Tone", "Low", "High", "-", "-" },
    };

    // Default Param1..Param8 per algorithm, in catalogue order.
    constexpr uint8_t defaultSets[numAlgorithms][numSlots] = {
        { 50, 1, 40, 20, 35, 40, 0, 0 },   { 50, 75, 35, 10, 25, 25, 0, 0 },  { 50, 80, 30, 30, 0, 10, 0, 0 },
        { 50, 65, 8, 4, 2, 80, 50, 60 },   { 50, 65, 4, 75, 70, 30, 0, 75 },  { 50, 1, 1, 70, 50, 70, 30, 30 },
        { 50, 4, 0, 68, 0, 0, 30, 1 },     { 50, 80, 0, 60, 10, 15, 30, 30 }, { 50, 81, 1, 20, 45, 60, 30, 0 },
        { 50, 70, 0, 0, 60, 0, 30, 10 },   { 50, 50, 50, 50, 3, 0, 80, 30 },  { 50, 50, 50, 50, 3, 0, 70, 30 },
        { 50, 3, 50, 50, 70, 22, 14, 80 }, { 50, 44, 64, 50, 65, 30, 1, 0 },  { 50, 0, 70, 40, 40, 60, 50, 50 },
        { 50, 25, 58, 30, 48, 40, 0, 50 },
        { 50, 40, 75, 28, 50, 50, 35, 50 }, { 50, 20, 70, 20, 77, 65, 35, 65 }, { 50, 0, 50, 96, 0, 0, 50, 70 },
        { 50, 45, 1, 75, 50, 67, 0, 50 },   { 50, 80, 50, 50, 2, 0, 0, 50 },    { 50, 50, 25, 0, 0, 75, 75, 50 },
        { 50, 0, 50, 50, 50, 65, 0, 0 },    { 50, 50, 60, 0, 50, 30, 50, 50 },  { 50, 50, 50, 96, 80, 0, 0, 50 },
        { 50, 60, 50, 50, 50, 50, 0, 0 },   { 50, 0, 70, 50, 50, 50, 0, 0 },
    };

    // Slots whose number of positions is not 101: (id, slot 1..8, positions).
    struct CountEntry { uint8_t id, slot; uint8_t count; };
    // Keyed by id, not by catalogue position: there are 27 positions, yet the ids here reach 42. A
    // new algorithm needs entries only for slots that differ from 101.
    constexpr CountEntry countExceptions[] = {
        { 0, 2, 3 },   { 0, 7, 3 },   { 0, 8, 205 },  { 1, 8, 205 },  { 2, 7, 3 },    { 2, 8, 205 },
        { 3, 3, 12 },  { 3, 4, 14 },  { 3, 5, 7 },    { 4, 3, 15 },   { 5, 2, 3 },    { 5, 3, 3 },
        { 6, 2, 10 },  { 6, 3, 3 },   { 6, 8, 2 },    { 7, 3, 2 },    { 8, 3, 5 },    { 8, 8, 205 },
        { 9, 4, 8 },   { 10, 5, 6 },  { 10, 6, 3 },   { 11, 5, 6 },   { 11, 6, 3 },   { 12, 2, 6 },
        { 12, 7, 18 }, { 13, 7, 3 },  { 13, 8, 205 }, { 14, 2, 2 },   { 14, 8, 205 }, { 15, 7, 4 },
        { 33, 2, 201 }, { 34, 2, 2 }, { 34, 4, 169 }, { 34, 6, 5 },   { 35, 3, 3 },   { 35, 7, 2 },
        { 36, 5, 3 },  { 36, 7, 2 },  { 37, 3, 26 },  { 37, 4, 26 },  { 38, 2, 2 },   { 40, 4, 169 },
        { 40, 6, 5 },  { 40, 7, 2 },  { 42, 2, 2 },
    };

    // Spreads the rows of defaultSets over the ids, eight entries per id, so the row order has to
    // match what positionOfId returns.
    constexpr GuardedTable<uint8_t, numIds * numSlots> makeDefaults()
    {
        GuardedTable<uint8_t, numIds * numSlots> t {};
        t.outside = 0;
        for (int id = 0; id < numIds; ++id)
        {
            // Negative for an id without an algorithm; it must be tested before defaultSets is
            // indexed, as that is a plain array.
            const int position = positionOfId (id);
            // An id without an algorithm gets the same filler in its eight slots: 101 for ids up
            // to 57, 0 from 58 on.
            for (int s = 0; s < numSlots; ++s)
                t.entries[size_t (id * numSlots + s)] = position >= 0 ? defaultSets[position][s]
                                                                      : (id < 58 ? uint8_t (101) : uint8_t (0));
        }
        return t;
    }

    // Fills the whole table with the common count first and then overwrites the exceptions; the
    // other way round the fill would wipe them out.
    constexpr GuardedTable<uint8_t, numIds * numSlots> makeCounts()
    {
        GuardedTable<uint8_t, numIds * numSlots> t {};
        t.outside = vacantCount;
        for (auto& c : t.entries)
            c = vacantCount;
        // The slot of an entry counts from 1, hence the - 1: { 33, 2, 201 } lands at 33 * 8 + 2 -
        // 1 = 265.
        for (const auto& e : countExceptions)
            t.entries[size_t (e.id * numSlots + e.slot - 1)] = e.count;
        return t;
    }
} // namespace

// longName indexes this with the id itself, so the order of the names must follow the delay ids.
const GuardedTable<const char*, 16> delayAlgorithmNames { {
    "Analog Delay", "Tape Delay", "Digital Delay", "Lo-Fi Delay", "Modulated Delay", "Filter Delay",
    "3-Heads Delay", "Ping-Pong Delay", "Shifter Delay", "Ambiental Delay", "Dual (Digital-Digital)",
    "Dual (Digital-Analog)", "Dual (Digital-Pitch)", "Diffusive Delay", "Reverse Delay", "Nimbus Delay" }, "" };

// Indexed by the distance from firstReverbId, so the first name belongs to that id.
const GuardedTable<const char*, 11> reverbAlgorithmNames { {
    "Ethereal Hall", "Echo Chamber", "Spring Reverb", "Plate Reverb", "Spatium Reverb", "Shimmer Reverb",
    "Marble Room", "Modulated Reverb", "Trembling Reverb", "Swell Reverb", "Infinity Reverb" }, "" };

// In catalogue order, sixteen delays and then eleven reverbs. A name moved here must move in
// labelSets and defaultSets as well, or an algorithm shows another one's labels and defaults.
const GuardedTable<const char*, 27> algorithmShortNames { {
    "ANALOG", "TAPE", "DGITAL", "LOFI", "MODDLY", "FILTER", "3HEADS", "PONG", "NDROID", "MBIENT",
    "DIGDIG", "DIGANA", "DIGPIT", "DFFUSE", "REVRSE", "NIMBUS",
    "AETHER", "CHAMBR", "SPRING", "PLATES", "SPTIUM", "SHIMMR", "MARBLE", "MODRVB", "TREMBL", "SWELLS", "INFNTY" }, "" };

// In both tables slot s of id i is at i * 8 + s - 1, so slot 4 of id 3 is entry 27.
const GuardedTable<uint8_t, numIds * numSlots> algorithmDefaultParameters = makeDefaults();
const GuardedTable<uint8_t, numIds * numSlots> parameterValueCounts = makeCounts();

// Picks the table by comparing the id with firstReverbId and does not ask positionOfId; an index
// beyond the names is left to the table.
juce::String longName (int id)
{
    return id < firstReverbId ? juce::String (delayAlgorithmNames[id])
                              : juce::String (reverbAlgorithmNames[(long long) id - firstReverbId]);
}

// Takes a catalogue position, not an id: position 16 gives "AETHER", the first reverb. A caller
// holding an id has to translate it first.
juce::String shortName (int position)
{
    return algorithmShortNames[position];
}

// Gives eight labels for a known algorithm and an empty array otherwise, so callers must check the
// size before indexing. Unused slots are included as "-", such as the last two of "Marble Room".
juce::StringArray algorithmParameterLabels (int id)
{
    const int position = positionOfId (id);
    if (position < 0)
        return {};
    return juce::StringArray (labelSets[position], numSlots);
}

// The same labels one at a time, with slot from 1 to 8. Both arguments are checked because
// labelSets has no guard of its own.
juce::String parameterLabel (int id, int slot)
{
    const int position = positionOfId (id);
    if (position < 0 || slot < 1 || slot > numSlots)
        return {};
    return labelSets[position][slot - 1];
}

// The slot needs its own check because the tables are flat: slot 9 of id 0 would be entry 8, which
// is inside the table but belongs to slot 1 of id 1.
static bool validSlot (int id, int slot) noexcept
{
    return id >= 0 && id < numIds && slot >= 1 && slot <= numSlots;
}

// Asks slot by slot, so an id out of range gives eight zeros, the table's outside value.
std::array<uint8_t, numSlots> defaultParameters (int id) noexcept
{
    std::array<uint8_t, numSlots> d {};
    for (int s = 1; s <= numSlots; ++s)
        d[size_t (s - 1)] = defaultParameter (id, s);
    return d;
}

// A wrong id or slot gives 0, whereas an id below 58 that merely has no algorithm gives 101.
uint8_t defaultParameter (int id, int slot) noexcept
{
    return validSlot (id, slot) ? algorithmDefaultParameters[id * numSlots + slot - 1] : algorithmDefaultParameters.outside;
}

// The number of positions, not the highest value: slot 8 of id 0 gives 205 and its slot 1 gives
// 101. The result is never below 2, as the smallest exception is 2 and the filler is 101.
int valueCount (int id, int slot) noexcept
{
    return validSlot (id, slot) ? parameterValueCounts[id * numSlots + slot - 1] : parameterValueCounts.outside;
}
} // namespace AlgorithmCatalogue
