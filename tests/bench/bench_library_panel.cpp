// The library panel with 10,000 presets: reloading its rows (the folder's
// synchronisation and the table's update and layout) and sorting them by each
// column in both directions must each stay well under 1 s.
#include <benchmark/benchmark.h>

#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "presets/QZ_localPreset.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <streambuf>

namespace fs = std::filesystem;

namespace
{
constexpr int presetCount = 10000;

// The library writes a line to standard error for every file at every
// synchronisation ("Adding <name>..."): 10,000 a reload. Kept out of the log
// while the library works; standard error is back for everything else.
class QuietLibrary
{
public:
    QuietLibrary() : saved (std::cerr.rdbuf (&nowhere)) {}
    ~QuietLibrary() { std::cerr.rdbuf (saved); }

private:
    struct Nowhere : std::streambuf
    {
        int overflow (int c) override { return traits_type::not_eof (c); }
    } nowhere;
    std::streambuf* saved;
};

struct PanelFixture
{
    fs::path root;
    fs::path library;
    std::string oldHome;
    std::unique_ptr<PresetLibrary> presetLibrary;
    juce::ValueTree tree { "SharedParamsValueTree" };
    Parameters_t record {};
    std::unique_ptr<QZ_localPreset> panel;

    PanelFixture()
    {
        std::random_device seed;
        root = fs::temp_directory_path() / ("ridora-bench-panel-" + std::to_string (seed()));
        library = root / "external";
        fs::create_directories (library);
        if (const char* h = std::getenv ("HOME"))
            oldHome = h;
        ::setenv ("HOME", root.c_str(), 1);

        // titles and authors that make every key of every order work
        const char* authors[] = { "Mia", "ann", "Bo", "\xC3\x89lise", "Zed 2", "Zed 10" };
        for (int i = 0; i < presetCount; ++i)
        {
            Parameters_t r {};
            const auto title = (i % 3 == 0 ? "Hall " : (i % 3 == 1 ? "delay " : "Echo ")) + std::to_string ((i * 7919) % 2000);
            std::memcpy (r.title_char, title.data(), std::min<size_t> (title.size(), 14));
            const std::string author = authors[i % 6] + std::to_string (i);
            std::ofstream out (library / (title + std::string (14 - title.size(), ' ') + author + ".json"), std::ios::binary);
            out << PresetFile::writtenForm (r, author);
        }

        presetLibrary = std::make_unique<PresetLibrary> ([this] { return juce::File (library.string()); });
        panel = std::make_unique<QZ_localPreset> (tree, record, *presetLibrary);
        panel->setBounds (0, 0, 300, 650);
        const QuietLibrary quiet;
        panel->syncPresetList (1);   // the first synchronisation renames nothing afterwards
    }

    ~PanelFixture()
    {
        panel.reset();
        if (! oldHome.empty())
            ::setenv ("HOME", oldHome.c_str(), 1);
        std::error_code ec;
        fs::remove_all (root, ec);
    }
};

PanelFixture& fixture()
{
    static PanelFixture f;
    return f;
}

void BM_LibraryPanelReload (benchmark::State& state)
{
    auto& f = fixture();
    const QuietLibrary quiet;
    for (auto _ : state)
    {
        f.panel->reloadRows();
        benchmark::DoNotOptimize (f.panel->getNumRows());
    }
    if (f.panel->getNumRows() != presetCount)
        state.SkipWithError ("the panel does not show every preset");
}
BENCHMARK (BM_LibraryPanelReload)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_LibraryPanelSort (benchmark::State& state)
{
    auto& f = fixture();
    const int column = (int) state.range (0);
    const bool forwards = state.range (1) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        f.panel->sortOrderChanged (1, ! forwards || column != 1);   // start from another order
        state.ResumeTiming();
        f.panel->sortOrderChanged (column, forwards);
        benchmark::DoNotOptimize (f.panel->rows.data());
    }
}
BENCHMARK (BM_LibraryPanelSort)
    ->ArgNames ({ "column", "forwards" })
    ->ArgsProduct ({ { 1, 2, 3 }, { 1, 0 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
} // namespace
