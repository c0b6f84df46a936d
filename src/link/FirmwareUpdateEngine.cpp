/*
 * Proves the whole package readable, then writes it to the bootloader in two phases, ending at the
 * first step that fails. run() wraps runSteps(), which fixes the order: both images are loaded
 * into buffers before the first request, so later steps take their bytes from memory and not from
 * the file. Phase 1 walks the table from phase1Sections(); phase 2 erases, writes and compares
 * rows, and only a full match leads to the version stamp. Progress is kept in the controller's
 * accumulator, which step() advances and phaseMessage() shows unchanged.
 */
#include "link/FirmwareUpdateEngine.h"

#include "link/BootPacketPlan.h"
#include "link/QZ_usbController.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Rounds up, so a part-filled block counts as one: 8192 over 3840 gives 12031 / 3840 = 3. Zero
// bytes give 0; d must not be 0.
int ceilDiv (uint64_t n, uint64_t d)
{
    return (int) ((n + d - 1) / d);
}

// An accumulator of 0.5 becomes "50.00%". Nothing is clamped here, so a value above 1 shows as
// more than 100%.
juce::String percentText (float accumulator)
{
    return juce::String::formatted ("%.2f%%", (double) accumulator * 100.0);
}
} // namespace

FirmwareUpdateEngine::FirmwareUpdateEngine (QZ_usbController& link, PackageBytes& packageBytes,
                                            const FirmwarePackageHeader& packageHeader, Reporter& progressReporter)
    : usb (link), package (packageBytes), header (packageHeader), reporter (progressReporter)
{
}

int FirmwareUpdateEngine::totalBlocks (const FirmwarePackageHeader& h)
{
    // With sections of 81920 and 8192 bytes and a phase-2 length of 1000 this is 3 + 22 + 2 + 16 +
    // 42 = 85, so each step() moves the bar by 1/85.
    return ceilDiv (h.sectionBytes1(), 3840) + ceilDiv (h.sectionBytes0(), 3840) + ceilDiv (h.phase2Length, 960)
           + ceilDiv (h.phase2Length, 64) + 42;
}

std::vector<uint8_t> FirmwareUpdateEngine::readPhase2Image (PackageBytes& bytes, const FirmwarePackageHeader& h)
{
    const int rows = BootPacketPlan::phase2Rows ((int) h.phase2Length);
    std::vector<uint8_t> image ((size_t) rows * 64, 0xFF);
    // Asks for whole rows, not just the length. With 2 rows, a length of 100 and a file that ends
    // after 110 bytes, got is 110 and the last 18 bytes are filled below.
    const size_t got = bytes.readAt (h.phase2Start, image.data(), image.size());
    // Only bytes within the stated length are required; an empty vector is the failure signal
    // readWholePackage() tests for.
    if (got < h.phase2Length)
        return {};
    // bytes past the end of the file stay 0xFF, whatever the read left there
    std::fill (image.begin() + (long) got, image.end(), (uint8_t) 0xFF);
    return image;
}

std::vector<FirmwareUpdateEngine::Section> FirmwareUpdateEngine::phase1Sections() const
{
    // The file holds sections 0, 1, 2, 3 in that order, unlike the programming order below. With
    // sizes 16384 and 8192, section 2 starts at a + 24576, section 3 at a + 40960 and the fixed
    // images at e = a + 49152.
    const uint32_t bytes0 = header.sectionBytes0(), bytes1 = header.sectionBytes1();
    // 16384 bytes make 4 blocks and 64 pages; the fixed images' counts follow the same ratio
    // (49152 bytes: 12 and 192).
    const int blocks0 = ceilDiv (bytes0, 4096), pages0 = ceilDiv (bytes0, 256);
    const int blocks1 = ceilDiv (bytes1, 4096), pages1 = ceilDiv (bytes1, 256);
    const uint64_t a = header.imageStart;
    const uint64_t e = a + 2 * (uint64_t) bytes0 + 2 * (uint64_t) bytes1;

    // programming order: sections 0, 2, 1, 3, then the fixed images
    return {
        { "-  Phase 1.1  -", 0, blocks0, pages0, 0, a, bytes0 },
        { "-  Phase 1.2  -", 2, blocks0, pages0, 0, a + bytes0 + bytes1, bytes0 },
        { "-  Phase 1.3  -", 1, blocks1, pages1, 0, a + bytes0, bytes1 },
        { "-  Phase 1.4  -", 3, blocks1, pages1, 0, a + 2 * (uint64_t) bytes0 + bytes1, bytes1 },
        { "-  Phase 1.5  -", 4, 12, 192, 1, e, 49152 },
        { "-  Phase 1.6  -", 4, 12, 192, 2, e + 49152, 49152 },
        { "-  Phase 1.7  -", 5, 4, 64, 1, e + 98304, 16384 },
        { "-  Phase 1.8  -", 5, 4, 64, 2, e + 114688, 16384 },
        { "-  Phase 1.9  -", 6, 2, 32, 0, e + 131072, 8192 },
        { "-  Phase 1.10  -", 7, 2, 32, 0, e + 139264, 8192 },
    };
}

void FirmwareUpdateEngine::phaseMessage (const juce::String& text)
{
    reporter.progress (usb.progressAccumulator, text);
}

void FirmwareUpdateEngine::step (bool capped)
{
    float accumulator = usb.progressAccumulator;
    // A total of 0 would divide by zero; the bar then stays where it is.
    if (usb.totalBlocks > 0)
        accumulator += 1.0f / (float) usb.totalBlocks;
    // Summed float fractions can drift past 1, which the reporter would take for the busy bar.
    if (capped)
        accumulator = std::min (accumulator, 1.0f);
    usb.progressAccumulator = accumulator;
    reporter.progress (accumulator, percentText (accumulator));
}

FirmwareUpdateEngine::Result FirmwareUpdateEngine::run()
{
    // The many early returns of runSteps() all pass through here, so the doubt is noted in one
    // place. An unreadable package skips it, as no request went out.
    const auto result = runSteps();
    // a reply that failed its check may have been another request's: the next update starts in step
    if (result == Result::failed)
        usb.doubtStep();
    return result;
}

FirmwareUpdateEngine::Result FirmwareUpdateEngine::runSteps()
{
    // Set before the first step(), which divides by it.
    usb.totalBlocks = totalBlocks (header);
    usb.progressAccumulator = 0.0f;   // every update counts from the start
    phaseMessage ("- Updating firmware (phase 1) -");

    // Must stay ahead of every request: a package that fails here leaves the pedal as it was.
    if (! readWholePackage())
        return Result::packageUnreadable;

    if (usb.device.load() == nullptr)
        return Result::failed;

    if (usb.bootCheckStamp (0) != 0)
        return Result::failed;

    // The stop is asked between sections, so a closing program doesn't cut one off between its
    // start and end requests.
    for (const auto& s : phase1Sections())
        if (reporter.shouldStop() || ! writeSection (s))
            return Result::failed;

    if (reporter.shouldStop())
        return Result::failed;

    if (usb.bootCheckStamp (1) != 0)
    {
        reporter.information (stampFailedText);
        reporter.progress (1.0, "- operation failed -");
        return Result::failed;
    }

    reporter.progress (1.0, "- Phase 1 complete -");
    // clear() alone would keep the capacity. Phase 1 is done with these bytes, so the memory can
    // go before phase 2.
    phase1Images.clear();
    phase1Images.shrink_to_fit();
    // The 1.0 above went to the reporter only; this brings the bar back to the accumulated value.
    phaseMessage ("- Updating firmware (phase 2) -");
    if (usb.device.load() == nullptr)
        return Result::failed;

    const int rows = BootPacketPlan::phase2Rows ((int) header.phase2Length);
    const auto& image = phase2Image;

    if (! erasePhase2 (BootPacketPlan::phase2EraseCount (rows)) || reporter.shouldStop())
        return Result::failed;
    if (! writePhase2 (image, rows) || reporter.shouldStop())
        return Result::failed;
    if (! readBackPhase2 (image, rows))
        return Result::failed;

    // Reached only after the read-back matched; an earlier failure returns without this call.
    reporter.packageRead();
    if (usb.device.load() == nullptr || reporter.shouldStop())
        return Result::failed;

    // The stamp comes last so that an image that was not fully verified never gets its version
    // written.
    if (! stampVersion() || ! stampProven (image))
        return Result::failed;

    usb.bootLeave();
    return Result::success;
}

bool FirmwareUpdateEngine::readWholePackage()
{
    // the header as the file says it now, against the one the package was loaded with
    const auto now = FirmwarePackage::parse (package);
    const auto& h = now.header;
    // These fields decide which bytes are sent and where they lie, so the offsets taken from the
    // loaded header hold for the file as it is now. Release notes may differ.
    if (now.status != FirmwarePackage::Status::ok || h.version != header.version || h.patch != header.patch
        || h.sectionUnits0 != header.sectionUnits0 || h.sectionUnits1 != header.sectionUnits1
        || h.imageStart != header.imageStart || h.phase2Length != header.phase2Length
        || h.phase2Start != header.phase2Start)
    {
        std::printf ("Firmware package: the file has changed since it was loaded.\n");
        return false;
    }

    phase1Images.assign ((size_t) header.phase1Bytes(), 0);
    if (package.readAt (header.imageStart, phase1Images.data(), phase1Images.size()) != phase1Images.size())
    {
        std::printf ("Firmware package: the phase-1 images are shorter than their sizes.\n");
        return false;
    }

    phase2Image = readPhase2Image (package, header);
    if (phase2Image.empty())
    {
        std::printf ("Firmware package: the phase-2 image is shorter than its length.\n");
        return false;
    }
    return true;
}

bool FirmwareUpdateEngine::writeSection (const Section& s)
{
    phaseMessage (s.message);

    // the pages cover the image exactly (sizes are whole pages), read whole before the update began
    const uint8_t* image = phase1Images.data() + (s.offset - header.imageStart);

    // The three requests belong together in this order; a failed one ends the section without the
    // rest being sent.
    if (usb.bootStartSection (s.section, s.blockCount, s.pageCount, s.index) != 0)
        return false;
    if (usb.bootWritePages (image, s.pageCount) != 0)
        return false;
    return usb.bootEndSection (s.section, s.blockCount, s.index) == 0;
}

bool FirmwareUpdateEngine::erasePhase2 (int eraseCount)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // 0 is done, a negative result gives up at once, and a positive one is tried again, three
        // times in all.
        const int r = usb.bootErasePhase2 (eraseCount);
        if (r == 0)
            return true;
        if (r < 0)
            return false;
    }
    return false;
}

bool FirmwareUpdateEngine::writePhase2 (const std::vector<uint8_t>& image, int rows)
{
    // Integer division drops a partial last block, so packets numbered from fullBlocks on belong
    // to that remainder.
    const int fullBlocks = rows / BootPacketPlan::rowsPerBlock;
    for (const auto& p : BootPacketPlan::phase2Packets ((int) header.phase2Length))
    {
        if (usb.bootWritePhase2Packet (p.packetIndex, p.blockNumber, image.data(), p.dataOffset, p.dataLength,
                                       p.closing, rows)
            != 0)
            return false;

        // Full blocks move the bar; data packets of the remainder only change its text.
        if (p.endsFullBlock)
            step (false);
        else if (! p.closing && p.blockNumber >= fullBlocks)
            phaseMessage ("-  Phase 2.1  -");
    }
    return true;
}

bool FirmwareUpdateEngine::readBackPhase2 (const std::vector<uint8_t>& image, int rows)
{
    phaseMessage ("-  Phase 2.2  -");
    if (usb.device.load() == nullptr)
        return false;

    uint8_t reply[64];
    for (int row = 0; row < rows; ++row)
    {
        // True for rows 0, 64, 128 and so on, so the stop is asked once in 64 rows.
        if ((row & 63) == 0 && reporter.shouldStop())
            return false;
        const uint8_t* expected = image.data() + (size_t) row * 64;
        if (usb.bootReadRow (row, reply, expected) != 0)
            return false;
        step (true);

        if (! std::equal (reply, reply + 64, expected))
        {
            for (int i = 0; i < 64; ++i)
                std::printf ("sent, recv = %X, %X\n", expected[i], reply[i]);
            std::printf ("Verification ERROR : page# %d.\n", row);
            return false;
        }
    }
    return true;
}

bool FirmwareUpdateEngine::stampVersion()
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // Same result rule as the erase, with five attempts.
        const int r = usb.bootStamp (header.version, header.patch);
        if (r == 0)
            return true;
        if (r < 0)
            return false;
    }
    return false;
}

bool FirmwareUpdateEngine::stampProven (const std::vector<uint8_t>& image)
{
    // the stamp is the last request: a report that passed for its reply (a row's reply sent twice, a stray) is
    // found out only when the stamp's own comes, before the next reply. Row 0 read back once more is that next
    // reply, known by the row it carries: a stamp reply that says otherwise than the one read fails the update
    uint8_t reply[64];
    // The comparison runs only after a successful read, so an unfilled reply is never looked at.
    return usb.bootReadRow (0, reply, image.data()) == 0 && std::equal (reply, reply + 64, image.data());
}
