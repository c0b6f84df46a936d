#pragma once

#include "editor/Parameters_t.h"

#include <array>
#include <cstdint>
#include <juce_graphics/juce_graphics.h>

// What the patch editor shows for a preset record: the record-to-display rules
// as plain code. The editor's refresh computes one EditorView from the record
// and its view state and hands it to its controls; tests check the rules here
// without a window. Every table index that comes from the record (algorithm
// ids, parameter bytes, time values, choice indexes) is read through the
// patch model's bounded accessors.
namespace EditorDisplay
{
    constexpr uint32_t delayColour = 0xffbe5103;
    constexpr uint32_t reverbColour = 0xff004661;

    // The family colour of an algorithm id: delays (below 32) orange, reverbs petrol.
    juce::Colour familyColour (int algorithmId) noexcept;

    // How a parameter slider turns its value into text.
    enum class SlotText { plain, tremSpeed, lrSlapback };
    SlotText slotTextFor (int algorithmId, int slot) noexcept;

    struct SlotView
    {
        bool selected = false;
        juce::String label;                         // the parameter's name ("-" for an unused slot)
        int maxValue = 100;                         // the slider runs 0 .. maxValue
        SlotText text = SlotText::plain;
        const juce::StringArray* list = nullptr;    // the value-label list, or none
        int value = 0;                              // the slot's byte, kept inside 0 .. maxValue
        int choiceIndex = -1;                       // list entry shown; -1 none (byte past the list)
        bool showsList = false;                     // the list shows instead of the slider
    };

    struct EngineView
    {
        int algorithmId = 0;
        juce::String longName;
        int choiceItemId = 0;                       // item of the algorithm chooser; 0 none (vacant id)
        juce::Colour family;
        bool engineOn = false;
        bool dynamicsOn = false;
    };

    struct TimeView
    {
        bool hasDelayTime = true;
        juce::String caption;                       // "Delay Time" or "Predelay"
        juce::String globalText;                    // "Global: 500 ms / 120 BPM"
        bool bpm = false;                           // the shown engine's tempo unit
        bool coarseShowsBpm = false;                // the coarse slider's text function (a delay in BPM)
        int coarseMax = 92;
        int coarseValue = 0;
        juce::String suffix;                        // " ms" or " BPM"
        int subdivisionIndex = 0, unitIndex = 0, changeIndex = 0, modeIndex = 0;
        bool writesTimeRefs = false;                // a delay time: the shown engine's shared integers are set
        int timeIndex = 0;                          // coarse position 0..98
        int timeValue = 0;                          // ms-index 0..2470 or BPM-index 0..2660
    };

    struct Inputs
    {
        const Parameters_t* params = nullptr;
        bool showDspX = true;
        std::array<int, 2> selectedParam { 0, 0 };
        std::array<uint16_t, 2> engineCoarsePosition { 42, 42 };
        int globalTidxMs = 0;                       // the shared tree's global tempo
        int globalTidxBpm = 0;
        const juce::StringArray (*labelTable)[8] = nullptr;   // [algorithm id 0..63][slot 0..7]
    };

    struct EditorView
    {
        int shown = 0;                              // 0 DSP-X, 1 DSP-Y
        std::array<EngineView, 2> engines;
        bool shownIsReverb = false;
        bool tipsVisible = false;                   // either engine runs Swell or Infinity Reverb
        std::array<SlotView, 8> slots;
        int selectedSlot = 0;                       // the shown engine's selected slot, 0..7
        TimeView time;
        juce::String badge;                         // "X" or "Y"
        int wet = 0, dry = 0;
        int dynamicsModeIndex = 0;
        int attack = 0, release = 0, threshold = 0, intensity = 0;
        int crossoverModeIndex = 0;
        int crossoverFrequency = 0;
        bool crossoverOn = false;
        int routingIndex = 0, bypassTrailsIndex = 0, spilloverIndex = 0, trailsXIndex = 0, trailsYIndex = 0;
        int volumeTrimCode = 0;
        juce::String volumeTrimText;
        int inputPad = 0;
        juce::String inputPadText;
    };

    EditorView compute (const Inputs& in);

    // The reverb the help button explains: the shown engine's Swell or Infinity
    // Reverb, else the other engine's; -1 when neither runs one (no help button).
    int tipsAlgorithm (const Parameters_t& p, int shownEngine);

    // "Global: " + the ms text + " / " + the BPM text, from the shared tree's
    // ms-index and BPM-index (a BPM-index outside 0..2660 reads as 24 BPM).
    juce::String globalTempoText (int globalTidxMs, int globalTidxBpm);

    // The time label of the shown engine. A delay time reads the global tempo
    // when synced, else the engine's own time value; a negative time value is
    // first raised to 0 (returned, for the shared integer). Without a delay time
    // the label shows the pre-delay in ms.
    struct TempoText
    {
        juce::String text;
        int timeValue = 0;
    };
    TempoText tempoDisplay (bool hasDelayTime, bool bpm, bool synced, int preDelay,
                            int timeValue, int globalTidxMs, int globalTidxBpm);

    // The coarse position nearest to a delay time in ms, and the engine's time
    // value for it in its unit: ms-index (kept within 0..2470) or BPM-index
    // (2660 for a time outside 30..2500 ms).
    struct DelayTime
    {
        int timeIndex = 0;
        int timeValue = 0;
    };
    DelayTime delayTimeIndexes (int delayTimeMs, bool bpm);

    // The selection of a choice for a stored index: the index, or -1 (nothing
    // selected) when it lies past the end of a list of numItems entries.
    constexpr int choiceIndexFor (long long index, int numItems) noexcept
    {
        return index >= 0 && index < numItems ? (int) index : -1;
    }
}
