#pragma once

#include "link/BackupFile.h"

#include <functional>
#include <string>

class QZ_usbController;

/**
    The three jobs on the pedal's whole preset bank, as the worker pool runs
    them: backup to a .bkp file, restore from one, and the factory reset. Each
    keeps its bank image in a buffer of its own and returns the job's result:
    0 success, above 0 a data error (a chunk failed its check three times, the
    pedal refused, an unusable file), below 0 a USB or file-write failure.

    The live read must be stopped before a job starts. Backup restarts it at
    its end; restore restarts it when the file is unusable (after a successful
    restore the reconnect does; after a failed bank write it stays stopped).
*/
namespace BankJobs
{
    /** The pause after the commit, before the pedal is read again. */
    constexpr int restoreSettleMs = 4000;
    constexpr int resetSettleMs = 5000;

    struct Hooks
    {
        /** Waits ms milliseconds (the clock seam of the settle pauses). */
        std::function<void (int ms)> wait;
        /** Starts the live read again (not when it already runs). */
        std::function<void()> restartLiveRead;
        /** The file operations of the backup write. */
        BackupFile::Io fileIo;
    };

    /**
        Reads the 96 presets (288 chunks with flag 0, each asked up to three
        times on a bad CRC), then writes the backup as a new file in the
        target's folder (BackupFile::write: never over another file), its path
        into writtenPath. No file is created or touched before the whole bank
        was read.
        1: a chunk failed its check three times, or the file cannot be created;
        -1: no device, a short write or reply, or the file was not written whole.
        fileError (when given): the errno of a bank read whole whose file could
        not be written, so that the failure is not taken for the pedal's; else 0.
    */
    int backup (QZ_usbController& usb, const BackupFile::Target& target, const Hooks& hooks, std::string& writtenPath,
                int* fileError = nullptr);

    /**
        Reads the backup at path (the file as it is when the job starts), writes
        its bank to the pedal and commits it. 1: the file cannot be opened, does
        not begin with the magic or is shorter than 9227 bytes (nothing is
        written); otherwise the bank write's result; -1 when the commit cannot
        be sent.
    */
    int restore (QZ_usbController& usb, const std::string& path, const Hooks& hooks);

    /** Writes the factory image and commits it: 1 without image, else as restore. */
    int factoryReset (QZ_usbController& usb, const Hooks& hooks);
}
