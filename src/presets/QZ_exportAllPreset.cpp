/*
 * Lets the user pick any of 96 presets and an author for a batch export. The selection lives in
 * selectionMask, one bit for each preset, and the toggles merely display it: a click changes the
 * mask first, then the toggle, then reports through onSelectionChanged. Export and Cancel just
 * call the owner's callbacks. Author text is checked when its edit ends, and a message about it
 * appears in a bubble.
 */
#include "presets/QZ_exportAllPreset.h"

#include "platform/ProgramFolders.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QZ_theme.h"
#include "presets/DefaultAuthor.h"
#include "presets/ExportTextRules.h"

namespace
{
    // Fills the three 32-bit words of selectionMask exactly; a larger count would need a longer
    // mask, and resized() lays the toggles out in rows of 12.
    constexpr int presetCount = 96;
}

QZ_exportAllPreset::QZ_exportAllPreset()
    : theme12 (std::make_unique<QZ_theme> (12)),
      theme5 (std::make_unique<QZ_theme> (5)),
      theme7 (std::make_unique<QZ_theme> (7))
{
    defaultAuthor = juce::String::fromUTF8 (DefaultAuthor::read (ExportTextRules::libraryPath()).c_str());
    // Read from theme7, so the themes have to exist first; the initialiser list sees to that.
    const auto fill = fillColour();

    authorField = std::make_unique<juce::Label> (juce::String(), defaultAuthor);
    authorField->setFont (makeFont (getFontForWeight (1), 18.0f));
    // One click starts editing, a double click is not needed, and losing the focus keeps what was
    // typed.
    authorField->setEditable (true, false, false);
    authorField->setColour (juce::Label::backgroundColourId, fill);
    authorField->addListener (this);
    addAndMakeVisible (*authorField);

    for (int k = 0; k < presetCount; ++k)
    {
        const juce::String name = juce::String (k / 3 + 1) + " - " + juce::String::charToString ((juce::juce_wchar) ('A' + k % 3));
        auto toggle = std::make_unique<juce::TextButton> (name);
        // The button must not flip itself on a click, as buttonClicked() sets its state from the
        // mask.
        toggle->setClickingTogglesState (false);
        // The mask starts as 0x00000FFF, so the first 12 presets, "1 - A" to "4 - C", begin
        // selected.
        toggle->setToggleState (isSelected (k), juce::dontSendNotification);
        toggle->setColour (juce::TextButton::buttonColourId, fill);
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
        presetToggles.push_back (std::move (toggle));
    }

    selectAllButton = std::make_unique<juce::TextButton> ("Select All");
    deselectAllButton = std::make_unique<juce::TextButton> ("Deselect All");
    exportButton = std::make_unique<juce::TextButton> ("Export");
    exportButton->setToggleState (true, juce::dontSendNotification);
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    for (auto* b : { selectAllButton.get(), deselectAllButton.get(), exportButton.get(), cancelButton.get() })
    {
        b->setColour (juce::TextButton::buttonColourId, fill);
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    bubble = std::make_unique<juce::BubbleMessageComponent>();
    bubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xfffecb00));
    // Added after the other children, so that it is drawn over them.
    addAndMakeVisible (*bubble);
    bubbleText = std::make_unique<juce::AttributedString>();
}

QZ_exportAllPreset::~QZ_exportAllPreset()
{
    // Done while the children still exist, so that none refers to a look-and-feel object when the
    // members, themes included, are destroyed.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

juce::File QZ_exportAllPreset::getDefaultAuthorFile()
{
    return ProgramFolders::external().getChildFile ("default_author.txt");
}

juce::Colour QZ_exportAllPreset::fillColour() const
{
    return theme7->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);
}

bool QZ_exportAllPreset::isSelected (int k) const
{
    // The range test comes first and keeps the word subscript within 0 to 2. Preset 40 is bit 8 of
    // word 1.
    return k >= 0 && k < presetCount && ((selectionMask[k / 32] >> (k % 32)) & 1u) != 0;
}

void QZ_exportAllPreset::paint (juce::Graphics& g)
{
    g.setFont (makeFont (getFontForWeight (1), 18.0f));
    g.drawText ("Author", 0, 0, getWidth(), 28, juce::Justification::centredLeft);
}

void QZ_exportAllPreset::resized()
{
    auto area = getLocalBounds();
    // This strip stays free for the "Author" caption that paint() draws at the top, 28 pixels
    // high; the two heights belong together.
    area.removeFromTop (28);
    authorField->setBounds (area.removeFromTop (28));
    area.removeFromTop (10);
    area.removeFromBottom (10);
    // The button rows are cut off the bottom before the grid takes what is left.
    const auto buttonRow = area.removeFromBottom (28);
    area.removeFromBottom (10);
    const auto selectionRow = area.removeFromBottom (28);
    const auto grid = area;

    const float gx = (float) grid.getX(), gy = (float) grid.getY(), gw = (float) grid.getWidth();
    for (int k = 0; k < presetCount; ++k)
    {
        const int r = k / 12, c = k % 12;
        // Columns share the width, but rows have a fixed step of 38 pixels, so the eight rows need
        // 304. In a grid 960 wide, a column is 80 and a toggle 70; preset 14 (row 1, column 2)
        // sits 165 right of and 43 below the grid's corner. The maximum stops a narrow form from
        // giving a negative width.
        const juce::Rectangle<float> cell (gx + (float) c * gw / 12.0f + 5.0f, gy + (float) r * 38.0f + 5.0f,
                                           std::max (0.0f, gw / 12.0f - 10.0f), 28.0f);
        presetToggles[(size_t) k]->setBounds (cell.toNearestInt());
    }

    const int half = (selectionRow.getWidth() - 10) / 2;
    selectAllButton->setBounds (selectionRow.getX(), selectionRow.getY(), half, selectionRow.getHeight());
    deselectAllButton->setBounds (selectionRow.getX() + half + 10, selectionRow.getY(), half, selectionRow.getHeight());

    // 250 is two buttons of 120 and the gap of 10, centred as a group.
    const int ex = buttonRow.getX() + (buttonRow.getWidth() - 250) / 2;
    exportButton->setBounds (ex, buttonRow.getY(), 120, buttonRow.getHeight());
    cancelButton->setBounds (ex + 130, buttonRow.getY(), 120, buttonRow.getHeight());
}

void QZ_exportAllPreset::labelTextChanged (juce::Label* label)
{
    if (label != authorField.get())
        return;

    auto text = label->getText();
    const auto original = text;
    // The rule may change text in place, hence the copy for comparison. Writing it back without
    // notification keeps this handler from being called again for its own correction.
    const auto message = ExportTextRules::applyFieldRule (text, true);
    if (text != original)
        label->setText (text, juce::dontSendNotification);
    if (message.isNotEmpty())
    {
        bubbleText->setText (message);
        bubbleText->setColour (juce::Colour (0xff2c2c2c));
        bubbleText->setFont (makeFont (getFontForWeight (1), 18.0f));
        const auto field = authorField->getBounds();
        // The bubble points at an area one field height below the author field and lasts 3000
        // milliseconds.
        bubble->showAt (field.translated (0, field.getHeight()), *bubbleText, 3000);
    }
}

void QZ_exportAllPreset::buttonClicked (juce::Button* button)
{
    if (button == exportButton.get())
    {
        if (onExport)
            onExport();
        return;
    }
    if (button == cancelButton.get())
    {
        if (onCancel)
            onCancel();
        return;
    }
    if (button == selectAllButton.get() || button == deselectAllButton.get())
    {
        const bool on = button == selectAllButton.get();
        // Whole words can be written because 96 presets leave no spare bits. The owner gets one
        // notification for the whole change.
        for (auto& word : selectionMask)
            word = on ? 0xFFFFFFFFu : 0u;
        for (auto& toggle : presetToggles)
            toggle->setToggleState (on, juce::dontSendNotification);
        selectionChanged();
        return;
    }
    for (int k = 0; k < presetCount; ++k)
    {
        if (button == presetToggles[(size_t) k].get())
        {
            // The exclusive or flips this preset's bit alone. It has to come before the next line,
            // which reads the new state back through isSelected().
            selectionMask[k / 32] ^= 1u << (k % 32);
            presetToggles[(size_t) k]->setToggleState (isSelected (k), juce::dontSendNotification);
            selectionChanged();
            return;
        }
    }
}

void QZ_exportAllPreset::selectionChanged()
{
    if (onSelectionChanged)
        onSelectionChanged();
}
