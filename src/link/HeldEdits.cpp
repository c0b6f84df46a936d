#include "link/HeldEdits.h"

#include "editor/FirmwareVersion.h"

#include <cstring>

namespace
{
/** A word copying or exchanging preset slots: confirmed by its caller, now or never. */
bool isSlotWord (uint32_t word) { return (word & 0xFF) == 0x2A; }
/** The engine exchange: a toggle, whose effect depends on every word before and after it. */
bool isToggleWord (uint32_t word) { return (word & 0xFF) == 0x28; }
} // namespace

HeldEdits::Kept HeldEdits::keepWord (uint32_t word, const Record* editorRecord)
{
    if (isSlotWord (word))
        return Kept::slotWord;

    const bool asRecord = wantsRecord() && editorRecord != nullptr;
    if (wantsRecord() && ! asRecord)
    {
        ++refused;
        return Kept::overBound;
    }

    const bool first = ! any();
    ++edits;
    if (asRecord)
    {
        // many edits: the editor's record goes as one edit-buffer write in place of their history,
        // this edit included
        recordEdits += words.size() + 1;
        words.clear();
        record = *editorRecord;
        if (padWordMissing && pedalInputPad.has_value())
            record[inputPadByte] = *pedalInputPad;   // in step no word would have changed it
        recordHeld = true;
        recordChunks = 0;
    }
    // a new value of the parameter (opcode and sub-index) of the word held just before it replaces that
    // one: the pedal ends where it would have; a toggle is never merged
    else if (! words.empty() && ! isToggleWord (word) && (words.back() & 0xFFFF) == (word & 0xFFFF))
        words.back() = word;
    else
        words.push_back (word);
    return first ? Kept::first : Kept::held;
}

void HeldEdits::keepPreset (const uint8_t* record96)
{
    std::memcpy (record.data(), record96, record.size());
    recordHeld = true;
    recordChunks = 0;
    presetHeld = true;
    notePedalRecord (record96);
}

HeldEdits::Next HeldEdits::next() const
{
    Next n;
    if (recordHeld)
    {
        n.what = Next::What::chunk;
        n.chunk = recordChunks;
        n.record = record;
    }
    else if (! words.empty())
    {
        n.what = Next::What::word;
        n.word = words.front();
    }
    return n;
}

void HeldEdits::chunkWent()
{
    if (recordHeld && ++recordChunks == 3)
        recordHeld = false;
}

void HeldEdits::takeWord()
{
    if (! words.empty())
        words.erase (words.begin());
}

void HeldEdits::putBack (uint32_t word) { words.insert (words.begin(), word); }

juce::String HeldEdits::text() const
{
    const size_t count = words.size() + (recordHeld ? recordEdits : 0);
    if (recordHeld && presetHeld)
        return count > 0 ? "The held preset and " + juce::String ((int) count) + " edit(s)" : juce::String ("The held preset");
    return count > 0 ? juce::String ((int) count) + " held edit(s)" : juce::String();
}

juce::String HeldEdits::clear()
{
    auto was = text();
    if (any())
        ++voided;
    words.clear();
    recordHeld = false;
    recordChunks = 0;
    presetHeld = false;
    edits = 0;
    recordEdits = 0;
    refused = 0;
    return was;
}

juce::String HeldEdits::wentText()
{
    const juce::String what = presetHeld ? (edits > 0 ? "The held preset and edits were" : "The held preset was")
                                         : "The held edits were";
    presetHeld = false;
    edits = 0;
    recordEdits = 0;
    refused = 0;
    return what;
}

bool HeldEdits::takeWake()
{
    const bool wanted = any() || inStepWanted;
    inStepWanted = false;
    return wanted;
}

bool HeldEdits::askAgain (double nowMs, bool inStep, bool probeOnItsWay, double intervalMs)
{
    if (! (any() || inStepWanted) || inStep || probeOnItsWay || nowMs - lastAskedAgainMs < intervalMs)
        return false;
    lastAskedAgainMs = nowMs;
    return true;
}

void HeldEdits::noteFirmware (int major, int minor, int patch)
{
    padWordMissing = ! FirmwareVersion { major, minor, patch }.isAtLeast (FirmwareVersion::inputPadRequired());
}

void HeldEdits::notePedalRecord (const uint8_t* record96)
{
    pedalInputPad = record96[inputPadByte];
    switchedTo = -1;
}

void HeldEdits::notePresetRead (int preset, int flag, const uint8_t* record96)
{
    if (flag == 1 || preset == switchedTo)
        notePedalRecord (record96);
}

void HeldEdits::notePedalSwitched (int preset)
{
    pedalInputPad.reset();
    switchedTo = preset;
}

void HeldEdits::notePedalInputPad (uint8_t value) { pedalInputPad = value; }

void HeldEdits::forgetPedal()
{
    padWordMissing = false;
    pedalInputPad.reset();
    switchedTo = -1;
    lastAskedAgainMs = -1.0e12;
}
