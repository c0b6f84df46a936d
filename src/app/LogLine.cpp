/*
 * Breaks down the current time into the caller's own struct, without shared static storage.
 */
#include "app/LogLine.h"

std::tm LogLine::localNow()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    return local;
}
