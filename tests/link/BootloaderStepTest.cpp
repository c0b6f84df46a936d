// The bootloader's replies name no request. An echo or a read-back row is known by its content, a status
// reply is not: a stray or repeated report fails an update only where it may have stood for a reply whose
// status was read, never with wrong data in the pedal, and never the update made right after it.
#include "FirmwarePackageBuilder.h"
#include "LinkTestFixture.h"

#include "link/FirmwareUpdateEngine.h"

#include <map>

namespace
{
/** A report the bootloader sends beyond its replies, around the request of a command. */
struct Extra
{
    const char* name;
    SimFault kind;
    int command;
    int skip;
};

struct QuietReporter : FirmwareUpdateEngine::Reporter
{
    void progress (double, const juce::String&) override {}
    void information (const juce::String&) override {}
    bool shouldStop() override { return false; }
};
} // namespace

class BootloaderStep : public LinkTest
{
protected:
    QuietReporter reporter;
    FirmwarePackageBuilder package;
    std::string lastOutput;   // the link's lines of the last update

    void SetUp() override
    {
        pedal.setMode (SimMode::bootloader);
        LinkTest::SetUp();
        package.phase2Length = 1024;
    }

    FirmwareUpdateEngine::Result flash()
    {
        const auto whole = package.bytes();
        MemoryPackageBytes file (whole.data(), whole.size());
        const auto header = FirmwarePackage::parse (file).header;
        FirmwareUpdateEngine engine (usb, file, header, reporter);
        testing::internal::CaptureStdout();
        const auto result = engine.run();
        lastOutput = testing::internal::GetCapturedStdout();
        return result;
    }

    /** Each case on a line of its own: nothing of the case before is still on its way. */
    void freshLine (int replyDelay, bool abortAnswered = false)
    {
        pedal.unplug();
        pedal.plugIn();
        pedal.setMode (SimMode::bootloader);
        pedal.answersAbort = abortAnswered;
        pedal.setReplyDelay (replyDelay);
        pedal.setLineModel (replyDelay > 0);
        ASSERT_EQ (usb.open(), 0);
        pedal.clearFaults();
        pedal.sectionOrder.clear();
        pedal.versionStamp.reset();
    }

    /** The pedal holds the package: every phase-1 image and the phase-2 image. */
    bool pedalHoldsThePackage() const
    {
        const auto images = package.images();
        if (pedal.sectionOrder.size() < images.size())
            return false;
        const auto& order = pedal.sectionOrder;
        const int imageOf[] = { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9 };
        for (size_t k = 0; k < images.size(); ++k)
            if (order[order.size() - images.size() + k].data != images[(size_t) imageOf[k]])
                return false;
        const auto phase2 = package.phase2();
        return pedal.phase2.size() >= phase2.size() && std::equal (phase2.begin(), phase2.end(), pedal.phase2.begin());
    }
};

// One report more than the bootloader owes (a reply sent twice, a stray report, the abort answered): a reply
// known by its content (an echo, a read-back row) is not taken from a report without it, and a report taken
// for a reply whose status is judged fails the update only when the reply it stood for may be judged otherwise.
// None of these fails the update, nor leaves wrong data in the pedal; were one to fail, the update right after
// it, on the same link, works.
TEST_F (BootloaderStep, OneReportTooManyFailsNoUpdate)
{
    const Extra cases[] = {
        { "a section data echo sent twice", SimFault::duplicateReply, 0x03, 5 },
        { "a section start's reply sent twice", SimFault::duplicateReply, 0x02, 2 },
        { "a section end's reply sent twice", SimFault::duplicateReply, 0x04, 1 },
        { "a phase-2 erase's reply sent twice", SimFault::duplicateReply, 0x06, 0 },
        { "a phase-2 packet's reply sent twice", SimFault::duplicateReply, 0x07, 3 },
        { "a read-back row sent twice", SimFault::duplicateReply, 0x08, 4 },
        { "a stray report in phase 1", SimFault::strayReport, 0x03, 7 },
        { "a stray report in the read-back", SimFault::strayReport, 0x08, 2 },
        // taken for the section end's reply, before that reply: its status passes rule A, as the reply's does
        { "a stray report at a section end", SimFault::strayReport, 0x04, 1 },
        // the same at the phase-2 erase, whose status is judged by rule B
        { "a stray report at the phase-2 erase", SimFault::strayReport, 0x06, 0 },
    };
    int failedFirst = 0, runs = 0;
    std::map<std::string, int> failedOf;
    for (const bool abortAnswered : { false, true })
    for (const int replyDelay : { 0, 3 })
    for (const int copyDelay : { 2, 10, 1500 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (copyDelay) + " ms behind, replies "
                      + std::to_string (replyDelay) + " ms apart" + (abortAnswered ? ", the abort answered" : ""));
        ASSERT_NO_FATAL_FAILURE (freshLine (replyDelay, abortAnswered));
        auto extra = fault (c.kind, c.command, 1, c.skip);
        extra.delayMs = copyDelay;
        pedal.addFault (extra);

        ++runs;
        const auto first = flash();
        // the report too many is taken for a reply before any rule can know: which request read it is not asked
        pedal.clearLog();
        if (first == FirmwareUpdateEngine::Result::success)
        {
            EXPECT_TRUE (pedalHoldsThePackage()) << "an update that reported success left other data";
            continue;
        }
        ++failedFirst;
        ++failedOf[c.name];
        ADD_FAILURE() << "failed by a report the link can tell from the reply:\n" << lastOutput.substr (0, 3000);
        usb.bootAbort();   // as the program's failure exit does
        pedal.clearFaults();
        pedal.sectionOrder.clear();
        EXPECT_EQ (flash(), FirmwareUpdateEngine::Result::success) << "the update right after a failed one:\n" << lastOutput.substr (0, 3000) ;
        EXPECT_TRUE (pedalHoldsThePackage());
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
        pedal.clearLog();
    }
    std::printf ("[ bootloader ] %d updates with one report too many, %d failed\n", runs, failedFirst);
    for (const auto& [name, failed] : failedOf)
        std::printf ("[ bootloader ]   %s: %d of 12 failed\n", name.c_str(), failed);
}

// A report too many next to a reply that refuses, or whose echo or row differs: whichever of the two the link
// takes for the reply, the update fails.
TEST_F (BootloaderStep, AReportTooManyHidesNoRefusalNorADifferingEcho)
{
    struct Case
    {
        const char* name;
        SimFault extra;
        int command;
        int skip;
        SimFault fault;     // on the request after the one the extra report follows (or on it, for a stray)
        int faultSkip;
        uint8_t status;
        int faultCommand = -1;   // -1: command
        int faultTimes = 1;
    };
    const Case cases[] = {
        { "a stray before a section end's refusal", SimFault::strayReport, 0x04, 1, SimFault::refuse, 1, 0x03 },
        { "a section end's reply twice, the next one refusing", SimFault::duplicateReply, 0x04, 1, SimFault::refuse,
          2, 0x03 },
        { "a stray before a phase-2 erase's refusals", SimFault::strayReport, 0x06, 0, SimFault::refuse, 0, 0x0F },
        { "an echo twice, the next one differing", SimFault::duplicateReply, 0x03, 5, SimFault::echoMismatch, 6, 0 },
        { "a stray before an echo that differs", SimFault::strayReport, 0x03, 5, SimFault::echoMismatch, 5, 0 },
        { "a row twice, the next one differing", SimFault::duplicateReply, 0x08, 4, SimFault::readBackMismatch, 5,
          0 },
        // the stamp is the update's last request: a report taken for its reply is found out after it
        { "the last row twice, the stamp refused", SimFault::duplicateReply, 0x08, 15, SimFault::refuse, 0, 0x1E,
          0x01, 5 },
        { "a stray before the stamp's refusal", SimFault::strayReport, 0x01, 0, SimFault::refuse, 0, 0x1E, 0x01, 5 },
    };
    for (const int replyDelay : { 0, 3 })
    for (const int copyDelay : { 1, 2, 5, 10 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (copyDelay) + " ms behind, replies "
                      + std::to_string (replyDelay) + " ms apart");
        ASSERT_NO_FATAL_FAILURE (freshLine (replyDelay));
        auto extra = fault (c.extra, c.command, 1, c.skip);
        extra.delayMs = copyDelay;
        pedal.addFault (extra);
        // the erase is tried three times
        const int faultCommand = c.faultCommand >= 0 ? c.faultCommand : c.command;
        auto failing = fault (c.fault, faultCommand, faultCommand == 0x06 ? 3 : c.faultTimes, c.faultSkip);
        failing.status = c.status;
        pedal.addFault (failing);
        EXPECT_NE (flash(), FirmwareUpdateEngine::Result::success) << lastOutput.substr (0, 3000);
        if (faultCommand == 0x01)
            EXPECT_FALSE (pedal.versionStamp.has_value());
        usb.bootAbort();
        pedal.clearLog();
    }
}

// A report of a failed update arriving seconds late, while the next update runs: an echo or read-back row is
// known by its content and a report without it is no reply of it, so the late report fails nothing there.
TEST_F (BootloaderStep, AReportSecondsLateIsNoReplyOfTheNextUpdate)
{
    const Extra cases[] = {
        { "a section data echo sent again", SimFault::duplicateReply, 0x03, 3 },
        { "a section start's reply sent again", SimFault::duplicateReply, 0x02, 0 },
        { "a stray report", SimFault::strayReport, 0x03, 3 },
    };
    int runs = 0, failedNext = 0;
    for (const bool abortAnswered : { false, true })
    for (const int lateMs : { 2500, 5000, 8000 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (lateMs) + " ms late"
                      + (abortAnswered ? ", the abort answered" : ""));
        ASSERT_NO_FATAL_FAILURE (freshLine (3, abortAnswered));
        const auto begin = pedal.nowMs();
        auto late = fault (c.kind, c.command, 1, c.skip);
        late.delayMs = lateMs;
        pedal.addFault (late);
        // the update fails early on an echo that differs, its late report still on its way
        pedal.addFault (fault (SimFault::echoMismatch, 0x03, 1, 6));
        ASSERT_NE (flash(), FirmwareUpdateEngine::Result::success);
        usb.bootAbort();
        pedal.clearFaults();
        pedal.sectionOrder.clear();

        // the late report comes while the next update runs
        ASSERT_LT (pedal.nowMs(), begin + lateMs);
        ++runs;
        const auto next = flash();
        EXPECT_GT (pedal.nowMs(), begin + lateMs);
        EXPECT_EQ (next, FirmwareUpdateEngine::Result::success) << lastOutput.substr (0, 3000);
        failedNext += next == FirmwareUpdateEngine::Result::success ? 0 : 1;
        if (next == FirmwareUpdateEngine::Result::success)
            EXPECT_TRUE (pedalHoldsThePackage()) << "an update that reported success left other data";
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
        pedal.clearLog();
    }
    std::printf ("[ bootloader ] %d updates with a report seconds late from the one before, %d failed\n", runs,
                 failedNext);
}

// The update given up, and the bootloader answers the abort request: that answer is no reply of the next
// update, which works as one after a Connect does.
TEST_F (BootloaderStep, TheAbortsAnswerIsNoReplyOfTheNextUpdate)
{
    pedal.answersAbort = true;
    for (const int replyDelay : { 0, 3 })
    {
        SCOPED_TRACE ("replies " + std::to_string (replyDelay) + " ms apart");
        pedal.setMode (SimMode::bootloader);
        pedal.setReplyDelay (replyDelay);
        pedal.setLineModel (replyDelay > 0);
        ASSERT_EQ (usb.open(), 0);
        pedal.sectionOrder.clear();
        ASSERT_GT (usb.getBootloaderInfo(), 0);
        EXPECT_EQ (usb.bootAbort(), 12);
        EXPECT_EQ (flash(), FirmwareUpdateEngine::Result::success) << lastOutput.substr (0, 3000);
        EXPECT_TRUE (pedalHoldsThePackage());
    }
}
