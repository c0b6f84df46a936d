#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** One entry of a HID enumeration. */
struct HidDeviceInfo
{
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::wstring serialNumber;
    std::wstring manufacturer;
    std::wstring product;
    int interfaceNumber = -1;
};

/** Opaque handle of an open HID device. */
struct HidDeviceHandle;
using HidHandle = HidDeviceHandle*;

/**
    The few HID library calls the pedal link needs. The program talks to the
    pedal through hidapi behind this interface; the tests put a simulated pedal
    behind it.

    The calls keep hidapi's semantics: write() sends a report whose byte 0 is
    the report number (a zero byte 0 is not sent) and returns the bytes written
    or -1; readTimeout() returns the bytes read, 0 on a time-out, -1 on error.
*/
class HidInterface
{
public:
    virtual ~HidInterface() = default;

    virtual int init() = 0;
    virtual int exit() = 0;

    /** Every device with these ids; 0 for an id matches any. */
    virtual std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) = 0;

    /** Opens the first listed device with these ids (no serial number asked). */
    virtual HidHandle open (uint16_t vendorId, uint16_t productId) = 0;

    virtual int write (HidHandle device, const uint8_t* data, size_t length) = 0;
    virtual int readTimeout (HidHandle device, uint8_t* data, size_t length, int milliseconds) = 0;

    /** Last error text of the device (or of the library with a null device); "Success" when none. */
    virtual std::wstring error (HidHandle device) = 0;

    virtual void close (HidHandle device) = 0;

    /** The clock the link measures long spells by, in milliseconds (a steady clock; tests put the pedal's own behind it). */
    virtual double millisecondCounter();

    /** The process-wide interface: hidapi unless something else was set before. */
    static std::shared_ptr<HidInterface> getDefault();

    /** Replaces the process-wide interface (tests, the simulated-pedal build); nullptr restores hidapi. */
    static void setDefault (std::shared_ptr<HidInterface> newDefault);
};
