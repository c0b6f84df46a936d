#include "presets/LibraryLock.h"

#include <algorithm>

void LibraryLock::jobStarted()
{
    const std::lock_guard<std::mutex> guard (state);
    ++jobs;
}

int LibraryLock::jobEnded()
{
    const std::lock_guard<std::mutex> guard (state);
    if (jobs > 0)
        --jobs;
    if (jobs > 0)
        return -1;
    const int asked = pending;
    pending = -1;
    return asked;
}

bool LibraryLock::mayRunNow (int refreshRows)
{
    const std::lock_guard<std::mutex> guard (state);
    if (jobs == 0)
        return true;
    pending = std::max (pending, refreshRows != 0 ? 1 : 0);
    return false;
}

bool LibraryLock::jobRunning() const
{
    const std::lock_guard<std::mutex> guard (state);
    return jobs > 0;
}
