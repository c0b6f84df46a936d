#pragma once

#include <juce_core/juce_core.h>

// Where the program's downloads come from. The scheme and host are one
// compile-time setting (RIDORA_DOWNLOAD_HOST); the paths on the host are fixed.
#ifndef RIDORA_DOWNLOAD_HOST
 #define RIDORA_DOWNLOAD_HOST "https://code.quenbridge.com"
#endif

namespace DownloadAddresses
{
    constexpr const char* host = RIDORA_DOWNLOAD_HOST;

    constexpr const char* firmwarePath = "/quenbridge/downloads/raw/main/aurelmontane-firmwares/newest/qz-newest-firmware.fdt";
    constexpr const char* versionPath = "/quenbridge/downloads/raw/main/versions-reference/quenbridge-ver-ref.txt";

    // the targets, in the Downloads folder
    constexpr const char* firmwareFileName = "qz-newest-firmware.fdt";
    constexpr const char* versionFileName = "quenbridge-ver-ref.txt";

    // the product's download page, opened when the program is outdated
    constexpr const char* productDownloadPage = "https://www.quenbridge.com/da-ridora/downloads";

    inline juce::URL firmware (const juce::String& base = host) { return juce::URL (base + firmwarePath); }
    inline juce::URL version (const juce::String& base = host) { return juce::URL (base + versionPath); }
}
