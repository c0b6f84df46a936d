#pragma once

#include "presets/PresetExport.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

class PresetLibrary;

// The batch export on the thread pool: reads each selected preset from the
// pedal and writes its file. It touches no component: progress goes through
// onProgress (which hands the value to the message thread), the result into
// result, and its end into done, which the main timer polls. A pool that asks
// its jobs to stop makes every remaining preset count as failed at once.
// With a library given, it runs as that library's job (its writes hold the
// library's lock, and synchronisations wait for its end).
class BatchExportJob : public juce::ThreadPoolJob
{
public:
    BatchExportJob (PresetExport::BatchInput input,
                    std::function<int (int, uint8_t*)> readPreset,
                    std::function<void (double)> onProgress,
                    PresetExport::BatchResult& result,
                    std::atomic<bool>& done,
                    PresetLibrary* library = nullptr);

    JobStatus runJob() override;

private:
    PresetExport::BatchInput input;
    std::function<int (int, uint8_t*)> readPreset;
    std::function<void (double)> onProgress;
    PresetExport::BatchResult& result;
    std::atomic<bool>& done;
    PresetLibrary* library;
};
