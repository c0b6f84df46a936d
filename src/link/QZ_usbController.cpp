#include "link/QZ_usbController.h"

#include "link/BootPacketPlan.h"
#include "link/MessageThreadLock.h"
#include "link/PedalInfo_t.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace LinkFraming;

namespace
{
constexpr int replyTimeoutMs = 1000;
constexpr int liveWordReadTimeoutMs = 40;
constexpr int liveWordReads = 4;
/** Live events read at most while one reply is awaited (a safety net: the reply is queued behind finitely many). */
constexpr int maxReportsPerReply = 4096;

/** The fewest report bytes that hold a whole live event (report byte 0 and the four event bytes). */
constexpr int eventReportBytes = 5;
/** Kept words go out for about this long a call at most (and keptWordsPerCall words). */
constexpr int keptWordsSliceMs = 50;
/** Reads of 40 ms the step probe of a live word waits at most: the kept words behind it get the rest of the call. */
constexpr int keptProbeReads = 2;
/** The live event that tells the pedal switched presets (its byte 1 the preset). */
constexpr uint8_t presetChangeEvent = 21;
/** The live event (index, sub-index) that tells the pedal's input pad changed (its byte 3 the value). */
constexpr uint8_t inputPadEvent[2] = { 15, 6 };
constexpr const char* replacedBuffer = "another preset replaces the pedal's edit buffer";
/** A write whose replies were not proven in step. */
constexpr const char* mayHoldPartText =
    "The pedal's answers to the write fell out of step: the pedal may hold part of it. Write it again.";

/** "2 held edit(s) were dropped: why." */
juce::String droppedText (const juce::String& what, const juce::String& why)
{
    return what + (what == "The held preset" ? " was" : " were") + " dropped: " + why + ".";
}
/** Reports a live read drops (owed or stray replies) before it gives up for this poll. */
constexpr int maxDroppedPerLiveRead = 64;

void printErrorText (const std::wstring& text)
{
    std::printf ("%s\n", juce::String (text.c_str()).toRawUTF8());
}
} // namespace

//==============================================================================
QZ_usbController::BusClaim::BusClaim (QZ_usbController& c, bool claims)
    : owner (c), lock (c.transactionMutex), previous (c.busFree.exchange (0)), claimsBus (claims)
{
    owner.waitForLiveRead();
}

QZ_usbController::BusClaim::~BusClaim()
{
    owner.busFree.store (claimsBus ? 1 : previous);
    // the owner may send at once: never from inside the transaction
    lock.unlock();
    owner.wakeOwner();
}

//==============================================================================
QZ_usbController::QZ_usbController() : QZ_usbController (HidInterface::getDefault()) {}

QZ_usbController::QZ_usbController (std::shared_ptr<HidInterface> hidInterface)
    : hid (std::move (hidInterface))
{
    jassert (hid != nullptr);
    progressBar = std::make_unique<IdleProgressBar> (progress);
    progressBar->setPercentageDisplay (true);
    addAndMakeVisible (*progressBar);
}

QZ_usbController::~QZ_usbController()
{
    if (auto handle = device.exchange (nullptr))
        hid->close (handle);
}

void QZ_usbController::paint (juce::Graphics&) {}

void QZ_usbController::resized()
{
    progressBar->setBounds (0, 0, getWidth(), 20);
}

int QZ_usbController::hidInit() { return hid->init(); }

int QZ_usbController::hidExit() { return hid->exit(); }

void QZ_usbController::waitForLiveRead()
{
    while (liveReadActive.load() != 0)
        std::this_thread::yield();
}

//==============================================================================
int QZ_usbController::open()
{
    bool found = false;
    for (const auto& info : hid->enumerate (0, 0))
        if (info.vendorId == pedalVendorId && info.productId == pedalProductId)
            found = true;

    if (! found)
        return -1;

    BusClaim claim (*this, false);

    // a reply still on its way arrives on the new handle too: what is owed stays owed,
    // unless the old handle is dead (the pedal went away, and what it owed with it)
    bool pedalWasGone = true;
    if (device.load() != nullptr)
    {
        Report report;
        int r = 0;
        for (size_t i = 0; i < maxHeldReports && (r = readReport (report, 0)) > 0; ++i)
            sortReport (report, false);
        pedalWasGone = r < 0;
    }
    if (auto old = device.exchange (nullptr))
        hid->close (old);

    juce::String lost;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        held.clear();
        if (pedalWasGone)
        {
            owed.forgetPedal();   // another pedal may be plugged in
            heldEdits.forgetPedal();
        }
        // the editor takes the pedal's state on connecting: what was kept for the old connection is void
        lost = heldEdits.clear();
    }
    if (lost.isNotEmpty())
        notify (lost + " did not reach the pedal before it was connected again.");

    device.store (hid->open (pedalVendorId, pedalProductId));
    return hasDevice() ? 0 : -2;
}

void QZ_usbController::showBarValue (double value, const juce::String& text)
{
    const MessageThreadLock mml;
    if (! mml.lockWasGained())
        return;

    progress = value;
    progressText = text;
    progressBar->setTextToDisplay (text);
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (barColour));
}

void QZ_usbController::setProgress (double value, juce::String text, juce::Colour colour)
{
    const MessageThreadLock mml;
    if (! mml.lockWasGained())
        return;

    progress = roundProgress (value);
    progressText = text;
    progressBar->setTextToDisplay (text);
    progressBar->setColour (juce::ProgressBar::backgroundColourId, colour);
}

//==============================================================================
int QZ_usbController::writeFrame (size_t length)
{
    auto handle = device.load();
    return handle != nullptr ? hid->write (handle, ioBuffer, length) : -1;
}

int QZ_usbController::readFrame (size_t length, int timeoutMs)
{
    auto handle = device.load();
    return handle != nullptr ? hid->readTimeout (handle, ioBuffer, length, timeoutMs) : -1;
}

//==============================================================================
int QZ_usbController::readReport (Report& report, int timeoutMs)
{
    auto handle = device.load();
    report.length = handle != nullptr ? hid->readTimeout (handle, report.bytes, sizeof (report.bytes), timeoutMs) : -1;
    return report.length;
}

void QZ_usbController::printDropped (const char* why, const uint8_t* bytes, int length)
{
    std::printf ("Dropped a report (%s):", why);
    for (int i = 0; i < std::min (length, eventReportBytes); ++i)
        std::printf (" %02X", bytes[i]);
    std::printf ("\n");
}

int QZ_usbController::popHeld (uint8_t* buffer, size_t length)
{
    if (held.empty())
        return 0;
    const auto& event = held.front();
    const size_t n = std::min (length, (size_t) event.length);
    std::memcpy (buffer, event.bytes, n);
    held.pop_front();
    return (int) n;
}

void QZ_usbController::holdEvent (const Report& report)
{
    std::lock_guard<std::mutex> l (queueMutex);
    if (held.size() >= maxHeldReports)
    {
        // the newest events tell the pedal's present state: the oldest one goes
        printDropped ("live events kept too long, the oldest goes", held.front().bytes, held.front().length);
        held.pop_front();
    }
    HeldEvent event;
    event.length = std::min (report.length, (int) sizeof (event.bytes));
    std::memcpy (event.bytes, report.bytes, (size_t) event.length);
    held.push_back (event);
}

bool QZ_usbController::isOutOfStep() const
{
    std::lock_guard<std::mutex> l (queueMutex);
    return ! owed.inStep();
}

void QZ_usbController::loseStep()
{
    std::lock_guard<std::mutex> l (queueMutex);
    owed.loseStep();
}

void QZ_usbController::doubtStep()
{
    std::lock_guard<std::mutex> l (queueMutex);
    owed.loseStep();
    // the update failed: what its replies told is given up, a late one spoils none of it
    owed.forgetTaken();
}

QZ_usbController::Debt QZ_usbController::noteWritten (const Expect& expect, const uint8_t* frame, size_t length)
{
    Debt debt;
    if (expect.identify)
    {
        debt.kind = OwedReplies::Kind::identify;
        debt.mode = expect.bootloader ? 1 : 0;
    }
    else if (expect.bootloader)
    {
        debt.kind = OwedReplies::Kind::bootloader;
        debt.statusRule = expect.statusRule;
        if (expect.content != nullptr)
        {
            debt.contentFrom = expect.contentFrom;
            debt.contentLength = expect.contentLength;
            debt.content = OwedReplies::digest (expect.content, expect.contentLength);
        }
    }
    else if (expect.kind == ReportKind::acknowledgement)
    {
        debt.kind = OwedReplies::Kind::acknowledgement;
    }
    else
    {
        debt.kind = OwedReplies::Kind::data;
        debt.replyLength = expect.replyLength;
        debt.crcEnd = expect.crcEnd;
    }
    debt.request = OwedReplies::digest (frame, expect.requestKey > 0 ? std::min (expect.requestKey, length) : length);
    std::lock_guard<std::mutex> l (queueMutex);
    debt.id = owed.add (debt, now());
    return debt;
}

bool QZ_usbController::writtenWhole (const Expect& expect, int written, size_t length)
{
    if (written == (int) length)
        return true;
    // part of it went out: the pedal may answer what it got, and nothing else may pass for that reply
    if (written > 0)
    {
        noteWritten (expect, ioBuffer, length);
        loseStep();
    }
    return false;
}

void QZ_usbController::wakeOwnerLater() { wakePending.store (true); }

void QZ_usbController::wakeOwner()
{
    if (wakePending.exchange (false) && onWordsCanGo)
        onWordsCanGo();
}

void QZ_usbController::notify (const juce::String& text)
{
    std::printf ("%s\n", text.toRawUTF8());
    if (onNotice)
        onNotice (text);
}

QZ_usbController::Settled QZ_usbController::sortReport (const Report& report, bool bootloader)
{
    Settled settled;

    // the bootloader sends no live events: every report of it is a reply
    if (! bootloader && reportKind (report.bytes, report.length) == ReportKind::event)
    {
        holdEvent (report);
        noteEvent (report.bytes, report.length);
        settled.sorted = Sorted::event;
        return settled;
    }

    bool wordsCanGo = false;
    OwedReplies::Placement placed;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        const int expired = owed.expire (now());
        if (expired > 0)
            std::printf ("%d request(s) never answered\n", expired);
        placed = owed.place (report.bytes, report.length, bootloader, now());
        if (placed.placed == OwedReplies::Placed::paid)
        {
            if (placed.unanswered > 0)
                std::printf ("%d request(s) never answered\n", placed.unanswered);
            settled.sorted = Sorted::paid;
            settled.debt = placed.debt;
            settled.backInStep = placed.backInStep;
            if (placed.backInStep && placed.afterAFault)
                std::printf ("Back in step with the pedal: its identify reply came\n");
            if (placed.oneTooMany)
                std::printf ("A request asked again had every send answered: the replies fell out of step\n");
            // back in step, or all that was owed came (one probe brings the link back): what waits can go
            if (placed.backInStep || owed.nothingOwed())
                wordsCanGo = heldEdits.takeWake();
        }
        settled.spoilt = placed.spoiltForNewest;
        settled.cut = placed.shortForNewest;
    }
    if (placed.placed == OwedReplies::Placed::surplus)
        printDropped ("a surplus identify reply", report);
    else if (placed.placed == OwedReplies::Placed::stray && ! placed.spoiltForNewest)
        printDropped ("a reply no request waits for", report);
    if (wordsCanGo)
        wakeOwnerLater();
    return settled;
}

void QZ_usbController::takeQueuedReports (bool bootloader)
{
    // whatever is queued before a request is written cannot be its reply
    Report report;
    for (size_t i = 0; i < maxHeldReports && readReport (report, 0) > 0; ++i)
    {
        const auto settled = sortReport (report, bootloader);
        if (settled.sorted == Sorted::paid)
            printDropped ("owed reply of an earlier request", report);
        else if (settled.spoilt)
            printDropped ("a spoilt reply of an earlier request", report);
    }
}

QZ_usbController::Step QZ_usbController::regainStep (int timeoutMs, int emptyReadsAllowed, int& emptyReads,
                                                     bool bootloader)
{
    bool askAgain = false;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        owed.expire (now());
        if (owed.inStep())
            return Step::inStep;
        if (owed.identifyOnItsWay (now(), replyTimeoutMs))
        {
            // a probe is on its way: the queue was taken, and waiting for it again would hold the
            // caller once for every wait of a stall
            std::printf ("Still out of step with the pedal: the request is not sent\n");
            return Step::owed;
        }
        // a probe that went unanswered for a reply's time-out is asked again: its reply may be lost
        askAgain = owed.identifyOwed();
    }

    // the step probe: an identify of the mode the exchange speaks
    uint8_t probe[64] = {};
    if (! bootloader)
    {
        probe[0] = 0x3F;
        probe[1] = 0x00;
    }
    auto handle = device.load();
    if (handle == nullptr || hid->write (handle, probe, sizeof (probe)) != (int) sizeof (probe))
        return Step::gone;
    Expect expect;
    expect.identify = true;
    expect.bootloader = bootloader;
    noteWritten (expect, probe, sizeof (probe));

    // asked again in a stall, it costs the caller one short read: the answer may come at any later call
    if (askAgain)
    {
        timeoutMs = std::min (timeoutMs, liveWordReadTimeoutMs);
        emptyReadsAllowed = std::min (emptyReadsAllowed, emptyReads + 1);
    }

    Report report;
    const double start = now();
    for (int i = 0; i < maxReportsPerReply && emptyReads < emptyReadsAllowed
                    && stillWaiting (start, timeoutMs * emptyReadsAllowed); ++i)
    {
        const int r = readReport (report, timeoutMs);
        if (r < 0)
            return Step::gone;
        if (r == 0)
        {
            ++emptyReads;
            continue;
        }
        const auto settled = sortReport (report, bootloader);
        if (settled.sorted == Sorted::paid && ! settled.backInStep)
            printDropped ("owed reply of an earlier request", report);
        std::lock_guard<std::mutex> l (queueMutex);
        if (owed.inStep())
            return Step::inStep;
    }
    std::printf ("The pedal's identify reply did not come: the request is not sent\n");
    return Step::owed;
}

QZ_usbController::Got QZ_usbController::awaitReply (const Expect& expect, const Debt& awaited, int timeoutMs,
                                                    int emptyReadsAllowed, int& emptyReads, Report& reply,
                                                    bool lastWait)
{
    Report unlike;
    const double start = now();
    for (int i = 0; i < maxReportsPerReply && stillWaiting (start, timeoutMs * emptyReadsAllowed); ++i)
    {
        const int r = readReport (reply, timeoutMs);
        if (r < 0)
        {
            loseStep();
            return Got::error;
        }
        if (r == 0)
        {
            if (++emptyReads >= emptyReadsAllowed)
                break;
            continue;
        }

        // an identify asks whichever mode runs: the reports are told as the application's
        const auto settled = sortReport (reply, expect.bootloader && ! expect.identify);
        if (settled.sorted == Sorted::paid)
        {
            // its own reply, or that of the same request sent before (a retry's); an identify reply
            // answers every identify alike: the pedal tells what it runs now
            const bool answer = settled.debt.id == awaited.id
                                || (! expect.bootloader && settled.debt.request == awaited.request)
                                || (expect.identify && settled.debt.kind == OwedReplies::Kind::identify);
            if (answer)
                return Got::reply;
            printDropped ("owed reply of an earlier request", reply);
            continue;
        }
        if (settled.spoilt)
        {
            // its reply may be this one, spoilt: cut short, another whole one may still come
            printDropped (settled.cut ? "shorter than the reply awaited" : "failed the reply check", reply);
            return settled.cut ? Got::tooShort : Got::badReply;
        }
        // a bootloader report without the content awaited: the reply may still come, or this was it, spoilt
        if (expect.content != nullptr && settled.sorted == Sorted::dropped)
            unlike = reply;
    }

    // the reply may still come, and would look like a later one
    if (lastWait)
        loseStep();
    if (unlike.length > 0)
    {
        reply = unlike;
        return Got::unlike;
    }
    return Got::nothing;
}

bool QZ_usbController::prepareRequest (int timeoutMs, bool bootloader, size_t retryLength)
{
    takeQueuedReports (bootloader);
    if (retryLength > 0)
    {
        std::lock_guard<std::mutex> l (queueMutex);
        if (owed.onlyOwes (OwedReplies::digest (ioBuffer, retryLength)))
            return true;
    }
    int emptyReads = 0;
    return regainStep (timeoutMs, 1, emptyReads, bootloader) == Step::inStep;
}

int QZ_usbController::ackExchange (const std::function<void()>& build, size_t writeLength, int minReplyBytes, int tries)
{
    Expect expect;
    expect.kind = ReportKind::acknowledgement;

    for (int attempt = 0; attempt < tries; ++attempt)
    {
        // built before the step is checked: a retry is known by the request's bytes
        build();
        if (! prepareRequest (replyTimeoutMs, false, attempt > 0 ? writeLength : 0))
            return -1;
        if (! writtenWhole (expect, writeFrame (writeLength), writeLength))
            return -1;
        const auto debt = noteWritten (expect, ioBuffer, writeLength);

        Report reply;
        int emptyReads = 0;
        if (awaitReply (expect, debt, replyTimeoutMs, 1, emptyReads, reply) != Got::reply)
            return -1;
        std::memcpy (ioBuffer, reply.bytes, (size_t) std::min (reply.length, 2));
        if (reply.length < minReplyBytes)
            return -1;
        if (isAcknowledged (reply.bytes[1]))
            return 0;
    }
    return 1;
}

int QZ_usbController::dataExchange (const std::function<void()>& build, size_t writeLength, size_t requestKey,
                                    size_t replyLength, size_t crcEnd, int tries)
{
    Expect expect;
    expect.replyLength = replyLength;
    expect.crcEnd = crcEnd;
    expect.requestKey = requestKey;

    for (int attempt = 0; attempt < tries; ++attempt)
    {
        // built before the step is checked: a retry is known by the request's bytes
        build();
        if (! prepareRequest (replyTimeoutMs, false, attempt > 0 ? requestKey : 0))
            return -1;
        if (! writtenWhole (expect, writeFrame (writeLength), writeLength))
            return -1;
        const auto debt = noteWritten (expect, ioBuffer, writeLength);

        Report reply;
        int emptyReads = 0;
        const auto got = awaitReply (expect, debt, replyTimeoutMs, 1, emptyReads, reply);
        if (got == Got::reply || got == Got::badReply)
            std::memcpy (ioBuffer, reply.bytes, std::min ((size_t) reply.length, sizeof (ioBuffer)));
        if (got == Got::reply)
            return 0;
        if (got != Got::badReply)
            return -1;
        // a bad reply: the same request again, at once
    }
    return 1;
}

int QZ_usbController::readChunk (const std::function<void()>& build, size_t requestKey, uint8_t* out32)
{
    const int r = dataExchange (build, 12, requestKey, 64, 34, 3);
    if (r == 0)
        std::memcpy (out32, ioBuffer + 1, 32);
    return r;
}

int QZ_usbController::readPresetChunk (int preset, int chunk, int flag, uint8_t* out32)
{
    return readChunk ([&] {
        ioBuffer[0] = 0x0B;
        ioBuffer[1] = 0x06;
        ioBuffer[2] = (uint8_t) chunk;
        ioBuffer[3] = (uint8_t) preset;
        ioBuffer[4] = (uint8_t) flag;
    }, 5, out32);
}

bool QZ_usbController::beginTransfer (uint64_t& mark)
{
    if (! prepareRequest (replyTimeoutMs, false))
        return false;
    std::lock_guard<std::mutex> l (queueMutex);
    mark = owed.markTransfer();
    return true;
}

bool QZ_usbController::settledSince (uint64_t mark)
{
    // a reply left over from the transfer is queued by now, or comes before the probe's own: a request
    // asked again after a spoilt reply may still owe one, and both answered tells the replies shifted
    takeQueuedReports (false);
    int emptyReads = 0;
    const bool inStep = regainStep (replyTimeoutMs, 1, emptyReads, false) == Step::inStep;
    std::lock_guard<std::mutex> l (queueMutex);
    return inStep && owed.provenSince (mark);
}

bool QZ_usbController::fenceHolds (uint64_t mark, FenceRequest::After after)
{
    if (! settledSince (mark))
    {
        std::printf ("A report came that the transfer's requests cannot account for\n");
        return false;
    }

    // a read whose reply no reply of the transfer can pass for, asked again as any read is when its
    // reply comes spoilt, cut short or late: only a report that proves a shift fails the transfer
    const auto fence = FenceRequest::after (after);
    const auto build = [&] { std::memcpy (ioBuffer, fence.request, fence.length); };
    Expect expect;
    expect.replyLength = fence.replyLength;
    expect.crcEnd = fence.crcEnd;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        build();
        if (attempt > 0 && ! prepareRequest (replyTimeoutMs, false, fence.length))
            break;
        if (! writtenWhole (expect, writeFrame (fence.length), fence.length))
            break;
        const auto debt = noteWritten (expect, ioBuffer, fence.length);
        Report reply;
        int emptyReads = 0;
        const auto got = awaitReply (expect, debt, replyTimeoutMs, 1, emptyReads, reply);
        if (got == Got::reply)
        {
            if (settledSince (mark))
                return true;
            break;
        }
        if (got == Got::error)
            break;
        // a report that pays nothing and is no spoilt reply of it: the transfer's replies shifted
        std::lock_guard<std::mutex> l (queueMutex);
        if (owed.markTransfer() != mark)
            break;
    }
    std::printf ("The fence's reply was not the next report\n");
    return false;
}

int QZ_usbController::provenTransfer (const std::function<int()>& transfer, bool write, FenceRequest::After after)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        uint64_t mark = 0;
        if (! beginTransfer (mark))
            return -1;
        if (const int r = transfer(); r != 0)
            return r;
        if (fenceHolds (mark, after))
            return 0;
        if (write)
        {
            notify (mayHoldPartText);
            return -1;
        }
        std::printf ("The pedal's replies fell out of step: read again\n");
    }
    return -1;
}

int QZ_usbController::bootRead (int timeoutMs) { return bootRead (timeoutMs, Expect()); }

int QZ_usbController::bootRead (int timeoutMs, const Expect& awaited, size_t requestLength)
{
    auto expect = awaited;
    expect.kind = ReportKind::none;
    expect.bootloader = true;
    const auto debt = noteWritten (expect, ioBuffer, requestLength);
    Report reply;
    int emptyReads = 0;
    const auto got = awaitReply (expect, debt, timeoutMs, 1, emptyReads, reply);
    bool doubt = false;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        doubt = owed.takeDoubt();
    }
    if (doubt)
    {
        // what was read of an earlier reply may have been another report's: nothing of this update holds
        std::printf ("A report came that may be the reply of an earlier request: the update cannot go on\n");
        loseStep();
        return -1;
    }
    if (got == Got::nothing)
        return 0;
    if (got != Got::reply && got != Got::unlike)
        return -1;
    std::memcpy (ioBuffer, reply.bytes, std::min ((size_t) reply.length, sizeof (ioBuffer)));
    return reply.length;
}

//==============================================================================
int QZ_usbController::identify (bool bootloader)
{
    if (! hasDevice())
        return -1;

    // identify runs while the live read is stopped: exclusive, but busFree keeps its value
    BusClaim claim (*this, false);

    // the identify is itself the step probe: out of step, the pedal's identify reply
    // (whenever it comes) brings the link back in step and is the answer
    Expect expect;
    expect.replyLength = OwedReplies::identifyReplyLength;
    expect.crcEnd = OwedReplies::identifyCrcEnd;
    expect.identify = true;
    expect.bootloader = bootloader;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        takeQueuedReports (false);
        if (bootloader)
        {
            std::memset (ioBuffer, 0, 64);
        }
        else
        {
            ioBuffer[0] = 0x3F;
            ioBuffer[1] = 0x00;
        }

        if (! writtenWhole (expect, writeFrame (64), 64))
            return -1;
        const auto debt = noteWritten (expect, ioBuffer, 64);

        Report reply;
        int emptyReads = 0;
        const auto got = awaitReply (expect, debt, replyTimeoutMs, 1, emptyReads, reply, false);
        if (got == Got::nothing)
        {
            // its reply may still come; the pedal may as well run the other mode, which does not answer it
            std::lock_guard<std::mutex> l (queueMutex);
            owed.loseStepToAnIdentify();
        }
        if (got == Got::reply || got == Got::badReply)
            std::memcpy (ioBuffer, reply.bytes, std::min ((size_t) reply.length, sizeof (ioBuffer)));
        if (got == Got::reply)
        {
            // the pedal's identify reply: a surplus one is told by these bytes
            std::lock_guard<std::mutex> l (queueMutex);
            owed.learnIdentify (reply.bytes, reply.length);
            if (const auto info = PedalInfo_t::fromReply (reply.bytes); ! info.isBootloader())
                heldEdits.noteFirmware (info.major, info.minor, info.patch);
            return reply.length;
        }
        if (got == Got::nothing && bootloader)
            printErrorText (hid->error (device.load()));
        if (got != Got::badReply)
            return -1;
    }

    // three replies that all failed the check: no valid identify came, in both modes
    return -1;
}

int QZ_usbController::getPedalInfo() { return identify (false); }

int QZ_usbController::getBootloaderInfo() { return identify (true); }

int QZ_usbController::writeSettingsBlock (const uint8_t* block25)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    return provenTransfer ([&] {
        return ackExchange ([&] {
            ioBuffer[0] = 0x26;
            ioBuffer[1] = 0x03;
            std::memcpy (ioBuffer + 2, block25, 25);
            appendCrc (ioBuffer + 2, 25);
        }, 39, 2, 3);
    }, true);
}

int QZ_usbController::readPreset (int preset, uint8_t* out96, int flag)
{
    if (! hasDevice())
        return -1;

    std::printf ("USB read(%d)\n", preset);
    BusClaim claim (*this);

    uint8_t record[96];
    const int r = provenTransfer ([&] {
        for (int c = 0; c < 3; ++c)
        {
            if (const int r = readPresetChunk (preset, c, flag, record + 32 * c); r != 0)
                return r;
            // the preset read goes into the editor in place of the record the kept edits were made on
            // (flag 1: and the pedal's edit buffer with it); a read that never reached the pedal voids nothing
            if (c == 0)
                voidKept ("another preset was loaded");
        }
        return 0;
    }, false);
    if (r != 0)
        return r;
    std::memcpy (out96, record, sizeof (record));
    std::lock_guard<std::mutex> l (queueMutex);
    heldEdits.notePresetRead (preset, flag, out96);
    return 0;
}

int QZ_usbController::readAllPresetChunks (uint8_t* bank9216)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);

    std::vector<uint8_t> bank (96 * 96);
    const int r = provenTransfer ([&] {
        for (int p = 0; p < 96; ++p)
            for (int c = 0; c < 3; ++c)
                if (const int r = readPresetChunk (p, c, 0, bank.data() + 96 * p + 32 * c); r != 0)
                    return r;
        return 0;
    }, false);
    if (r == 0)
        std::memcpy (bank9216, bank.data(), bank.size());
    return r;
}

namespace
{
/** Builds 3F 07 c p, 32 record bytes, CRC over bytes 2..35. */
void buildPresetChunk (uint8_t* frame, int chunk, int preset, const uint8_t* record)
{
    frame[0] = 0x3F;
    frame[1] = 0x07;
    frame[2] = (uint8_t) chunk;
    frame[3] = (uint8_t) preset;
    std::memcpy (frame + 4, record + 32 * chunk, 32);
    appendCrc (frame + 2, 34);
}
} // namespace

int QZ_usbController::writePresetChunks (int preset, const uint8_t* record96)
{
    for (int c = 0; c < 3; ++c)
    {
        const int r = ackExchange ([&] { buildPresetChunk (ioBuffer, c, preset, record96); }, 64, 1, 3);
        if (r > 0)
            std::printf ("Preset-Chunk: %d%d\n", preset, c);
        if (r != 0)
            return r;
    }
    return 0;
}

int QZ_usbController::writeAllPresets (const uint8_t* bank9216)
{
    if (! hasDevice())
        return -1;

    float accumulator = 0.0f;
    uint64_t mark = 0;
    {
        BusClaim claim (*this);
        if (! beginTransfer (mark))
            return -1;
    }

    for (int p = 0; p < 96; ++p)
    {
        {
            // held per preset: the progress update below takes the message-manager lock,
            // which must never be waited for while another thread may wait for the bus
            BusClaim claim (*this);

            if (const int r = writePresetChunks (p, bank9216 + 96 * p); r != 0)
            {
                // the pedal keeps what reached it: the user is told what that is
                const auto name = juce::String::formatted ("%02d%c", p / 3 + 1, 'A' + p % 3);
                notify ("The bank write stopped at preset " + name + ": the pedal holds the presets before it as "
                        "written and the others as they were (" + name + " may be written in part). Write the bank "
                        "again.");
                return r;
            }
        }

        accumulator += 0.010526316f;
        std::printf ("%f\n", (double) accumulator);
        showBarValue (roundProgress (std::min (1.0, (double) accumulator)), "Writing presets...");
    }

    BusClaim claim (*this);
    if (fenceHolds (mark))
        return 0;
    notify (mayHoldPartText);
    return -1;
}

int QZ_usbController::writePreset (int preset, const uint8_t* record96)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    return provenTransfer ([&] { return writePresetChunks (preset, record96); }, true);
}

namespace
{
/** Builds 3F 12 c, 32 record bytes, CRC over bytes 2..35. */
void buildEditBufferChunk (uint8_t* frame, int chunk, const uint8_t* record)
{
    frame[0] = 0x3F;
    frame[1] = 0x12;
    frame[2] = (uint8_t) chunk;
    std::memcpy (frame + 3, record + 32 * chunk, 32);
    // byte 35 is not set: it keeps what the buffer held, and the CRC covers it
    appendCrc (frame + 2, 34);
}
} // namespace

int QZ_usbController::writeEditBuffer (const uint8_t* record96)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    takeQueuedReports (false);
    int emptyReads = 0;
    const auto step = regainStep (replyTimeoutMs, 1, emptyReads, false);
    // the record waits in place of what was kept for the buffer it replaces, and goes whole
    auto keepRecord = [&] (bool shifted) {
        juce::String voided;
        {
            std::lock_guard<std::mutex> l (queueMutex);
            voided = heldEdits.clear();
            heldEdits.keepPreset (record96);
        }
        std::printf (shifted ? "Edit buffer kept: the pedal's answers fell out of step\n"
                             : "Edit buffer kept: a reply is still owed\n");
        if (voided.isNotEmpty())
            notify (droppedText (voided, replacedBuffer));
        notify (shifted ? "The pedal's answers to the preset fell out of step: the preset is held and sent again, "
                          "whole, as soon as the pedal is back in step."
                        : "The pedal is late with an answer: the preset is held and sent as soon as it is ready.");
    };
    if (step == Step::owed)
    {
        // an earlier reply is still owed
        keepRecord (false);
        return 2;
    }
    if (step == Step::gone)
        return -1;

    uint64_t mark = 0;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        mark = owed.markTransfer();
    }
    for (int c = 0; c < 3; ++c)
    {
        const int r = ackExchange ([&] { buildEditBufferChunk (ioBuffer, c, record96); }, 64, 1, 3);
        if (r < 0 && hasDevice() && isOutOfStep())
        {
            // written, its acknowledgement late (or cut short): the pedal's buffer may be part old, part new
            keepRecord (false);
            return r;
        }
        if (r != 0)
            return r;
        // the pedal's edit buffer is this record's now: nothing kept for the one before may follow it
        if (c == 0)
            voidKept (replacedBuffer);
    }
    if (fenceHolds (mark))
    {
        std::lock_guard<std::mutex> l (queueMutex);
        heldEdits.notePedalRecord (record96);
        return 0;
    }
    // the pedal may hold part of it: the record goes again, whole, once the pedal is back in step (a report
    // that paid nothing says the answers fell out of step; else the fence's reply is late)
    if (hasDevice())
    {
        std::unique_lock<std::mutex> l (queueMutex);
        const bool shifted = owed.markTransfer() != mark;
        l.unlock();
        keepRecord (shifted);
    }
    return -1;
}

int QZ_usbController::readGlobalSettings (uint8_t* out25)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    uint8_t block[25];
    const int r = provenTransfer ([&] { return settingsExchange (block); }, false, FenceRequest::After::settingsRead);
    if (r == 0)
        std::memcpy (out25, block, sizeof (block));
    return r;
}

int QZ_usbController::settingsExchange (uint8_t* out25)
{
    Expect expect;
    expect.replyLength = 39;
    expect.crcEnd = 27;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ioBuffer[0] = 0x01;
        ioBuffer[1] = 0x02;
        if (! prepareRequest (replyTimeoutMs, false, attempt > 0 ? 2 : 0))
            return -1;
        const int w = writeFrame (2);
        if (w < 0)
        {
            std::printf ("Sending CMD_GET_GLOBALS command FAILED, error code : %d.\n", w);
            return -1;
        }
        if (! writtenWhole (expect, w, 2))
            return -1;
        const auto debt = noteWritten (expect, ioBuffer, 2);

        Report reply;
        int emptyReads = 0;
        const auto got = awaitReply (expect, debt, replyTimeoutMs, 1, emptyReads, reply);
        if (got == Got::reply || got == Got::badReply)
            std::memcpy (ioBuffer, reply.bytes, std::min ((size_t) reply.length, sizeof (ioBuffer)));
        if (got == Got::reply)
        {
            std::memcpy (out25, ioBuffer + 1, 25);
            return 0;
        }
        if (got != Got::badReply)
            return -1;
    }
    return 1;
}

int QZ_usbController::readMidiMap (uint8_t* out128)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    uint8_t map[128];
    const int r = provenTransfer ([&] {
        for (int c = 0; c < 4; ++c)
        {
            const int r = readChunk ([&] {
                ioBuffer[0] = 0x0B;
                ioBuffer[1] = 0x04;
                ioBuffer[2] = (uint8_t) c;
            }, 3, map + 32 * c);
            if (r != 0)
                return r;
        }
        return 0;
    }, false);
    if (r == 0)
        std::memcpy (out128, map, sizeof (map));
    return r;
}

int QZ_usbController::writeMidiMap (const uint8_t* map128)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    return provenTransfer ([&] {
        for (int c = 0; c < 4; ++c)
        {
            // byte 0 says 0x26, yet the report is written with 64 bytes
            const int r = ackExchange ([&] {
                ioBuffer[0] = 0x26;
                ioBuffer[1] = 0x05;
                ioBuffer[2] = (uint8_t) c;
                std::memcpy (ioBuffer + 3, map128 + 32 * c, 32);
                appendCrc (ioBuffer + 2, 33);
            }, 64, 2, 3);

            if (r != 0)
                return r;
        }
        return 0;
    }, true);
}

int QZ_usbController::writeTwelveByteRequest (uint8_t command, bool bootloaderFrame)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    if (command == 0x0C)
        dropKeptWords ("the pedal restarts into its bootloader", false);   // its edit buffer goes with it
    // no reply is read, so it is sent out of step too: it adds nothing owed
    takeQueuedReports (bootloaderFrame);
    ioBuffer[0] = bootloaderFrame ? 0x00 : 0x0B;
    ioBuffer[1] = command;
    const int written = writeFrame (12);
    if (command == 0x0D && written > 0)
    {
        // the apply loads the written bank's current preset into the edit buffer: nothing kept for the
        // one before may follow it
        {
            std::lock_guard<std::mutex> l (queueMutex);
            heldEdits.notePedalSwitched (-1);
        }
        voidKept (replacedBuffer);
    }
    // the bootloader may answer it, and a report of the bootloader can pass for any later request's reply;
    // the update is over, and nothing its replies told is read any more
    if (bootloaderFrame)
        doubtStep();
    return written;
}

int QZ_usbController::sendRebootRequest() { return writeTwelveByteRequest (0x0C, false); }

int QZ_usbController::sendApplyRequest() { return writeTwelveByteRequest (0x0D, false); }

int QZ_usbController::bootLeave() { return writeTwelveByteRequest (0x09, true); }

int QZ_usbController::bootAbort() { return writeTwelveByteRequest (0x0A, true); }

int QZ_usbController::sendLiveWord (uint32_t word)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    takeQueuedReports (false);

    // with edits kept, the probe and the kept edits share keptCallLimitMs; a word alone keeps its
    // four reads of 40 ms (shared with its probe)
    const double deadline = hid->millisecondCounter() + keptCallLimitMs;
    bool keptBefore = false;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        keptBefore = heldEdits.any();
    }
    int emptyReads = 0;
    const auto step = regainStep (liveWordReadTimeoutMs, keptBefore ? keptProbeReads : liveWordReads, emptyReads,
                                  false);
    if (step == Step::gone)
    {
        // the pedal is gone, not late: nothing is kept for it
        dropKeptWords ("the pedal is gone", true);
        notify ("An edit could not be sent to the pedal: check the USB connection.");
        return -1;
    }
    if (step == Step::owed)
        return keepLiveWord (word);

    bool kept = false;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        kept = heldEdits.any();
    }
    if (kept && (word & 0xFF) != 0x2A)
    {
        // behind what was kept before it, in its place
        const int r = keepLiveWord (word);
        if (r < 0)
            return r;
        const bool wentOut = sendKeptLocked (emptyReads, deadline);
        std::lock_guard<std::mutex> l (queueMutex);
        return wentOut && ! heldEdits.any() ? 0 : 1;
    }
    if (kept)
    {
        // a preset slot word goes after what was kept, now or never
        const bool wentOut = sendKeptLocked (emptyReads, deadline);
        if (! wentOut || keptLiveWords() > 0 || editBufferKept())
        {
            std::printf ("Live word 0x%08X not sent: held edits go first\n", (unsigned) word);
            return -1;
        }
    }
    const int r = exchangeLiveWord (word, emptyReads, kept ? deadline : -1.0);
    if (r == -2)
        notify ("An edit could not be sent to the pedal: check the USB connection.");
    return r == 0 ? 0 : -1;
}

int QZ_usbController::sendKeptLiveWords()
{
    if (! hasDevice())
        return 0;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        if (! heldEdits.any())
            return 0;
    }

    BusClaim claim (*this);
    takeQueuedReports (false);
    const double deadline = hid->millisecondCounter() + keptCallLimitMs;
    int emptyReads = 0;
    const auto step = regainStep (liveWordReadTimeoutMs, keptProbeReads, emptyReads, false);
    if (step == Step::gone)
    {
        dropKeptWords ("the pedal is gone", true);
        return 0;
    }
    if (step == Step::owed)
        return 1;
    sendKeptLocked (emptyReads, deadline);
    std::lock_guard<std::mutex> l (queueMutex);
    return heldEdits.any() ? 1 : 0;
}

size_t QZ_usbController::keptLiveWords() const
{
    std::lock_guard<std::mutex> l (queueMutex);
    return heldEdits.heldWords();
}

void QZ_usbController::callWhenInStep()
{
    std::lock_guard<std::mutex> l (queueMutex);
    heldEdits.wantInStep();
}

bool QZ_usbController::editBufferKept() const
{
    std::lock_guard<std::mutex> l (queueMutex);
    return heldEdits.editBufferHeld();
}

int QZ_usbController::keepLiveWord (uint32_t word)
{
    // the editor's record holds this edit and every one before it (an edit writes the record first)
    HeldEdits::Record record {};
    bool wantsRecord = false;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        wantsRecord = heldEdits.wantsRecord();
    }
    if (wantsRecord && editBufferRecord != nullptr)
        editBufferRecord (record.data());
    HeldEdits::Kept kept;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        kept = heldEdits.keepWord (word, wantsRecord && editBufferRecord != nullptr ? &record : nullptr);
    }
    if (kept == HeldEdits::Kept::slotWord)
    {
        // a word copying or exchanging preset slots is confirmed by its caller, now or never
        std::printf ("Live word 0x%08X not sent: an earlier reply is still owed\n", (unsigned) word);
        return -1;
    }
    if (kept == HeldEdits::Kept::overBound)
    {
        // without the editor's record nothing can stand for more words: the newest are not held
        std::printf ("Live word 0x%08X not sent: too many edits are held\n", (unsigned) word);
        size_t refused = 0;
        {
            std::lock_guard<std::mutex> l (queueMutex);
            refused = heldEdits.refusedEdits();
        }
        if (refused == 1)
            notify ("The pedal is still late: too many edits are held, the newest are not sent to it.");
        return -1;
    }
    std::printf ("Live word 0x%08X kept: an earlier reply is still owed\n", (unsigned) word);
    if (kept == HeldEdits::Kept::first)
        notify ("The pedal is late with an answer: edits are held and sent as soon as it is ready.");
    return 1;
}

void QZ_usbController::dropKeptWords (const char* why, bool tell)
{
    juce::String lost;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        lost = heldEdits.clear();
    }
    if (lost.isEmpty())
        return;
    std::printf ("Kept edits dropped (%s): %s\n", why, lost.toRawUTF8());
    if (tell)
        notify (lost + " did not reach the pedal: check the USB connection.");
}

void QZ_usbController::voidKept (const juce::String& why)
{
    juce::String voided;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        voided = heldEdits.clear();
    }
    if (voided.isNotEmpty())
        notify (droppedText (voided, why));
}

void QZ_usbController::noteEvent (const uint8_t* bytes, int length)
{
    // the pedal's edit buffer is the new preset's now; the handler loads it into the editor
    if (length >= 3 && bytes[1] == presetChangeEvent && bytes[2] < 96)
    {
        {
            std::lock_guard<std::mutex> l (queueMutex);
            heldEdits.notePedalSwitched (bytes[2]);
        }
        voidKept ("the pedal switched to another preset");
    }
    // its own input pad control: the value a held record keeps where the firmware has no word for it
    if (length >= 4 && bytes[1] == inputPadEvent[0] && bytes[2] == inputPadEvent[1])
    {
        std::lock_guard<std::mutex> l (queueMutex);
        heldEdits.notePedalInputPad (bytes[3]);
    }
}

bool QZ_usbController::sendKeptLocked (int& emptyReads, double deadlineMs)
{
    const double start = hid->millisecondCounter();
    uint64_t voided = 0;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        voided = heldEdits.voidings();
    }
    int sent = 0;
    int refusals = 0;
    for (;;)
    {
        int chunk = -1;
        std::array<uint8_t, 96> record {};
        uint32_t word = 0;
        {
            std::lock_guard<std::mutex> l (queueMutex);
            // void meanwhile (the pedal switched presets): the user was told, nothing more goes
            if (heldEdits.voidings() != voided)
                return true;
            const auto next = heldEdits.next();
            if (next.what == HeldEdits::Next::What::nothing)
                break;
            if (next.what == HeldEdits::Next::What::chunk)
            {
                chunk = next.chunk;
                record = next.record;
            }
            else
            {
                word = next.word;
            }
        }
        // at least one a call, however slow the machine: every call moves what is kept on; none
        // starts once the call's time is spent
        const double now = hid->millisecondCounter();
        if (sent == keptWordsPerCall || (sent > 0 && now - start >= keptWordsSliceMs)
            || now + liveWordReadTimeoutMs / 2 > deadlineMs)
        {
            // the rest in the next call, from the message loop: no call holds the caller long
            wakeOwnerLater();
            return true;
        }

        int r = 0;
        if (chunk >= 0)
        {
            // the edit-buffer write goes before the words kept after it, chunk by chunk
            r = exchangeAcknowledged ([&] { buildEditBufferChunk (ioBuffer, chunk, record.data()); }, 64, emptyReads,
                                      deadlineMs, true);
            if (r == 1)
            {
                // refused: the same chunk again, three tries in all
                if (++refusals < 3)
                    continue;
                dropKeptWords ("the pedal refused the edit buffer", false);
                notify ("The held edits did not reach the pedal: it refused them.");
                return false;
            }
            if (r != -2)
            {
                refusals = 0;
                std::lock_guard<std::mutex> l (queueMutex);
                if (heldEdits.voidings() == voided)
                    heldEdits.chunkWent();
            }
        }
        else
        {
            {
                std::lock_guard<std::mutex> l (queueMutex);
                heldEdits.takeWord();
            }
            r = exchangeLiveWord (word, emptyReads, deadlineMs);
            if (r == -2)
            {
                // not written: it goes with the rest, told as one
                std::lock_guard<std::mutex> l (queueMutex);
                heldEdits.putBack (word);
            }
        }
        ++sent;
        if (r == -2)
        {
            // not written: neither it nor what is behind it will reach the pedal
            dropKeptWords ("an edit could not be written", true);
            return false;
        }
        if (r != 0)
        {
            // written, its acknowledgement late: the link is out of step, what is behind it waits again
            // (onWordsCanGo when it is back)
            return false;
        }
    }
    if (sent > 0)
    {
        juce::String what;
        {
            std::lock_guard<std::mutex> l (queueMutex);
            what = heldEdits.wentText();
        }
        notify (what + " sent to the pedal.");
    }
    return true;
}

int QZ_usbController::exchangeLiveWord (uint32_t word, int& emptyReads, double deadlineMs)
{
    return exchangeAcknowledged ([&] {
        ioBuffer[0] = 0x0B;
        ioBuffer[1] = (uint8_t) (word & 0xFF);
        ioBuffer[2] = (uint8_t) ((word >> 8) & 0xFF);
        ioBuffer[3] = (uint8_t) ((word >> 16) & 0xFF);
        ioBuffer[4] = (uint8_t) ((word >> 24) & 0xFF);
        std::memset (ioBuffer + 5, 0, 7);   // nothing of an earlier exchange goes out with the word
    }, 12, emptyReads, deadlineMs, false);
}

int QZ_usbController::exchangeAcknowledged (const std::function<void()>& build, size_t length, int& emptyReads,
                                            double deadlineMs, bool checkStatus)
{
    auto writeWord = [&] {
        build();
        return writeFrame (length);
    };

    int w = writeWord();
    int failedWrites = 0;

    while (w < 0)
    {
        ++failedWrites;
        if (failedWrites == 2)
        {
            writeRetries += 2;
            std::printf ("Total write retries: %d\n", writeRetries);
        }
        if (failedWrites == 4)
            return -2;

        waitForLiveRead();
        w = writeWord();
    }

    Expect expect;
    expect.kind = ReportKind::acknowledgement;
    if (! writtenWhole (expect, w, length))
        return -2;
    const auto debt = noteWritten (expect, ioBuffer, length);

    Report reply;
    int r = 0;
    while (emptyReads < liveWordReads)
    {
        // a call sending kept edits waits no read past its deadline
        int timeoutMs = liveWordReadTimeoutMs;
        if (deadlineMs >= 0)
        {
            timeoutMs = std::min (timeoutMs, (int) (deadlineMs - hid->millisecondCounter()));
            if (timeoutMs <= 0)
                break;
        }
        const int before = emptyReads;
        // each empty read may yet be followed by the acknowledgement: only the last one leaves it owed
        const auto got = awaitReply (expect, debt, timeoutMs, before + 1, emptyReads, reply, false);
        if (got == Got::reply)
        {
            std::memcpy (ioBuffer, reply.bytes, (size_t) std::min (reply.length, 2));
            if (checkStatus && (reply.length < 2 || ! isAcknowledged (reply.bytes[1])))
                return 1;
            return 0;
        }
        if (got != Got::nothing)
        {
            r = -1;
            break;
        }
        if (emptyReads == 2)
        {
            readRetries += 2;
            std::printf ("Total read retries: %d\n", readRetries);
        }
    }
    std::printf ("status: %d\n", r);

    // the acknowledgement may still come: it must never pass for another request's
    loseStep();
    return -1;
}

//==============================================================================
int QZ_usbController::readLiveReport (uint8_t* buffer, size_t length, int timeoutMs)
{
    {
        // events a transaction took off the queue are older than anything still queued
        std::lock_guard<std::mutex> l (queueMutex);
        if (! held.empty())
            return popHeld (buffer, length);
    }

    if (busFree.load() == 0)
        return 0;

    liveReadActive.store (1);

    // a transaction clears busFree before it waits for liveReadActive, so testing
    // busFree again here leaves no moment in which both can go ahead
    auto handle = device.load();
    if (busFree.load() == 0 || handle == nullptr)
    {
        liveReadActive.store (0);
        return 0;
    }

    // only live events are handed out: an owed or stray reply is dropped and the read goes on
    Report report;
    int result = 0;
    for (int i = 0; i < maxDroppedPerLiveRead; ++i)
    {
        report.length = hid->readTimeout (handle, report.bytes, sizeof (report.bytes), timeoutMs);
        if (report.length <= 0)
        {
            result = report.length;
            break;
        }
        if (reportKind (report.bytes, report.length) == ReportKind::event)
        {
            result = (int) std::min (length, (size_t) report.length);
            std::memcpy (buffer, report.bytes, (size_t) result);
            noteEvent (report.bytes, report.length);
            break;
        }
        if (sortReport (report, false).sorted == Sorted::paid)
            printDropped ("owed reply of an earlier request", report);
    }
    liveReadActive.store (0);

    // edits kept (or a request held back) behind a probe unanswered for a reply's time-out, or none
    // sent yet: the owner is asked to send them, and with them the probe again, once a time-out at most
    bool askAgain = false;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        const double t = now();
        askAgain = heldEdits.askAgain (t, owed.inStep(), owed.identifyOnItsWay (t, replyTimeoutMs), replyTimeoutMs);
    }
    if (askAgain)
        wakeOwnerLater();
    wakeOwner();
    return result;
}

size_t QZ_usbController::heldLiveReports() const
{
    std::lock_guard<std::mutex> l (queueMutex);
    return held.size();
}

//==============================================================================
int QZ_usbController::bootStartSection (int section, int blockCount, int pageCount, int index)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    if (! prepareRequest (replyTimeoutMs, true))
        return -1;
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x02;
    ioBuffer[2] = (uint8_t) section;
    ioBuffer[3] = (uint8_t) blockCount;
    ioBuffer[4] = (uint8_t) (pageCount & 0xFF);
    ioBuffer[5] = (uint8_t) ((pageCount >> 8) & 0xFF);
    ioBuffer[6] = (uint8_t) index;

    const int w = writeFrame (65);
    if (w != 65)
        return -1;   // a short write, 0 bytes included, is a failure

    const int r = bootRead (blockCount * 60 + 500);
    if (r <= 0)
    {
        std::printf ("status = %d.\n", r);
        return -1;
    }
    return 0;
}

int QZ_usbController::bootWritePages (const uint8_t* data, int pageCount)
{
    if (! hasDevice())
        return -1;

    float accumulator = progressAccumulator;

    for (const auto& packet : BootPacketPlan::sectionPackets (pageCount))
    {
        {
            BusClaim claim (*this, false);
            if (! prepareRequest (replyTimeoutMs, true))
                return -1;
            BootPacketPlan::buildSectionPacket (packet, data, ioBuffer);

            uint8_t sent[BootPacketPlan::packetDataBytes];
            std::memcpy (sent, ioBuffer + 4, sizeof (sent));

            if (writeFrame (65) != 65)
                return -1;

            // its reply echoes the data sent: an echo of other data is no reply of this packet
            Expect reply;
            reply.content = sent;
            reply.contentFrom = 2;
            reply.contentLength = (size_t) packet.dataLength;
            reply.statusRule = OwedReplies::StatusRule::ruleA;
            const int r = bootRead (515, reply);
            if (r <= 0)
            {
                std::printf ("status = %d.\n", r);
                return -1;
            }

            if (std::memcmp (ioBuffer + 2, sent, (size_t) packet.dataLength) != 0 || ! passesRuleA (ioBuffer[1]))
                return 1;
        }

        if (packet.endsFullBlock)
        {
            if (totalBlocks > 0)
                accumulator += 1.0f / (float) totalBlocks;
            showBarValue (roundProgress (accumulator), juce::String (accumulator * 100.0, 2) + "%");
            progressAccumulator = accumulator;
        }
    }
    return 0;
}

int QZ_usbController::bootEndSection (int section, int blockCount, int index)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    if (! prepareRequest (replyTimeoutMs, true))
        return -1;
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x04;
    ioBuffer[2] = (uint8_t) section;
    ioBuffer[3] = (uint8_t) blockCount;
    ioBuffer[4] = (uint8_t) index;

    const int w = writeFrame (65);
    if (w != 65)
    {
        printErrorText (hid->error (device.load()));
        return -1;
    }

    if (bootRead (500, statusReply (OwedReplies::StatusRule::ruleA)) <= 0)
    {
        printErrorText (hid->error (device.load()));
        return -1;
    }
    return passesRuleA (ioBuffer[1]) ? 0 : 1;
}

int QZ_usbController::bootCheckStamp (int value)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    if (! prepareRequest (replyTimeoutMs, true))
        return -1;
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x05;
    ioBuffer[2] = (uint8_t) value;

    const int w = writeFrame (65);
    if (w != 65)
        return -1;   // a short write, 0 bytes included, is a failure
    return bootRead (800) > 0 ? 0 : -1;
}

int QZ_usbController::bootStamp (uint8_t versionByte, uint8_t patch)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    if (! prepareRequest (replyTimeoutMs, true))
        return -1;
    BootPacketPlan::buildBootStamp (versionByte, patch, ioBuffer);
    if (writeFrame (65) != 65 || bootRead (500, statusReply (OwedReplies::StatusRule::ruleB)) < 64)
        return -1;
    return isAcknowledged (ioBuffer[1]) ? 0 : 1;
}

int QZ_usbController::bootErasePhase2 (int eraseCount)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    if (! prepareRequest (replyTimeoutMs, true))
        return -1;
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x06;
    ioBuffer[2] = (uint8_t) (eraseCount & 0xFF);
    ioBuffer[3] = (uint8_t) ((eraseCount >> 8) & 0xFF);
    if (writeFrame (65) != 65 || bootRead (eraseCount * 6 + 10, statusReply (OwedReplies::StatusRule::ruleB)) < 64)
        return -1;
    return isAcknowledged (ioBuffer[1]) ? 0 : 1;
}

int QZ_usbController::bootWritePhase2Packet (int packetIndex, int blockNumber, const uint8_t* image, size_t dataOffset,
                                             int dataLength, bool closing, int rows)
{
    if (! hasDevice())
        return -1;

    BootPacketPlan::Phase2Packet packet;
    packet.packetIndex = packetIndex;
    packet.blockNumber = blockNumber;
    packet.dataOffset = dataOffset;
    packet.dataLength = dataLength;
    packet.closing = closing;

    BusClaim claim (*this, false);
    if (! prepareRequest (replyTimeoutMs, true))
        return -1;
    BootPacketPlan::buildPhase2Packet (packet, image, ioBuffer);
    if (writeFrame (65) != 65)
        return -1;

    const int timeout = closing ? BootPacketPlan::phase2ClosingTimeoutMs (rows) : 500;
    if (bootRead (timeout, closing ? statusReply (OwedReplies::StatusRule::ruleB) : Expect()) <= 0)
        return -1;
    return (! closing || isAcknowledged (ioBuffer[1])) ? 0 : 1;
}

int QZ_usbController::bootReadRow (int row, uint8_t* out64, const uint8_t* expected64)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    if (! prepareRequest (replyTimeoutMs, true))
        return -1;
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x08;
    ioBuffer[2] = (uint8_t) (row & 0xFF);
    ioBuffer[3] = (uint8_t) ((row >> 8) & 0xFF);
    // the row as written: another report is no reply of it while its own may come
    Expect reply;
    reply.content = expected64;
    reply.contentLength = 64;
    if (writeFrame (64) != 64 || bootRead (500, reply, 64) < 64)
        return -1;
    std::memcpy (out64, ioBuffer, 64);
    return 0;
}
