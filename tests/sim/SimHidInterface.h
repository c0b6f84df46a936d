#pragma once

#include "link/HidInterface.h"
#include "sim/SimPedal.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

/**
    The HID interface with simulated devices behind it: by default one pedal in
    application mode. More matching pedals and foreign devices can be added;
    init and open can be made to fail.

        auto sim = std::make_shared<SimHidInterface>();
        QZ_usbController usb (sim);            // or SimHidInterface::installAsDefault()
        usb.open();
        sim->pedal().queueLiveEvent (21, 7);
*/
class SimHidInterface : public HidInterface
{
public:
    SimHidInterface();

    /** Makes a new simulated HID the process-wide default and returns it. */
    static std::shared_ptr<SimHidInterface> installAsDefault();

    SimPedal& pedal (size_t index = 0);
    std::shared_ptr<SimPedal> pedalPtr (size_t index = 0);
    size_t pedalCount() const;

    /** Another matching device, listed after the existing ones. */
    SimPedal& addPedal();
    /** No matching device at all (foreign devices stay). */
    void removeAllPedals();
    /** A device with other ids; it is listed but never answers. */
    void addForeignDevice (uint16_t vendorId, uint16_t productId);

    void setInitFails (bool fails);
    void setOpenFails (bool fails);

    /** The pedal behind the most recent successful open, or nullptr. */
    SimPedal* lastOpenedPedal() const;
    int openCount() const;
    int closeCount() const;
    int openHandleCount() const;

    // HidInterface
    int init() override;
    int exit() override;
    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    HidHandle open (uint16_t vendorId, uint16_t productId) override;
    int write (HidHandle device, const uint8_t* data, size_t length) override;
    int readTimeout (HidHandle device, uint8_t* data, size_t length, int milliseconds) override;
    std::wstring error (HidHandle device) override;
    void close (HidHandle device) override;
    /** The virtual clock of the pedal opened last (of the first pedal before any open). */
    double millisecondCounter() override;

private:
    struct Entry
    {
        HidDeviceInfo info;
        std::shared_ptr<SimPedal> pedal; // null for a foreign device
    };

    struct Handle
    {
        std::shared_ptr<SimPedal> pedal;
        int generation = 0;
        std::wstring lastError = L"Success";
    };

    mutable std::mutex mutex;
    std::vector<Entry> entries;
    std::map<HidHandle, std::unique_ptr<Handle>> handles;
    bool initFails = false, openFails = false, initialised = true;
    SimPedal* lastOpened = nullptr;
    int opens = 0, closes = 0, nextPath = 0;

    Handle* find (HidHandle device);
    void setLastError (Handle* h, int result);
    std::string newPath();
};
