// The record-to-display rules and the tempo text, without a window.
#include <gtest/gtest.h>

#include "editor/EditorDisplay.h"
#include "editor/PresetRecord.h"
#include "editor/TempoTables.h"

using namespace EditorDisplay;

TEST (EditorDisplay, TempoText)
{
    struct Case { const char* name; bool delayTime, bpm, synced; int preDelay, timeValue, globalMs, globalBpm; const char* text; int timeValueAfter; };
    // When synced, the global index is read and timeValue 5 comes back untouched. When free, -5 is
    // corrected in the returned value too, whereas 9000 is bounded for the lookup but returned as
    // it was. Entry 5 reads 33 ms, not 30 + 5, so a sum cannot replace the table. Without a delay
    // time, the unit and sync flags have no effect.
    const Case cases[] = {
        { "synced BPM reads the global BPM index", true, true, true, 0, 5, 470, 1880, "120 BPM", 5 },
        { "synced ms reads the global ms index", true, false, true, 0, 5, 470, 1880, "500 ms", 5 },
        { "free BPM with tenths", true, true, false, 0, 1901, 0, 0, "99.9 BPM", 1901 },
        { "free ms: the table's value", true, false, false, 0, 5, 0, 0, "33 ms", 5 },
        { "free: a negative value is raised to 0", true, false, false, 0, -5, 0, 0, "30 ms", 0 },
        { "free: past the table reads its last entry", true, false, false, 0, 9000, 0, 0, "2500 ms", 9000 },
        { "synced: an out-of-range global index stays in the table", true, true, true, 0, 0, 0, 99999, "24 BPM", 0 },
        { "no delay time: the pre-delay", false, true, true, 120, -7, 0, 0, "120 ms", -7 },
    };
    for (const auto& c : cases)
    {
        const auto shown = tempoDisplay (c.delayTime, c.bpm, c.synced, c.preDelay, c.timeValue, c.globalMs, c.globalBpm);
        EXPECT_EQ (shown.text, c.text) << c.name;
        EXPECT_EQ (shown.timeValue, c.timeValueAfter) << c.name;
    }

    EXPECT_EQ (globalTempoText (470, 1880), "Global: 500 ms / 120 BPM");
    // 2661 is one past the last BPM index. A negative index also gives the last entry, 24 BPM,
    // rather than the first.
    EXPECT_EQ (globalTempoText (470, 2661), "Global: 500 ms / 24 BPM");
    EXPECT_EQ (globalTempoText (470, -1), "Global: 500 ms / 24 BPM");
    EXPECT_EQ (globalTempoText (0, 1901), "Global: 30 ms / 99.9 BPM");
}

TEST (EditorDisplay, DelayTimeIndexesStayInsideTheirTables)
{
    struct Case { int ms; bool bpm; int timeIndex, timeValue; };
    // The fine ms index is the time less 30, so 500 gives 470 and 35 gives 5. Bounding comes
    // before the conversion to BPM, which is why 0 ms still finds an entry. In BPM both ends of
    // the range give 2660, so timeIndex is what tells them apart.
    const Case cases[] = {
        { 500, false, 42, 470 },
        { 500, true, 42, TempoTables::MsIdxToBpmIdxLUT[470] },
        { 35, false, 0, 5 },
        { 10, false, 0, 0 },         // below 30 ms: never a negative ms-index
        { 0, true, 0, 2660 },
        { 2500, false, 98, 2470 },
        { 3000, false, 98, 2470 },   // past the table: the last index
        { 3000, true, 98, 2660 },
        { 65535, false, 98, 2470 },
    };
    for (const auto& c : cases)
    {
        const auto t = delayTimeIndexes (c.ms, c.bpm);
        EXPECT_EQ (t.timeIndex, c.timeIndex) << c.ms << (c.bpm ? " BPM" : " ms");
        EXPECT_EQ (t.timeValue, c.timeValue) << c.ms << (c.bpm ? " BPM" : " ms");
    }
}

TEST (EditorDisplay, AlgorithmBytesOutsideTheCatalogueShowAsVacant)
{
    juce::StringArray table[64][8];
    // 200 modulo 64 is 8, and column 5 belongs to the sixth parameter. Param6_X is 1 below, so an
    // aliased lookup would find a list with "b" selected.
    table[8][5] = { "a", "b" };   // where id 200 would alias if the id were cut to its low bits

    // 20 and 50 fit the table's 64 rows but are vacant; 64 is the first id past its end, and 255
    // the largest a byte holds.
    for (int id : { 20, 50, 64, 200, 255 })
    {
        auto p = PresetRecord::startupRecord();
        p.algoId_X = (uint8_t) id;
        p.Param6_X = 1;
        Inputs in;
        in.params = &p;
        in.labelTable = table;
        const auto v = compute (in);

        EXPECT_EQ (v.engines[0].longName, "") << id;
        EXPECT_EQ (v.engines[0].choiceItemId, 0) << id;
        // The reverb flag follows the id alone, from 32 up, even where no algorithm exists.
        EXPECT_EQ (v.shownIsReverb, id >= 32) << id;
        for (const auto& slot : v.slots)
        {
            // A vacant slot falls back to a plain 0 to 100 number, with a null list that callers
            // must not follow.
            EXPECT_EQ (slot.maxValue, 100) << id;
            EXPECT_FALSE (slot.showsList) << id;
            EXPECT_EQ (slot.list, nullptr) << id;
            EXPECT_EQ (slot.label, "") << id;
        }
    }
}

TEST (EditorDisplay, TheHelpButtonExplainsTheShownEnginesReverbElseTheOthers)
{
    struct Row { int x, y, shown, explained; };
    // The result is the algorithm id to explain, or -1 for none. Of the ids tried, 41 and 42 have
    // an explanation, while their neighbours 40 and 43 do not, which pins both edges. When both
    // engines qualify, the shown one wins, so the same pair gives 41 or 42.
    const Row rows[] = {
        { 41, 42, 0, 41 }, { 41, 42, 1, 42 },   // the shown engine's own first
        { 32, 42, 0, 42 }, { 41, 32, 1, 41 },   // else the other engine's
        { 32, 33, 0, -1 }, { 40, 43, 1, -1 },   // neither: no help button
    };
    for (const auto& r : rows)
    {
        // Zeroed apart from the two ids, so the answer can depend on nothing else in the record.
        Parameters_t p {};
        p.algoId_X = (uint8_t) r.x;
        p.algoId_Y = (uint8_t) r.y;
        EXPECT_EQ (EditorDisplay::tipsAlgorithm (p, r.shown), r.explained) << r.x << " " << r.y << " shown " << r.shown;
    }
}
