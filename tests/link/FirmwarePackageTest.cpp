/*
 * Checks what FirmwarePackage::parse makes of packages that are put together in memory. The parser
 * tests set the fields of a FirmwarePackageBuilder, turn it into bytes, damage or shorten these
 * where needed and pass them through parseBytes. The status comes first, and the header is looked
 * at only where the status is ok. The last test calls the line and number helpers directly,
 * without a package around them.
 */
#include "FirmwarePackageBuilder.h"

#include "link/FirmwarePackage.h"

#include <gtest/gtest.h>

namespace
{
// The parser reads through a pointer and a size, so the vector has to live until parse returns. A
// temporary passed by the caller does.
FirmwarePackage::ParseResult parseBytes (const std::vector<uint8_t>& b)
{
    MemoryPackageBytes bytes (b.data(), b.size());
    return FirmwarePackage::parse (bytes);
}
} // namespace

TEST (FirmwarePackage, HeaderOfAWellFormedPackage)
{
    FirmwarePackageBuilder p;
    // Each size counts units of 8192 bytes and applies to two images: 2 x 65536 + 2 x 16384 =
    // 163840 bytes, the 10 x 16384 named below.
    p.s0 = 8;
    p.s1 = 2;
    p.phase2Length = 1000;
    const auto r = parseBytes (p.bytes());

    ASSERT_EQ (r.status, FirmwarePackage::Status::ok);
    const auto& h = r.header;
    // The version byte 0x16 is split into its two halves, 1 and 6, and the patch byte 0x02 follows
    // as a number of its own.
    EXPECT_EQ (h.versionText, "Firmware 1.6.2");
    EXPECT_EQ (h.releaseNotes, "Faster tap tempo.\nFixes the looper.\n");
    EXPECT_EQ (h.sectionUnits0, 8);
    EXPECT_EQ (h.sectionUnits1, 2);
    // After the magic line come the version and patch bytes, the count line "2\n", two notes of 18
    // bytes each and the two section sizes.
    const size_t imageStart = p.magicLine.size() + 2 + 2 + 36 + 2;
    EXPECT_EQ (h.imageStart, imageStart);
    // the phase-2 length sits behind 10 x 16384 + 147456 bytes of images
    EXPECT_EQ (h.phase2Start, imageStart + 311296 + 4);
    EXPECT_EQ (h.phase2Length, 1000u);
}

TEST (FirmwarePackage, TextFields)
{
    // An empty count lets the builder write the true number of notes; any other text goes into the
    // file as it stands, so count and notes can disagree.
    struct Case { const char* what; std::string magic; std::string count; std::vector<std::string> notes;
                  uint8_t version, patch; FirmwarePackage::Status status; std::string versionText, notesText; };
    using S = FirmwarePackage::Status;
    // The magic has 23 bytes, and what follows them on the line is free. The note with a zero byte
    // is built with its length, since a plain literal would end at the zero before it reached the
    // package.
    const Case cases[] = {
        { "magic then any text", "QUENBRIDGE_AURELMONTANEx 123\n", "", { "a\n" }, 0x16, 0x02, S::ok, "Firmware 1.6.2", "a\n" },
        { "22 bytes of the magic", "QUENBRIDGE_AURELMONTAN\n", "", {}, 0x16, 0x02, S::wrongMagic, "", "" },
        { "empty file start", "\n", "", {}, 0x16, 0x02, S::wrongMagic, "", "" },
        { "no notes", "QUENBRIDGE_AURELMONTANE\n", "0\n", {}, 0x10, 0x00, S::ok, "Firmware 1.0.0", "" },
        { "count with letters", "QUENBRIDGE_AURELMONTANE\n", "3rd\n", { "x\n", "y\n", "z\n" }, 0x21, 0x07, S::ok,
          "Firmware 2.1.7", "x\ny\nz\n" },
        { "patch above 127 is unsigned", "QUENBRIDGE_AURELMONTANE\n", "", {}, 0xFF, 0xFF, S::ok, "Firmware 15.15.255", "" },
        { "a note line ends at a zero byte", "QUENBRIDGE_AURELMONTANE\n", "", { std::string ("ab\0cd\n", 6) }, 0x16, 0x02,
          S::ok, "Firmware 1.6.2", "ab" },
        { "negative count", "QUENBRIDGE_AURELMONTANE\n", "-1\n", {}, 0x16, 0x02, S::damaged, "", "" },
        { "count above the cap", "QUENBRIDGE_AURELMONTANE\n", "10001\n", {}, 0x16, 0x02, S::damaged, "", "" },
        // a huge count reads the lines there are, then finds no section sizes behind them
        { "count beyond the file", "QUENBRIDGE_AURELMONTANE\n", "9999\n", { "only\n" }, 0x16, 0x02, S::damaged, "", "" },
    };

    for (const auto& c : cases)
    {
        FirmwarePackageBuilder p;
        p.magicLine = c.magic;
        p.countLine = c.count;
        p.notes = c.notes;
        p.version = c.version;
        p.patch = c.patch;
        const auto r = parseBytes (p.bytes());
        EXPECT_EQ (r.status, c.status) << c.what;
        if (c.status == S::ok)
        {
            EXPECT_EQ (r.header.versionText, c.versionText) << c.what;
            EXPECT_EQ (r.header.releaseNotes, c.notesText) << c.what;
        }
    }
}

TEST (FirmwarePackage, SizesOutOfRangeOrShortFilesAreRefused)
{
    using S = FirmwarePackage::Status;
    // The cut is the number of bytes taken off the end. A cut of 962 removes the 960 image bytes
    // and two of the four length bytes; 100000 reaches back through images J to F and ends in E.
    struct Case { const char* what; uint8_t s0, s1; uint32_t length; long cut; S status; };
    const Case cases[] = {
        { "whole", 2, 3, 1024, 0, S::ok },
        { "empty sections", 0, 0, 64, 0, S::ok },
        { "section size 127", 127, 0, 64, 0, S::ok },
        { "section size 128", 128, 1, 960, 0, S::damaged },
        { "section size 255", 1, 255, 960, 0, S::damaged },
        { "phase-2 length 0", 1, 1, 0, 0, S::damaged },
        { "phase-2 length of 65,535 rows", 0, 0, 65535u * 64, 0, S::ok },
        { "phase-2 length past 65,535 rows", 0, 0, 65535u * 64 + 1, 0, S::damaged },
        { "one byte short of the phase-2 image", 1, 1, 1000, 1, S::damaged },
        { "cut inside a phase-1 image", 1, 1, 960, 100000, S::damaged },
        { "cut inside the phase-2 length", 1, 1, 960, 962, S::damaged },
    };

    for (const auto& c : cases)
    {
        FirmwarePackageBuilder p;
        p.s0 = c.s0;
        p.s1 = c.s1;
        p.phase2Length = c.length;
        auto b = p.bytes();
        b.resize (b.size() - (size_t) c.cut);
        EXPECT_EQ (parseBytes (b).status, c.status) << c.what;
    }

    // every cut of the header itself
    FirmwarePackageBuilder p;
    // The header takes 42 bytes after the magic line, so the loop also tries cuts up to 7 bytes
    // into image A. The status depends on where the cut falls, so only ok is ruled out.
    const auto whole = p.bytes();
    for (size_t n = 0; n < p.magicLine.size() + 50; ++n)
        EXPECT_NE (parseBytes (std::vector<uint8_t> (whole.begin(), whole.begin() + (long) n)).status, S::ok) << n;
}

TEST (FirmwarePackage, LinesAreReadAsFgetsReadsThem)
{
    // a line longer than the buffer is read in pieces of 99 bytes
    const std::string text = std::string (150, 'n') + "\nrest";
    // With a size of 100, one place stays free as for fgets' closing zero. The 150 letters come as
    // 99, then 51 with the newline; each call moves the offset on, and at the end of the data the
    // line is empty.
    MemoryPackageBytes bytes (reinterpret_cast<const uint8_t*> (text.data()), text.size());
    uint64_t offset = 0;
    EXPECT_EQ (FirmwarePackage::readLine (bytes, offset, 100).size(), 99u);
    EXPECT_EQ (FirmwarePackage::readLine (bytes, offset, 100), std::string (51, 'n') + "\n");
    EXPECT_EQ (FirmwarePackage::readLine (bytes, offset, 100), "rest");
    EXPECT_EQ (FirmwarePackage::readLine (bytes, offset, 100), "");

    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and text without a leading number gives 0. This is how "3rd" counts as three notes.
    EXPECT_EQ (FirmwarePackage::leadingNumber ("  +42x"), 42);
    EXPECT_EQ (FirmwarePackage::leadingNumber ("x42"), 0);
    EXPECT_EQ (FirmwarePackage::leadingNumber ("-7"), -7);
}
