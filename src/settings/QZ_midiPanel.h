#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "settings/MidiCCMap_t.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QZ_theme;

// The MIDI CC mapping: the 79 mappable functions on seven pages, one editable
// CC number each. An edit that takes a number another function uses swaps the
// two; "Reset to default" restores the factory map. The owner fills the map
// from the pedal and listens to "Save config" and "Cancel".
class QZ_midiPanel : public juce::Component
{
public:
    QZ_midiPanel();
    ~QZ_midiPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows page 0..6 ("Algorithms" .. "Controls-2").
    void showPage (int page);
    void hideAllRows();

    // Fills the map as read from the pedal (all 128 bytes) and shows each
    // function's number as it stands, without running the edit rule.
    void setMap (const MidiCCMap_t& mapRead);

    // The edit rule for function i's box after its text changed.
    void applyEdit (int function);

    // "Reset to default" once confirmed: every function i gets CC number i.
    void resetToFactory();

    // The buttons' confirmation and the swap message; the defaults run the real dialogs.
    std::function<bool()> confirmFactoryReset;
    std::function<void (const juce::String& title, const juce::String& text)> showMessage;

    int getCurrentPage() const { return currentPage; }
    juce::Label& box (int function) const { return *boxes[(size_t) function]; }

    static juce::String swapMessage (int partner);

    std::unique_ptr<QZ_theme> theme;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> resetButton;
    std::array<std::unique_ptr<juce::TextButton>, 7> pageButtons;

    MidiCCMap_t map;

    static constexpr int normalState = 23;
    static constexpr int resetState = 22;
    static constexpr int defaultWidth = 700;
    static constexpr int defaultHeight = 550;

private:
    std::vector<std::unique_ptr<juce::Label>> boxes;
    int editState = normalState;
    int currentPage = 0;
    int rowHeight = 22;

    void askFactoryReset();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_midiPanel)
};
