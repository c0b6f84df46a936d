#include "common/SnapshotFile.h"
#include "link/FirmwarePackageBuilder.h"
#include "link/QZ_updatePanel.h"

#include <gtest/gtest.h>

namespace
{
juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

std::unique_ptr<FilePackageBytes> packageFile (const juce::File& folder)
{
    FirmwarePackageBuilder p;
    p.notes = { "Version 1.6.2\n", "\n", "- Faster tap tempo on DSP-X and DSP-Y.\n", "- Fixes the looper's overdub level.\n" };
    const auto file = folder.getChildFile ("QZ_firmware_v1.6.2.fdt");
    p.write (file.getFullPathName().toStdString());
    return std::make_unique<FilePackageBytes> (file.getFullPathName().toStdString());
}
} // namespace

TEST (UpdatePanel, LayoutRows)
{
    const auto l = QZ_updatePanel::Layout::forSize (1230, 555);
    EXPECT_EQ (l.titleBand, juce::Rectangle<int> (0, 0, 1230, 50));
    EXPECT_EQ (l.sentenceRow, juce::Rectangle<int> (400, 50, 430, 20));
    EXPECT_EQ (l.notesArea, juce::Rectangle<int> (380, 98, 470, 315));
    EXPECT_EQ (l.updateRow, juce::Rectangle<int> (380, 441, 470, 28));
    EXPECT_EQ (l.cancelRow, juce::Rectangle<int> (380, 479, 470, 28));
    EXPECT_EQ (l.haveFileButton, juce::Rectangle<int> (415, 285, 150, 150));
    EXPECT_EQ (l.downloadButton, juce::Rectangle<int> (665, 285, 150, 150));
    EXPECT_EQ (l.orText, juce::Rectangle<int> (0, 345, 1230, 30));
    EXPECT_EQ (l.versionTab, juce::Rectangle<int> (721, 393, 129, 20));

    // narrow and low panels: widths below 0 become 0, rows take what is left
    const auto narrow = QZ_updatePanel::Layout::forSize (700, 120);
    EXPECT_EQ (narrow.sentenceRow.getWidth(), 0);
    EXPECT_EQ (narrow.notesArea, juce::Rectangle<int> (380, 98, 0, 22));
    EXPECT_EQ (narrow.updateRow.getHeight(), 0);
    EXPECT_EQ (narrow.cancelRow.getHeight(), 0);
}

// Renders the panel at each stage into snapshots/update-panel-*.png
TEST (UpdatePanel, StagesAsDrawn)
{
    const auto folder = juce::File::createTempFile ("panel");
    ASSERT_TRUE (folder.createDirectory());

    QZ_updatePanel panel;
    panel.setBounds (0, 0, 1230, 555);
    panel.setInstalledFirmware ("1.5.0");

    // 1: shown in bootloader mode: the chip, the sentence and the two ways to a package
    auto shown = panel.createComponentSnapshot (panel.getLocalBounds());
    writeSnapshot (shown, "update-panel-1-bootloader.png");
    const auto text = panel.theme.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);
    EXPECT_EQ (pixel (shown, 615 - 25, 175), text);          // the chip's left edge
    EXPECT_EQ (pixel (shown, 615 + 33 - 1, 168), text);      // a right pin
    EXPECT_TRUE (panel.haveFileButton->isVisible());

    // 2: a choice clicked, the package opened
    panel.showChoiceButtons (false);
    panel.releaseNotesEditor->setVisible (true);
    ASSERT_EQ (panel.readFirmwareHeader (packageFile (folder)), FirmwarePackage::Status::ok);
    panel.showFirmwareInfo();
    panel.updateButton->setButtonText ("Update to " + panel.packageVersionLabel->getText());
    panel.updateButton->setVisible (true);
    panel.cancelButton->setVisible (true);
    auto loaded = panel.createComponentSnapshot (panel.getLocalBounds());
    writeSnapshot (loaded, "update-panel-3-package-loaded.png");
    EXPECT_EQ (panel.packageVersionLabel->getText(), "Firmware 1.6.2");
    EXPECT_NE (pixel (loaded, 615 - 25, 175), text);          // the chip is gone under the notes
    EXPECT_EQ (pixel (loaded, 724, 410), text);              // the version tab at the notes' corner

    // 3: the update running; cancel disabled
    panel.cancelButton->setEnabled (false);
    writeSnapshot (panel.createComponentSnapshot (panel.getLocalBounds()), "update-panel-3b-updating.png");

    // 4: after the update the package controls go
    panel.hidePackageControls();
    panel.showChoiceButtons (true);
    writeSnapshot (panel.createComponentSnapshot (panel.getLocalBounds()), "update-panel-4-after.png");
    EXPECT_FALSE (panel.releaseNotesEditor->isVisible());

    panel.firmwareFile.reset();
    folder.deleteRecursively();
}

// The installed sentence is drawn in the background's own colour: only its
// pill shows it. On every width the pill holds the whole sentence, inside the
// panel's rounded background; on a wide panel it keeps its place.
TEST (UpdatePanel, TheInstalledSentenceLiesWholeOnItsPill)
{
    const auto fill = juce::Colour (0xff2c2c2c);
    for (const int width : { 1230, 1000, 900, 800, 640 })
    {
        SCOPED_TRACE (width);
        QZ_updatePanel panel;
        panel.setBounds (0, 0, width, 555);
        panel.setInstalledFirmware ("1.2.9");
        juce::TextLayout sentence;
        sentence.createLayout (panel.installedSentence, (float) width);
        const int half = (int) std::ceil (sentence.getWidth() / 2.0f);

        const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
        if (width == 1000)
            writeSnapshot (image, "update-panel-sentence-1000.png");
        const auto pill = panel.layout().sentenceRow;
        const int centre = pill.getCentreX(), y = pill.getCentreY();
        EXPECT_NEAR (centre, width / 2, 1);
        // just beyond either end of the sentence, still the pill
        EXPECT_EQ (pixel (image, centre - half - 2, y), fill);
        EXPECT_EQ (pixel (image, centre + half + 2, y), fill);
        EXPECT_GE (pill.getX(), 10);
        EXPECT_LE (pill.getRight(), width - 10);
    }
    QZ_updatePanel wide;
    wide.setBounds (0, 0, 1230, 555);
    wide.setInstalledFirmware ("1.5.0");
    EXPECT_EQ (wide.layout().sentenceRow, juce::Rectangle<int> (400, 50, 430, 20));
}
