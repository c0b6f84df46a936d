/*
 * Holds the constant tables behind the MIDI panel, tied together by position. An entry's place in
 * functions is its function number, the same index the CC map and the panel's boxes use, and
 * groups cuts that sequence into consecutive ranges, one per page. groupOf goes the other way,
 * from a function number to its page. Moving an entry therefore changes which CC byte it names,
 * and a group that grows or shrinks shifts the first of every later group.
 */
#include "settings/MidiFunctionTable.h"

namespace MidiFunctionTable
{
// clang-format off
const Group groups[numGroups] = {
    { "Algorithms", 0, 4 },
    { "Params-1", 4, 17 },
    { "Params-2", 21, 20 },
    { "Tempo", 41, 8 },
    { "General", 49, 6 },
    { "Controls-1", 55, 13 },
    { "Controls-2", 68, 11 },
};

// The order is the numbering, so entries must not be sorted or inserted in the middle without
// renumbering the map. The empty lines mark the group borders: the four algorithm entries are
// 0..3, "Set Time on X" is 4 and "Set Time on Y" is 21, the first values of their groups. Too many
// entries would not compile, but too few would leave null pointers at the end. The panel only
// draws the range texts and checks no value against them.
const Function functions[numFunctions] = {
    { "Load a Delay algorithm to X", "0 - 15" },
    { "Load a Reverb algorithm to X", "0 - 10" },
    { "Load a Delay algorithm to Y", "0 - 15" },
    { "Load a Reverb algorithm to Y", "0 - 10" },

    { "Set Time on X", "0 - 127" },
    { "Set Wet Level on X ", "0 - 127" },
    { "Set Dry Level on X ", "0 - 127" },
    { "Set Param1 value on X", "0 - 127" },
    { "Set Param2 value on X", "0 - 127" },
    { "Set Param3 value on X", "0 - 127" },
    { "Set Param4 value on X", "0 - 127" },
    { "Set Param5 value on X", "0 - 127" },
    { "Set Param6 value on X", "0 - 127" },
    { "Set Param7 value on X", "0 - 127" },
    { "Set Param8 value on X", "0 - 127" },
    { "Set Dynamics on X", "0 = DSP-X Dynamics Off / 127 = DSP-X Dynamics On" },
    { "Set Dynamics Mode on X", "0 = Ducker / 1 = Gate" },
    { "Set Dynamics Attack on X", "0 - 127" },
    { "Set Dynamics Release on X", "0 - 127" },
    { "Set Dynamics Threshold on X", "0 - 127" },
    { "Set Dynamics Intensity on X", "0 - 127" },

    { "Set Time on Y", "0 - 127" },
    { "Set Wet Level on Y ", "0 - 127" },
    { "Set Dry Level on Y ", "0 - 127" },
    { "Set Param1 value on Y", "0 - 127" },
    { "Set Param2 value on Y", "0 - 127" },
    { "Set Param3 value on Y", "0 - 127" },
    { "Set Param4 value on Y", "0 - 127" },
    { "Set Param5 value on Y", "0 - 127" },
    { "Set Param6 value on Y", "0 - 127" },
    { "Set Param7 value on Y", "0 - 127" },
    { "Set Param8 value on Y", "0 - 127" },
    { "Set Dynamics on Y", "0 = DSP-Y Dynamics Off / 127 = DSP-Y Dynamics On" },
    { "Set Dynamics Mode on Y", "0 = Ducker / 1 = Gate" },
    { "Set Dynamics Attack on Y", "0 - 127" },
    { "Set Dynamics Release on Y", "0 - 127" },
    { "Set Dynamics Threshold on Y", "0 - 127" },
    { "Set Dynamics Intensity on Y", "0 - 127" },
    { "Set Crossover", "0 = Crossover Off / 127 = Crossover On" },
    { "Set Crossover Mode", "0 = LPF on X HPF on Y / 127 = HPF on X LPF on Y" },
    { "Set Crossover Frequency", "0 - 127" },

    { "Set Tempo Mode on X", "0 = Free / 127 = Synced" },
    { "Set Tempo Subdivision on X", "0 - 9" },
    { "Set Tempo Display on X", "0 = ms / 127 = BPM" },
    { "Set Tempo Change on X", "0 = Instant / 127 = Warped" },
    { "Set Tempo Mode on Y", "0 = Free / 127 = Synced" },
    { "Set Tempo Subdivision on Y", "0 - 9" },
    { "Set Tempo Display on Y", "0 = ms / 127 = BPM" },
    { "Set Tempo Change on Y", "0 = Instant / 127 = Warped" },

    { "Set XY Routing", "0 = Series / 1 = Parallel / 2 = Dual Mono" },
    { "Set Volume Trim", "0 - 6" },
    { "Set Bypass Trails", "0 = Bypass trails Off / 127 = Bypass trails On" },
    { "Set Spillover", "0 = Off / 1 = 0.5s / 2 = 1s / 3 = 2s / 4 = 4s / 5 = 8s / 6 = 16s / 7 = Inf" },
    { "Set Trails on X", "0 = DSP-X trails Off / 127 = DSP-X trails On" },
    { "Set Trails on Y", "0 = DSP-Y trails Off / 127 = DSP-Y trails On" },

    { "Set DSP X", "0 = Off / 127 = On" },
    { "Set DSP Y", "0 = Off / 127 = On" },
    { "Bypass / Engage", "0 = Bypass / 127 = Engage" },
    { "Tap Tempo", "any" },
    { "Expression 1", "0 - 127" },
    { "Expression 2", "0 - 127" },
    { "Swap XY", "any" },
    { "Load Patch", "0 = Patch A / 1 = Patch B / 2 = Patch C" },
    { "Patch Scroll", "0 = Previous patch / 127 = Next patch" },
    { "Display Update Inhibit", "0 = Disabled / 127 = Enabled" },
    { "Auto-Ramp", "0 = Release / 127 = Trigger" },
    { "Auto-Ramp X", "0 = Release / 127 = Trigger" },
    { "Auto-Ramp Y", "0 = Release / 127 = Trigger" },

    { "Looper Record", "any" },
    { "Looper Play", "any" },
    { "Looper Stop", "any" },
    { "Looper Erase", "any" },
    { "Looper 2X Speed", "0 = Off / 127 = On" },
    { "Looper Reverse", "0 = Off / 127 = On" },
    { "Looper AscendDub", "0 = Off / 127 = On" },
    { "Bank Scroll", "0 = Bank down / 127 = Bank up" },
    { "Looper Volume", "0 - 18" },
    { "Sum-to-Mono", "0 = Off / 127 = On" },
    { "Infinity Capture *", "0 = Stop / 127 = Start" },
};
// clang-format on

int groupOf (int function) noexcept
{
    // The ranges do not overlap, so at most one group matches and the direction of the search does
    // not change the result. For function 45 the groups starting at 68, 55 and 49 fail, and
    // "Tempo" (41..48) matches, giving 3.
    for (int g = numGroups - 1; g >= 0; --g)
        if (function >= groups[g].first && function < groups[g].first + groups[g].count)
            return g;
    // Negative numbers and 79 upwards end here. The panel's layout uses the result directly as an
    // index into groups, so it may only ask for 0..78.
    return -1;
}
} // namespace MidiFunctionTable
