/*
 * Turns each edit into two matching results: the new value in the preset record and the live word
 * that reports the same change. Inputs are limited or rejected before either is written. Time
 * edits go further: they update the engine's shared time integers, then the record, then the
 * shared tree when the engine is synced, and build the word last. The time edits and the tempo
 * unit choice are linked through unitSwitchCount and savedTimeIndex, which decide how a time value
 * is converted when the unit changes. Popup results turn 1-based item ids into stored values.
 */
#include "editor/EditorEdits.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/EditorDisplay.h"
#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "editor/TempoTables.h"
#include "editor/ValueScalings.h"

namespace EditorEdits
{
namespace PR = PresetRecord;
namespace LW = LiveWords;
using namespace TempoTables;

namespace
{
    uint8_t byteValue (int v) noexcept { return (uint8_t) juce::jlimit (0, 255, v); }

    // The two engine blocks start 20 bytes apart, and the highest offset used here is 19, so
    // engine 0 ends at byte 31, just before engine 1 starts at 32. Any non-zero engine selects the
    // second block.
    uint8_t* block (Parameters_t& p, int engine) noexcept
    {
        return PR::bytes (p) + (engine != 0 ? 32 : 12);
    }

    bool isBpm (const Parameters_t& p, int engine) { return PR::get (p, PR::tempoUnit (engine)) != 0; }
    bool isSynced (const Parameters_t& p, int engine) { return PR::get (p, PR::tempoMode (engine)) != 0; }

    // Indexes the ms table directly, so timeValue must already be within its unit's range.
    // coarseTime takes it from a coarse table and timeStep limits it first.
    juce::String ownTimeText (int timeValue, bool bpm)
    {
        return bpm ? ValueScaling::bpmNumber (timeValue) + " BPM" : juce::String ((int) MsLUT[timeValue]) + " ms";
    }

    // The engine carries the global tempo: the five time properties of the tree.
    void setGlobalTempo (State& s, int engine, int timeValue, int coarse)
    {
        const bool bpm = isBpm (s.params, engine);
        auto& t = s.tree;
        // Read back from the record, so the caller must have stored the new delay time before
        // calling; otherwise the tree would get the previous tempo next to the new index.
        t.setProperty (SharedParamsTree::GlobalTempo, (int) PR::getDelayTime (s.params, engine), nullptr);
        t.setProperty (SharedParamsTree::GlobalTidx, timeValue, nullptr);
        t.setProperty (SharedParamsTree::GlobalTcoarse, coarse, nullptr);
        if (bpm)
        {
            t.setProperty (SharedParamsTree::GlobalTidxBpm, timeValue, nullptr);
            // ms-indexes count from 30 ms, so a table entry of 500 ms becomes ms-index 470. Both
            // indexes are kept current because the global label shows ms and BPM together.
            t.setProperty (SharedParamsTree::GlobalTidxMs, (int) BpmIdxToMsLUT[timeValue] - 30, nullptr);
        }
        else
        {
            t.setProperty (SharedParamsTree::GlobalTidxMs, timeValue, nullptr);
            t.setProperty (SharedParamsTree::GlobalTidxBpm,
                           timeValue < numMsIndexes ? (int) MsIdxToBpmIdxLUT[timeValue] : maxBpmIndex, nullptr);
        }
    }
}

//==============================================================================
void parameter (State& s, int engine, int slot, int value)
{
    // Slots count from 0 here but from 1 in the record accessor. When the accessor gives null the
    // record stays as it is, yet the word is still built.
    if (auto* b = PR::parameter (s.params, engine, slot + 1))
        *b = byteValue (value);
    LW::parameter (s.word, engine, slot, byteValue (value));
}

// Lands in record byte 18 for engine 0 and byte 38 for engine 1; dry uses the byte after it.
void wet (State& s, int engine, int value)
{
    block (s.params, engine)[6] = byteValue (value);
    LW::mix (s.word, engine, LW::MixSub::wet, byteValue (value));
}

void dry (State& s, int engine, int value)
{
    block (s.params, engine)[7] = byteValue (value);
    LW::mix (s.word, engine, LW::MixSub::dry, byteValue (value));
}

void dynamicsLevel (State& s, int engine, int field, int value)
{
    // The field number doubles as the live word's sub-code and as the byte position: field 2 is
    // block offset 16, field 5 is offset 19. Anything else would write outside these four bytes,
    // so it changes neither record nor word.
    if (field < 2 || field > 5)
        return;
    block (s.params, engine)[16 + field - 2] = byteValue (value);
    LW::dynamicsField (s.word, engine, (LW::DynamicsSub) field, byteValue (value));
}

void crossoverFrequency (State& s, int index)
{
    s.params.XoverFreq = (uint8_t) juce::jlimit (0, maxCrossoverIndex, index);
    // Sends the stored, already limited value, so record and word cannot differ.
    LW::crossover (s.word, LW::CrossoverSub::crossoverFrequency, s.params.XoverFreq);
}

void volumeTrim (State& s, int code)
{
    code = juce::jlimit (0, 6, code);
    PR::set (s.params, PR::volumeTrimCode, (uint32_t) code);
    LW::volumeTrimCode (s.word, code);
}

bool inputPad (State& s, int value, FirmwareVersion firmware)
{
    value = juce::jlimit (0, 9, value);
    // Stored whatever the firmware, so the preset keeps the pad even when no word is built. On a
    // false return s.word is left untouched.
    PR::bytes (s.params)[53] = (uint8_t) value;
    if (! firmware.isAtLeast (FirmwareVersion::inputPadRequired()))
        return false;
    LW::option (s.word, LW::OptionsSub::inputPad, (uint8_t) value);
    return true;
}

//==============================================================================
juce::String coarseTime (State& s, int engine, int position)
{
    // Restarts the count of unit switches, so the next change of tempo unit converts the time
    // value through the tables.
    s.unitSwitchCount = 0;
    const int id = PR::algorithmId (s.params, engine);

    if (! AlgorithmCatalogue::usesDelayTime (id))
    {
        // Without a delay time the slider position is the pre-delay itself in ms, limited only to
        // 16 bits; no shared time integer or tree property changes.
        const int v = juce::jlimit (0, 0xFFFF, position);
        PR::setReverbTime (s.params, engine, (uint16_t) v);
        LW::time (s.word, engine, LW::TimeSub::coarsePosition, (uint16_t) v);
        return juce::String (v) + " ms";
    }

    // Keeps the position as the slider gave it, while the table lookups use the limited p. A
    // position of 120 is stored and sent as 120, but the tables are read at maxCoarsePosition.
    s.engineCoarsePosition[(size_t) engine] = (uint16_t) juce::jlimit (0, 0xFFFF, position);
    const int p = juce::jlimit (0, maxCoarsePosition, position);
    *s.timeIndex[(size_t) engine] = p;

    const bool bpm = isBpm (s.params, engine);
    const int i = bpm ? (int) BpmCoarseLUT[p] : (int) MsCoarseLUT[p];
    *s.timeValue[(size_t) engine] = i;
    // Holds the value set by the coarse slider, in the unit current at that moment; timeStep does
    // not update it.
    s.savedTimeIndex[(size_t) engine] = i;
    PR::setDelayTime (s.params, engine, PR::delayTimeFromIndex (i, bpm));

    // Must follow setDelayTime, because setGlobalTempo takes the tempo from the record.
    if (isSynced (s.params, engine))
        setGlobalTempo (s, engine, i, p);

    // Carries the slider position, not the time value; timeStep sends the time value as fineIndex
    // instead.
    LW::time (s.word, engine, LW::TimeSub::coarsePosition, (uint16_t) juce::jlimit (0, 0xFFFF, position));
    return ownTimeText (i, bpm);
}

StepResult timeStep (State& s, int engine, bool up, int reverbSliderValue)
{
    s.unitSwitchCount = 0;
    StepResult r;
    const int id = PR::algorithmId (s.params, engine);

    if (! AlgorithmCatalogue::usesDelayTime (id))
    {
        const int t = reverbSliderValue;
        // The pre-delay steps within 0..200. At a bound the value is returned unchanged with an
        // empty label and sent false, so the record and word are not touched.
        if ((up && t >= 200) || (! up && t <= 0))
        {
            r.reverbValue = t;
            return r;
        }
        r.reverbValue = up ? t + 1 : t - 1;
        PR::setReverbTime (s.params, engine, (uint16_t) r.reverbValue);
        r.label = juce::String (r.reverbValue) + " ms";
        LW::time (s.word, engine, LW::TimeSub::fineIndex, (uint16_t) r.reverbValue);
        r.sent = true;
        return r;
    }

    const bool bpm = isBpm (s.params, engine);
    auto& ref = *s.timeValue[(size_t) engine];
    // a time value outside its unit's range (a negative one left by the refresh's
    // clamp, or a value read in the other unit) steps from the nearest end
    int i = juce::jlimit (0, bpm ? maxBpmIndex : maxMsIndex, ref);
    // Stepping up stops here, below the end of the unit's range. In ms, 2169 steps to 2170 and
    // stays there; a value already above, such as 2400, is held by up and goes to 2399 by down.
    const int limit = bpm ? 2627 : 2170;
    if (up)
    {
        if (i < limit && i + 1 <= maxBpmIndex)
            ++i;
    }
    else if (i > 0)
    {
        --i;
    }
    // Written back even when no step was taken, which also brings an out-of-range shared integer
    // into range.
    ref = i;

    PR::setDelayTime (s.params, engine, PR::delayTimeFromIndex (i, bpm));
    r.label = ownTimeText (i, bpm);
    // A fine step leaves the coarse position alone, so the tree receives the existing one with the
    // new time value.
    if (isSynced (s.params, engine))
        setGlobalTempo (s, engine, i, *s.timeIndex[(size_t) engine]);
    LW::time (s.word, engine, LW::TimeSub::fineIndex, (uint16_t) i);
    // Set for a delay even at the end of its range, since the record and the word are written
    // again there.
    r.sent = true;
    return r;
}

juce::String globalTempoLabel (const juce::ValueTree& tree)
{
    // A property missing from the tree reads as index 0.
    return EditorDisplay::globalTempoText ((int) tree.getProperty (SharedParamsTree::GlobalTidxMs, 0),
                                           (int) tree.getProperty (SharedParamsTree::GlobalTidxBpm, 0));
}

//==============================================================================
void toggleEngine (State& s, int engine)
{
    // Flips the lowest bit, so 0 becomes 1 and 1 becomes 0; the word reports the new state, not
    // the fact of a toggle.
    const uint32_t on = PR::get (s.params, PR::engineOn (engine)) ^ 1u;
    PR::set (s.params, PR::engineOn (engine), on);
    LW::engage (s.word, engine, on != 0);
}

void toggleDynamics (State& s, int engine)
{
    const uint32_t on = PR::get (s.params, PR::dynamicsOn (engine)) ^ 1u;
    PR::set (s.params, PR::dynamicsOn (engine), on);
    LW::dynamicsField (s.word, engine, LW::DynamicsSub::dynamicsOn, (uint8_t) on);
}

void toggleCrossover (State& s)
{
    const uint32_t on = PR::get (s.params, PR::crossoverOn) ^ 1u;
    PR::set (s.params, PR::crossoverOn, on);
    LW::crossover (s.word, LW::CrossoverSub::crossoverOn, (uint8_t) on);
}

//==============================================================================
void choice (State& s, Choice which, int engine, int v)
{
    // An item id of 0 arrives as -1 and is stored as 0. Only the word's copy is capped at 255; the
    // record setter gets v itself.
    v = juce::jmax (0, v);
    const auto value = (uint8_t) juce::jmin (255, v);
    switch (which)
    {
        case Choice::tempoMode:
            PR::set (s.params, PR::tempoMode (engine), (uint32_t) v);
            LW::tempoField (s.word, engine, LW::TempoSub::tempoMode, value);
            break;
        case Choice::subdivision:
            PR::set (s.params, PR::tempoSubdivision (engine), (uint32_t) v);
            LW::tempoField (s.word, engine, LW::TempoSub::tempoSubdivision, value);
            break;
        case Choice::tempoUnit:
        {
            // Takes the count before this switch, so c is 0 for the first switch since a time
            // edit. The branch below rewrites only the shared time value; the delay time in the
            // record is not recomputed here.
            const int c = s.unitSwitchCount++;
            PR::set (s.params, PR::tempoUnit (engine), (uint32_t) v);
            auto& t = *s.timeValue[(size_t) engine];
            if (v == 1)
                t = t > maxMsIndex ? maxBpmIndex : (int) MsIdxToBpmIdxLUT[t];
            else
                t = c > 0 ? s.savedTimeIndex[(size_t) engine] : (int) BpmIdxToMsIdxLUT[t];
            LW::tempoField (s.word, engine, LW::TempoSub::tempoUnit, value);
            break;
        }
        case Choice::tempoChange:
            PR::set (s.params, PR::tempoChange (engine), (uint32_t) v);
            LW::tempoField (s.word, engine, LW::TempoSub::tempoChange, value);
            break;
        case Choice::dynamicsMode:
            PR::set (s.params, PR::dynamicsMode (engine), (uint32_t) v);
            LW::dynamicsField (s.word, engine, LW::DynamicsSub::dynamicsMode, value);
            break;
        case Choice::crossoverMode:
            PR::set (s.params, PR::crossoverMode, (uint32_t) v);
            LW::crossover (s.word, LW::CrossoverSub::crossoverMode, value);
            break;
        case Choice::routing:
            PR::set (s.params, PR::routing, (uint32_t) v);
            LW::option (s.word, LW::OptionsSub::routing, value);
            break;
        case Choice::bypassTrails:
            PR::set (s.params, PR::bypassTrails, (uint32_t) v);
            LW::option (s.word, LW::OptionsSub::bypassTrails, value);
            break;
        case Choice::spillover:
            PR::set (s.params, PR::spillover, (uint32_t) v);
            LW::option (s.word, LW::OptionsSub::spillover, value);
            break;
        case Choice::trailsX:
            PR::set (s.params, PR::trailsX, (uint32_t) v);
            LW::option (s.word, LW::OptionsSub::trailsX, value);
            break;
        case Choice::trailsY:
            PR::set (s.params, PR::trailsY, (uint32_t) v);
            LW::option (s.word, LW::OptionsSub::trailsY, value);
            break;
    }
}

//==============================================================================
bool routingResult (State& s, int itemId)
{
    // Popup ids start at 1 because JUCE returns 0 for a dismissed menu. Item 3 stores routing 2;
    // the engine argument of 0 has no effect for this choice.
    if (itemId < 1)
        return false;
    choice (s, Choice::routing, 0, itemId - 1);
    return true;
}

bool algorithmResult (State& s, int engine, int itemId)
{
    // Accepts 1..numIds, which become algorithm ids 0..numIds - 1, so a dismissed menu never
    // changes the algorithm.
    if (itemId <= 0 || itemId > AlgorithmCatalogue::numIds)
        return false;
    PR::changeAlgorithm (s.params, engine, (uint8_t) (itemId - 1));
    LW::algorithmChange (s.word, engine, (uint8_t) (itemId - 1));
    return true;
}

bool rampResult (State& s, int engine, int slot, int itemId)
{
    if (itemId != 1)
        return false;
    // The record is toggled first because the word carries the value this returns, not the slot
    // number.
    const auto nibble = PR::toggleRampSlot (s.params, engine, slot);
    LW::rampSlot (s.word, engine, (uint8_t) nibble);
    return true;
}

bool swapResult (State& s, int itemId)
{
    if (itemId != 1)
        return false;
    // Swaps through the record and the word only; the per-engine time integers and coarse
    // positions in State keep their places.
    PR::swapEngines (s.params);
    LW::swapEngines (s.word);
    return true;
}
}
