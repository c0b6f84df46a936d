/*
 * Flashes built packages into a simulated pedal and checks what the pedal received, in which
 * order, and what the user was shown. The fixture's flash() parses the package, hands the header
 * together with the file's bytes to a FirmwareUpdateEngine and runs it over usb. Faults are
 * planted in the pedal before that call, and its request log, sections and version stamp are
 * examined afterwards. Pedal, connection and reporter are shared by all flashes of a test, so a
 * loop over cases has to put back the state it relies on before the next round.
 */
#include "FirmwarePackageBuilder.h"
#include "LinkTestFixture.h"

#include "link/FirmwareUpdateEngine.h"

namespace
{
// Stands in for the user interface: it keeps each bar and box in order of arrival, and by default
// never asks the engine to stop.
struct RecordingReporter : FirmwareUpdateEngine::Reporter
{
    std::vector<std::pair<double, juce::String>> bars;
    juce::StringArray boxes;
    // The number of checks answered with "go on" before the answer turns to "stop"; a negative
    // value means never.
    int stopAfterChecks = -1;
    int checks = 0;
    bool read = false;

    void progress (double value, const juce::String& text) override { bars.emplace_back (value, text); }
    void information (const juce::String& text) override { boxes.add (text); }
    // Checks are counted only while a limit is set, as the left side of the && decides first. With
    // a limit of 3 the first three calls compare 0, 1 and 2 and return false; the fourth compares
    // 3 and returns true, as do all later ones.
    bool shouldStop() override { return stopAfterChecks >= 0 && checks++ >= stopAfterChecks; }
    void packageRead() override { read = true; }
};

/** A controller on a pedal in its bootloader, flashing packages of the builder. */
class FirmwareEngine : public LinkTest
{
protected:
    // flash() does not empty it, so bars and boxes pile up over several flashes unless a test
    // assigns a fresh reporter.
    RecordingReporter reporter;

    void SetUp() override
    {
        // Set before the base class runs, so that its set-up already meets a pedal in the
        // bootloader.
        pedal.setMode (SimMode::bootloader);
        LinkTest::SetUp();
    }

    // Parses the whole package, then runs the update on its first cutTo bytes, so header and file
    // can disagree. The default is larger than any package and leaves the file whole.
    FirmwareUpdateEngine::Result flash (const FirmwarePackageBuilder& p, size_t cutTo = SIZE_MAX)
    {
        const auto whole = p.bytes();
        auto parsed = [&] {
            MemoryPackageBytes b (whole.data(), whole.size());
            return FirmwarePackage::parse (b);
        }();
        // An ASSERT would need a function returning void, so a failed parse is reported here and
        // the update still runs.
        EXPECT_EQ (parsed.status, FirmwarePackage::Status::ok);
        // the file as the update finds it (it may have become shorter since it was loaded)
        MemoryPackageBytes file (whole.data(), std::min (cutTo, whole.size()));
        FirmwareUpdateEngine engine (usb, file, parsed.header, reporter);
        return engine.run();
    }

    std::vector<int> commands() const { return pedal.requestCommands(); }
};
} // namespace

TEST_F (FirmwareEngine, FlashesEveryImageInOrder)
{
    struct Case { uint8_t s0, s1; uint32_t length; size_t trailing; };
    // 960: one full phase-2 block; 1024: a remainder and a closing packet; 1000: the last row half past the image
    const Case cases[] = { { 1, 1, 960, 0 }, { 2, 0, 1024, 0 }, { 0, 3, 1000, 0 }, { 3, 2, 1000, 40 }, { 4, 1, 20000, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "s0 " << (int) c.s0 << " s1 " << (int) c.s1 << " L2 " << c.length);
        // A successful flash leaves the pedal in application mode, so each case has to bring it
        // back to the bootloader and open the connection anew. The recorded sections and stamp are
        // emptied too, or the previous case's would be taken for this one's.
        pedal.setMode (SimMode::bootloader);
        ASSERT_EQ (usb.open(), 0);
        pedal.clearLog();
        pedal.sections.clear();
        pedal.sectionOrder.clear();
        pedal.versionStamp.reset();

        FirmwarePackageBuilder p;
        p.s0 = c.s0;
        p.s1 = c.s1;
        p.phase2Length = c.length;
        // Both bytes differ from the builder's defaults, and the patch has its top bit set, so a
        // value that turned negative on its way to the stamp would show.
        p.version = 0x17;
        p.patch = 0x81;
        p.trailing = FirmwarePackageBuilder::pattern (c.trailing, 9);
        usb.progressAccumulator = 0.75f;   // left over from an earlier update

        ASSERT_EQ (flash (p), FirmwareUpdateEngine::Result::success);

        // sections 0, 2, 1, 3, 4/1, 4/2, 5/1, 5/2, 6, 7 hold images A, C, B, D, E .. J
        const auto images = p.images();
        const std::pair<int, int> order[] = { { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 }, { 4, 1 },
                                              { 4, 2 }, { 5, 1 }, { 5, 2 }, { 6, 0 }, { 7, 0 } };
        const int imageOf[] = { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9 };
        // Ten entries are expected even where a size is 0: an empty section is still started and
        // recorded, with no data. In the case with s0 = 0 these are the ones for images A and C.
        ASSERT_EQ (pedal.sectionOrder.size(), 10u);
        for (int k = 0; k < 10; ++k)
        {
            EXPECT_EQ (pedal.sectionOrder[(size_t) k].section, order[k].first) << k;
            EXPECT_EQ (pedal.sectionOrder[(size_t) k].index, order[k].second) << k;
            EXPECT_TRUE (pedal.sectionOrder[(size_t) k].data == images[(size_t) imageOf[k]]) << "section order " << k;
        }

        // phase 2: the image, then the file's own bytes, then 0xFF to the end of the last row
        const size_t rows = (c.length + 63) / 64;
        // The resize both pads and cuts. 1000 bytes take 16 rows, or 1024 bytes: without trailing
        // bytes the last 24 are 0xFF, while with 40 trailing bytes the first 24 of them fill the
        // row and the other 16 are dropped.
        auto expected = p.phase2();
        expected.insert (expected.end(), p.trailing.begin(), p.trailing.end());
        expected.resize (rows * 64, 0xFF);
        // The pedal may hold more than the rows compared, but must not hold less: std::equal takes
        // no end for its second range and would read past it.
        ASSERT_GE (pedal.phase2.size(), rows * 64);
        EXPECT_TRUE (std::equal (expected.begin(), expected.end(), pedal.phase2.begin()));
        // every row, and row 0 once more after the stamp: its reply, next after the stamp's, proves that one its own
        const auto rowReads = pedal.requestsWithCommand (0x08);
        ASSERT_EQ (rowReads.size(), rows + 1);
        EXPECT_EQ (head (rowReads.back(), 4), (Bytes { 0x00, 0x08, 0, 0 }));
        EXPECT_LT (rowReads.back().sequence, pedal.requestsWithCommand (0x09).back().sequence);
        EXPECT_GT (rowReads.back().sequence, pedal.requestsWithCommand (0x01).back().sequence);

        ASSERT_TRUE (pedal.versionStamp.has_value());
        EXPECT_EQ (pedal.versionStamp->first, 0x17);
        EXPECT_EQ (pedal.versionStamp->second, 0x81);
        EXPECT_EQ (commands().back(), 0x09);
        // One check before phase 1 and one after it, with the values 0 and 1 in that order.
        EXPECT_EQ (pedal.stampChecks, (std::vector<int> { 0, 1 }));
        EXPECT_EQ (pedal.mode, SimMode::application);

        // the bar starts from 0 again and never passes 1
        EXPECT_EQ (reporter.bars.front(), std::make_pair (0.0, juce::String ("- Updating firmware (phase 1) -")));
        for (const auto& [value, text] : reporter.bars)
            EXPECT_LE (value, 1.0) << text;
        EXPECT_LE (usb.progressAccumulator, 1.0f);
        EXPECT_TRUE (reporter.read);
        // Otherwise bars.front() in the next case would still be the first bar of this one.
        reporter = {};
        pedal.stampChecks.clear();
    }
}

TEST_F (FirmwareEngine, PhaseTwoPacketsOfA1024BytePackage)
{
    FirmwarePackageBuilder p;
    // One block of 960 bytes and 64 more. At 60 bytes a packet these 64 need a remainder packet
    // and a closing one for the last 4.
    p.phase2Length = 1024;
    ASSERT_EQ (flash (p), FirmwareUpdateEngine::Result::success);

    const auto erase = pedal.requestsWithCommand (0x06);
    ASSERT_EQ (erase.size(), 1u);
    EXPECT_EQ (head (erase[0], 4), (Bytes { 0x00, 0x06, 4, 0 }));
    EXPECT_EQ (erase[0].readTimeouts, std::vector<int> { 34 });

    const auto packets = pedal.requestsWithCommand (0x07);
    // 16 packets for the full block, the remainder packet and the closing packet. Byte 2 tells how
    // many packets are still to come: it runs from 15 down to 0 in the block, then from 1 to 0.
    ASSERT_EQ (packets.size(), 18u);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (packets[(size_t) k].bytes[2], 15 - k);
    EXPECT_EQ (head (packets[16], 5), (Bytes { 0x00, 0x07, 1, 1, 0 }));
    const auto& closing = packets[17];
    EXPECT_EQ (head (closing, 5), (Bytes { 0x00, 0x07, 0, 1, 0 }));
    const auto image = p.phase2();
    // The data starts at byte 5. 17 packets of 60 bytes have carried 1020 bytes, so the image's
    // last 4 stand at bytes 5 to 8 and the filler covers the remaining 56.
    EXPECT_TRUE (std::equal (image.end() - 4, image.end(), closing.bytes.begin() + 5));
    EXPECT_TRUE (std::all_of (closing.bytes.begin() + 9, closing.bytes.begin() + 65, [] (uint8_t v) { return v == 0xFF; }));
    EXPECT_EQ (closing.readTimeouts, std::vector<int> { 50 });
    EXPECT_EQ (pedal.requestsWithCommand (0x08).size(), 16u + 1);   // row 0 again after the stamp

    // the remainder packet shows the phase; the read-back rows step the bar
    const auto phase21 = std::count_if (reporter.bars.begin(), reporter.bars.end(),
                                        [] (const auto& b) { return b.second == "-  Phase 2.1  -"; });
    EXPECT_EQ (phase21, 1);
}

TEST_F (FirmwareEngine, RetriesOfEraseAndStamp)
{
    struct Case { const char* what; int command; uint8_t status; int times; bool succeeds; size_t requests; };
    // The erase gets three tries and the stamp five: refused twice, the erase passes on its third
    // request; refused three times, there is no fourth. In the last row the status 0x07 is sent
    // once and accepted at once, so a single request is made.
    const Case cases[] = {
        { "erase refused twice", 0x06, 0x0F, 2, true, 3 },
        { "erase refused three times", 0x06, 0x0F, 3, false, 3 },
        { "stamp refused four times", 0x01, 0x1E, 4, true, 5 },
        { "stamp refused five times", 0x01, 0x1E, 5, false, 5 },
        { "stamp status with three bits passes", 0x01, 0x07, 1, true, 1 },
    };

    for (const auto& c : cases)
    {
        // The previous case ended either in application mode or in the middle of an update, and
        // its rule may not be used up. Mode, connection, log and faults are therefore all set
        // back.
        pedal.setMode (SimMode::bootloader);
        ASSERT_EQ (usb.open(), 0);
        pedal.clearLog();
        pedal.clearFaults();
        auto rule = fault (SimFault::refuse, c.command, c.times);
        rule.status = c.status;
        pedal.addFault (rule);

        FirmwarePackageBuilder p;
        EXPECT_EQ (flash (p) == FirmwareUpdateEngine::Result::success, c.succeeds) << c.what;
        EXPECT_EQ (pedal.requestsWithCommand (c.command).size(), c.requests) << c.what;
        // Command 0x09 closes a successful update and is not sent after a failure, so the last
        // command tells the two apart.
        EXPECT_EQ (commands().back() == 0x09, c.succeeds) << c.what;
    }
}

TEST_F (FirmwareEngine, FailuresStopTheUpdate)
{
    // Of lastCommands only the last entry is compared, and an empty list skips that check.
    struct Case { const char* what; std::function<void (SimPedal&)> arrange; size_t cut; std::vector<int> lastCommands; };
    // Here skip comes before times, the reverse of fault(). The inner lambda captures by value
    // because it is called from the loop, long after these parameters are gone.
    auto rule = [] (SimFault kind, int command, int skip = 0, int times = 1) {
        return [=] (SimPedal& pedal) { pedal.addFault (fault (kind, command, times, skip)); };
    };
    // The byte count is how much of the request the write reports as sent. It is set before the
    // rule is added to the pedal.
    auto shortWrite = [] (int command, int skip, int bytes) {
        return [=] (SimPedal& pedal) {
            auto r = fault (SimFault::shortWrite, command, 1, skip);
            r.bytes = bytes;
            pedal.addFault (r);
        };
    };
    FirmwarePackageBuilder p;
    p.phase2Length = 1024;   // with a closing packet

    // The third number in a rule lets that many requests of the command pass first: 9 hits the
    // tenth section start, and 1 the second stamp check, the one after phase 1. The cut is
    // SIZE_MAX throughout, so the file stays whole and the failures come from the pedal. The
    // unplugged case names no last command.
    const Case cases[] = {
        { "stamp check before phase 1 unanswered", rule (SimFault::noReply, 0x05), SIZE_MAX, { 0x05 } },
        { "section start of phase 1.10 unanswered", rule (SimFault::noReply, 0x02, 9), SIZE_MAX, { 0x02 } },
        { "echo mismatch", rule (SimFault::echoMismatch, 0x03, 100), SIZE_MAX, { 0x03 } },
        { "section end refused", rule (SimFault::refuse, 0x04, 3), SIZE_MAX, { 0x04 } },
        { "stamp check after phase 1 unanswered", rule (SimFault::noReply, 0x05, 1), SIZE_MAX, { 0x05 } },
        { "read-back differs", rule (SimFault::readBackMismatch, 0x08, 7), SIZE_MAX, { 0x08 } },
        { "closing packet refused", [] (SimPedal& pedal) {
              auto r = fault (SimFault::refuse, 0x07);
              r.when = [] (const std::vector<uint8_t>& b) { return b[2] == 0 && b[3] == 1; };
              r.times = -1;
              pedal.addFault (r);
          }, SIZE_MAX, { 0x07 } },
        { "unplugged in phase 1", [] (SimPedal& pedal) { pedal.unplugAfter (300); }, SIZE_MAX, {} },
        // a write that falls short, of 0 bytes too, is no success
        { "stamp check before phase 1 written short", shortWrite (0x05, 0, 0), SIZE_MAX, { 0x05 } },
        { "stamp check after phase 1 written with 0 bytes", shortWrite (0x05, 1, 0), SIZE_MAX, { 0x05 } },
        { "stamp check after phase 1 written short", shortWrite (0x05, 1, 30), SIZE_MAX, { 0x05 } },
        { "section start written with 0 bytes", shortWrite (0x02, 3, 0), SIZE_MAX, { 0x02 } },
        { "section end written with 0 bytes", shortWrite (0x04, 0, 0), SIZE_MAX, { 0x04 } },
        { "version stamp cannot be written", rule (SimFault::writeError, 0x01), SIZE_MAX, { 0x01 } },
        { "version stamp written short", shortWrite (0x01, 0, 64), SIZE_MAX, { 0x01 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The unplugged case leaves the pedal disconnected, so it must be plugged in before open()
        // can succeed for the next one.
        pedal.plugIn();
        pedal.setMode (SimMode::bootloader);
        ASSERT_EQ (usb.open(), 0);
        pedal.clearLog();
        pedal.clearFaults();
        pedal.versionStamp.reset();
        if (c.arrange)
            c.arrange (pedal);

        testing::internal::CaptureStdout();
        EXPECT_EQ (flash (p, c.cut), FirmwareUpdateEngine::Result::failed);
        testing::internal::GetCapturedStdout();

        // An update that failed must leave neither a version stamp nor the closing command 0x09
        // behind, whichever step broke.
        EXPECT_FALSE (pedal.versionStamp.has_value());
        EXPECT_TRUE (pedal.requestsWithCommand (0x09).empty());
        if (! c.lastCommands.empty())
            EXPECT_EQ (commands().back(), c.lastCommands.back());
        usb.bootAbort();   // as the program's failure exit does
    }

    // the failed stamp check after phase 1 tells the user what to do
    EXPECT_TRUE (reporter.boxes.contains (FirmwareUpdateEngine::stampFailedText));
}

// The whole package is read and checked before the first request: a file that
// became shorter, or another file, since it was loaded sends nothing at all.
TEST_F (FirmwareEngine, APackageChangedSinceItWasLoadedSendsNothing)
{
    FirmwarePackageBuilder p;
    p.phase2Length = 1024;
    const size_t whole = p.bytes().size();
    // The phase-2 image together with the four length bytes in front of it.
    const size_t phase2 = 1024 + 4;

    struct Case { const char* what; size_t cut; };
    const Case cases[] = {
        { "inside image A", 3000 },
        { "inside image F", whole - phase2 - 8192 * 2 - 16384 * 2 - 100 },
        { "inside image J", whole - phase2 - 10 },
        { "inside the phase-2 image", whole - 10 },
        { "by its last byte", whole - 1 },
    };
    // The connection is not reopened between the cases: nothing is sent, so the pedal stays in its
    // bootloader, ready for the full flash at the end.
    for (const auto& c : cases)
    {
        pedal.clearLog();
        testing::internal::CaptureStdout();
        EXPECT_EQ (flash (p, c.cut), FirmwareUpdateEngine::Result::packageUnreadable) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE (pedal.requests().empty()) << c.what;
    }

    // another package in its place: the sizes it was loaded with no longer say where its images are
    auto other = p;
    // Images A and C each grow by 8192 bytes, which moves the phase-2 length by 16384. The new
    // file is longer than the loaded one, so a test for missing bytes alone would not notice the
    // change.
    other.s0 = p.s0 + 1;
    const auto loaded = p.bytes();
    const auto changed = other.bytes();
    MemoryPackageBytes loadedBytes (loaded.data(), loaded.size());
    const auto header = FirmwarePackage::parse (loadedBytes).header;
    MemoryPackageBytes now (changed.data(), changed.size());
    // Built by hand because flash() takes header and file from the same package, while here they
    // come from two.
    FirmwareUpdateEngine engine (usb, now, header, reporter);
    pedal.clearLog();
    testing::internal::CaptureStdout();
    EXPECT_EQ (engine.run(), FirmwareUpdateEngine::Result::packageUnreadable);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE (pedal.requests().empty());

    // the whole file still flashes
    EXPECT_EQ (flash (p), FirmwareUpdateEngine::Result::success);
}

TEST_F (FirmwareEngine, StopsBetweenStepsWhenAskedTo)
{
    // Three checks pass and the fourth stops the update, which leaves three sections written: the
    // engine asks once before each. The erase of phase 2 is never reached, and the result is the
    // same as after an error.
    reporter.stopAfterChecks = 3;
    FirmwarePackageBuilder p;
    EXPECT_EQ (flash (p), FirmwareUpdateEngine::Result::failed);
    EXPECT_EQ (pedal.sectionOrder.size(), 3u);
    EXPECT_TRUE (pedal.requestsWithCommand (0x06).empty());
}
