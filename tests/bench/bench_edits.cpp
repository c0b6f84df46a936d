// The two directions of live editing in the window against the simulated pedal
// (which answers each word at once):
// - a slider edit, from the slider's value change to the report handed to the
//   HID layer and its acknowledgement: under 50 us of CPU time;
// - a live event's dispatch with the editor's refresh: under 1 ms.
#include <benchmark/benchmark.h>
#include "bench/BenchSeams.h"

#include "app/MainComponent.h"
#include "editor/QZ_parameters.h"
#include "link/HidInterface.h"
#include "sim/SimHidInterface.h"

namespace
{
struct Window
{
    std::shared_ptr<SimHidInterface> sim = SimHidInterface::installAsDefault();
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (quietSeams());

    Window() { main->stopLiveRead(); }   // the measured thread alone talks to the pedal
    ~Window()
    {
        main.reset();
        HidInterface::setDefault (nullptr);
    }
};
} // namespace

void BM_SliderEditToPedal (benchmark::State& state)
{
    Window w;
    auto& wet = *w.main->parametersPanel->wetSlider;
    int v = 0;
    const auto before = w.sim->pedal().liveWords.size();
    for (auto _ : state)
    {
        wet.setValue (v, juce::sendNotificationSync);
        v = (v + 1) % 101;
        if (v == 0)
            w.sim->pedal().clearLog();
    }
    // every edit's word reached the pedal
    const auto words = w.sim->pedal().liveWords.size() - before;
    state.counters["words_per_edit"] = (double) words / (double) state.iterations();
    if (words == 0)
        state.SkipWithError ("no word reached the pedal");
}
BENCHMARK (BM_SliderEditToPedal)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);

void BM_LiveEventDispatch (benchmark::State& state)
{
    Window w;
    const std::array<std::array<uint8_t, 4>, 4> events { { { 2, 0, 40, 0 },    // DSP-X wet
                                                           { 9, 4, 12, 0 },    // DSP-Y parameter 3
                                                           { 1, 0, 30, 0 },    // DSP-X coarse time
                                                           { 7, 34, 0, 0 } } }; // DSP-Y algorithm (layout too)
    size_t i = 0;
    for (auto _ : state)
    {
        LiveEvent_t e;
        std::copy (events[i].begin(), events[i].end(), e.bytes);
        w.main->dispatchLiveEvent (e);
        i = (i + 1) % events.size();
    }
}
BENCHMARK (BM_LiveEventDispatch)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
