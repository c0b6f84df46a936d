// The version-reference reader and the comparison that picks the message.
#include <gtest/gtest.h>

#include "app/VersionCheck.h"

#include <climits>

namespace
{
// Runs the reference reader on literal texts, then checks the verdict drawn from the numbers it
// yields. The six values travel as one array, newest firmware in the first three and newest
// program in the last three, and a value that the text does not reach keeps what it held before.
// The last test joins the two steps through a file on disk and carries the same array from one
// read to the next.
VersionReference::Values parse (const std::string& text, VersionReference::Values start = {}, size_t* given = nullptr)
{
    // The reader fills the by-value copy in place, so the caller's own array stays as it was and
    // one set of start values can serve every row.
    const auto n = VersionReference::parse (reinterpret_cast<const uint8_t*> (text.data()), text.size(), start);
    if (given != nullptr)
        *given = n;
    return start;
}

using V = VersionReference::Values;
} // namespace

TEST (VersionReference, ReadsValueLinesAndSkipsComments)
{
    struct Row
    {
        const char* name;
        std::string text;
        V expected;
        size_t given;
    };
    // Nines show which places a text left alone: "2\n0\n" must give 2, 0 and then four nines.
    const V before { 9, 9, 9, 9, 9, 9 };
    // A value is read up to its first character that does not fit: "1.6.0" gives 1, "0x10" gives 0
    // and "abc" gives 0, yet each still takes up a place. Only a slash in the very first column
    // makes a comment. Numbers too large for an int stop at its limits.
    const Row rows[] = {
        { "comments anywhere", "/ firmware\n1\n6\n0\n// program\n1\n5\n3\n", { 1, 6, 0, 1, 5, 3 }, 6 },
        { "CR LF", "/c\r\n1\r\n6\r\n0\r\n1\r\n5\r\n3\r\n", { 1, 6, 0, 1, 5, 3 }, 6 },
        { "no final line feed", "1\n6\n0\n1\n5\n3", { 1, 6, 0, 1, 5, 3 }, 6 },
        { "an empty line is 0", "1\n\n0\n1\n5\n3\n", { 1, 0, 0, 1, 5, 3 }, 6 },
        { "a blank CR LF line is 0", "1\r\n\r\n2\r\n", { 1, 0, 2, 9, 9, 9 }, 3 },
        { "fewer than six keep the rest", "2\n0\n", { 2, 0, 9, 9, 9, 9 }, 2 },
        { "more than six: the first six", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", { 1, 2, 3, 4, 5, 6 }, 6 },
        { "only comments", "/a\n/b\n", before, 0 },
        { "empty file", "", before, 0 },
        { "signs and blanks", "  +7\n-3\n\t12\n+\n-\n 0042\n", { 7, -3, 12, 0, 0, 42 }, 6 },
        { "junk and trailing junk", "abc\n1.6.0\n5x\n0x10\n<html>\n 9 9\n", { 0, 1, 5, 0, 0, 9 }, 6 },
        { "a slash after a blank is a value", " /1\n3\n", { 0, 3, 9, 9, 9, 9 }, 2 },
        { "beyond the int range", "99999999999999999999\n-99999999999999999999\n2147483647\n-2147483648\n",
          { INT_MAX, INT_MIN, INT_MAX, INT_MIN, 9, 9 }, 4 },
    };
    for (const auto& r : rows)
    {
        // 99 is no possible count, so a reader that failed to report one would show up here, in
        // the rows that expect 0 as well.
        size_t given = 99;
        EXPECT_EQ (parse (r.text, before, &given), r.expected) << r.name;
        EXPECT_EQ (given, r.given) << r.name;
    }

    // a zero byte ends the value like the end of the line
    const std::string withZero ("4\0" "7\n5\n", 5);
    // The literal is split after \0 so that the 7 is not taken into the octal escape. The length
    // of 5 keeps the bytes 4, zero, 7, line feed, 5: the 7 behind the zero is dropped and the next
    // line gives 5.
    EXPECT_EQ (parse (withZero, before), (V { 4, 5, 9, 9, 9, 9 }));
}

TEST (VersionCheck, PicksTheMessage)
{
    using K = VersionCheck::Kind;
    struct Row
    {
        const char* name;
        V reference;   // newest firmware, newest program
        // Empty stands for no pedal; the firmware half of the reference then has no say, whether
        // it holds 9.9.9 or 0.0.0.
        std::optional<FirmwareVersion> pedal;
        K kind;
        const char* message;
        bool page;
    };
    const FirmwareVersion f160 { 1, 6, 0 };
    // Parts are compared as numbers from the left: 1.10.0 is newer than 1.5.3, and 2.0.0 is newer
    // than 1.9.9 although its later parts are smaller.
    const Row rows[] = {
        { "both up to date", { 1, 6, 0, 1, 5, 3 }, f160, K::bothUpToDate,
          "DA Ridora (v1.5.3) and installed pedal firmware (v1.6.0) are both up to date.", false },
        { "older newest versions count as up to date", { 1, 5, 9, 1, 4, 9 }, f160, K::bothUpToDate,
          "DA Ridora (v1.5.3) and installed pedal firmware (v1.6.0) are both up to date.", false },
        { "firmware outdated", { 1, 6, 1, 1, 5, 3 }, f160, K::firmwareOutdated,
          "The installed firmware is outdated (v1.6.0).\nCertain functionalities may not work properly.\n\n"
          "Please update to firmware v1.6.1.", false },
        { "program outdated", { 1, 6, 0, 1, 5, 4 }, f160, K::programOutdated,
          "DA Ridora is outdated (v1.5.3).\n\nPlease update to DA Ridora v1.5.4.", true },
        { "both outdated, major decides", { 2, 0, 0, 1, 10, 0 }, FirmwareVersion { 1, 9, 9 }, K::bothOutdated,
          "DA Ridora and installed pedal firmware are outdated.\n\nPlease update DA Ridora to v1.10.0 and firmware to v2.0.0.", true },
        { "no pedal, program up to date", { 9, 9, 9, 1, 5, 3 }, std::nullopt, K::programUpToDateNoPedal,
          "DA Ridora (v1.5.3) is up to date.", false },
        { "no pedal, program outdated", { 0, 0, 0, 1, 6, 0 }, std::nullopt, K::programOutdatedNoPedal,
          "DA Ridora is outdated (v1.5.3).\n\nPlease update to DA Ridora v1.6.0.", true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // The program's own version is not passed in. The rows expect 1.5.3, so a new program
        // version means new rows and messages.
        const auto o = VersionCheck::evaluate (r.reference, r.pedal);
        EXPECT_EQ (o.kind, r.kind);
        EXPECT_EQ (o.message, juce::String (r.message));
        // The download page belongs to the three outcomes with an outdated program; outdated
        // firmware alone does not open it.
        EXPECT_EQ (o.openDownloadPage, r.page);
    }
}

TEST (VersionCheck, ReadsAndDeletesTheFile)
{
    // This picks an unused name without creating the file, so the first check really meets a
    // missing one.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quenbridge-ver-ref", ".txt");
    V values {};
    EXPECT_FALSE (VersionCheck::checkFile (file, values, FirmwareVersion { 1, 6, 0 }).has_value()) << "no file: nothing";

    file.replaceWithText ("/ newest firmware\n1\n6\n0\n/ newest DA Ridora\n1\n5\n3\n");
    const auto o = VersionCheck::checkFile (file, values, FirmwareVersion { 1, 6, 0 });
    ASSERT_TRUE (o.has_value());
    EXPECT_EQ (o->kind, VersionCheck::Kind::bothUpToDate);
    EXPECT_EQ (values, (V { 1, 6, 0, 1, 5, 3 }));
    EXPECT_FALSE (file.exists()) << "the file is deleted once read";

    // a later file with two values leaves the other four from the first
    file.replaceWithText ("2\n0\n");
    const auto later = VersionCheck::checkFile (file, values, FirmwareVersion { 1, 6, 0 });
    EXPECT_EQ (values, (V { 2, 0, 0, 1, 5, 3 }));
    // The merged values compare 2.0.0 with the pedal's 1.6.0, while the program's 1.5.3 still
    // stands from the first file.
    EXPECT_EQ (later->kind, VersionCheck::Kind::firmwareOutdated);
}
