#pragma once

#include <mutex>

// The library folder is written by the synchronisation and the row actions
// (message thread) and by jobs on the thread pool (the batch export, the copy
// of dropped files). One lock keeps them apart: a synchronisation holds it for
// its whole run, every other writer for each file it writes, so that nothing
// reads a file and writes it back over what another wrote meanwhile.
//
// While a job runs, a synchronisation that is asked for does not run (it would
// make the job wait, and show a half-written export): it is remembered, and
// the end of the last running job hands it back to be run then.
class LibraryLock
{
public:
    // Held for one file operation or one whole synchronisation.
    std::unique_lock<std::mutex> hold() { return std::unique_lock<std::mutex> (files); }

    void jobStarted();

    // -1, or the synchronisation asked for while jobs ran (1 when any asked
    // for the rows, else 0) when this was the last job running.
    int jobEnded();

    // True when no job runs: the caller synchronises now. Otherwise the
    // request is remembered for the end of the jobs.
    bool mayRunNow (int refreshRows);

    bool jobRunning() const;

private:
    std::mutex files;
    mutable std::mutex state;
    int jobs = 0;
    int pending = -1;
};
