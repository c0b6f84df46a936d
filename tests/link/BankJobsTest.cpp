// Backup, restore and factory reset against the simulated pedal, without a window.
#include "link/BankJobs.h"
#include "common/BankFiles.h"

#include "link/FactoryPresetImage.h"
#include "LinkTestFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using namespace testfiles;

// Adds a backup folder and recording hooks to the simulated pedal and link of LinkTest. The jobs
// run as in the program, but restarts of the live read are counted and waits noted down.
class BankJobsTest : public LinkTest
{
protected:
    fs::path folder;
    std::string path;
    int restarts = 0;
    std::vector<int> waits;
    BankJobs::Hooks hooks;

    void SetUp() override
    {
        LinkTest::SetUp();
        folder = fs::temp_directory_path() / ("ridora-bank-" + std::to_string (::getpid()) + "-"
                                              + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all (folder);
        fs::create_directories (folder);
        path = (folder / "Aurelmontane backup on 03 May 2026 at 09.05.bkp").string();
        hooks.restartLiveRead = [this] { ++restarts; };
        // The wait is recorded and not slept, so a restore costs no 4000 ms, and a test can tell
        // whether the job got as far as waiting.
        hooks.wait = [this] (int ms) { waits.push_back (ms); };
    }

    void TearDown() override
    {
        LinkTest::TearDown();
        fs::remove_all (folder);
    }

    size_t filesInFolder() const { return (size_t) std::distance (fs::directory_iterator (folder), fs::directory_iterator()); }

    std::vector<int> commands() const { return pedal.requestCommands(); }

    // a backup at 3 May 2026, 09:05:00 into the folder; the file it wrote in written
    std::string written;
    // The seconds are 0 here, so when the minute's name is taken the next one tried ends in
    // "09.05.00.bkp".
    int backup (QZ_usbController& link)
    {
        written.clear();
        return BankJobs::backup (link, { folder.string(), mayThirdAt0905 (0) }, hooks, written);
    }
};
} // namespace

TEST_F (BankJobsTest, BackupHoldsEveryPresetAt11Plus96TimesItsIndex)
{
    ASSERT_EQ (backup (usb), 0);
    EXPECT_EQ (written, path);

    // read back without the program's own reader
    const auto bytes = fileBytes (path);
    ASSERT_EQ (bytes.size(), 9227u);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 11), "AMTN_BACKUP");
    // Preset 2, for example, starts at byte 11 + 192 = 203.
    for (size_t i = 0; i < 96; ++i)
        EXPECT_TRUE (std::equal (pedal.presets[i].begin(), pedal.presets[i].end(), bytes.begin() + 11 + 96 * (long) i)) << i;

    // 288 chunk reads with flag 0, preset by preset, and the live read restarted once
    const auto reads = pedal.requestsWithCommand (0x06);
    // Each of the 96 presets is read in 3 chunks, so request k asks for chunk k % 3 of preset k /
    // 3: request 4 is chunk 1 of preset 1, and request 287 chunk 2 of preset 95.
    ASSERT_EQ (reads.size(), 288u);
    for (size_t k = 0; k < reads.size(); ++k)
        EXPECT_EQ (head (reads[k], 5), (Bytes { 0x0B, 0x06, (uint8_t) (k % 3), (uint8_t) (k / 3), 0x00 })) << k;
    EXPECT_EQ (restarts, 1);
    // The job must give the bus back, on failure as well as on success.
    EXPECT_EQ (usb.busFree.load(), 1);
    EXPECT_EQ (filesInFolder(), 1u);
}

TEST_F (BankJobsTest, BackupsKeepAnEarlierBackupOfTheSameMinuteAndFailuresLeaveNoFile)
{
    const auto earlier = backupOf (otherBank());

    struct Case
    {
        const char* what;
        SimFaultRule rule;
        int expected;
        size_t requests;   // 0x06 requests made
    };
    auto shortReply = fault (SimFault::shortReply, 0x06, 1, 40);
    shortReply.bytes = 63;
    // The last argument of fault is the number of requests let through first, the one before it
    // how many then fail. A bad CRC is asked for again, up to three tries in all: 288 + 2 = 290
    // requests when the third passes, 100 + 3 = 103 when it does not. The other faults end the job
    // at the request they hit, so 40 good ones give 41.
    const Case cases[] = {
        { "two bad CRCs, the third reply passes", fault (SimFault::badCrc, 0x06, 2, 100), 0, 290 },
        { "three bad CRCs", fault (SimFault::badCrc, 0x06, 3, 100), 1, 103 },
        { "a reply of 63 bytes ends it at once", shortReply, -1, 41 },
        { "no reply", fault (SimFault::noReply, 0x06, 1, 7), -1, 8 },
        { "a short write", fault (SimFault::shortWrite, 0x06, 1, 200), -1, 201 },
    };

    for (const auto& c : cases)
    {
        // Written anew for each case, so damage done in one case does not carry over into the
        // next.
        writeBytes (path, earlier);
        pedal.clearFaults();
        pedal.clearLog();
        pedal.addFault (c.rule);
        restarts = 0;

        EXPECT_EQ (backup (usb), c.expected) << c.what;
        EXPECT_EQ (pedal.requestsWithCommand (0x06).size(), c.requests) << c.what;
        EXPECT_EQ (restarts, 1) << c.what;
        EXPECT_EQ (usb.busFree.load(), 1) << c.what;
        // the earlier backup of the same minute stays; a good backup is a file of its own beside it
        EXPECT_EQ (fileBytes (path), earlier) << c.what;
        EXPECT_EQ (filesInFolder(), c.expected == 0 ? 2u : 1u) << c.what;
        if (c.expected == 0)
        {
            EXPECT_NE (written, path) << c.what;
            EXPECT_EQ (fileBytes (written), backupOf (pedal.bank())) << c.what;
            // Without this the folder would still hold two files in the next case, which expects
            // one.
            fs::remove (written);
        }

        // the pedal's queue holds no stale reply for the next case
        pedal.clearFaults();
        usb.open();
    }
}

TEST_F (BankJobsTest, BackupWithoutDeviceOrOnAFullDiskIsAFailureWithoutFile)
{
    // Uses the same simulator but is not opened, so an empty request log shows that the job
    // stopped before it sent anything.
    QZ_usbController closed { sim };
    EXPECT_EQ (backup (closed), -1);
    EXPECT_EQ (filesInFolder(), 0u);
    EXPECT_TRUE (pedal.requests().empty());

    hooks.fileIo.write = [] (int fd, const uint8_t* data, size_t size) -> long {
        // Asked for all 9227 bytes, the first call writes 9000. The second puts the last 227 in
        // the file but reports ENOSPC, so the job has to go by the reported error and remove a
        // file that looks complete.
        const long n = (long) ::write (fd, data, std::min<size_t> (size, 9000));   // then the disk is full
        if (n == 9000)
            return n;
        errno = ENOSPC;
        return -1;
    };
    EXPECT_EQ (backup (usb), -1);
    EXPECT_EQ (filesInFolder(), 0u);
}

TEST_F (BankJobsTest, RestoreWritesTheFilesBankIn288ChunksThenCommitsOnce)
{
    const auto bank = otherBank();
    writeBytes (path, backupOf (bank));

    ASSERT_EQ (BankJobs::restore (usb, path, hooks), 0);
    EXPECT_EQ (pedal.bank(), bank);

    // The order matters: the commit may go out only after the settings read has been answered, so
    // 288 chunks, one read and one commit make 290.
    const auto c = commands();
    // the 288 chunks, the settings read whose reply proves them in step, the commit
    ASSERT_EQ (c.size(), 290u);
    EXPECT_EQ (std::count (c.begin(), c.end(), 0x07), 288);
    EXPECT_EQ (c[288], 0x02);
    EXPECT_EQ (c.back(), 0x0D);
    EXPECT_EQ (pedal.applyCount, 1);
    // The wait follows a commit that was sent; the failure tests expect none.
    EXPECT_EQ (waits, std::vector<int> { 4000 });
    EXPECT_EQ (restarts, 0);   // the reconnect of the completion starts it
}

namespace
{
// The next commit request is written with only this many bytes. The count is not negative, so a
// job that looked only for negative results would take the commit for sent.
SimFaultRule shortCommit (int bytes)
{
    auto r = fault (SimFault::shortWrite, 0x0D, 1);
    r.bytes = bytes;
    return r;
}
} // namespace

TEST_F (BankJobsTest, RestoreFailuresNeverCommit)
{
    writeBytes (path, backupOf (otherBank()));

    juce::StringArray notices;
    usb.onNotice = [&] (const juce::String& line) { notices.add (line); };

    // where the bank write stops, the user is told what the pedal holds: the presets before it as written
    struct Case { const char* what; SimFaultRule rule; int expected; int stoppedAt = -1; const char* told = ""; };
    const Case cases[] = {
        { "a chunk refused three times", fault (SimFault::refuse, 0x07, 3, 150), 1, 50, "stopped at preset 17C" },
        { "a write error", fault (SimFault::writeError, 0x07, 1, 10), -1, 3, "stopped at preset 02A" },
        { "no acknowledgement", fault (SimFault::noReply, 0x07, 1, 287), -1, 95, "stopped at preset 32C" },
        { "the commit cannot be sent", fault (SimFault::writeError, 0x0D, 1), -1 },
        { "the commit written short", shortCommit (11), -1 },
        { "the commit written with 0 bytes", shortCommit (0), -1 },
    };

    // This local hides the fixture's string of the same name; here it is the bank in the file.
    const auto written = otherBank();
    for (const auto& c : cases)
    {
        pedal.clearFaults();
        pedal.clearLog();
        pedal.addFault (c.rule);
        pedal.applyCount = 0;
        waits.clear();
        notices.clear();
        // Taken anew for each case, because the pedal keeps the presets that the case before it
        // wrote.
        const auto before = pedal.bank();

        testing::internal::CaptureStdout();
        EXPECT_EQ (BankJobs::restore (usb, path, hooks), c.expected) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ (pedal.applyCount, 0) << c.what;
        EXPECT_TRUE (waits.empty()) << c.what;
        EXPECT_EQ (restarts, 0) << c.what;   // stays stopped until the next connect
        if (c.stoppedAt >= 0)
        {
            EXPECT_TRUE (notices.joinIntoString ("\n").contains (c.told)) << c.what << ": " << notices.joinIntoString ("\n");
            const auto now = pedal.bank();
            const auto at = (long) c.stoppedAt * 96;
            EXPECT_TRUE (std::equal (now.begin(), now.begin() + at, written.begin())) << c.what;
            // The preset where the write stopped is left out of both comparisons, since some of
            // its chunks may have arrived: chunk 10 is the second of preset 3, so the first is
            // already in. For preset 95 this range is empty.
            EXPECT_TRUE (std::equal (now.begin() + at + 96, now.end(), before.begin() + at + 96)) << c.what;
        }

        pedal.clearFaults();
        usb.open();
    }
}

TEST_F (BankJobsTest, AnUnusableFileWritesNothingAndRestartsTheLiveRead)
{
    const auto whole = backupOf (otherBank());
    const auto before = pedal.bank();

    struct Case { const char* what; std::vector<uint8_t> bytes; bool create; };
    const Case cases[] = {
        { "missing file", {}, false },
        { "wrong magic", std::vector<uint8_t> (9227, 'A'), true },
        { "one byte short", std::vector<uint8_t> (whole.begin(), whole.end() - 1), true },
        { "the magic alone", std::vector<uint8_t> (whole.begin(), whole.begin() + 11), true },
        { "empty file", {}, true },
    };

    for (const auto& c : cases)
    {
        // Removed first, so the missing file is really missing and no case sees the bytes of the
        // one before.
        fs::remove (path);
        if (c.create)
            writeBytes (path, c.bytes);
        pedal.clearLog();
        restarts = 0;

        EXPECT_EQ (BankJobs::restore (usb, path, hooks), 1) << c.what;
        // The whole file has to be checked before the first chunk is sent; otherwise a bad file
        // would leave the pedal with a mixed bank.
        EXPECT_TRUE (pedal.requests().empty()) << c.what;
        // Nothing was written, so the live read goes on at once, unlike after a restore that broke
        // off in the pedal.
        EXPECT_EQ (restarts, 1) << c.what;
        EXPECT_TRUE (waits.empty()) << c.what;
    }
    EXPECT_EQ (pedal.bank(), before);
}

TEST_F (BankJobsTest, FactoryResetWritesTheImageAndCommits)
{
    int size = 0;
    const uint8_t* image = factoryPresetImage (size);

    ASSERT_EQ (BankJobs::factoryReset (usb, hooks), 0);
    EXPECT_EQ (pedal.bank(), std::vector<uint8_t> (image, image + size));
    EXPECT_EQ (commands().back(), 0x0D);
    EXPECT_EQ (pedal.applyCount, 1);
    // A reset waits 5000 ms after its commit, a restore 4000.
    EXPECT_EQ (waits, std::vector<int> { 5000 });
    EXPECT_EQ (usb.getProgressText(), "Writing presets...");
}

TEST_F (BankJobsTest, FactoryResetRefusedOrWithoutDeviceSendsNoCommit)
{
    pedal.addFault (fault (SimFault::refuse, 0x07, 3, 30));
    EXPECT_EQ (BankJobs::factoryReset (usb, hooks), 1);
    EXPECT_EQ (pedal.applyCount, 0);
    // 30 chunks pass and the next is tried three times, which makes 33. No later chunk follows the
    // refused one.
    EXPECT_EQ (pedal.requestsWithCommand (0x07).size(), 33u);

    // Empties the log of the refused reset, so the check below sees requests of the closed link
    // alone.
    pedal.clearLog();
    QZ_usbController closed { sim };
    EXPECT_EQ (BankJobs::factoryReset (closed, hooks), -1);
    EXPECT_TRUE (pedal.requests().empty());
    EXPECT_EQ (pedal.applyCount, 0);
    EXPECT_TRUE (waits.empty());
}

TEST_F (BankJobsTest, FactoryResetWhoseCommitIsWrittenShortFails)
{
    for (int bytes : { 0, 1, 11 })
    {
        pedal.clearFaults();
        pedal.addFault (shortCommit (bytes));
        // Counter and waits start afresh, so each length is judged on its own.
        pedal.applyCount = 0;
        waits.clear();
        EXPECT_EQ (BankJobs::factoryReset (usb, hooks), -1) << bytes;
        EXPECT_EQ (pedal.applyCount, 0) << bytes;
        EXPECT_TRUE (waits.empty()) << bytes;
    }
}
