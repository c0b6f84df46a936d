/*
 * Gathers a title and an author for one preset and leaves the action itself to its owner. Edited
 * text passes through ExportTextRules, is written back if the rule changed it, and any message
 * goes to a shared bubble. A title proposed by the program enters by validateExportTitle()
 * instead, which does its own replacing and cutting. The action and cancel buttons just call the
 * owner's callbacks, so these must be set for the buttons to have an effect.
 */
#include "presets/QZ_exportPreset.h"

#include "platform/ProgramFolders.h"
#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QZ_theme.h"
#include "presets/DefaultAuthor.h"
#include "presets/ExportTextRules.h"

#include <algorithm>

namespace
{
    constexpr int bubbleMs = 3000;

    // The caller still has to add the field to the form. The listener is kept as a plain pointer;
    // here it is the form, which owns the field.
    std::unique_ptr<juce::Label> makeField (juce::Label::Listener* listener, const juce::String& text)
    {
        auto field = std::make_unique<juce::Label> (juce::String(), text);
        field->setFont (makeFont (getFontForWeight (1), 18.0f));
        // A single click opens the editor, and text is kept when the focus is lost.
        field->setEditable (true, false, false);
        field->addListener (listener);
        return field;
    }

    std::unique_ptr<juce::AttributedString> makeBubbleText()
    {
        auto text = std::make_unique<juce::AttributedString>();
        text->setColour (juce::Colour (0xff2c2c2c));
        text->setFont (makeFont (getFontForWeight (1), 18.0f));
        return text;
    }
}

QZ_exportPreset::QZ_exportPreset (bool exportModeToUse, bool modifyModeToUse)
    : theme12 (std::make_unique<QZ_theme> (12)),
      theme5 (std::make_unique<QZ_theme> (5)),
      theme7 (std::make_unique<QZ_theme> (7)),
      exportMode (exportModeToUse),
      modifyMode (modifyModeToUse)
{
    defaultAuthor = juce::String::fromUTF8 (DefaultAuthor::read (ExportTextRules::libraryPath()).c_str());

    titleField = makeField (this, {});
    authorField = makeField (this, defaultAuthor);
    infoButton = std::make_unique<juce::TextButton> ("i");
    // exportMode alone picks the caption; modifyMode is stored without affecting it.
    actionButton = std::make_unique<juce::TextButton> (exportMode ? "Export" : "Modify");
    actionButton->setToggleState (true, juce::dontSendNotification);
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");

    addAndMakeVisible (*titleField);
    addAndMakeVisible (*authorField);
    for (auto* b : { infoButton.get(), actionButton.get(), cancelButton.get() })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    bubble = std::make_unique<juce::BubbleMessageComponent>();
    bubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xfffecb00));
    // above the "i": inside the form, over the fields and none of the buttons
    bubble->setAllowedPlacement (juce::BubbleComponent::above);
    // Last of the children, so the bubble lies in front of the fields.
    addAndMakeVisible (*bubble);
    bubbleText = makeBubbleText();
}

QZ_exportPreset::~QZ_exportPreset()
{
    // Clears the children's look-and-feel pointers before the members are destroyed, themes among
    // them.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

juce::File QZ_exportPreset::getDefaultAuthorFile()
{
    return ProgramFolders::external().getChildFile ("default_author.txt");
}

void QZ_exportPreset::paint (juce::Graphics& g)
{
    g.setFont (makeFont (getFontForWeight (1), 18.0f));
    g.setColour (titleField->findColour (juce::Label::textColourId));
    g.drawText ("Title", 0, 0, getWidth(), 28, juce::Justification::centredLeft);
    // 66 is the title caption (28), the title field (28) and the gap (10). It has to follow the
    // strips that resized() cuts off, or the caption would no longer stand right above its field.
    g.drawText ("Author", 0, 66, getWidth(), 28, juce::Justification::centredLeft);
}

void QZ_exportPreset::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (28);
    titleField->setBounds (area.removeFromTop (28));
    area.removeFromTop (10);
    area.removeFromTop (28);
    authorField->setBounds (area.removeFromTop (28));

    area.removeFromBottom (10);
    auto row = area.removeFromBottom (28);
    // 28 + 10 + 120 + 10 + 120: the "i" button, the two wider buttons and the gaps between them. A
    // change to one of the widths below has to be made here too, or the group is off centre.
    const int groupWidth = 288;
    int x = row.getX() + (row.getWidth() - groupWidth) / 2;
    infoButton->setBounds (x, row.getY(), 28, row.getHeight());
    x += 28 + 10;
    actionButton->setBounds (x, row.getY(), 120, row.getHeight());
    x += 120 + 10;
    cancelButton->setBounds (x, row.getY(), 120, row.getHeight());
}

void QZ_exportPreset::labelTextChanged (juce::Label* label)
{
    if (label != titleField.get() && label != authorField.get())
        return;

    auto text = label->getText();
    const auto original = text;
    // The rule edits text in place and returns a message, empty if there is nothing to tell. The
    // corrected text is set without notification, so this handler does not run again for it.
    const auto message = ExportTextRules::applyFieldRule (text, false);
    if (text != original)
        label->setText (text, juce::dontSendNotification);
    if (message.isNotEmpty())
        showBubble (message);
}

void QZ_exportPreset::buttonClicked (juce::Button* button)
{
    if (button == actionButton.get())
    {
        if (onAction)
            onAction();
    }
    else if (button == cancelButton.get())
    {
        if (onCancel)
            onCancel();
    }
    else if (button == infoButton.get())
        showBubble (ExportTextRules::specialCharactersMessage());
}

void QZ_exportPreset::validateExportTitle (const juce::String& title)
{
    bool replaced = false;
    // Replacing comes before cutting, so a special character beyond the limit still brings up the
    // bubble although it does not reach the field.
    auto text = replaceSpecialCharacters (title, &replaced);
    if (replaced)
        showBubble (ExportTextRules::specialCharactersMessage());
    // Set without notification, so labelTextChanged() does not check this text a second time.
    titleField->setText (text.substring (0, exportTextLimit), juce::dontSendNotification);
}

void QZ_exportPreset::showBubble (const juce::String& message)
{
    bubbleText->setText (message);
    // Set after the text, so that colour and font cover the whole new message.
    bubbleText->setColour (juce::Colour (0xff2c2c2c));
    bubbleText->setFont (makeFont (getFontForWeight (1), 18.0f));
    // pointed at from the middle of the form's width, its bottom just above
    // the button row: the bubble lies whole inside the form and over no button
    const auto row = infoButton->getBounds().getUnion (cancelButton->getBounds());
    // showAt() sizes and places the bubble, so the corrections to its bounds can only follow it.
    bubble->showAt (juce::Rectangle<int> (getWidth() / 2, row.getY() - 2, 1, 1), *bubbleText, bubbleMs);
    auto placed = bubble->getBounds();
    // Moves the bubble up if needed, never down. With the button row at 100 and a bubble 50 high,
    // its top is at most 48, which puts its bottom at 98. The last step then keeps it inside the
    // form, and has the final say when the room above the row is too small.
    placed.setY (std::min (placed.getY(), row.getY() - 2 - placed.getHeight()));
    bubble->setBounds (placed.constrainedWithin (getLocalBounds()));
}
