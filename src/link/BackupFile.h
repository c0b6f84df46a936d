#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

/**
    The backup file of the pedal's preset bank (.bkp), plain code over bytes:

        offset 0    11 bytes   "AMTN_BACKUP", no terminator
        offset 11   9216 bytes the 96 presets in preset order, 96 bytes each

    Writing never opens the target itself: the image goes to a temporary file
    in the backup folder (a name that does not end in ".bkp"), is flushed to
    the disk and only then given its name. A backup never replaces a file: it
    takes the first free name of fileName (time, 0), (time, 1), ... A failed
    write leaves no file, and every earlier file as it was.
*/
namespace BackupFile
{
    constexpr char magic[] = "AMTN_BACKUP";
    constexpr size_t magicSize = 11;
    constexpr size_t bankSize = 9216;
    constexpr size_t fileSize = magicSize + bankSize;   // 9227
    constexpr size_t presetSize = 96;

    /**
        The names a backup made at localTime may take, in order: choice 0
        "Aurelmontane backup on %02d %s %04d at %02d.%02d.bkp" (day, English
        month, year, hour, minute); choice 1 the same with the seconds,
        "... at %02d.%02d.%02d.bkp"; choice n >= 2 with the seconds and
        " (n)" before ".bkp".
    */
    std::string fileName (const std::tm& localTime, int choice = 0);

    /** How many names write tries before it gives up (result 1). */
    constexpr int nameChoices = 1000;

    /** The English month name of tm_mon 0..11 (other values are taken as the nearest month). */
    const char* monthName (int tmMonth);

    /** The 9227 bytes of a backup of bank (9216 bytes). */
    std::vector<uint8_t> makeImage (const uint8_t* bank9216);

    enum class ReadStatus
    {
        ok,
        cannotOpen,   // the file cannot be opened or read
        wrongMagic,   // the first 11 bytes are not "AMTN_BACKUP" (also a file shorter than that)
        tooShort      // the magic is there, but fewer than 9216 bytes follow it
    };

    /**
        Checks a backup's bytes and copies its bank into bank9216 (only on ok).
        Bytes after the 9227th are ignored.
    */
    ReadStatus parse (const uint8_t* data, size_t size, uint8_t* bank9216);

    /** Reads at most 9227 bytes of the file at path and parses them. */
    ReadStatus read (const std::string& path, uint8_t* bank9216);

    /** The file operations of a write, replaceable in tests (a full disk, a failing close). */
    struct Io
    {
        std::function<long (int fd, const uint8_t* data, size_t size)> write;   // as ::write
        std::function<int (int fd)> sync;                                      // as ::fsync
        std::function<int (int fd)> close;                                     // as ::close
        /** Gives from the name to unless a file of that name exists (then -1 with errno EEXIST). */
        std::function<int (const char* from, const char* to)> renameNoReplace;
    };

    /** Where a new backup goes: its folder and the local time its name carries. */
    struct Target
    {
        std::string folder;
        std::tm localTime {};
    };

    /**
        Writes image as a new file in target.folder through a temporary file
        there, under the first name of fileName (target.localTime, choice) that
        no file has. Returns 0 when every byte was written, flushed and the file
        named, with its path in writtenPath; 1 when the temporary file cannot be
        created or no name is free; -1 when a write fell short or failed, or the
        flush, close or naming failed. On every failure the temporary file is
        removed, no other file is touched and errno tells why (ENOSPC for a
        write that wrote nothing, EEXIST when no name was free).
    */
    int write (const Target& target, const uint8_t* image, size_t size, std::string& writtenPath, const Io& io = {});

    /** True for the temporary files of write (so a folder listing can tell them apart). */
    bool isTemporaryName (const std::string& fileName);
}
