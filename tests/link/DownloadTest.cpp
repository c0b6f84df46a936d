// The downloader against a server on 127.0.0.1: a file served whole, refused,
// missing, failing, cut short, without a length, and a download replaced by the next.
#include <gtest/gtest.h>

#include "common/LoopbackHttpServer.h"
#include "link/UpdateDownloader.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace
{
struct ScratchFolder
{
    ScratchFolder() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("download-test", {}))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File folder;
};

std::string bytes (size_t n)
{
    std::string s (n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char) ((i * 31 + 7) & 0xff);
    return s;
}

// Starts a download and waits for its one report.
struct Run
{
    std::optional<bool> success;
    bool startReturned = false;
    bool taskWasNull = false;
    juce::int64 lastDownloaded = -2, lastTotal = -2;
    int reports = 0;
};

Run download (UpdateDownloader& d, const juce::File& target)
{
    Run r;
    juce::WaitableEvent done;
    d.onFinished = [&] (juce::URL::DownloadTask* task, bool ok) {
        r.success = ok;
        r.taskWasNull = task == nullptr;
        ++r.reports;
        done.signal();
    };
    d.onProgress = [&] (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total) {
        r.lastDownloaded = downloaded;
        r.lastTotal = total;
    };
    r.startReturned = d.start (target);
    EXPECT_TRUE (done.wait (20000)) << "the download reports its end";
    d.task.reset();   // the task's thread has ended: no further calls
    return r;
}

// The downloads' clock, moved by the test only; tells how often it was read.
struct VirtualClock
{
    std::function<double()> function()
    {
        return [this] {
            const std::lock_guard<std::mutex> g (lock);
            ++reads;
            changed.notify_all();
            return now;
        };
    }
    void advance (double ms)
    {
        const std::lock_guard<std::mutex> g (lock);
        now += ms;
    }
    int readCount()
    {
        const std::lock_guard<std::mutex> g (lock);
        return reads;
    }
    // false when the clock was not read that often within ten seconds (the test fails then)
    bool waitForReads (int count)
    {
        std::unique_lock<std::mutex> g (lock);
        return changed.wait_for (g, std::chrono::seconds (10), [&] { return reads >= count; });
    }

    std::mutex lock;
    std::condition_variable changed;
    double now = 0.0;
    int reads = 0;
};
} // namespace

TEST (Download, EndsAsTheServerAnswers)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.listening);
    const auto body = bytes (100000);

    struct Case
    {
        const char* name;
        LoopbackHttpServer::Route route;
        bool refused;
        bool ok;
        bool noFolder = false;   // a file stands where the folder should be made
    };
    const Case cases[] = {
        { "served", { 200, body }, false, true },
        { "served without a length", { 200, body, -1, false }, false, true },
        { "not found", { 404, "<html>404: Not Found</html>" }, false, false },
        { "server error", { 500, "oops" }, false, false },
        { "cut short", { 200, body, 40000 }, false, false },
        { "refused", {}, true, false },
        { "folder cannot be made", { 200, body }, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
        if (c.noFolder)
        {
            scratch.folder.getChildFile ("Downloads").replaceWithText ("a file");
            target = scratch.folder.getChildFile ("Downloads/qz-newest-firmware.fdt");
        }
        server.serve ("/file", c.route);
        UpdateDownloader d (juce::URL ((c.refused ? LoopbackHttpServer::refusedBase() : server.base()) + "/file"));

        const auto r = download (d, target);

        EXPECT_EQ (r.reports, 1);
        ASSERT_TRUE (r.success.has_value());
        EXPECT_EQ (*r.success, c.ok);
        // a download that cannot start reports at once, without a task
        EXPECT_EQ (r.startReturned, ! c.noFolder);
        EXPECT_EQ (r.taskWasNull, c.noFolder);
        EXPECT_FALSE (UpdateDownloader::partialFileFor (target).exists()) << "nothing half written stays";
        if (c.ok)
        {
            juce::MemoryBlock got;
            ASSERT_TRUE (target.loadFileAsData (got));
            EXPECT_EQ (std::string (static_cast<const char*> (got.getData()), got.getSize()), body);
        }
        else
        {
            EXPECT_FALSE (target.exists()) << "a failed download leaves no file";
            EXPECT_FALSE (d.lastFailure().isEmpty());
        }
    }
}

TEST (Download, AFailureKeepsTheFileOfBeforeAndAMissingFolderIsMade)
{
    LoopbackHttpServer server;
    ScratchFolder scratch;

    // a package downloaded earlier is not lost to a 404
    const auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
    target.replaceWithText ("earlier package");
    UpdateDownloader missing (juce::URL (server.base() + "/nothing-here"));
    EXPECT_FALSE (*download (missing, target).success);
    EXPECT_EQ (target.loadFileAsString(), "earlier package");

    // no Downloads folder: it is made, and the download goes ahead
    server.serve ("/ref", { 200, "1\n6\n0\n1\n5\n3\n" });
    const auto inNewFolder = scratch.folder.getChildFile ("home/Downloads/quenbridge-ver-ref.txt");
    UpdateDownloader d (juce::URL (server.base() + "/ref"));
    const auto r = download (d, inNewFolder);
    EXPECT_TRUE (*r.success);
    EXPECT_EQ (inNewFolder.loadFileAsString(), "1\n6\n0\n1\n5\n3\n");
    EXPECT_EQ (r.lastTotal, 12);
}

TEST (Download, ANewDownloadStopsTheOneRunning)
{
    LoopbackHttpServer server;
    ScratchFolder scratch;
    const auto body = bytes (200000);
    server.serve ("/file", { 200, body, -1, true, 50000 });   // held after 50000 bytes
    const auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");

    UpdateDownloader d (juce::URL (server.base() + "/file"));
    // the callbacks are set once: the first task's thread may read them until start() has stopped it
    std::atomic<int> phase { 1 }, firstReports { 0 }, secondReports { 0 };
    std::atomic<bool> secondOk { false };
    juce::WaitableEvent started, done;
    d.onProgress = [&] (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64) {
        if (phase == 1 && downloaded > 0)
            started.signal();
    };
    d.onFinished = [&] (juce::URL::DownloadTask*, bool ok) {
        if (phase == 1)
        {
            ++firstReports;
            return;
        }
        secondOk = ok;
        ++secondReports;
        done.signal();
    };
    ASSERT_TRUE (d.start (target));
    ASSERT_TRUE (started.wait (20000));
    EXPECT_TRUE (UpdateDownloader::partialFileFor (target).exists());

    // the second download: the first task is deleted without a report, then a whole file comes
    server.serve ("/file", { 200, body });
    phase = 2;
    ASSERT_TRUE (d.start (target));
    EXPECT_TRUE (done.wait (20000)) << "the download reports its end";
    d.task.reset();   // the task's thread has ended: no further calls
    EXPECT_EQ (firstReports.load(), 0) << "the stopped download reported nothing";
    EXPECT_EQ (secondReports.load(), 1);
    EXPECT_EQ (server.requests(), 2);
    EXPECT_TRUE (secondOk.load());
    EXPECT_EQ (target.getSize(), (juce::int64) body.size());
    server.release();
}

TEST (Download, ProgressValueOfTheBar)
{
    struct Row
    {
        juce::int64 downloaded, total;
        double value;
    };
    const Row rows[] = {
        { 0, 1000, 0.0 }, { 500, 1000, 0.5 }, { 1000, 1000, 1.0 }, { 1, 3, 0.33 }, { 2, 3, 0.67 },
        { 994, 1000, 0.99 }, { 996, 1000, 1.0 },
        { 500, -1, -1.0 },   // no length: the busy bar
        { 0, 0, -1.0 },      // an empty answer divides by nothing
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ (UpdateDownloader::progressValue (r.downloaded, r.total), r.value) << r.downloaded << "/" << r.total;
}

// A server that stops sending half way, or never answers at all, ends the
// download at its time-out as a failed one; so does Cancel. Each keeps the
// file of before and leaves nothing half written.
TEST (Download, StalledSilentAndCancelledDownloadsFailAndKeepTheFileOfBefore)
{
    LoopbackHttpServer server;
    const auto body = bytes (100000);
    // { connection, stall }: the time-out a case is about is 300 ms; the other one is
    // long, so that a loaded machine, slow to deliver the head, never trips it
    // instead (the cancelled one waits far longer than the test runs)
    const UpdateDownloader::Timeouts noAnswer { 300, 5000 }, noData { 5000, 300 }, never { 60000, 60000 };

    struct Case
    {
        const char* name;
        LoopbackHttpServer::Route route;
        UpdateDownloader::Timeouts limits;
        bool cancel;
        const char* why;
    };
    const Case cases[] = {
        { "stalls after the head", { 200, body, -1, true, 0 }, noAnswer, false, "no answer within 300 ms" },
        { "stalls half way", { 200, body, -1, true, 40960 }, noData, false, "no data for 300 ms" },
        { "silent", { 200, body, -1, true, -1, true }, noAnswer, false, "no answer within 300 ms" },
        { "cancelled half way", { 200, body, -1, true, 40960 }, never, true, "cancelled" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
        target.replaceWithText ("earlier package");
        server.serve ("/file", c.route);
        UpdateDownloader d (juce::URL (server.base() + "/file"), c.limits);

        std::optional<bool> success;
        juce::WaitableEvent done, started;
        d.onFinished = [&] (juce::URL::DownloadTask*, bool ok) {
            success = ok;
            done.signal();
        };
        d.onProgress = [&] (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64) {
            if (downloaded > 0)
                started.signal();
        };
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (d.start (target));
        if (c.cancel)
        {
            ASSERT_TRUE (started.wait (20000));
            d.cancel();
        }
        // the wait's ten seconds lie beyond the time-outs of 300 ms and 5 s, and far
        // short of the cancelled one's minute: a download that ends within them ended
        // by its time-out or its cancel (a machine under load may take seconds, so no
        // closer bound is drawn)
        ASSERT_TRUE (done.wait (10000)) << "the download ends by itself";
        if (! c.cancel)
            EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - t0, 290.0) << "not before its time-out";

        EXPECT_EQ (success, std::optional<bool> (false));
        EXPECT_EQ (d.lastFailure(), c.why);
        EXPECT_EQ (target.loadFileAsString(), "earlier package");
        EXPECT_FALSE (UpdateDownloader::partialFileFor (target).exists());
        d.task.reset();
    }
    server.release();
}

TEST (Download, ADownloadWhoseFinalMoveFailsIsAFailure)
{
    LoopbackHttpServer server;
    ScratchFolder scratch;
    server.serve ("/file", { 200, bytes (5000) });
    // a folder with a file in it stands where the download should go: it cannot be replaced
    const auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
    target.getChildFile ("inside.txt").create();

    UpdateDownloader d (juce::URL (server.base() + "/file"));
    const auto r = download (d, target);
    EXPECT_FALSE (*r.success);
    EXPECT_TRUE (d.lastFailure().startsWith ("cannot write")) << d.lastFailure();
    EXPECT_TRUE (target.getChildFile ("inside.txt").existsAsFile()) << "what stood there is kept";
    EXPECT_FALSE (UpdateDownloader::partialFileFor (target).exists());
}

TEST (Download, DeletingTheDownloaderStopsAStalledDownloadLongBeforeItsTimeOut)
{
    LoopbackHttpServer server;
    ScratchFolder scratch;
    for (auto route : { LoopbackHttpServer::Route { 200, bytes (100000), -1, true, 40960 },
                        LoopbackHttpServer::Route { 200, "", -1, true, -1, true } })
    {
        server.serve ("/file", route);
        const auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
        std::atomic<int> reports { 0 };
        auto d = std::make_unique<UpdateDownloader> (juce::URL (server.base() + "/file"), UpdateDownloader::Timeouts { 60000, 60000 });
        d->onFinished = [&] (juce::URL::DownloadTask*, bool) { ++reports; };
        const int asked = server.requests();
        ASSERT_TRUE (d->start (target));
        // under way: the server has the request (and holds its answer)
        for (int i = 0; i < 2000 && server.requests() == asked; ++i)
            juce::Thread::sleep (5);
        ASSERT_GT (server.requests(), asked);

        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        d.reset();
        // about a second for the stream to give up its read; the limits are a minute
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 5000.0);
        EXPECT_EQ (reports.load(), 0);
        EXPECT_FALSE (UpdateDownloader::partialFileFor (target).exists());
        EXPECT_FALSE (target.exists());
    }
    server.release();
}

namespace
{
/** The download ends (within ten seconds) as a success with the whole body in the target. */
void expectTheWholeFile (juce::WaitableEvent& done, const std::optional<bool>& success, UpdateDownloader& d,
                         const juce::File& target, const std::string& body)
{
    ASSERT_TRUE (done.wait (10000));
    EXPECT_EQ (success, std::optional<bool> (true)) << d.lastFailure();
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (std::string ((const char*) written.getData(), written.getSize()), body);
    d.task.reset();
}
} // namespace

// A server that keeps sending, slowly but steadily, is no stalled one: the
// stall limit counts from the last byte, not from the answer's start. The
// server sends a piece each time the test moves the clock on by less than
// the limit; the whole download takes more than six limits.
TEST (Download, ASlowButSteadyDownloadRunsPastTheStallLimit)
{
    LoopbackHttpServer server;
    ScratchFolder scratch;
    constexpr int pieces = 10, pieceBytes = 4096;
    const auto body = bytes (pieces * pieceBytes);
    server.serve ("/file", { 200, body, -1, true, -1, false, pieceBytes });
    VirtualClock clock;
    UpdateDownloader d (juce::URL (server.base() + "/file"), { 60000, 300, clock.function() });

    std::optional<bool> success;
    std::atomic<juce::int64> downloaded { 0 };
    juce::WaitableEvent done, progressed;
    d.onFinished = [&] (juce::URL::DownloadTask*, bool ok) {
        success = ok;
        done.signal();
    };
    d.onProgress = [&] (juce::URL::DownloadTask*, juce::int64 bytesSoFar, juce::int64) {
        downloaded = bytesSoFar;
        progressed.signal();
    };
    const auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
    ASSERT_TRUE (d.start (target));
    for (int i = 1; i <= pieces; ++i)
    {
        clock.advance (200.0);
        server.step();
        while (downloaded.load() < (juce::int64) i * pieceBytes)
            ASSERT_TRUE (progressed.wait (10000)) << "piece " << i << " arrives";
        // the watchdog has looked at the time since this piece (the last one ends the download)
        if (i < pieces)
            ASSERT_TRUE (clock.waitForReads (clock.readCount() + 1));
    }
    expectTheWholeFile (done, success, d, target, body);
}

// A download cancelled and then timed out before it has stopped is reported
// as what ended it first: the cancel. The download's thread is held in its
// progress report while both reasons come.
TEST (Download, ACancelThenATimeOutReportsTheCancel)
{
    LoopbackHttpServer server;
    ScratchFolder scratch;
    server.serve ("/file", { 200, bytes (40960), -1, true, 4096 });
    VirtualClock clock;
    UpdateDownloader d (juce::URL (server.base() + "/file"), { 60000, 300, clock.function() });

    std::optional<bool> success;
    std::atomic<bool> heldOnce { false };
    juce::WaitableEvent done, atProgress, goOn;
    d.onFinished = [&] (juce::URL::DownloadTask*, bool ok) {
        success = ok;
        done.signal();
    };
    d.onProgress = [&] (juce::URL::DownloadTask*, juce::int64 bytesSoFar, juce::int64) {
        if (bytesSoFar > 0 && ! heldOnce.exchange (true))
        {
            atProgress.signal();
            goOn.wait (10000);
        }
    };
    ASSERT_TRUE (d.start (scratch.folder.getChildFile ("qz-newest-firmware.fdt")));
    ASSERT_TRUE (atProgress.wait (10000));

    d.cancel();
    clock.advance (1000.0);   // past the stall limit: the watchdog ends it too
    // its first read after the move ends the download, the second comes after that end returned
    const bool watched = clock.waitForReads (clock.readCount() + 2);
    goOn.signal();
    ASSERT_TRUE (watched);
    ASSERT_TRUE (done.wait (10000));
    EXPECT_EQ (success, std::optional<bool> (false));
    EXPECT_EQ (d.lastFailure(), "cancelled");
    d.task.reset();
    server.release();
}

namespace
{
// A download of 8192 bytes on the test's clock (10 s connection limit, 15 s stall
// limit) whose thread is held at its first progress report (the answer come, no
// byte read yet) until the test lets it go.
struct DownloadHeldAtFirstReport
{
    // answerAfterStep: the server answers only after one step()
    explicit DownloadHeldAtFirstReport (bool answerAfterStep)
    {
        server.serve ("/file", { 200, body, -1, true, -1, false, answerAfterStep ? (long long) body.size() : -1 });
        d.onFinished = [this] (juce::URL::DownloadTask*, bool ok) {
            success = ok;
            done.signal();
        };
        d.onProgress = [this] (juce::URL::DownloadTask*, juce::int64, juce::int64) {
            if (! heldOnce.exchange (true))
            {
                atReport.signal();
                goOn.wait (10000);
            }
        };
        started = d.start (target);
    }
    ~DownloadHeldAtFirstReport() { d.task.reset(); }

    // Moves the clock on while the thread is held, until the watchdog has looked twice;
    // then lets the thread go and waits for the end, which must be a whole file.
    void passTimeHeldThenExpectTheWholeFile (double ms)
    {
        ASSERT_TRUE (atReport.wait (10000)) << "the server's answer comes";
        clock.advance (ms);
        const bool watched = clock.waitForReads (clock.readCount() + 2);
        goOn.signal();
        ASSERT_TRUE (watched);
        ASSERT_TRUE (done.wait (10000));
        EXPECT_EQ (success, std::optional<bool> (true)) << d.lastFailure();
        juce::MemoryBlock written;
        ASSERT_TRUE (target.loadFileAsData (written));
        EXPECT_EQ (std::string ((const char*) written.getData(), written.getSize()), body);
    }

    LoopbackHttpServer server;
    ScratchFolder scratch;
    const std::string body = bytes (8192);
    VirtualClock clock;
    UpdateDownloader d { juce::URL (server.base() + "/file"), { 10000, 15000, clock.function() } };
    const juce::File target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
    bool started = false;
    std::optional<bool> success;
    std::atomic<bool> heldOnce { false };
    juce::WaitableEvent done, atReport, goOn;
};
} // namespace

// The stall limit counts from the server's answer, not from the request: a
// server slow to answer (within the connection limit) leaves the download the
// whole stall limit after it. The server answers once the clock has moved on
// by most of the connection limit; the download's thread is held at its first
// report while the clock moves on again by most of the stall limit, past that
// limit counted from the request.
TEST (Download, TheStallLimitCountsFromTheAnswerNotFromTheRequest)
{
    DownloadHeldAtFirstReport download (true);
    ASSERT_TRUE (download.started);

    // a slow answer: 9 s of the 10 s connection limit, seen by the watchdog
    download.clock.advance (9000.0);
    ASSERT_TRUE (download.clock.waitForReads (download.clock.readCount() + 2));
    download.server.step();

    // 9 s after the answer (18 s after the request): the watchdog looks twice, then the body is read
    download.passTimeHeldThenExpectTheWholeFile (9000.0);
}

// The stall limit is the server's silence: a progress report that keeps the
// download's thread waiting (it takes the message thread, busy with a slow
// exchange with the pedal) is not. The thread is held at its first report while
// the clock moves on past the stall limit.
TEST (Download, AProgressReportThatWaitsForTheProgramIsNotAStall)
{
    DownloadHeldAtFirstReport download (false);
    ASSERT_TRUE (download.started);
    download.passTimeHeldThenExpectTheWholeFile (20000.0);
}

// After a progress report that kept the download's thread waiting past the stall limit (the message thread
// busy), the server is a few seconds slow with its next bytes: the stall counts from the report's end, so the
// download goes on and ends with the whole file, not with "no data for 15000 ms".
TEST (Download, AServerSlowAfterALongProgressReportIsNoStall)
{
    LoopbackHttpServer server;
    ScratchFolder scratch;
    const auto body = bytes (8192);
    server.serve ("/file", { 200, body, -1, true, -1, false, 4096 });
    VirtualClock clock;
    UpdateDownloader d (juce::URL (server.base() + "/file"), { 10000, 15000, clock.function() });
    std::optional<bool> success;
    juce::WaitableEvent done, atReport, goOn;
    d.onFinished = [&] (juce::URL::DownloadTask*, bool ok) {
        success = ok;
        done.signal();
    };
    // held at the report after the first half: the second is not sent yet
    d.onProgress = [&] (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64) {
        if (downloaded == 4096)
        {
            atReport.signal();
            goOn.wait (10000);
        }
    };
    const auto target = scratch.folder.getChildFile ("qz-newest-firmware.fdt");
    ASSERT_TRUE (d.start (target));
    server.step();

    // the report waits for the program 20 s, seen by the watchdog
    ASSERT_TRUE (atReport.wait (10000)) << "the first half comes";
    clock.advance (20000.0);
    const bool watchedHeld = clock.waitForReads (clock.readCount() + 2);
    goOn.signal();
    ASSERT_TRUE (watchedHeld);
    // then the server is 3 s slow with the second half, seen by the watchdog too
    clock.advance (3000.0);
    ASSERT_TRUE (clock.waitForReads (clock.readCount() + 2));
    server.step();
    expectTheWholeFile (done, success, d, target, body);
}
