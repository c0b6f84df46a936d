// One full refresh of the patch editor (updateFromParameters with its layout),
// which runs on every live event and every choice edit: it must stay well
// under 1 ms.
#include <benchmark/benchmark.h>

#include "editor/AlgorithmCatalogue.h"
#include "editor/PresetRecord.h"
#include "editor/QZ_parameters.h"

#include <vector>

namespace
{
namespace PR = PresetRecord;

Parameters_t record (int idX, int idY, bool bpm, int routing)
{
    auto p = PR::startupRecord();
    p.algoId_X = (uint8_t) idX;
    p.algoId_Y = (uint8_t) idY;
    p.Tdly_X = 480;
    p.Tdly_Y = 1200;
    p.Trvb_X = 40;
    p.Trvb_Y = 80;
    PR::set (p, PR::tempoUnit (0), bpm ? 1 : 0);
    PR::set (p, PR::routing, (uint32_t) routing);
    PR::set (p, PR::engineOn (0), 1);
    PR::set (p, PR::dynamicsOn (1), 1);
    for (int e = 0; e < 2; ++e)
    {
        const auto defaults = AlgorithmCatalogue::defaultParameters (e == 0 ? idX : idY);
        for (int s = 1; s <= 8; ++s)
            *PR::parameter (p, e, s) = defaults[(size_t) s - 1];
    }
    return p;
}

struct Editor
{
    juce::ValueTree tree { "SharedParamsValueTree" };
    Parameters_t params {};
    int tix = 0, tvx = 30, tiy = 0, tvy = 30;
    QZ_parameters editor { tree, params, tix, tvx, tiy, tvy };

    Editor() { editor.setSize (970, 541); }
};
} // namespace

// Each refresh shows another record: a delay, a reverb with lists, a delay
// with lists in BPM, and DSP-Y in front, so every step changes controls.
void BM_EditorRefresh (benchmark::State& state)
{
    Editor e;
    const std::vector<std::pair<Parameters_t, bool>> shown {
        { record (0, 32, false, 0), true },
        { record (34, 5, false, 1), true },
        { record (3, 40, true, 2), true },
        { record (12, 42, false, 1), false },
    };

    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [r, x] = shown[i++ % shown.size()];
        e.params = r;
        e.editor.showDspX = x;
        e.editor.showDspY = ! x;
        e.editor.updateFromParameters();
    }
}
BENCHMARK (BM_EditorRefresh)->Unit (benchmark::kMicrosecond);

// The same record again, as after a live event that changed one byte.
void BM_EditorRefreshSameRecord (benchmark::State& state)
{
    Editor e;
    e.params = record (1, 36, false, 0);
    for (auto _ : state)
    {
        e.params.Wet_X = (uint8_t) (e.params.Wet_X + 1) % 100;
        e.editor.updateFromParameters();
    }
}
BENCHMARK (BM_EditorRefreshSameRecord)->Unit (benchmark::kMicrosecond);
