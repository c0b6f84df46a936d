// The program's file chooser: ended by the window's close button and by a
// close request as by its Cancel, with several files allowed a typed name
// chooses a file, driven from the keyboard alone, and drawn with the dialogs'
// frame.
#include <gtest/gtest.h>

#include "common/SnapshotFile.h"
#include "look/FileChooserWindow.h"
#include "look/PendingDisplayEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/FrameworkX11.h"

#include "common/X11Events.h"

#include <X11/Xatom.h>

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

// a key as the display hands it to the window with the focus
void key (juce::Component& box, const juce::KeyPress& k)
{
    box.getPeer()->handleKeyPress (k);
}

void type (juce::Component& box, const juce::String& text)
{
    for (auto c : text)
        key (box, juce::KeyPress (0, {}, c));
}

// Each action once the condition before it holds, looked at through the message loop as the
// chooser's own work goes on; the chooser cancelled where one never holds (a hang guard only).
// Clearing the stages stops what is still waiting.
using Stage = std::pair<std::function<bool()>, std::function<void()>>;
using Stages = std::shared_ptr<std::vector<Stage>>;
void inTurn (Stages stages, size_t at, juce::Component* box, juce::uint32 since = juce::Time::getMillisecondCounter())
{
    juce::Timer::callAfterDelay (2, [=] {
        if (at >= stages->size())
            return;
        if ((*stages)[at].first())
        {
            (*stages)[at].second();
            inTurn (stages, at + 1, box);
        }
        else if (juce::Time::getMillisecondCounter() - since > 60000)
        {
            stages->clear();
            if (shownChooser() == box)
                press (*box, "Cancel");
        }
        else
        {
            inTurn (stages, at, box, since);
        }
    });
}

// Once what a key or a click set going has run (messages posted after it): a chooser still shown
// is noted and ended by its "Cancel" (unless the stages were cleared).
// A box the chooser showed over itself (its word on a typed name) is ended first, by its "OK".
void cancelWhereItStayed (juce::Component* box, std::shared_ptr<bool> stayed, Stages stages)
{
    juce::MessageManager::callAsync ([=] {
        if (auto* word = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            word->exitModalState (0);
        juce::MessageManager::callAsync ([=] {
            *stayed = ! stages->empty() && shownChooser() == box;
            if (*stayed)
                press (*box, "Cancel");
        });
    });
}

// the list laid out for that many rows (after the folder it read has reached it)
bool listsRows (juce::ListBox& list, int rows)
{
    auto* model = list.getModel();
    auto* content = list.getViewport() != nullptr ? list.getViewport()->getViewedComponent() : nullptr;
    return model != nullptr && content != nullptr && model->getNumRows() == rows && content->getHeight() == rows * list.getRowHeight();
}

// a folder of its own with one file of each pattern, removed at the end
struct ChooserFolder
{
    juce::File folder = juce::File::createTempFile ("chooser");
    juce::File backup = folder.getChildFile ("Pedal backup.bkp");
    juce::File preset = folder.getChildFile ("A preset.json");
    ChooserFolder()
    {
        folder.createDirectory();
        backup.replaceWithText ("AMTN_BACKUP");
        preset.replaceWithText ("{}");
    }
    ~ChooserFolder() { folder.deleteRecursively(); }
};

// The chooser's controls, and which of them holds the keyboard (a list's row, a box's editor: the list, the box).
struct Parts : FileChooserWindow::Controls
{
    using FileChooserWindow::Controls::Controls;

    juce::String focused() const
    {
        const std::pair<juce::Component*, const char*> named[] = { { field, "field" }, { list, "list" }, { folders, "folders" },
                                                                    { up, "up" }, { cancel, "Cancel" }, { action, "action" } };
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
            for (const auto& [part, name] : named)
                if (c == part)
                    return name;
        return "elsewhere";
    }
};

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
    auto stayed = std::make_shared<bool> (false);
    auto guard = std::make_shared<std::vector<Stage>> (1);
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
        juce::MessageManager::callAsync ([&box, stayed, guard] {
            press (box, "Open");
            cancelWhereItStayed (&box, stayed, guard);
        });
    });
    const auto chosen = FileChooserWindow::open ("Browse Preset File (.json)", "*.json", true);
    guard->clear();
    EXPECT_TRUE (typed) << "the file name field took no typing";
    EXPECT_FALSE (*stayed) << "\"Open\" did not end it";
    EXPECT_EQ (chosen, juce::Array<juce::File> { preset });
    folder.deleteRecursively();
}

TEST (FileChooserWindow, DrivenFromTheKeyboardAlone)
{
    ChooserFolder files;
    juce::StringArray seen;
    juce::Image opened;
    auto stayed = std::make_shared<bool> (false);
    auto stages = std::make_shared<std::vector<Stage>>();
    whenShown ([&] (juce::Component& box) {
        auto parts = std::make_shared<Parts> (box);
        auto note = [&seen, parts] { seen.add (parts->focused()); };
        auto* b = &box;
        *stages = {
            // the keyboard in the file field once the window has it, with a ring that shows it
            { [b] { return b->hasKeyboardFocus (true); }, [&seen, &opened, &files, b, note, parts] {
                  note();
                  opened = b->createComponentSnapshot (b->getLocalBounds());
                  // typed text shows in the field; the folder's path and Return open that folder
                  type (*b, files.folder.getFullPathName());
                  seen.add (parts->field != nullptr ? parts->field->getText() : juce::String());
                  key (*b, juce::KeyPress (juce::KeyPress::returnKey));
              } },
            // Tab goes on to the list once it shows the folder (read on a thread of its own, then laid out); Down selects the file
            { [parts, &files] { return parts->browser->getRoot() == files.folder && listsRows (*parts->list, 1); },
              [b, note] {
                  key (*b, juce::KeyPress (juce::KeyPress::tabKey));
                  note();
                  key (*b, juce::KeyPress (juce::KeyPress::downKey));
              } },
            // from the list, Tab goes round every control in turn; then Return in the list chooses the selected file
            { [parts] { return parts->list->getNumSelectedRows() == 1; },
              [b, note, parts, stayed, stages = stages] {
                  for (int i = 0; i < 6; ++i)
                  {
                      key (*b, juce::KeyPress (juce::KeyPress::tabKey));
                      note();
                  }
                  parts->list->grabKeyboardFocus();
                  key (*b, juce::KeyPress (juce::KeyPress::returnKey));
                  cancelWhereItStayed (b, stayed, stages);
              } },
        };
        inTurn (stages, 0, b);
    });
    const auto chosen = FileChooserWindow::open ("Browse backup file (.bkp)", "*.bkp", false);
    stages->clear();
    EXPECT_EQ (chosen, juce::Array<juce::File> { files.backup });
    EXPECT_FALSE (*stayed) << "Return in the list did not end it";
    const juce::StringArray expected { "field", files.folder.getFullPathName(), "list", "folders", "up", "Cancel", "action", "field", "list" };
    EXPECT_EQ (seen, expected) << seen.joinIntoString (" | ");

    ASSERT_TRUE (opened.isValid());
    writeSnapshot (opened, "file-chooser-opened.png");
}

TEST (FileChooserWindow, ReturnOnATypedPathChoosesAtOnceAndEscapeInTheFieldCancels)
{
    ChooserFolder files;
    struct Case
    {
        bool several;
        const char* pattern;
        juce::File typed;
        int keyCode;
        juce::Array<juce::File> expected;
    };
    const Case cases[] = {
        { false, "*.bkp", files.backup, juce::KeyPress::returnKey, { files.backup } },
        { true, "*.json", files.preset, juce::KeyPress::returnKey, { files.preset } },
        // a file the pattern does not take: its folder opens, nothing is chosen yet
        { false, "*.bkp", files.preset, juce::KeyPress::returnKey, {} },
        // Escape ends it with nothing, whatever the field shows
        { false, "*.bkp", files.backup, juce::KeyPress::escapeKey, {} },
        { true, "*.json", files.preset, juce::KeyPress::escapeKey, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.several ? "several, " : "one, ") + c.typed.getFileName() + (c.keyCode == juce::KeyPress::escapeKey ? ", Escape" : ", Return"));
        auto stayed = std::make_shared<bool> (false);
        auto stages = std::make_shared<std::vector<Stage>>();
        whenShown ([&] (juce::Component& box) {
            auto* b = &box;
            *stages = {
                { [b] { return b->hasKeyboardFocus (true); }, [&c, stayed, b, stages] {
                      type (*b, c.typed.getFullPathName());
                      key (*b, juce::KeyPress (c.keyCode));
                      cancelWhereItStayed (b, stayed, stages);
                  } },
            };
            inTurn (stages, 0, b);
        });
        EXPECT_EQ (FileChooserWindow::open ("Choose", c.pattern, c.several), c.expected);
        stages->clear();
        EXPECT_EQ (*stayed, c.expected.isEmpty() && c.keyCode == juce::KeyPress::returnKey) << "one key should end it";
    }
}

TEST (FileChooserWindow, EndedWithoutItsActionItChoosesNothingWhateverIsSelected)
{
    ChooserFolder files;
    using End = std::function<void (Parts&, juce::Component&)>;
    const std::pair<const char*, End> ends[] = {
        { "Cancel", [] (Parts&, juce::Component& b) { press (b, "Cancel"); } },
        { "Escape in the field", [] (Parts& p, juce::Component& b) {
              p.field->grabKeyboardFocus();
              key (b, juce::KeyPress (juce::KeyPress::escapeKey));
          } },
        { "the window's close button", [] (Parts&, juce::Component& b) { b.getPeer()->handleUserClosingWindow(); } },
    };
    for (const bool several : { false, true })
        for (const auto& [name, end] : ends)
        {
            SCOPED_TRACE (juce::String (several ? "several, " : "one, ") + name);
            auto selected = std::make_shared<bool> (false);
            auto stayed = std::make_shared<bool> (false);
            auto stages = std::make_shared<std::vector<Stage>>();
            whenShown ([&, selected, stayed] (juce::Component& box) {
                auto parts = std::make_shared<Parts> (box);
                auto* b = &box;
                *stages = {
                    { [b] { return b->hasKeyboardFocus (true); }, [b, &files] {
                          type (*b, files.folder.getFullPathName());
                          key (*b, juce::KeyPress (juce::KeyPress::returnKey));
                      } },
                    // the folder's one file selected in the list
                    { [parts, &files] { return parts->browser->getRoot() == files.folder && listsRows (*parts->list, 1); },
                      [b] { key (*b, juce::KeyPress (juce::KeyPress::downKey)); } },
                    { [parts] { return parts->list->getNumSelectedRows() == 1; }, [parts, b, selected, stayed, stages, end = end] {
                          *selected = true;
                          end (*parts, *b);
                          cancelWhereItStayed (b, stayed, stages);
                      } },
                };
                inTurn (stages, 0, b);
            });
            EXPECT_EQ (FileChooserWindow::open ("Choose", several ? "*.json" : "*.bkp", several), juce::Array<juce::File>());
            stages->clear();
            EXPECT_TRUE (*selected) << "the file was never selected";
            EXPECT_FALSE (*stayed) << "it did not end";
        }
}

TEST (FileChooserWindow, GivesTheKeyboardBackToTheWindowThatHadIt)
{
    // a window of the program with the keyboard in a field, as the main window's (no window manager runs here)
    juce::TextEditor before;
    before.setBounds (40, 40, 300, 40);
    before.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    before.setVisible (true);
    before.grabKeyboardFocus();
    ASSERT_TRUE (before.hasKeyboardFocus (false));

    bool tookIt = false;
    whenShown ([&] (juce::Component& box) {
        tookIt = ! before.hasKeyboardFocus (false);
        press (box, "Cancel");
    });
    FileChooserWindow::open ("Browse backup file (.bkp)", "*.bkp", false);
    EXPECT_TRUE (tookIt) << "the chooser never had the keyboard";
    EXPECT_TRUE (before.hasKeyboardFocus (false));
    EXPECT_TRUE (before.getPeer()->isFocused()) << "the display gives the keys to another window";
}

TEST (FileChooserWindow, ACloseRequestFromOutsideEndsItAsCancelDoes)
{
    // as on a display no window manager had used before the program opened it: the framework found no atoms
    // for the window-manager protocols
    auto& atoms = const_cast<juce::XWindowSystemUtilities::Atoms&> (juce::XWindowSystem::getInstance()->getAtoms());
    using Atoms = juce::XWindowSystemUtilities::Atoms;
    const auto before = std::make_pair (atoms.protocols, atoms.protocolList[Atoms::DELETE_WINDOW]);
    atoms.protocols = None;
    atoms.protocolList[Atoms::DELETE_WINDOW] = None;

    // what the display sent the chooser is handed on as the program has it, not left read and unhandled
    const bool handingOn = PendingDisplayEvents::install();
    ASSERT_TRUE (handingOn || PendingDisplayEvents::isInstalled());
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    bool listed = false;
    auto stayed = std::make_shared<bool> (false);
    auto stages = std::make_shared<std::vector<Stage>>();
    whenShown ([&] (juce::Component& box) {
        const auto window = (::Window) (juce::pointer_sized_uint) box.getPeer()->getNativeHandle();
        Atom* protocols = nullptr;
        int count = 0;
        const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
        if (XGetWMProtocols (display, window, &protocols, &count) != 0 && protocols != nullptr)
        {
            listed = std::find (protocols, protocols + count, deleteWindow) != protocols + count;
            XFree (protocols);
        }
        if (! listed)
        {
            press (box, "Cancel");
            return;
        }
        auto request = closeRequest (display, window, XInternAtom (display, "WM_PROTOCOLS", False), deleteWindow);
        XSendEvent (display, window, False, NoEventMask, &request);
        // moved after it: once the chooser has seen the move, it has had the request before it
        auto* b = &box;
        const auto place = box.getPeer()->getBounds().getPosition();
        XMoveWindow (display, window, place.x + 7, place.y + 5);
        XFlush (display);
        *stages = {
            // (or ended by the request already, its native window let go)
            { [b, place] { auto* peer = b->getPeer(); return peer == nullptr || peer->getBounds().getPosition() != place; },
              [b, stayed, stages = stages] { cancelWhereItStayed (b, stayed, stages); } },
        };
        inTurn (stages, 0, b);
    });
    EXPECT_TRUE (FileChooserWindow::open ("Browse backup file (.bkp)", "*.bkp", false).isEmpty());
    // stages cleared before it ended: the move never came through, and the hang guard cancelled it
    EXPECT_FALSE (listed && stages->empty()) << "the chooser stayed open";
    stages->clear();
    EXPECT_TRUE (listed) << "the chooser's window does not list WM_DELETE_WINDOW in its WM_PROTOCOLS";
    EXPECT_FALSE (*stayed) << "the close request did not end it";
    EXPECT_EQ (shownChooser(), nullptr);
    XCloseDisplay (display);
    if (handingOn)
        PendingDisplayEvents::uninstall();
    if (before.first != None)
    {
        atoms.protocols = before.first;
        atoms.protocolList[Atoms::DELETE_WINDOW] = before.second;
    }
}

TEST (FileChooserWindow, DrawnWithTheDialogsFrame)
{
    juce::Image drawn;
    juce::Colour edge, inside;
    whenShown ([&] (juce::Component& box) {
        drawn = box.createComponentSnapshot (box.getLocalBounds());
        edge = box.findColour (juce::AlertWindow::outlineColourId);
        inside = box.findColour (juce::AlertWindow::backgroundColourId);
        press (box, "Cancel");
    });
    FileChooserWindow::open ("Browse Firmware File (.fdt)", "*.fdt", false);
    ASSERT_TRUE (drawn.isValid());
    writeSnapshot (drawn, "file-chooser-frame.png");
    ASSERT_NE (edge, inside);
    // the edge along the top, the left and the bottom, the dialog's colour inside it
    for (auto at : { juce::Point<int> (drawn.getWidth() / 2, 0), juce::Point<int> (0, drawn.getHeight() / 2),
                     juce::Point<int> (drawn.getWidth() / 2, drawn.getHeight() - 1) })
        EXPECT_EQ (drawn.getPixelAt (at.x, at.y).withAlpha (1.0f), edge) << at.toString();
    EXPECT_EQ (drawn.getPixelAt (drawn.getWidth() / 2, 2), inside);
}

namespace
{
// the mean colour of a picture along a rectangle's outline, its corners left out
juce::Colour meanAlong (const juce::Image& picture, juce::Rectangle<int> r)
{
    float red = 0, green = 0, blue = 0;
    int count = 0;
    auto sample = [&] (int x, int y) {
        if (! picture.getBounds().contains (x, y))
            return;
        const auto p = picture.getPixelAt (x, y);
        red += p.getRed();
        green += p.getGreen();
        blue += p.getBlue();
        ++count;
    };
    for (int x = r.getX() + 6; x < r.getRight() - 6; ++x)
    {
        sample (x, r.getY());
        sample (x, r.getBottom() - 1);
    }
    for (int y = r.getY() + 6; y < r.getBottom() - 6; ++y)
    {
        sample (r.getX(), y);
        sample (r.getRight() - 1, y);
    }
    count = std::max (count, 1);
    return juce::Colour ((juce::uint8) (red / (float) count), (juce::uint8) (green / (float) count), (juce::uint8) (blue / (float) count));
}

// the largest difference of a colour channel (0-255)
int apart (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}
} // namespace

// The control with the keyboard is marked so that a person sees it: a ring
// around the file field, the list, the folder-up button and "Cancel" that
// stands out from what the box shows there when another control has it.
TEST (FileChooserWindow, TheControlWithTheKeyboardIsMarkedVisibly)
{
    ChooserFolder files;
    struct Seen { juce::String name; juce::Colour ring, edge, around; };
    std::vector<Seen> seen;
    auto stages = std::make_shared<std::vector<Stage>>();
    auto stayed = std::make_shared<bool> (false);
    whenShown ([&] (juce::Component& box) {
        auto parts = std::make_shared<Parts> (box);
        auto* b = &box;
        *stages = {
            { [b] { return b->hasKeyboardFocus (true); },
              [&, b, parts, stayed, stages = stages] {
                  const std::pair<juce::Component*, const char*> controls[] = {
                      { parts->field, "field" }, { parts->list, "list" }, { parts->up, "up" }, { parts->cancel, "Cancel" }
                  };
                  auto pictureWith = [b] (juce::Component* focused) {
                      focused->grabKeyboardFocus();
                      return b->createComponentSnapshot (b->getLocalBounds());
                  };
                  for (const auto& [control, name] : controls)
                  {
                      if (control == nullptr)
                          continue;
                      // the same box with the keyboard on another control
                      const auto without = pictureWith (control == parts->field ? (juce::Component*) parts->list : parts->field);
                      const auto with = pictureWith (control);
                      const auto at = b->getLocalArea (control->getParentComponent(), control->getBounds());
                      // the ring just outside the control; its own edge; what lies there without the ring
                      seen.push_back ({ name, meanAlong (with, at.expanded (2)), meanAlong (without, at), meanAlong (without, at.expanded (2)) });
                      writeSnapshot (with, juce::String ("file-chooser-focus-") + name + ".png");
                  }
                  press (*b, "Cancel");
                  cancelWhereItStayed (b, stayed, stages);
              } },
        };
        inTurn (stages, 0, b);
    });
    FileChooserWindow::open ("Browse backup file (.bkp)", "*.bkp", false);
    stages->clear();
    ASSERT_EQ (seen.size(), 4u);
    for (const auto& s : seen)
    {
        SCOPED_TRACE (s.name.toStdString());
        EXPECT_GE (apart (s.ring, s.around), 60) << "the ring " << s.ring.toDisplayString (false) << " on " << s.around.toDisplayString (false);
        EXPECT_GE (apart (s.ring, s.edge), 60) << "the ring " << s.ring.toDisplayString (false) << " beside the control's own edge "
                                               << s.edge.toDisplayString (false);
    }
}

// Return on a name or path that the chooser cannot take says why in a box over
// it; the chooser stays, and once the box ends the keyboard is back in its field.
TEST (FileChooserWindow, ATypedNameItCannotTakeIsSaidAndTheChooserStays)
{
    ChooserFolder files;
    EXPECT_EQ (FileChooserWindow::refusal (files.backup, "*.bkp"), "");
    EXPECT_EQ (FileChooserWindow::refusal (files.folder, "*.bkp"), "");
    EXPECT_EQ (FileChooserWindow::refusal (files.preset, "*.bkp"), "\"A preset.json\" is not a .bkp file.");
    EXPECT_EQ (FileChooserWindow::refusal (files.folder.getChildFile ("gone.bkp"), "*.bkp"),
               "There is no file \"" + files.folder.getChildFile ("gone.bkp").getFullPathName() + "\".");

    const std::pair<juce::String, juce::String> typedAndSaid[] = {
        { files.folder.getChildFile ("gone.bkp").getFullPathName(), "There is no file" },
        { "gone.bkp", "There is no file" },
        { files.preset.getFullPathName(), "is not a .bkp file" },
    };
    for (const auto& [typed, said] : typedAndSaid)
    {
        SCOPED_TRACE (typed);
        juce::String word;
        bool fieldHasKeyboard = false;
        auto stayed = std::make_shared<bool> (false);
        auto stages = std::make_shared<std::vector<Stage>>();
        whenShown ([&] (juce::Component& box) {
            auto* b = &box;
            auto parts = std::make_shared<Parts> (box);
            auto wordBox = [b] { auto* m = juce::Component::getCurrentlyModalComponent(); return m != b ? dynamic_cast<juce::AlertWindow*> (m) : nullptr; };
            *stages = {
                { [b] { return b->hasKeyboardFocus (true); }, [&, b, parts] {
                      // in the chooser's own folder, where a plain name is looked for
                      parts->browser->setRoot (files.folder);
                      type (*b, typed);
                      key (*b, juce::KeyPress (juce::KeyPress::returnKey));
                  } },
                { [wordBox] { return wordBox() != nullptr && wordBox()->isShowing(); }, [&, wordBox] {
                      word = wordBox()->getDescription();   // its title and message, as read out
                      writeSnapshot (*wordBox(), said.contains ("is not") ? "file-chooser-word-wrong-kind.png" : "file-chooser-word-no-file.png");
                      wordBox()->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
                  } },
                { [wordBox, parts] { return wordBox() == nullptr && parts->field->hasKeyboardFocus (false); },
                  [&, b, stayed, stages = stages] {
                      fieldHasKeyboard = true;
                      cancelWhereItStayed (b, stayed, stages);
                  } },
            };
            inTurn (stages, 0, b);
        });
        EXPECT_TRUE (FileChooserWindow::open ("Browse backup file (.bkp)", "*.bkp", false).isEmpty());
        stages->clear();
        EXPECT_TRUE (word.contains (said)) << "said: " << word;
        EXPECT_TRUE (*stayed) << "the chooser ended instead of staying with its word";
        EXPECT_TRUE (fieldHasKeyboard) << "the keyboard is not back in the field once the box ended";
    }
}

// Down in the file field selects the list's first file and hands the keyboard on to the list.
TEST (FileChooserWindow, DownInTheFieldGoesOnIntoTheList)
{
    ChooserFolder files;
    juce::String focusedAfter;
    int selectedAfter = -1;
    auto stayed = std::make_shared<bool> (false);
    auto stages = std::make_shared<std::vector<Stage>>();
    whenShown ([&] (juce::Component& box) {
        auto parts = std::make_shared<Parts> (box);
        auto* b = &box;
        *stages = {
            { [b] { return b->hasKeyboardFocus (true); }, [parts, &files] { parts->browser->setRoot (files.folder); } },
            { [parts] { return listsRows (*parts->list, 1) && parts->focused() == "field"; },
              [&, b, parts, stayed, stages = stages] {
                  key (*b, juce::KeyPress (juce::KeyPress::downKey));
                  focusedAfter = parts->focused();
                  selectedAfter = parts->list->getLastRowSelected();
                  press (*b, "Cancel");
                  cancelWhereItStayed (b, stayed, stages);
              } },
        };
        inTurn (stages, 0, b);
    });
    FileChooserWindow::open ("Browse backup file (.bkp)", "*.bkp", false);
    stages->clear();
    EXPECT_EQ (selectedAfter, 0) << "Down selected no file";
    EXPECT_EQ (focusedAfter, "list") << "the keyboard stayed " << focusedAfter;
}
