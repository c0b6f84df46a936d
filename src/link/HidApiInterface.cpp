/*
 * Passes each call on to hidapi and turns its C structs and pointers into C++ values. A HidHandle
 * is the library's device pointer under another type, cast in open() and cast back by toDevice().
 */
#include "link/HidApiInterface.h"

#include <hidapi.h>

namespace
{
hid_device* toDevice (HidHandle handle) { return reinterpret_cast<hid_device*> (handle); }

// Building a std::wstring from a null pointer is undefined, so null becomes an empty string.
std::wstring orEmpty (const wchar_t* text) { return text != nullptr ? std::wstring (text) : std::wstring(); }
} // namespace

int HidApiInterface::init() { return hid_init(); }

int HidApiInterface::exit() { return hid_exit(); }

std::vector<HidDeviceInfo> HidApiInterface::enumerate (uint16_t vendorId, uint16_t productId)
{
    std::vector<HidDeviceInfo> result;
    hid_device_info* list = hid_enumerate (vendorId, productId);

    for (auto* info = list; info != nullptr; info = info->next)
    {
        HidDeviceInfo entry;
        entry.path = info->path != nullptr ? info->path : "";
        entry.vendorId = info->vendor_id;
        entry.productId = info->product_id;
        entry.serialNumber = orEmpty (info->serial_number);
        entry.manufacturer = orEmpty (info->manufacturer_string);
        entry.product = orEmpty (info->product_string);
        entry.interfaceNumber = info->interface_number;
        result.push_back (std::move (entry));
    }

    // Freed only now: the entries above hold their own copies of the strings.
    hid_free_enumeration (list);
    return result;
}

HidHandle HidApiInterface::open (uint16_t vendorId, uint16_t productId)
{
    // A null serial number accepts any device with these ids; null comes back when none opens.
    return reinterpret_cast<HidHandle> (hid_open (vendorId, productId, nullptr));
}

int HidApiInterface::write (HidHandle device, const uint8_t* data, size_t length)
{
    return hid_write (toDevice (device), data, length);
}

int HidApiInterface::readTimeout (HidHandle device, uint8_t* data, size_t length, int milliseconds)
{
    // Gives the byte count, 0 when the time ran out, -1 on an error.
    return hid_read_timeout (toDevice (device), data, length, milliseconds);
}

std::wstring HidApiInterface::error (HidHandle device)
{
    // The text belongs to hidapi, hence the copy.
    const wchar_t* text = hid_error (toDevice (device));
    return text != nullptr ? std::wstring (text) : std::wstring (L"Success");
}

void HidApiInterface::close (HidHandle device)
{
    if (device != nullptr)
        hid_close (toDevice (device));
}
