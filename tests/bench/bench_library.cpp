// Synchronising a library of 10,000 preset files must take well under 1 s:
// the first synchronisation after an export of them all (every file rewritten
// and its index shortened) and a later one over a library already in order.
#include <benchmark/benchmark.h>

#include "presets/LibrarySync.h"
#include "presets/PresetFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
constexpr int libraryFiles = 10000;

fs::path freshLibrary()
{
    std::random_device seed;
    // The random number keeps runs apart. The library is a subfolder of that folder, which is why
    // the clean-up removes the parent path.
    const auto folder = fs::temp_directory_path() / ("ridora-bench-" + std::to_string (seed())) / "external";
    fs::create_directories (folder);
    return folder;
}

void fillLibrary (const fs::path& library)
{
    for (int i = 0; i < libraryFiles; ++i)
    {
        Parameters_t r {};
        // Every byte of the record takes the low byte of the index, so file 300 is filled with 44
        // and contents repeat every 256 files; the titles still differ.
        std::memset (&r, i & 0xff, sizeof (r));
        const auto title = "Preset " + std::to_string (i);
        std::memset (r.title_char, 0, sizeof (r.title_char));
        std::memcpy (r.title_char, title.data(), title.size());
        // The title is padded to 14 characters before the author: "Preset 7" gets six spaces. The
        // longest, "Preset 9999", has 11, so the unsigned subtraction cannot wrap.
        std::ofstream out (library / (title + std::string (14 - title.size(), ' ') + "Jane.json"), std::ios::binary);
        out << PresetFile::writtenForm (r, "Jane");
    }
}

void BM_LibrarySyncFirst (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Writing the files and deleting them stay outside the timing. Each iteration needs a
        // fresh library, since a synchronised one is already in order.
        state.PauseTiming();
        const auto library = freshLibrary();
        fillLibrary (library);
        std::ostringstream diagnostics;
        state.ResumeTiming();

        auto rows = LibrarySync::run (library, true, diagnostics);
        benchmark::DoNotOptimize (rows);

        state.PauseTiming();
        fs::remove_all (library.parent_path());
        state.ResumeTiming();
    }
}
BENCHMARK (BM_LibrarySyncFirst)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_LibrarySyncSteady (benchmark::State& state)
{
    const auto library = freshLibrary();
    fillLibrary (library);
    std::ostringstream first;
    // This untimed run puts the library in order, so the loop measures only the later
    // synchronisations.
    LibrarySync::run (library, true, first);

    for (auto _ : state)
    {
        // A new stream for each run keeps the diagnostics from piling up across iterations.
        std::ostringstream diagnostics;
        auto rows = LibrarySync::run (library, true, diagnostics);
        benchmark::DoNotOptimize (rows);
    }
    fs::remove_all (library.parent_path());
}
BENCHMARK (BM_LibrarySyncSteady)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
