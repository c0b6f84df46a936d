#pragma once

#include <mutex>

// The library folder is written by the synchronisation and the row actions
// (message thread) and by jobs on the thread pool (the batch export, the copy
// of dropped files). One lock keeps them apart: a synchronisation holds it for
// its whole run, every other writer for each file it writes, so that nothing
// reads a file and writes it back over what another wrote meanwhile.
//
// While a job runs, a synchronisation that is asked for does not run (it would
// make the job wait, and show a half-written export): it waits, and the end of
// the last running job has it run on the message thread. Until it has run,
// it stays the earliest request: one asked for meanwhile on the message thread
// (the end of a batch export, Add, an export) runs together with it, never
// before it, so the library ends the same whichever comes first.
class LibraryLock
{
public:
    // Held for one file operation or one whole synchronisation.
    std::unique_lock<std::mutex> hold() { return std::unique_lock<std::mutex> (files); }

    void jobStarted();

    // True when this was the last job running and a synchronisation waits:
    // the caller has the message thread ask for it (toRunNow (-1)).
    bool jobEnded();

    // Message thread: the synchronisation to run now for one asked for now
    // (refreshRows 0: the index only, 1: the rows too; -1: none, only those
    // that wait). -1 while a job runs: the request waits for the end of the
    // jobs, as one with those already waiting. Otherwise every waiting request
    // and this one, as one (1 when any of them asked for the rows; -1 when
    // none was asked).
    int toRunNow (int refreshRows);

    bool jobRunning() const;

private:
    std::mutex files;
    mutable std::mutex state;
    int jobs = 0;
    int waiting = -1;
};
