#pragma once

#include "editor/BoundedTable.h"

#include <cstdint>

// The delay-time, tempo and crossover tables. Three integer scales address a
// delay time:
//   ms-index 0..2470        time in ms minus 30 (MsLUT)
//   BPM-index 0..2660       2000 .. 100 BPM in steps of 1, then 99.9 .. 24.0 in steps of 0.1 (BpmLUT)
//   coarse position 0..98   the coarse time slider (MsCoarseLUT, BpmCoarseLUT)
// Every conversion between milliseconds, BPM and positions goes through these
// tables. They are computed from their rules at compile time; the make*
// functions are exposed so that tests and the start-up benchmark can run them.
//
// Indexes come from the pedal and from files, so every table reads through a
// bounded operator[]: the time tables clamp the index to their range (below 0
// reads entry 0, past the end the last entry); FrequencyXovLUT reads 0, its
// end mark, outside 0..91.
namespace TempoTables
{
    constexpr int numMsIndexes = 2471;
    constexpr int numBpmIndexes = 2661;
    constexpr int numCoarsePositions = 99;
    constexpr int numCrossoverEntries = 92;
    constexpr int maxMsIndex = numMsIndexes - 1;           // 2470 = 2500 ms
    constexpr int maxBpmIndex = numBpmIndexes - 1;         // 2660 = 24.0 BPM
    constexpr int maxCoarsePosition = numCoarsePositions - 1;
    constexpr int maxCrossoverIndex = 90;                  // 2500 Hz; entry 91 is the end mark 0

    // The global tempo's defaults: 500 ms = 120 BPM.
    constexpr int defaultCoarsePosition = 42;
    constexpr int defaultMsIndex = 470;
    constexpr int defaultBpmIndex = 1880;

    // ------------------------------------------------------------ arithmetic
    constexpr long long floorDiv (long long a, long long b) noexcept   // b > 0
    {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    // The tempo of a BPM-index in tenths of a BPM, exactly: 20000 .. 1000 .. 240.
    constexpr int bpmTenths (int bpmIndex) noexcept
    {
        return bpmIndex <= 1900 ? 10 * (2000 - bpmIndex) : 2900 - bpmIndex;
    }

    // ------------------------------------------------------------ generators
    constexpr ClampedTable<uint16_t, numMsIndexes> makeMsLUT() noexcept
    {
        ClampedTable<uint16_t, numMsIndexes> t {};
        for (int i = 0; i < numMsIndexes; ++i)
            t.entries[size_t (i)] = uint16_t (i + 30);
        // the pedal's table repeats a few of its shortest times
        t.entries[4] = t.entries[5] = t.entries[6] = 33;
        t.entries[15] = t.entries[16] = 44;
        t.entries[26] = 55;
        return t;
    }

    constexpr ClampedTable<float, numBpmIndexes> makeBpmLUT() noexcept
    {
        ClampedTable<float, numBpmIndexes> t {};
        for (int i = 0; i < numBpmIndexes; ++i)
            t.entries[size_t (i)] = static_cast<float> (static_cast<double> (bpmTenths (i)) / 10.0);
        return t;
    }

    // 60000 / BPM to the nearest ms, an exact half going up.
    constexpr ClampedTable<uint16_t, numBpmIndexes> makeBpmIdxToMsLUT() noexcept
    {
        ClampedTable<uint16_t, numBpmIndexes> t {};
        for (int i = 0; i < numBpmIndexes; ++i)
        {
            const long long n = bpmTenths (i);   // ms = 600000 / n
            t.entries[size_t (i)] = uint16_t (floorDiv (1200000 + n, 2 * n));
        }
        return t;
    }

    // The ms-index nearest to 60000 / BPM - 30, an exact half going down.
    constexpr ClampedTable<uint16_t, numBpmIndexes> makeBpmIdxToMsIdxLUT() noexcept
    {
        ClampedTable<uint16_t, numBpmIndexes> t {};
        for (int i = 0; i < numBpmIndexes; ++i)
        {
            const long long n = bpmTenths (i);
            // ceil (600000 / n - 30 - 1/2)
            long long m = -floorDiv (-(1200000 - 61 * n), 2 * n);
            m = m < 0 ? 0 : (m > maxMsIndex ? maxMsIndex : m);
            t.entries[size_t (i)] = uint16_t (m);
        }
        return t;
    }

    // The BPM-index whose tempo is nearest to 60000 / (ms-index + 30), the
    // nominal time; an exact tie takes the higher tempo, except at ms-index 610
    // (93.75 BPM), where the pedal's table holds 1963 (93.7 BPM).
    constexpr ClampedTable<uint16_t, numMsIndexes> makeMsIdxToBpmIdxLUT() noexcept
    {
        ClampedTable<uint16_t, numMsIndexes> t {};
        for (int m = 0; m < numMsIndexes; ++m)
        {
            const long long ms = m + 30;
            long long index = 0;
            if (ms <= 600)   // 100 BPM or more: whole BPM, ties up
                index = 2000 - floorDiv (120000 + ms, 2 * ms);
            else             // below 100 BPM: tenths, ties up
                index = 2900 - floorDiv (1200000 + ms, 2 * ms);
            index = index < 0 ? 0 : (index > maxBpmIndex ? maxBpmIndex : index);
            t.entries[size_t (m)] = uint16_t (index);
        }
        t.entries[610] = 1963;
        return t;
    }

    // Coarse position -> ms-index: step 10 to position 37 (400 ms), 20 to 55
    // (760 ms), 30 to 71 (1240 ms), 40 to 80 (1600 ms), 50 to 98 (2500 ms).
    constexpr ClampedTable<uint16_t, numCoarsePositions> makeMsCoarseLUT() noexcept
    {
        ClampedTable<uint16_t, numCoarsePositions> t {};
        struct Segment { int lastPosition, step; };
        constexpr Segment segments[] = { { 37, 10 }, { 55, 20 }, { 71, 30 }, { 80, 40 }, { 98, 50 } };
        int value = 0;
        int position = 1;
        t.entries[0] = 0;
        for (const auto& s : segments)
            for (; position <= s.lastPosition; ++position)
                t.entries[size_t (position)] = uint16_t (value += s.step);
        return t;
    }

    // Coarse position -> BPM-index: MsIdxToBpmIdxLUT of the position's ms-index.
    constexpr ClampedTable<uint16_t, numCoarsePositions> makeBpmCoarseLUT() noexcept
    {
        const auto msCoarse = makeMsCoarseLUT();
        const auto msToBpm = makeMsIdxToBpmIdxLUT();
        ClampedTable<uint16_t, numCoarsePositions> t {};
        for (int p = 0; p < numCoarsePositions; ++p)
            t.entries[size_t (p)] = msToBpm[msCoarse[p]];
        return t;
    }

    // 400..1000 Hz in steps of 10 (0..60), 1050..2500 Hz in steps of 50 (61..90), 0 at 91.
    constexpr GuardedTable<uint16_t, numCrossoverEntries> makeFrequencyXovLUT() noexcept
    {
        GuardedTable<uint16_t, numCrossoverEntries> t {};
        for (int i = 0; i <= 60; ++i)
            t.entries[size_t (i)] = uint16_t (400 + 10 * i);
        for (int i = 61; i <= maxCrossoverIndex; ++i)
            t.entries[size_t (i)] = uint16_t (1050 + 50 * (i - 61));
        t.entries[91] = 0;
        t.outside = 0;
        return t;
    }

    // ------------------------------------------------------------ the tables
    inline constexpr auto MsLUT = makeMsLUT();
    inline constexpr auto BpmLUT = makeBpmLUT();
    inline constexpr auto BpmIdxToMsLUT = makeBpmIdxToMsLUT();
    inline constexpr auto BpmIdxToMsIdxLUT = makeBpmIdxToMsIdxLUT();
    inline constexpr auto MsIdxToBpmIdxLUT = makeMsIdxToBpmIdxLUT();
    inline constexpr auto MsCoarseLUT = makeMsCoarseLUT();
    inline constexpr auto BpmCoarseLUT = makeBpmCoarseLUT();
    inline constexpr auto FrequencyXovLUT = makeFrequencyXovLUT();

    // ------------------------------------------------------------ rules
    // The coarse position whose MsCoarseLUT entry (or BpmCoarseLUT entry, when
    // bpm is set) is nearest to value; on equal distance the lower position;
    // values beyond either end give 0 or 98.
    int nearestCoarsePosition (long long value, bool bpm) noexcept;

    // The nearest-position rule under the name the time edits and the live time
    // events use: tempoFlag set reads BpmCoarseLUT, clear MsCoarseLUT.
    inline int quantizeTimeToIndex (long long value, bool tempoFlag) noexcept { return nearestCoarsePosition (value, tempoFlag); }

    // The crossover index 0..90 whose frequency is nearest to hz; on equal
    // distance the lower index. Below 400 Hz (also a negative value) gives 0,
    // above 2500 Hz gives 90. The end mark 91 is never chosen.
    int nearestCrossoverIndex (long long hz) noexcept;
}
