#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The body of the About window: an "OK" button, and a message that can be
// drawn with up to three words set in bold. The main window never sets the
// message, so the About window's body shows only the button.
class QZ_promptBase : public juce::Component
{
public:
    QZ_promptBase();
    ~QZ_promptBase() override;

    void paint (juce::Graphics& g) override;

    // The message as paint draws it: regular weight at 18, the first
    // occurrence of each non-empty highlight in bold.
    juce::AttributedString buildText() const;

    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::Component> content;   // left empty
    bool displayMessage = false;
    juce::String message;
    std::array<juce::String, 3> highlights;
    juce::AttributedString text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_promptBase)
};
