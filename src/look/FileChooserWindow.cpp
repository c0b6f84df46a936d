#include "look/FileChooserWindow.h"

#include "look/DialogWindows.h"

#include <functional>
#include <memory>

namespace
{
// The framework's chooser box, ended by the window's close button as by its
// "Cancel", drawn with the dialogs' frame, and with a ring around the control
// that has the keyboard focus.
struct ChooserBox : juce::FileChooserDialogBox, private juce::FocusChangeListener
{
    ChooserBox (const juce::String& title, juce::FileBrowserComponent& browser, juce::Colour background)
        : juce::FileChooserDialogBox (title, {}, browser, false, background, nullptr)
    {
        // the window passes the focus on to its first control (the file field)
        setWantsKeyboardFocus (false);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }
    ~ChooserBox() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

    void userTriedToCloseWindow() override { cancel(); }

    // what its "Cancel" does: hidden, so its modal loop ends with nothing chosen
    void cancel()
    {
        if (isCurrentlyModal (false))
            setVisible (false);
    }

    void paint (juce::Graphics& g) override { DialogWindows::drawFrame (g, *this); }

    void paintOverChildren (juce::Graphics& g) override
    {
        if (auto* focused = focusedControl())
        {
            // as far from the box's background as the text is: the controls' own edges have the outline's colour
            g.setColour (findColour (juce::AlertWindow::backgroundColourId).contrasting (1.0f));
            g.drawRoundedRectangle (getLocalArea (focused->getParentComponent(), focused->getBounds()).toFloat().expanded (2.0f), 4.0f, 2.0f);
        }
    }

    // the control of the keyboard's way through the box that holds the focus (a list's row, a field's editor: the list, the field)
    juce::Component* focusedControl() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || ! isParentOf (focused))
            return nullptr;
        for (auto* c = focused; c != nullptr && c != this; c = c->getParentComponent())
            if (controls.contains (c))
                return c;
        return focused;
    }

    void globalFocusChanged (juce::Component*) override { repaint(); }

    juce::Array<juce::Component*> controls;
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
// The keyboard's way through the chooser: it opens with the focus in the file
// field, and Tab goes on to the list, the folder box, the folder-up button,
// "Cancel" and the action button. In the field, Down and Up go on into the
// list and select a file there, Escape cancels as everywhere else in the box,
// and Return on a typed path of a file the pattern takes chooses it at once
// (a folder's path opens that folder, as before).
struct KeyboardWay : juce::KeyListener, FileChooserWindow::Controls
{
    KeyboardWay (ChooserBox& bx, const juce::FileFilter& f, const juce::String& p)
        : FileChooserWindow::Controls (bx), box (bx), filter (f), pattern (p)
    {
        // the order among siblings: the browser's own controls, then the browser before the box's buttons
        int order = 0;
        for (auto* c : { static_cast<juce::Component*> (field), static_cast<juce::Component*> (list),
                         static_cast<juce::Component*> (folders), static_cast<juce::Component*> (up) })
            if (c != nullptr)
            {
                c->setExplicitFocusOrder (++order);
                box.controls.add (c);
            }
        order = 0;
        for (auto* c : { static_cast<juce::Component*> (browser), static_cast<juce::Component*> (cancel), static_cast<juce::Component*> (action) })
            if (c != nullptr)
            {
                c->setExplicitFocusOrder (++order);
                box.controls.addIfNotAlreadyThere (c);
            }
        box.controls.removeFirstMatchingValue (browser);

        if (field == nullptr || browser == nullptr)
            return;
        field->addKeyListener (this);
        field->onReturnKey = [this, folderOrName = field->onReturnKey] {
            const auto typed = field->getText().trim();
            const auto file = browser->getRoot().getChildFile (typed);
            juce::Array<juce::File> selected;
            for (int i = 0; i < browser->getNumSelectedFiles(); ++i)
                selected.add (browser->getSelectedFile (i));
            const auto named = FileChooserWindow::chosen (browser->getRoot(), typed, selected);
            if (folderOrName)
                folderOrName();
            if (typed.isEmpty())
                return;
            // a name or path of no file, or of a file the chooser does not take: said, the chooser stays
            for (const auto& f : named)
                if (const auto word = FileChooserWindow::refusal (f, pattern); word.isNotEmpty())
                {
                    DialogWindows::messageBox ("DA Ridora", word);
                    return;
                }
            // a file's path: its folder shown with its name in the field, and chosen
            if (typed.containsChar (juce::File::getSeparatorChar()) && file.existsAsFile() && filter.isFileSuitable (file) && action != nullptr)
                action->triggerClick();
        };
    }

    ~KeyboardWay() override
    {
        if (field != nullptr)
            field->removeKeyListener (this);
    }

    // the field first, once the window has the keyboard
    void focusFirst()
    {
        if (field != nullptr && field->isShowing())
            field->grabKeyboardFocus();
    }

    // keys in the file field, before the field takes them
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key.isKeyCode (juce::KeyPress::escapeKey))
        {
            box.cancel();
            return true;
        }
        const bool down = key.isKeyCode (juce::KeyPress::downKey);
        if ((down || key.isKeyCode (juce::KeyPress::upKey)) && list != nullptr && list->getModel() != nullptr)
        {
            const int rows = list->getModel()->getNumRows();
            if (rows <= 0)
                return false;
            const int last = list->getLastRowSelected();
            list->selectRow (juce::jlimit (0, rows - 1, last < 0 ? 0 : last + (down ? 1 : -1)));
            list->grabKeyboardFocus();
            return true;
        }
        return false;
    }

    ChooserBox& box;
    const juce::FileFilter& filter;
    const juce::String pattern;
};
} // namespace

FileChooserWindow::Controls::Controls (juce::Component& box)
    : browser (findChild<juce::FileBrowserComponent> (box)),
      field (browser != nullptr ? findChild<juce::TextEditor> (*browser) : nullptr),
      list (browser != nullptr ? findChild<juce::ListBox> (*browser) : nullptr),
      folders (browser != nullptr ? findChild<juce::ComboBox> (*browser) : nullptr),
      up (browser != nullptr ? findChild<juce::Button> (*browser, [this] (juce::Button& b) { return b.getParentComponent() == browser; }) : nullptr),
      cancel (findChild<juce::TextButton> (box, [] (juce::TextButton& t) { return t.getButtonText() == "Cancel"; })),
      action (findChild<juce::TextButton> (box, [this] (juce::TextButton& t) { return browser != nullptr && t.getButtonText() == browser->getActionVerb(); }))
{
}

juce::String FileChooserWindow::refusal (const juce::File& file, const juce::String& pattern)
{
    if (file.isDirectory())
        return {};
    if (! file.existsAsFile())
        return "There is no file \"" + file.getFullPathName() + "\".";
    juce::StringArray kinds;
    kinds.addTokens (pattern, ";, ", "");
    kinds.removeEmptyStrings();
    for (const auto& kind : kinds)
        if (file.getFileName().matchesWildcard (kind, ! juce::File::areFileNamesCaseSensitive()))
            return {};
    return "\"" + file.getFileName() + "\" is not a " + kinds.joinIntoString (" or ").removeCharacters ("*") + " file.";
}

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
    ChooserBox box (title, browser, browser.findColour (juce::AlertWindow::backgroundColourId));
    std::unique_ptr<TypedOrSelected> typing;
    if (several)
        typing = std::make_unique<TypedOrSelected> (browser, box, filter);
    KeyboardWay keys (box, filter, pattern);

    juce::Component::SafePointer<juce::Component> focusedBefore (juce::Component::getCurrentlyFocusedComponent());
    box.setSize (600, 500);   // the framework's own box's size
    DialogWindows::centre (box);
    DialogWindows::showAbove (box);
    keys.focusFirst();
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
