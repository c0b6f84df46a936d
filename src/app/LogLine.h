#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

/**
    Log lines: a C format text that begins with the time stamp, filled with the
    hour, minute and second of a local time and any further arguments, cut to
    the buffer's size. The three stamp forms in use are "[%02d:%02d:%02d]:  ",
    "[%02d:%02d:%02d] :  " and "[%02d:%02d:%02d]: ".
*/
namespace LogLine
{
/** Size of a log line buffer: at most 9226 characters and the terminating zero. */
constexpr size_t bufferSize = 9227;

/** The local time now, broken down. */
std::tm localNow();

template <typename... Args>
int format (char* buffer, size_t size, const char* formatText, const std::tm& time, Args... args)
{
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wformat-nonliteral"
 #pragma GCC diagnostic ignored "-Wformat-security"
#endif
    return std::snprintf (buffer, size, formatText, time.tm_hour, time.tm_min, time.tm_sec, args...);
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif
}
} // namespace LogLine
