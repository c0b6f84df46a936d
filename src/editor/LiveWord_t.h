#pragma once

#include <cstdint>

// The 4-byte word that tells the pedal about one edit of the current patch:
// opcode, sub-index, value low byte, value high byte. Words with an 8-bit value
// write bytes 0..2 only; byte 3 keeps what the previous word left there (the
// pedal tolerates the stale byte). The 16-bit time words and the preset copy
// and swap words write byte 3 as well.
struct LiveWord_t
{
    uint8_t opcode = 0;
    uint8_t subIndex = 0;
    uint8_t valueLow = 0;
    uint8_t valueHigh = 0;

    // As handed to the USB controller: byte 0 is the lowest byte.
    uint32_t toUInt32() const noexcept
    {
        return uint32_t (opcode) | (uint32_t (subIndex) << 8) | (uint32_t (valueLow) << 16) | (uint32_t (valueHigh) << 24);
    }
    static LiveWord_t fromUInt32 (uint32_t w) noexcept
    {
        return { uint8_t (w), uint8_t (w >> 8), uint8_t (w >> 16), uint8_t (w >> 24) };
    }

    // bytes 0..2; byte 3 untouched
    void set8 (uint8_t op, uint8_t sub, uint8_t value) noexcept { opcode = op; subIndex = sub; valueLow = value; }
    // all four bytes, value little-endian
    void set16 (uint8_t op, uint8_t sub, uint16_t value) noexcept { set8 (op, sub, uint8_t (value)); valueHigh = uint8_t (value >> 8); }
};
static_assert (sizeof (LiveWord_t) == 4, "a live word is 4 bytes");

// Every word the program builds. engine: 0 DSP-X, 1 DSP-Y. Each builder fills
// the bytes its word uses in an existing word (the panel's own member).
namespace LiveWords
{
    // Per-engine groups; opcode = 0x13 + group for DSP-X, that + 8 for DSP-Y.
    enum class Group : uint8_t { algorithm = 0, time, mix, parameters, dynamics, tempo, expression1, expression2 };

    constexpr uint8_t engineOpcode (Group group, int engine) noexcept
    {
        return uint8_t (0x13 + uint8_t (group) + (engine != 0 ? 8 : 0));   // added, never OR-ed: 0x18 | 8 would stay 0x18
    }

    // preset-wide opcodes
    constexpr uint8_t crossoverOpcode = 0x23;
    constexpr uint8_t optionsOpcode = 0x24;
    constexpr uint8_t engageOpcode = 0x25;
    constexpr uint8_t rampOpcode = 0x26;
    constexpr uint8_t swapOpcode = 0x28;
    constexpr uint8_t connectedOpcode = 0x29;
    constexpr uint8_t presetSlotOpcode = 0x2A;

    // sub-indexes
    enum class MixSub : uint8_t { wet = 0, dry = 1 };
    enum class TimeSub : uint8_t { coarsePosition = 0, fineIndex = 1 };
    enum class DynamicsSub : uint8_t { dynamicsOn = 0, dynamicsMode, attack, release, threshold, intensity };
    enum class TempoSub : uint8_t { tempoMode = 0, tempoSubdivision, tempoUnit, tempoChange };
    enum class ExpressionSub : uint8_t { firstTarget = 0, firstHeel, firstToe, secondTarget, secondHeel, secondToe };
    enum class CrossoverSub : uint8_t { crossoverOn = 0, crossoverMode, crossoverFrequency };
    enum class OptionsSub : uint8_t { routing = 0, volumeTrim, bypassTrails, spillover, trailsX, trailsY, inputPad };
    enum class PresetSlotSub : uint8_t { presetWritten = 0, presetCopy = 1, presetSwap = 2 };

    void algorithmChange (LiveWord_t& w, int engine, uint8_t algorithmId) noexcept;     // value 0
    void time (LiveWord_t& w, int engine, TimeSub sub, uint16_t value) noexcept;       // 16 bits
    void mix (LiveWord_t& w, int engine, MixSub sub, uint8_t value) noexcept;
    void parameter (LiveWord_t& w, int engine, int slotIndex, uint8_t value) noexcept; // slot 0..7
    void dynamicsField (LiveWord_t& w, int engine, DynamicsSub sub, uint8_t value) noexcept;
    void tempoField (LiveWord_t& w, int engine, TempoSub sub, uint8_t value) noexcept;
    // pedal 0 = EXP-1, 1 = EXP-2
    void expression (LiveWord_t& w, int pedal, int engine, ExpressionSub sub, uint8_t value) noexcept;
    void crossover (LiveWord_t& w, CrossoverSub sub, uint8_t value) noexcept;
    void option (LiveWord_t& w, OptionsSub sub, uint8_t value) noexcept;
    void volumeTrimCode (LiveWord_t& w, int code) noexcept;   // carries 6 - code
    void engage (LiveWord_t& w, int engine, bool on) noexcept;
    void rampSlot (LiveWord_t& w, int engine, uint8_t nibble) noexcept;   // 0..7, 15 none
    void swapEngines (LiveWord_t& w) noexcept;          // 28 01 00
    void connected (LiveWord_t& w) noexcept;            // 29 01 00
    void presetWritten (LiveWord_t& w, uint8_t slot) noexcept;                    // 2A 00 i
    void presetCopy (LiveWord_t& w, uint8_t destination, uint8_t source) noexcept; // 2A 01 d s
    void presetSwap (LiveWord_t& w, uint8_t destination, uint8_t source) noexcept; // 2A 02 d s
}
