#pragma once

#include "link/FirmwarePackage.h"
#include "look/QZ_theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/**
    The page shown while the pedal runs its bootloader: the two ways to a
    package, the installed firmware, the package's version and release notes,
    "Update now" and "Cancel". It keeps the loaded package (its open file and
    header) for the update. The main component handles its buttons.
*/
class QZ_updatePanel : public juce::Component
{
public:
    static constexpr const char* firmwareChooserTitle = "Browse Firmware File (.fdt)";
    /** The rows of the panel for a size (paint, paintOverChildren and resized use the same). */
    struct Layout
    {
        juce::Rectangle<int> titleBand, sentenceRow, notesArea, updateRow, cancelRow;
        juce::Rectangle<int> installedLabel, haveFileButton, downloadButton, orText;
        juce::Rectangle<int> versionTab; // bottom-right corner of the notes area, 129 x 20
        // The sentence row is the pill the installed sentence is drawn on: where
        // the sentence (its width given) is wider than W - 800 the pill grows
        // about the centre to hold it, with a margin, but no wider than the
        // panel's rounded background.
        static constexpr int sentenceMargin = 12;
        static Layout forSize (int width, int height, int sentenceWidth = 0);
    };

    QZ_updatePanel();
    ~QZ_updatePanel() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    // ---- the package --------------------------------------------------------
    /**
        Reads and checks the header of an opened package. On success the file
        and header replace the ones held (the old file is closed) and the
        package-version label shows the version; otherwise nothing changes.
    */
    FirmwarePackage::Status readFirmwareHeader (std::unique_ptr<FilePackageBytes> file);
    /** The package version in its label again; the release notes appended to the notes editor. */
    void showFirmwareInfo();
    /** The installed version ("1.5.0") in its label and the sentence above the notes. */
    void setInstalledFirmware (const juce::String& version);
    /** The panel's rows for its size and the installed sentence's width. */
    Layout layout() const;
    /** Closes the package file (after the update has read it). */
    void closeFirmwareFile();

    /** Shows or hides both choice buttons. */
    void showChoiceButtons (bool show);
    /** Hides the notes editor, "Update now" and "Cancel". */
    void hidePackageControls();

    /** Visible on screen, readable from any thread (the live read stops while it is). */
    bool isShownForLink() const { return shownForLink.load(); }

    // ---- members ----------------------------------------------------------
    QZ_theme theme { 7 };
    std::unique_ptr<juce::TextButton> updateButton, haveFileButton, downloadButton, cancelButton;
    std::unique_ptr<juce::Label> installedVersionLabel, packageVersionLabel;
    juce::AttributedString installedSentence;
    std::unique_ptr<juce::TextEditor> releaseNotesEditor;
    std::unique_ptr<juce::FileChooser> firmwareChooser;

    std::function<void()> onLoadFirmwarePackage;

    std::unique_ptr<FilePackageBytes> firmwareFile;
    FirmwarePackageHeader package;
    juce::String packageVersionText;
    juce::String installedVersionText;

private:
    std::atomic<bool> shownForLink { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QZ_updatePanel)
};
