#pragma once

#include <array>
#include <cstdint>
#include <juce_core/juce_core.h>

// The editor's display lists and the value-label lists of list-valued
// parameters (a list-valued slot stores the index of an entry). The texts are
// used exactly as they stand. The patch editor holds a ValueLabelLists by value;
// the process-wide constant copy is ValueLabelLists::shared().
struct ValueLabelLists
{
    ValueLabelLists();

    static const ValueLabelLists& shared();

    // display lists
    juce::StringArray subdivisionLabels;       // tempoSubdivision 0..9
    juce::StringArray algorithmShortNameList;  // the 27 short names, catalogue order
    juce::StringArray routingLcdSymbols;       // "<<", "++", "||" by routing
    juce::StringArray dynamicsTypeLabels;      // "Ducker", "Gate"
    juce::StringArray slapbackSyncLabels;      // the synced part of the slapback scaling
    juce::StringArray tremRatioLabels;         // the synced part of the tremolo speed scaling
    juce::StringArray tremHzLabels;            // "0.50" .. "0.99", "1.0" .. "10.0"

    // parameter value-label lists
    juce::StringArray toneCharacterLabels, feedbackRoutingLabels, sampleRateLabels, bitDepthLabels,
                      voicingLabels, detunePitchLabels, filterModeLabels, filterTypeLabels,
                      tapsPatternLabels, tapsTaperLabels, stereoSpreadLabels, delayStyleLabels,
                      lfoShapeLabels, pitchLagLabels, timeRatioLabels, dualRoutingLabels,
                      pitchShiftLabels, diffusiveRoutingLabels, envelopeLabels, nimbusTimeRatioLabels,
                      springsLabels, tremShapeLabels, sizeLabels, tailsShapeLabels,
                      voicePitchLabels, intervalLabels, roomSizeLabels, infinityModeLabels;

    // The list of (algorithm id, slot 1..8), or nullptr when that slot is not list-valued
    // (also for any id or slot outside the tables).
    const juce::StringArray* listFor (int id, int slot) const noexcept;

    // Fills the editor's label table [algorithm id][slot 0..7]: the 36 list-valued
    // slots get their list, every other entry is cleared.
    void fillParameterLabelTable (juce::StringArray (&table)[64][8]) const;

    // Entry i of a display list, or "" past either end.
    static juce::String entry (const juce::StringArray& list, long long index);

    // [engine kind 0 delay / 1 reverb][slot 0..7]: bit (id & 31) set when (id, slot) has a list.
    static constexpr std::array<std::array<uint32_t, 8>, 2> choiceParameterMask { {
        { 0x0, 0x5061, 0x1F8, 0x208, 0xC08, 0xC00, 0xB005, 0x40 },
        { 0x0, 0x444, 0x28, 0x20, 0x10, 0x104, 0x118, 0x0 },
    } };

    static bool isListValued (int id, int slot) noexcept;   // by choiceParameterMask

private:
    struct Use { uint8_t id, slot; juce::StringArray ValueLabelLists::* list; };
    static constexpr int numUses = 36;
    static const Use uses[numUses];
};
