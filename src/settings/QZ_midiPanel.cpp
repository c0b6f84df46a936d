/*
 * Edits the CC map through one text box per function, with a page for each group. A changed box
 * calls applyEdit, which lets the map resolve the clash and then writes the results back into the
 * boxes, so map and boxes stay in step. Texts set with a notification go through that same path;
 * those set without one only change the display. The constructor and resetToFactory use the first
 * kind, setMap the second.
 */
#include "settings/QZ_midiPanel.h"
#include "platform/MessageQueueWake.h"

#include "look/FontHelper.h"
#include "look/FontRegistry.h"
#include "look/QZ_theme.h"
#include "settings/MidiFunctionTable.h"

#include <cstdio>

namespace
{
juce::Colour schemeColour (QZ_theme& theme, juce::LookAndFeel_V4::ColourScheme::UIColour which)
{
    return theme.getCurrentColourScheme().getUIColour (which);
}

// Words in their own weight, each followed by a blank in the light weight.
juce::AttributedString wordsText (const juce::String& line, juce::Colour text, juce::Colour digits, bool markDigits)
{
    juce::AttributedString s;
    for (const auto& word : juce::StringArray::fromTokens (line, " ", ""))
    {
        // Some function names end with a blank, which produces an empty last token.
        if (word.isEmpty())
            continue;
        // Judged per word: in "0 = Off / 127 = On" the words "0" and "127" get the heavier weight
        // and the digit colour, the others the normal ones.
        const bool hasDigit = markDigits && word.containsAnyOf ("0123456789");
        s.append (word, makeFont (getFontForWeight (hasDigit ? 3 : 1), 18.0f), hasDigit ? digits : text);
        s.append (" ", makeFont (getFontForWeight (0), 18.0f), text);
    }
    return s;
}
} // namespace

QZ_midiPanel::QZ_midiPanel()
{
    theme = std::make_unique<QZ_theme> (7);
    juce::LookAndFeel::setDefaultLookAndFeel (theme.get());
    setLookAndFeel (theme.get());

    // The map must be filled before the boxes get their first texts, because those run applyEdit
    // against it.
    map = MidiCCMap_t::factory();
    editState = normalState;

    for (int k = 0; k < MidiFunctionTable::numGroups; ++k)
    {
        auto& button = pageButtons[(size_t) k];
        button = std::make_unique<juce::TextButton> (MidiFunctionTable::groups[k].name);
        button->setConnectedEdges (juce::Button::ConnectedOnBottom);
        button->setRadioGroupId (15);
        button->setClickingTogglesState (true);
        button->onClick = [this, k] { showPage (k); };
        addAndMakeVisible (*button);
    }
    // Silent on purpose: a notification would call showPage, which indexes boxes that do not exist
    // yet.
    pageButtons[0]->setToggleState (true, juce::dontSendNotification);

    for (int i = 0; i < MidiFunctionTable::numFunctions; ++i)
    {
        auto label = std::make_unique<juce::Label>();
        // One click opens the editor, and leaving the box keeps the typed text instead of
        // discarding it.
        label->setEditable (true, false, false);
        label->setJustificationType (juce::Justification::centred);
        label->setFont (makeFont (getFontForWeight (3), 18.0f));
        label->onTextChange = [this, i] { applyEdit (i); };
        boxes.push_back (std::move (label));
    }
    // A separate loop, so that all boxes exist before the first notification: applyEdit may write
    // into a partner's box. Here each call stores i for function i, which the factory map already
    // holds, so nothing is swapped.
    for (int i = 0; i < MidiFunctionTable::numFunctions; ++i)
        boxes[(size_t) i]->setText (juce::String (i), juce::sendNotificationSync);

    saveButton = std::make_unique<juce::TextButton> ("Save config");
    saveButton->setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    saveButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    resetButton = std::make_unique<juce::TextButton> ("Reset to default");
    resetButton->onClick = [this] { askFactoryReset(); };
    for (auto* button : { saveButton.get(), cancelButton.get(), resetButton.get() })
        addAndMakeVisible (*button);
    for (auto& label : boxes)
        addAndMakeVisible (*label);

    // Blocks until the dialog is answered and gives true only for the OK button's value 1.
    confirmFactoryReset = [this] {
        juce::AlertWindow alert ("DA Ridora", "Proceed reverting to factory-assigned\ndefault values?",
                                 juce::MessageBoxIconType::NoIcon);
        alert.addButton ("OK", 1);
        alert.addButton ("Cancel", 0);
        alert.centreAroundComponent (this, 350, 200);
        return MessageQueueWake::runModalLoop (alert) == 1;
    };
    // Does not wait for the answer, so applyEdit can finish updating both boxes while the message
    // is open.
    showMessage = [] (const juce::String& title, const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, text, "OK");
    };

    hideAllRows();
    pageButtons[0]->setToggleState (true, juce::sendNotificationSync);
    showPage (0);
}

QZ_midiPanel::~QZ_midiPanel()
{
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    // The default is cleared only if it is still this panel's theme, which is about to be
    // destroyed.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == theme.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void QZ_midiPanel::hideAllRows()
{
    for (auto* child : getChildren())
        child->setVisible (false);
    for (auto* button : { saveButton.get(), cancelButton.get(), resetButton.get() })
        button->setVisible (true);
    for (auto& button : pageButtons)
        button->setVisible (true);
}

// Pages count from 0 here and equal the group index. Page 3, for example, shows boxes 41..48.
void QZ_midiPanel::showPage (int page)
{
    currentPage = juce::jlimit (0, MidiFunctionTable::numGroups - 1, page);
    pageButtons[(size_t) currentPage]->setToggleState (true, juce::dontSendNotification);
    hideAllRows();
    std::printf ("Page Number: %d\n", currentPage);
    const auto& group = MidiFunctionTable::groups[currentPage];
    for (int i = group.first; i < group.first + group.count; ++i)
        boxes[(size_t) i]->setVisible (true);
    repaint();
}

void QZ_midiPanel::setMap (const MidiCCMap_t& mapRead)
{
    map = mapRead;
    // Set silently, since applyEdit would start swapping entries if the map read holds a number
    // twice. Bytes 79..127 have no box but stay in map.
    for (int i = 0; i < MidiFunctionTable::numFunctions; ++i)
        boxes[(size_t) i]->setText (juce::String (map.bytes[(size_t) i]), juce::dontSendNotification);
}

juce::String QZ_midiPanel::swapMessage (int partner)
{
    const juce::String name = juce::isPositiveAndBelow (partner, MidiFunctionTable::numFunctions)
                                  ? MidiFunctionTable::functions[partner].name
                                  : "";
    return "This CC number was previously used by \"" + name + "\" function.\nMapping swapped.";
}

// The map decides first and the boxes follow. From the factory map, typing 10 for function 3 puts
// 3 into box 10; typing 200 stores 127 and "abc" stores 0, and the last setText shows the stored
// number in place of the typed text. Both texts are set silently, or applyEdit would call itself.
void QZ_midiPanel::applyEdit (int function)
{
    auto& label = *boxes[(size_t) function];
    const auto edit = map.setCC (function, MidiCCMap_t::parseCC (label.getText().toStdString()));

    if (edit.swappedWith >= 0)
    {
        if (editState != resetState && showMessage)
            showMessage ("MIDI Configuration", swapMessage (edit.swappedWith));
        boxes[(size_t) edit.swappedWith]->setText (juce::String (edit.partnerCC), juce::dontSendNotification);
    }
    label.setText (juce::String (edit.cc), juce::dontSendNotification);
}

void QZ_midiPanel::askFactoryReset()
{
    if (confirmFactoryReset && confirmFactoryReset())
        resetToFactory();
}

// Each box that changes runs applyEdit, which may swap on the way: if functions 0 and 5 hold 5 and
// 0, setting box 0 to 0 already gives function 5 its 5. resetState keeps those swaps from opening
// a message each.
void QZ_midiPanel::resetToFactory()
{
    editState = resetState;
    for (int i = 0; i < MidiFunctionTable::numFunctions; ++i)
        boxes[(size_t) i]->setText (juce::String (i), juce::sendNotificationSync);
    // The boxes reach only functions 0..78; this also restores bytes 79..127.
    map.resetToFactory();
    editState = normalState;
}

//==============================================================================
void QZ_midiPanel::resized()
{
    const int w = getWidth();
    int x = 0;
    for (auto& button : pageButtons)
    {
        button->setBounds (x, 0, w / 7, 28);
        x += w / 7;
    }

    const int x0 = (w - 368) / 2;
    saveButton->setBounds (x0, 512, 113, 28);
    cancelButton->setBounds (x0 + 123, 512, 85, 28);
    resetButton->setBounds (x0 + 218, 512, 150, 28);

    for (int i = 0; i < MidiFunctionTable::numFunctions; ++i)
    {
        // The row counts from the group's start, so function 45 in the group starting at 41 gets
        // row 4. Boxes of different groups overlap, and showPage leaves one group visible.
        const int first = MidiFunctionTable::groups[MidiFunctionTable::groupOf (i)].first;
        boxes[(size_t) i]->setBounds ((int) (w * 0.28), 55 + rowHeight * (i - first), (int) (w * 0.12), rowHeight);
    }
}

void QZ_midiPanel::paint (juce::Graphics& g)
{
    using UI = juce::LookAndFeel_V4::ColourScheme;
    const int w = getWidth();
    const auto textColour = schemeColour (*theme, UI::defaultText);
    const auto digitColour = schemeColour (*theme, UI::highlightedFill);
    // The rows below use the same 55 + rowHeight x k as resized, and the "CC Number" column the
    // same 0.28 and 0.12 of the width, so both methods must change together.
    const auto& group = MidiFunctionTable::groups[currentPage];

    g.setFont (makeFont (getFontForWeight (3), 18.0f));
    g.setColour (textColour);
    g.drawText ("Actions", 0, 28, (int) (w * 0.25), 28, juce::Justification::centred);
    g.drawText ("CC Number", (int) (w * 0.28), 28, (int) (w * 0.12), 28, juce::Justification::centred);
    g.drawText ("Value Range", (int) (w * 0.4), 28, (int) (w * 0.6), 28, juce::Justification::centred);

    g.setColour (juce::Colour::fromRGBA (0x12, 0x12, 0x12, 0x1A));
    // Shades rows 0, 2, 4 and so on.
    for (int r = 0; r < group.count; r += 2)
        g.fillRoundedRectangle (0.0f, (float) (55 + rowHeight * r), (float) w, (float) rowHeight, 5.0f);

    for (int k = 0; k < group.count; ++k)
    {
        const auto& f = MidiFunctionTable::functions[group.first + k];

        auto name = wordsText (f.name, textColour, textColour, false);
        name.setJustification (juce::Justification::topLeft);
        name.draw (g, { 10.0f, (float) (57 + rowHeight * k), (float) (w * 0.6), 28.0f });

        auto range = wordsText (f.valueRange, textColour, digitColour, true);
        range.setJustification (juce::Justification::centred);
        range.draw (g, { (float) (int) (w * 0.4), (float) (50 + rowHeight * k), (float) (int) (w * 0.6), 28.0f });
    }

    // Page 6 holds the function whose name ends in the asterisk. Row 19 lies well below the eleven
    // rows of that group.
    if (currentPage == 6)
    {
        g.setFont (makeFont (getFontForWeight (0), 18.0f));
        g.setColour (juce::Colour::fromRGB (128, 128, 128));
        g.drawText ("(*) \"Infinity Capture\" is applicable only when running the Infinity Reverb algorithm.",
                    0, 55 + rowHeight * 19, w, rowHeight, juce::Justification::centredLeft);
    }
}
