/*
 * Encodes single edits into a word that the caller owns; nothing here sends the word or touches a
 * preset record. Where an engine has its own opcode, engineOpcode puts the engine into byte 0;
 * engage and rampSlot share one opcode and carry the engine in the sub-index.
 */
#include "editor/LiveWord_t.h"

#include "editor/PresetRecord.h"

namespace LiveWords
{
void algorithmChange (LiveWord_t& w, int engine, uint8_t algorithmId) noexcept
{
    // The id travels in the sub-index, not in the value: id 40 for DSP-Y gives 1B 28 00.
    w.set8 (engineOpcode (Group::algorithm, engine), algorithmId, 0);
}

void time (LiveWord_t& w, int engine, TimeSub sub, uint16_t value) noexcept
{
    // Value 1500 (0x05DC) as coarse position for DSP-X gives 14 00 DC 05.
    w.set16 (engineOpcode (Group::time, engine), uint8_t (sub), value);
}

void mix (LiveWord_t& w, int engine, MixSub sub, uint8_t value) noexcept
{
    w.set8 (engineOpcode (Group::mix, engine), uint8_t (sub), value);
}

void parameter (LiveWord_t& w, int engine, int slotIndex, uint8_t value) noexcept
{
    // Slots count from 0 here but from 1 in PresetRecord::parameter. The mask keeps the sub-index
    // within 0..7.
    w.set8 (engineOpcode (Group::parameters, engine), uint8_t (slotIndex & 7), value);
}

void dynamicsField (LiveWord_t& w, int engine, DynamicsSub sub, uint8_t value) noexcept
{
    w.set8 (engineOpcode (Group::dynamics, engine), uint8_t (sub), value);
}

void tempoField (LiveWord_t& w, int engine, TempoSub sub, uint8_t value) noexcept
{
    w.set8 (engineOpcode (Group::tempo, engine), uint8_t (sub), value);
}

void expression (LiveWord_t& w, int pedal, int engine, ExpressionSub sub, uint8_t value) noexcept
{
    // The pedal selects the group and the engine adds 8: EXP-2 on DSP-Y is 0x13 + 7 + 8 = 0x22.
    w.set8 (engineOpcode (pedal != 0 ? Group::expression2 : Group::expression1, engine), uint8_t (sub), value);
}

void crossover (LiveWord_t& w, CrossoverSub sub, uint8_t value) noexcept
{
    w.set8 (crossoverOpcode, uint8_t (sub), value);
}

void option (LiveWord_t& w, OptionsSub sub, uint8_t value) noexcept
{
    w.set8 (optionsOpcode, uint8_t (sub), value);
}

void volumeTrimCode (LiveWord_t& w, int code) noexcept
{
    // The pedal's scale runs the other way: code 2 (1 dB) is sent as 4. Codes outside 0..6 are
    // limited first.
    option (w, OptionsSub::volumeTrim, uint8_t (PresetRecord::pedalTrimFromCode (code)));
}

void engage (LiveWord_t& w, int engine, bool on) noexcept
{
    w.set8 (engageOpcode, engine != 0 ? 1 : 0, on ? 1 : 0);
}

void rampSlot (LiveWord_t& w, int engine, uint8_t nibble) noexcept
{
    w.set8 (rampOpcode, engine != 0 ? 1 : 0, uint8_t (nibble & 0x0F));
}

void swapEngines (LiveWord_t& w) noexcept { w.set8 (swapOpcode, 1, 0); }
void connected (LiveWord_t& w) noexcept   { w.set8 (connectedOpcode, 1, 0); }

void presetWritten (LiveWord_t& w, uint8_t slot) noexcept
{
    w.set8 (presetSlotOpcode, uint8_t (PresetSlotSub::presetWritten), slot);
}

void presetCopy (LiveWord_t& w, uint8_t destination, uint8_t source) noexcept
{
    w.set8 (presetSlotOpcode, uint8_t (PresetSlotSub::presetCopy), destination);
    // set8 leaves byte 3 alone, so without this line the previous word's high byte would stand as
    // the source.
    w.valueHigh = source;
}

void presetSwap (LiveWord_t& w, uint8_t destination, uint8_t source) noexcept
{
    w.set8 (presetSlotOpcode, uint8_t (PresetSlotSub::presetSwap), destination);
    w.valueHigh = source;
}
} // namespace LiveWords
