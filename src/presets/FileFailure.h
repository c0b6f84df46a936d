#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

// Why a file could not be written, copied, moved or deleted, in words a
// message box can end with: the clause names the real cause (a folder that
// cannot be written, a folder that is missing, a full disk), not a guess.
namespace FileFailure
{
    namespace fs = std::filesystem;

    // The cause of errno value error, met while writing into folders (the
    // folders the operation writes, the one it writes most first), e.g.
    //   the folder "/home/a/Documents/Quenbridge/DA Ridora/presets/external" cannot be written
    //   the folder ".../external" is missing and cannot be made: "/home/a" cannot be written
    //   the disk is full
    // A folder that refuses writing is found by asking the file system, so
    // that a move names the side that refused.
    std::string reason (int error, std::initializer_list<fs::path> folders);

    // Whether this process may create and remove files in folder (as its
    // effective user and capabilities allow).
    bool canWriteInto (const fs::path& folder);
}
