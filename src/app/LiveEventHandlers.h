#pragma once

#include "editor/Parameters_t.h"

#include <array>
#include <cstdint>
#include <juce_data_structures/juce_data_structures.h>

// What a change reported by the pedal does to the record, the shared time
// integers, the shared tree's global tempo and the editor's view state, as
// plain code. The main component's handlers apply an event here and then
// carry out the returned screen work (refreshes, layout, tips, preset change,
// closing the settings dialog).
//
// A value wider than the field it is reported for (a nibble above 15, a trim
// above 6, an algorithm id above 63, a preset above 95, a crossover index
// above 90, an input pad above 9) is dropped: the event changes nothing.
namespace LiveEventHandlers
{
    constexpr int numEvents = 23;

    struct Target
    {
        Parameters_t& params;
        std::array<int*, 2> timeIndex;                     // coarse position per engine
        std::array<int*, 2> timeValue;                     // ms-index or BPM-index per engine
        juce::ValueTree tree;
        // the editor's view state
        bool& showDspX;
        bool& showDspY;
        std::array<int, 2>& selectedParam;
        std::array<uint16_t, 2>& engineCoarsePosition;
    };

    enum Action : unsigned
    {
        refresh           = 1u << 0,   // the editor from the record
        layout            = 1u << 1,   // the editor laid out again
        coarseSlider      = 1u << 2,   // the coarse time slider on the engine's own time
        tempoDisplay      = 1u << 3,   // the time label
        expressionRefresh = 1u << 4,   // the expression panel's lists, when it is visible
        repaintEditor     = 1u << 5,
        swapTip           = 1u << 6,   // "DSP-X and DSP-Y swapped." at the DSP-Y algorithm button
        selectPreset      = 1u << 7,   // the list's reload flag, then "presetId" = preset
        closeDialog       = 1u << 8
    };

    struct Outcome
    {
        unsigned actions = 0;
        int preset = -1;
    };

    // e: the four event bytes (index, then as each event reads them).
    Outcome apply (const uint8_t* e, Target& target);
}
