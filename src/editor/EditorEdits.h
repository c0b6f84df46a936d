#pragma once

#include "editor/FirmwareVersion.h"
#include "editor/LiveWord_t.h"
#include "editor/Parameters_t.h"

#include <array>
#include <juce_data_structures/juce_data_structures.h>

// What each edit of the patch editor does to the record, the shared time
// integers, the shared tree and the editor's live word. The editor's control
// handlers find the control, call one of these and then bring their controls
// in line; the word is sent by whoever owns the editor. Engine 0 is DSP-X.
namespace EditorEdits
{
    // The editor's state that the edits read and write, by reference.
    struct State
    {
        Parameters_t& params;
        LiveWord_t& word;
        std::array<int*, 2> timeIndex;              // coarse position 0..98 per engine
        std::array<int*, 2> timeValue;              // ms-index or BPM-index per engine
        std::array<uint16_t, 2>& engineCoarsePosition;
        std::array<int, 2>& savedTimeIndex;
        int& unitSwitchCount;
        juce::ValueTree tree;
    };

    // ---- sliders ---------------------------------------------------------------
    void parameter (State&, int engine, int slot, int value);   // slot 0..7
    void wet (State&, int engine, int value);
    void dry (State&, int engine, int value);
    // field 2..5: attack, release, threshold, intensity
    void dynamicsLevel (State&, int engine, int field, int value);
    void crossoverFrequency (State&, int index);
    void volumeTrim (State&, int code);                          // code 0..6
    // Stores the pad; builds the word only when the firmware is 1.6.0 or later
    // (an ordered comparison). True when the word was built.
    bool inputPad (State&, int value, FirmwareVersion firmware);

    // The coarse time slider moved to position. Returns the time label's text.
    juce::String coarseTime (State&, int engine, int position);

    // The time - and + buttons. A delay time steps its time value; a reverb
    // pre-delay steps reverbSliderValue. `sent` is false when nothing changed
    // and no word was built (a pre-delay at its bound).
    struct StepResult
    {
        bool sent = false;
        juce::String label;
        int reverbValue = 0;   // the pre-delay after the step
    };
    StepResult timeStep (State&, int engine, bool up, int reverbSliderValue);

    // The global tempo text of the editor, from the shared tree.
    juce::String globalTempoLabel (const juce::ValueTree& tree);

    // ---- buttons -------------------------------------------------------------------
    void toggleEngine (State&, int engine);
    void toggleDynamics (State&, int engine);
    void toggleCrossover (State&);

    // ---- choices (v = selected item id - 1) ------------------------------------------------
    enum class Choice { tempoMode, subdivision, tempoUnit, tempoChange, dynamicsMode, crossoverMode,
                        routing, bypassTrails, spillover, trailsX, trailsY };
    void choice (State&, Choice, int engine, int v);

    // ---- popups ------------------------------------------------------------------------
    // Each popup result returns false when the item id changes nothing.
    bool routingResult (State&, int itemId);
    bool algorithmResult (State&, int engine, int itemId);            // item id = algorithm id + 1
    bool rampResult (State&, int engine, int slot, int itemId);
    bool swapResult (State&, int itemId);
}
