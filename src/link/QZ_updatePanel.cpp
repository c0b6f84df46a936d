/*
 * Lays out and paints the firmware update page and holds the package chosen for it. forSize turns
 * the panel size and sentence width into rectangles that both the painting and the child bounds
 * use, so the two stay aligned. Whether releaseNotesEditor is visible decides the picture: hidden,
 * paint draws a chip; visible, paintOverChildren draws the version tab. A package goes through
 * readFirmwareHeader first, then showFirmwareInfo, which displays the header stored there.
 */
#include "link/QZ_updatePanel.h"

#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QuietTextEditor.h"

namespace
{
using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;

juce::Colour schemeColour (QZ_theme& theme, UI which)
{
    return theme.getCurrentColourScheme().getUIColour (which);
}

// The whole string is tested first, so one invalid byte sends all of it down the byte-for-byte
// path, where 0xE9 becomes U+00E9.
juce::String textFromBytes (const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    // not UTF-8: shown byte for byte
    juce::String text;
    for (unsigned char c : bytes)
        text += juce::String::charToString ((juce::juce_wchar) c);
    return text;
}
} // namespace

// Stacks the rows from the top, each starting where the last ended. At 1000 x 600 the notes area
// spans y 98 to 413 (50 + 20 + 28, then 315), the update row 441 to 469 and the cancel row 479 to
// 507.
QZ_updatePanel::Layout QZ_updatePanel::Layout::forSize (int w, int h, int sentenceWidth)
{
    Layout l;
    int y = 0;
    // Clamps the height to what is left above h: in a short panel the lower rows shrink to zero
    // rather than run past the bottom.
    auto row = [&] (int x, int width, int height) {
        const int rowHeight = juce::jlimit (0, juce::jmax (0, h - y), height);
        juce::Rectangle<int> r (x, y, juce::jmax (0, width), rowHeight);
        y += rowHeight;
        return r;
    };
    auto gap = [&] (int g) { y += juce::jlimit (0, juce::jmax (0, h - y), g); };

    l.titleBand = row (0, w, juce::jmin (h, 50));
    l.sentenceRow = row (400, w - 800, 20);
    // For w = 1000 the row is 200 wide at x 400. A sentence of 300 needs 300 + 24 = 324, so the
    // row becomes 324 wide at x 338; the cap would be 980. A sentence width of 0 keeps the plain
    // row.
    const int pill = sentenceWidth > 0 ? juce::jmin (sentenceWidth + 2 * sentenceMargin, w - 20) : 0;
    if (pill > l.sentenceRow.getWidth())
        l.sentenceRow = l.sentenceRow.withWidth (pill).withX ((w - pill) / 2);
    gap (28);
    l.notesArea = row (380, w - 760, 315);
    gap (28);
    l.updateRow = row (380, w - 760, 28);
    gap (10);
    l.cancelRow = row (380, w - 760, 28);

    l.installedLabel = { 481, 62, 50, 20 };
    l.haveFileButton = { (w - 400) / 2, 285, 150, 150 };
    l.downloadButton = { (w - 400) / 2 + 250, 285, 150, 150 };
    l.orText = { 0, 345, w, 30 };
    l.versionTab = { l.notesArea.getRight() - 129, l.notesArea.getBottom() - 20, 129, 20 };
    return l;
}

QZ_updatePanel::QZ_updatePanel()
{
    setLookAndFeel (&theme);

    updateButton = std::make_unique<juce::TextButton> ("Update now");
    updateButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2c));
    updateButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffefbf7));
    haveFileButton = std::make_unique<juce::TextButton> ("I have the update\nfile ready.");
    downloadButton = std::make_unique<juce::TextButton> ("I do not have\nthe files.");
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    cancelButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0223f));
    cancelButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffefbf7));

    addChildComponent (*updateButton);
    addAndMakeVisible (*haveFileButton);
    addAndMakeVisible (*downloadButton);
    addChildComponent (*cancelButton);

    const auto bold = makeFont (getFontForWeight (3), 18.0f);
    installedVersionLabel = std::make_unique<juce::Label>();
    installedVersionLabel->setFont (bold);
    installedVersionLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    installedVersionLabel->setJustificationType (juce::Justification::centred);

    packageVersionLabel = std::make_unique<juce::Label>();
    packageVersionLabel->setFont (bold);
    packageVersionLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (*packageVersionLabel);   // empty bounds: drawn by paintOverChildren

    releaseNotesEditor = std::make_unique<QuietTextEditor>();   // no desktop-wide mouse listener: an idle window sleeps
    releaseNotesEditor->setReadOnly (true);
    releaseNotesEditor->setMultiLine (true, true);
    releaseNotesEditor->setFont (makeFont (getFontForWeight (1), 18.0f));
    releaseNotesEditor->setJustification (juce::Justification::topLeft);
    addChildComponent (*releaseNotesEditor);

    firmwareChooser = std::make_unique<juce::FileChooser> (firmwareChooserTitle, juce::File(), "*.fdt");
}

QZ_updatePanel::~QZ_updatePanel()
{
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    // The theme is a member and is destroyed before the Component base, so the panel must let go
    // of it here.
    setLookAndFeel (nullptr);
}

QZ_updatePanel::Layout QZ_updatePanel::layout() const
{
    // Laid out at the same width as in paint, so the pill is measured for the text drawn there.
    juce::TextLayout sentence;
    sentence.createLayout (installedSentence, (float) getWidth());
    return Layout::forSize (getWidth(), getHeight(), (int) std::ceil (sentence.getWidth()));
}

void QZ_updatePanel::resized()
{
    const auto l = layout();
    releaseNotesEditor->setBounds (l.notesArea);
    updateButton->setBounds (l.updateRow);
    cancelButton->setBounds (l.cancelRow);
    installedVersionLabel->setBounds (l.installedLabel);
    haveFileButton->setBounds (l.haveFileButton);
    downloadButton->setBounds (l.downloadButton);
}

void QZ_updatePanel::visibilityChanged()
{
    shownForLink = isVisible();
}

void QZ_updatePanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto l = layout();
    const auto background = schemeColour (theme, UI::windowBackground);
    const auto text = schemeColour (theme, UI::defaultText);

    g.setColour (background);
    g.fillRoundedRectangle (juce::Rectangle<float> (10.0f, 10.0f, (float) (w - 20), (float) (h - 20)), 5.0f);

    g.setColour (text);
    g.setFont (makeFont (getFontForWeight (0), 19.0f));
    g.drawText ("OR", l.orText, juce::Justification::centred, false);
    g.setFont (makeFont (getFontForWeight (3), 19.0f));
    g.drawText ("Firmware Update", l.titleBand, juce::Justification::centred, false);

    if (! releaseNotesEditor->isVisible())
    {
        // a chip: four pins on each side under a rounded body
        const float cx = (float) (w / 2);
        auto pin = [&] (float x1, float y1, float x2, float y2) { g.drawLine (x1, y1, x2, y2, 4.0f); };
        for (float dx : { -20.0f, -7.0f, 6.0f, 20.0f })
            pin (cx + dx, 155.0f, cx + dx, 142.0f);
        for (float dx : { 20.0f, 7.0f, -6.0f, -20.0f })
            pin (cx + dx, 195.0f, cx + dx, 208.0f);
        for (float y : { 155.0f, 168.0f, 181.0f, 195.0f })
            pin (cx + 20.0f, y, cx + 33.0f, y);
        for (float y : { 195.0f, 182.0f, 169.0f, 155.0f })
            pin (cx - 20.0f, y, cx - 33.0f, y);

        // The pins start inside the body, at y 155 where its top edge is 150, so the body must be
        // filled after them: the fill hides their inner 5 pixels and the 8 from 150 to 142 stick
        // out.
        const juce::Rectangle<float> body (cx - 25.0f, 150.0f, 50.0f, 50.0f);
        g.setColour (background);
        g.fillRoundedRectangle (body, 10.0f);
        g.setColour (text);
        g.drawRoundedRectangle (body, 10.0f, 4.0f);
    }

    juce::TextLayout sentence;
    sentence.createLayout (installedSentence, (float) w);
    g.setColour (schemeColour (theme, UI::highlightedFill));
    g.fillRoundedRectangle (l.sentenceRow.toFloat(), 9.0f);
    sentence.draw (g, l.sentenceRow.toFloat());
}

void QZ_updatePanel::paintOverChildren (juce::Graphics& g)
{
    if (! releaseNotesEditor->isVisible())
        return;

    // Drawn after the children because the tab overlaps the corner of the notes editor, which
    // would cover it if paint drew it.
    const auto l = layout();
    g.setColour (schemeColour (theme, UI::defaultText));
    g.fillRoundedRectangle (l.versionTab.toFloat(), 5.0f);
    g.setColour (schemeColour (theme, UI::widgetBackground));
    g.setFont (makeFont (getFontForWeight (3), 18.0f));
    // The label is the source of the tab's text, not packageVersionText.
    g.drawText (packageVersionLabel->getText(), l.versionTab.withHeight (18), juce::Justification::centred, false);
}

FirmwarePackage::Status QZ_updatePanel::readFirmwareHeader (std::unique_ptr<FilePackageBytes> file)
{
    if (file == nullptr || ! file->isOpen())
        return FirmwarePackage::Status::damaged;

    // Parsed before anything is stored, so a rejected file leaves the held package, its header and
    // the label as they were; the rejected file object is destroyed on return.
    auto result = FirmwarePackage::parse (*file);
    if (result.status != FirmwarePackage::Status::ok)
        return result.status;

    firmwareFile = std::move (file);   // the previous package's file is closed here
    package = std::move (result.header);
    packageVersionText = package.versionText;
    packageVersionLabel->setText (packageVersionText, juce::dontSendNotification);
    return FirmwarePackage::Status::ok;
}

// Needs a successful readFirmwareHeader first. Calling it twice shows the notes twice unless the
// editor is emptied in between.
void QZ_updatePanel::showFirmwareInfo()
{
    packageVersionLabel->setText (packageVersionText, juce::dontSendNotification);
    // appended to what the editor holds, without notifying its listeners
    releaseNotesEditor->setText (releaseNotesEditor->getText() + textFromBytes (package.releaseNotes), false);
}

void QZ_updatePanel::setInstalledFirmware (const juce::String& version)
{
    installedVersionText = version.substring (0, 15);
    installedVersionLabel->setText (installedVersionText, juce::dontSendNotification);

    // The colour is stored in the sentence, so a later scheme change reaches it only when this
    // method runs again.
    const auto colour = schemeColour (theme, UI::highlightedText);
    const auto regular = makeFont (getFontForWeight (1), 18.0f);
    installedSentence.clear();
    installedSentence.append ("Firmware", regular, colour);
    installedSentence.append (" ", regular, colour);
    installedSentence.append (installedVersionText, makeFont (getFontForWeight (3), 18.0f), colour);
    installedSentence.append (" is currently installed in your pedal.", regular, colour);
    installedSentence.setJustification (juce::Justification::centred);
    // No child's bounds depend on the sentence's width, so a repaint is enough: paint calls
    // layout() again.
    repaint();
}

// The closed file object and its header stay held, so a non-null firmwareFile does not mean an
// open file.
void QZ_updatePanel::closeFirmwareFile()
{
    if (firmwareFile != nullptr)
        firmwareFile->close();
}

void QZ_updatePanel::showChoiceButtons (bool show)
{
    haveFileButton->setVisible (show);
    downloadButton->setVisible (show);
}

// Hiding the notes editor also switches the painting back to the chip; its text stays, and the
// next showFirmwareInfo adds to it.
void QZ_updatePanel::hidePackageControls()
{
    releaseNotesEditor->setVisible (false);
    updateButton->setVisible (false);
    cancelButton->setVisible (false);
}
