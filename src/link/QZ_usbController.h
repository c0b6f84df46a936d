#pragma once

#include "link/HidInterface.h"
#include "link/LinkFraming.h"
#include "look/IdleProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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
    order, and a reply names no request. So every exchange first takes off
    the queue whatever is already there: those reports are live events, kept
    in order for the live-read loop (readLiveReport hands them out first). A
    data reply is only the report that passes its CRC, an acknowledgement the
    first report that does not have the live event's length (12 bytes); the
    reports before them are events. A request that gets no reply in time
    leaves its reply owed: the next exchange, or the live read holding the
    bus, first waits once more for it and drops it with a line on standard
    output. Reports of fewer than 5 bytes are never events.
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
    int readPreset (int preset, uint8_t* out96, int flag);
    int writeAllPresets (const uint8_t* bank9216);
    /**
        Sends one live word. Returns 0 when the pedal acknowledged it (a reply
        of one byte or more; its content is not examined), -1 when no device is
        open, the write failed or was short, or no acknowledgement came.
    */
    int sendLiveWord (uint32_t word);

    /** The bulk read of the connect sequence: 288 chunks with flag 0 into bank, under one claim. */
    int readAllPresetChunks (uint8_t* bank9216);
    /** One preset written as three 0x07 chunks (the single-preset write). */
    int writePreset (int preset, const uint8_t* record96);
    /** The three 0x12 chunks of the edit buffer. */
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
    /** Phase-2 read-back 0x08 of one row: 0 with the 64 reply bytes in out64, -1 otherwise. */
    int bootReadRow (int row, uint8_t* out64);
    /** Leave the bootloader (0x09) / abort the update (0x0A): the write's result, -1 without device. */
    int bootLeave();
    int bootAbort();

    // ---- the live-read loop's read --------------------------------------
    /**
        One live read as the loop makes it: only while busFree is 1, with
        liveReadActive set around the read and busFree tested again after
        setting it, so no transaction can start in between. Reads into buffer
        (never into ioBuffer). Live events that a transaction took off the
        queue come first, in order, without a HID read (so also while a
        transaction holds the bus: they touch neither the HID nor ioBuffer). A report that may be
        an owed late reply is dropped (with a line), never handed out. Returns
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

    /** A reply of an earlier request that may still arrive. */
    struct OwedReply
    {
        size_t dataLength = 0;   // a data reply: its length and the end of its CRC check; 0 = acknowledgement
        size_t crcEnd = 0;
        int waitMs = 0;          // how long the next exchange waits for it
    };

    std::shared_ptr<HidInterface> hid;
    std::mutex transactionMutex;
    juce::String progressText;

    mutable std::mutex queueMutex;        // guards held and owed
    std::deque<HeldEvent> held;           // live events taken off the queue by transactions
    std::deque<OwedReply> owed;           // replies that may still arrive, oldest first

    bool hasDevice() const { return device.load() != nullptr; }
    void waitForLiveRead();

    int readReport (Report& report, int timeoutMs);
    /** Before a request is written: waits once for owed replies, then takes every queued report off the queue. */
    void takeQueuedReports();
    void holdEvent (const Report& report);
    void oweReply (OwedReply reply);
    static void printDropped (const char* why, const uint8_t* bytes, int length);
    static void printDropped (const char* why, const Report& report) { printDropped (why, report.bytes, report.length); }
    /** Hands the oldest held event to a live read; 0 when none is held. Call with queueMutex held. */
    int popHeld (uint8_t* buffer, size_t length);

    enum class ReplyWait
    {
        valid,      // a report passed the check; it is in ioBuffer
        failed,     // reports came, none passed the check (a bad reply)
        nothing,    // nothing came in time
        tooShort    // only reports shorter than the reply came
    };
    /** Waits for the acknowledgement of the request just written; live events before it are kept. */
    int awaitAcknowledgement (Report& reply, int timeoutMs);
    /** Waits for the data reply of the request just written; reports before it are live events. */
    ReplyWait awaitDataReply (size_t replyLength, size_t crcEnd, bool oweWhenMissing, int& bytesRead);

    /** Up to tries sends of build(); 0 on an accepted acknowledgement, 1 after tries refusals, -1 on I/O failure. */
    int ackExchange (const std::function<void()>& build, size_t writeLength, int minReplyBytes, int tries);
    /** Up to tries sends of build(); bytes read when the CRC over reply bytes 1..crcEnd passes, 1 after tries failures, -1 on I/O failure. */
    int dataExchange (const std::function<void()>& build, size_t writeLength, size_t replyLength,
                      size_t crcEnd, int tries);
    int identify (bool bootloader);
    int writeTwelveByteRequest (uint8_t command, bool bootloaderFrame);
    void showBarValue (double value, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_usbController)
};
