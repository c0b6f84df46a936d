#pragma once

// The pedal functions that MIDI control-change numbers can drive: 79 of them
// in seven groups, each with the value range the pedal expects. Function i is
// byte i of the MIDI CC map; the factory map gives function i CC number i.
// The MIDI implementation chart is generated from this table
// (scripts/make-docs.py reads it).
namespace MidiFunctionTable
{
    constexpr int numFunctions = 79;
    constexpr int numGroups = 7;

    struct Group
    {
        const char* name;   // the page button's name
        int first;          // first function of the group
        int count;
    };

    struct Function
    {
        const char* name;         // some names end with a blank, as the pedal's documentation has them
        const char* valueRange;
    };

    extern const Group groups[numGroups];
    extern const Function functions[numFunctions];

    // The group of a function, -1 outside 0..78.
    int groupOf (int function) noexcept;
}
