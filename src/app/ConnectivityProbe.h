#pragma once

#include <juce_core/juce_core.h>

// Is the internet reachable? Opens a stream on a public web address and
// drops it at once without reading. The connection gets a short time-out, so
// that a network that swallows packets holds the caller (the message thread)
// for a few seconds at most.
class ConnectivityProbe
{
public:
    static constexpr const char* defaultAddress = "https://www.debian.org/";
    static constexpr int timeoutMs = 3000;

    static bool check (const juce::URL& address = juce::URL (defaultAddress), int connectionTimeoutMs = timeoutMs);
};
