#include "look/FileChooserWindow.h"

#include "look/DialogWindows.h"

#include <functional>
#include <memory>

namespace
{
// The framework's chooser box, ended by the window's close button as by its "Cancel".
struct ChooserBox : juce::FileChooserDialogBox
{
    using juce::FileChooserDialogBox::FileChooserDialogBox;

    void userTriedToCloseWindow() override
    {
        // what its "Cancel" does: hidden, so its modal loop ends with nothing chosen
        if (isCurrentlyModal (false))
            setVisible (false);
    }
};

template <typename T>
T* findChild (juce::Component& parent, const std::function<bool (T&)>& accept = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child); t != nullptr && (! accept || accept (*t)))
            return t;
        if (auto* found = findChild<T> (*child, accept))
            return found;
    }
    return nullptr;
}

// Where several files may be chosen: the name field open for typing, and the
// box's "Open" enabled for what the field and the list stand for together.
struct TypedOrSelected : juce::FileBrowserListener
{
    TypedOrSelected (juce::FileBrowserComponent& b, juce::Component& box, const juce::FileFilter& f)
        : browser (b), filter (f),
          nameField (findChild<juce::TextEditor> (b)),
          list (findChild<juce::DirectoryContentsDisplayComponent> (b)),
          openButton (findChild<juce::TextButton> (box, [&b] (juce::TextButton& t) { return t.getButtonText() == b.getActionVerb(); }))
    {
        if (nameField != nullptr)
            nameField->setReadOnly (false);
        // called before the box's own listener: the framework calls the last added first
        browser.addListener (this);
    }
    ~TypedOrSelected() override
    {
        *alive = false;
        browser.removeListener (this);
    }

    juce::Array<juce::File> files() const
    {
        juce::Array<juce::File> selected;
        if (list != nullptr)
            for (int i = 0; i < list->getNumSelectedFiles(); ++i)
                if (const auto f = list->getSelectedFile (i); f.existsAsFile())
                    selected.add (f);
        return FileChooserWindow::chosen (browser.getRoot(), nameField != nullptr ? nameField->getText() : juce::String(), selected);
    }

    bool valid() const
    {
        const auto chosen = files();
        for (const auto& f : chosen)
            if (! f.existsAsFile() || ! filter.isFileSuitable (f))
                return false;
        return ! chosen.isEmpty();
    }

    void selectionChanged() override
    {
        // after the box's own listener (which judges the field alone as one name)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Button> (openButton), this, alive = alive] {
            if (*alive && safe != nullptr)
                safe->setEnabled (valid());
        });
    }
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    juce::FileBrowserComponent& browser;
    const juce::FileFilter& filter;
    juce::TextEditor* nameField;
    juce::DirectoryContentsDisplayComponent* list;
    juce::TextButton* openButton;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

juce::Array<juce::File> FileChooserWindow::chosen (const juce::File& folder, const juce::String& typed,
                                                   const juce::Array<juce::File>& selected)
{
    juce::StringArray names;
    for (const auto& f : selected)
        names.add (f.getRelativePathFrom (folder));
    const auto text = typed.trim();
    if (text.isEmpty() || text == names.joinIntoString (", "))
        return selected;
    return { folder.getChildFile (text) };
}

juce::Array<juce::File> FileChooserWindow::open (const juce::String& title, const juce::String& pattern, bool several)
{
    // as the framework's own box: the pattern for files, folders shown to move through
    juce::WildcardFileFilter filter (pattern, {}, {});
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | (several ? juce::FileBrowserComponent::canSelectMultipleItems : 0);
    juce::FileBrowserComponent browser (flags, juce::File(), &filter, nullptr);
    ChooserBox box (title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr);
    std::unique_ptr<TypedOrSelected> typing;
    if (several)
        typing = std::make_unique<TypedOrSelected> (browser, box, filter);

    juce::Component::SafePointer<juce::Component> focusedBefore (juce::Component::getCurrentlyFocusedComponent());
    box.setSize (600, 500);   // the framework's own box's size
    DialogWindows::centre (box);
    DialogWindows::showAbove (box);
    const auto result = DialogWindows::nestedLoop ([&box] { return box.runModalLoop(); });
    box.setVisible (false);
    if (focusedBefore != nullptr && focusedBefore->isShowing())
        focusedBefore->grabKeyboardFocus();

    juce::Array<juce::File> files;
    if (result == 0)
        return files;
    if (typing != nullptr)
        return typing->valid() ? typing->files() : files;
    for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
        files.add (browser.getSelectedFile (i));
    return files;
}
