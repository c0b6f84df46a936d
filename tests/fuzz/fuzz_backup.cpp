// Any bytes as a backup file: the reader either refuses them or copies exactly
// the 9216 bytes after the magic, and never reads or writes outside its buffers.
#include "link/BackupFile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bank (BackupFile::bankSize, 0xA5);
    const auto status = BackupFile::parse (data, size, bank.data());

    const bool whole = size >= BackupFile::fileSize && std::memcmp (data, BackupFile::magic, BackupFile::magicSize) == 0;
    if ((status == BackupFile::ReadStatus::ok) != whole)
        std::abort();
    if (status == BackupFile::ReadStatus::ok && std::memcmp (bank.data(), data + BackupFile::magicSize, bank.size()) != 0)
        std::abort();
    if (status != BackupFile::ReadStatus::ok && bank != std::vector<uint8_t> (BackupFile::bankSize, 0xA5))
        std::abort();
    return 0;
}
