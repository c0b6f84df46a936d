/*
 * Counts running jobs and folds synchronisation requests into one pending value, each step under
 * the state mutex.
 */
#include "presets/LibraryLock.h"

#include <algorithm>

void LibraryLock::jobStarted()
{
    const std::lock_guard<std::mutex> guard (state);
    ++jobs;
}

bool LibraryLock::jobEnded()
{
    const std::lock_guard<std::mutex> guard (state);
    if (jobs > 0)
        --jobs;
    return jobs == 0 && waiting >= 0;
}

int LibraryLock::toRunNow (int refreshRows)
{
    const std::lock_guard<std::mutex> guard (state);
    // The larger request wins: with 0 waiting, asking for 1 gives 1, and asking for -1 leaves 0.
    const int asked = std::max (waiting, refreshRows < 0 ? -1 : refreshRows != 0 ? 1 : 0);
    waiting = jobs > 0 ? asked : -1;
    return jobs > 0 ? -1 : asked;
}

bool LibraryLock::jobRunning() const
{
    const std::lock_guard<std::mutex> guard (state);
    return jobs > 0;
}
