// Preset files from anywhere: the reader, the rewrite layouts and the library
// synchronisation of a folder holding one file. The input is a file name (up
// to the first line end) and the file's bytes.
#include "presets/LibrarySync.h"
#include "presets/PresetFile.h"
#include "presets/PresetFileScan.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
fs::path scratchLibrary()
{
    static const fs::path folder = [] {
        const fs::path base = fs::exists ("/dev/shm") ? fs::path ("/dev/shm") : fs::temp_directory_path();
        auto f = base / ("ridora-fuzz-" + std::to_string (::getpid())) / "external";
        fs::create_directories (f);
        return f;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string input (reinterpret_cast<const char*> (data), size);

    // the reader and the layouts
    Parameters_t record {};
    if (auto object = PresetFile::parseObject (input))
    {
        PresetFile::loadRecord (*object, record);
        (void) PresetFile::authorOf (*object);
        // both layouts of any object read back as the same object
        for (const auto& text : { PresetFile::multiLine (*object), PresetFile::oneLine (*object) })
        {
            const auto again = PresetFile::parseObject (text);
            if (! again || *again != *object)
                __builtin_trap();
        }
    }

    // the quick reader of the plain layout declines or agrees with the full one
    for (const bool renamed : { false, true })
        if (const auto quick = PresetFileScan::retitled (input, "Title \xC3\xA9", renamed))
        {
            const auto full = PresetFile::retitledByParser (input, "Title \xC3\xA9", renamed);
            if (! full || full->author != quick->author || full->rewritten != quick->rewritten)
                __builtin_trap();
        }

    // the synchronisation of a one-file folder
    const auto library = scratchLibrary();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator (library, ec))
        fs::remove_all (entry.path(), ec);

    const auto lineEnd = input.find ('\n');
    std::string name = lineEnd == std::string::npos ? "p.json" : input.substr (0, std::min<size_t> (lineEnd, 200));
    for (auto& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "p.json";
    {
        std::ofstream out (library / name, std::ios::binary);
        out << (lineEnd == std::string::npos ? input : input.substr (lineEnd + 1));
    }

    std::ostringstream diagnostics;
    const auto rows = LibrarySync::run (library, true, diagnostics);
    if (rows)
        for (size_t i = 0; i < rows->size(); ++i)
            if (LibrarySync::fileForRow (library, *rows, (int) i).parent_path() != library)
                __builtin_trap();   // a row's file outside the library

    // nothing may appear beside the library folder
    size_t outside = 0;
    for (const auto& entry : fs::directory_iterator (library.parent_path(), ec))
        (void) entry, ++outside;
    if (outside != 1)
        __builtin_trap();
    return 0;
}
