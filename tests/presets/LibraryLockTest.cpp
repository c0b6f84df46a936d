// The library folder shared by the synchronisation and the jobs that write
// into it: a synchronisation asked for during a job waits for its end (and
// then shows the rows), and one that runs beside writers never puts an older
// file back over a newer one.
#include "LibraryFolder.h"
#include "common/Pump.h"

#include "presets/PresetExport.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace
{
std::string nameOf (int i)
{
    return "P" + std::to_string (i) + std::string (13 - std::to_string (i).size(), ' ') + "Wes.json";
}

Parameters_t presetWith (int i, int version)
{
    Parameters_t r {};
    const auto title = "P" + std::to_string (i);
    std::memset (r.title_char, ' ', 14);
    std::memcpy (r.title_char, title.data(), title.size());
    r.Param1_X = (uint8_t) version;
    return r;
}

int versionIn (const fs::path& file)
{
    const auto object = PresetFile::parseObject (readBytes (file));
    return object ? (*object)["Param1_X"].get<int>() : -1;
}
} // namespace

class LibraryLockTest : public LibraryFolderTest
{
protected:
    PresetLibrary presetLibrary { [this] { return juce::File (library.string()); } };
    int rowChanges = 0;

    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        presetLibrary.onRowsChanged = [this] { ++rowChanges; };
    }
};

TEST_F (LibraryLockTest, ASynchronisationAskedForDuringAJobRunsWhenItEnds)
{
    std::mutex m;
    std::condition_variable cv;
    bool started = false, release = false;
    std::thread job ([&] {
        presetLibrary.runJob ([&] {
            std::unique_lock<std::mutex> lock (m);
            started = true;
            cv.notify_all();
            cv.wait (lock, [&] { return release; });
            const auto held = presetLibrary.lock().hold();
            writeBytes (library / nameOf (1), PresetFile::writtenForm (presetWith (1, 5), "Wes"));
        });
    });
    {
        std::unique_lock<std::mutex> lock (m);
        cv.wait (lock, [&] { return started; });
    }

    // asked for while the job runs: nothing happens yet
    presetLibrary.syncPresetList (1);
    presetLibrary.syncPresetList (0);
    EXPECT_EQ (rowChanges, 0);
    EXPECT_FALSE (fs::exists (LibrarySync::indexFile (library)));
    EXPECT_TRUE (presetLibrary.lock().jobRunning());

    {
        const std::lock_guard<std::mutex> lock (m);
        release = true;
    }
    cv.notify_all();
    job.join();

    // at its end, once, with the rows
    EXPECT_TRUE (pumpUntil ([this] { return rowChanges > 0; }, 5000));
    pumpUntil ([] { return false; }, 30);
    EXPECT_EQ (rowChanges, 1);
    ASSERT_EQ (presetLibrary.getRows().size(), 1u);
    EXPECT_EQ (presetLibrary.getRows()[0].author, "Wes");

    // with no job running it runs at once
    presetLibrary.syncPresetList (1);
    EXPECT_EQ (rowChanges, 2);
}

TEST_F (LibraryLockTest, SynchronisationsBesideWritersNeverPutAnOlderFileBack)
{
    constexpr int files = 6, versions = 120;
    for (int i = 0; i < files; ++i)
        writeBytes (library / nameOf (i), PresetFile::writtenForm (presetWith (i, 0), "Wes"));

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int version = 1; version <= versions; ++version)
            for (int i = 0; i < files; ++i)
                PresetExport::savePresetFile (presetWith (i, version), library / nameOf (i), "Wes", PresetExport::Mode::batch,
                                              nullptr, &presetLibrary.lock());
        done = true;
    });
    int synchronisations = 0;
    while (! done)
    {
        presetLibrary.syncPresetList (1);
        ++synchronisations;
    }
    writer.join();

    EXPECT_GT (synchronisations, 3);
    for (int i = 0; i < files; ++i)
        EXPECT_EQ (versionIn (library / nameOf (i)), versions) << nameOf (i);
    EXPECT_EQ (namesInLibrary().size(), (size_t) files + 1);   // and the index folder
}
