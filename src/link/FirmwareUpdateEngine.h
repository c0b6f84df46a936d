#pragma once

#include "link/FirmwarePackage.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class QZ_usbController;

/**
    Flashes a loaded package into the pedal's bootloader: the stamp check,
    phase 1 (ten images section by section, echo-checked by the controller),
    the stamp check after it, phase 2 (erase, write, read back row by row),
    the version stamp and the request that leaves the bootloader.

    Before anything is sent, the whole package is read again and checked to
    its last byte: its header must still say what it said when it was
    loaded, and every phase-1 and phase-2 byte it names must be there. A
    package that became shorter or different since it was loaded fails with
    packageUnreadable and nothing reaches the pedal. Past the phase-2 length
    the last row takes the file's own bytes where the file has them and 0xFF
    past its end, the same in the write and in the comparison of the
    read-back.

    The engine talks to the pedal through the controller and reports through a
    Reporter; it owns no window, so tests run it against the simulated pedal.
*/
class FirmwareUpdateEngine
{
public:
    class Reporter
    {
    public:
        virtual ~Reporter() = default;
        /** The bar's value and text (any thread; value outside 0..1: the busy bar). */
        virtual void progress (double value, const juce::String& text) = 0;
        /** The "Information" box. */
        virtual void information (const juce::String& text) = 0;
        /** True when the update is to stop at the next step (the program is closing). */
        virtual bool shouldStop() = 0;
        /** The package is read to its end: the file may be closed. */
        virtual void packageRead() {}
    };

    enum class Result
    {
        success,
        failed,              // the pedal was spoken to: the caller aborts
        packageUnreadable    // nothing was sent
    };

    FirmwareUpdateEngine (QZ_usbController& link, PackageBytes& package, const FirmwarePackageHeader& header,
                          Reporter& reporter);

    /** The whole update up to and with the leave request; failed after any failure (the abort is the caller's). */
    Result run();

    /** The number of progress steps the update counts with. */
    static int totalBlocks (const FirmwarePackageHeader& header);

    /** The phase-2 image as sent: rows x 64 bytes, 0xFF past the end of the file; empty when the file holds less than the length. */
    static std::vector<uint8_t> readPhase2Image (PackageBytes& package, const FirmwarePackageHeader& header);

    static constexpr const char* stampFailedText =
        "Bootstamp validation failed!. \n\nSuggestion: Power cycle the pedal and try again.";

private:
    QZ_usbController& usb;
    PackageBytes& package;
    const FirmwarePackageHeader& header;
    Reporter& reporter;
    std::vector<uint8_t> phase1Images;   // the ten images as the file holds them, from imageStart
    std::vector<uint8_t> phase2Image;

    Result runSteps();
    bool readWholePackage();

    struct Section
    {
        const char* message;
        int section, blockCount, pageCount, index;
        uint64_t offset;
        uint32_t bytes;
    };

    std::vector<Section> phase1Sections() const;
    bool writeSection (const Section& s);
    bool erasePhase2 (int eraseCount);
    bool writePhase2 (const std::vector<uint8_t>& image, int rows);
    bool readBackPhase2 (const std::vector<uint8_t>& image, int rows);
    bool stampVersion();
    /** The stamp's reply was its own: nothing came after it that says otherwise (a refused stamp fails the update). */
    bool stampProven (const std::vector<uint8_t>& image);
    void phaseMessage (const juce::String& text);
    void step (bool capped);
};
