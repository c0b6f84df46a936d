// The look-up tables whose index comes from outside: the edges, one past the
// last entry above all.
#include "editor/BoundedTable.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Both four-entry tables hold the same values, so one index shows the two policies side by side:
// outside 0 to 3 the clamped table answers with the nearer end entry, the guarded one with -7,
// which is none of its entries.
constexpr ClampedTable<int, 4> clamped { { 10, 20, 30, 40 } };
constexpr GuardedTable<int, 4> guarded { { 10, 20, 30, 40 }, -7 };
constexpr ClampedTable<int, 1> single { { 5 } };
} // namespace

TEST (BoundedTable, EveryIndexReadsInsideTheTable)
{
    // Cut to 32 bits, this value would become -1 and the smallest one 0, so a table that narrowed
    // its index before the range check would return 10 for guarded[small] instead of -7.
    constexpr long long big = std::numeric_limits<long long>::max();
    constexpr long long small = std::numeric_limits<long long>::min();
    struct Case
    {
        long long index;
        int clampedValue, guardedValue, singleValue;
        bool contained;
    };
    const Case cases[] = {
        { small, 10, -7, 5, false }, { -1, 10, -7, 5, false }, { 0, 10, 10, 5, true },  { 1, 20, 20, 5, true },
        { 3, 40, 40, 5, true },      { 4, 40, -7, 5, false },  { 5, 40, -7, 5, false }, { big, 40, -7, 5, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (clamped[c.index], c.clampedValue) << c.index;
        EXPECT_EQ (guarded[c.index], c.guardedValue) << c.index;
        EXPECT_EQ (single[c.index], c.singleValue) << c.index;
        EXPECT_EQ (clamped.contains (c.index), c.contained) << c.index;
        EXPECT_EQ (guarded.contains (c.index), c.contained) << c.index;
    }
    EXPECT_TRUE (single.contains (0));
    EXPECT_FALSE (single.contains (1));
    static_assert (clamped[4] == 40 && guarded[4] == -7, "one past the end, at compile time");
}
