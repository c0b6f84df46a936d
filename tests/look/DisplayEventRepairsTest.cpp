// A window manager's notice of a place the window already has leaves an open
// menu open, a notice of a new place (the title bar dragged) still closes it;
// a modifier key whose release went to the window manager is not held for ever.
#include <gtest/gtest.h>

#include "common/Pump.h"
#include "look/PendingDisplayEvents.h"
#include "platform/DisplayEventRepairs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "common/X11Events.h"

namespace
{
constexpr int keyPressEvent = KeyPress, keyReleaseEvent = KeyRelease;   // the display's names hide the framework's class
#undef KeyPress

struct KeyCatcher : juce::Component
{
    juce::Array<juce::KeyPress> keys;
    juce::ModifierKeys modifiers;
    void modifierKeysChanged (const juce::ModifierKeys& m) override { modifiers = m; }
    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return true;
    }
};

struct CountedPaints : juce::Component
{
    int paints = 0;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::grey);
    }
};

// A window with the platform's title bar, as the main window and the dialogs are.
struct TitledWindow : juce::DocumentWindow
{
    TitledWindow() : juce::DocumentWindow ("notices", juce::Colours::grey, juce::DocumentWindow::allButtons, false)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, false);
        content.addAndMakeVisible (button);
        content.setSize (300, 200);
        button.setBounds (20, 20, 80, 30);
        setBounds (200, 150, 300, 200);
        addToDesktop();
        setVisible (true);
        toFront (true);
    }
    CountedPaints content;
    juce::TextButton button { "Menu" };
};

// Another client of the display (a window manager) tells the window where it stands.
void sendPlaceNotice (Display* sender, ::Window target, juce::Rectangle<int> place)
{
    auto notice = placeNotice (sender, target, place);
    XSendEvent (sender, target, False, StructureNotifyMask, &notice);
}

void sendKey (Display* sender, ::Window target, int type, KeySym sym, unsigned int state)
{
    auto key = keyEvent (sender, target, type, XKeysymToKeycode (sender, sym), state);
    XSendEvent (sender, target, False, type == keyPressEvent ? KeyPressMask : KeyReleaseMask, &key);
    XSync (sender, False);
}

// an area of the window to paint again: once it is painted, everything the server sent before it has been handled
void sendExpose (Display* sender, ::Window target)
{
    XEvent expose {};
    expose.xexpose.type = Expose;
    expose.xexpose.display = sender;
    expose.xexpose.window = target;
    expose.xexpose.width = 50;
    expose.xexpose.height = 50;
    XSendEvent (sender, target, False, ExposureMask, &expose);
    XSync (sender, False);
}
} // namespace

TEST (DisplayEventRepairs, ANoticeOfThePlaceTheWindowHasLeavesItsMenuOpen)
{
    struct Case
    {
        const char* what;
        int moveBy;          // the notice's place: the window's own, or moved
        bool menuStaysOpen;
    };
    const Case cases[] = { { "the place the window has (a click raised it)", 0, true },
                           { "a new place (the title bar dragged)", 40, false } };

    ASSERT_TRUE (PendingDisplayEvents::install());
    ASSERT_TRUE (DisplayEventRepairs::install());
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    for (const auto& c : cases)
    {
        TitledWindow window;
        const auto target = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
        ASSERT_TRUE (pumpUntil ([&] { return window.content.paints > 0; }, 120000)) << c.what;

        int chosen = -1;
        juce::PopupMenu menu;
        menu.addItem (1, "About");
        menu.addItem (2, "Quit");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window.button), [&] (int item) { chosen = item; });
        auto menuShowing = [] {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            return modal != nullptr && modal->getName() == "menu" && modal->isShowing();
        };
        ASSERT_TRUE (pumpUntil (menuShowing, 120000)) << c.what;

        const auto place = juce::Desktop::getInstance().getDisplays().logicalToPhysical (window.getPeer()->getBounds());
        sendPlaceNotice (sender, target, place.translated (c.moveBy, 0));
        const auto paintsBefore = window.content.paints;
        sendExpose (sender, target);
        // the notice came before the paint request: once the window painted again, the notice was handled
        ASSERT_TRUE (pumpUntil ([&] { return window.content.paints > paintsBefore && (c.menuStaysOpen || chosen >= 0); }, 120000))
            << c.what;
        if (c.menuStaysOpen)
        {
            EXPECT_EQ (chosen, -1) << c.what << ": the menu closed";
            EXPECT_TRUE (menuShowing()) << c.what;
        }
        else
        {
            EXPECT_EQ (chosen, 0) << c.what << ": the menu stayed open";
        }
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([&] { return chosen >= 0; }, 120000);
    }
    XCloseDisplay (sender);
    DisplayEventRepairs::uninstall();
    PendingDisplayEvents::uninstall();
    EXPECT_FALSE (DisplayEventRepairs::isInstalled());
}

// Alt+F4 on a window that stays (or Alt+Tab): the Alt press reaches the
// window, its release goes to the window manager, which grabbed the keyboard.
TEST (DisplayEventRepairs, AModifierReleasedWhileTheManagerHeldTheKeyboardIsNotHeldAfterwards)
{
    ASSERT_TRUE (PendingDisplayEvents::install());
    ASSERT_TRUE (DisplayEventRepairs::install());
    KeyCatcher window;
    window.setBounds (100, 100, 200, 120);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.setWantsKeyboardFocus (true);
    window.grabKeyboardFocus();
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    const auto target = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    sendKey (sender, target, keyPressEvent, XK_Alt_L, 0);
    ASSERT_TRUE (pumpUntil ([&] { return window.modifiers.isAltDown(); }, 120000));
    // the release went elsewhere; the next key comes with no modifier held
    sendKey (sender, target, keyPressEvent, XK_Escape, 0);
    ASSERT_TRUE (pumpUntil ([&] { return ! window.keys.isEmpty(); }, 120000));
    EXPECT_EQ (window.keys.getLast(), juce::KeyPress (juce::KeyPress::escapeKey)) << window.keys.getLast().getTextDescription();

    // a modifier the user does hold still counts
    sendKey (sender, target, keyPressEvent, XK_Control_L, 0);
    ASSERT_TRUE (pumpUntil ([&] { return window.modifiers.isCtrlDown(); }, 120000));
    sendKey (sender, target, keyPressEvent, XK_a, ControlMask);
    ASSERT_TRUE (pumpUntil ([&] { return window.keys.size() >= 2; }, 120000));
    EXPECT_TRUE (window.keys.getLast().getModifiers().isCtrlDown()) << window.keys.getLast().getTextDescription();
    sendKey (sender, target, keyReleaseEvent, XK_a, ControlMask);
    sendKey (sender, target, keyReleaseEvent, XK_Control_L, ControlMask);

    XCloseDisplay (sender);
    window.removeFromDesktop();
    DisplayEventRepairs::uninstall();
    PendingDisplayEvents::uninstall();
    juce::ModifierKeys::currentModifiers = {};
}
