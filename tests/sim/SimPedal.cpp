/*
 * Plays the pedal's end of the HID link: each accepted write is checked as a request, changes the
 * simulated memory and may queue reports that later reads hand out. hidWrite logs the request,
 * picks the fault rules that fire and passes the bytes to the handler of the current mode, whose
 * replies go through queueReply into the sorted input queue. hidRead takes reports from the front
 * and moves a virtual clock forward instead of waiting. Breaches of protocol are collected as
 * texts while the simulation goes on. One non-recursive mutex guards the state, so the internal
 * helpers expect it held and must not call the public methods that lock it.
 */
#include "sim/SimPedal.h"

#include "editor/AlgorithmCatalogue.h"

#include "link/LinkFraming.h"
#include "link/PedalInfo_t.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using LinkFraming::appendCrc;
using LinkFraming::crc16;

namespace
{
constexpr size_t reportSize = 64;      // data replies, and every reply of the bootloader
constexpr size_t ackReportSize = 2;    // an application-mode acknowledgement
constexpr size_t eventReportSize = 12; // a live event

// Prints the low byte only, so the text is always four characters and fits the buffer with its
// terminator.
std::string hex (int value)
{
    char text[8];
    std::snprintf (text, sizeof (text), "0x%02X", value & 0xFF);
    return text;
}

/**
    The bytes of an application request its command names (the rest keep what the program's buffer
    held and mean nothing): two requests alike in these are the same request.
*/
size_t namedBytes (const std::vector<uint8_t>& r)
{
    // The size test comes first because the lines below read r[1]; a request too short to hold a
    // command is compared whole.
    if (r.size() < 2 || r[0] == 0x00)
        return r.size(); // the bootloader's: every byte
    switch (r[1])
    {
        case 0x00: case 0x02: case 0x0C: case 0x0D: return 2;
        // Length byte, command, 25 settings bytes and 2 CRC bytes make 29. The map write (37) and
        // the chunk writes (38) add up the same way from the spans that handleApplication passes
        // to checkRequestCrc.
        case 0x03: return 29;
        case 0x04: return 3;
        case 0x05: return 37;
        case 0x06: return 5;
        case 0x07: case 0x12: return 38;
        default: return 5; // a live word
    }
}

// Compares only the bytes that carry meaning, so two settings reads (command 0x02) match after 2
// bytes whatever follows them. A request cut below its named length equals nothing, not even a
// copy of itself.
bool sameRequest (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t n = namedBytes (a);
    return n == namedBytes (b) && a.size() >= n && b.size() >= n && std::equal (a.begin(), a.begin() + (long) n, b.begin());
}

/** Report length and length byte the pedal expects for each application command. */
bool expectedApplicationFrame (int command, size_t& length, int& lengthByte)
{
    // length is the size of the whole write, lengthByte the value required in byte 0. The outputs
    // are left untouched when the command is unknown.
    switch (command)
    {
        case 0x00: length = 64; lengthByte = 0x3F; return true;
        case 0x02: length = 2;  lengthByte = 0x01; return true;
        case 0x03: length = 39; lengthByte = 0x26; return true;
        case 0x04: length = 12; lengthByte = 0x0B; return true;
        // The one row where the two values do not go together: 0x26 announces 38 bytes after byte
        // 0, yet the write is 64 bytes long. In the other rows the length is the length byte plus
        // one.
        case 0x05: length = 64; lengthByte = 0x26; return true;
        case 0x06: length = 12; lengthByte = 0x0B; return true;
        case 0x07: length = 64; lengthByte = 0x3F; return true;
        case 0x0C: length = 12; lengthByte = 0x0B; return true;
        case 0x0D: length = 12; lengthByte = 0x0B; return true;
        case 0x12: length = 64; lengthByte = 0x3F; return true;
        default: break;
    }
    // These are the live words, which share one frame and are told apart only in the default
    // branch of handleApplication.
    if (command >= 0x13 && command <= 0x2A)
    {
        length = 12;
        lengthByte = 0x0B;
        return true;
    }
    return false;
}
} // namespace

//==============================================================================
SimPedal::SimPedal()
{
    for (int i = 0; i < 96; ++i)
        presets[(size_t) i] = defaultPreset (i);
    // The edit buffer is a copy, so edits to it leave the stored preset alone until a preset
    // write.
    editBuffer = presets[0];

    // a block a pedal in use could hold: every choice and slider in range, not the panel's defaults
    settings = { 0x16, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00, 0x06, 0x02, 0x01, 0x00, 0x02,
                 0x01, 0x01, 0x07, 0x00, 0x01, 0x0C, 0x01, 0x00, 0x07, 0x00, 0x01, 0x00 };
    // Entries 0 to 78 hold 1 to 79 and the rest hold 0.
    for (size_t i = 0; i < midiMap.size(); ++i)
        midiMap[i] = (uint8_t) (i < 79 ? i + 1 : 0);
}

// Builds the preset purely from its index, so a test can compute the expected bytes by calling
// this again instead of keeping a copy.
std::array<uint8_t, 96> SimPedal::defaultPreset (int i)
{
    std::array<uint8_t, 96> r {};
    // each parameter byte within the positions of its algorithm's slot, as the pedal keeps them
    auto dspBlock = [&] (size_t at, int time, int salt, int algorithm) {
        // Times are stored low byte first: preset 0 has 300 in its first block, kept as 2C 01.
        r[at + 0] = (uint8_t) (time & 0xFF);
        r[at + 1] = (uint8_t) (time >> 8);
        r[at + 2] = (uint8_t) ((i * 2 + salt) % 200);
        r[at + 6] = 50;
        r[at + 7] = 100;
        // The remainder keeps each byte below the number of positions its slot has, and slots are
        // numbered from 1, hence k + 1. An algorithm used here must therefore report a count above
        // zero for all eight slots.
        for (size_t k = 0; k < 8; ++k)
            r[at + 8 + k] = (uint8_t) ((i + (int) k * 7 + salt) % AlgorithmCatalogue::valueCount (algorithm, (int) k + 1));
        r[at + 16] = 10;
        r[at + 17] = 20;
        r[at + 18] = 30;
        r[at + 19] = 40;
    };

    r[0] = 0x01;                  // DSP-X engaged
    r[2] = 0x01;                  // DSP-Y engaged
    // The blocks fill bytes 12 to 31 and 32 to 51. The algorithm given here must be the one stored
    // in bytes 80 and 81 below, or the parameter bytes would be limited by the wrong algorithm.
    dspBlock (12, 300 + 10 * i, 0, i % 16);
    dspBlock (32, 500 + 5 * i, 3, 32 + i % 11);
    r[52] = (uint8_t) (i % 91);
    for (size_t k = 0; k < 8; ++k)
    {
        // Eight pairs of 0 and 100 fill bytes 64 to 79.
        r[64 + 2 * k] = 0;
        r[65 + 2 * k] = 100;
    }
    r[80] = (uint8_t) (i % 16);
    r[81] = (uint8_t) (32 + i % 11);

    // Three letters share a number: index 0 gives "Preset 01A" and index 95 gives "Preset 32C".
    // The ten characters go to bytes 82 to 91 without a terminator; the bytes behind them stay
    // zero from the initialisation.
    char title[16];
    std::snprintf (title, sizeof (title), "Preset %02d%c", i / 3 + 1, 'A' + i % 3);
    std::memcpy (r.data() + 82, title, std::strlen (title));
    return r;
}

std::vector<uint8_t> SimPedal::bank() const
{
    std::lock_guard<std::mutex> l (mutex);
    std::vector<uint8_t> image;
    // Presets are joined in index order, so preset p starts at byte 96 * p of the image.
    for (const auto& p : presets)
        image.insert (image.end(), p.begin(), p.end());
    return image;
}

//==============================================================================
void SimPedal::queueLiveEvent (uint8_t index, uint8_t b1, uint8_t b2, uint8_t b3)
{
    std::lock_guard<std::mutex> l (mutex);
    // Due at the current virtual time, so the next waiting read gets it without moving the clock,
    // after reports already due and ahead of replies still on their way.
    emitEventLocked ({ index, b1, b2, b3 }, virtualMs);
}

void SimPedal::queueEventBurst (int count)
{
    // The lock is held over the whole burst, so no request or reply from another thread can come
    // between its events.
    std::lock_guard<std::mutex> l (mutex);
    for (int i = 0; i < count; ++i)
        emitEventLocked (generatedEvent(), virtualMs);
}

std::array<uint8_t, 4> SimPedal::generatedEvent()
{
    // a level event of DSP-X whose value bytes count the generated events: each one distinct
    const int n = generatedEvents++;
    // The count is stored low byte first: the event numbered 300 carries 2C 01. After 65536 events
    // the pair of bytes repeats.
    return { 2, (uint8_t) (n & 0xFF), (uint8_t) ((n >> 8) & 0xFF), 0xA5 };
}

// The caller holds the mutex. The event is noted in emitted at once, in call order, while its
// place in the input queue follows dueMs; noteDispatchedEvent later checks against the call order.
void SimPedal::emitEventLocked (std::array<uint8_t, 4> event, int64_t dueMs)
{
    Report report;
    report.bytes.assign (eventReportSize, 0);
    report.bytes[0] = 0x04;
    for (size_t i = 0; i < 4; ++i)
        report.bytes[1 + i] = event[i];
    report.isReply = false;
    report.dueMs = dueMs;
    emitted.push_back (event);
    enqueue (std::move (report));
}

// The binary search needs input sorted by dueMs, so reports must be added only through here. Equal
// times keep their order of arrival: with 0, 5, 5, 9 queued, a new report due at 5 goes between
// the second 5 and the 9.
void SimPedal::enqueue (Report report)
{
    // arrival order: behind every report due no later than this one
    auto at = std::upper_bound (input.begin(), input.end(), report.dueMs,
                                [] (int64_t due, const Report& r) { return due < r.dueMs; });
    input.insert (at, std::move (report));
}

std::vector<std::array<uint8_t, 4>> SimPedal::emittedEvents() const
{
    std::lock_guard<std::mutex> l (mutex);
    return emitted;
}

void SimPedal::noteDispatchedEvent (const uint8_t* event4)
{
    std::lock_guard<std::mutex> l (mutex);
    const std::array<uint8_t, 4> e { event4[0], event4[1], event4[2], event4[3] };

    // The search runs forward from the event after the last match, so events may be missing but
    // never come back. With A, B, C emitted, dispatching A and then C passes, and a B after that
    // is a violation. The cursor stays where it was when nothing matches.
    for (size_t i = dispatchCursor; i < emitted.size(); ++i)
    {
        if (emitted[i] == e)
        {
            dispatchCursor = i + 1;
            return;
        }
    }

    char text[64];
    std::snprintf (text, sizeof (text), "%02X %02X %02X %02X", e[0], e[1], e[2], e[3]);
    // deliveredReplies holds bytes 1 to 4 of each reply that hidRead handed out, which is what a
    // reply mistaken for an event would show here.
    const bool wasReply = std::find (deliveredReplies.begin(), deliveredReplies.end(), e) != deliveredReplies.end();
    violation (wasReply ? std::string ("a reply dispatched as an event: ") + text
                        : std::string ("an event dispatched that was not emitted in this order: ") + text);
}

void SimPedal::changePresetOnPedal (int preset)
{
    {
        // This lock must end before queueLiveEvent, which takes the same mutex; holding it across
        // the call would deadlock. The preset number indexes the array directly and has to be
        // within 0 to 95.
        std::lock_guard<std::mutex> l (mutex);
        currentPreset = preset;
        editBuffer = presets[(size_t) preset];
    }
    queueLiveEvent (21, (uint8_t) preset);
}

void SimPedal::requestCloseDialog() { queueLiveEvent (22); }

void SimPedal::setMode (SimMode newMode)
{
    std::lock_guard<std::mutex> l (mutex);
    mode = newMode;
    staleHandles();
    // A mode set from outside also ends a half-done update, so its next packet counts as out of
    // order.
    restartBootloader();
}

// Resets only the progress of an update; finished sections, the version stamp and the phase-2
// bytes stay. expectedBlock and packetsInBlock need no reset, as data is rejected until command
// 0x02 opens a section and zeroes them.
void SimPedal::restartBootloader()
{
    // a restarted bootloader knows nothing of an update it was in the middle of
    openSection.reset();
    sectionComplete = false;
    phase2ExpectedBlock = 0;
    phase2LastIndex = -1;
    phase2PacketsInBlock = 0;
}

void SimPedal::unplug()
{
    std::lock_guard<std::mutex> l (mutex);
    loseEverythingQueued();
}

void SimPedal::loseEverythingQueued()
{
    // the power goes: nothing queued or on its way arrives, and nothing holds back later replies
    present = false;
    staleHandles();
    restartBootloader();
    input.clear();
    // Replies are placed behind lastReplyDueMs. If a lost reply was due at 5000, the first reply
    // after plugging in again would otherwise wait until then.
    lastReplyDueMs = virtualMs;
    // A lost reply is no longer awaited, so hidRead must not treat its request as still open when
    // it looks for replies taken by the wrong one.
    for (auto& state : replyStates)
        state.second.pending = false;
}

void SimPedal::plugIn()
{
    std::lock_guard<std::mutex> l (mutex);
    present = true;
}

void SimPedal::addFault (SimFaultRule rule)
{
    std::lock_guard<std::mutex> l (mutex);
    faults.push_back (std::move (rule));
}

void SimPedal::clearFaults()
{
    std::lock_guard<std::mutex> l (mutex);
    faults.clear();
    // Also disarms a pending unplugAfter; -1 means none is armed.
    unplugAfterRequests = -1;
}

void SimPedal::unplugAfter (int n)
{
    std::lock_guard<std::mutex> l (mutex);
    // Counted from now: with 10 requests so far and n = 2, numbers 11 and 12 go through and the
    // write after them fails and unplugs the pedal. With n = 0 the very next write does.
    unplugAfterRequests = requestCount + n;
}

void SimPedal::setFixedReportSize (bool fixed)
{
    std::lock_guard<std::mutex> l (mutex);
    fixedReportSize = fixed;
}

void SimPedal::setReplyFiller (uint8_t filler)
{
    std::lock_guard<std::mutex> l (mutex);
    replyFiller = filler;
}

void SimPedal::setReplyDelay (int ms)
{
    std::lock_guard<std::mutex> l (mutex);
    // A negative delay would make a reply due before its request, so it is raised to 0.
    replyDelayMs = std::max (0, ms);
}

void SimPedal::setLineModel (bool on)
{
    std::lock_guard<std::mutex> l (mutex);
    lineModel = on;
}

void SimPedal::setDeviceTiming (int replyDelay)
{
    // Both setters lock for themselves, so this method must not hold the mutex.
    setReplyDelay (replyDelay);
    setLineModel (true);
}

void SimPedal::setReadLatency (std::chrono::microseconds latency)
{
    std::lock_guard<std::mutex> l (mutex);
    // This is real time slept in hidRead, apart from the virtual clock that reply delays are
    // counted on.
    readLatency = latency;
}

std::vector<SimRequest> SimPedal::requests() const
{
    std::lock_guard<std::mutex> l (mutex);
    return log;
}

std::vector<SimRequest> SimPedal::requestsWithCommand (int command) const
{
    std::vector<SimRequest> result;
    // requests() hands back a copy made under the lock, so the loop runs without holding it and
    // new writes cannot disturb it.
    for (auto& r : requests())
        if (r.command() == command)
            result.push_back (r);
    return result;
}

std::vector<int> SimPedal::requestCommands() const
{
    std::vector<int> result;
    for (auto& r : requests())
        result.push_back (r.command());
    return result;
}

std::vector<std::string> SimPedal::violations() const
{
    std::lock_guard<std::mutex> l (mutex);
    return violationList;
}

void SimPedal::clearLog()
{
    std::lock_guard<std::mutex> l (mutex);
    // lastRequestOfThread stores positions in log, so the two must be emptied together, or the
    // next read of a thread would index entries that are gone. requestCount runs on, so later
    // request numbers do not start again at 1.
    log.clear();
    lastRequestOfThread.clear();
    takenByThread.clear();
    violationList.clear();
}

int64_t SimPedal::nowMs() const
{
    std::lock_guard<std::mutex> l (mutex);
    return virtualMs;
}

size_t SimPedal::pendingReports() const
{
    std::lock_guard<std::mutex> l (mutex);
    return input.size();
}

int SimPedal::generation() const
{
    std::lock_guard<std::mutex> l (mutex);
    // A handle works only while the number it was opened with equals this one; hidWrite and
    // hidRead answer -1 for any other.
    return handleGeneration;
}

bool SimPedal::isPresent() const
{
    std::lock_guard<std::mutex> l (mutex);
    return present;
}

// The caller holds the mutex. Nothing is thrown or stopped: the text waits in the list until a
// test asks for it.
void SimPedal::violation (const std::string& text)
{
    violationList.push_back (text);
}

//==============================================================================
// Whether a rule with tries left fires for this request; a firing counts one try,
// a request the rule skips counts one skip.
static bool takesRequest (SimFaultRule& rule, int command, const std::vector<uint8_t>& request)
{
    // A negative command in the rule stands for any command.
    if (rule.command >= 0 && rule.command != command)
        return false;
    if (rule.when && ! rule.when (request))
        return false;
    // Only requests that pass both filters use up a skip: a rule for command 0x06 with skip 2 lets
    // two such requests by and fires on the third.
    if (rule.skip > 0)
    {
        --rule.skip;
        return false;
    }
    // Callers drop rules whose times is 0 before asking. A negative value is never counted down,
    // so such a rule fires without limit.
    if (rule.times > 0)
        --rule.times;
    return true;
}

// The first reply rule that fires ends the search, so a request gets at most one reply fault and
// the rules behind it keep their skips and tries. The returned pointer refers into faults and is
// good only while that list is unchanged.
SimFaultRule* SimPedal::matchFault (const std::vector<uint8_t>& request)
{
    // A request too short to hold a command gets -1, which only rules open to any command can
    // match.
    const int command = request.size() > 1 ? request[1] : -1;

    for (auto& rule : faults)
    {
        if (rule.times == 0 || isEventFault (rule.kind) || ! takesRequest (rule, command, request))
            continue;
        return &rule;
    }
    return nullptr;
}

int SimPedal::hidWrite (int generationOfHandle, const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> l (mutex);

    // A write to an absent pedal or through an outdated handle is neither counted nor logged, and
    // uses up no fault.
    if (! present || generationOfHandle != handleGeneration)
        return -1;

    // Tested before the count goes up, so the write that finds the pedal gone is not in the log
    // either.
    if (unplugAfterRequests >= 0 && requestCount >= unplugAfterRequests)
    {
        unplugAfterRequests = -1; // once: plugged in again, the pedal stays
        loseEverythingQueued();
        return -1;
    }

    ++requestCount;
    std::vector<uint8_t> bytes (data, data + length);

    // a reply read for another request, and the thread's next call is a write: it acted on it (unless
    // it asks for the same again: it took the report for its own reply spoilt)
    if (auto taken = takenByThread.find (std::this_thread::get_id()); taken != takenByThread.end())
    {
        if (! sameRequest (taken->second.first, bytes))
            violation (taken->second.second);
        // The suspicion is settled by this one write, whether or not it became a violation.
        takenByThread.erase (taken);
    }

    SimRequest entry;
    entry.sequence = requestCount;
    entry.mode = mode;
    entry.bytes = bytes;
    entry.length = length;
    entry.thread = std::this_thread::get_id();

    // the reply of an earlier request of this thread that never came is forgotten by nobody:
    // it stays queued, as a late reply does
    SimFaultRule ruleCopy;
    const SimFaultRule* fault = nullptr;
    if (auto* rule = matchFault (bytes))
    {
        ruleCopy = *rule;
        fault = &ruleCopy;
    }

    int result = (int) length;
    // Without a byte count in the rule, a short write reports one byte less than asked: 63 of 64.
    if (fault != nullptr && fault->kind == SimFault::writeError)
        result = -1;
    else if (fault != nullptr && fault->kind == SimFault::shortWrite)
        result = fault->bytes >= 0 ? fault->bytes : (int) length - 1;

    entry.writeResult = result;
    entry.atMs = virtualMs;
    // The position is taken before the push, when size() is still the index the new entry will
    // get. Failed and short writes are logged too.
    lastRequestOfThread[entry.thread] = log.size();
    log.push_back (entry);

    // a write cut short is not handled, unless the rule says the pedal got it whole
    if (result != (int) length && ! (fault != nullptr && fault->kind == SimFault::shortWrite && fault->handled))
        return result;

    // Kept so that hidRead can compare requests when a reply turns up. pending is set only once
    // queueReply really queues something for this request.
    replyStates[requestCount].request = bytes;

    // events the pedal emits around this request (combined with the reply fault, if any)
    const auto eventRules = matchEventFaults (bytes);
    std::vector<SimFaultRule> before, behind;
    for (const auto& rule : eventRules)
        if (rule.kind == SimFault::eventBeforeReply || rule.kind == SimFault::eventBeforeNextRequest)
            (rule.kind == SimFault::eventBeforeReply ? before : behind).push_back (rule);
    // Emitted before the handler runs: with equal due times the queue keeps insertion order, so
    // these events stand ahead of a reply due at the same moment.
    emitFaultEvents (before, virtualMs);

    // a zero byte 0 is the report number: it is not sent
    if (mode == SimMode::application)
        handleApplication (bytes, length, fault);
    else
        handleBootloader (bytes, length, fault);

    // Finds when the last reply to this request is due, which for a cut reply followed by a whole
    // one is the whole one. If none was queued it stays the current time, and the events behind
    // are due at once.
    int64_t replyDue = virtualMs;
    for (const auto& r : input)
        if (r.isReply && r.requestSequence == requestCount)
            replyDue = std::max (replyDue, r.dueMs);
    emitFaultEvents (behind, replyDue);
    emitExtraReports (eventRules, entry.atMs, replyDue);

    // With a handled short write this is still the short count, although the pedal has already
    // carried out the request.
    return result;
}

// These kinds are matched apart from the reply faults, so one request can get, say, a late reply
// and an event ahead of it. A new kind that adds reports instead of altering the reply has to be
// listed here.
bool SimPedal::isEventFault (SimFault kind)
{
    return kind == SimFault::eventBeforeReply || kind == SimFault::eventBeforeNextRequest
           || kind == SimFault::strayReport || kind == SimFault::duplicateReply;
}

void SimPedal::emitExtraReports (const std::vector<SimFaultRule>& rules, int64_t requestMs, int64_t replyDueMs)
{
    for (const auto& rule : rules)
    {
        Report report;
        report.isReply = false;   // nothing asked for it: it holds back no reply
        if (rule.kind == SimFault::strayReport)
        {
            // a whole report that passes no check: a count byte that names no report, no valid CRC anywhere
            report.bytes.assign (reportSize, 0);
            report.bytes[0] = 0x3F;
            for (size_t i = 1; i < reportSize; ++i)
                report.bytes[i] = (uint8_t) (0x9D + 7 * i);
            report.dueMs = requestMs + std::max (0, rule.delayMs);
            enqueue (std::move (report));
        }
        else if (rule.kind == SimFault::duplicateReply)
        {
            // No early exit, so the last queued reply of this request is copied. The search works
            // because the mutex has been held since the reply was queued, and no read can have
            // taken it.
            for (const auto& r : input)
                if (r.isReply && r.requestSequence == requestCount)
                    report.bytes = r.bytes;
            // With no reply queued, as under noReply, there is nothing to repeat.
            if (report.bytes.empty())
                continue;
            // With a delay of 0 the copy comes directly after the original and the events already
            // placed at that time.
            report.dueMs = replyDueMs + std::max (0, rule.delayMs);
            enqueue (std::move (report));
        }
    }
}

// Unlike matchFault this gathers every rule that fires, and each of them spends a try. Copies are
// returned, so the caller does not depend on faults.
std::vector<SimFaultRule> SimPedal::matchEventFaults (const std::vector<uint8_t>& request)
{
    const int command = request.size() > 1 ? request[1] : -1;
    std::vector<SimFaultRule> matched;

    for (auto& rule : faults)
    {
        if (rule.times == 0 || ! isEventFault (rule.kind) || ! takesRequest (rule, command, request))
            continue;
        matched.push_back (rule);
    }
    return matched;
}

void SimPedal::emitFaultEvents (const std::vector<SimFaultRule>& rules, int64_t dueMs)
{
    // A rule with its own event repeats that same event count times; otherwise each one is newly
    // generated and can be told apart.
    for (const auto& rule : rules)
        if (rule.kind == SimFault::eventBeforeReply || rule.kind == SimFault::eventBeforeNextRequest)
            for (int i = 0; i < rule.count; ++i)
                emitEventLocked (rule.event ? *rule.event : generatedEvent(), dueMs);
}

int SimPedal::hidRead (int generationOfHandle, uint8_t* data, size_t length, int timeoutMs)
{
    std::vector<uint8_t> delivered;
    std::chrono::microseconds latency { 0 };

    {
        std::lock_guard<std::mutex> l (mutex);

        const auto me = std::this_thread::get_id();
        const auto mine = lastRequestOfThread.find (me);
        // Every waiting read is noted with the thread's latest request, so a test can see how long
        // the link was ready to wait for it.
        if (mine != lastRequestOfThread.end() && timeoutMs != 0)
            log[mine->second].readTimeouts.push_back (timeoutMs);
        // it waits on for its reply: whatever it read before was not taken for its request
        // (a poll of 0 ms before the next request is no wait)
        if (timeoutMs != 0)
            takenByThread.erase (me);

        if (! present || generationOfHandle != handleGeneration)
            return -1;

        // A negative timeout waits without limit; INT64_MAX as deadline lets any queued report
        // through, however late it is due.
        const int64_t deadline = timeoutMs < 0 ? INT64_MAX : virtualMs + timeoutMs;

        if (input.empty())
        {
            // Waiting in vain costs the whole timeout on the virtual clock. An unlimited wait on
            // an empty queue returns 0 at once with the clock unchanged, since nothing here could
            // end it.
            if (timeoutMs > 0)
                virtualMs += timeoutMs;
            return 0;
        }

        auto& next = input.front();
        // on the line, a report due now has not arrived for a read that does not wait
        if (next.dueMs > deadline || (lineModel && timeoutMs == 0 && next.dueMs >= virtualMs))
        {
            // The clock stops at the deadline and the report stays queued. At time 100 with a
            // timeout of 50, a report due at 180 is not delivered and the clock reads 150; a
            // second such read reaches to 200 and gets it at 180.
            virtualMs = deadline;
            return 0;
        }
        // A report that was due earlier must not turn the clock back.
        virtualMs = std::max (virtualMs, next.dueMs);

        if (next.isReply)
        {
            // The first report that belongs to the request clears this, even one that was cut
            // short with the whole reply still to come.
            replyStates[next.requestSequence].pending = false;
            std::array<uint8_t, 4> head {}; // as a live read would take it, a short report read as zeros
            // A 2-byte acknowledgement fills only head[0] with its status; the other three stay
            // zero.
            for (size_t i = 0; i < 4 && i + 1 < next.bytes.size(); ++i)
                head[i] = next.bytes[i + 1];
            deliveredReplies.push_back (head);

            // the reader's own latest request still waits for its reply, and this one answers another
            // (different) request: if the thread's next call is a write, it took it for its own
            if (mine != lastRequestOfThread.end())
            {
                // Only a suspicion is noted here. If request 7 waits and the reply to request 5 is
                // read, hidWrite turns it into a violation when the thread goes on to write
                // something different, while another waiting read withdraws it.
                const int latest = log[mine->second].sequence;
                const auto& latestState = replyStates[latest];
                // while an identify waits, the link reads what earlier requests are owed and drops it
                auto isIdentify = [] (const std::vector<uint8_t>& r) { return r.size() > 1 && r[1] == 0x00; };
                const bool probing = isIdentify (latestState.request);
                if (latest != next.requestSequence && latestState.pending && ! probing
                    && ! sameRequest (latestState.request, replyStates[next.requestSequence].request))
                    takenByThread[me] = { latestState.request, "reply to request #" + std::to_string (next.requestSequence)
                                                                   + " taken by request #" + std::to_string (latest) };
            }
        }

        // next refers to the front element, so its bytes are moved out before pop_front destroys
        // it.
        delivered = std::move (next.bytes);
        input.pop_front();

        latency = readLatency;
    }

    // The sleep comes after the lock is released, so other threads can write and queue events
    // during it.
    if (latency.count() > 0)
    {
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (latency);
        // Adds the time measured and not the time asked for, as a sleep may last longer.
        servedMicros += std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - start).count();
    }

    // Stands for a system that delivers reports of one size: a 2-byte acknowledgement comes out as
    // 64 bytes with the filler behind it.
    if (fixedReportSize && delivered.size() < reportSize)
        delivered.resize (reportSize, replyFiller);

    // The report has already left the queue, so bytes that do not fit the caller's buffer are
    // lost.
    const size_t n = std::min (length, delivered.size());
    std::memcpy (data, delivered.data(), n);
    return (int) n;
}

// Last step of each reply: applies the faults of timing and size, then queues it for the request
// numbered requestCount. The caller holds the mutex and has already made any damage to the
// content.
void SimPedal::queueReply (std::vector<uint8_t> reply, const SimFaultRule* fault)
{
    if (fault != nullptr)
    {
        switch (fault->kind)
        {
            case SimFault::noReply: return;
            // A negative byte count in the rule means one byte is left.
            case SimFault::shortReply: reply.resize ((size_t) std::max (0, fault->bytes >= 0 ? fault->bytes : 1)); break;
            case SimFault::shortThenLateReply:
            {
                Report cut;
                // Limited to the reply's own size, because the copy below takes that many bytes
                // from its start.
                const size_t keep = std::min (reply.size(), (size_t) std::max (0, fault->bytes >= 0 ? fault->bytes : 1));
                cut.bytes.assign (reply.begin(), reply.begin() + (long) keep);
                cut.dueMs = std::max (virtualMs, lastReplyDueMs) + replyDelayMs;
                cut.requestSequence = requestCount;
                cut.requester = std::this_thread::get_id();
                // Moves the line on, so the whole reply queued further down comes behind the cut
                // one.
                lastReplyDueMs = cut.dueMs;
                replyStates[requestCount].pending = true;
                enqueue (std::move (cut));
                break;
            }
            default: break;
        }
    }

    const bool late = fault != nullptr && (fault->kind == SimFault::lateReply || fault->kind == SimFault::shortThenLateReply);
    // A negative delay drops the late part. For shortThenLateReply the cut report is already
    // queued, and the reader gets only that.
    if (late && fault->delayMs < 0)
        return; // never answered

    // Example with a reply delay of 10 at time 100, where the previous reply is due at 130: a
    // normal reply is due at 140. With lateReply and a delay of 500 it is due at 600, and the
    // reply to the next request no earlier than 610.
    Report report;
    report.bytes = std::move (reply);
    // the pedal answers in order: a reply never overtakes an earlier one
    // one request after the other: each takes the pedal replyDelayMs
    report.dueMs = std::max (virtualMs + (late ? fault->delayMs : 0), std::max (virtualMs, lastReplyDueMs) + replyDelayMs);
    lastReplyDueMs = report.dueMs;
    report.requestSequence = requestCount;
    report.requester = std::this_thread::get_id();
    replyStates[requestCount].pending = true;
    enqueue (std::move (report));
}

// Payload in bytes 1 to n, CRC in the two bytes after it, filler up to the end. n may be at most
// 61, or payload and CRC would run past the 64 bytes.
std::vector<uint8_t> SimPedal::dataReply (const uint8_t* payload, size_t n) const
{
    std::vector<uint8_t> reply (reportSize, replyFiller);
    reply[0] = 0x3F;
    std::memcpy (reply.data() + 1, payload, n);
    appendCrc (reply.data() + 1, n);
    return reply;
}

std::vector<uint8_t> SimPedal::statusReply (uint8_t status) const
{
    // the application answers with a 2-byte report, the bootloader with a whole one
    std::vector<uint8_t> reply (mode == SimMode::application ? ackReportSize : reportSize, replyFiller);
    // Byte 0 of an application report counts the bytes after it: 1 here, 0x3F in a 64-byte report.
    // The mode at the moment of the call decides the form.
    reply[0] = mode == SimMode::application ? 0x01 : 0x00;
    reply[1] = status;
    return reply;
}

std::vector<uint8_t> SimPedal::identifyReply() const
{
    PedalInfo_t info;
    info.mode = mode == SimMode::bootloader ? 1 : applicationModeByte;
    // A shorter id is padded with spaces to six characters and a longer one is cut.
    for (size_t i = 0; i < 6; ++i)
        info.pedalId[i] = i < pedalId.size() ? pedalId[i] : ' ';
    info.major = firmwareMajor;
    info.minor = firmwareMinor;
    info.patch = firmwarePatch;
    // The two hardware digits share one byte: 0x12 is sent as 1 and 2.
    info.hardwareHigh = hardware >> 4;
    info.hardwareLow = hardware & 0x0F;

    std::vector<uint8_t> reply (reportSize, replyFiller);
    reply[0] = 0x3F;
    info.toReply (reply.data());
    return reply;
}

void SimPedal::queueIdentifyReply (const SimFaultRule* fault)
{
    auto reply = identifyReply();
    // spoil lets a rule of another kind, such as lateReply, damage the content as well. It is done
    // before queueReply, which may cut the reply to fewer than 13 bytes.
    if (fault != nullptr && (fault->kind == SimFault::badCrc || fault->spoil))
        reply[12] ^= 0x5A;
    queueReply (std::move (reply), fault);
}

// A CRC run over data and its own two CRC bytes gives 0 when they agree. count leaves those two
// out: for the settings write, 25 bytes from byte 2 are data, bytes 27 and 28 the CRC. Callers
// must have checked the report length before.
bool SimPedal::checkRequestCrc (const std::vector<uint8_t>& b, size_t from, size_t count, const char* what)
{
    if (crc16 (b.data() + from, count + 2) == 0)
        return true;
    violation (std::string ("bad CRC in ") + what + " request #" + std::to_string (requestCount));
    return false;
}

//==============================================================================
void SimPedal::handleApplication (const std::vector<uint8_t>& b, size_t length, const SimFaultRule* fault)
{
    if (b[0] == 0x00)
        return; // the bootloader's identify: the application ignores a report without length byte

    const int command = b[1];
    size_t expectedLength = 0;
    int lengthByte = 0;
    // An unknown command is recorded and gets no reply, so the sender runs into its timeout.
    if (! expectedApplicationFrame (command, expectedLength, lengthByte))
    {
        violation ("unknown application command " + hex (command) + " in request #" + std::to_string (requestCount));
        return;
    }
    // A wrong length byte or an overlong report is recorded but still carried out.
    if (b[0] != lengthByte)
        violation ("wrong length byte " + hex (b[0]) + " for command " + hex (command) + " in request #"
                   + std::to_string (requestCount));
    if (length != expectedLength)
        violation ("wrong report length " + std::to_string (length) + " for command " + hex (command)
                   + " in request #" + std::to_string (requestCount));
    // The branches below read up to the expected length without further tests, so a shorter report
    // has to stop here.
    if (length < expectedLength)
        return;

    const bool refused = fault != nullptr && fault->kind == SimFault::refuse;
    // A refusing rule replaces the status whatever the checks said; otherwise 0x00 means done and
    // 0xFF a failed check.
    auto ack = [&] (bool ok) { queueReply (statusReply (refused ? fault->status : (ok ? 0x00 : 0xFF)), fault); };
    auto data = [&] (const uint8_t* payload, size_t n) {
        auto reply = dataReply (payload, n);
        // Byte n + 1 is the first CRC byte, so the payload itself stays right.
        if (fault != nullptr && (fault->kind == SimFault::badCrc || fault->spoil))
            reply[n + 1] ^= 0x5A;
        queueReply (std::move (reply), fault);
    };
    auto indexOk = [&] (int value, int limit, const char* what) {
        if (value < limit)
            return true;
        violation (std::string (what) + " " + std::to_string (value) + " out of range in request #"
                   + std::to_string (requestCount));
        return false;
    };

    switch (command)
    {
        case 0x00: queueIdentifyReply (fault); break;
        case 0x02:
        {
            // a 39-byte report (count byte 0x26): the settings, their CRC
            auto reply = dataReply (settings.data(), settings.size());
            // Count byte, 25 settings and 2 CRC bytes take 28; the other 11 are filler. The CRC
            // therefore starts at byte 26, the one spoilt below.
            reply.resize (39);
            reply[0] = 0x26;
            if (fault != nullptr && (fault->kind == SimFault::badCrc || fault->spoil))
                reply[26] ^= 0x5A;
            queueReply (std::move (reply), fault);
            break;
        }
        case 0x03:
        {
            const bool ok = checkRequestCrc (b, 2, 25, "settings write");
            // A refused write leaves the memory unchanged even with a valid CRC; the other writes
            // here keep the same rule.
            if (ok && ! refused)
                std::memcpy (settings.data(), b.data() + 2, 25);
            ack (ok);
            break;
        }
        case 0x04:
            // An index out of range is recorded as a violation and nothing is sent back.
            if (indexOk (b[2], 4, "MIDI map chunk"))
                data (midiMap.data() + 32 * b[2], 32);
            break;
        case 0x05:
        {
            const bool ok = indexOk (b[2], 4, "MIDI map chunk") && checkRequestCrc (b, 2, 33, "MIDI map write");
            // Chunk c covers bytes 32 * c to 32 * c + 31. The CRC checked above also covers the
            // chunk number in front of the data.
            if (ok && ! refused)
                std::memcpy (midiMap.data() + 32 * b[2], b.data() + 3, 32);
            ack (ok);
            break;
        }
        case 0x06:
        {
            // The single & evaluates all three checks, so each value out of range gets its own
            // violation; && would stop at the first.
            const bool ok = indexOk (b[2], 3, "preset chunk") & indexOk (b[3], 96, "preset")
                            & indexOk (b[4], 2, "preset read flag");
            if (ok)
                data (presets[b[3]].data() + 32 * b[2], 32);
            // Reading the first chunk with the flag set also selects the preset, which replaces
            // the edit buffer and any edits in it. This happens even when a fault holds back the
            // reply.
            if (ok && presetReadSelects && b[2] == 0 && b[4] == 1)
            {
                currentPreset = b[3];
                editBuffer = presets[b[3]];
            }
            break;
        }
        case 0x07:
        {
            // Here && matters only for the number of violations: the first failed check ends it
            // and the CRC is not looked at.
            const bool ok = indexOk (b[2], 3, "preset chunk") && indexOk (b[3], 96, "preset")
                            && checkRequestCrc (b, 2, 34, "preset write");
            if (ok && ! refused)
                std::memcpy (presets[b[3]].data() + 32 * b[2], b.data() + 4, 32);
            ack (ok);
            break;
        }
        case 0x0C:
            // The reboot is not acknowledged; the sender has to find the pedal again in its new
            // mode.
            ++rebootCount;
            mode = SimMode::bootloader;
            staleHandles();
            break;
        case 0x0D:
            ++applyCount;
            // Reloads the edit buffer from the stored preset, dropping edits that were not
            // written. No reply is queued.
            editBuffer = presets[(size_t) currentPreset];
            break;
        case 0x12:
        {
            // The CRC covers 34 bytes from byte 2: the chunk number, the 32 stored bytes and byte
            // 35, which is checked but not stored. The data starts at byte 3, one earlier than in
            // the preset write.
            const bool ok = indexOk (b[2], 3, "edit buffer chunk") && checkRequestCrc (b, 2, 34, "edit buffer");
            if (ok && ! refused)
                std::memcpy (editBuffer.data() + 32 * b[2], b.data() + 3, 32);
            ack (ok);
            break;
        }
        default: // live words
            // Packed low byte first: 2A 01 05 03 is logged as 0x0305012A, and below it copies slot
            // 3 onto slot 5. Refused words are logged as well.
            liveWords.push_back ((uint32_t) b[1] | ((uint32_t) b[2] << 8) | ((uint32_t) b[3] << 16)
                                 | ((uint32_t) b[4] << 24));
            if (! refused)
                applyLiveWordLocked (b.data() + 1);
            // the preset slot words: 2A 01 d s copies slot s onto d, 2A 02 d s exchanges them
            if (command == 0x2A && (b[2] == 1 || b[2] == 2) && ! refused)
            {
                if (b[3] >= 96 || b[4] >= 96)
                    violation ("preset slot word with slot " + std::to_string (std::max (b[3], b[4])));
                else if (b[2] == 1)
                    presets[b[3]] = presets[b[4]];
                else
                    std::swap (presets[b[3]], presets[b[4]]);
            }
            ack (true);
            break;
    }
}

void SimPedal::handleBootloader (const std::vector<uint8_t>& b, size_t length, const SimFaultRule* fault)
{
    if (b[0] != 0x00)
        return; // an application-mode report: the bootloader does not answer it

    const int command = b[1];
    // The 65-byte reports are byte 0 plus 64 more; the phase-2 write needs them all, as its data
    // ends at byte 64.
    const size_t expectedLength = command == 0x00 || command == 0x08 ? 64
                                  : (command == 0x09 || command == 0x0A) ? 12 : 65;
    if (command > 0x0A)
    {
        violation ("unknown bootloader command " + hex (command) + " in request #" + std::to_string (requestCount));
        return;
    }
    if (length != expectedLength)
        violation ("wrong report length " + std::to_string (length) + " for bootloader command " + hex (command)
                   + " in request #" + std::to_string (requestCount));
    if (length < expectedLength)
        return;

    const bool refused = fault != nullptr && fault->kind == SimFault::refuse;
    // The rule's status wins over the result of the checks, as in application mode.
    auto status = [&] (bool ok) { return refused ? fault->status : (uint8_t) (ok ? 0x00 : 0xFF); };
    auto outOfOrder = [&] (const std::string& what) {
        violation ("out of order: " + what + " in request #" + std::to_string (requestCount));
    };

    switch (command)
    {
        case 0x00: queueIdentifyReply (fault); break;
        case 0x01:
        {
            const bool ok = checkRequestCrc (b, 2, 2, "boot stamp");
            if (ok && ! refused)
                versionStamp = std::make_pair (b[2], b[3]);
            queueReply (statusReply (status (ok)), fault);
            break;
        }
        case 0x02:
        {
            if (openSection && ! openSection->ended)
                outOfOrder ("section start while section " + std::to_string (openSection->section) + " is open");
            SimSection s;
            s.section = b[2];
            s.blockCount = b[3];
            s.pageCount = b[4] | (b[5] << 8);
            s.index = b[6];
            // Replaces a section still open, whose data is then gone; the violation above is the
            // only trace of it.
            openSection = s;
            expectedBlock = 0;
            packetsInBlock = 0;
            sectionComplete = false;
            queueReply (statusReply (status (true)), fault);
            break;
        }
        case 0x03:
        {
            // Bits 0 to 14 are the block number, the top bit marks the last packet: bytes 02 80
            // mean block 2, last packet.
            const int block = b[2] | ((b[3] & 0x7F) << 8);
            const bool last = (b[3] & 0x80) != 0;
            bool ok = true;

            if (! openSection || openSection->ended || sectionComplete)
            {
                outOfOrder ("section data outside an open section");
                ok = false;
            }
            else
            {
                if (block != expectedBlock)
                {
                    outOfOrder ("block " + std::to_string (block) + " where " + std::to_string (expectedBlock)
                                + " was due");
                    ok = false;
                }
                const size_t sectionBytes = (size_t) openSection->pageCount * 256;
                auto& d = openSection->data;
                // Data is appended even when the block number was wrong, so the size checks below
                // still count what was really sent.
                d.insert (d.end(), b.begin() + 4, b.begin() + 64);
                ++packetsInBlock;

                if (packetsInBlock == 64 && ! last)
                {
                    outOfOrder ("64th packet of block " + std::to_string (block) + " without the last-packet bit");
                    ok = false;
                }
                if (last && packetsInBlock == 64)
                {
                    // A full block is 64 packets of 60 bytes, 3840 bytes or 15 pages. A section of
                    // 30 pages is complete after two such blocks and needs no remainder.
                    ++expectedBlock;
                    packetsInBlock = 0;
                    if (d.size() >= sectionBytes)
                        sectionComplete = true;
                }
                else if (last)
                {
                    sectionComplete = true; // the closing packet of the remainder
                }
                // The closing packet may carry up to 59 bytes of padding. A section of 16 pages
                // has 4096 bytes: one full block and 5 packets make 4140, so 44 bytes are padding.
                if (d.size() > sectionBytes + (sectionComplete ? 59u : 0u))
                {
                    outOfOrder ("more data than the section's " + std::to_string (openSection->pageCount) + " pages");
                    ok = false;
                }
                // The padding is cut off so that the section end can compare the size exactly.
                if (sectionComplete && d.size() > sectionBytes)
                    d.resize (sectionBytes);
            }

            // Data out of order is answered with 0x03 in place of the refusal or success status.
            // The 60 data bytes are echoed from byte 2 on, where echoMismatch changes one bit.
            auto reply = statusReply (ok ? status (true) : 0x03);
            std::memcpy (reply.data() + 2, b.data() + 4, 60);
            if (fault != nullptr && fault->kind == SimFault::echoMismatch)
                reply[2] ^= 0x01;
            queueReply (std::move (reply), fault);
            break;
        }
        case 0x04:
        {
            bool ok = openSection.has_value() && ! openSection->ended;
            if (! ok)
                outOfOrder ("section end without a section start");
            else
            {
                auto& s = *openSection;
                if (s.section != b[2] || s.blockCount != b[3] || s.index != b[4])
                    outOfOrder ("section end does not match its start");
                if (s.data.size() != (size_t) s.pageCount * 256)
                    outOfOrder ("section " + std::to_string (s.section) + " ended with " + std::to_string (s.data.size())
                                + " of " + std::to_string (s.pageCount * 256) + " bytes");
                // The section stays in openSection but marked as ended, so further data or a
                // second end is out of order.
                s.ended = true;
                // A section sent again with the same number and index replaces the earlier one
                // here, while sectionOrder keeps both.
                sections[{ s.section, s.index }] = s;
                sectionOrder.push_back (s);
            }
            queueReply (statusReply (status (ok)), fault);
            break;
        }
        case 0x05:
            stampChecks.push_back (b[2]);
            queueReply (statusReply (status (true)), fault);
            break;
        case 0x06:
        {
            const int count = b[2] | (b[3] << 8);
            if (! refused)
            {
                // Each count stands for 4 rows of 64 bytes: a count of 2 gives 512 bytes, all 0xFF
                // as after an erase. Packets later overwrite this area and cannot enlarge it.
                phase2.assign ((size_t) count * 4 * 64, 0xFF);
                phase2ExpectedBlock = 0;
                phase2LastIndex = -1;
                phase2PacketsInBlock = 0;
            }
            queueReply (statusReply (status (true)), fault);
            break;
        }
        case 0x07:
        {
            const int index = b[2];
            const int block = b[3] | (b[4] << 8);
            bool ok = true;

            if (block != phase2ExpectedBlock)
            {
                outOfOrder ("phase-2 block " + std::to_string (block) + " where " + std::to_string (phase2ExpectedBlock)
                            + " was due");
                ok = false;
            }
            // The first packet decides the kind of block: index 15 starts a full one that must
            // count down by one to 0, while 1 or 0 starts a short one of one or two packets.
            if (phase2LastIndex < 0)
            {
                phase2FullBlock = (index == 15);
                if (index != 15 && index != 1 && index != 0)
                {
                    outOfOrder ("phase-2 block starts with packet " + std::to_string (index));
                    ok = false;
                }
            }
            else if (phase2FullBlock ? index != phase2LastIndex - 1 : ! (index == 1 || index == 0))
            {
                outOfOrder ("phase-2 packet " + std::to_string (index) + " after " + std::to_string (phase2LastIndex));
                ok = false;
            }

            // The place follows the order of arrival, not the packet's index, which counts down.
            // The third packet of block 2 goes to 2 * 960 + 2 * 60 = 2040.
            const size_t offset = (size_t) block * 960 + (size_t) phase2PacketsInBlock * 60;
            for (size_t k = 0; k < 60; ++k)
            {
                const uint8_t v = b[5 + k];
                if (offset + k < phase2.size())
                    phase2[offset + k] = v;
                else if (v != 0xFF)
                {
                    // Bytes of 0xFF past the end are accepted as padding, since they equal erased
                    // memory; other values would be lost.
                    outOfOrder ("phase-2 data beyond the erased rows");
                    ok = false;
                    break;
                }
            }

            ++phase2PacketCount;
            ++phase2PacketsInBlock;
            phase2LastIndex = index;
            // Index 0 closes the block, whatever its kind, and the next packet starts a new one.
            if (index == 0)
            {
                ++phase2ExpectedBlock;
                phase2LastIndex = -1;
                phase2PacketsInBlock = 0;
            }
            queueReply (statusReply (status (ok)), fault);
            break;
        }
        case 0x08:
        {
            const int row = b[2] | (b[3] << 8);
            std::vector<uint8_t> reply (reportSize, 0xFF);
            // The reply is the bare row with no status or count byte, so a row out of range can
            // only be answered with 64 bytes of 0xFF and a violation.
            if ((size_t) (row + 1) * 64 > phase2.size())
                violation ("phase-2 row " + std::to_string (row) + " out of range in request #"
                           + std::to_string (requestCount));
            else
                std::memcpy (reply.data(), phase2.data() + (size_t) row * 64, 64);
            if (fault != nullptr && fault->kind == SimFault::readBackMismatch)
                reply[10] ^= 0x01;
            queueReply (std::move (reply), fault);
            break;
        }
        case 0x09:
            ++leaveCount;
            if (versionStamp)
            {
                // The first stamp byte holds major and minor: 0x12 followed by 3 becomes 1, 2 and
                // 3. Without a stamp the old version stays.
                firmwareMajor = versionStamp->first >> 4;
                firmwareMinor = versionStamp->first & 0x0F;
                firmwarePatch = versionStamp->second;
            }
            mode = SimMode::application;
            staleHandles();
            break;
        case 0x0A:
            // the update is given up: an open section and the phase-2 write order start afresh
            ++abortCount;
            restartBootloader();
            // Whether the abort gets an answer is configurable. The status is fixed at 0x00, so a
            // refusing rule does not change it, though faults of timing and size still apply.
            if (answersAbort)
                queueReply (statusReply (0x00), fault);
            break;
        default:
            break;
    }
}
