/*
 * Turns one event from the pedal into changes to the record, the shared time values and the view
 * state, and returns flags for the screen work that is left to the caller. apply picks a handler
 * by the first byte and tells it which engine, 0 for X or 1 for Y, or which expression pair is
 * meant. The handlers write through the references in Target and draw nothing themselves. An event
 * refused as a whole returns an empty Outcome, while a single value dropped inside a handler still
 * returns its refresh flag.
 */
#include "app/LiveEventHandlers.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/SharedParamsTree.h"
#include "editor/TempoTables.h"

namespace LiveEventHandlers
{
namespace PR = PresetRecord;
using namespace TempoTables;

namespace
{
    // X's block starts at byte 12 and Y's at byte 32, so one set of offsets serves both: offset 6
    // is byte 18 for X and 38 for Y. The handlers go up to offset 19, which is byte 31 for X, the
    // last one before Y's block.
    uint8_t* block (Parameters_t& p, int engine) noexcept { return PR::bytes (p) + (engine != 0 ? 32 : 12); }

    void show (Target& t, int engine)
    {
        t.showDspX = engine == 0;
        t.showDspY = engine != 0;
    }

    // A bit field takes the value only when it fits; a wider one is dropped.
    bool setField (Parameters_t& p, PR::BitField field, unsigned value)
    {
        // The mask shifted down is the largest value the field can hold. A four-bit field gives
        // 15, so 15 is stored and 16 is dropped.
        if (value > (field.mask() >> field.shift))
            return false;
        PR::set (p, field, value);
        return true;
    }

    Outcome algorithm (Target& t, int engine, uint8_t id)
    {
        // Tested before show, so a refused id does not switch the view to the other engine either.
        if (id >= AlgorithmCatalogue::numIds)
            return {};
        show (t, engine);
        PR::changeAlgorithm (t.params, engine, id);
        return { refresh | layout };
    }

    // The second byte says how to read the value: 0 means a coarse slider position to be looked up
    // in a table, anything else the time index itself. Both forms end in the same three results,
    // the quantized position, the index and the record's delay time.
    Outcome time (Target& t, int engine, const uint8_t* e)
    {
        const int s = e[1];
        // Low byte first: 0x2C and 0x01 give 300.
        const int v = e[2] | (e[3] << 8);
        show (t, engine);
        t.engineCoarsePosition[(size_t) engine] = (uint16_t) v;

        const int id = PR::algorithmId (t.params, engine);
        // For an algorithm without a delay time the value goes into the record as it came, and the
        // time indexes and the global tempo stay untouched.
        if (! AlgorithmCatalogue::usesDelayTime (id))
        {
            PR::setReverbTime (t.params, engine, (uint16_t) v);
            return { refresh | coarseSlider | tempoDisplay };
        }

        const bool bpm = PR::get (t.params, PR::tempoUnit (engine)) != 0;
        // The index is used on the lookup tables further down, so it has to stay within their
        // range. The value is built from two bytes and cannot be negative, so an upper limit is
        // enough.
        int index = 0;
        if (s != 0)
            index = std::min (v, bpm ? maxBpmIndex : maxMsIndex);
        else
        {
            const int c = std::min (v, maxCoarsePosition);
            index = bpm ? std::min ((int) BpmCoarseLUT[c], maxBpmIndex) : (int) MsCoarseLUT[c];
        }

        // Worked back from the index even when the event gave a coarse position, so the slider
        // matches the time that was stored.
        const int position = quantizeTimeToIndex (index, bpm);
        *t.timeIndex[(size_t) engine] = position;
        *t.timeValue[(size_t) engine] = index;
        PR::setDelayTime (t.params, engine, PR::delayTimeFromIndex (index, bpm));

        // Only an engine in tempo mode passes its time on to the global tempo. The tree then gets
        // both the ms and the BPM index, whichever unit was reported, so the two stay in step.
        if (PR::get (t.params, PR::tempoMode (engine)) != 0)
        {
            t.tree.setProperty (SharedParamsTree::GlobalTcoarse, position, nullptr);
            if (bpm)
            {
                t.tree.setProperty (SharedParamsTree::GlobalTidxBpm, index, nullptr);
                // Index 0 stands for 30 ms, so a table entry of 500 ms becomes index 470.
                t.tree.setProperty (SharedParamsTree::GlobalTidxMs, (int) BpmIdxToMsLUT[index] - 30, nullptr);
            }
            else
            {
                t.tree.setProperty (SharedParamsTree::GlobalTidxMs, index, nullptr);
                t.tree.setProperty (SharedParamsTree::GlobalTidxBpm, (int) MsIdxToBpmIdxLUT[index], nullptr);
            }
        }
        // the slider goes to the position of the reported time
        return { refresh | coarseSlider | tempoDisplay };
    }

    // Sub-index 0 and 1 write offsets 6 and 7, while 2 to 9 write a parameter and also select it
    // in the editor. Sub-index 5, for example, writes offset 11 and selects parameter 3. Above 9
    // no value changes.
    Outcome level (Target& t, int engine, const uint8_t* e)
    {
        show (t, engine);
        const int sub = e[1];
        auto* b = block (t.params, engine);
        if (sub == 0)
            b[6] = e[2];
        else if (sub == 1)
            b[7] = e[2];
        else if (sub >= 2 && sub <= 9)
        {
            b[8 + sub - 2] = e[2];
            t.selectedParam[(size_t) engine] = sub - 2;
        }
        return { refresh };
    }

    Outcome dynamics (Target& t, int engine, const uint8_t* e)
    {
        show (t, engine);
        const int sub = e[1];
        // The first two are bit fields and go through the width check; sub-index 2 to 5 are whole
        // bytes at offsets 16 to 19, where any value fits.
        if (sub == 0)
            setField (t.params, PR::dynamicsOn (engine), e[2]);
        else if (sub == 1)
            setField (t.params, PR::dynamicsMode (engine), e[2]);
        else if (sub >= 2 && sub <= 5)
            block (t.params, engine)[16 + sub - 2] = e[2];
        return { refresh };
    }

    // Writes the bits alone: the time indexes, the delay time and the global tempo are not worked
    // out again here.
    Outcome modeBits (Target& t, int engine, const uint8_t* e)
    {
        show (t, engine);
        switch (e[1])
        {
            case 0: setField (t.params, PR::tempoMode (engine), e[2]); break;
            case 1: setField (t.params, PR::tempoSubdivision (engine), e[2]); break;
            case 2: setField (t.params, PR::tempoUnit (engine), e[2]); break;
            case 3: setField (t.params, PR::tempoChange (engine), e[2]); break;
            default: break;
        }
        return { refresh };
    }

    // k: the first assignment of the pair (EXP-1 X 0, EXP-1 Y 2, EXP-2 X 4, EXP-2 Y 6)
    Outcome expression (Target& t, int k, const uint8_t* e)
    {
        const int sub = e[1];
        // Sub-index 0 to 2 address the pair's first assignment and 3 to 5 its second. With k 4,
        // sub-index 5 sets the toe of assignment 5.
        const int assignment = k + (sub >= 3 ? 1 : 0);
        switch (sub)
        {
            case 0: case 3: setField (t.params, PR::expressionTarget (assignment), e[2]); break;
            case 1: case 4: PR::heel (t.params, assignment) = e[2]; break;
            case 2: case 5: PR::toe (t.params, assignment) = e[2]; break;
            default: break;
        }
        return { expressionRefresh };
    }

    Outcome crossover (Target& t, const uint8_t* e)
    {
        switch (e[1])
        {
            case 0: setField (t.params, PR::crossoverOn, e[2]); break;
            case 1: setField (t.params, PR::crossoverMode, e[2]); break;
            // Not a bit field, so setField's width check does not apply and the limit is tested
            // here.
            case 2:
                if (e[2] <= maxCrossoverIndex)
                    t.params.XoverFreq = e[2];
                break;
            default: break;
        }
        return { refresh };
    }

    Outcome routing (Target& t, const uint8_t* e)
    {
        const unsigned v = e[2];
        switch (e[1])
        {
            case 0: setField (t.params, PR::routing, v); break;
            // The pedal's trim number is not what the record stores; it is converted to the
            // record's code, and only 0 to 6 are passed on.
            case 1:
                if (v <= 6)
                    PR::set (t.params, PR::volumeTrimCode, PR::codeFromPedalTrim ((int) v));
                break;
            case 2: setField (t.params, PR::bypassTrails, v); break;
            case 3: setField (t.params, PR::spillover, v); break;
            case 4: setField (t.params, PR::trailsX, v); break;
            case 5: setField (t.params, PR::trailsY, v); break;
            // Written as a whole byte, so the range is tested by hand: 9 is stored, 10 is dropped.
            case 6:
                if (v <= 9)
                    PR::bytes (t.params)[53] = (uint8_t) v;
                break;
            default: break;
        }
        return { refresh };
    }

    Outcome engage (Target& t, int engine, const uint8_t* e)
    {
        // The second byte is the on state itself, not a sub-index as in the other engine events.
        if (e[1] > 1)
            return {};
        show (t, engine);
        PR::set (t.params, PR::engineOn (engine), e[1]);
        return { refresh };
    }

    Outcome ramp (Target& t, const uint8_t* e)
    {
        const int slot = e[2];
        if (e[1] > 1 || slot > 15)
            return {};
        const auto field = PR::rampSlot (e[1]);
        const unsigned current = PR::get (t.params, field);
        // Works as a toggle: with slot 3 assigned, an event for slot 3 clears the assignment and
        // one for slot 5 replaces it. An empty assignment never counts as a match, so it takes the
        // reported slot.
        PR::set (t.params, field, current != PR::noRampSlot && current == (unsigned) slot ? PR::noRampSlot : (unsigned) slot);
        return { repaintEditor };
    }

    Outcome globalTempo (Target& t, const uint8_t* e)
    {
        // This event has no sub-index, so the time sits one byte earlier than in the time event.
        // 500 ms gives index 470; 10 ms gives -20, which is limited to 0, or 30 ms.
        const int ms = e[1] | (e[2] << 8);
        // a time below the shortest one is the shortest, never a wrap to the longest
        const int i = juce::jlimit (0, maxMsIndex, ms - 30);
        t.tree.setProperty (SharedParamsTree::GlobalTidxMs, i, nullptr);
        t.tree.setProperty (SharedParamsTree::GlobalTidxBpm, (int) MsIdxToBpmIdxLUT[i], nullptr);
        // the synced engines' slider reads the global position: it follows the reported tempo
        t.tree.setProperty (SharedParamsTree::GlobalTcoarse, quantizeTimeToIndex (i, false), nullptr);
        // An engine that is not in tempo mode keeps its own time.
        for (int engine = 0; engine < 2; ++engine)
        {
            if (PR::get (t.params, PR::tempoMode (engine)) == 0)
                continue;
            *t.timeIndex[(size_t) engine] = quantizeTimeToIndex (i, false);
            *t.timeValue[(size_t) engine] = i;
            // Adding 30 turns the index back into milliseconds, after the limit: 470 gives 500.
            PR::setDelayTime (t.params, engine, (uint16_t) (i + 30));
        }
        return { refresh | coarseSlider };
    }

    Outcome presetChanged (const uint8_t* e)
    {
        // Presets 0 to 95 pass. Nothing is written here; the caller carries out the change from
        // the returned number.
        if (e[1] > 95)
            return {};
        Outcome o { selectPreset };
        o.preset = e[1];
        return o;
    }
}

// The pointer must give four readable bytes, as no length is passed and none is checked. An
// unknown first byte returns no actions.
Outcome apply (const uint8_t* e, Target& t)
{
    switch (e[0])
    {
        case 0:  return algorithm (t, 0, e[1]);
        case 1:  return time (t, 0, e);
        case 2:  return level (t, 0, e);
        case 3:  return dynamics (t, 0, e);
        case 4:  return modeBits (t, 0, e);
        // The number passed to expression is the first assignment of a pair, not an engine: events
        // 5 and 6 pass 0 and 4, events 12 and 13 pass 2 and 6.
        case 5:  return expression (t, 0, e);
        case 6:  return expression (t, 4, e);
        case 7:  return algorithm (t, 1, e[1]);
        case 8:  return time (t, 1, e);
        case 9:  return level (t, 1, e);
        case 10: return dynamics (t, 1, e);
        case 11: return modeBits (t, 1, e);
        case 12: return expression (t, 2, e);
        case 13: return expression (t, 6, e);
        case 14: return crossover (t, e);
        case 15: return routing (t, e);
        case 16: return engage (t, 0, e);
        case 17: return engage (t, 1, e);
        case 18: return ramp (t, e);
        case 19: return globalTempo (t, e);
        case 20: PR::swapEngines (t.params); return { refresh | swapTip };
        case 21: return presetChanged (e);
        case 22: return { closeDialog };
        default: return {};
    }
}
}
