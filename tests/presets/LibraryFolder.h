/*
 * Gives a test its own scratch tree, with the library one level down so that other files can sit
 * beside it. The fixture makes the scratch folder on construction, SetUp adds the library and
 * TearDown deletes both.
 */
#pragma once

// A fresh library folder under the system's temporary folder, removed afterwards.
#include <gtest/gtest.h>

#include "presets/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

inline fs::path makeScratchFolder (const std::string& what)
{
    std::random_device seed;
    // Two random draws make a clash between test processes running at once unlikely.
    const auto folder = fs::temp_directory_path() / ("ridora-" + what + "-" + std::to_string (seed()) + std::to_string (seed()));
    fs::create_directories (folder);
    return folder;
}

inline std::string readBytes (const fs::path& file)
{
    std::string bytes;
    AtomicFile::read (file, bytes, 1 << 24);
    return bytes;
}

inline void writeBytes (const fs::path& file, const std::string& bytes)
{
    // Binary mode keeps line endings as given, so byte comparisons hold on Windows too.
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class LibraryFolderTest : public ::testing::Test
{
protected:
    fs::path scratch = makeScratchFolder ("lib");
    // Must stay declared after scratch, since members initialise in declaration order.
    fs::path library = scratch / "external";

    void SetUp() override { fs::create_directories (library); }
    void TearDown() override
    {
        std::error_code ec;
        // Restores owner access first, as a folder left read-only could block the removal; ec
        // keeps either failure from throwing.
        fs::permissions (library, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all (scratch, ec);
    }

    std::vector<std::string> namesInLibrary() const
    {
        std::vector<std::string> names;
        // Not recursive: a subfolder counts as one name.
        for (const auto& e : fs::directory_iterator (library))
            names.push_back (e.path().filename().string());
        // Directory iteration order is unspecified.
        std::sort (names.begin(), names.end());
        return names;
    }
};
