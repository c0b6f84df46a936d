#pragma once

#include "editor/Parameters_t.h"
#include "presets/PresetImport.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class LibraryLock;

// Writing preset files for the exports, and the batch job's work. Plain code:
// the pedal read, the overwrite question and the progress are handed in.
namespace PresetExport
{
    namespace fs = std::filesystem;

    enum class Mode { single, batch };
    enum class WriteResult { written, cancelled, failed };

    // Writes the file's written form through a temporary file that then takes
    // the target's place: a failed write keeps the old file (errno tells why).
    // In single mode an existing file is replaced only when askOverwrite() says
    // yes. lock, when given, is held for the write (not for the question).
    WriteResult savePresetFile (const Parameters_t& record, const fs::path& file, const std::string& author,
                                Mode mode, const std::function<bool()>& askOverwrite, LibraryLock* lock = nullptr);

    // The single export's file name: title padded to 14 + author + ".json",
    // both made fit for a file name.
    std::string singleFileName (const std::string& title, const std::string& author);

    // What the single export says when file could not be written (error: the
    // errno of the failed write): the cause, and that the existing file of
    // that name was kept only when there is one.
    std::string singleFailureText (const fs::path& file, int error);

    // The record's title bytes from a title: the low 8 bits of each character's
    // code for the first 14 characters, 0 after the title.
    void setTitleBytes (Parameters_t& record, const std::string& title);

    struct BatchResult
    {
        int selected = 0;
        int exported = 0;
        int failed = 0;          // presets that could not be read or written:
        int notConnected = 0;    //   not read, no pedal connected
        int unread = 0;          //   not read from the connected pedal
        int unwritten = 0;       //   read, but their file could not be written
        std::string writeFailure;   // the cause of the first file not written
        // library files of the same name that were replaced, and where their old bytes were kept
        std::vector<PresetImport::Replaced> replaced;
    };

    struct BatchInput
    {
        uint32_t mask[3] = { 0, 0, 0 };
        std::string author;
        fs::path library;
        LibraryLock* lock = nullptr;   // held for each file written
        // asked after a failed read: whether a pedal is connected (empty: taken as yes)
        std::function<bool()> pedalConnected;
    };

    // A batch file's name: the batch title and the author as the library's
    // synchronisation names the file (trimmed, "Unknown Author" when blank); a name that an
    // earlier preset of the same batch took gets " (2)", " (3)", ... before
    // ".json", so that no preset of the batch replaces another's file.
    std::string batchFileName (const uint8_t* titleBytes14, const std::string& author,
                               const std::function<bool (const std::string&)>& takenInThisBatch);

    // The batch job: every selected preset read (0 = success) and written in
    // batch mode; progress(done / selected) after each preset tried. A library
    // file of the same name is replaced unasked, after a copy of it was kept in
    // the library's archived folder (as Add and a drop keep it); when that copy
    // cannot be made, the file is kept and the preset counts as not written.
    BatchResult runBatch (const BatchInput& input, const std::function<int (int, uint8_t*)>& readPreset,
                          const std::function<void (double)>& progress);

    // "Preset export successful." and how many presets were written when
    // nothing failed, else the counts and why they failed.
    std::string endMessage (const BatchResult& result);

    // The log's words after an export: what was written and where, or why not.
    // error: the errno of a failed write.
    std::string singleLogText (WriteResult result, const fs::path& file, int error);
    std::string batchLogText (const BatchResult& result, const fs::path& library);

    // Why a preset was not read from the pedal, as the export texts say it.
    extern const char* const notConnectedCause;   // "no pedal is connected"
    extern const char* const unreadCause;         // "the pedal did not answer correctly. Check the USB connection"

    // A preset of the on-pedal list dragged onto the library: what its export
    // writes. The current preset (and a drag that names no preset) exports the
    // edit copy as it stands (record empty); any other preset is read from the
    // pedal as the batch export reads it (record). A read that fails gives the
    // failure text instead ("Preset 1 - B could not be read: <cause>.").
    struct Dragged
    {
        std::optional<Parameters_t> record;
        std::string failure;
    };
    Dragged draggedPreset (int dragged, int current, const std::function<int (int, uint8_t*)>& readPreset,
                           const std::function<bool()>& pedalConnected);
}
