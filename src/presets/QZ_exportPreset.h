#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class QZ_theme;

// The single-preset form: a title and an author field, an "i" button, the
// action button ("Export" in export mode, "Modify" in modify mode) and
// "Cancel". It only gathers and checks the texts; its owner shows it in an
// alert window and reads the fields in onAction.
class QZ_exportPreset : public juce::Component,
                        public juce::Label::Listener,
                        public juce::Button::Listener
{
public:
    QZ_exportPreset (bool exportMode, bool modifyMode);
    ~QZ_exportPreset() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;

    // Puts a proposed title into titleField: forbidden characters replaced
    // (with the bubble), cut to 14 characters (silently).
    void validateExportTitle (const juce::String& title);

    static juce::File getDefaultAuthorFile();

    std::unique_ptr<QZ_theme> theme12, theme5, theme7;
    std::function<void()> spareCallback;
    std::unique_ptr<juce::Label> titleField;
    std::unique_ptr<juce::Label> authorField;
    bool exportMode;
    bool modifyMode;
    juce::String defaultAuthor;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    std::unique_ptr<juce::AttributedString> bubbleText;
    std::function<void()> onAction;
    std::function<void()> onCancel;
    std::unique_ptr<juce::TextButton> infoButton;
    std::unique_ptr<juce::TextButton> actionButton;
    std::unique_ptr<juce::TextButton> cancelButton;

private:
    void showBubble (const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_exportPreset)
};
