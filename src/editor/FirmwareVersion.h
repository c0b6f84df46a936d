#pragma once

#include <juce_core/juce_core.h>

// A pedal firmware version, compared in order: major first, then minor, then
// patch (so 2.0.0 is later than 1.6.0).
struct FirmwareVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;

    constexpr int compare (const FirmwareVersion& other) const noexcept
    {
        if (major != other.major) return major < other.major ? -1 : 1;
        if (minor != other.minor) return minor < other.minor ? -1 : 1;
        if (patch != other.patch) return patch < other.patch ? -1 : 1;
        return 0;
    }

    constexpr bool isAtLeast (const FirmwareVersion& required) const noexcept { return compare (required) >= 0; }

    constexpr bool operator== (const FirmwareVersion& o) const noexcept { return compare (o) == 0; }
    constexpr bool operator!= (const FirmwareVersion& o) const noexcept { return compare (o) != 0; }
    constexpr bool operator< (const FirmwareVersion& o) const noexcept  { return compare (o) < 0; }
    constexpr bool operator<= (const FirmwareVersion& o) const noexcept { return compare (o) <= 0; }
    constexpr bool operator> (const FirmwareVersion& o) const noexcept  { return compare (o) > 0; }
    constexpr bool operator>= (const FirmwareVersion& o) const noexcept { return compare (o) >= 0; }

    juce::String toString() const;   // "1.6.0"

    static constexpr FirmwareVersion minimumSupported() noexcept { return { 1, 3, 0 }; }   // older firmware gets the update alert
    static constexpr FirmwareVersion inputPadRequired() noexcept { return { 1, 6, 0 }; }   // the input pad word needs it
};

// The same test on three separate numbers, as the editor stores them.
constexpr bool firmwareIsAtLeast (int major, int minor, int patch, const FirmwareVersion& required) noexcept
{
    return FirmwareVersion { major, minor, patch }.isAtLeast (required);
}
