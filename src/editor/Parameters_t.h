#pragma once

#include <cstddef>
#include <cstdint>

// One preset of the pedal, in the pedal's own byte layout: 96 bytes, multi-byte
// fields little-endian. It is at the same time a slot of the pedal's preset
// memory, an element of a bank image and the editor's working copy of the
// current patch. Plain data: the operations that several panels apply to it are
// in PresetRecord.h.
//
// The fields are named after their keys in the preset files. DSP-X owns the
// 20-byte engine block at 12..31, DSP-Y the same layout at 32..51.
//
// The record is packed, so that it can lie in a byte buffer at any address
// (a bank image, a backup file after its magic): read and write its 16- and
// 32-bit fields by value (p.Tdly_X = t), never through a reference or pointer.

#if ! defined (__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
 #error "Parameters_t maps the pedal's little-endian record directly onto memory"
#endif

#pragma pack(push, 1)
struct Parameters_t
{
    uint32_t switches_A;            // 0: per-engine switches, DSP-X bits 0-15, DSP-Y bits 16-31
    uint32_t switches_B;            // 4: eight 4-bit expression assignment targets
    uint32_t switches_C;            // 8: preset-wide switches

    uint16_t Tdly_X;                // 12: delay time in ms, 30..2500
    uint16_t Trvb_X;                // 14: pre-delay in ms, 0..200
    uint8_t  reserved_X[2];         // 16: not interpreted, carried as read
    uint8_t  Wet_X;                 // 18
    uint8_t  Dry_X;                 // 19
    uint8_t  Param1_X, Param2_X, Param3_X, Param4_X,
             Param5_X, Param6_X, Param7_X, Param8_X;   // 20..27
    uint8_t  Attack_X;              // 28: 0..58
    uint8_t  Release_X;             // 29: 0..52
    uint8_t  Threshold_X;           // 30: 0..68
    uint8_t  Intensity_X;           // 31: 0..100

    uint16_t Tdly_Y;                // 32
    uint16_t Trvb_Y;                // 34
    uint8_t  reserved_Y[2];         // 36
    uint8_t  Wet_Y;                 // 38
    uint8_t  Dry_Y;                 // 39
    uint8_t  Param1_Y, Param2_Y, Param3_Y, Param4_Y,
             Param5_Y, Param6_Y, Param7_Y, Param8_Y;   // 40..47
    uint8_t  Attack_Y;              // 48
    uint8_t  Release_Y;             // 49
    uint8_t  Threshold_Y;           // 50
    uint8_t  Intensity_Y;           // 51

    uint8_t  XoverFreq;             // 52: index 0..90 into FrequencyXovLUT, never a frequency
    uint8_t  inputPad;              // 53: 0..9 = 0 dB .. -9 dB
    uint8_t  reserved_54[10];       // 54: not interpreted, carried as read
    uint8_t  expressionHeelToe[16]; // 64: assignment k: heel at 2k, toe at 2k + 1
    uint8_t  algoId_X;              // 80
    uint8_t  algoId_Y;              // 81
    uint8_t  title_char[14];        // 82: title_char1 .. title_char14, one byte per character, no terminator
};
#pragma pack(pop)

// The 96 presets of the pedal in preset order: index = (bank - 1) * 3 + patch,
// patch A 0, B 1, C 2. The payload of backups and of the factory image.
struct PresetBank_t
{
    static constexpr int numPresets = 96;
    Parameters_t presets[numPresets];
};

static_assert (sizeof (Parameters_t) == 96, "the pedal's preset record is 96 bytes");
static_assert (sizeof (PresetBank_t) == 9216, "a bank image is 96 records of 96 bytes");
static_assert (alignof (Parameters_t) == 1, "the record is a packed byte layout");
