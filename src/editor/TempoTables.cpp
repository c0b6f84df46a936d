/*
 * Turns an ms-index, BPM-index or frequency into the nearest table position by a linear scan for
 * the smallest distance.
 */
#include "editor/TempoTables.h"

namespace TempoTables
{
namespace
{
    constexpr long long limitInput (long long v) noexcept
    {
        constexpr long long limit = 1000000000LL;   // far beyond every table, no overflow below
        return v < -limit ? -limit : (v > limit ? limit : v);
    }
}

int nearestCoarsePosition (long long value, bool bpm) noexcept
{
    value = limitInput (value);
    const auto& table = bpm ? BpmCoarseLUT : MsCoarseLUT;
    int best = 0;
    long long bestDistance = -1;
    for (int p = 0; p < numCoarsePositions; ++p)
    {
        const long long d = value > table[p] ? value - table[p] : table[p] - value;
        // The strict < keeps the lower position on a tie: ms-index 480 lies 10 from both 470 and
        // 490 and gives 42, not 43.
        if (bestDistance < 0 || d < bestDistance)
        {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

int nearestCrossoverIndex (long long hz) noexcept
{
    hz = limitInput (hz);
    int best = 0;
    long long bestDistance = -1;
    // The scan must stop at 90: for 100 Hz the end mark 0 is only 100 away, nearer than 400 Hz,
    // and would win.
    for (int i = 0; i <= maxCrossoverIndex; ++i)
    {
        const long long f = FrequencyXovLUT[i];
        const long long d = hz > f ? hz - f : f - hz;
        if (bestDistance < 0 || d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}
} // namespace TempoTables
