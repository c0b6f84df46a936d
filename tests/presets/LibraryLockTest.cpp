// The library folder shared by the synchronisation and the jobs that write
// into it: a synchronisation asked for during a job waits for its end (and
// then shows the rows), and one that runs beside writers never puts an older
// file back over a newer one.
#include "LibraryFolder.h"
#include "common/Pump.h"

#include "presets/BatchExportJob.h"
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

// A row clicked in the library table asks for the index only: asked while a
// job writes into the folder, it runs when the job ends, and list.json then
// holds what the job wrote.
TEST_F (LibraryLockTest, AnIndexOnlySynchronisationAskedForDuringAJobRunsWhenItEnds)
{
    juce::WaitableEvent started, release;
    std::thread job ([&] {
        presetLibrary.runJob ([&] {
            started.signal();
            release.wait (-1);
            const auto held = presetLibrary.lock().hold();
            writeBytes (library / nameOf (2), PresetFile::writtenForm (presetWith (2, 5), "Wes"));
        });
    });
    started.wait (-1);

    presetLibrary.syncPresetList (0);
    EXPECT_FALSE (fs::exists (LibrarySync::indexFile (library)));

    release.signal();
    job.join();
    EXPECT_TRUE (pumpUntil ([this] { return readBytes (LibrarySync::indexFile (library)).find (nameOf (2)) != std::string::npos; }, 30000))
        << readBytes (LibrarySync::indexFile (library));
    EXPECT_EQ (rowChanges, 0);   // the index only, as asked
}

// The batch export writes each file only while it holds the library's lock: a
// synchronisation or a row action that holds it never has an export written
// under it (and then put back over it).
TEST_F (LibraryLockTest, ABatchExportWritesOnlyWhileItHoldsTheLibraryLock)
{
    PresetExport::BatchInput input;
    input.mask[0] = 0x3;
    input.author = "Wes";
    input.library = library;
    juce::WaitableEvent firstRead { true }, secondRead { true };   // stay signalled once signalled
    auto reader = [&] (int preset, uint8_t* out96) {
        const auto record = presetWith (preset, 9);
        std::memcpy (out96, &record, sizeof (record));
        (preset == 0 ? firstRead : secondRead).signal();
        return 0;
    };
    PresetExport::BatchResult result;
    std::atomic<bool> done { false };
    BatchExportJob job (input, reader, nullptr, result, done, &presetLibrary);
    {
        juce::ThreadPool pool (1);
        {
            const auto held = presetLibrary.lock().hold();   // as a synchronisation or a row action holds it
            pool.addJob (&job, false);
            ASSERT_TRUE (firstRead.wait (60000));
            // the job waits for the lock: it writes nothing and does not go on to the next preset
            EXPECT_FALSE (secondRead.wait (300));
            EXPECT_TRUE (namesInLibrary().empty());
        }
        EXPECT_TRUE (secondRead.wait (60000));
        EXPECT_TRUE (pool.waitForJobToFinish (&job, 60000));
    }
    EXPECT_TRUE (done.load());
    EXPECT_EQ (result.exported, 2);
    EXPECT_EQ (versionIn (library / nameOf (0)), 9);
    EXPECT_EQ (versionIn (library / nameOf (1)), 9);
}

// The end of the last job hands the synchronisation asked for during the jobs
// to the message loop. One asked for on the message thread before that
// message comes (an export's or a batch's end, a file added) runs with it, not
// ahead of it, and a message that comes while another job runs leaves it
// waiting for that job's end: in every order the library ends the same, its
// rows and list.json listing every file written (list.json in the form a
// synchronisation of the rows leaves it, the title parts).
TEST_F (LibraryLockTest, ASynchronisationLeftByAJobRunsNoLaterThanOneAskedForAfterIt)
{
    // a job that holds the library until it ends, then writes its file
    struct HeldJob
    {
        juce::WaitableEvent started, release;
        std::thread thread;
        HeldJob (PresetLibrary& l, std::function<void()> write)
            : thread ([this, &l, write] {
                  l.runJob ([&] {
                      started.signal();
                      release.wait (-1);
                      write();
                  });
              })
        {
            started.wait (-1);
        }
        void end()
        {
            release.signal();
            thread.join();
        }
    };
    const auto outside = scratch / "outside";
    fs::create_directories (outside);
    writeBytes (outside / nameOf (2), PresetFile::writtenForm (presetWith (2, 1), "Wes"));

    struct Order
    {
        const char* name;
        bool add;               // the later request: Add of a file, else a synchronisation of the rows
        bool messageFirst;      // the job's message comes before it
        bool anotherJob;        // another job runs when the message comes
    };
    for (const auto& order : { Order { "message, then rows", false, true, false },
                               Order { "rows, then message", false, false, false },
                               Order { "message, then Add", true, true, false },
                               Order { "Add, then message", true, false, false },
                               Order { "message during another job, then rows", false, true, true } })
    {
        SCOPED_TRACE (order.name);
        fs::remove_all (library);
        fs::create_directories (library);
        rowChanges = 0;
        const auto index = LibrarySync::indexFile (library);

        HeldJob job (presetLibrary, [&] {
            const auto held = presetLibrary.lock().hold();
            writeBytes (library / nameOf (1), PresetFile::writtenForm (presetWith (1, 5), "Wes"));
        });
        presetLibrary.syncPresetList (0);   // a row clicked meanwhile
        job.end();

        if (order.anotherJob)
        {
            HeldJob other (presetLibrary, [] {});
            ASSERT_TRUE (runPostedMessages());
            EXPECT_FALSE (fs::exists (index));   // not beside the other job
            other.end();
        }
        else if (order.messageFirst)
            ASSERT_TRUE (runPostedMessages());
        if (order.add)
            presetLibrary.copyDroppedFiles ({ juce::String ((outside / nameOf (2)).string()) }, false);
        else
            presetLibrary.syncPresetList (1);
        ASSERT_TRUE (runPostedMessages());

        std::vector<std::string> files { nameOf (1) }, indexed { nameOf (1).substr (0, 14) + ".json" };
        if (order.add)
        {
            files.push_back (nameOf (2));
            indexed.push_back (nameOf (2).substr (0, 14) + ".json");
        }
        std::vector<std::string> rows, listed;
        for (const auto& row : presetLibrary.getRows())
            rows.push_back (row.fileName);
        const auto array = PresetFile::parseArray (readBytes (index));
        ASSERT_TRUE (array.has_value()) << readBytes (index);
        for (const auto& element : *array)
            listed.push_back (element["name"].get<std::string>());
        std::sort (rows.begin(), rows.end());
        std::sort (listed.begin(), listed.end());
        EXPECT_EQ (rows, files);
        EXPECT_EQ (listed, indexed);
        EXPECT_GE (rowChanges, 1);
    }
}
