/*
 * Recomputes the tempo tables in integer arithmetic and compares them entry by entry, so a changed
 * value is reported with its index. BPM-indexes run from the fastest tempo down and ms-indexes
 * from the shortest time up, ms-index 0 being a nominal 30 ms, so a higher index is slower in
 * both. The fine conversion tables are checked against the arithmetic, the coarse tables then
 * through the fine ones, and the nearest-entry searches against hand-worked cases. Much of the
 * detail is about exact halves, because the tables do not all break a tie in the same direction.
 */
#include <gtest/gtest.h>

#include "editor/TempoTables.h"

#include <climits>
#include <cmath>
#include <vector>

// Every table entry is checked against an independent computation in exact
// integer (rational) arithmetic: a BPM-index's tempo is a whole number of
// tenths of a BPM, and 60000 / BPM ms = 600000 / tenths.
namespace
{
using namespace TempoTables;

// the tempo of BPM-index j in tenths: 2000, 1999 .. 100 BPM, then 99.9 .. 24.0
long long tenthsOf (int j)
{
    // Whole BPMs down to index 1900 (1000 tenths), then one tenth per step: 1901 gives 999 and
    // 2660 gives 1000 - 760 = 240.
    return j <= 1900 ? (2000LL - j) * 10 : 1000LL - (j - 1900);
}

long long absDiff (long long a, long long b) { return a > b ? a - b : b - a; }

TEST (TempoTables, MsLUT)
{
    ASSERT_EQ (MsLUT.size(), 2471);
    // Apart from these indexes the table is index + 30. Indexes 4 to 6 repeat the 33 of index 3,
    // so 34, 35 and 36 ms occur nowhere in it.
    const std::vector<std::pair<int, int>> repeated = { { 4, 33 }, { 5, 33 }, { 6, 33 }, { 15, 44 }, { 16, 44 }, { 26, 55 } };
    for (int i = 0; i < 2471; ++i)
    {
        int expected = i + 30;
        for (const auto& r : repeated)
            if (r.first == i)
                expected = r.second;
        EXPECT_EQ (MsLUT[i], expected) << i;
    }
}

TEST (TempoTables, BpmLUTHoldsTheNearestFloatToEachTempo)
{
    ASSERT_EQ (BpmLUT.size(), 2661);
    for (int j = 0; j < 2661; ++j)
    {
        const float f = BpmLUT[j];
        const long long n = tenthsOf (j);
        // 10 f is exact in double; the entry must be nearer to n / 10 than both neighbouring floats
        const double d = std::abs (10.0 * double (f) - double (n));
        // 99.9 has no exact float, so the test asks for the closest one; an entry a single float
        // step off fails even if it would print the same.
        EXPECT_LT (d, std::abs (10.0 * double (std::nextafter (f, 1.0e9f)) - double (n))) << j;
        EXPECT_LT (d, std::abs (10.0 * double (std::nextafter (f, -1.0e9f)) - double (n))) << j;
    }
    EXPECT_EQ (BpmLUT[0], 2000.0f);
    EXPECT_EQ (BpmLUT[1900], 100.0f);
    EXPECT_EQ (BpmLUT[1901], 99.9f);
    EXPECT_EQ (BpmLUT[1880], 120.0f);
    EXPECT_EQ (BpmLUT[2660], 24.0f);
}

TEST (TempoTables, BpmIdxToMsLUTRoundsHalvesUp)
{
    for (int j = 0; j < 2661; ++j)
    {
        const long long n = tenthsOf (j);
        const long long ms = BpmIdxToMsLUT[j];
        // ms - 1/2 <= 600000 / n < ms + 1/2
        EXPECT_LE (2 * ms * n - n, 1200000) << j;
        // The bounds are multiplied by 2n to stay in integers. Index 400 has n = 16000, a true
        // 37.5 ms: 38 passes with 1216000 - 16000 = 1200000, while 37 fails here because 1184000 +
        // 16000 is not above 1200000.
        EXPECT_LT (1200000, 2 * ms * n + n) << j;
        EXPECT_GE (ms, 30);
        EXPECT_LE (ms, 2500);
    }
}

TEST (TempoTables, BpmIdxToMsIdxLUTIsTheNearestMsIndexWithHalvesDown)
{
    std::vector<int> differences;
    for (int j = 0; j < 2661; ++j)
    {
        const long long n = tenthsOf (j);
        // distance of ms-index m to 600000 / n - 30, times n
        int best = 0;
        for (int m = 1; m < 2471; ++m)
            if (absDiff ((m + 30) * n, 600000) < absDiff ((best + 30) * n, 600000))
                best = m;   // strictly nearer only: an exact half keeps the lower index
        EXPECT_EQ (BpmIdxToMsIdxLUT[j], best) << j;
        // The two tables part only at exact halves. Index 400 is 1600 BPM or 37.5 ms: one table
        // rounds up to 38 ms, the other keeps ms-index 7, which is 37 ms and so 38 - 31.
        if (BpmIdxToMsIdxLUT[j] != BpmIdxToMsLUT[j] - 30)
        {
            EXPECT_EQ (BpmIdxToMsIdxLUT[j], BpmIdxToMsLUT[j] - 31) << j;
            differences.push_back (j);
        }
    }
    EXPECT_EQ (differences, (std::vector<int> { 400, 1040, 1680, 1808, 2260, 2516 }));
}

TEST (TempoTables, MsIdxToBpmIdxLUTIsTheNearestTempoToTheNominalTime)
{
    std::vector<int> ties;
    for (int m = 0; m < 2471; ++m)
    {
        const long long ms = m + 30;
        // |tenths / 10 - 60000 / ms| * 10 ms = |tenths * ms - 600000|
        int best = 0;
        bool tie = false;
        for (int j = 1; j < 2661; ++j)
        {
            const long long d = absDiff (tenthsOf (j) * ms, 600000);
            const long long bestD = absDiff (tenthsOf (best) * ms, 600000);
            if (d < bestD)
            {
                best = j;
                // A tie recorded against an earlier best means nothing once a nearer tempo is
                // found.
                tie = false;
            }
            else if (d == bestD)
                tie = true;   // the lower index, the higher tempo, stays
        }
        if (tie)
            ties.push_back (m);
        // 640 ms is 93.75 BPM, equally far from 93.8 (index 1962) and 93.7 (index 1963). The
        // lower-index rule would pick 1962, so this one entry is excepted; regenerating the table
        // by the rule alone would change it.
        const int expected = (m == 610) ? 1963 : best;   // the pedal's table holds 93.7 BPM for 640 ms
        EXPECT_EQ (MsIdxToBpmIdxLUT[m], expected) << m;
    }
    EXPECT_EQ (ties, (std::vector<int> { 34, 162, 290, 610, 1890 }));
    EXPECT_EQ (MsIdxToBpmIdxLUT[34], 1062);
    EXPECT_EQ (MsIdxToBpmIdxLUT[162], 1687);
    EXPECT_EQ (MsIdxToBpmIdxLUT[290], 1812);
    EXPECT_EQ (MsIdxToBpmIdxLUT[1890], 2587);
    EXPECT_EQ (MsIdxToBpmIdxLUT[610], 1963);
    EXPECT_EQ (MsIdxToBpmIdxLUT[5], 286);   // from the nominal 35 ms, not MsLUT's 33
    EXPECT_EQ (MsLUT[5], 33);
}

TEST (TempoTables, CoarseTables)
{
    ASSERT_EQ (MsCoarseLUT.size(), 99);
    ASSERT_EQ (BpmCoarseLUT.size(), 99);
    // the ms of each position: steps of 10 ms to 400 ms, 20 to 760, 30 to 1240, 40 to 1600, 50 to 2500
    int ms = 30;
    for (int p = 0; p < 99; ++p)
    {
        // The step is the one that leads to position p. Position 42 is therefore 400 + 5 * 20 =
        // 500 ms.
        if (p > 0)
            ms += p <= 37 ? 10 : p <= 55 ? 20 : p <= 71 ? 30 : p <= 80 ? 40 : 50;
        EXPECT_EQ (MsCoarseLUT[p] + 30, ms) << p;
        // Position 10 is 130 ms, ms-index 100; 60000 / 130 is about 461.5, the nearest whole tempo
        // is 462, and its index is 1538.
        EXPECT_EQ (BpmCoarseLUT[p], MsIdxToBpmIdxLUT[MsCoarseLUT[p]]) << p;
    }
    const std::vector<std::pair<int, int>> anchors = {
        { 37, 400 }, { 55, 760 }, { 71, 1240 }, { 80, 1600 }, { 98, 2500 }, { 42, 500 }, { 92, 2200 } };
    for (const auto& a : anchors)
        EXPECT_EQ (MsLUT[MsCoarseLUT[a.first]], a.second) << a.first;

    const int bpmStart[] = { 0, 500, 800, 1000, 1143 };
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ (BpmCoarseLUT[p], bpmStart[p]);
    EXPECT_EQ (MsCoarseLUT[42], 470);
    EXPECT_EQ (BpmCoarseLUT[42], 1880);
    EXPECT_EQ (BpmLUT[BpmCoarseLUT[42]], 120.0f);
    EXPECT_EQ (MsCoarseLUT[92], 2170);
    EXPECT_EQ (BpmCoarseLUT[92], 2627);
    EXPECT_EQ (BpmLUT[BpmCoarseLUT[92]], 27.3f);
    EXPECT_EQ (BpmCoarseLUT[98], 2660);
    EXPECT_EQ (BpmCoarseLUT[10], 1538);
}

TEST (TempoTables, FrequencyXovLUT)
{
    ASSERT_EQ (FrequencyXovLUT.size(), 92);
    for (int i = 0; i <= 60; ++i)
        EXPECT_EQ (FrequencyXovLUT[i], 400 + 10 * i);
    for (int i = 61; i <= 90; ++i)
        EXPECT_EQ (FrequencyXovLUT[i], 1050 + 50 * (i - 61));
    // The last entry is an end mark, so the usable crossover indexes are 0 to 90 although the
    // table holds 92 entries.
    EXPECT_EQ (FrequencyXovLUT[91], 0);
    EXPECT_EQ (FrequencyXovLUT[60], 1000);
    EXPECT_EQ (FrequencyXovLUT[90], 2500);
}

// Indexes from the pedal or a file never read outside a table.
TEST (TempoTables, BoundedReadsOutsideTheTables)
{
    for (long long i : { -1LL, -100000LL, (long long) INT_MIN, LLONG_MIN })
    {
        EXPECT_EQ (MsLUT[i], 30);
        EXPECT_EQ (BpmLUT[i], 2000.0f);
        EXPECT_EQ (BpmIdxToMsLUT[i], 30);
        EXPECT_EQ (BpmIdxToMsIdxLUT[i], 0);
        EXPECT_EQ (MsIdxToBpmIdxLUT[i], 0);
        EXPECT_EQ (MsCoarseLUT[i], 0);
        EXPECT_EQ (BpmCoarseLUT[i], 0);
        // Unlike the other tables this one does not fall back to its first entry, 400, for a
        // negative index.
        EXPECT_EQ (FrequencyXovLUT[i], 0);
    }
    // 2661 is one past the longest table. LLONG_MAX cut down to 32 bits would become -1 and give
    // the first entry instead of the last.
    for (long long i : { 2661LL, 65535LL, (long long) INT_MAX, LLONG_MAX })
    {
        EXPECT_EQ (MsLUT[i], 2500);
        EXPECT_EQ (BpmLUT[i], 24.0f);
        EXPECT_EQ (BpmIdxToMsLUT[i], 2500);
        EXPECT_EQ (BpmIdxToMsIdxLUT[i], 2470);
        EXPECT_EQ (MsIdxToBpmIdxLUT[i], 2660);
        EXPECT_EQ (MsCoarseLUT[i], 2470);
        EXPECT_EQ (BpmCoarseLUT[i], 2660);
        EXPECT_EQ (FrequencyXovLUT[i], 0);   // the end mark: no frequency
    }
    EXPECT_EQ (MsLUT[2471], 2500);
    EXPECT_EQ (MsIdxToBpmIdxLUT[2471], 2660);
    EXPECT_EQ (FrequencyXovLUT[92], 0);
    EXPECT_EQ (FrequencyXovLUT[255], 0);
    EXPECT_EQ (MsCoarseLUT[99], 2470);
    EXPECT_FALSE (MsLUT.contains (2471));
    EXPECT_TRUE (MsLUT.contains (2470));
}

TEST (TempoTables, NearestCoarsePosition)
{
    struct Case { long long value; bool bpm; int expected; };
    // The values are table indexes, not ms or BPM: 470 is the ms-index of 500 ms. BPM-index 250
    // lies midway between 0 and 500 and takes the lower position.
    const Case cases[] = {
        { 470, false, 42 }, { 0, false, 0 }, { -50, false, 0 }, { 2470, false, 98 }, { 9999, false, 98 },
        { 5, false, 0 },      // 0 and 10 equally near: the lower position
        { 6, false, 1 },
        { 380, false, 37 },   // between 370 (37) and 390 (38): tie, lower
        { 385, false, 38 },
        { 1880, true, 42 }, { 2660, true, 98 }, { 100000, true, 98 }, { -1, true, 0 }, { 250, true, 0 }, { 251, true, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nearestCoarsePosition (c.value, c.bpm), c.expected) << c.value << (c.bpm ? " bpm" : " ms");

    // This holds only while no coarse table repeats an entry, since a repeated one could return
    // just one of its positions.
    for (int p = 0; p < 99; ++p)
    {
        EXPECT_EQ (nearestCoarsePosition (MsCoarseLUT[p], false), p);
        EXPECT_EQ (nearestCoarsePosition (BpmCoarseLUT[p], true), p);
    }
}

TEST (TempoTables, NearestCrossoverIndex)
{
    struct Case { long long hz; int expected; };
    // The end mark must not take part in the search: 100 Hz is nearer to its 0 than to 400, yet
    // index 0 is expected. For LLONG_MIN a plain 400 - hz would overflow.
    const Case cases[] = { { 400, 0 }, { 1003, 60 }, { 1025, 60 }, { 1026, 61 }, { 100, 0 }, { -5, 0 },
                           { 65531, 90 }, { 2500, 90 }, { 99999999, 90 }, { 405, 0 }, { 406, 1 }, { LLONG_MIN, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (nearestCrossoverIndex (c.hz), c.expected) << c.hz;
}
} // namespace
