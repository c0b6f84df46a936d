#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QZ_theme;

// The batch form: an author field, one toggle for each of the pedal's 96
// presets, "Select All", "Deselect All", "Export" and "Cancel". The selection
// and the author last as long as the form.
class QZ_exportAllPreset : public juce::Component,
                           public juce::Label::Listener,
                           public juce::Button::Listener
{
public:
    QZ_exportAllPreset();
    ~QZ_exportAllPreset() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;

    static juce::File getDefaultAuthorFile();
    bool isSelected (int presetIndex) const;

    std::unique_ptr<QZ_theme> theme12, theme5, theme7;
    std::function<void()> onSelectionChanged;
    std::unique_ptr<juce::Label> authorField;
    uint32_t selectionMask[3] = { 0x00000FFF, 0, 0 };
    std::unique_ptr<juce::TextButton> exportButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::function<void()> onExport;
    std::function<void()> onCancel;
    juce::String defaultAuthor;
    std::vector<std::unique_ptr<juce::TextButton>> presetToggles;
    std::unique_ptr<juce::TextButton> selectAllButton;
    std::unique_ptr<juce::TextButton> deselectAllButton;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    std::unique_ptr<juce::AttributedString> bubbleText;

private:
    juce::Colour fillColour() const;
    void selectionChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_exportAllPreset)
};
