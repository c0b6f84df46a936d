/*
 * Turns a preset record and the editor's own inputs into the values and texts the editor shows.
 * compute fills one EditorView in a single pass: both engines first, then the slots, tempo, mix
 * and dynamics of the shown engine, and last the settings shared by the whole preset. The small
 * functions hold the rules it applies, and tempoDisplay formats a time readout separately from
 * indexes like those delayTimeIndexes yields. No state is kept between calls.
 */
#include "editor/EditorDisplay.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/TempoTables.h"
#include "editor/ValueLabelLists.h"
#include "editor/ValueScalings.h"

namespace EditorDisplay
{
using namespace AlgorithmCatalogue;
namespace PR = PresetRecord;

juce::Colour familyColour (int algorithmId) noexcept
{
    return juce::Colour (isReverb (algorithmId) ? reverbColour : delayColour);
}

SlotText slotTextFor (int id, int slot) noexcept
{
    // The slot counts from 0 here, unlike the catalogue's 1..8, so 3 is the fourth slot and 7 the
    // eighth.
    if (slot == 3 && (id == 34 || id == 40))
        return SlotText::tremSpeed;
    if (slot == 7 && (id == 0 || id == 1 || id == 2 || id == 8 || id == 13 || id == 14))
        return SlotText::lrSlapback;
    return SlotText::plain;
}

juce::String globalTempoText (int globalTidxMs, int globalTidxBpm)
{
    // An ms index of 470 reads as 500 ms. The BPM figure comes from its own index and is not
    // converted from the ms one.
    return "Global: " + juce::String ((long long) globalTidxMs + 30) + " ms / " + ValueScaling::bpmNumber (globalTidxBpm) + " BPM";
}

TempoText tempoDisplay (bool hasDelayTime, bool bpm, bool synced, int preDelay,
                        int timeValue, int globalTidxMs, int globalTidxBpm)
{
    using namespace TempoTables;

    if (! hasDelayTime)
        return { juce::String (preDelay) + " ms", timeValue };

    const auto suffix = bpm ? " BPM" : " ms";
    // While synced only the global indexes are shown, so the engine's timeValue goes back
    // unchanged, even when negative.
    if (synced)
        return { (bpm ? ValueScaling::bpmNumber (globalTidxBpm) : juce::String ((int) MsLUT[globalTidxMs])) + suffix, timeValue };

    if (timeValue < 0)
        timeValue = 0;
    return { (bpm ? ValueScaling::bpmNumber (timeValue) : juce::String ((int) MsLUT[timeValue])) + suffix, timeValue };
}

DelayTime delayTimeIndexes (int delayTimeMs, bool bpm)
{
    using namespace TempoTables;
    const long long msIndex = (long long) delayTimeMs - 30;

    DelayTime t;
    t.timeIndex = nearestCoarsePosition (msIndex, false);
    // In BPM a time off either end of the conversion table takes maxBpmIndex, while ms clamps to
    // the nearer end: 20 ms is index -10 and gives maxBpmIndex or 0.
    if (bpm)
        t.timeValue = MsIdxToBpmIdxLUT.contains (msIndex) ? (int) MsIdxToBpmIdxLUT[msIndex] : maxBpmIndex;
    else
        t.timeValue = (int) juce::jlimit<long long> (0, maxMsIndex, msIndex);
    return t;
}

int tipsAlgorithm (const Parameters_t& p, int shownEngine)
{
    const auto explained = [] (int id) { return id == swellReverbId || id == infinityReverbId; };
    const int shown = shownEngine == 0 ? p.algoId_X : p.algoId_Y;
    const int other = shownEngine == 0 ? p.algoId_Y : p.algoId_X;
    // The shown engine wins when both qualify; with 5 shown and 42 on the other engine the result
    // is 42.
    return explained (shown) ? shown : explained (other) ? other : -1;
}

EditorView compute (const Inputs& in)
{
    jassert (in.params != nullptr);
    const auto& p = *in.params;

    EditorView v;
    v.shown = in.showDspX ? 0 : 1;
    const int e = v.shown;

    for (int engine = 0; engine < 2; ++engine)
    {
        auto& ev = v.engines[(size_t) engine];
        ev.algorithmId = engine == 0 ? p.algoId_X : p.algoId_Y;
        ev.longName = isAlgorithm (ev.algorithmId) ? longName (ev.algorithmId) : juce::String();
        // Shifted by one so that delay 0 gets item 1 and 0 is left for a vacant id.
        ev.choiceItemId = isAlgorithm (ev.algorithmId) ? ev.algorithmId + 1 : 0;
        ev.family = familyColour (ev.algorithmId);
        ev.engineOn = PR::get (p, PR::engineOn (engine)) != 0;
        ev.dynamicsOn = PR::get (p, PR::dynamicsOn (engine)) != 0;
    }

    const int id = v.engines[(size_t) e].algorithmId;
    v.shownIsReverb = isReverb (id);
    v.tipsVisible = tipsAlgorithm (p, e) >= 0;
    v.badge = e == 0 ? "X" : "Y";

    // parameter slots
    v.selectedSlot = juce::jlimit (0, 7, in.selectedParam[(size_t) e]);
    for (int s = 0; s < 8; ++s)
    {
        auto& slot = v.slots[(size_t) s];
        slot.selected = s == in.selectedParam[(size_t) e];
        slot.label = parameterLabel (id, s + 1);
        // A count of 101 gives 0..100; the floor at 0 keeps the range valid for the jlimit below.
        slot.maxValue = juce::jmax (0, valueCount (id, s + 1) - 1);
        slot.text = slotTextFor (id, s);
        // The view only points into the caller's label table, which must therefore outlive it. The
        // id is checked first because a preset byte can exceed the table's rows.
        if (in.labelTable != nullptr && id >= 0 && id < numIds && ! in.labelTable[id][s].isEmpty())
            slot.list = &in.labelTable[id][s];

        const int byte = PR::getParameter (p, e, s + 1);
        slot.value = juce::jlimit (0, slot.maxValue, byte);
        slot.choiceIndex = choiceIndexFor (byte, slot.list != nullptr ? slot.list->size() : 0);
        slot.showsList = ValueLabelLists::isListValued (id, s + 1);
    }

    // time and tempo
    auto& t = v.time;
    t.hasDelayTime = usesDelayTime (id);
    t.caption = t.hasDelayTime ? "Delay Time" : "Predelay";
    t.globalText = globalTempoText (in.globalTidxMs, in.globalTidxBpm);
    t.bpm = PR::get (p, PR::tempoUnit (e)) != 0;
    t.subdivisionIndex = (int) PR::get (p, PR::tempoSubdivision (e));
    t.unitIndex = (int) PR::get (p, PR::tempoUnit (e));
    t.changeIndex = (int) PR::get (p, PR::tempoChange (e));
    t.modeIndex = (int) PR::get (p, PR::tempoMode (e));
    t.coarseMax = t.hasDelayTime ? 92 : 200;
    // Echo Chamber (33) has a delay time but fails this test, so its coarse control does not show
    // BPM even when the suffix does.
    t.coarseShowsBpm = id < firstReverbId && t.bpm;
    t.suffix = t.bpm ? " BPM" : " ms";

    if (t.hasDelayTime)
    {
        const auto indexes = delayTimeIndexes (PR::getDelayTime (p, e), t.bpm);
        t.writesTimeRefs = true;
        t.timeIndex = indexes.timeIndex;
        t.timeValue = indexes.timeValue;
        // In mode 0 the position follows the stored delay time; in the other modes it is the
        // engine's position from the inputs.
        t.coarseValue = t.modeIndex != 0 ? (int) in.engineCoarsePosition[(size_t) e] : indexes.timeIndex;
    }
    else
    {
        t.coarseValue = PR::getReverbTime (p, e);
    }

    // mix, dynamics, crossover and options
    const uint8_t* bytes = PR::bytes (p);
    // Each engine has a 20-byte block of the same layout, X from byte 12 and Y from 32: wet is
    // byte 18 or 38, intensity 31 or 51. A change to the record's layout must be carried over to
    // these offsets.
    const int block = e == 0 ? 12 : 32;
    v.wet = bytes[block + 6];
    v.dry = bytes[block + 7];
    v.attack = bytes[block + 16];
    v.release = bytes[block + 17];
    v.threshold = bytes[block + 18];
    v.intensity = bytes[block + 19];
    v.dynamicsModeIndex = (int) PR::get (p, PR::dynamicsMode (e));

    v.crossoverOn = PR::get (p, PR::crossoverOn) != 0;
    v.crossoverModeIndex = (int) PR::get (p, PR::crossoverMode);
    v.crossoverFrequency = p.XoverFreq;

    v.routingIndex = (int) PR::get (p, PR::routing);
    v.bypassTrailsIndex = (int) PR::get (p, PR::bypassTrails);
    v.spilloverIndex = (int) PR::get (p, PR::spillover);
    v.trailsXIndex = (int) PR::get (p, PR::trailsX);
    v.trailsYIndex = (int) PR::get (p, PR::trailsY);
    v.volumeTrimCode = (int) PR::get (p, PR::volumeTrimCode);
    v.volumeTrimText = PR::volumeTrimText (v.volumeTrimCode);
    v.inputPad = p.inputPad;
    v.inputPadText = PR::inputPadText (v.inputPad);
    return v;
}
}
