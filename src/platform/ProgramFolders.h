#pragma once

#include <juce_core/juce_core.h>

// The one place the program's folders come from. Every path the program
// builds (presets, backups, the external library, downloads, documents it
// writes out) starts here.
//
//   home        HOME, or the system's home folder when HOME is unset, empty
//               or not an absolute path
//   documents   the XDG documents folder (user-dirs.dirs), else home/Documents
//   downloads   the XDG download folder, else home/Downloads
//   root        documents/Quenbridge/DA Ridora
//   presets     root/presets             (also holds the backups)
//   external    presets/external         (the external preset library)
//   listFolder  external/list, listFile external/list/list.json
//   archived    external/archived
//   temporary   a folder of the program's own in the system's temporary
//               folder, private to this user
namespace ProgramFolders
{
    juce::File home();
    juce::File documents();
    juce::File downloads();

    juce::File root();
    juce::File presets();
    juce::File external();
    juce::File listFolder();
    juce::File listFile();
    juce::File archived();

    // TMPDIR (when absolute) or /tmp, and in it da-ridora-<uid>: created with
    // mode 0700 when missing, tightened to 0700 when looser. An invalid File
    // when it cannot be made, or when a link, a file or another user's folder
    // stands in its place.
    juce::File temporary();

    // Makes Quenbridge, Quenbridge/DA Ridora and .../presets below the documents
    // folder, each only when missing, outermost first (mode 0755). A missing
    // documents folder is made only when it is home/Documents and home exists;
    // no other parent is ever made. Failures are ignored; returns whether the
    // presets folder exists afterwards.
    bool createPresetFolders();

    // Makes the downloads folder when missing; returns whether it exists.
    bool ensureDownloads();
}
