#pragma once

#include "editor/Parameters_t.h"

#include <array>
#include <juce_core/juce_core.h>

// The rules that every panel applies to a preset record: bit-field access, the
// engine swap, the algorithm change, the auto-ramp toggle, the trim and pad
// codings, the time fields and the title bytes. Engine 0 is DSP-X, 1 is DSP-Y.
namespace PresetRecord
{
    constexpr int dspX = 0;
    constexpr int dspY = 1;
    constexpr int titleLength = 14;
    constexpr uint32_t noRampSlot = 15;

    // ---------------------------------------------------------------- bit fields
    enum class SwitchWord : uint8_t { A, B, C };

    struct BitField
    {
        SwitchWord word;
        uint8_t shift;
        uint8_t width;

        constexpr uint32_t mask() const noexcept { return (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << shift; }
    };

    constexpr uint8_t engineShift (int engine) noexcept { return engine != 0 ? 16 : 0; }

    // switches_A, per engine (DSP-Y at DSP-X's bit + 16)
    constexpr BitField engineOn (int engine)         noexcept { return { SwitchWord::A, uint8_t (0 + engineShift (engine)), 1 }; }
    constexpr BitField tempoUnit (int engine)        noexcept { return { SwitchWord::A, uint8_t (1 + engineShift (engine)), 1 }; }
    constexpr BitField tempoMode (int engine)        noexcept { return { SwitchWord::A, uint8_t (2 + engineShift (engine)), 1 }; }
    constexpr BitField tempoChange (int engine)      noexcept { return { SwitchWord::A, uint8_t (3 + engineShift (engine)), 1 }; }
    constexpr BitField tempoSubdivision (int engine) noexcept { return { SwitchWord::A, uint8_t (4 + engineShift (engine)), 4 }; }
    constexpr BitField dynamicsOn (int engine)       noexcept { return { SwitchWord::A, uint8_t (8 + engineShift (engine)), 1 }; }
    constexpr BitField dynamicsMode (int engine)     noexcept { return { SwitchWord::A, uint8_t (9 + engineShift (engine)), 2 }; }

    // switches_B: assignment k (0..7) = EXP-1 X1, X2, Y1, Y2, EXP-2 X1, X2, Y1, Y2
    constexpr BitField expressionTarget (int k) noexcept { return { SwitchWord::B, uint8_t (4 * (k & 7)), 4 }; }
    // assignment k of an engine on a pedal (0 EXP-1, 1 EXP-2), second = X2 / Y2
    constexpr int expressionAssignment (int pedal, int engine, bool second) noexcept
    {
        return (pedal != 0 ? 4 : 0) + (engine != 0 ? 2 : 0) + (second ? 1 : 0);
    }

    // switches_C, preset-wide
    constexpr BitField routing        { SwitchWord::C, 0, 2 };
    constexpr BitField trailsX        { SwitchWord::C, 2, 1 };
    constexpr BitField trailsY        { SwitchWord::C, 3, 1 };
    constexpr BitField bypassTrails   { SwitchWord::C, 4, 1 };
    constexpr BitField spillover      { SwitchWord::C, 5, 3 };
    constexpr BitField volumeTrimCode { SwitchWord::C, 8, 4 };
    constexpr BitField crossoverOn    { SwitchWord::C, 12, 1 };
    constexpr BitField crossoverMode  { SwitchWord::C, 13, 1 };
    constexpr BitField rampSlotX      { SwitchWord::C, 16, 4 };
    constexpr BitField rampSlotY      { SwitchWord::C, 24, 4 };
    constexpr BitField rampSlot (int engine) noexcept { return engine != 0 ? rampSlotY : rampSlotX; }
    constexpr BitField trails (int engine) noexcept   { return engine != 0 ? trailsY : trailsX; }

    uint32_t get (const Parameters_t& p, BitField field) noexcept;
    // Clears exactly the field's bits and stores value there; bits of value
    // beyond the field's width are dropped, so no neighbour is touched.
    void set (Parameters_t& p, BitField field, uint32_t value) noexcept;

    // ---------------------------------------------------------------- bytes
    uint8_t* bytes (Parameters_t& p) noexcept;
    const uint8_t* bytes (const Parameters_t& p) noexcept;

    // Param1 .. Param8 of an engine; slot 1..8 (other slots are refused: nullptr)
    uint8_t* parameter (Parameters_t& p, int engine, int slot) noexcept;
    uint8_t getParameter (const Parameters_t& p, int engine, int slot) noexcept;

    // heel and toe of assignment k (0..7): bytes 64 + 2k and 65 + 2k
    uint8_t& heel (Parameters_t& p, int k) noexcept;
    uint8_t& toe (Parameters_t& p, int k) noexcept;

    uint8_t& algorithmId (Parameters_t& p, int engine) noexcept;
    uint16_t getDelayTime (const Parameters_t& p, int engine) noexcept;   // Tdly
    uint16_t getReverbTime (const Parameters_t& p, int engine) noexcept;  // Trvb
    void setDelayTime (Parameters_t& p, int engine, uint16_t ms) noexcept;
    void setReverbTime (Parameters_t& p, int engine, uint16_t ms) noexcept;

    // ---------------------------------------------------------------- rules
    // The working copy at start-up: all zero, then "Untitled" in bytes 82..89.
    Parameters_t startupRecord() noexcept;
    void writeStartupTitle (Parameters_t& p) noexcept;

    // Exchanges DSP-X and DSP-Y: switches_A halves, switches_B bytes 0<->1 and
    // 2<->3, algorithm ids, bytes 12..27 <-> 32..47, bytes 28..31 <-> 48..51.
    // switches_C, bytes 52..79 and the title stay. Applying it twice restores
    // the record.
    void swapEngines (Parameters_t& p) noexcept;

    // Stores the algorithm id and copies its eight default parameter bytes into
    // Param1..Param8 of the engine (also when the same id is chosen again).
    void changeAlgorithm (Parameters_t& p, int engine, uint8_t algorithmId) noexcept;

    // The auto-ramp toggle of an engine's ramp nibble for slot 0..7: 15 -> slot,
    // slot -> 15, any other -> slot. Returns the new nibble.
    uint32_t toggleRampSlot (Parameters_t& p, int engine, int slot) noexcept;

    // Volume trim: code 0..6, level 3 - code dB; the pedal's own value is 6 - code.
    constexpr int trimLevelDb (int code) noexcept { return 3 - code; }
    constexpr int pedalTrimFromCode (int code) noexcept { return 6 - (code < 0 ? 0 : (code > 6 ? 6 : code)); }
    // A value reported by the pedal becomes code 6 - v; a value above 6 is taken as 6.
    constexpr uint32_t codeFromPedalTrim (int value) noexcept { return uint32_t (6 - (value < 0 ? 0 : (value > 6 ? 6 : value))); }
    juce::String volumeTrimText (int code);   // "3 dB", "0 dB", "-3 dB"
    juce::String inputPadText (int code);     // "0 dB", "-1 dB" .. "-9 dB"

    // Tdly from a time index: ms-index + 30 in milliseconds, BpmIdxToMsLUT in BPM.
    uint16_t delayTimeFromIndex (int timeIndex, bool tempoUnitIsBpm) noexcept;

    // Writes an engine's time as its algorithm uses it. A delay or Echo Chamber
    // takes value as its time index (ms-index or BPM-index by the engine's
    // tempoUnit) and stores Tdly in milliseconds; any other reverb stores value
    // as its reverb time in Trvb and leaves Tdly alone.
    void writeTime (Parameters_t& p, int engine, int value) noexcept;

    // ---------------------------------------------------------------- title
    // Title bytes as text: at most 14 bytes, ending at the first zero byte, each
    // byte one character U+0000..U+00FF (never decoded as UTF-8).
    juce::String decodeTitleBytes (const uint8_t* bytes, int numBytes);
    juce::String titleText (const Parameters_t& p);

    // A typed title: the low 8 bits of each character's code point, at most 14,
    // padded with `pad` (a blank, or 0 for files) to 14 bytes.
    std::array<uint8_t, titleLength> encodeTitle (const juce::String& text, uint8_t pad = 0x20);
    void setTitle (Parameters_t& p, const juce::String& text, uint8_t pad = 0x20);
}
