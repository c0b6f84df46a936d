#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File replacement that never leaves a half-written file or loses the old one:
// the new bytes go to a temporary file in the same folder (its name never ends
// in ".json", so a crash leaves nothing that looks like a preset), which then
// takes the target's place. On any failure the target is as it was, and errno
// tells why (ENOSPC while simulateFullDisk is on).
namespace AtomicFile
{
    namespace fs = std::filesystem;

    // Which file a read saw, and in what state.
    struct Stamp
    {
        unsigned long long device = 0, inode = 0;
        long long size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator== (const Stamp& o) const;
        bool operator!= (const Stamp& o) const { return ! (*this == o); }
    };

    // Whole file into out; false when it cannot be read or is larger than maxBytes
    // (out then holds at most maxBytes + 1 bytes). stamp: the file as it was read.
    bool read (const fs::path& file, std::string& out, size_t maxBytes, Stamp* stamp = nullptr);

    bool write (const fs::path& target, std::string_view bytes);

    // The same, but only while target is still the file a read stamped (not
    // replaced, not written since): false, and target left alone, otherwise.
    bool writeIfUnchanged (const fs::path& target, std::string_view bytes, const Stamp& stamp);

    // Copies source over target (replacing it) through a temporary file.
    bool copy (const fs::path& source, const fs::path& target);

    // Renames without ever replacing an existing file; false when target exists.
    bool renameNoReplace (const fs::path& from, const fs::path& to);

    // Renames, replacing target.
    bool renameReplacing (const fs::path& from, const fs::path& to);

    // A test hook: while set, every write and copy fails as on a full disk.
    void simulateFullDisk (bool full);
}
