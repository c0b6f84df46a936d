// The edit rules without a window: time slider and time steps in both units,
// the global tempo of a synced engine, the unit switch's conversion, the trim's
// coding and the pre-delay's bounds.
#include <gtest/gtest.h>

#include "editor/EditorEdits.h"
#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "editor/TempoTables.h"

namespace
{
namespace PR = PresetRecord;
namespace EE = EditorEdits;
namespace SP = SharedParamsTree;
using namespace TempoTables;

// A fresh one is built for each case, so no edit leaks into the next; the edits work through
// state, and the expectations then read the plain fields.
struct Rig
{
    Parameters_t params = PR::startupRecord();
    LiveWord_t word {};
    int ix = 0, vx = 30, iy = 0, vy = 30;
    std::array<uint16_t, 2> coarse { 42, 42 };
    std::array<int, 2> saved { 0, 0 };
    int unitSwitches = 0;
    juce::ValueTree tree { "SharedParamsValueTree" };
    // Keep this after the fields it is built from: members initialise in declaration order, and it
    // holds the addresses of ix, iy, vx and vy. A copied Rig would still point into the original.
    EE::State state { params, word, { &ix, &iy }, { &vx, &vy }, coarse, saved, unitSwitches, tree };

    std::array<uint8_t, 4> bytes() const { return { word.opcode, word.subIndex, word.valueLow, word.valueHigh }; }
};
} // namespace

TEST (EditRules, TheTimeSliderInEachUnitAndMode)
{
    // A null label means that just the " BPM" ending is checked.
    struct Case { const char* what; bool bpm, synced; int position; int tdly; const char* label; };
    const Case cases[] = {
        { "ms, free", false, false, 10, 130, "130 ms" },
        { "BPM, free", true, false, 10, BpmIdxToMsLUT[BpmCoarseLUT[10]], nullptr },
        { "ms, synced", false, true, 43, 520, "520 ms" },
        { "BPM, synced", true, true, 43, BpmIdxToMsLUT[BpmCoarseLUT[43]], nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig r;
        PR::set (r.params, PR::tempoUnit (1), c.bpm ? 1 : 0);
        PR::set (r.params, PR::tempoMode (1), c.synced ? 1 : 0);
        // Starts at a non-zero count so that the 0 expected below proves the time edit clears it.
        r.unitSwitches = 3;
        const auto label = EE::coarseTime (r.state, 1, c.position);

        EXPECT_EQ (r.params.Tdly_Y, c.tdly);
        EXPECT_EQ (r.params.Tdly_X, 0);
        if (c.label != nullptr)
            EXPECT_EQ (label, c.label);
        else
            EXPECT_TRUE (label.endsWith (" BPM")) << label;
        const int index = c.bpm ? BpmCoarseLUT[c.position] : MsCoarseLUT[c.position];
        // The fine index lands in the live value and in the saved slot, the one a later switch
        // straight back restores from.
        EXPECT_EQ (r.vy, index);
        EXPECT_EQ (r.saved[1], index);
        EXPECT_EQ (r.iy, c.position);
        EXPECT_EQ (r.unitSwitches, 0);
        // The word carries the slider position, not the milliseconds or the fine index.
        EXPECT_EQ (r.bytes(), (std::array<uint8_t, 4> { 0x1C, 0, (uint8_t) c.position, 0 }));
        // the shared tree carries the time only while the engine follows the global tempo
        EXPECT_EQ (r.tree.hasProperty (SP::GlobalTcoarse), c.synced);
        if (c.synced)
        {
            EXPECT_EQ ((int) r.tree[SP::GlobalTempo], c.tdly);
            EXPECT_EQ ((int) r.tree[SP::GlobalTcoarse], c.position);
            // Both global indexes are published whichever unit is in use. From BPM, the ms index
            // is the table's milliseconds less the 30 ms that index 0 stands for.
            EXPECT_EQ ((int) r.tree[SP::GlobalTidxMs], c.bpm ? (int) BpmIdxToMsLUT[index] - 30 : index);
            EXPECT_EQ ((int) r.tree[SP::GlobalTidxBpm], c.bpm ? index : (int) MsIdxToBpmIdxLUT[index]);
        }
    }
}

TEST (EditRules, TimeStepsAtTheirLimits)
{
    struct Case { const char* what; bool bpm, up; int from; int to; int tdly; };
    // Out-of-range values are pulled into the table before the step: -29 becomes 0 and then 1, and
    // 2600 becomes 2470 and then 2469. The upward ms limit, 2170, lies below that table end. In
    // ms, Tdly_X is the index plus 30, so 2469 gives 2499.
    const Case cases[] = {
        { "ms up at 2170 stays", false, true, 2170, 2170, 2200 },
        { "ms down at 0 stays", false, false, 0, 0, 30 },
        { "BPM up from 1000", true, true, 1000, 1001, BpmIdxToMsLUT[1001] },
        { "BPM up at 2627 stays", true, true, 2627, 2627, BpmIdxToMsLUT[2627] },
        { "negative, up", false, true, -29, 1, 31 },
        { "ms index above 2470, down", false, false, 2600, 2469, 2499 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig r;
        PR::set (r.params, PR::tempoUnit (0), c.bpm ? 1 : 0);
        r.vx = c.from;
        const auto result = EE::timeStep (r.state, 0, c.up, 0);
        EXPECT_TRUE (result.sent);
        EXPECT_EQ (r.vx, c.to);
        EXPECT_EQ (r.params.Tdly_X, c.tdly);
        // The index travels low byte first: 1001 is 0x03E9, so 0xE9 and then 0x03. A step held at
        // its limit still builds this word.
        EXPECT_EQ (r.bytes(), (std::array<uint8_t, 4> { 0x14, 1, (uint8_t) (c.to & 0xFF), (uint8_t) (c.to >> 8) }));
    }
}

TEST (EditRules, PreDelayStepsStopAtTheirBounds)
{
    Rig r;
    PR::changeAlgorithm (r.params, 0, 32);
    // Marks the word with 7s, so a refused step that wrote to it anyway would show.
    r.word.set16 (0x14, 1, 0x0707);
    EXPECT_FALSE (EE::timeStep (r.state, 0, true, 200).sent);
    EXPECT_FALSE (EE::timeStep (r.state, 0, false, 0).sent);
    EXPECT_EQ (r.word.valueLow, 7);   // nothing built
    // 199 is the last value that can still go up. With this algorithm the step changes Trvb_X and
    // leaves the delay time alone.
    const auto up = EE::timeStep (r.state, 0, true, 199);
    EXPECT_TRUE (up.sent);
    EXPECT_EQ (r.params.Trvb_X, 200);
    EXPECT_EQ (r.params.Tdly_X, 0);
    EXPECT_EQ (up.label, "200 ms");
}

TEST (EditRules, TheUnitSwitchConvertsOrRestoresTheTimeValue)
{
    Rig r;
    // One past the last ms index, 2470, so the conversion has to bound it before the table lookup.
    r.vx = 2471;
    EE::choice (r.state, EE::Choice::tempoUnit, 0, 1);
    EXPECT_EQ (r.vx, 2660);
    EXPECT_EQ (r.bytes(), (std::array<uint8_t, 4> { 0x18, 2, 1, 0 }));

    // 1234 is planted because no conversion is expected to yield it here; seeing it in vx proves
    // the saved slot was used. The count left non-zero by the first switch selects this path.
    r.saved[0] = 1234;
    EE::choice (r.state, EE::Choice::tempoUnit, 0, 0);   // straight back: the saved index
    EXPECT_EQ (r.vx, 1234);

    r.unitSwitches = 0;                                  // after a time edit: converted
    r.vx = 1880;
    // The unit is ms already, yet the value is converted: the zero count decides, together with
    // the requested unit, not a change of unit.
    EE::choice (r.state, EE::Choice::tempoUnit, 0, 0);
    EXPECT_EQ (r.vx, (int) BpmIdxToMsIdxLUT[1880]);
    EXPECT_EQ (PR::get (r.params, PR::tempoUnit (0)), 0u);
}

TEST (EditRules, TrimAndChoicesTouchOnlyTheirBits)
{
    Rig r;
    // With all bits set, the whole-word comparison below catches any other bit that either edit
    // clears.
    r.params.switches_A = 0xFFFFFFFFu;
    // The record keeps the trim as 6 while the word carries 0, so the two codings must not be
    // mixed up.
    EE::volumeTrim (r.state, 6);
    EXPECT_EQ (r.bytes(), (std::array<uint8_t, 4> { 0x24, 1, 0, 0 }));
    EXPECT_EQ (PR::get (r.params, PR::volumeTrimCode), 6u);

    EE::choice (r.state, EE::Choice::tempoChange, 1, 0);   // DSP-Y "Instant"
    EXPECT_EQ (r.params.switches_A, ~(1u << 19));
    EXPECT_EQ (r.bytes(), (std::array<uint8_t, 4> { 0x20, 3, 0, 0 }));
}
