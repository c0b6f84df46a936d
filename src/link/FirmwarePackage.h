#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

/**
    The firmware package (.fdt): a text line beginning with the magic, the
    version and patch bytes, a line with the number of release-note lines and
    the lines, two section-size bytes in units of 8 KiB, the ten phase-1
    images, a 4-byte phase-2 length (little-endian) and the phase-2 image.

    Plain code over bytes: the reader asks a PackageBytes for bytes at an
    offset, so the same parser reads an open file and a buffer in memory.
*/
class PackageBytes
{
public:
    virtual ~PackageBytes() = default;
    /** The whole size in bytes. */
    virtual uint64_t size() = 0;
    /** Copies up to n bytes from offset into out; returns the count copied (short at the end). */
    virtual size_t readAt (uint64_t offset, uint8_t* out, size_t n) = 0;
};

/** Bytes held by the caller. */
class MemoryPackageBytes : public PackageBytes
{
public:
    MemoryPackageBytes (const uint8_t* data, size_t size) : bytes (data), length (size) {}
    uint64_t size() override { return length; }
    size_t readAt (uint64_t offset, uint8_t* out, size_t n) override;

private:
    const uint8_t* bytes;
    size_t length;
};

/** An open package file (C stdio), closed with this object. */
class FilePackageBytes : public PackageBytes
{
public:
    /** Opens path for binary reading; isOpen() tells whether it worked (errno is left as fopen set it). */
    explicit FilePackageBytes (const std::string& path);
    ~FilePackageBytes() override;

    bool isOpen() const { return file != nullptr; }
    void close();

    uint64_t size() override;
    size_t readAt (uint64_t offset, uint8_t* out, size_t n) override;

private:
    std::FILE* file = nullptr;
    FilePackageBytes (const FilePackageBytes&) = delete;
    FilePackageBytes& operator= (const FilePackageBytes&) = delete;
};

/** What the header of a package says. */
struct FirmwarePackageHeader
{
    uint8_t version = 0;             // major << 4 | minor
    uint8_t patch = 0;
    std::string versionText;         // "Firmware M.m.p"
    std::string releaseNotes;        // the note lines joined, line feeds kept
    int sectionUnits0 = 0;           // s0: sections 0 and 2, units of 8192 bytes
    int sectionUnits1 = 0;           // s1: sections 1 and 3
    uint64_t imageStart = 0;         // offset of the first phase-1 image
    uint32_t phase2Length = 0;
    uint64_t phase2Start = 0;        // offset of the phase-2 image

    uint32_t sectionBytes0() const { return (uint32_t) sectionUnits0 * 8192u; }
    uint32_t sectionBytes1() const { return (uint32_t) sectionUnits1 * 8192u; }
    /** The ten phase-1 images together. */
    uint64_t phase1Bytes() const { return (uint64_t) (sectionUnits0 + sectionUnits1) * 16384u + fixedImageBytes; }
    /** The smallest file that holds everything the header names. */
    uint64_t impliedSize() const { return phase2Start + phase2Length; }

    static constexpr uint32_t fixedImageBytes = 147456; // images E to J
};

namespace FirmwarePackage
{
constexpr const char* magic = "QUENBRIDGE_AURELMONTANE";
constexpr size_t magicLength = 23;
constexpr size_t lineBufferSize = 100;      // a text line keeps at most 99 bytes
constexpr size_t countBufferSize = 10;      // the note-count line at most 9
constexpr int maxNoteLines = 10000;
constexpr int maxSectionUnits = 127;        // a section of 128 units no longer fits the block-count byte
constexpr uint32_t maxPhase2Rows = 65535;   // the row number is 16 bits
constexpr uint32_t rowBytes = 64;

enum class Status
{
    ok,
    wrongMagic,   // not a package of this pedal
    damaged       // shorter than its header says, or a header value out of range
};

struct ParseResult
{
    Status status = Status::damaged;
    FirmwarePackageHeader header;
};

/** Whether the first line begins with the 23-byte magic. */
bool hasMagic (PackageBytes& bytes);

/** Reads and checks the header; the images are not read. */
ParseResult parse (PackageBytes& bytes);

/** "Firmware M.m.p" of a version and patch byte (the patch read as unsigned). */
std::string versionText (uint8_t version, uint8_t patch);

/** A line as C fgets reads it with a buffer of bufferSize: up to and with the line feed, at most bufferSize - 1 bytes. */
std::string readLine (PackageBytes& bytes, uint64_t& offset, size_t bufferSize);

/** The leading decimal number of a text, as C atoi reads it (0 when none; saturated to the int range). */
long long leadingNumber (const std::string& text);
} // namespace FirmwarePackage
