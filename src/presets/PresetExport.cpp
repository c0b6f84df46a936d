/*
 * Makes preset files out of pedal records, one by one or as a batch over 96 presets, and words the
 * outcome for the user and the log. Both routes write through savePresetFile; the batch calls it
 * from inside PresetImport::replaceKeepingOld, which deals with the library's older file first.
 * runBatch sorts each selected preset into the counters of one BatchResult, and the message
 * functions build their sentences from those counters without touching the disk. The causes of
 * failed writes travel as errno values until FileFailure turns them into words.
 */
#include "presets/PresetExport.h"

#include "presets/AtomicFile.h"
#include "presets/FileFailure.h"
#include "presets/LibraryLock.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <set>

namespace PresetExport
{
    WriteResult savePresetFile (const Parameters_t& record, const fs::path& file, const std::string& author,
                                Mode mode, const std::function<bool()>& askOverwrite, LibraryLock* lock)
    {
        std::error_code ec;
        // An empty askOverwrite means replace without asking. exists() with an error code gives
        // false when the path can't be examined, so no question is asked then either.
        if (mode == Mode::single && fs::exists (file, ec) && askOverwrite && ! askOverwrite())
            return WriteResult::cancelled;

        // The bytes are built before the lock is taken, so other holders wait for the write alone.
        const auto bytes = PresetFile::writtenForm (record, author);
        std::unique_lock<std::mutex> held;
        // runBatch passes no lock because it already holds the library's: a std::mutex must not be
        // locked twice by the same thread.
        if (lock != nullptr)
            held = lock->hold();
        return AtomicFile::write (file, bytes) ? WriteResult::written : WriteResult::failed;
    }

    std::string batchFileName (const uint8_t* titleBytes14, const std::string& author,
                               const std::function<bool (const std::string&)>& takenInThisBatch)
    {
        // The length limit is applied after sanitising, so it counts the characters that will
        // stand in the file name.
        const auto title = Utf8Text::first (PresetNames::sanitise (PresetNames::batchTitle (titleBytes14)),
                                            PresetNames::titleLength);
        // the author as the library's synchronisation names the file, so that a
        // re-export replaces its own files instead of adding new ones
        const auto trimmed = PresetNames::trim (author);
        auto name = PresetNames::fileName (title, trimmed.empty() ? PresetNames::unknownAuthor : trimmed);
        // The cut of five characters relies on fileName ending its result in ".json". With
        // "X.json" taken the loop tries "X (2).json", then "X (3).json"; each try starts from the
        // stem, so the numbers don't pile up.
        const auto stem = name.substr (0, name.size() - 5);   // less ".json"
        for (int n = 2; takenInThisBatch && takenInThisBatch (name); ++n)
            name = stem + " (" + std::to_string (n) + ").json";
        return name;
    }

    std::string singleFileName (const std::string& title, const std::string& author)
    {
        const auto checkedTitle = Utf8Text::first (PresetNames::sanitise (title), PresetNames::titleLength);
        return PresetNames::fileName (checkedTitle, author);
    }

    std::string singleFailureText (const fs::path& file, int error)
    {
        std::error_code ec;
        // Looked up after the failed write, so the sentence about the kept file describes what is
        // on disk at that moment.
        const bool kept = fs::is_regular_file (file, ec);
        return "Preset export failed: the file \"" + file.filename().string() + "\" could not be written: "
             + FileFailure::reason (error, { file.parent_path() }) + "."
             + (kept ? " The existing file of that name was kept." : "");
    }

    void setTitleBytes (Parameters_t& record, const std::string& title)
    {
        const auto chars = Utf8Text::split (title);
        // Each title byte is assigned, so nothing of a longer earlier title stays behind. A
        // character such as U+20AC is stored as 0xAC.
        for (size_t i = 0; i < PresetNames::titleLength; ++i)
            record.title_char[i] = i < chars.size() ? (uint8_t) (chars[i].code & 0xFF) : 0;
    }

    BatchResult runBatch (const BatchInput& input, const std::function<int (int, uint8_t*)>& readPreset,
                          const std::function<void (double)>& progress)
    {
        BatchResult result;
        // Preset k is bit k % 32 of word k / 32: preset 70 is bit 6 of mask[2]. The total is
        // counted in a pass of its own because progress divides by it from the first preset on.
        for (int k = 0; k < 96; ++k)
            if ((input.mask[k / 32] >> (k % 32)) & 1u)
                ++result.selected;

        std::set<std::string> names;   // the names this batch has taken
        int done = 0;
        for (int k = 0; k < 96; ++k)
        {
            if (((input.mask[k / 32] >> (k % 32)) & 1u) == 0)
                continue;
            // Counted before the read, so a preset that fails still moves the progress on and the
            // last call reports 1.0.
            ++done;
            if (progress)
                progress ((double) done / (double) result.selected);

            // A fresh zeroed record for each preset: nothing from the one before can leak into
            // this file.
            Parameters_t record {};
            if (readPreset (k, reinterpret_cast<uint8_t*> (&record)) != 0)
            {
                // Each failure raises failed and exactly one of notConnected, unread and
                // unwritten, so failed stays their sum.
                ++result.failed;
                ++(input.pedalConnected && ! input.pedalConnected() ? result.notConnected : result.unread);
                continue;
            }

            std::error_code ec;
            fs::create_directories (input.library, ec);
            const auto name = batchFileName (record.title_char, input.author,
                                             [&] (const std::string& n) { return names.count (n) > 0; });
            // The name counts as taken even if the write below fails; a later preset of the same
            // title gets a number either way.
            names.insert (name);
            const auto file = input.library / name;
            const auto archived = input.library / "archived";
            fs::path keptAs;
            bool written;
            int error = 0;
            {
                // One hold spans both the keeping of the old file and the write of the new one, so
                // no other holder of the lock gets in between. The block ends it before the next
                // slow pedal read.
                std::unique_lock<std::mutex> held;
                if (input.lock != nullptr)
                    held = input.lock->hold();
                // the library's file of that name goes into the archived folder before it is replaced
                written = PresetImport::replaceKeepingOld (
                    file, archived,
                    [&] { return savePresetFile (record, file, input.author, Mode::batch, nullptr) == WriteResult::written; },
                    keptAs, error);
            }
            if (written)
            {
                ++result.exported;
                // An empty keptAs means that no old version was set aside, so there is nothing to
                // report as replaced.
                if (! keptAs.empty())
                    result.replaced.push_back ({ file, keptAs });
                continue;
            }
            ++result.failed;
            // The post-increment lets just the first failed write set the cause; later ones are
            // only counted.
            if (result.unwritten++ == 0)
                result.writeFailure = FileFailure::reason (error, { PresetImport::failedFolder (file, archived, keptAs, input.library),
                                                                    input.library });
        }
        return result;
    }

    const char* const notConnectedCause = "no pedal is connected";
    const char* const unreadCause = "the pedal did not answer correctly. Check the USB connection";

    Dragged draggedPreset (int dragged, int current, const std::function<int (int, uint8_t*)>& readPreset,
                           const std::function<bool()>& pedalConnected)
    {
        Dragged result;
        if (dragged < 0 || dragged >= 96 || dragged == current)
            return result;
        Parameters_t record {};
        if (readPreset (dragged, reinterpret_cast<uint8_t*> (&record)) == 0)
        {
            result.record = record;
            return result;
        }
        // Three letters to each number: index 7 gives 7 / 3 + 1 = 3 and "ABC"[1], so "3 - B". The
        // range check above keeps the names between "1 - A" and "32 - C".
        const auto name = std::to_string (dragged / 3 + 1) + " - " + "ABC"[dragged % 3];
        result.failure = "Preset " + name + " could not be read: "
                       + (pedalConnected && ! pedalConnected() ? notConnectedCause : unreadCause) + ".";
        return result;
    }

    namespace
    {
        // " 2 were not read: <cause>." and the like for each kind of failure
        std::string failureDetails (const BatchResult& result)
        {
            auto count = [] (int n) { return std::to_string (n) + (n == 1 ? " was" : " were"); };
            // Each sentence brings its own leading space, so the result can be appended to a
            // finished sentence and is empty when nothing failed.
            std::string text;
            if (result.notConnected > 0)
                text += " " + count (result.notConnected) + " not read: " + notConnectedCause + ".";
            if (result.unread > 0)
                text += " " + count (result.unread) + " not read: " + unreadCause + ".";
            if (result.unwritten > 0)
                text += " " + count (result.unwritten) + " not written: " + result.writeFailure + ".";
            return text;
        }

        // " 2 library files of the same names were replaced; the old ones were kept in "<archived>"." (the
        // folder named for the log, library given; the box says "the archived folder")
        std::string replacedDetails (const BatchResult& result, const fs::path* library)
        {
            const auto n = result.replaced.size();
            if (n == 0)
                return {};
            const auto where = library != nullptr ? "\"" + (*library / "archived").string() + "\"" : std::string ("the archived folder");
            if (n == 1)
                return " The library file \"" + result.replaced[0].file.filename().string()
                     + "\" was replaced; its old version was kept in " + where + " as \""
                     + result.replaced[0].keptAs.filename().string() + "\".";
            return " " + std::to_string (n) + " library files of the same names were replaced; the old versions were kept in "
                 + where + ".";
        }
    }

    std::string endMessage (const BatchResult& result)
    {
        // A batch with no preset selected also ends here, with 0 presets written.
        if (result.failed == 0)
            return "Preset export successful. " + std::to_string (result.exported)
                 + (result.exported == 1 ? " preset was written." : " presets were written.") + replacedDetails (result, nullptr);
        return "Preset export finished with errors: " + std::to_string (result.exported) + " of "
             + std::to_string (result.selected) + " presets exported, " + std::to_string (result.failed)
             + " failed." + failureDetails (result) + replacedDetails (result, nullptr);
    }

    std::string singleLogText (WriteResult result, const fs::path& file, int error)
    {
        switch (result)
        {
            case WriteResult::written:   return "Preset exported to \"" + file.string() + "\".";
            case WriteResult::cancelled: return "Preset export cancelled: the file \"" + file.string() + "\" was kept.";
            // Leaves the switch for the failure text below, the one case that uses error.
            case WriteResult::failed:    break;
        }
        return singleFailureText (file, error);
    }

    std::string batchLogText (const BatchResult& result, const fs::path& library)
    {
        return "Batch export: " + std::to_string (result.exported) + " of " + std::to_string (result.selected)
             + (result.selected == 1 ? " preset" : " presets") + " written to \"" + library.string() + "\"."
             + failureDetails (result) + replacedDetails (result, &library);
    }
}
