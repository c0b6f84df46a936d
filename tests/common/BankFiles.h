// Files as bytes, and the bank images the bank tests write and compare.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testfiles
{
inline std::vector<uint8_t> fileBytes (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::vector<uint8_t> (std::istreambuf_iterator<char> (in), {});
}

inline void writeBytes (const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write ((const char*) bytes.data(), (std::streamsize) bytes.size());
}

// A bank that differs from the simulated pedal's own in every preset.
inline std::vector<uint8_t> otherBank()
{
    std::vector<uint8_t> bank (9216);
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = (uint8_t) (255 - (i * 13 + i / 96) % 251);
    return bank;
}

// A backup file's bytes: its tag, then the bank.
inline std::vector<uint8_t> backupOf (const std::vector<uint8_t>& bank)
{
    std::vector<uint8_t> bytes ({ 'A', 'M', 'T', 'N', '_', 'B', 'A', 'C', 'K', 'U', 'P' });
    bytes.insert (bytes.end(), bank.begin(), bank.end());
    return bytes;
}

// The backup tests' clock: 3 May 2026, 09:05 and the given second.
inline std::tm mayThirdAt0905 (int second)
{
    std::tm t {};
    t.tm_mday = 3;
    t.tm_mon = 4;
    t.tm_year = 126;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = second;
    return t;
}
} // namespace testfiles
