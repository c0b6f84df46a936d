/*
 * Holds one shared interface behind a mutex, built on first request and replaceable later, and
 * supplies a steady millisecond clock.
 */
#include "link/HidInterface.h"

#include "link/HidApiInterface.h"

#include <chrono>
#include <mutex>

namespace
{
std::mutex defaultMutex;
std::shared_ptr<HidInterface> defaultInterface;
} // namespace

std::shared_ptr<HidInterface> HidInterface::getDefault()
{
    std::lock_guard<std::mutex> lock (defaultMutex);
    // Also true after setDefault (nullptr): the next call builds a new object, while earlier
    // callers keep theirs through their shared_ptr.
    if (defaultInterface == nullptr)
        defaultInterface = std::make_shared<HidApiInterface>();
    return defaultInterface;
}

void HidInterface::setDefault (std::shared_ptr<HidInterface> newDefault)
{
    std::lock_guard<std::mutex> lock (defaultMutex);
    defaultInterface = std::move (newDefault);
}

double HidInterface::millisecondCounter()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
