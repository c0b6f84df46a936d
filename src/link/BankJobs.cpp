/*
 * Moves the pedal's whole preset bank to or from a backup file, or overwrites it with the factory
 * image. Each job obtains a complete bank in its own buffer before it writes anything, so an
 * unusable source leaves the target untouched. Restore and reset share writeAndCommit, which sends
 * the bank, commits it and then waits.
 */
#include "link/BankJobs.h"

#include "link/FactoryPresetImage.h"
#include "link/QZ_usbController.h"

#include <cerrno>
#include <vector>

namespace BankJobs
{
namespace
{
    void restartLiveRead (const Hooks& hooks)
    {
        if (hooks.restartLiveRead)
            hooks.restartLiveRead();
    }

    /** Writes the bank and commits it; the pause follows a commit that was sent. */
    int writeAndCommit (QZ_usbController& usb, const std::vector<uint8_t>& bank, int settleMs, const Hooks& hooks)
    {
        // The code goes back unchanged, so the caller still sees a data error as positive and a
        // USB failure as negative, and no commit follows a failed bank write.
        if (const int r = usb.writeAllPresets (bank.data()); r != 0)
            return r;

        // the bank counts as restored only once the pedal was told to keep it
        if (usb.device.load() == nullptr || usb.sendApplyRequest() != 12)
            return -1;

        if (hooks.wait)
            hooks.wait (settleMs);
        return 0;
    }
} // namespace

int backup (QZ_usbController& usb, const BackupFile::Target& target, const Hooks& hooks, std::string& writtenPath,
            int* fileError)
{
    if (fileError != nullptr)
        *fileError = 0;
    std::vector<uint8_t> bank (BackupFile::bankSize);
    int result = usb.readAllPresetChunks (bank.data());

    if (result == 0)
    {
        const auto image = BackupFile::makeImage (bank.data());
        result = BackupFile::write (target, image.data(), image.size(), writtenPath, hooks.fileIo);
        // EIO stands in for an errno of 0, so a failed file write cannot look like one without a
        // file error.
        if (result != 0 && fileError != nullptr)
            *fileError = errno != 0 ? errno : EIO;
    }

    // Reached after failures too, since the job began with the live read stopped.
    restartLiveRead (hooks);
    return result;
}

int restore (QZ_usbController& usb, const std::string& path, const Hooks& hooks)
{
    std::vector<uint8_t> bank (BackupFile::bankSize);
    if (BackupFile::read (path, bank.data()) != BackupFile::ReadStatus::ok)
    {
        restartLiveRead (hooks);
        return 1;
    }

    return writeAndCommit (usb, bank, restoreSettleMs, hooks);
}

int factoryReset (QZ_usbController& usb, const Hooks& hooks)
{
    int size = 0;
    const uint8_t* image = factoryPresetImage (size);
    if (image == nullptr || size != (int) BackupFile::bankSize)
        return 1;

    const std::vector<uint8_t> bank (image, image + size);
    usb.setProgress (usb.progressAccumulator, "- Performing reset -", juce::Colour (QZ_usbController::barColour));
    return writeAndCommit (usb, bank, resetSettleMs, hooks);
}
} // namespace BankJobs
