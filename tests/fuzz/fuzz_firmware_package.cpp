// Any bytes as a firmware package: the reader refuses them or returns a header
// whose sizes all lie inside the bytes and inside the limits the update needs,
// and never reads outside the buffer.
#include "link/FirmwarePackage.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    MemoryPackageBytes bytes (data, size);
    const auto result = FirmwarePackage::parse (bytes);

    const bool magic = FirmwarePackage::hasMagic (bytes);
    if ((result.status == FirmwarePackage::Status::wrongMagic) == magic)
        std::abort();

    if (result.status != FirmwarePackage::Status::ok)
        return 0;

    const auto& h = result.header;
    if (h.impliedSize() > size || h.phase2Length == 0 || h.phase2Length > 65535u * 64u)
        std::abort();
    if (h.sectionUnits0 > 127 || h.sectionUnits1 > 127 || h.sectionUnits0 < 0 || h.sectionUnits1 < 0)
        std::abort();
    if (h.imageStart + h.phase1Bytes() + 4 != h.phase2Start || h.releaseNotes.size() > size)
        std::abort();
    if (h.versionText != FirmwarePackage::versionText (h.version, h.patch) || h.versionText.size() > 18)
        std::abort();
    return 0;
}
