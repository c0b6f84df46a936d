/*
 * Carries out a batch export as one thread pool job, alone or through a library. The result and
 * the flag are held by reference, so the caller must keep both alive until the job has ended.
 */
#include "presets/BatchExportJob.h"

#include "presets/PresetLibrary.h"

BatchExportJob::BatchExportJob (PresetExport::BatchInput in, std::function<int (int, uint8_t*)> reader,
                                std::function<void (double)> progress, PresetExport::BatchResult& resultOut,
                                std::atomic<bool>& doneFlag, PresetLibrary* libraryToWrite)
    : juce::ThreadPoolJob ("Batch export"), input (std::move (in)), readPreset (std::move (reader)),
      onProgress (std::move (progress)), result (resultOut), done (doneFlag), library (libraryToWrite)
{
    if (library != nullptr)
        input.lock = &library->lock();
}

juce::ThreadPoolJob::JobStatus BatchExportJob::runJob()
{
    auto reader = [this] (int preset, uint8_t* out96) {
        return shouldExit() ? -1 : readPreset (preset, out96);
    };
    auto work = [&] { result = PresetExport::runBatch (input, reader, onProgress); };
    if (library != nullptr)
        library->runJob (work);
    else
        work();
    // Stored after the result is written, with release order, so a thread that sees true through
    // an acquire load also sees the whole result.
    done.store (true, std::memory_order_release);
    return jobHasFinished;
}
