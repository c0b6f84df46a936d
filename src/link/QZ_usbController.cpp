#include "link/QZ_usbController.h"

#include "link/BootPacketPlan.h"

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

/** True while a wait that began at start has not lasted timeoutMs of real time. */
bool stillWaiting (double start, int timeoutMs)
{
    return juce::Time::getMillisecondCounterHiRes() - start < (double) timeoutMs;
}
/** The fewest report bytes that hold a whole live event (report byte 0 and the four event bytes). */
constexpr int eventReportBytes = 5;
/** The length of the pedal's live-event report; no reply has it. */
constexpr int eventReportLength = 12;

bool isEventSized (int length) { return length == eventReportLength; }

/** The message-manager lock, given up when the calling job or thread is asked to stop. */
std::unique_ptr<juce::MessageManagerLock> lockMessageManager()
{
    if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob())
        return std::make_unique<juce::MessageManagerLock> (job);
    return std::make_unique<juce::MessageManagerLock> (juce::Thread::getCurrentThread());
}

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

    if (auto old = device.exchange (nullptr))
        hid->close (old);

    {
        // a new handle starts with an empty queue: nothing of the old one is owed or kept
        std::lock_guard<std::mutex> l (queueMutex);
        held.clear();
        owed.clear();
    }

    device.store (hid->open (pedalVendorId, pedalProductId));
    return hasDevice() ? 0 : -2;
}

void QZ_usbController::showBarValue (double value, const juce::String& text)
{
    auto mml = lockMessageManager();
    if (! mml->lockWasGained())
        return;

    progress = value;
    progressText = text;
    progressBar->setTextToDisplay (text);
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (barColour));
}

void QZ_usbController::setProgress (double value, juce::String text, juce::Colour colour)
{
    auto mml = lockMessageManager();
    if (! mml->lockWasGained())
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

void QZ_usbController::oweReply (OwedReply reply)
{
    std::lock_guard<std::mutex> l (queueMutex);
    owed.push_back (reply);
}

void QZ_usbController::holdEvent (const Report& report)
{
    if (report.length < eventReportBytes)
    {
        printDropped ("too short for a live event", report);
        return;
    }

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

void QZ_usbController::takeQueuedReports()
{
    Report report;

    // Owed replies first. A late data reply shows itself by its CRC, a late acknowledgement
    // by not having the length of a live event; the reports before them are live events.
    // Nothing within the wait: the replies are lost.
    for (int i = 0; i < maxReportsPerReply; ++i)
    {
        OwedReply next;
        {
            std::lock_guard<std::mutex> l (queueMutex);
            if (owed.empty())
                break;
            next = owed.front();
        }

        if (readReport (report, next.waitMs) <= 0)
            break;

        if (next.dataLength == 0 && ! isEventSized (report.length))
        {
            printDropped ("late acknowledgement of an earlier request", report);
            std::lock_guard<std::mutex> l (queueMutex);
            owed.pop_front();
        }
        else if (next.dataLength > 0 && (size_t) report.length >= next.dataLength
                 && crcCheckPasses (report.bytes + 1, next.crcEnd))
        {
            printDropped ("late reply of an earlier request", report);
            std::lock_guard<std::mutex> l (queueMutex);
            owed.pop_front();
        }
        else
        {
            holdEvent (report);
        }
    }

    {
        std::lock_guard<std::mutex> l (queueMutex);
        owed.clear();
    }

    // whatever else is queued arrived before the request: live events
    for (size_t i = 0; i < maxHeldReports && readReport (report, 0) > 0; ++i)
        holdEvent (report);
}

QZ_usbController::ReplyWait QZ_usbController::awaitDataReply (size_t replyLength, size_t crcEnd, bool oweWhenMissing,
                                                               int& bytesRead)
{
    // only one reply is due: a report that passes the check is it, and the reports
    // before it are live events that came between the request and its reply
    std::vector<Report> before;
    Report report;
    bytesRead = 0;

    const double start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < maxReportsPerReply && (i == 0 || stillWaiting (start, replyTimeoutMs)); ++i)
    {
        if (readReport (report, replyTimeoutMs) <= 0)
            break;

        if ((size_t) report.length >= replyLength && crcCheckPasses (report.bytes + 1, crcEnd))
        {
            for (const auto& event : before)
                holdEvent (event);
            std::memcpy (ioBuffer, report.bytes, std::min ((size_t) report.length, sizeof (ioBuffer)));
            bytesRead = report.length;
            return ReplyWait::valid;
        }
        before.push_back (report);
    }

    if (before.empty())
    {
        if (oweWhenMissing)
            oweReply ({ replyLength, crcEnd, replyTimeoutMs });
        return ReplyWait::nothing;
    }

    // none passed: one of them is the pedal's bad reply, and which one cannot be told
    const Report* lastWhole = nullptr;
    for (const auto& r : before)
    {
        printDropped ("failed the reply check", r);
        if ((size_t) r.length >= replyLength)
            lastWhole = &r;
    }
    if (lastWhole == nullptr)
        return ReplyWait::tooShort;

    std::memcpy (ioBuffer, lastWhole->bytes, std::min ((size_t) lastWhole->length, sizeof (ioBuffer)));
    bytesRead = lastWhole->length;
    return ReplyWait::failed;
}

int QZ_usbController::awaitAcknowledgement (Report& reply, int timeoutMs)
{
    // a report with the length of a live event is one that came before the acknowledgement
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < maxReportsPerReply && (i == 0 || stillWaiting (start, timeoutMs)); ++i)
    {
        if (readReport (reply, timeoutMs) <= 0 || ! isEventSized (reply.length))
            return reply.length;
        holdEvent (reply);
    }
    return 0;
}

int QZ_usbController::ackExchange (const std::function<void()>& build, size_t writeLength, int minReplyBytes, int tries)
{
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        takeQueuedReports();
        build();
        if (writeFrame (writeLength) != (int) writeLength)
            return -1;

        Report reply;
        if (awaitAcknowledgement (reply, replyTimeoutMs) <= 0)
        {
            oweReply ({ 0, 0, replyTimeoutMs });
            return -1;
        }
        std::memcpy (ioBuffer, reply.bytes, (size_t) std::min (reply.length, 2));
        if (reply.length < minReplyBytes)
            return -1;
        if (isAcknowledged (reply.bytes[1]))
            return 0;
    }
    return 1;
}

int QZ_usbController::dataExchange (const std::function<void()>& build, size_t writeLength, size_t replyLength,
                                    size_t crcEnd, int tries)
{
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        takeQueuedReports();
        build();
        if (writeFrame (writeLength) != (int) writeLength)
            return -1;

        int bytesRead = 0;
        switch (awaitDataReply (replyLength, crcEnd, true, bytesRead))
        {
            case ReplyWait::valid: return 0;
            case ReplyWait::failed: break;
            case ReplyWait::nothing:
            case ReplyWait::tooShort: return -1;
        }
    }
    return 1;
}

//==============================================================================
int QZ_usbController::identify (bool bootloader)
{
    if (! hasDevice())
        return -1;

    // identify runs while the live read is stopped: exclusive, but busFree keeps its value
    BusClaim claim (*this, false);

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        takeQueuedReports();
        if (bootloader)
        {
            std::memset (ioBuffer, 0, 64);
        }
        else
        {
            ioBuffer[0] = 0x3F;
            ioBuffer[1] = 0x00;
        }

        if (writeFrame (64) != 64)
            return -1;

        // identify is a probe: a pedal in the other mode never answers it, so its silence
        // leaves no reply owed
        int bytesRead = 0;
        const auto wait = awaitDataReply (13, 12, false, bytesRead);
        if (wait == ReplyWait::valid)
            return bytesRead;
        if (wait == ReplyWait::nothing)
        {
            if (bootloader)
                printErrorText (hid->error (device.load()));
            return -1;
        }
        if (wait == ReplyWait::tooShort)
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
    return ackExchange ([&] {
        ioBuffer[0] = 0x26;
        ioBuffer[1] = 0x03;
        std::memcpy (ioBuffer + 2, block25, 25);
        appendCrc (ioBuffer + 2, 25);
    }, 39, 2, 3);
}

int QZ_usbController::readPreset (int preset, uint8_t* out96, int flag)
{
    if (! hasDevice())
        return -1;

    std::printf ("USB read(%d)\n", preset);
    BusClaim claim (*this);

    for (int c = 0; c < 3; ++c)
    {
        const int r = dataExchange ([&] {
            ioBuffer[0] = 0x0B;
            ioBuffer[1] = 0x06;
            ioBuffer[2] = (uint8_t) c;
            ioBuffer[3] = (uint8_t) preset;
            ioBuffer[4] = (uint8_t) flag;
        }, 12, 64, 34, 3);

        if (r != 0)
            return r;
        std::memcpy (out96 + 32 * c, ioBuffer + 1, 32);
    }
    return 0;
}

int QZ_usbController::readAllPresetChunks (uint8_t* bank9216)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);

    for (int p = 0; p < 96; ++p)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int r = dataExchange ([&] {
                ioBuffer[0] = 0x0B;
                ioBuffer[1] = 0x06;
                ioBuffer[2] = (uint8_t) c;
                ioBuffer[3] = (uint8_t) p;
                ioBuffer[4] = 0;
            }, 12, 64, 34, 3);

            if (r != 0)
                return r;
            std::memcpy (bank9216 + 96 * p + 32 * c, ioBuffer + 1, 32);
        }
    }
    return 0;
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

int QZ_usbController::writeAllPresets (const uint8_t* bank9216)
{
    if (! hasDevice())
        return -1;

    float accumulator = 0.0f;

    for (int p = 0; p < 96; ++p)
    {
        {
            // held per preset: the progress update below takes the message-manager lock,
            // which must never be waited for while another thread may wait for the bus
            BusClaim claim (*this);

            for (int c = 0; c < 3; ++c)
            {
                const int r = ackExchange ([&] { buildPresetChunk (ioBuffer, c, p, bank9216 + 96 * p); }, 64, 1, 3);
                if (r < 0)
                    return r;
                if (r > 0)
                {
                    std::printf ("Preset-Chunk: %d%d\n", p, c);
                    return 1;
                }
            }
        }

        accumulator += 0.010526316f;
        std::printf ("%f\n", (double) accumulator);
        showBarValue (roundProgress (std::min (1.0, (double) accumulator)), "Writing presets...");
    }
    return 0;
}

int QZ_usbController::writePreset (int preset, const uint8_t* record96)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    for (int c = 0; c < 3; ++c)
        if (const int r = ackExchange ([&] { buildPresetChunk (ioBuffer, c, preset, record96); }, 64, 1, 3); r != 0)
            return r;
    return 0;
}

int QZ_usbController::writeEditBuffer (const uint8_t* record96)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    for (int c = 0; c < 3; ++c)
    {
        const int r = ackExchange ([&] {
            ioBuffer[0] = 0x3F;
            ioBuffer[1] = 0x12;
            ioBuffer[2] = (uint8_t) c;
            std::memcpy (ioBuffer + 3, record96 + 32 * c, 32);
            // byte 35 is not set: it keeps what the buffer held, and the CRC covers it
            appendCrc (ioBuffer + 2, 34);
        }, 64, 1, 3);

        if (r != 0)
            return r;
    }
    return 0;
}

int QZ_usbController::readGlobalSettings (uint8_t* out25)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        takeQueuedReports();
        ioBuffer[0] = 0x01;
        ioBuffer[1] = 0x02;
        const int w = writeFrame (2);
        if (w < 0)
        {
            std::printf ("Sending CMD_GET_GLOBALS command FAILED, error code : %d.\n", w);
            return -1;
        }
        if (w < 2)
            return -1;

        int bytesRead = 0;
        const auto wait = awaitDataReply (39, 27, true, bytesRead);
        if (wait == ReplyWait::valid)
        {
            std::memcpy (out25, ioBuffer + 1, 25);
            return 0;
        }
        if (wait != ReplyWait::failed)
            return -1;
    }
    return 1;
}

int QZ_usbController::readMidiMap (uint8_t* out128)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    for (int c = 0; c < 4; ++c)
    {
        const int r = dataExchange ([&] {
            ioBuffer[0] = 0x0B;
            ioBuffer[1] = 0x04;
            ioBuffer[2] = (uint8_t) c;
        }, 12, 64, 34, 3);

        if (r != 0)
            return r;
        std::memcpy (out128 + 32 * c, ioBuffer + 1, 32);
    }
    return 0;
}

int QZ_usbController::writeMidiMap (const uint8_t* map128)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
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
}

int QZ_usbController::writeTwelveByteRequest (uint8_t command, bool bootloaderFrame)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this);
    if (! bootloaderFrame)
        takeQueuedReports();
    ioBuffer[0] = bootloaderFrame ? 0x00 : 0x0B;
    ioBuffer[1] = command;
    return writeFrame (12);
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
    takeQueuedReports();

    auto writeWord = [&] {
        ioBuffer[0] = 0x0B;
        ioBuffer[1] = (uint8_t) (word & 0xFF);
        ioBuffer[2] = (uint8_t) ((word >> 8) & 0xFF);
        ioBuffer[3] = (uint8_t) ((word >> 16) & 0xFF);
        ioBuffer[4] = (uint8_t) ((word >> 24) & 0xFF);
        std::memset (ioBuffer + 5, 0, 7);   // nothing of an earlier exchange goes out with the word
        return writeFrame (12);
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
            return -1;

        waitForLiveRead();
        w = writeWord();
    }

    if (w < 12)
        return -1;

    Report reply;
    for (int emptyReads = 0; emptyReads < liveWordReads;)
    {
        const int r = awaitAcknowledgement (reply, liveWordReadTimeoutMs);
        if (r >= 1)
        {
            std::memcpy (ioBuffer, reply.bytes, (size_t) std::min (r, 2));
            return 0;
        }

        ++emptyReads;
        if (emptyReads == 2)
        {
            readRetries += 2;
            std::printf ("Total read retries: %d\n", readRetries);
        }
        if (emptyReads == liveWordReads)
            std::printf ("status: %d\n", r);
    }

    // the acknowledgement may still come: it must never pass for a live event
    oweReply ({ 0, 0, liveWordReads * liveWordReadTimeoutMs });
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

    bool replyOwed = false;
    {
        std::lock_guard<std::mutex> l (queueMutex);
        replyOwed = ! owed.empty();
    }

    if (replyOwed && device.load() != nullptr)
    {
        // an earlier request's reply may still come: wait for it as the next transaction would,
        // holding the bus, so it never passes for a live event
        {
            BusClaim claim (*this);
            takeQueuedReports();
        }

        std::lock_guard<std::mutex> l (queueMutex);
        return popHeld (buffer, length);
    }

    liveReadActive.store (1);

    // a transaction clears busFree before it waits for liveReadActive, so testing
    // busFree again here leaves no moment in which both can go ahead
    auto handle = device.load();
    if (busFree.load() == 0 || handle == nullptr)
    {
        liveReadActive.store (0);
        return 0;
    }

    Report report;
    report.length = hid->readTimeout (handle, report.bytes, sizeof (report.bytes), timeoutMs);
    liveReadActive.store (0);

    if (report.length <= 0)
        return report.length;
    const size_t n = std::min (length, (size_t) report.length);
    std::memcpy (buffer, report.bytes, n);
    return (int) n;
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

    const int r = readFrame (64, blockCount * 60 + 500);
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
            BootPacketPlan::buildSectionPacket (packet, data, ioBuffer);

            uint8_t sent[BootPacketPlan::packetDataBytes];
            std::memcpy (sent, ioBuffer + 4, sizeof (sent));

            if (writeFrame (65) != 65)
                return -1;

            const int r = readFrame (64, 515);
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

    if (readFrame (64, 500) <= 0)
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
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x05;
    ioBuffer[2] = (uint8_t) value;

    const int w = writeFrame (65);
    if (w != 65)
        return -1;   // a short write, 0 bytes included, is a failure
    return readFrame (64, 800) > 0 ? 0 : -1;
}

int QZ_usbController::bootStamp (uint8_t versionByte, uint8_t patch)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    BootPacketPlan::buildBootStamp (versionByte, patch, ioBuffer);
    if (writeFrame (65) != 65 || readFrame (64, 500) < 64)
        return -1;
    return isAcknowledged (ioBuffer[1]) ? 0 : 1;
}

int QZ_usbController::bootErasePhase2 (int eraseCount)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x06;
    ioBuffer[2] = (uint8_t) (eraseCount & 0xFF);
    ioBuffer[3] = (uint8_t) ((eraseCount >> 8) & 0xFF);
    if (writeFrame (65) != 65 || readFrame (64, eraseCount * 6 + 10) < 64)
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
    BootPacketPlan::buildPhase2Packet (packet, image, ioBuffer);
    if (writeFrame (65) != 65)
        return -1;

    const int timeout = closing ? BootPacketPlan::phase2ClosingTimeoutMs (rows) : 500;
    if (readFrame (64, timeout) <= 0)
        return -1;
    return (! closing || isAcknowledged (ioBuffer[1])) ? 0 : 1;
}

int QZ_usbController::bootReadRow (int row, uint8_t* out64)
{
    if (! hasDevice())
        return -1;

    BusClaim claim (*this, false);
    ioBuffer[0] = 0x00;
    ioBuffer[1] = 0x08;
    ioBuffer[2] = (uint8_t) (row & 0xFF);
    ioBuffer[3] = (uint8_t) ((row >> 8) & 0xFF);
    if (writeFrame (64) != 64 || readFrame (64, 500) < 64)
        return -1;
    std::memcpy (out64, ioBuffer, 64);
    return 0;
}
