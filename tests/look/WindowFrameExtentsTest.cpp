// The window manager is asked for a window's frame only where it says it
// answers (a manager that does not list the request would leave the window
// waiting for an answer that never comes), and the frame it gives is taken in
// the framework's pixels.
#include <gtest/gtest.h>

#include "platform/WindowFrameExtents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

TEST (WindowFrameExtents, AskedOnlyOfAManagerThatListsTheRequest)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto root = DefaultRootWindow (display);
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto supported = XInternAtom (display, "_NET_SUPPORTED", False);
    const Atom others[] = { XInternAtom (display, "_NET_WM_NAME", False), XInternAtom (display, "_NET_FRAME_EXTENTS", False) };
    const Atom answering[] = { others[0], XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", False) };
    const auto manager = XCreateSimpleWindow (display, root, 0, 0, 1, 1, 0, 0, 0);

    juce::Component window;
    window.setSize (300, 200);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);

    struct Case { const char* what; bool managerRuns; const Atom* list; bool asked; };
    const Case cases[] = {
        { "no manager", false, nullptr, false },
        { "a manager that does not list the request", true, others, false },
        { "a manager that lists it", true, answering, true },
    };
    for (const auto& c : cases)
    {
        XDeleteProperty (display, root, check);
        XDeleteProperty (display, root, supported);
        if (c.managerRuns)
        {
            XChangeProperty (display, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&manager), 1);
            XChangeProperty (display, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (c.list), 2);
        }
        XSync (display, False);
        EXPECT_EQ (WindowFrameExtents::request (window), c.asked) << c.what;
    }
    XDeleteProperty (display, root, check);
    XDeleteProperty (display, root, supported);
    XDestroyWindow (display, manager);
    XCloseDisplay (display);
}

// The manager writes the frame in the display's pixels; the window is sized and
// placed in the framework's, which differ on a display of a scale of its own
// and where the framework scales the whole desktop.
TEST (WindowFrameExtents, FrameTakenInTheFrameworksPixelsOnAScaledDisplay)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    auto& desktop = juce::Desktop::getInstance();
    auto& displays = const_cast<juce::Displays&> (desktop.getDisplays());

    struct Case { const char* what; double displayScale; float desktopScale; };
    const Case cases[] = {
        { "a display scaled by two", 2.0, 1.0f },
        { "the desktop scaled by two", 1.0, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        desktop.setGlobalScaleFactor (c.desktopScale);
        for (auto& d : displays.displays)
            d.scale *= c.displayScale;

        juce::Component window;
        window.setBounds (100, 100, 300, 200);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        ASSERT_NE (window.getPeer(), nullptr);
        const auto own = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

        // left, right, top, bottom, as the manager writes them
        const long extents[] = { 4, 6, 40, 8 };
        XChangeProperty (display, own, XInternAtom (display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (extents), 4);
        XSync (display, False);
        // the framework reads the frame again as the window is placed
        window.setBounds (110, 100, 300, 200);

        const juce::BorderSize<int> logical { 20, 2, 4, 3 };
        const auto told = WindowFrameExtents::read (window);
        ASSERT_TRUE (told.has_value());
        EXPECT_EQ (*told, logical) << "told before the window shows";
        const auto held = WindowFrameExtents::held (window);
        ASSERT_TRUE (held);
        EXPECT_EQ (*held, logical) << "held by the framework once framed";

        window.removeFromDesktop();
        desktop.setGlobalScaleFactor (1.0f);
        displays.refresh();
    }
    XCloseDisplay (display);
}
