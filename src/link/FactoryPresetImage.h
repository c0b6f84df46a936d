#pragma once

#include <cstdint>

/**
    The factory preset bank that the factory reset writes over the pedal's 96
    presets: 9216 bytes in the layout of PresetBank_t (96 records of 96 bytes,
    index = (bank - 1) * 3 + patch). Banks 1 to 8 hold the named factory
    presets, banks 9 to 32 the empty preset titled "Empty 9A" .. "Empty 32C".

    The image is built once from the readable table in FactoryPresetImage.cpp.
*/
constexpr int factoryPresetImageSize = 9216;

/** The read-only image; size is set to 9216. */
const uint8_t* factoryPresetImage (int& size);
