// The .bkp format: its name, its bytes, and a write that never leaves a
// partial file or spoils an earlier backup.
#include "link/BackupFile.h"
#include "common/BankFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using namespace testfiles;

// A byte is (i * 7 + seed + i / 96) mod 256, so the same offset one preset further on is 161
// higher (96 * 7 + 1 = 673, less 512). With seed 1, byte 0 is 1 and byte 96 is 162. No two of the
// 96 presets are equal, so swapped or shifted presets fail a comparison, and banks of different
// seeds differ at every byte.
std::vector<uint8_t> patternBank (uint8_t seed)
{
    std::vector<uint8_t> bank (BackupFile::bankSize);
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = (uint8_t) (i * 7 + seed + i / 96);
    return bank;
}

// Sorted, because a directory iterator gives its entries in no specified order. Folders are listed
// as well as files, which the counts in the tests rely on.
std::vector<std::string> namesIn (const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

// Gives each test an empty folder of its own and a fixed clock, so the names that
// BackupFile::write chooses are known beforehand.
class BackupFileWrite : public ::testing::Test
{
protected:
    fs::path folder;

    void SetUp() override
    {
        // The process id and the test name keep test programs that run side by side out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("ridora-bkp-" + std::to_string (::getpid()) + "-"
                                              + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder under the same name, and its files would
        // spoil the name choices and the counts.
        fs::remove_all (folder);
        fs::create_directories (folder);
    }

    void TearDown() override
    {
        std::error_code ignored;
        // One test takes the write permission from the folder, and without it the entries could
        // not be removed. Errors are ignored here, so cleaning up does not throw.
        fs::permissions (folder, fs::perms::owner_all, ignored);
        fs::remove_all (folder, ignored);
    }

    // The 7 is the seconds. They show in a name only once the plain minute is taken, as
    // "09.05.07".
    static std::tm now() { return mayThirdAt0905 (7); }

    BackupFile::Target where() const { return { folder.string(), now() }; }
    // The first name a backup tries. The tests that write several backups spell out the later
    // ones.
    std::string target() const { return (folder / "Aurelmontane backup on 03 May 2026 at 09.05.bkp").string(); }

    int write (const std::vector<uint8_t>& image, const BackupFile::Io& io = {})
    {
        // Emptied first, so a path left by an earlier call cannot pass for the result of this one.
        written.clear();
        return BackupFile::write (where(), image.data(), image.size(), written, io);
    }

    std::string written;
};
} // namespace

TEST (BackupFile, NameHasTheDayEnglishMonthYearHourAndMinute)
{
    struct Case { int day, month, year, hour, minute; const char* expected; };
    const Case cases[] = {
        { 3, 0, 2026, 9, 5, "Aurelmontane backup on 03 January 2026 at 09.05.bkp" },
        { 29, 1, 2024, 0, 0, "Aurelmontane backup on 29 February 2024 at 00.00.bkp" },
        { 15, 8, 2025, 13, 45, "Aurelmontane backup on 15 September 2025 at 13.45.bkp" },
        { 31, 11, 1999, 23, 59, "Aurelmontane backup on 31 December 1999 at 23.59.bkp" },
    };
    for (const auto& c : cases)
    {
        // std::tm counts months from 0 and years from 1900: 3 January 2026 is tm_mon 0 and tm_year
        // 126. The cases hold the month in that form already, but the year in full.
        std::tm t {};
        t.tm_mday = c.day;
        t.tm_mon = c.month;
        t.tm_year = c.year - 1900;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        EXPECT_EQ (BackupFile::fileName (t), c.expected);
    }

    // the names for a minute whose name is taken: the seconds, then a counter as well
    const auto t = mayThirdAt0905 (7);
    // The second argument is the number of the try: 0 gives the minute, 1 adds the seconds, and
    // from 2 on the number itself stands in brackets. So the first counter seen is (2), and there
    // is no (1).
    EXPECT_EQ (BackupFile::fileName (t, 0), "Aurelmontane backup on 03 May 2026 at 09.05.bkp");
    EXPECT_EQ (BackupFile::fileName (t, 1), "Aurelmontane backup on 03 May 2026 at 09.05.07.bkp");
    EXPECT_EQ (BackupFile::fileName (t, 2), "Aurelmontane backup on 03 May 2026 at 09.05.07 (2).bkp");
    EXPECT_EQ (BackupFile::fileName (t, 17), "Aurelmontane backup on 03 May 2026 at 09.05.07 (17).bkp");

    // every month by its English name; a broken-down time out of range never reads past the table
    const char* months[] = { "January", "February", "March", "April", "May", "June", "July",
                             "August", "September", "October", "November", "December" };
    for (int m = 0; m < 12; ++m)
        EXPECT_STREQ (BackupFile::monthName (m), months[m]);
    // A month below the range gives the first name and one above it the last.
    EXPECT_STREQ (BackupFile::monthName (-1), "January");
    EXPECT_STREQ (BackupFile::monthName (12), "December");
}

TEST (BackupFile, ImageIsTheMagicThenTheBankWithEachPresetWhole)
{
    const auto bank = patternBank (1);
    const auto image = BackupFile::makeImage (bank.data());

    // 9227 is 11 bytes of magic and 96 presets of 96 bytes. Preset 47 starts at 4512 in the bank
    // and at 4523 in the image; preset 95 ends with the image's last byte, 9226.
    ASSERT_EQ (image.size(), 9227u);
    EXPECT_EQ (std::string (image.begin(), image.begin() + 11), "AMTN_BACKUP");
    for (int preset : { 0, 1, 47, 95 })
        EXPECT_TRUE (std::equal (bank.begin() + 96 * preset, bank.begin() + 96 * preset + 96, image.begin() + 11 + 96 * preset))
            << preset;

    std::vector<uint8_t> back (9216, 0xEE);
    EXPECT_EQ (BackupFile::parse (image.data(), image.size(), back.data()), BackupFile::ReadStatus::ok);
    EXPECT_EQ (back, bank);
}

// The magic is judged before the length: 7 bytes of a good image are wrongMagic, while the 11
// bytes of the whole magic are tooShort. The order decides which of the two a cut file is reported
// as.
TEST (BackupFile, ParseRefusesWhatIsNotAWholeBackupAndLeavesTheBankAlone)
{
    const auto good = BackupFile::makeImage (patternBank (2).data());
    // Both helpers return a changed copy, so good stays whole for the cases built after them.
    auto withByte = [&] (size_t at, uint8_t value) { auto b = good; b[at] = value; return b; };
    auto cut = [&] (size_t n) { return std::vector<uint8_t> (good.begin(), good.begin() + (long) n); };
    auto longer = good;
    longer.resize (good.size() + 100, 0x55);

    using S = BackupFile::ReadStatus;
    struct Case { const char* what; std::vector<uint8_t> bytes; S expected; };
    const Case cases[] = {
        { "empty", {}, S::wrongMagic },
        { "part of the magic", cut (7), S::wrongMagic },
        { "the magic alone", cut (11), S::tooShort },
        { "one byte short", cut (9226), S::tooShort },
        { "lower-case magic", withByte (0, 'a'), S::wrongMagic },
        { "line feed inside the magic", withByte (5, '\n'), S::wrongMagic },
        { "last magic byte differs", withByte (10, 'Q'), S::wrongMagic },
        { "trailing bytes are ignored", longer, S::ok },
    };

    for (const auto& c : cases)
    {
        // The 0xEE filling shows a parse that copies before it has checked everything: a refused
        // image must leave all 9216 bytes as they were.
        std::vector<uint8_t> bank (9216, 0xEE);
        // For the empty case data() may be null, so parse has to go by the size before it reads a
        // byte.
        EXPECT_EQ (BackupFile::parse (c.bytes.data(), c.bytes.size(), bank.data()), c.expected) << c.what;
        if (c.expected != S::ok)
            EXPECT_EQ (bank, std::vector<uint8_t> (9216, 0xEE)) << c.what;
    }
}

TEST_F (BackupFileWrite, WritesTheImageAndReadsItBack)
{
    const auto bank = patternBank (3);
    const auto image = BackupFile::makeImage (bank.data());

    ASSERT_EQ (write (image), 0);
    EXPECT_EQ (written, target());
    EXPECT_EQ (fileBytes (target()), image);
    // Exactly one name in the folder also shows that the temporary file is gone after a good
    // write.
    EXPECT_EQ (namesIn (folder), std::vector<std::string> { fs::path (target()).filename().string() });

    std::vector<uint8_t> back (9216);
    EXPECT_EQ (BackupFile::read (target(), back.data()), BackupFile::ReadStatus::ok);
    EXPECT_EQ (back, bank);
}

TEST_F (BackupFileWrite, ABackupNeverReplacesAFile)
{
    // backups of the same second, and a file of the user's (a folder, even) under a name a backup would take
    std::vector<std::vector<uint8_t>> images;
    for (uint8_t seed = 10; seed < 13; ++seed)
        images.push_back (BackupFile::makeImage (patternBank (seed).data()));
    // With the third name taken by a folder, the third backup tries the plain minute, the seconds
    // and (2), then lands on (3). A name counts as taken whatever kind of entry holds it.
    fs::create_directory (folder / "Aurelmontane backup on 03 May 2026 at 09.05.07 (2).bkp");

    const char* expected[] = { "Aurelmontane backup on 03 May 2026 at 09.05.bkp",
                               "Aurelmontane backup on 03 May 2026 at 09.05.07.bkp",
                               "Aurelmontane backup on 03 May 2026 at 09.05.07 (3).bkp" };
    for (size_t i = 0; i < images.size(); ++i)
    {
        ASSERT_EQ (write (images[i]), 0) << i;
        EXPECT_EQ (written, (folder / expected[i]).string());
    }
    // Compared after all the writes, so a later backup that overwrote an earlier one would show.
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ (fileBytes (folder / expected[i]), images[i]) << expected[i];
    // Three backups and the folder make 4.
    EXPECT_EQ (namesIn (folder).size(), 4u);   // no temporary file left

    // a name taken by another writer between two tries is skipped too, and with every name taken nothing is written
    BackupFile::Io busy;
    int tries = 0;
    // Stands for a rename that finds its target taken every time. It has to set errno as well,
    // since EEXIST is what tells a taken name from other failures.
    busy.renameNoReplace = [&] (const char*, const char*) {
        ++tries;
        errno = EEXIST;
        return -1;
    };
    EXPECT_EQ (write (images[0], busy), 1);
    // Every name goes to the rename once, even those already in the folder. The rename itself must
    // find out that a name is taken; a look beforehand would leave a gap in which another writer
    // could take it.
    EXPECT_EQ (tries, BackupFile::nameChoices);
    EXPECT_TRUE (written.empty());
    EXPECT_EQ (namesIn (folder).size(), 4u);
}

TEST_F (BackupFileWrite, AFailedWriteLeavesNoFileAndTheEarlierBackupIntact)
{
    const auto earlier = BackupFile::makeImage (patternBank (5).data());
    writeBytes (target(), earlier);
    const auto image = BackupFile::makeImage (patternBank (6).data());

    struct Case { const char* what; BackupFile::Io io; };
    // Makes a write hook that passes on the allowed number of bytes and then fails with ENOSPC.
    // With 4096 allowed and 9227 asked for, the first call writes 4096 and the second returns -1.
    // The count sits behind a shared_ptr, so copies of the hook use up the same one, and nothing
    // refills it.
    auto fullDiskAfter = [] (long allowed) {
        auto left = std::make_shared<long> (allowed);
        return [left] (int fd, const uint8_t* data, size_t size) -> long {
            if (*left <= 0)
            {
                errno = ENOSPC;
                return -1;
            }
            const long n = ::write (fd, data, (size_t) std::min<long> (*left, (long) size));
            *left -= n;
            return n;
        };
    };
    std::vector<Case> cases (4);
    cases[0] = { "disk full at once", {} };
    cases[0].io.write = fullDiskAfter (0);
    cases[1] = { "disk full after 4096 bytes", {} };
    cases[1].io.write = fullDiskAfter (4096);
    cases[2] = { "flush fails", {} };
    // Data may be accepted by write and still fail to reach the disk, so an error from the flush
    // has to fail the backup too.
    cases[2].io.sync = [] (int) { errno = EIO; return -1; };
    cases[3] = { "close reports an error", {} };
    // The descriptor is really closed before the error is reported, so the test leaks none.
    cases[3].io.close = [] (int fd) { ::close (fd); errno = EIO; return -1; };

    for (const auto& c : cases)
    {
        EXPECT_EQ (write (image, c.io), -1) << c.what;
        // The earlier backup has the very name this write would try first, so any damage to it
        // shows here.
        EXPECT_EQ (fileBytes (target()), earlier) << c.what;
        EXPECT_EQ (namesIn (folder).size(), 1u) << c.what;   // no temporary file left
    }

    // without an earlier backup, a failed write leaves nothing at all
    fs::remove (target());
    EXPECT_EQ (write (image, cases[1].io), -1);
    EXPECT_TRUE (namesIn (folder).empty());
}

TEST_F (BackupFileWrite, PartialWritesAreContinuedAndTheTemporaryNameIsNoBackup)
{
    const auto image = BackupFile::makeImage (patternBank (7).data());
    std::vector<std::string> seenWhileWriting;

    BackupFile::Io io;
    // With at most 1000 bytes a call, the 9227 bytes take at least ten calls. A writer that took a
    // short count for success would leave a cut file.
    io.write = [&] (int fd, const uint8_t* data, size_t size) -> long {
        // The folder is listed at the first call, when the temporary file exists and the final
        // name must not.
        if (seenWhileWriting.empty())
            seenWhileWriting = namesIn (folder);
        return (long) ::write (fd, data, std::min<size_t> (size, 1000));   // the kernel may write less than asked
    };

    ASSERT_EQ (write (image, io), 0);
    EXPECT_EQ (fileBytes (target()), image);

    // while written, the file has a name that the restore chooser's "*.bkp" does not offer
    ASSERT_EQ (seenWhileWriting.size(), 1u);
    EXPECT_FALSE (fs::path (seenWhileWriting[0]).extension() == ".bkp") << seenWhileWriting[0];
    EXPECT_TRUE (BackupFile::isTemporaryName (seenWhileWriting[0]));
    EXPECT_FALSE (BackupFile::isTemporaryName (fs::path (target()).filename().string()));
}

TEST_F (BackupFileWrite, AFolderThatCannotBeWrittenGivesResultOne)
{
    const auto image = BackupFile::makeImage (patternBank (8).data());
    // A missing folder is not created. Result 1 stands apart from the -1 of a write that fails
    // once begun.
    EXPECT_EQ (BackupFile::write ({ (folder / "missing").string(), now() }, image.data(), image.size(), written), 1);

    if (::geteuid() != 0)   // root writes anywhere
    {
        // Read and execute still let the folder be listed and entered, but no file can be created
        // in it.
        fs::permissions (folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ (write (image), 1);
    }
}

TEST_F (BackupFileWrite, ReadTellsMissingShortAndForeignFilesApart)
{
    std::vector<uint8_t> bank (9216, 0xEE);
    using S = BackupFile::ReadStatus;
    EXPECT_EQ (BackupFile::read ((folder / "none.bkp").string(), bank.data()), S::cannotOpen);
    // On Linux a folder can be opened for reading, and the error comes only with the read, so this
    // case needs an answer of its own.
    EXPECT_EQ (BackupFile::read (folder.string(), bank.data()), S::cannotOpen);

    const auto image = BackupFile::makeImage (patternBank (9).data());
    writeBytes (folder / "short.bkp", std::vector<uint8_t> (image.begin(), image.begin() + 5000));
    EXPECT_EQ (BackupFile::read ((folder / "short.bkp").string(), bank.data()), S::tooShort);

    // The length is right and even the first letter fits the magic; the second byte, 'A' in place
    // of 'M', gives it away.
    writeBytes (folder / "foreign.bkp", std::vector<uint8_t> (9227, 'A'));
    EXPECT_EQ (BackupFile::read ((folder / "foreign.bkp").string(), bank.data()), S::wrongMagic);
    // One buffer went through all four failed reads, so this single check covers them all.
    EXPECT_EQ (bank, std::vector<uint8_t> (9216, 0xEE));
}
