// A display event that a waiting call read into the connection's queue is
// handed on at once, not when the next input happens to arrive.
#include <gtest/gtest.h>

#include "common/Pump.h"
#include "look/PendingDisplayEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "common/X11Events.h"

namespace
{
constexpr int keyPressEvent = KeyPress;   // the display's name for it hides the framework's class
#undef KeyPress

struct KeyCatcher : juce::Component
{
    int escapes = 0;
    bool keyPressed (const juce::KeyPress& key) override
    {
        escapes += key == juce::KeyPress::escapeKey ? 1 : 0;
        return true;
    }
};
} // namespace

TEST (PendingDisplayEvents, AKeyReadByAWaitingCallIsHandedOnAtOnce)
{
    ASSERT_TRUE (PendingDisplayEvents::install());
    KeyCatcher window;
    window.setBounds (100, 100, 200, 120);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    pumpUntil ([] { return false; }, 300);   // the window's own events are handled

    // another client of the display server sends the window an Escape, as a user's key would arrive
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    const auto target = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    for (int round = 1; round <= 3; ++round)
    {
        auto key = keyEvent (sender, target, keyPressEvent, XKeysymToKeycode (sender, XK_Escape), 0);
        XSendEvent (sender, target, False, KeyPressMask, &key);
        XSync (sender, False);   // the server has sent it on to the program

        // a call that waits for the server's answer (where is the mouse?) reads
        // the key with the answer: nothing more arrives on the connection
        juce::ignoreUnused (juce::Desktop::getMousePosition());

        EXPECT_TRUE (pumpUntil ([&] { return window.escapes == round; }, 2000)) << "round " << round;
    }
    XCloseDisplay (sender);
    window.removeFromDesktop();
    PendingDisplayEvents::uninstall();
    EXPECT_FALSE (PendingDisplayEvents::isInstalled());
}
