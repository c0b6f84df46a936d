#pragma once

#include "link/HidInterface.h"

#include <memory>
#include <utility>

/**
    A HID layer that passes every call to another one. Tests derive from it to
    watch or record the traffic between the program and the simulated pedal.
*/
class ForwardingHid : public HidInterface
{
public:
    explicit ForwardingHid (std::shared_ptr<HidInterface> innerHid) : inner (std::move (innerHid)) {}

    int init() override { return inner->init(); }
    int exit() override { return inner->exit(); }
    std::vector<HidDeviceInfo> enumerate (uint16_t v, uint16_t p) override { return inner->enumerate (v, p); }
    HidHandle open (uint16_t v, uint16_t p) override { return inner->open (v, p); }
    int write (HidHandle d, const uint8_t* data, size_t n) override { return inner->write (d, data, n); }
    int readTimeout (HidHandle d, uint8_t* data, size_t n, int ms) override { return inner->readTimeout (d, data, n, ms); }
    std::wstring error (HidHandle d) override { return inner->error (d); }
    void close (HidHandle d) override { inner->close (d); }
    double millisecondCounter() override { return inner->millisecondCounter(); }

protected:
    std::shared_ptr<HidInterface> inner;
};
