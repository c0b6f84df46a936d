#pragma once

#include "link/FenceRequest.h"
#include "link/HeldEdits.h"
#include "link/HidInterface.h"
#include "link/LinkFraming.h"
#include "link/OwedReplies.h"
#include "look/IdleProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/**
    The program's only path to the pedal: the open HID device, the one shared
    request/reply buffer, the bus signals of the live-read loop, the live-word
    retry counters and the progress bar of long transfers.

    Transactions exclude each other through a mutex held for their whole
    duration (two threads must never interleave frames in the one buffer).
    busFree and liveReadActive stay the live-read loop's signals: a transaction
    clears busFree and waits until no live read is inside its read call; the
    loop reads through readLiveReport().

    Results: 0 success, 1 refused / CRC failed on every try, -1 no device,
    short write or missing reply (identify: bytes read or -1; open: 0/-1/-2).

    Replies and the pedal's live events arrive in one input queue, in arrival
    order, and a reply names no request. Every report is told by its kind
    (ReportKind: an acknowledgement, a live event or a data reply, by length;
    a 12-byte report whose count byte says more follow is a cut reply; where
    the device pads every report to 64 bytes, by its length byte): events are
    kept, in order, for the live read (readLiveReport hands them out first);
    replies are placed among what the pedal owes (OwedReplies); anything else
    is dropped with a line on standard output.

    The pedal answers in order, and a request left unanswered puts the link out
    of step: its reply may still come, at any time, and looks like any later
    one. What it is owed is kept in that order, each debt with the reply it
    waits for (kind, length, check) and expiring longestReplyDelayMs after its
    request on the link's clock (the HID layer's millisecondCounter, virtual in
    tests), the clock every wait is bounded by too. A reply pays the oldest
    debt it can be; a reply awaited in step is its request's, whatever its
    bytes look like. A report that can be no debt's reply, or one spoilt (cut
    short, failing its check), pays nothing and puts the link out of step; the
    exchange that awaited it asks again at once (its own earlier sends' replies
    are as good an answer), and the next other request goes through a probe.

    Out of step, no request but an identify is sent: the next exchange sends one
    identify (the step probe), and the link is back in step when an identify
    reply has settled everything owed before it. An exchange that finds a probe
    on its way does not wait for it again: it takes what is queued and fails at
    once (-1), so a long stall costs one wait; a probe unanswered for a reply's
    time-out is asked again (its reply may be lost), at the cost of one short
    read. Identify replies are all alike: the ones that may still come are told
    by their bytes (surplus). An identify (the connect's) is always sent: a
    pedal that answers it now brings the link back in step, whatever was owed
    before. Opening the device again keeps what is owed (a reply on its way
    arrives on the new handle too) unless the old handle is dead (the pedal was
    gone, and with it what it owed and what it said it is).

    Live words while the link is out of step are kept and sent in their order
    once it is back in step, a few at a time; a word that repeats the parameter
    (opcode and sub-index) of the word kept just before it replaces that one
    (an engine exchange, a toggle, is never merged; a word copying or
    exchanging preset slots is never kept: its caller is told at once).
    Beyond maxKeptWords the words give way to the editor's whole record
    (editBufferRecord), kept as one edit-buffer write that goes before the
    words kept after it (HeldEdits keeps them and says what goes). Kept words belong to the edit buffer they were made
    on: a request that replaces it (an edit-buffer write, a preset read that
    selects a preset, the pedal switching presets) voids them, and an
    edit-buffer write the link cannot send yet is kept in their place. Calls
    made while edits are kept hold their caller keptCallLimitMs at most (a
    word sent alone keeps its four reads of 40 ms).
    onNotice tells the user when words are kept, sent late, voided or lost.
*/
class QZ_usbController : public juce::Component
{
public:
    QZ_usbController();
    explicit QZ_usbController (std::shared_ptr<HidInterface> hidInterface);
    ~QZ_usbController() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // ---- the HID library --------------------------------------------------
    int hidInit();
    int hidExit();
    HidInterface& getHid() { return *hid; }

    /** Opens the first pedal listed: 0, -1 none found (old handle kept), -2 open failed. */
    int open();

    /** Any thread; sets the bar under the message-manager lock (value rounded to 0.01). */
    void setProgress (double value, juce::String text, juce::Colour colour);
    /** The text the bar shows now (message thread, or under the message-manager lock). */
    juce::String getProgressText() const { return progressText; }

    // ---- application-mode commands ---------------------------------------
    int getPedalInfo();
    int getBootloaderInfo();
    int writeSettingsBlock (const uint8_t* block25);
    /** Flag 1 selects the preset on the pedal (its edit buffer with it), flag 0 only reads it. */
    int readPreset (int preset, uint8_t* out96, int flag);
    int writeAllPresets (const uint8_t* bank9216);
    /**
        Sends one live word. Returns 0 when the pedal acknowledged it (a reply
        of one byte or more; its content is not examined), 1 when it was kept
        for later (the link is out of step), -1 when no device is open, the
        write failed or was short, no acknowledgement came, a preset slot
        word could not be sent, or maxKeptWords words are kept and nothing
        (no editBufferRecord) can stand for more.
    */
    int sendLiveWord (uint32_t word);
    /**
        While the link is out of step a word is not written but kept (1 is
        returned) and goes out, in order, once the link is in step again: at
        most keptWordsPerCall words a call (sendLiveWord included), the rest
        after onWordsCanGo. 0 when none is left, 1 when some still wait.
    */
    int sendKeptLiveWords();
    static constexpr int keptWordsPerCall = 16;
    /** Words kept at most; beyond them the editor's record goes instead (without editBufferRecord: not kept, -1). */
    static constexpr size_t maxKeptWords = HeldEdits::maxWords;
    /** The longest a call sending kept words holds its caller (on the link's clock). */
    static constexpr int keptCallLimitMs = 100;
    size_t keptLiveWords() const;
    /** An edit-buffer write is kept (a preset sent, or the editor's record standing for many edits). */
    bool editBufferKept() const;

    /** Message thread: the editor's record as it stands now (96 bytes into out), every edit in it. */
    std::function<void (uint8_t* out96)> editBufferRecord;

    /** An earlier reply is still owed: requests other than live words fail at once until the pedal answers. */
    bool waitsForStep() const { return isOutOfStep(); }
    /** onWordsCanGo once the link is back in step, edits kept or not (a request the stall held back can go). */
    void callWhenInStep();

    /** Any thread, without the link's locks: a line the user should read (the log pane). */
    std::function<void (const juce::String&)> onNotice;
    /**
        Any thread: live words are kept and can go now, or a caller of callWhenInStep may go. Called
        outside the link's transactions (when the one that found it ends), so it may send at once.
    */
    std::function<void()> onWordsCanGo;

    /** A request unanswered this long is taken as never answered. */
    static constexpr int longestReplyDelayMs = 40000;

    /** The bulk read of the connect sequence: 288 chunks with flag 0 into bank, under one claim. */
    int readAllPresetChunks (uint8_t* bank9216);
    /** One preset written as three 0x07 chunks (the single-preset write). */
    int writePreset (int preset, const uint8_t* record96);
    /**
        The three 0x12 chunks of the edit buffer: 0, 1 refused, -1 failed, 2 kept
        for later (an earlier reply is still owed). Edits kept before it are void.
        When a chunk's acknowledgement is late (-1), the whole record is kept and
        goes again once the pedal answers.
    */
    int writeEditBuffer (const uint8_t* record96);
    /** Read global settings (0x02): 25 bytes into out. */
    int readGlobalSettings (uint8_t* out25);
    /** Read the 128-byte MIDI map (four 0x04 chunks). */
    int readMidiMap (uint8_t* out128);
    /** Write the 128-byte MIDI map (four 0x05 chunks). */
    int writeMidiMap (const uint8_t* map128);
    /** Reboot into the bootloader (0B 0C): the write's result, -1 without device. */
    int sendRebootRequest();
    /** Apply after a full bank write (0B 0D): the write's result, -1 without device. */
    int sendApplyRequest();

    // ---- bootloader commands ---------------------------------------------
    int bootStartSection (int section, int blockCount, int pageCount, int index);
    int bootWritePages (const uint8_t* data, int pageCount);
    int bootEndSection (int section, int blockCount, int index);
    int bootCheckStamp (int value);

    /** One boot-stamp request 0x01: 0 accepted (rule B), 1 refused, -1 short write/reply or no device. */
    int bootStamp (uint8_t versionByte, uint8_t patch);
    /** One phase-2 erase request 0x06: 0 accepted (rule B), 1 refused, -1 otherwise. */
    int bootErasePhase2 (int eraseCount);
    /** One phase-2 data packet 0x07 of image (see BootPacketPlan): 0, 1 closing packet refused, -1. */
    int bootWritePhase2Packet (int packetIndex, int blockNumber, const uint8_t* image, size_t dataOffset,
                               int dataLength, bool closing, int rows);
    /**
        Phase-2 read-back 0x08 of one row: 0 with the 64 reply bytes in out64, -1 otherwise. Given the row as
        written (expected64), a report other than it is no reply of this row while its own may still come.
    */
    int bootReadRow (int row, uint8_t* out64, const uint8_t* expected64 = nullptr);
    /**
        Leave the bootloader (0x09) / abort the update (0x0A): the write's result, -1 without device. A reply the
        bootloader may send to either is no later request's: the next request goes through a probe.
    */
    int bootLeave();
    int bootAbort();
    /**
        A caller found the pedal's replies in doubt (an update failed: an echo or read-back that differs, or a
        status, may have been another request's reply): the next request goes through a probe, as after Connect.
    */
    void doubtStep();

    // ---- the live-read loop's read --------------------------------------
    /**
        One live read as the loop makes it: only while busFree is 1, with
        liveReadActive set around the read and busFree tested again after
        setting it, so no transaction can start in between. Reads into buffer
        (never into ioBuffer). Live events that a transaction took off the
        queue come first, in order, without a HID read (so also while a
        transaction holds the bus: they touch neither the HID nor ioBuffer). Only
        live events are handed out: any other report (an owed late reply, a
        stray one) is dropped with a line and the read goes on. Returns
        the bytes read, 0 when nothing came or the bus was not free or no
        device is open, -1 on a read error.
    */
    int readLiveReport (uint8_t* buffer, size_t length, int timeoutMs);

    /** Live events taken off the queue by transactions and not yet handed to the live read. */
    size_t heldLiveReports() const;

    /** Live events kept for the live read at most; beyond this the oldest is dropped. */
    static constexpr size_t maxHeldReports = 16384;

    /**
        Holds the bus for one transaction built in ioBuffer by other code:
        excludes every other transaction, clears busFree and waits until no
        live read is in progress. On release busFree becomes 1, or gets its old
        value back for exchanges that do not claim the bus (identify, bootloader).
    */
    class BusClaim
    {
    public:
        explicit BusClaim (QZ_usbController& owner, bool claimsBus = true);
        ~BusClaim();

    private:
        QZ_usbController& owner;
        std::unique_lock<std::mutex> lock;
        uint8_t previous;
        bool claimsBus;
        JUCE_DECLARE_NON_COPYABLE (BusClaim)
    };

    /** Raw frame I/O on ioBuffer for code holding a BusClaim (-1 without device). */
    int writeFrame (size_t length);
    int readFrame (size_t length, int timeoutMs);

    // ---- members ----------------------------------------------------------
    std::unique_ptr<IdleProgressBar> progressBar;
    double progress = 0.0;
    float progressAccumulator = 0.0f;
    int totalBlocks = 0;
    std::atomic<HidHandle> device { nullptr };
    uint8_t ioBuffer[LinkFraming::ioBufferSize] = {};
    std::atomic<uint8_t> busFree { 0 };
    std::atomic<uint8_t> liveReadActive { 0 };
    int readRetries = 0;
    int writeRetries = 0;

    static constexpr uint32_t barColour = 0xffcbcbcb;

private:
    /** One whole input report as read from the HID layer. */
    struct Report
    {
        uint8_t bytes[64] = {};
        int length = 0;
    };

    /** A live event report kept for the live read (the bytes a live read takes). */
    struct HeldEvent
    {
        uint8_t bytes[12] = {};
        int length = 0;
    };

    /** What an exchange waits for. */
    struct Expect
    {
        LinkFraming::ReportKind kind = LinkFraming::ReportKind::data; // none: any report (bootloader)
        size_t replyLength = 0; // a data reply: its fewest bytes ...
        size_t crcEnd = 0;      // ... and the end of its CRC check (0: none)
        bool identify = false;  // the identify itself: the pedal's identify reply is the answer
        bool bootloader = false; // a bootloader exchange: no live events, every report a reply
        size_t requestKey = 0;  // the request's bytes that name it (0: all written; the rest keep what the buffer held)
        const uint8_t* content = nullptr; // bootloader: the bytes its reply carries at contentFrom (null: any report)
        size_t contentFrom = 0, contentLength = 0;
        OwedReplies::StatusRule statusRule = OwedReplies::StatusRule::unread; // bootloader: how its status is judged
    };
    enum class Got
    {
        reply,      // the reply awaited (a data reply passed its CRC); it is in the Report
        badReply,   // a data reply of the awaited length that failed its CRC
        tooShort,   // a data reply shorter than the one awaited
        nothing,    // no reply within the reads allowed
        unlike,     // no reply carrying the content awaited; the last report that came instead is in the Report
        error       // the read failed
    };

    std::shared_ptr<HidInterface> hid;
    std::mutex transactionMutex;
    juce::String progressText;

    mutable std::mutex queueMutex;        // guards held, owed and what is kept below
    std::deque<HeldEvent> held;           // live events taken off the queue by transactions
    OwedReplies owed;                     // the replies the pedal owes, on the link's clock
    using Debt = OwedReplies::Debt;
    HeldEdits heldEdits;                  // the edits kept while the pedal is late, and callers waiting for it

    bool hasDevice() const { return device.load() != nullptr; }
    void waitForLiveRead();

    int readReport (Report& report, int timeoutMs);
    void holdEvent (const Report& report);
    static void printDropped (const char* why, const uint8_t* bytes, int length);
    static void printDropped (const char* why, const Report& report) { printDropped (why, report.bytes, report.length); }
    /** Hands the oldest held event to a live read; 0 when none is held. Call with queueMutex held. */
    int popHeld (uint8_t* buffer, size_t length);

    bool isOutOfStep() const;
    void loseStep();
    /** The link's clock: debts expire and every wait is bounded on it. */
    double now() const { return hid->millisecondCounter(); }
    /** True while a wait that began at start (the link's clock) has not lasted timeoutMs. */
    bool stillWaiting (double start, int timeoutMs) const { return now() - start < (double) timeoutMs; }
    /** The request of length bytes just written from frame: its reply (as expect says) is owed from now on. */
    Debt noteWritten (const Expect& expect, const uint8_t* frame, size_t length);
    /** Whether a write went out whole; one cut short still leaves its reply owed (it may be answered). */
    bool writtenWhole (const Expect& expect, int written, size_t length);
    void notify (const juce::String& text);
    /** onWordsCanGo is due: it is called once the transaction ends (wakeOwner), never from inside one. */
    void wakeOwnerLater();
    /** Outside every transaction: onWordsCanGo when it is due. */
    void wakeOwner();
    std::atomic<bool> wakePending { false };
    /**
        A word exchange in step: 0 acknowledged, -1 not (the link is then out of step), -2 not written whole.
        With a deadline (the link's clock, ms) no read waits past it.
    */
    int exchangeLiveWord (uint32_t word, int& emptyReads, double deadlineMs = -1);
    /** The same for the frame build() puts in ioBuffer (length bytes); 1 when the pedal refused it. */
    int exchangeAcknowledged (const std::function<void()>& build, size_t length, int& emptyReads, double deadlineMs,
                              bool checkStatus);
    /** Keeps a word for later (1), or -1 for a word that is never kept. */
    int keepLiveWord (uint32_t word);
    /**
        In step: the kept record, then the kept words go out in order, within keptWordsPerCall
        exchanges, keptWordsSliceMs and deadlineMs; false when one failed (the link is out of step or gone).
    */
    bool sendKeptLocked (int& emptyReads, double deadlineMs);
    /** What is kept, lost now: the user is told (when tell is set) that it did not reach the pedal. */
    void dropKeptWords (const char* why, bool tell);
    /** What is kept, void now: its edit buffer was replaced (why); the user is told. */
    void voidKept (const juce::String& why);
    /** A live event that tells the pedal switched presets: what was kept for its old edit buffer is void. */
    void noteEvent (const uint8_t* bytes, int length);

    enum class Sorted
    {
        event,          // a live event, kept for the live read
        paid,           // a reply: it paid the debt in Settled::debt
        dropped         // a reply nothing owed can be (or the live read's): dropped with a line
    };
    struct Settled
    {
        Sorted sorted = Sorted::dropped;
        Debt debt;                      // the debt paid
        bool backInStep = false;        // it brought the link back in step
        bool spoilt = false;            // dropped: it may be the newest request's reply, spoilt ...
        bool cut = false;               // ... and cut short
    };
    /**
        What a report read while the link waits means: events are kept, a reply
        pays the oldest debt it can be (OwedReplies), anything else is dropped
        with a line.
    */
    Settled sortReport (const Report& report, bool bootloader);

    /** Before a request is written: every report already queued is taken off (events kept, the rest dropped). */
    void takeQueuedReports (bool bootloader);
    /**
        Out of step: sends the step probe and reads until the identify reply
        comes, within emptyReadsAllowed reads of timeoutMs that bring nothing.
        Step::inStep when in step (at once when nothing is owed), Step::owed when
        the identify reply did not come (or one is on its way), Step::gone when
        the probe could not be written.
    */
    enum class Step { inStep, owed, gone };
    Step regainStep (int timeoutMs, int emptyReadsAllowed, int& emptyReads, bool bootloader);
    /**
        Reads until the reply of the debt awaited comes (or of the same request
        sent before: a retry's); a time-out or a short reply leaves the link out of step.
    */
    Got awaitReply (const Expect& expect, const Debt& awaited, int timeoutMs, int emptyReadsAllowed, int& emptyReads,
                    Report& reply, bool lastWait = true);
    /**
        takeQueuedReports and regainStep with one wait of timeoutMs; false: the exchange fails with -1.
        A retry (the request built in ioBuffer, named by its first length bytes) goes at once when only its own
        earlier sends are owed: whichever reply comes is its answer. ioBuffer is left as it is: the request built
        before the call is the one written after it.
    */
    bool prepareRequest (int timeoutMs, bool bootloader, size_t retryLength = 0);

    /**
        The transfer since mark left nothing unaccounted: what is queued taken, the link in step (through a probe
        when a request asked again may still owe a reply) and no report came that pays nothing or one too many.
    */
    bool settledSince (uint64_t mark);
    /** Before a transfer of several requests: in step (through a probe when needed) and its mark; false: -1. */
    bool beginTransfer (uint64_t& mark);
    /**
        After it: the fence, a read whose reply must be the next report and that no reply of the transfer can pass
        for (asked again, up to three sends, when its reply comes spoilt, cut short or late), and the proof that
        nothing came unaccounted since mark. The one place every transfer of several requests ends (the reads and
        writes of provenTransfer, the bank write, the edit-buffer write); each caller acts on a failure its own way.
        False: the replies fell out of step (a report proved it: markTransfer moved) or the proof could not be
        had; the transfer's data is not used.
    */
    bool fenceHolds (uint64_t mark, FenceRequest::After after = FenceRequest::After::chunksOrAcknowledgements);
    /**
        A transfer of several requests (its own bus claim held) with its proof: transfer() returns 0, 1 or -1 as
        the exchanges do. A read that fails the proof is made once more; a write is not (the pedal is told nothing
        more: the user is, that it may hold part of it). -1 when the proof fails.
    */
    int provenTransfer (const std::function<int()>& transfer, bool write,
                        FenceRequest::After after = FenceRequest::After::chunksOrAcknowledgements);

    /** Up to tries sends of build(); 0 on an accepted acknowledgement, 1 after tries refusals, -1 on I/O failure. */
    int ackExchange (const std::function<void()>& build, size_t writeLength, int minReplyBytes, int tries);
    /** Up to tries sends of build(); 0 when the CRC over reply bytes 1..crcEnd passes (reply in ioBuffer), 1 after tries failures, -1 on I/O failure. */
    int dataExchange (const std::function<void()>& build, size_t writeLength, size_t requestKey, size_t replyLength,
                      size_t crcEnd, int tries);
    /** One 32-byte chunk read with the 12-byte request build() makes (its first requestKey bytes name it): 0 with
        the chunk in out32, 1 after three bad replies, -1. */
    int readChunk (const std::function<void()>& build, size_t requestKey, uint8_t* out32);
    /** Chunk c of a preset (flag 1: into the edit buffer too), as readChunk. */
    int readPresetChunk (int preset, int chunk, int flag, uint8_t* out32);
    /** The three chunks of a preset written (3F 07): 0, 1 on a refused chunk, -1 as ackExchange. */
    int writePresetChunks (int preset, const uint8_t* record96);
    /** The settings read's exchange (up to three tries on a bad reply): 0 with the 25 bytes in out25, 1, -1. */
    int settingsExchange (uint8_t* out25);
    /**
        The reply of the bootloader request just written, into ioBuffer: the bytes read, 0 none in time, -1 on error
        or when a report may have been taken for another request's reply. With awaited.content, a report that does not
        carry it is put aside while the reply may come; the last one put aside is read when none did.
    */
    int bootRead (int timeoutMs, const Expect& awaited, size_t requestLength = 65);
    int bootRead (int timeoutMs);
    /** A bootloader reply whose status byte the caller judges by rule (its content unknown beforehand). */
    static Expect statusReply (OwedReplies::StatusRule rule)
    {
        Expect reply;
        reply.statusRule = rule;
        return reply;
    }
    int identify (bool bootloader);
    int writeTwelveByteRequest (uint8_t command, bool bootloaderFrame);
    void showBarValue (double value, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_usbController)
};
