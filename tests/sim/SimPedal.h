#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/** What the simulated pedal runs. */
enum class SimMode
{
    application,
    bootloader
};

/** Faults the pedal (or the USB line) can be scripted to make. */
enum class SimFault
{
    badCrc,           // the data reply's CRC bytes are wrong
    refuse,           // the acknowledgement / bootloader status is `status`
    noReply,          // the request is handled but nothing is answered
    shortWrite,       // the write returns fewer bytes than asked (`bytes`, default length - 1); not handled
    writeError,       // the write returns -1; not handled
    lateReply,        // the reply comes `delayMs` of virtual time later (a negative delay: never); the
                      // pedal answers in order, so every later reply comes behind it
    echoMismatch,     // the echo of a section data packet (0x03) differs in one byte
    readBackMismatch, // the phase-2 read-back (0x08) differs in one byte
    shortReply,       // the reply report is cut to `bytes` bytes (default 1)
    shortThenLateReply, // the reply cut to `bytes` bytes at once, then the whole reply `delayMs` later
    // live events the pedal emits around a request; these combine with one reply fault above
    eventBeforeReply,       // `count` events arrive between the request and its reply
    eventBeforeNextRequest, // `count` events arrive right behind the reply, before the next request
    // reports no request asked for; these combine with the faults above too
    strayReport,            // a 64-byte report that fails every check arrives `delayMs` after the request
    duplicateReply          // the reply comes twice, the copy `delayMs` after it
};

struct SimFaultRule
{
    SimFault kind = SimFault::noReply;
    int command = -1;  // command byte (request byte 1); -1 matches any
    int skip = 0;      // matching requests let through first
    int times = 1;     // matching requests hit; -1 = all of them
    std::function<bool (const std::vector<uint8_t>& request)> when; // optional extra condition
    uint8_t status = 0xFF;
    int delayMs = 2000;
    int bytes = -1;
    bool spoil = false;                          // the reply's check fails too (as badCrc), with any kind
    bool handled = false;                        // shortWrite: the pedal got it all the same and answers it
    int count = 1;                               // events of the event faults
    std::optional<std::array<uint8_t, 4>> event; // their bytes 1..4; unset: distinct generated events
};

/** One request as the program handed it to the HID write. */
struct SimRequest
{
    int sequence = 0;
    SimMode mode = SimMode::application;
    std::vector<uint8_t> bytes; // byte 0 included (the report number in bootloader mode)
    size_t length = 0;
    int writeResult = 0;
    int64_t atMs = 0;              // the pedal's virtual time when the request was written
    std::vector<int> readTimeouts; // time-outs of the reads the same thread made after it (0-ms polls not listed)
    std::thread::id thread;
    int command() const { return bytes.size() > 1 ? bytes[1] : -1; }
};

/** One phase-1 section as the bootloader received it. */
struct SimSection
{
    int section = 0;
    int index = 0;
    int blockCount = 0;
    int pageCount = 0;
    std::vector<uint8_t> data;
    bool ended = false;
};

/**
    An in-process simulated pedal. It answers the application-mode and bootloader
    requests with replies in the program's framing, keeps the pedal's state,
    logs every request, lists every protocol violation it notices, and keeps
    replies on a virtual clock: a reply later than the reader's time-out stays
    queued and arrives at a later read, without anyone waiting.

    As on the real pedal, replies and live events share one input queue in
    arrival order, and a reply carries nothing that names its request. Each
    report has its own length: a data reply 64 bytes, an application-mode
    acknowledgement 2, a live event 12 (every bootloader reply 64), unless
    setFixedReportSize pads every report to 64. Replies go out in the order of
    their requests: a late reply holds back every later one. The pedal lists a
    violation when a thread reads a reply while a later, different request of
    that thread still waits for its own, and then acts on it: its next call is
    a write of another request (the reply was taken for that request), not
    another read that waits (the link dropped it and waited on; a waiting
    identify reads what earlier requests are owed on its way back in step) nor
    the same request again (the link took it for its reply, spoilt). It also lists an event a test reports
    as dispatched that the pedal never emitted in that order
    (noteDispatchedEvent).

    Thread-safe: every entry point takes the pedal's mutex. Set the public state
    up before a test talks to the pedal (or hold lock() while changing it).
*/
class SimPedal
{
public:
    SimPedal();

    // ---- state (defaults: application mode, id "AB1234", firmware 1.6.2) ----
    SimMode mode = SimMode::application;
    bool present = true;
    std::string pedalId = "AB1234";
    int firmwareMajor = 1, firmwareMinor = 6, firmwarePatch = 2;
    uint8_t hardware = 0x21;
    /** The mode byte of the application's identify reply: any value but 1 means the application. */
    uint8_t applicationModeByte = 0;
    std::array<std::array<uint8_t, 96>, 96> presets {};
    std::array<uint8_t, 96> editBuffer {};
    int currentPreset = 0;
    /** The bootloader answers the abort request (0x0A) with a status report, as some do. */
    bool answersAbort = false;
    /** A preset read with flag 1 selects the preset: it becomes the current one, the edit buffer holds it
        (an unsaved edit there is gone). Flag 0 only reads. Off: every read only reads. */
    bool presetReadSelects = true;
    std::array<uint8_t, 25> settings {};
    std::array<uint8_t, 128> midiMap {};
    std::vector<uint32_t> liveWords;   // every live word received, byte 0 = lowest byte
    int applyCount = 0, rebootCount = 0, leaveCount = 0, abortCount = 0;

    // bootloader flash model
    std::map<std::pair<int, int>, SimSection> sections; // (section, index) -> data, once ended
    std::vector<SimSection> sectionOrder;               // every ended section in order
    std::vector<uint8_t> phase2;                        // erased to 0xFF, rows of 64 bytes
    int phase2PacketCount = 0;
    std::vector<int> stampChecks;                       // values of the 0x05 requests
    std::optional<std::pair<uint8_t, uint8_t>> versionStamp; // version byte, patch of 0x01

    /** The deterministic preset i of a fresh pedal (titles "Preset 01A" .. "Preset 32C"). */
    static std::array<uint8_t, 96> defaultPreset (int i);
    /** The 96 presets as one 9216-byte bank image. */
    std::vector<uint8_t> bank() const;

    // ---- pedal-side actions ----------------------------------------------
    /** Queues a live event report (bytes 1..4 = index, b1, b2, b3). */
    void queueLiveEvent (uint8_t index, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0);
    /** The user switches presets on the pedal: edit buffer reloaded, event 21 queued. */
    void changePresetOnPedal (int preset);
    /**
        The user changes something on the pedal itself: the change is applied to
        the edit buffer as the pedal applies it and the live event that reports
        it (index 0..22 with its bytes) is queued. Event 21 switches presets.
    */
    void editOnPedal (uint8_t index, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0);
    /** The pedal asks the program to close its settings dialog (event 22). */
    void requestCloseDialog();
    /** A knob turned fast: `count` distinct generated events queued at once. */
    void queueEventBurst (int count);
    /** Powered up holding A and C / left the bootloader: mode set, open handles go stale. */
    void setMode (SimMode newMode);
    void unplug();
    void plugIn();

    // ---- faults ------------------------------------------------------------
    void addFault (SimFaultRule rule);
    void clearFaults();
    /** The first n requests are served; then the pedal is unplugged. */
    void unplugAfter (int n);
    /**
        Every input report at the full 64 bytes (a device with one report size):
        the pedal's bytes first, byte 0 still its count of bytes that follow,
        the rest zeros.
    */
    void setFixedReportSize (bool fixed);
    /**
        The bytes of a reply that the reply does not define (behind its check, and
        the padding of 64-byte reports) keep what the pedal's buffer held: this
        filler instead of zeros.
    */
    void setReplyFiller (uint8_t filler);
    /**
        The pedal takes this long for each request (virtual time): it answers one
        request after the other, each reply this long after the one before or
        after its request, whichever is later. 3 ms by default, as a real pedal; 0 answers at once.
    */
    void setReplyDelay (int ms);
    /**
        The line model: a report takes its time on the line, so a read that waits 0 ms sees only reports
        that arrived before this instant (one due now, such as the copy of a reply just read, is not there
        yet). On by default, as on a real line.
    */
    void setLineModel (bool on);
    /** A real pedal's timing (the default): replies a few ms apart (setReplyDelay) and the line model. */
    void setDeviceTiming (int replyDelayMs = 3);
    /** Real-time delay of each report read (for benchmarks); zero by default. */
    void setReadLatency (std::chrono::microseconds latency);
    /** The real time the pedal has spent in those delays so far (a sleep lasts a little longer than asked). */
    std::chrono::microseconds latencyServed() const { return std::chrono::microseconds (servedMicros.load()); }

    // ---- inspection ----------------------------------------------------------
    std::vector<SimRequest> requests() const;
    std::vector<SimRequest> requestsWithCommand (int command) const;
    // The command byte of each logged request, in order.
    std::vector<int> requestCommands() const;
    std::vector<std::string> violations() const;
    /** Every event the pedal emitted, in order (bytes 1..4 of the report). */
    std::vector<std::array<uint8_t, 4>> emittedEvents() const;
    /**
        A test tells the pedal that the program dispatched this event. The events
        dispatched must be emitted events in emission order (dropped ones may be
        missing); anything else is listed as a violation.
    */
    void noteDispatchedEvent (const uint8_t* event4);
    void clearLog();
    int64_t nowMs() const;
    size_t pendingReports() const;
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex> (mutex); }

    // ---- the HID side (used by SimHidInterface) ------------------------------
    int generation() const;
    bool isPresent() const;
    int hidWrite (int handleGeneration, const uint8_t* data, size_t length);
    int hidRead (int handleGeneration, uint8_t* data, size_t length, int timeoutMs);

private:
    struct Report
    {
        std::vector<uint8_t> bytes;
        int64_t dueMs = 0;
        bool isReply = true;
        int requestSequence = 0;
        std::thread::id requester;
    };

    struct ReplyState
    {
        std::vector<uint8_t> request;
        bool pending = false; // a reply was queued and not read yet
    };

    mutable std::mutex mutex;
    int handleGeneration = 0;
    int64_t virtualMs = 0;
    int64_t lastReplyDueMs = 0;               // replies go out in order: none before this one
    bool fixedReportSize = false;
    uint8_t replyFiller = 0;
    std::deque<Report> input;                 // replies and events in arrival order
    std::map<int, ReplyState> replyStates;    // request sequence -> its reply
    std::vector<std::array<uint8_t, 4>> emitted;
    std::vector<std::array<uint8_t, 4>> deliveredReplies; // bytes 1..4 of every reply read
    size_t dispatchCursor = 0;
    int generatedEvents = 0;
    std::vector<SimRequest> log;
    std::map<std::thread::id, size_t> lastRequestOfThread;
    // a reply read while another request waited, not yet waited past: that request, the violation
    std::map<std::thread::id, std::pair<std::vector<uint8_t>, std::string>> takenByThread;
    int replyDelayMs = 3;
    bool lineModel = true;
    std::vector<std::string> violationList;
    std::vector<SimFaultRule> faults;
    int unplugAfterRequests = -1;
    int requestCount = 0;
    std::chrono::microseconds readLatency { 0 };
    std::atomic<int64_t> servedMicros { 0 };

    // section being received
    std::optional<SimSection> openSection;
    int expectedBlock = 0;
    int packetsInBlock = 0;
    bool sectionComplete = false;
    // phase-2 order
    int phase2ExpectedBlock = 0;
    int phase2LastIndex = -1; // -1 = a block starts next
    bool phase2FullBlock = false;
    int phase2PacketsInBlock = 0;

    void violation (const std::string& text);
    SimFaultRule* matchFault (const std::vector<uint8_t>& request);
    void queueReply (std::vector<uint8_t> reply, const SimFaultRule* fault);
    void enqueue (Report report);
    void emitEventLocked (std::array<uint8_t, 4> event, int64_t dueMs);
    std::array<uint8_t, 4> generatedEvent();
    void emitFaultEvents (const std::vector<SimFaultRule>& rules, int64_t dueMs);
    std::vector<SimFaultRule> matchEventFaults (const std::vector<uint8_t>& request);
    static bool isEventFault (SimFault kind);
    /** The unsolicited reports of the stray and duplicate faults, due from dueMs on. */
    void emitExtraReports (const std::vector<SimFaultRule>& rules, int64_t requestMs, int64_t replyDueMs);
    void handleApplication (const std::vector<uint8_t>& b, size_t length, const SimFaultRule* fault);
    void handleBootloader (const std::vector<uint8_t>& b, size_t length, const SimFaultRule* fault);
    std::vector<uint8_t> dataReply (const uint8_t* payload, size_t n) const;
    std::vector<uint8_t> statusReply (uint8_t status) const;
    std::vector<uint8_t> identifyReply() const;
    void queueIdentifyReply (const SimFaultRule* fault);
    bool checkRequestCrc (const std::vector<uint8_t>& b, size_t from, size_t count, const char* what);
    void staleHandles() { ++handleGeneration; }
    /** Unplugged: handles stale, every queued report and every reply on its way lost. */
    void loseEverythingQueued();
    /** Power cycle or abort: no section open, phase 2 written from its first block again. */
    void restartBootloader();
    // a live word received: its change applied to the edit buffer
    void applyLiveWordLocked (const uint8_t* word);
    void applyEventLocked (const std::array<uint8_t, 4>& event);
};
