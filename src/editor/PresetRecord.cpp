/*
 * Reads and changes a preset record in place, so that bit fields, engine blocks and title bytes
 * are each handled by one rule. Switch fields go through get and set, which work on a whole 32-bit
 * word by value; parameters and the engine swap go through byte offsets into the packed layout.
 * The engine argument selects DSP-Y for any nonzero value. The caller owns the record. writeTime
 * depends on the algorithm id and tempo unit already stored, so those have to be set before it.
 */
#include "editor/PresetRecord.h"

#include "editor/AlgorithmCatalogue.h"
#include "editor/TempoTables.h"

#include <cstring>

namespace PresetRecord
{
namespace
{
    // The record is packed (it maps byte buffers of any alignment), so its
    // multi-byte fields are read and written by value, never through references.
    void storeWord (Parameters_t& p, SwitchWord w, uint32_t value) noexcept
    {
        switch (w)
        {
            case SwitchWord::A: p.switches_A = value; break;
            case SwitchWord::B: p.switches_B = value; break;
            case SwitchWord::C: p.switches_C = value; break;
        }
    }

    uint32_t wordOf (const Parameters_t& p, SwitchWord w) noexcept
    {
        return w == SwitchWord::A ? p.switches_A : (w == SwitchWord::B ? p.switches_B : p.switches_C);
    }

    // Start of the engine's 20-byte block; the parameters begin 8 bytes into it.
    constexpr size_t engineBlockOffset (int engine) noexcept { return engine != 0 ? 32 : 12; }

    // count may be at most 32, the size of temp. The first range is saved before the second
    // overwrites it.
    void swapBytes (uint8_t* b, size_t first, size_t second, size_t count) noexcept
    {
        uint8_t temp[32];
        std::memcpy (temp, b + first, count);
        std::memmove (b + first, b + second, count);
        std::memcpy (b + second, temp, count);
    }
}

uint32_t get (const Parameters_t& p, BitField field) noexcept
{
    return (wordOf (p, field.word) & field.mask()) >> field.shift;
}

void set (Parameters_t& p, BitField field, uint32_t value) noexcept
{
    const uint32_t word = wordOf (p, field.word);
    // Clears the field, then merges the new bits. For tempoSubdivision (1) the mask is 0x00F00000,
    // so a value of 17 is stored as 1 and bits 24 and up stay as they were.
    storeWord (p, field.word, (word & ~field.mask()) | ((value << field.shift) & field.mask()));
}

uint8_t* bytes (Parameters_t& p) noexcept { return reinterpret_cast<uint8_t*> (&p); }
const uint8_t* bytes (const Parameters_t& p) noexcept { return reinterpret_cast<const uint8_t*> (&p); }

uint8_t* parameter (Parameters_t& p, int engine, int slot) noexcept
{
    if (slot < 1 || slot > 8)
        return nullptr;
    // DSP-X slot 1 lies at 12 + 8 + 0 = 20, DSP-Y slot 8 at 32 + 8 + 7 = 47. The pointer leads
    // into p, so writing through it changes the record.
    return bytes (p) + engineBlockOffset (engine) + 8 + size_t (slot - 1);
}

uint8_t getParameter (const Parameters_t& p, int engine, int slot) noexcept
{
    // A refused slot reads as 0, which a caller can't tell from a stored 0.
    if (slot < 1 || slot > 8)
        return 0;
    return bytes (p)[engineBlockOffset (engine) + 8 + size_t (slot - 1)];
}

// The mask keeps the index inside the 16 bytes; k = 3 uses elements 6 and 7.
uint8_t& heel (Parameters_t& p, int k) noexcept { return p.expressionHeelToe[2 * (k & 7)]; }
uint8_t& toe (Parameters_t& p, int k) noexcept  { return p.expressionHeelToe[2 * (k & 7) + 1]; }

uint8_t& algorithmId (Parameters_t& p, int engine) noexcept { return engine != 0 ? p.algoId_Y : p.algoId_X; }
uint16_t getDelayTime (const Parameters_t& p, int engine) noexcept  { return engine != 0 ? p.Tdly_Y : p.Tdly_X; }
uint16_t getReverbTime (const Parameters_t& p, int engine) noexcept { return engine != 0 ? p.Trvb_Y : p.Trvb_X; }

void setDelayTime (Parameters_t& p, int engine, uint16_t ms) noexcept
{
    if (engine != 0) p.Tdly_Y = ms; else p.Tdly_X = ms;
}

void setReverbTime (Parameters_t& p, int engine, uint16_t ms) noexcept
{
    if (engine != 0) p.Trvb_Y = ms; else p.Trvb_X = ms;
}

Parameters_t startupRecord() noexcept
{
    Parameters_t p;
    // The record has no member initialisers, so this is what gives the reserved bytes and the rest
    // of the title a defined value.
    std::memset (&p, 0, sizeof (p));
    writeStartupTitle (p);
    return p;
}

void writeStartupTitle (Parameters_t& p) noexcept
{
    // Copies the eight letters without a terminator and leaves the last six title bytes alone. The
    // text ends after them only if byte 90 is already zero, as startupRecord arranges.
    std::memcpy (p.title_char, "Untitled", 8);
}

void swapEngines (Parameters_t& p) noexcept
{
    p.switches_A = (p.switches_A >> 16) | (p.switches_A << 16);

    const uint32_t b = p.switches_B;
    // Exchanges the two bytes within each half, so targets change engine but stay with their
    // pedal: 0x11223344 becomes 0x22114433.
    p.switches_B = ((b & 0x00FF00FFu) << 8) | ((b & 0xFF00FF00u) >> 8);

    const uint8_t idX = p.algoId_X;
    p.algoId_X = p.algoId_Y;
    p.algoId_Y = idX;

    auto* raw = bytes (p);
    swapBytes (raw, 12, 32, 16);   // times, the two uninterpreted bytes, wet, dry, Param1..Param8
    swapBytes (raw, 28, 48, 4);    // dynamics values
}

void changeAlgorithm (Parameters_t& p, int engine, uint8_t id) noexcept
{
    algorithmId (p, engine) = id;
    const auto defaults = AlgorithmCatalogue::defaultParameters (id);
    // Slots run from 1 and the defaults from 0. parameter can't return nullptr for 1..8, so the
    // result is used directly. The engine's times, mix and dynamics keep their values.
    for (int slot = 1; slot <= 8; ++slot)
        *parameter (p, engine, slot) = defaults[size_t (slot - 1)];
}

uint32_t toggleRampSlot (Parameters_t& p, int engine, int slot) noexcept
{
    const auto field = rampSlot (engine);
    const uint32_t n = get (p, field);
    // Masked before the comparison, so that the value compared is also the value stored.
    const uint32_t s = uint32_t (slot) & 0x0F;
    const uint32_t next = (n != noRampSlot && n == s) ? noRampSlot : s;
    set (p, field, next);
    return next;
}

juce::String volumeTrimText (int code)
{
    return juce::String (trimLevelDb (code)) + " dB";
}

juce::String inputPadText (int code)
{
    // The code counts decibels of attenuation, hence the sign: 4 gives "-4 dB".
    return (code == 0 ? juce::String ("0") : juce::String (-code)) + " dB";
}

uint16_t delayTimeFromIndex (int timeIndex, bool tempoUnitIsBpm) noexcept
{
    // The BPM index goes straight into the table, so it must already be in range; the millisecond
    // index is limited below, where index 0 gives 30 ms.
    if (tempoUnitIsBpm)
        return TempoTables::BpmIdxToMsLUT[timeIndex];
    return uint16_t (juce::jlimit (0, TempoTables::maxMsIndex, timeIndex) + 30);
}

void writeTime (Parameters_t& p, int engine, int value) noexcept
{
    // The stored id decides what value means, so after an algorithm change the new id must be in
    // the record first.
    if (AlgorithmCatalogue::usesDelayTime (algorithmId (p, engine)))
        setDelayTime (p, engine, delayTimeFromIndex (value, get (p, tempoUnit (engine)) != 0));
    else
        setReverbTime (p, engine, uint16_t (juce::jlimit (0, 0xFFFF, value)));
}

juce::String decodeTitleBytes (const uint8_t* raw, int numBytes)
{
    juce::String text;
    if (raw == nullptr)
        return text;
    // Characters from U+0080 to U+00FF take two bytes in UTF-8, so 14 characters need up to 28.
    text.preallocateBytes (size_t (titleLength) * 2);
    // The length test comes before the read, so no byte past numBytes is touched.
    for (int i = 0; i < juce::jmin (numBytes, titleLength) && raw[i] != 0; ++i)
        text += juce::String::charToString (static_cast<juce::juce_wchar> (raw[i]));
    return text;
}

juce::String titleText (const Parameters_t& p)
{
    return decodeTitleBytes (p.title_char, titleLength);
}

std::array<uint8_t, titleLength> encodeTitle (const juce::String& text, uint8_t pad)
{
    std::array<uint8_t, titleLength> out;
    // Filling first pads short titles: "Lead" gets ten pad bytes after its four letters.
    out.fill (pad);
    auto c = text.getCharPointer();
    // The pointer steps by character, not by byte, so an accented letter takes one title byte.
    // Higher code points lose their upper bits: U+0141 is stored as 0x41.
    for (int i = 0; i < titleLength && ! c.isEmpty(); ++i, ++c)
        out[size_t (i)] = static_cast<uint8_t> (static_cast<uint32_t> (*c) & 0xFFu);
    return out;
}

void setTitle (Parameters_t& p, const juce::String& text, uint8_t pad)
{
    const auto encoded = encodeTitle (text, pad);
    // Replaces all 14 bytes, so nothing of a longer old title remains.
    std::memcpy (p.title_char, encoded.data(), encoded.size());
}
} // namespace PresetRecord
