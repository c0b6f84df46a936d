#pragma once

#include "editor/BoundedTable.h"

#include <array>
#include <cstdint>
#include <juce_core/juce_core.h>

// The fixed vocabulary of the pedal's algorithms: ids 0..15 are the sixteen
// delays, 32..42 the eleven reverbs (an id of 32 or more is a reverb); every
// other id is vacant. Catalogue order is ids 0..15 then 32..42 (positions
// 0..26). All tables are constant; every look-up is bounded, so an id from the
// pedal or a file (any byte) reads a vacant entry when it names no algorithm.
namespace AlgorithmCatalogue
{
    constexpr int numAlgorithms = 27;
    constexpr int numDelays = 16;
    constexpr int numReverbs = 11;
    constexpr int firstReverbId = 32;
    constexpr int numIds = 64;              // rows of the per-id tables
    constexpr int numSlots = 8;
    constexpr int echoChamberId = 33;
    constexpr int swellReverbId = 41;
    constexpr int infinityReverbId = 42;

    constexpr bool isAlgorithm (int id) noexcept { return (id >= 0 && id < numDelays) || (id >= firstReverbId && id < firstReverbId + numReverbs); }
    constexpr bool isReverb (int id) noexcept { return id >= firstReverbId; }      // the engine kind
    constexpr int engineKind (int id) noexcept { return isReverb (id) ? 1 : 0; }   // 0 delay, 1 reverb
    // The delays and Echo Chamber use the delay time Tdly; the other reverbs Trvb.
    constexpr bool usesDelayTime (int id) noexcept { return id < firstReverbId || id == echoChamberId; }

    // catalogue position 0..26 <-> id; -1 for none
    constexpr int idAtPosition (int position) noexcept
    {
        return position < 0 || position >= numAlgorithms ? -1 : (position < numDelays ? position : position - numDelays + firstReverbId);
    }
    constexpr int positionOfId (int id) noexcept
    {
        return ! isAlgorithm (id) ? -1 : (id < numDelays ? id : id - firstReverbId + numDelays);
    }

    // Long names; an index past the end reads "".
    extern const GuardedTable<const char*, 16> delayAlgorithmNames;    // index = id
    extern const GuardedTable<const char*, 11> reverbAlgorithmNames;   // index = id - 32
    // Display names of up to six letters, by catalogue position; "" outside 0..26.
    extern const GuardedTable<const char*, 27> algorithmShortNames;

    // Long name of an id: below 32 from the delay list, else from the reverb list.
    juce::String longName (int id);
    juce::String shortName (int position);

    // The eight slot labels of an id ("-" for an unused slot); an empty list for a vacant id.
    juce::StringArray algorithmParameterLabels (int id);
    // Label of slot 1..8; "" for a vacant id or a slot outside 1..8.
    juce::String parameterLabel (int id, int slot);

    // Per id and slot (index = id * 8 + slot - 1), 64 rows as stored. An index
    // outside the table reads a vacant entry: default 0, 101 positions.
    extern const GuardedTable<uint8_t, numIds * numSlots> algorithmDefaultParameters;
    extern const GuardedTable<uint8_t, numIds * numSlots> parameterValueCounts;

    // Bounded look-ups. An id outside 0..63 reads as a vacant row: default 0 and
    // 101 positions; a slot outside 1..8 reads the same.
    std::array<uint8_t, numSlots> defaultParameters (int id) noexcept;
    uint8_t defaultParameter (int id, int slot) noexcept;
    int valueCount (int id, int slot) noexcept;   // the slot runs 0 .. count - 1
}
