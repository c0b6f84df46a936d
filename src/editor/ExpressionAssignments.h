#pragma once

#include "editor/LiveWord_t.h"
#include "editor/Parameters_t.h"

#include <juce_core/juce_core.h>

// The eight expression-pedal assignments of a preset and the edits of the
// expression panel. Assignment k (0..7) is, in record order: EXP-1 X1, X2, Y1,
// Y2, then EXP-2 X1, X2, Y1, Y2; its target is nibble k of switches_B, its
// heel and toe values bytes 64 + 2k and 65 + 2k. A target is the position of
// the chosen entry in its engine's target list.
namespace ExpressionAssignments
{
    constexpr int numAssignments = 8;
    constexpr int numBaseChoices = 4;

    enum class Control { target, heel, toe };

    // input 0 EXP-1, 1 EXP-2; engine 0 DSP-X, 1 DSP-Y; second = Assign 2
    constexpr int pedalOf (int k) noexcept { return (k >> 2) & 1; }
    constexpr int engineOf (int k) noexcept { return (k >> 1) & 1; }
    constexpr bool isSecond (int k) noexcept { return (k & 1) != 0; }

    // The order in which the panel rebuilds its lists: DSP-X's four, then DSP-Y's.
    constexpr int rebuildOrder[numAssignments] = { 0, 1, 4, 5, 2, 3, 6, 7 };

    // The live word's opcode (0x19, 0x1A for DSP-X, 0x21, 0x22 for DSP-Y) and sub-index.
    uint8_t opcode (int k) noexcept;
    uint8_t subIndex (int k, Control control) noexcept;

    // "n/a", "Time", "Wet", "Dry" for a delay (id below 32), "n/a", "Predelay",
    // "Wet", "Dry" for a reverb, then the algorithm's eight parameter labels
    // (none for an id without an algorithm). Item id = position + 1.
    juce::StringArray baseChoices (int algorithmId);
    juce::StringArray targetChoices (int algorithmId);

    int target (const Parameters_t& p, int k) noexcept;

    // A target chosen as item id (1 = first entry): stores id - 1 in the
    // assignment's nibble and fills bytes 0..2 of the word. An id that names no
    // entry (0, a box without a selection, or beyond a nibble) changes nothing
    // and returns false.
    bool chooseTarget (Parameters_t& p, LiveWord_t& word, int k, int itemId) noexcept;

    // A heel or toe value (0..100 from the panel): stores it and fills bytes 0..2 of the word.
    void setLevel (Parameters_t& p, LiveWord_t& word, int k, Control heelOrToe, int value) noexcept;
}
