#pragma once

// Writes firmware packages (.fdt) of any section sizes for the tests: each
// image filled with its own pattern, so a misplaced byte shows.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct FirmwarePackageBuilder
{
    std::string magicLine = "QUENBRIDGE_AURELMONTANE firmware package\n";
    uint8_t version = 0x16;
    uint8_t patch = 0x02;
    std::string countLine;                       // empty: the number of notes and "\n"
    std::vector<std::string> notes { "Faster tap tempo.\n", "Fixes the looper.\n" };
    uint8_t s0 = 1, s1 = 1;
    uint32_t phase2Length = 960;
    std::vector<uint8_t> trailing;               // bytes after the phase-2 image

    /** The ten phase-1 images in file order: A, B, C, D, E, F, G, H, I, J. */
    std::vector<std::vector<uint8_t>> images() const
    {
        const size_t sizes[] = { s0 * 8192u, s1 * 8192u, s0 * 8192u, s1 * 8192u, 49152, 49152, 16384, 16384, 8192, 8192 };
        std::vector<std::vector<uint8_t>> out;
        for (int k = 0; k < 10; ++k)
            out.push_back (pattern (sizes[k], k + 1));
        return out;
    }

    std::vector<uint8_t> phase2() const { return pattern (phase2Length, 77); }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> b (magicLine.begin(), magicLine.end());
        b.push_back (version);
        b.push_back (patch);
        const auto count = countLine.empty() ? std::to_string (notes.size()) + "\n" : countLine;
        b.insert (b.end(), count.begin(), count.end());
        for (const auto& n : notes)
            b.insert (b.end(), n.begin(), n.end());
        b.push_back (s0);
        b.push_back (s1);
        for (const auto& image : images())
            b.insert (b.end(), image.begin(), image.end());
        for (int k = 0; k < 4; ++k)
            b.push_back ((uint8_t) (phase2Length >> (8 * k)));
        const auto p2 = phase2();
        b.insert (b.end(), p2.begin(), p2.end());
        b.insert (b.end(), trailing.begin(), trailing.end());
        return b;
    }

    /** The offset of the phase-2 image. */
    size_t phase2Start() const { return bytes().size() - phase2Length - trailing.size(); }

    void write (const std::string& path, size_t cutTo = SIZE_MAX) const
    {
        auto b = bytes();
        if (cutTo < b.size())
            b.resize (cutTo);
        std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (b.data()), (std::streamsize) b.size());
    }

    static std::vector<uint8_t> pattern (size_t n, int salt)
    {
        std::vector<uint8_t> v (n);
        uint32_t x = 0x9E3779B9u * (uint32_t) salt + 1;
        for (size_t i = 0; i < n; ++i)
        {
            x ^= x << 13; x ^= x >> 17; x ^= x << 5;
            v[i] = (uint8_t) x;
        }
        return v;
    }
};
