#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Parameters_t.h"
#include "presets/DropPastBox.h"
#include "presets/LibrarySync.h"

#include <functional>
#include <memory>
#include <vector>

class QZ_theme;
class QZ_exportPreset;
class PresetLibrary;

// The external preset library beside the window: a sortable table of the
// library's preset files (number, title, author, edit and delete), the panel
// buttons Add, Reload, hide and open-folder, and the drop target for presets
// dragged from the on-pedal list or from the desktop. Selecting a row loads
// its file into the shared record; the folder work is PresetLibrary's.
class QZ_localPreset : public juce::Component,
                       public juce::ValueTree::Listener,
                       public juce::TableListBoxModel,
                       public juce::Button::Listener,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget
{
public:
    static constexpr const char* chooserTitle = "Browse Preset File (.json)";
    // What the panel asks of the world: message boxes, the delete question's
    // modal loop, the file chooser and the system's folder browser. Empty
    // functions get the program's own behaviour; tests answer them.
    struct Seams
    {
        // An asynchronous box with one "OK" button; returns at once.
        std::function<void (const juce::String& title, const juce::String& text)> messageBox;
        // Runs the delete question modally: 1 "Delete", 0 "Archive" (or Escape).
        std::function<int (juce::AlertWindow& alert)> runDeleteQuestion;
        // Runs Add's question before a library file is replaced: 1 "OK", 0 "Cancel" (or Escape).
        std::function<int (juce::AlertWindow& alert)> runOverwriteQuestion;
        // The chosen files' paths; empty when the dialog was cancelled.
        std::function<juce::StringArray (juce::FileChooser& chooser)> chooseFiles;
        std::function<bool (const juce::File& folder)> openFolder;
    };

    QZ_localPreset (juce::ValueTree tree, Parameters_t& params, PresetLibrary& library, Seams seams = {});
    ~QZ_localPreset() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    void sortOrderChanged (int column, bool forwards) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;
    void inputAttemptWhenModal() override;

    // 1: the index and the rows (in index order); 0: the index only.
    void syncPresetList (int refreshRows);
    // The file a displayed row stands for; an invalid File outside the rows.
    juce::File getPresetFileForRow (int row) const;

    // The row actions (also reached through buttonClicked).
    void deleteOrArchiveRow (int row);
    void openEditPopup (int row);
    void modifyAction();
    void cancelAction();
    void addPresetFiles();
    void reloadRows();
    void hidePanel();
    void openPresetFolder();
    // Add's question before library files are replaced (also asked for a
    // drop): true for "OK", false for "Cancel" or Escape.
    bool mayReplace (const juce::String& question);

    std::unique_ptr<QZ_theme> panelTheme, tableTheme, dialogTheme;
    std::function<void()> onPresetSelected;
    std::function<void()> onToggleExternalPanel;
    std::function<void()> onItemDropped;
    std::function<void()> onFilesDropped;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::Viewport> viewport;
    bool dragHover = false;
    juce::StringArray lastDroppedFiles;
    juce::StringArray droppedFiles;
    juce::String lastDropMessage;
    // the on-pedal preset of the last drag dropped here (its row's index), -1 when the source named none
    int droppedPreset = -1;
    juce::TableListBox table;
    juce::TextButton addButton, reloadButton, hideButton, folderButton;
    Parameters_t& params;
    juce::ValueTree tree;
    std::vector<LibraryRow> rows;
    std::unique_ptr<juce::AlertWindow> editPopup;
    std::unique_ptr<QZ_exportPreset> editForm;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // set only while the rows are reloaded: the table's own selection
    // reports meanwhile load nothing
    bool skipNextSelection = false;
    int editRow = -1;
    // the file the open edit popup acts on, taken when it opened
    juce::File editFile;
    // what the library's last synchronisation could not do (the index not
    // written, the folder not listed), shown on a line under the table; empty
    // when all went well
    juce::String problemLine;
    juce::Rectangle<int> problemArea() const;
    // problemLine as it is shown: in lines no wider than width
    juce::StringArray problemLines (int width) const;

private:
    void showRemovedMessage();
    /** A file drag over the panel while a box is open comes to the panel. */
    DropPastBox dropPastBox { *this };
    /** A selected row's file is gone: the rows reloaded, none selected, the box shown. */
    void forgetVanishedRow();
    /** The mouse press under way (the desktop's count of presses), -1 when no button is down. */
    static int pressUnderWay();
    /** The press whose selection of a row told the user that its file could not be loaded. */
    struct Press { int press = -1, row = -1; };
    Press toldPress;
    void takeLibraryRows();
    PresetLibrary& library;
    Seams seams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_localPreset)
};
