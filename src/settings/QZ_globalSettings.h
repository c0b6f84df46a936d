#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Parameters_t.h"
#include "settings/GlobalSettings_t.h"

#include <array>
#include <functional>
#include <memory>

class QZ_theme;
class QZ_choice;
class QZ_slider;

// The pedal's global settings on four pages: one control per byte of the
// settings block (children 0..24, byte i = child i), then the four page buttons
// and "Save config", "Cancel", "Reset to default". The panel never talks to the
// pedal: its owner pushes the block read from the pedal in and collects it for
// the write.
class QZ_globalSettings : public juce::Component,
                          public juce::ComboBox::Listener
{
public:
    explicit QZ_globalSettings (Parameters_t& sharedRecord);
    ~QZ_globalSettings() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // Which of the two closing buttons was clicked.
    enum class Send
    {
        save,
        cancel
    };
    // Called by "Save config" and "Cancel", each with its own action.
    std::function<void (Send)> onSend;

    // Pushes a block into the controls: a choice selects the item of the byte's
    // index (none when there is no such item), a slider takes the byte, clamped
    // to its range. The block is kept as read.
    void setSettingsData (const uint8_t* block25, juce::NotificationType notification);

    // Fills the 25 bytes from the controls. A control the user left as the last
    // push set it gives back the byte as read, in range or not.
    void getSettingsData (uint8_t* block25) const;

    // "Reset to default": every control shows the default image.
    void resetToDefault();

    // Shows page 1..4 (the page buttons' action).
    void showPage (int page);
    void hideAllControls();
    void computeLayout();

    int getCurrentPage() const { return currentPage; }
    juce::Component* getSettingsControl (int index) const;
    QZ_choice* getChoice (int index) const;
    QZ_slider* getSlider (int index) const;

    std::unique_ptr<QZ_theme> theme;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> resetButton;
    std::array<std::unique_ptr<juce::TextButton>, 4> pageButtons;

    // the texts shown beside the controls, as drawn (page, row, text)
    struct LabelPlacement
    {
        juce::Rectangle<float> area;
        juce::String text;
    };
    std::vector<LabelPlacement> labelsOfPage (int page) const;

    static constexpr int defaultWidth = 480;
    static constexpr int defaultHeight = 550;

private:
    std::array<std::unique_ptr<QZ_choice>, GlobalSettings_t::size> choices;
    std::unique_ptr<QZ_slider> lcdBrightnessSlider;
    std::unique_ptr<QZ_slider> looperVolumeSlider;

    juce::StringArray auxFunctionList;
    std::function<juce::String (double)> scaleTextFromValue_Looper_Volume;
    std::function<double (const juce::String&)> scaleValueFromText_Looper_Volume;
    std::function<juce::String (double)> scaleTextFromValue_LCD_Brightness;
    std::function<double (const juce::String&)> scaleValueFromText_LCD_Brightness;

    GlobalSettings_t defaultBlock;
    GlobalSettings_t blockAsRead;
    std::array<bool, GlobalSettings_t::size> keepAsRead {};
    Parameters_t& record;
    int currentPage = 1;

    // layout
    juce::Rectangle<float> headingRow, looperHeadingRow, textArea;
    std::array<juce::Rectangle<float>, 11> rows;
    std::array<juce::Rectangle<float>, 3> looperRows;

    juce::Rectangle<float> rowOf (int page, int row) const;
    juce::Rectangle<float> labelCell (juce::Rectangle<float> row) const;
    juce::Rectangle<float> controlCell (juce::Rectangle<float> row) const;
    int controlState (int index) const;
    int themeIndex() const;
    void showAuxBoxesByTheme();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_globalSettings)
};
