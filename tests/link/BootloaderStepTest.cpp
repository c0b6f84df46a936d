// The bootloader's replies name no request and any of them can pass for the next one's: a stray or repeated
// report may fail an update (its echo and read-back catch it), but never the update made right after it.
#include "FirmwarePackageBuilder.h"
#include "LinkTestFixture.h"

#include "link/FirmwareUpdateEngine.h"

namespace
{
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

// One report more than the bootloader owes (a reply sent twice, a stray report, the abort answered): the
// update it falls into may fail, never with wrong data in the pedal; the update right after it, on the same
// link, works.
TEST_F (BootloaderStep, AnUpdateRightAfterAFailedOneWorks)
{
    struct Case
    {
        const char* name;
        SimFault kind;
        int command;
        int skip;
    };
    const Case cases[] = {
        { "a section data echo sent twice", SimFault::duplicateReply, 0x03, 5 },
        { "a section start's reply sent twice", SimFault::duplicateReply, 0x02, 2 },
        { "a phase-2 packet's reply sent twice", SimFault::duplicateReply, 0x07, 3 },
        { "a read-back row sent twice", SimFault::duplicateReply, 0x08, 4 },
        { "a stray report in phase 1", SimFault::strayReport, 0x03, 7 },
        { "a stray report in the read-back", SimFault::strayReport, 0x08, 2 },
    };
    int failedFirst = 0, runs = 0;
    for (const bool abortAnswered : { false, true })
    for (const int replyDelay : { 0, 3 })
    for (const int copyDelay : { 2, 10, 1500 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (copyDelay) + " ms behind, replies "
                      + std::to_string (replyDelay) + " ms apart" + (abortAnswered ? ", the abort answered" : ""));
        // each case on a line of its own: nothing of the case before is still on its way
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
        usb.bootAbort();   // as the program's failure exit does
        pedal.clearFaults();
        pedal.sectionOrder.clear();
        EXPECT_EQ (flash(), FirmwareUpdateEngine::Result::success) << "the update right after a failed one:\n" << lastOutput.substr (0, 3000) ;
        EXPECT_TRUE (pedalHoldsThePackage());
        for (const auto& v : pedal.violations())
            ADD_FAILURE() << "protocol violation: " << v;
        pedal.clearLog();
    }
    std::printf ("[ bootloader ] %d updates with one report too many, %d failed; each update after them worked\n",
                 runs, failedFirst);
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
