// The edits held while the pedal is late, without HID: what is held for a sequence of edits,
// what goes for them, what the log says, and when the owner is asked to send them.
#include "link/HeldEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
/** Two parameters in turn, values from i: no two in a row merge. */
uint32_t unmergedEdit (uint32_t i) { return 0x00000015u | ((i % 2) << 8) | ((i & 0x7F) << 16); }

constexpr uint32_t engineExchange = 0x00000128u;

/** What goes for what is held, in order: words, and -1 - c for chunk c of the record. */
std::vector<int64_t> whatGoes (HeldEdits& held, HeldEdits::Record* recordSent = nullptr)
{
    std::vector<int64_t> out;
    for (int i = 0; i < 1000; ++i)
    {
        const auto next = held.next();
        if (next.what == HeldEdits::Next::What::nothing)
            break;
        if (next.what == HeldEdits::Next::What::chunk)
        {
            out.push_back (-1 - next.chunk);
            if (recordSent != nullptr)
                *recordSent = next.record;
            held.chunkWent();
        }
        else
        {
            out.push_back (next.word);
            held.takeWord();
        }
    }
    return out;
}
} // namespace

// Which words are held and merged, when the editor's record stands for them, and what the log
// line counts: a drag's values of one parameter merge, an engine exchange never does, a preset
// slot word is never held, the edit that turns the words into the record is counted with them.
TEST (HeldEdits, WhatIsHeldForASequenceOfEdits)
{
    HeldEdits::Record editorRecord {};
    editorRecord.fill (0x33);

    struct Case
    {
        const char* name;
        std::vector<uint32_t> edits;
        bool recordWired;
        std::vector<HeldEdits::Kept> kept;   // empty: not checked edit by edit
        std::vector<int64_t> goes;           // empty with `chunks`: the record's chunks first
        bool chunks;
        const char* text;
    };
    std::vector<uint32_t> thirtyThree, forty;
    for (uint32_t i = 0; i < 33; ++i)
        thirtyThree.push_back (unmergedEdit (i));
    for (uint32_t i = 0; i < 40; ++i)
        forty.push_back (unmergedEdit (i));

    using K = HeldEdits::Kept;
    const std::vector<Case> cases = {
        { "a drag merges", { 0x00010113, 0x00020113, 0x00030113 }, true, { K::first, K::held, K::held },
          { 0x00030113 }, false, "1 held edit(s)" },
        { "two sub-indexes are two parameters", { 0x00100115, 0x00200015 }, true, {}, { 0x00100115, 0x00200015 },
          false, "2 held edit(s)" },
        { "two engine exchanges in a row stay two", { 0x00280115, engineExchange, engineExchange, 0x00320115 }, true,
          {}, { 0x00280115, engineExchange, engineExchange, 0x00320115 }, false, "4 held edit(s)" },
        { "a preset slot word is never held", { 0x00010113, 0x0205012A }, true, { K::first, K::slotWord },
          { 0x00010113 }, false, "1 held edit(s)" },
        { "the 33rd edit turns the words into the record and is counted", thirtyThree, true, {}, { -1, -2, -3 },
          true, "33 held edit(s)" },
        { "edits after the record go behind it", forty, true, {},
          { -1, -2, -3, unmergedEdit (33), unmergedEdit (34), unmergedEdit (35), unmergedEdit (36), unmergedEdit (37),
            unmergedEdit (38), unmergedEdit (39) },
          true, "40 held edit(s)" },
        { "without the editor's record the words stay bounded", forty, false, {},
          std::vector<int64_t> (thirtyThree.begin(), thirtyThree.end() - 1), false, "32 held edit(s)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeldEdits held;
        std::vector<K> kept;
        for (const auto w : c.edits)
        {
            EXPECT_LE (held.heldWords(), HeldEdits::maxWords);
            kept.push_back (held.keepWord (w, c.recordWired && held.wantsRecord() ? &editorRecord : nullptr));
        }
        if (! c.kept.empty())
            EXPECT_EQ (kept, c.kept);
        if (! c.recordWired && c.edits.size() > HeldEdits::maxWords)
            EXPECT_EQ (kept.back(), K::overBound);
        EXPECT_EQ (held.text(), juce::String (c.text));

        HeldEdits::Record sent {};
        EXPECT_EQ (whatGoes (held, &sent), c.goes);
        if (c.chunks)
            EXPECT_EQ (sent, editorRecord);
        EXPECT_FALSE (held.any());
        EXPECT_EQ (held.wentText(), juce::String ("The held edits were"));
    }
}

// A preset sent whole and held, with edits behind it; voided, what was held is named once and a
// send in progress can tell (the count of voidings moves).
TEST (HeldEdits, AHeldPresetAndWhatTheLogSays)
{
    HeldEdits::Record preset {};
    preset.fill (0x44);
    HeldEdits held;
    held.keepPreset (preset.data());
    EXPECT_EQ (held.text(), juce::String ("The held preset"));
    EXPECT_EQ (held.keepWord (0x00010113, nullptr), HeldEdits::Kept::held);
    EXPECT_EQ (held.text(), juce::String ("The held preset and 1 edit(s)"));

    const auto before = held.voidings();
    EXPECT_EQ (held.clear(), juce::String ("The held preset and 1 edit(s)"));
    EXPECT_EQ (held.voidings(), before + 1);
    EXPECT_EQ (held.clear(), juce::String());
    EXPECT_EQ (held.voidings(), before + 1) << "nothing held, nothing void";

    held.keepPreset (preset.data());
    held.keepWord (0x00010113, nullptr);
    EXPECT_EQ (whatGoes (held), (std::vector<int64_t> { -1, -2, -3, 0x00010113 }));
    EXPECT_EQ (held.wentText(), juce::String ("The held preset and edits were"));
}

// The record that stands for many edits is the pedal's edit buffer as the edits sent in step would
// leave it: on firmware without the input pad word the pedal keeps its own pad, whichever way it
// learnt it; with the word (1.6.0 on) the editor's value is what the word sent.
TEST (HeldEdits, TheRecordKeepsThePedalsOwnValueOfAFieldWithoutAWord)
{
    constexpr auto pad = HeldEdits::inputPadByte;
    HeldEdits::Record pedalRecord {};
    pedalRecord[pad] = 2;
    HeldEdits::Record editor {};
    editor.fill (0x11);
    editor[pad] = 7;   // changed in the editor, no word sent

    struct Case
    {
        const char* name;
        int minor;
        std::function<void (HeldEdits&)> learn;
        uint8_t padSent;
    };
    const Case cases[] = {
        { "old firmware, the preset picked (flag 1)", 5, [&] (HeldEdits& h) { h.notePresetRead (4, 1, pedalRecord.data()); }, 2 },
        { "old firmware, a preset sent whole", 5, [&] (HeldEdits& h) { h.notePedalRecord (pedalRecord.data()); }, 2 },
        { "old firmware, the pedal switched and its preset read", 5, [&] (HeldEdits& h) {
              h.notePedalRecord (editor.data());
              h.notePedalSwitched (9);
              h.notePresetRead (8, 0, editor.data());   // another preset, only read: says nothing
              h.notePresetRead (9, 0, pedalRecord.data());
          }, 2 },
        { "old firmware, the pedal's own control", 5, [&] (HeldEdits& h) {
              h.notePresetRead (4, 1, editor.data());
              h.notePedalInputPad (4);
          }, 4 },
        { "old firmware, nothing known: the editor's", 5, [&] (HeldEdits&) {}, 7 },
        { "firmware with the word", 6, [&] (HeldEdits& h) { h.notePresetRead (4, 1, pedalRecord.data()); }, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeldEdits held;
        held.noteFirmware (1, c.minor, 4);
        c.learn (held);
        for (uint32_t i = 0; i <= HeldEdits::maxWords; ++i)
            held.keepWord (unmergedEdit (i), held.wantsRecord() ? &editor : nullptr);
        HeldEdits::Record sent {};
        whatGoes (held, &sent);
        auto expected = editor;
        expected[pad] = c.padSent;
        EXPECT_EQ (sent, expected);
    }
}

// The owner is told the link is back for held edits and for a caller waiting without any; the live
// read asks it again behind an unanswered probe, for either, once an interval at most.
TEST (HeldEdits, WhenTheOwnerIsAskedToSend)
{
    struct Case
    {
        const char* name;
        bool edits;
        bool waiting;
        bool woken;
    };
    for (const auto& c : { Case { "held edits", true, false, true }, Case { "a waiting read, no edit", false, true, true },
                           Case { "both", true, true, true }, Case { "neither", false, false, false } })
    {
        SCOPED_TRACE (c.name);
        HeldEdits held;
        if (c.edits)
            held.keepWord (0x00010113, nullptr);
        if (c.waiting)
            held.wantInStep();

        EXPECT_FALSE (held.askAgain (5000, true, false, 1000)) << "in step";
        EXPECT_FALSE (held.askAgain (5000, false, true, 1000)) << "the probe still on its way";
        EXPECT_EQ (held.askAgain (5000, false, false, 1000), c.woken);
        EXPECT_FALSE (held.askAgain (5500, false, false, 1000)) << "within the interval";
        EXPECT_EQ (held.askAgain (6000, false, false, 1000), c.woken);

        EXPECT_EQ (held.takeWake(), c.woken);
        EXPECT_EQ (held.takeWake(), c.edits) << "the wait is spent; held edits still want to go";
    }
}
