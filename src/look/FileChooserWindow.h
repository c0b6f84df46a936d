#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's file chooser (the framework's own chooser box, as the
// framework shows it where the desktop has no chooser program of its own),
// run as a modal dialog placed and focused as the program's other dialogs are.
//
// The window's close button (Alt+F4 under a window manager) ends it as its
// "Cancel" does; the framework's box ignores it and stayed on the screen with
// the main window blocked. Where several files may be chosen, the file name
// field takes a typed name as where one file is chosen; the framework's box
// makes it read-only there.
class FileChooserWindow
{
public:
    // The files chosen to open: one, or with `several` any number; none when
    // the chooser was cancelled. `pattern` is the file pattern ("*.json").
    static juce::Array<juce::File> open (const juce::String& title, const juce::String& pattern, bool several);

    // Plain rule: the files the chooser stands for when its OK is pressed.
    // The name field shows the list's selection ("a.json, b.json") until the
    // user types over it: then the typed name (in `folder`, or a full path).
    static juce::Array<juce::File> chosen (const juce::File& folder, const juce::String& typed,
                                           const juce::Array<juce::File>& selected);
};
