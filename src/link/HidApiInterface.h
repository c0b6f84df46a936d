#pragma once

#include "link/HidInterface.h"

/** The HID interface on hidapi (hidraw backend): the one the program uses. */
class HidApiInterface : public HidInterface
{
public:
    int init() override;
    int exit() override;
    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    HidHandle open (uint16_t vendorId, uint16_t productId) override;
    int write (HidHandle device, const uint8_t* data, size_t length) override;
    int readTimeout (HidHandle device, uint8_t* data, size_t length, int milliseconds) override;
    std::wstring error (HidHandle device) override;
    void close (HidHandle device) override;
};
