#pragma once

#include "editor/FirmwareVersion.h"
#include "link/VersionReference.h"

#include <juce_core/juce_core.h>

#include <optional>

// "Check for updates": compares the newest versions of the reference file with
// the program's own and the pedal's firmware, and says which message to show.
// Without an identified pedal only the program's version is compared.
class VersionCheck
{
public:
    static constexpr const char* referenceFileName = "quenbridge-ver-ref.txt";
    static constexpr const char* programVersionText = "1.5.3";
    static constexpr FirmwareVersion programVersion { 1, 5, 3 };

    static constexpr int maxReadSize = 64 * 1024;

    static constexpr const char* downloadFailedText =
        "The version information could not be downloaded. Please check your network and try again.";

    enum class Kind
    {
        bothUpToDate,
        firmwareOutdated,
        programOutdated,
        bothOutdated,
        programUpToDateNoPedal,
        programOutdatedNoPedal
    };

    struct Outcome
    {
        Kind kind;
        juce::String message;          // for the "Information" box
        bool openDownloadPage = false; // the program is outdated
    };

    // Newest firmware = values 1..3, newest program = values 4..6.
    static FirmwareVersion newestFirmware (const VersionReference::Values& values);
    static FirmwareVersion newestProgram (const VersionReference::Values& values);

    // pedalFirmware empty: no pedal was identified.
    static Outcome evaluate (const VersionReference::Values& values, std::optional<FirmwareVersion> pedalFirmware,
                             FirmwareVersion program = programVersion);

    // Reads the reference file into values (values it does not give keep theirs),
    // deletes it and evaluates. Nothing when it is not a readable file.
    static std::optional<Outcome> checkFile (const juce::File& file, VersionReference::Values& values,
                                             std::optional<FirmwareVersion> pedalFirmware);
};
