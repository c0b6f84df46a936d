#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/Parameters_t.h"
#include "presets/DropPastBox.h"

#include <functional>
#include <memory>
#include <vector>

class QZ_theme;
class QZ_button;

// A row button of the preset list: dragging it carries the preset index. A
// press that turned into a drag is no click: the row stays as it was.
class QZ_dragButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool dragged = false;
};

// The list of the pedal's 96 presets: one button and one title field per
// preset, the write operation with its locations, and the buttons that show
// the external library and the export choices. It never talks to the pedal:
// "presetId" in the shared tree joins it to its owner.
class QZ_preset : public juce::Component,
                  public juce::ValueTree::Listener,
                  public juce::Button::Listener,
                  public juce::Label::Listener,
                  public juce::ComboBox::Listener,
                  public juce::FileDragAndDropTarget
{
public:
    QZ_preset (juce::ValueTree tree, Parameters_t& record);
    ~QZ_preset() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;
    void inputAttemptWhenModal() override;

    // The title of preset "presetId" from the record into its row.
    void refreshCurrentTitle();
    // Brings a row into view (row index - 7 at the top).
    void scrollToPreset (int index);
    // A trailing "*" on a row's button: its preset differs from the pedal's copy.
    void markUnsaved (int index);
    // The row's "*" taken away: the editor shows the preset as the pedal stores it.
    void clearUnsavedMark (int index);
    // Every row's title from a 96-preset bank image (9216 bytes).
    void setTitlesFromBank (const uint8_t* bank);

    std::unique_ptr<QZ_theme> theme;
    std::unique_ptr<juce::TextButton> focusSinkButton;
    std::unique_ptr<QZ_button> externalButton;
    std::unique_ptr<QZ_button> exportButton;
    std::unique_ptr<QZ_button> confirmButton;
    std::unique_ptr<juce::ComboBox> operationBox;
    std::unique_ptr<juce::ComboBox> writeLocationBox;
    std::unique_ptr<juce::ComboBox> sourceBox;
    std::unique_ptr<juce::ComboBox> destinationBox;
    std::vector<std::unique_ptr<QZ_dragButton>> presetButtons;
    std::vector<std::unique_ptr<juce::Label>> presetTitles;
    std::unique_ptr<juce::Component> listContent;
    std::unique_ptr<juce::Viewport> listViewport;

    std::function<void()> onLoadCurrentPreset;
    std::function<void()> onReloadPreset;
    std::function<void()> onToggleExternalPanel;
    std::function<void()> onExport;
    std::function<void()> onFilesDropped;

    bool reloadOnSelect = false;
    juce::ValueTree tree;
    Parameters_t& record;
    int writeIndex = 0;
    int sourceIndex = 0;
    int destinationIndex = 0;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    std::unique_ptr<juce::AttributedString> bubbleText;
    juce::Rectangle<float> confirmBounds;
    bool fileDragHover = false;
    // a file drag over the list while a box is open comes to the list
    DropPastBox dropPastBox { *this };
    juce::StringArray droppedFiles;

private:
    void operationChanged();
    static void showUnsavedMark (juce::Button& row, bool marked);
    bool showsSaveTo() const;
    static void fillLocations (juce::ComboBox& box);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_preset)
};
