/*
 * Reads a firmware package from memory or a file and turns its header into offsets and lengths for
 * the images. Both sources offer the same positioned read, so the parser carries its own offset
 * and relies on no file position. parse walks the fields in file order, because the place of each
 * one depends on the lengths before it, and stops at the first that is short or out of range.
 */
#include "link/FirmwarePackage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

size_t MemoryPackageBytes::readAt (uint64_t offset, uint8_t* out, size_t n)
{
    // This test must come first, or length - offset below would wrap around to a huge count.
    if (offset >= length)
        return 0;
    const size_t count = (size_t) std::min<uint64_t> (n, length - offset);
    std::memcpy (out, bytes + offset, count);
    return count;
}

FilePackageBytes::FilePackageBytes (const std::string& path) : file (std::fopen (path.c_str(), "rb")) {}

FilePackageBytes::~FilePackageBytes()
{
    close();
}

void FilePackageBytes::close()
{
    if (file != nullptr)
        std::fclose (file);
    file = nullptr;
}

uint64_t FilePackageBytes::size()
{
    if (file == nullptr || std::fseek (file, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell (file);
    return end < 0 ? 0 : (uint64_t) end;
}

size_t FilePackageBytes::readAt (uint64_t offset, uint8_t* out, size_t n)
{
    // A long may have only 32 bits, so larger offsets are refused before the cast.
    if (file == nullptr || offset > (uint64_t) 0x7fffffff || std::fseek (file, (long) offset, SEEK_SET) != 0)
        return 0;
    return std::fread (out, 1, n, file);
}

namespace FirmwarePackage
{
// Returns one line with its newline, at most bufferSize - 1 characters. offset moves by the bytes
// taken, not by those fetched, so the next read starts right behind the newline. An unmoved offset
// tells parse that nothing was left to read.
std::string readLine (PackageBytes& bytes, uint64_t& offset, size_t bufferSize)
{
    std::string line;
    if (bufferSize < 2)
        return line;

    uint8_t chunk[128];
    const size_t limit = bufferSize - 1;
    while (line.size() < limit)
    {
        const size_t want = std::min (sizeof (chunk), limit - line.size());
        const size_t got = bytes.readAt (offset, chunk, want);
        if (got == 0)
            break;
        const auto* feed = static_cast<const uint8_t*> (std::memchr (chunk, '\n', got));
        const size_t take = feed != nullptr ? (size_t) (feed - chunk) + 1 : got;
        line.append (reinterpret_cast<const char*> (chunk), take);
        offset += take;
        if (feed != nullptr)
            break;
    }
    return line;
}

// Reads a number as atoi does: "12 lines" gives 12, and text without leading digits gives 0.
long long leadingNumber (const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace ((unsigned char) text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    long long value = 0;
    // The cap at 2^40 keeps value * 10 from overflowing on a long run of digits.
    for (; i < text.size() && std::isdigit ((unsigned char) text[i]); ++i)
        value = std::min (value * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -value : value;
}

bool hasMagic (PackageBytes& bytes)
{
    uint64_t offset = 0;
    const auto line = readLine (bytes, offset, lineBufferSize);
    return line.size() >= magicLength && std::memcmp (line.data(), magic, magicLength) == 0;
}

std::string versionText (uint8_t version, uint8_t patch)
{
    // The high and low halves of the version byte are separate numbers: 0x12 with patch 3 gives
    // "Firmware 1.2.3".
    return "Firmware " + std::to_string (version >> 4) + "." + std::to_string (version & 0x0F) + "."
           + std::to_string ((unsigned) patch);
}

ParseResult parse (PackageBytes& bytes)
{
    ParseResult result;
    if (! hasMagic (bytes))
    {
        result.status = Status::wrongMagic;
        return result;
    }

    auto& h = result.header;
    const uint64_t fileSize = bytes.size();
    uint64_t offset = 0;
    // hasMagic used an offset of its own, so the first line is read again to step past it.
    readLine (bytes, offset, lineBufferSize);

    uint8_t two[2];
    if (bytes.readAt (offset, two, 2) != 2)
        return result;
    offset += 2;
    h.version = two[0];
    h.patch = two[1];
    h.versionText = versionText (h.version, h.patch);

    const uint64_t countStart = offset;
    const long long count = leadingNumber (readLine (bytes, offset, countBufferSize));
    if (offset == countStart || count < 0 || count > maxNoteLines)
        return result;

    for (long long n = 0; n < count; ++n)
    {
        const uint64_t lineStart = offset;
        auto line = readLine (bytes, offset, lineBufferSize);
        if (offset == lineStart)
            return result;   // the file ends inside the notes
        // the notes are text: a line ends at its first zero byte
        line.resize (std::strlen (line.c_str()));
        h.releaseNotes += line;
    }

    if (bytes.readAt (offset, two, 2) != 2)
        return result;
    offset += 2;
    h.sectionUnits0 = two[0];
    h.sectionUnits1 = two[1];
    // Checked before phase1Bytes moves the offset by these units.
    if (h.sectionUnits0 > maxSectionUnits || h.sectionUnits1 > maxSectionUnits)
        return result;

    h.imageStart = offset;
    offset += h.phase1Bytes();

    uint8_t four[4];
    if (bytes.readAt (offset, four, 4) != 4)
        return result;
    // Low byte first: 00 10 00 00 is 4096.
    h.phase2Length = (uint32_t) four[0] | ((uint32_t) four[1] << 8) | ((uint32_t) four[2] << 16)
                     | ((uint32_t) four[3] << 24);
    h.phase2Start = offset + 4;

    // A file longer than the header implies still passes; a shorter one does not.
    if (h.phase2Length == 0 || h.phase2Length > maxPhase2Rows * rowBytes || fileSize < h.impliedSize())
        return result;

    // Set only here, so an early return after the magic check keeps the initial status, although
    // header fields may already be filled.
    result.status = Status::ok;
    return result;
}
} // namespace FirmwarePackage
