/*
 * Turns the version numbers of a reference file into one of six outcomes, each with its message.
 * checkFile reads and deletes the file, has its text parsed into the caller's values and passes
 * them to evaluate. evaluate compares them with the program's and, if there is one, the pedal's
 * version, and keeps no state.
 */
#include "app/VersionCheck.h"

FirmwareVersion VersionCheck::newestFirmware (const VersionReference::Values& v)
{
    return { v[0], v[1], v[2] };
}

FirmwareVersion VersionCheck::newestProgram (const VersionReference::Values& v)
{
    return { v[3], v[4], v[5] };
}

VersionCheck::Outcome VersionCheck::evaluate (const VersionReference::Values& values,
                                              std::optional<FirmwareVersion> pedalFirmware, FirmwareVersion program)
{
    const auto appText = program.toString();
    const auto newestAppText = newestProgram (values).toString();
    // Equal counts as up to date, and so does a program ahead of the reference: with 1.5.2 listed,
    // 1.5.3 gets no prompt.
    const bool appUpToDate = newestProgram (values) <= program;

    // This case must return before the code below, which dereferences pedalFirmware.
    if (! pedalFirmware.has_value())
    {
        if (appUpToDate)
            return { Kind::programUpToDateNoPedal, "DA Ridora (v" + appText + ") is up to date.", false };
        return { Kind::programOutdatedNoPedal,
                 "DA Ridora is outdated (v" + appText + ").\n\nPlease update to DA Ridora v" + newestAppText + ".", true };
    }

    const auto installedText = pedalFirmware->toString();
    const auto newestFwText = newestFirmware (values).toString();
    const bool fwUpToDate = *pedalFirmware >= newestFirmware (values);

    if (appUpToDate && fwUpToDate)
        return { Kind::bothUpToDate,
                 "DA Ridora (v" + appText + ") and installed pedal firmware (v" + installedText + ") are both up to date.",
                 false };
    // Both up to date has already returned, so here the firmware is the outdated one. The flag
    // stays false because only an outdated program opens the download page.
    if (appUpToDate)
        return { Kind::firmwareOutdated,
                 "The installed firmware is outdated (v" + installedText
                     + ").\nCertain functionalities may not work properly.\n\nPlease update to firmware v" + newestFwText + ".",
                 false };
    if (fwUpToDate)
        return { Kind::programOutdated,
                 "DA Ridora is outdated (v" + appText + ").\n\nPlease update to DA Ridora v" + newestAppText + ".", true };
    return { Kind::bothOutdated,
             "DA Ridora and installed pedal firmware are outdated.\n\nPlease update DA Ridora to v" + newestAppText
                 + " and firmware to v" + newestFwText + ".",
             true };
}

std::optional<VersionCheck::Outcome> VersionCheck::checkFile (const juce::File& file, VersionReference::Values& values,
                                                              std::optional<FirmwareVersion> pedalFirmware)
{
    // Leaving here or at the next check keeps the caller's values as they were.
    if (! file.existsAsFile())
        return std::nullopt;

    // six short lines and a few comments: what lies beyond the first 64 KiB is never needed
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    juce::MemoryBlock text;
    in.readIntoMemoryBlock (text, maxReadSize);
    file.deleteFile();

    VersionReference::parse (static_cast<const uint8_t*> (text.getData()), text.getSize(), values);
    // No program version is passed, so the default, programVersion, is compared.
    return evaluate (values, pedalFirmware);
}
