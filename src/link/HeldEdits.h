#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/**
    The edits the link holds while the pedal is late with an answer, and what
    goes to the pedal for them once it answers again.

    Live words are held in their order; a word that repeats the parameter
    (opcode and sub-index) of the word held just before it replaces that one
    (the pedal ends where it would have), but an engine exchange, a toggle, is
    never merged, and a word copying or exchanging preset slots is never held
    (its caller is told at once). At most maxWords words are held: the next
    edit turns them into the editor's whole record, held as one edit-buffer
    write that goes before the words held after it. Without the editor's
    record the words beyond the bound are not held (the edit is refused).

    An edit-buffer write the link cannot send yet (a preset sent whole) is held
    in place of what was held before it. The held record goes as the pedal
    would hold it had every edit gone as a word: a field the pedal's firmware
    has no word for (the input pad below 1.6.0) keeps the pedal's own value.

    Held edits belong to the edit buffer they were made on: clear() voids them
    and says how the log names what was void. The texts are the log's.

    Plain code without locks, HID or clock: the link guards it and passes the time.
*/
class HeldEdits
{
public:
    using Record = std::array<uint8_t, 96>;

    /** Words held at most; beyond them the editor's record goes instead. */
    static constexpr size_t maxWords = 32;
    /** The record byte of the input pad, which firmware below 1.6.0 has no word for. */
    static constexpr size_t inputPadByte = 53;

    enum class Kept
    {
        first,      // held, the first edit held
        held,       // held behind others
        slotWord,   // a preset slot word: never held
        overBound   // no room and no record to stand for the words: not held
    };

    /** The next edit needs the editor's record (maxWords words are held). */
    bool wantsRecord() const { return words.size() >= maxWords; }
    /** Holds an edit; record is the editor's record with this edit in it (used when wantsRecord). */
    Kept keepWord (uint32_t word, const Record* record);
    /** Holds an edit-buffer write of a preset sent whole, in place of what was held. */
    void keepPreset (const uint8_t* record96);

    bool any() const { return recordHeld || ! words.empty(); }
    size_t heldWords() const { return words.size(); }
    bool editBufferHeld() const { return recordHeld; }
    /** Edits not held for want of room since what is held began (the first one is told). */
    size_t refusedEdits() const { return refused; }

    /** What goes next: a chunk (0..2) of the held record, a held word, or nothing. */
    struct Next
    {
        enum class What { nothing, chunk, word } what = What::nothing;
        int chunk = 0;
        Record record {};
        uint32_t word = 0;
    };
    Next next() const;
    /** The chunk next() named was acknowledged: the record is gone after its third. */
    void chunkWent();
    /** The word next() named goes now; putBack when it could not be written. */
    void takeWord();
    void putBack (uint32_t word);

    /** What is held, as the log says it ("2 held edit(s)", "The held preset"); empty when nothing is. */
    juce::String text() const;
    /** Forgets what is held (void or lost); returns text() as it was. */
    juce::String clear();
    /** Counts the times what was held became void: a send in progress stops when it changes. */
    uint64_t voidings() const { return voided; }
    /** All that was held went: the start of the log's line ("The held edits were"); the counts start again. */
    juce::String wentText();

    /** A caller waits for the link to be back in step (a request the stall held back). */
    void wantInStep() { inStepWanted = true; }
    /** Held edits or a waiting caller: whether the owner should be told the link is back; clears the wait. */
    bool takeWake();
    /**
        The live read's rule: held edits or a waiting caller behind a probe that went unanswered
        (not on its way any more) ask the owner again, once every intervalMs at most.
    */
    bool askAgain (double nowMs, bool inStep, bool probeOnItsWay, double intervalMs);

    // ---- the pedal's own values of the fields it has no word for -------------------------------
    /** The identify reply told the firmware (application mode). */
    void noteFirmware (int major, int minor, int patch);
    /** The pedal's edit buffer holds this record now (or will, once what is held went). */
    void notePedalRecord (const uint8_t* record96);
    /** A preset read: flag 1 selects it; the one the pedal switched to is its edit buffer too. */
    void notePresetRead (int preset, int flag, const uint8_t* record96);
    /** The pedal's edit buffer took this preset's stored record (-1: a record the link does not know). */
    void notePedalSwitched (int preset);
    /** The pedal reported its input pad changed (its own control). */
    void notePedalInputPad (uint8_t value);
    /** Another pedal may be connected next. */
    void forgetPedal();

private:
    std::vector<uint32_t> words;   // oldest first
    bool recordHeld = false;       // an edit-buffer write goes before the words ...
    Record record {};              // ... of this record,
    int recordChunks = 0;          // of which this many chunks went
    bool presetHeld = false;       // a preset sent whole is among what is held
    size_t edits = 0;              // the edits held since the stall began (for the line when they went)
    size_t recordEdits = 0;        // the edits the held record stands for
    size_t refused = 0;
    uint64_t voided = 0;
    bool inStepWanted = false;
    double lastAskedAgainMs = -1.0e12;

    bool padWordMissing = false;           // the firmware has no input pad word
    std::optional<uint8_t> pedalInputPad;  // the pedal's own input pad, when known
    int switchedTo = -1;                   // the preset the pedal switched to, its record not read yet
};
