// The table of MIDI-mappable functions behind the MIDI implementation chart.
#include <gtest/gtest.h>

#include "settings/MidiFunctionTable.h"

#include <string>

using namespace MidiFunctionTable;

// Each group must start where the one before ended, so a gap or an overlap fails at the group that
// causes it. The counts add up to 79 functions.
TEST (MidiFunctionTable, GroupsCoverEveryFunctionOnceInOrder)
{
    const int counts[] = { 4, 17, 20, 8, 6, 13, 11 };
    int next = 0;
    for (int g = 0; g < numGroups; ++g)
    {
        EXPECT_EQ (groups[g].first, next) << groups[g].name;
        EXPECT_EQ (groups[g].count, counts[g]) << groups[g].name;
        next += groups[g].count;
    }
    EXPECT_EQ (next, numFunctions);

    // Mostly the first and last function of groups, where an error by one would show; -1 and 79
    // lie just outside the table and belong to no group.
    const std::pair<int, int> functionToGroup[] = { { -1, -1 }, { 0, 0 }, { 3, 0 }, { 4, 1 }, { 20, 1 }, { 21, 2 },
                                                    { 40, 2 }, { 41, 3 }, { 49, 4 }, { 55, 5 }, { 68, 6 }, { 78, 6 }, { 79, -1 } };
    for (const auto& [function, group] : functionToGroup)
        EXPECT_EQ (groupOf (function), group) << function;
}

TEST (MidiFunctionTable, EngineYRowsMirrorEngineX)
{
    // Functions 4 to 20 pair with those 17 places later, 21 to 37. Group 2 also holds 38 to 40,
    // which have no partner here.
    for (int i = 4; i <= 20; ++i)
    {
        std::string x = functions[i].name, range = functions[i].valueRange;
        for (auto* s : { &x, &range })
            for (auto& ch : *s)
                if (ch == 'X')
                    ch = 'Y';
        EXPECT_EQ (functions[i + 17].name, x) << i;
        EXPECT_EQ (functions[i + 17].valueRange, range) << i;
    }

    EXPECT_STREQ (functions[5].name, "Set Wet Level on X ");
    EXPECT_STREQ (functions[52].valueRange, "0 = Off / 1 = 0.5s / 2 = 1s / 3 = 2s / 4 = 4s / 5 = 8s / 6 = 16s / 7 = Inf");
    EXPECT_STREQ (functions[78].name, "Infinity Capture *");
}
