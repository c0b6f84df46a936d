#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's file chooser (the framework's own chooser box, as the
// framework shows it where the desktop has no chooser program of its own),
// run as a modal dialog placed and focused as the program's other dialogs are.
//
// The window's close button (Alt+F4 under a window manager, a close request
// without one) ends it as its "Cancel" does; the framework's box ignores it and
// stayed on the screen with the main window blocked. Where several files may
// be chosen, the file name field takes a typed name as where one file is
// chosen; the framework's box makes it read-only there.
//
// It is driven from the keyboard alone: it opens with the focus in the file
// field, Tab goes on to the list, the folder box, the folder-up button,
// "Cancel" and the action button, a ring shows which has the focus; Down and Up
// in the field go on into the list; Return on a typed path of a file chooses
// it at once, and on a name or path of no file or of a file of another kind
// says so in a box over it (the chooser stays, the keyboard back in its
// field once the box ends); Escape cancels. It is drawn with the dialogs' frame.
class FileChooserWindow
{
public:
    // The files chosen to open: one, or with `several` any number; none when
    // the chooser was cancelled. `pattern` is the file pattern ("*.json").
    static juce::Array<juce::File> open (const juce::String& title, const juce::String& pattern, bool several);

    // The chooser's controls in the keyboard's order, found in its shown box
    // (null where one is missing): the file field, the list, the folder box,
    // the folder-up button, "Cancel" and the action button.
    struct Controls
    {
        explicit Controls (juce::Component& box);
        juce::FileBrowserComponent* browser;
        juce::TextEditor* field;
        juce::ListBox* list;
        juce::ComboBox* folders;
        juce::Button* up;
        juce::TextButton* cancel;
        juce::TextButton* action;
    };

    // Plain rule: the files the chooser stands for when its OK is pressed.
    // The name field shows the list's selection ("a.json, b.json") until the
    // user types over it: then the typed name (in `folder`, or a full path).
    static juce::Array<juce::File> chosen (const juce::File& folder, const juce::String& typed,
                                           const juce::Array<juce::File>& selected);

    // Plain rule: why a typed name cannot be chosen, as the chooser says it
    // when Return leaves it open: no file there, or a file the pattern
    // ("*.json") does not take. Empty for a folder or a file it takes.
    static juce::String refusal (const juce::File& file, const juce::String& pattern);
};
