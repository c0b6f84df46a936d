#include "presets/PresetExport.h"

#include "presets/AtomicFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/Utf8Text.h"

#include <cstring>

namespace PresetExport
{
    WriteResult savePresetFile (const Parameters_t& record, const fs::path& file, const std::string& author,
                                Mode mode, const std::function<bool()>& askOverwrite)
    {
        std::error_code ec;
        if (mode == Mode::single && fs::exists (file, ec) && askOverwrite && ! askOverwrite())
            return WriteResult::cancelled;

        return AtomicFile::write (file, PresetFile::writtenForm (record, author)) ? WriteResult::written
                                                                                  : WriteResult::failed;
    }

    std::string singleFileName (const std::string& title, const std::string& author)
    {
        const auto checkedTitle = Utf8Text::first (PresetNames::sanitise (title), PresetNames::titleLength);
        return PresetNames::fileName (checkedTitle, author);
    }

    void setTitleBytes (Parameters_t& record, const std::string& title)
    {
        const auto chars = Utf8Text::split (title);
        for (size_t i = 0; i < PresetNames::titleLength; ++i)
            record.title_char[i] = i < chars.size() ? (uint8_t) (chars[i].code & 0xFF) : 0;
    }

    BatchResult runBatch (const BatchInput& input, const std::function<int (int, uint8_t*)>& readPreset,
                          const std::function<void (double)>& progress)
    {
        BatchResult result;
        for (int k = 0; k < 96; ++k)
            if ((input.mask[k / 32] >> (k % 32)) & 1u)
                ++result.selected;

        int done = 0;
        for (int k = 0; k < 96; ++k)
        {
            if (((input.mask[k / 32] >> (k % 32)) & 1u) == 0)
                continue;
            ++done;
            if (progress)
                progress ((double) done / (double) result.selected);

            Parameters_t record {};
            if (readPreset (k, reinterpret_cast<uint8_t*> (&record)) != 0)
            {
                ++result.failed;
                continue;
            }

            std::error_code ec;
            fs::create_directories (input.library, ec);
            const auto name = PresetNames::fileName (Utf8Text::first (PresetNames::sanitise (PresetNames::batchTitle (record.title_char)),
                                                                      PresetNames::titleLength),
                                                     input.author);
            if (savePresetFile (record, input.library / name, input.author, Mode::batch, nullptr) == WriteResult::written)
                ++result.exported;
            else
                ++result.failed;
        }
        return result;
    }

    std::string endMessage (const BatchResult& result)
    {
        if (result.failed == 0)
            return "Preset export successful.";
        return "Preset export finished with errors: " + std::to_string (result.exported) + " of "
               + std::to_string (result.selected) + " presets exported, " + std::to_string (result.failed)
               + " failed.";
    }
}
