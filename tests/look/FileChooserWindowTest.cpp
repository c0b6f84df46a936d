// The program's file chooser: ended by the window's close button as by its
// Cancel, and with several files allowed, a typed name chooses a file.
#include <gtest/gtest.h>

#include "look/FileChooserWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::Component* shownChooser()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return dynamic_cast<juce::FileChooserDialogBox*> (modal) != nullptr && modal->isShowing() ? modal : nullptr;
}

template <typename T>
T* find (juce::Component& parent, const std::function<bool (T&)>& accept = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child); t != nullptr && (! accept || accept (*t)))
            return t;
        if (auto* found = find<T> (*child, accept))
            return found;
    }
    return nullptr;
}

// Runs `answer` on the chooser once it shows (through the message loop, as the user's input comes).
void whenShown (std::function<void (juce::Component&)> answer)
{
    juce::MessageManager::callAsync ([answer] {
        if (auto* box = shownChooser())
            answer (*box);
        else
            whenShown (answer);
    });
}

void press (juce::Component& box, const juce::String& text)
{
    if (auto* b = find<juce::TextButton> (box, [&] (juce::TextButton& t) { return t.getButtonText() == text; }))
        b->triggerClick();
}
} // namespace

TEST (FileChooserWindow, WhatTheNameFieldAndTheListStandFor)
{
    const juce::File folder ("/tmp/presets");
    const juce::Array<juce::File> two { folder.getChildFile ("a.json"), folder.getChildFile ("b.json") };
    struct Case
    {
        const char* typed;
        juce::Array<juce::File> selected;
        juce::Array<juce::File> expected;
    };
    const Case cases[] = {
        { "a.json, b.json", two, two },                                            // the field shows the selection
        { "", two, two },
        { "c.json", two, { folder.getChildFile ("c.json") } },                     // typed over it
        { "  c.json ", {}, { folder.getChildFile ("c.json") } },
        { "/elsewhere/d.json", {}, { juce::File ("/elsewhere/d.json") } },         // a full path
        { "", {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FileChooserWindow::chosen (folder, c.typed, c.selected), c.expected) << "typed \"" << c.typed << "\"";
}

TEST (FileChooserWindow, TheWindowsCloseButtonEndsItAsCancelDoes)
{
    for (const bool several : { false, true })
    {
        bool stayed = false;
        whenShown ([&stayed] (juce::Component& box) {
            // what a window manager's close (Alt+F4) asks of the window
            box.getPeer()->handleUserClosingWindow();
            stayed = box.isShowing();
            if (stayed)
                press (box, "Cancel");   // so that the test ends
        });
        EXPECT_TRUE (FileChooserWindow::open ("Browse backup file (.bkp)", "*.bkp", several).isEmpty());
        EXPECT_FALSE (stayed) << (several ? "several files" : "one file") << ": the chooser stayed on the screen";
        EXPECT_EQ (shownChooser(), nullptr);
    }
}

TEST (FileChooserWindow, WithSeveralFilesAllowedATypedNameChoosesAFile)
{
    const auto folder = juce::File::createTempFile ("chooser");
    ASSERT_TRUE (folder.createDirectory());
    const auto preset = folder.getChildFile ("Typed preset.json");
    ASSERT_TRUE (preset.replaceWithText ("{}"));

    bool typed = false;
    whenShown ([&] (juce::Component& box) {
        auto* field = find<juce::TextEditor> (box);
        if (field == nullptr || field->isReadOnly())
        {
            press (box, "Cancel");
            return;
        }
        // typed key by key, as the user does
        field->grabKeyboardFocus();
        for (auto c : preset.getFullPathName())
            field->keyPressed (juce::KeyPress (0, {}, c));
        typed = field->getText() == preset.getFullPathName();
        juce::MessageManager::callAsync ([&box] { press (box, "Open"); });
    });
    const auto chosen = FileChooserWindow::open ("Browse Preset File (.json)", "*.json", true);
    EXPECT_TRUE (typed) << "the file name field took no typing";
    EXPECT_EQ (chosen, juce::Array<juce::File> { preset });
    folder.deleteRecursively();
}
