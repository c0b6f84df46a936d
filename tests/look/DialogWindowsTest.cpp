// The program's dialogs and boxes on the desktop: the work area the desktop
// publishes (a window manager's, or the panels' own reservations), dialogs
// wholly inside it, and boxes opened over a dialog marked as that dialog's own.
#include <gtest/gtest.h>

#include "common/Pump.h"
#include "common/SnapshotFile.h"
#include "look/DialogWindows.h"
#include "look/FrameworkMember.h"
#include "look/PendingDisplayEvents.h"
#include "platform/DesktopWorkArea.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/FrameworkX11.h"
#include "common/X11Events.h"

#include <algorithm>
#include <deque>

namespace
{
using R = juce::Rectangle<int>;
const R screen { 0, 0, 1366, 768 };

// The display as a window manager or a desktop panel leaves it: another
// client of the server sets the root's work area, or maps a dock window with
// its reservation. Everything is taken back at the end.
struct Desktop
{
    Display* display = XOpenDisplay (nullptr);
    std::vector<Window> panels;

    ~Desktop()
    {
        if (display == nullptr)
            return;
        XDeleteProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_WORKAREA", False));
        XDeleteProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_CURRENT_DESKTOP", False));
        for (auto w : panels)
            XDestroyWindow (display, w);
        XSync (display, False);
        XCloseDisplay (display);
        DesktopWorkArea::apply();
    }

    // the work area of each desktop in turn, and the desktop shown
    void publish (std::vector<R> areas, long current = 0)
    {
        std::vector<long> v;
        for (const auto& area : areas)
            v.insert (v.end(), { area.getX(), area.getY(), area.getWidth(), area.getHeight() });
        XChangeProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (v.data()), (int) v.size());
        XChangeProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (&current), 1);
        XSync (display, False);
    }

    void topPanel (long height, bool shown = true)
    {
        const auto w = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, (unsigned) height, 0, 0, 0);
        const long partial[12] = { 0, 0, height, 0, 0, 0, 0, 0, 0, 399, 0, 0 };
        XChangeProperty (display, w, XInternAtom (display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (partial), 12);
        if (shown)
            XMapWindow (display, w);
        XSync (display, False);
        panels.push_back (w);
    }
};

R userArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

R totalArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
}
} // namespace

TEST (DesktopWorkArea, TheManagersWorkAreaOrThePanelsReservations)
{
    using S = DesktopWorkArea::Strut;
    const S top30 { 0, 0, 30, 0, 0, 0, 0, 0, 0, 1365, 0, 0 };
    const S left40 = DesktopWorkArea::wholeEdges (40, 0, 0, 0, screen);
    const S bottomOnTheRightHalf { 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 1400, 2000 };
    const S half { 0, 0, 500, 0, 0, 0, 0, 0, 0, 1365, 0, 0 };
    struct Case { const char* what; R display; std::optional<R> published; std::vector<S> struts; R expected; };
    const Case cases[] = {
        { "nothing published: the whole display", screen, std::nullopt, {}, screen },
        { "a manager's work area below a 30 px panel", screen, R (0, 30, 1366, 738), {}, R (0, 30, 1366, 738) },
        { "the manager's area wins over the reservations", screen, R (0, 30, 1366, 738), { left40 }, R (0, 30, 1366, 738) },
        { "no manager: a 30 px top panel", screen, std::nullopt, { top30 }, R (0, 30, 1366, 738) },
        { "no manager: a top and a left panel", screen, std::nullopt, { top30, left40 }, R (40, 30, 1326, 738) },
        { "a panel along another display's edge", screen, std::nullopt, { bottomOnTheRightHalf }, screen },
        { "a reservation of more than half the display is ignored", screen, std::nullopt, { half }, screen },
        { "a reservation of more than half beside a 30 px panel: the panel counts", screen, std::nullopt, { half, top30 },
          R (0, 30, 1366, 738) },
        { "the second display of two keeps its part of a work area", R (1366, 0, 1024, 768), R (0, 30, 2390, 738), {},
          R (1366, 30, 1024, 738) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (DesktopWorkArea::forDisplay (c.display, R (0, 0, 2390, 768), c.published, c.struts), c.expected);
    }

    // A panel on one display of two: each strip is read with its own edge's
    // span, the other spans left at 0 as panels leave them. Side by side
    // (2390 x 768) and one above the other (1366 x 1536). And a display only
    // partly on a screen cut while the program runs.
    const R left (0, 0, 1366, 768), right (1366, 0, 1024, 768), upper (0, 0, 1366, 768), lower (0, 768, 1366, 768);
    const S topOnTheRight { 0, 0, 30, 0, 0, 0, 0, 0, 1366, 2389, 0, 0 };
    const S bottomOnTheRight { 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 1366, 2389 };
    const S leftOnTheLower { 50, 0, 0, 0, 768, 1535, 0, 0, 0, 0, 0, 0 };
    const S rightOnTheLower { 0, 60, 0, 0, 0, 0, 768, 1535, 0, 0, 0, 0 };
    struct Twin { const char* what; R display; R screenOfTwo; S strut; R expected; };
    const Twin twins[] = {
        { "a top panel on the right display: the left one whole", left, R (0, 0, 2390, 768), topOnTheRight, left },
        { "a top panel on the right display: below it", right, R (0, 0, 2390, 768), topOnTheRight, right.withTrimmedTop (30) },
        { "a bottom panel on the right display: the left one whole", left, R (0, 0, 2390, 768), bottomOnTheRight, left },
        { "a bottom panel on the right display: above it", right, R (0, 0, 2390, 768), bottomOnTheRight, right.withTrimmedBottom (40) },
        { "a left panel on the lower display: the upper one whole", upper, R (0, 0, 1366, 1536), leftOnTheLower, upper },
        { "a left panel on the lower display: right of it", lower, R (0, 0, 1366, 1536), leftOnTheLower, lower.withTrimmedLeft (50) },
        { "a right panel on the lower display: the upper one whole", upper, R (0, 0, 1366, 1536), rightOnTheLower, upper },
        { "a right panel on the lower display: left of it", lower, R (0, 0, 1366, 1536), rightOnTheLower, lower.withTrimmedRight (60) },
        { "a screen cut to 800 x 600, its display still reported at its old mode", upper, R (0, 0, 800, 600), S {}, R (0, 0, 800, 600) },
    };
    for (const auto& c : twins)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (DesktopWorkArea::forDisplay (c.display, c.screenOfTwo, std::nullopt, { c.strut }), c.expected);
    }
}

TEST (DesktopWorkArea, TheDisplaysUserAreaIsTheDesktopsWorkArea)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr);
    const auto total = totalArea();

    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), total) << "nothing published";

    desktop.topPanel (50, false);
    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), total) << "a hidden panel's reservation";

    desktop.topPanel (30);
    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), total.withTrimmedTop (30)) << "a panel's reservation, no manager";

    // a panel come since: a dialog placed now keeps out of it, as large as the work area at most
    desktop.topPanel (60);
    juce::Component dialog;
    dialog.setSize (total.getWidth(), total.getHeight());
    DialogWindows::centre (dialog);
    EXPECT_EQ (dialog.getBounds(), total.withTrimmedTop (60)) << "a dialog placed after a panel came";

    desktop.publish ({ R (0, 24, 1000, 600) });
    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), R (0, 24, 1000, 600)) << "the manager's work area";

    desktop.publish ({ R (0, 24, 1000, 600), R (0, 40, 900, 500) }, 1);
    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), R (0, 40, 900, 500)) << "the work area of the desktop shown";
}

// Without a window manager the panels' own reservations are the work area: a
// panel that changes its strip while shown, or hides, is heard as it happens
// (the desktop's change is told), and the work area read then follows it.
TEST (DesktopWorkArea, APanelThatChangesItsStripOrHidesIsHeard)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr);
    const bool handingOn = PendingDisplayEvents::install();
    ASSERT_TRUE (handingOn || PendingDisplayEvents::isInstalled());
    int changes = 0;
    PendingDisplayEvents::onDesktopChange ([&changes] { ++changes; });
    const auto total = totalArea();

    desktop.topPanel (30);
    ASSERT_TRUE (pumpUntil ([&] { return changes > 0; })) << "a panel mapped was not heard";
    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), total.withTrimmedTop (30));

    // the same panel, shown, reserves a higher strip
    changes = 0;
    const long partial[12] = { 0, 0, 80, 0, 0, 0, 0, 0, 0, 399, 0, 0 };
    XChangeProperty (desktop.display, desktop.panels.back(), XInternAtom (desktop.display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL,
                     32, PropModeReplace, reinterpret_cast<const unsigned char*> (partial), 12);
    XSync (desktop.display, False);
    EXPECT_TRUE (pumpUntil ([&] { return changes > 0; })) << "a shown panel's new strip was not heard";
    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), total.withTrimmedTop (80));

    // and hides
    changes = 0;
    XUnmapWindow (desktop.display, desktop.panels.back());
    XSync (desktop.display, False);
    EXPECT_TRUE (pumpUntil ([&] { return changes > 0; })) << "a panel hidden was not heard";
    DesktopWorkArea::apply();
    EXPECT_EQ (userArea(), total);

    PendingDisplayEvents::onDesktopChange ({});
    if (handingOn)
        PendingDisplayEvents::uninstall();
}

TEST (DialogWindows, PlacedCentredAndWhollyInsideTheWorkArea)
{
    const R work { 0, 30, 1024, 738 };
    struct Case { juce::Point<int> size; R around; R expected; };
    const Case cases[] = {
        { { 400, 200 }, R (0, 30, 1024, 738), R (312, 299, 400, 200) },          // centred on the main window
        { { 400, 200 }, R (900, 700, 20, 20), R (624, 568, 400, 200) },          // around a corner: moved in
        { { 400, 200 }, R (-200, -100, 50, 50), R (0, 30, 400, 200) },
        { { 1200, 900 }, R (0, 30, 1024, 738), R (0, 30, 1024, 738) },           // larger than the area: cut to it
        { { 400, 200 }, R(), R (312, 299, 400, 200) },                             // nothing to centre on
    };
    for (const auto& c : cases)
        EXPECT_EQ (DialogWindows::placed (c.size, c.around, work), c.expected) << c.around.toString();
}

TEST (DialogWindows, ABoxOpenedOverADialogIsThatDialogsOwnAndTakesTheFocus)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr);
    juce::AlertWindow dialog ("A dialog", "with a question", juce::MessageBoxIconType::NoIcon);
    dialog.addButton ("Cancel", 0);
    DialogWindows::centre (dialog);
    DialogWindows::enterModal (dialog);
    ASSERT_TRUE (pumpUntil ([&] { return dialog.isShowing() && dialog.isCurrentlyModal(); }, 5000));

    bool answered = false;
    DialogWindows::messageBox ("MIDI Configuration", "Mapping swapped.", [&] { answered = true; });
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);
    ASSERT_NE (box, &dialog);
    ASSERT_TRUE (pumpUntil ([&] { return box->isShowing(); }, 5000));
    writeSnapshot (*box, "box-over-a-dialog.png");

    // a window manager keeps a window above the one it is transient for and lets it take the focus
    Window owner = 0;
    const auto boxWindow = (Window) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle();
    ASSERT_NE (XGetTransientForHint (desktop.display, boxWindow, &owner), 0) << "the box is not marked as the dialog's";
    EXPECT_EQ (owner, (Window) (juce::pointer_sized_uint) dialog.getPeer()->getNativeHandle());
    EXPECT_TRUE (pumpUntil ([&] { return box->getPeer()->isFocused(); }, 5000)) << "the box has no keyboard focus";
    EXPECT_TRUE (dialog.getScreenBounds().intersects (box->getScreenBounds())) << "centred on the dialog";

    box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return answered; }, 5000));
    EXPECT_TRUE (dialog.isCurrentlyModal()) << "the dialog stays";
    dialog.exitModalState (0);
}

namespace
{
// Whether a button clicked still shows itself down until it is painted so:
// its timer ticks ten times a second until then (a private member of the framework's)
struct ReleaseTag {};
} // namespace

template struct FrameworkMember<ReleaseTag, &juce::Button::needsToRelease>;
auto memberOf (ReleaseTag);

namespace
{
bool waitsToBePainted (juce::Button& b)
{
    return b.*memberOf (ReleaseTag {});
}
} // namespace

// A button whose click ends its dialog (a quick click, Return, Space or its
// shortcut: the button flashes down until painted so) is never painted again
// once the dialog is hidden, and its timer would wake the idle program ten
// times a second for as long as the dialog is kept, or the form that holds
// the button, taken out of the dialog as it ends.
TEST (DialogWindows, AButtonWhoseClickEndsItsDialogLetsGo)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr);
    for (const bool formTakenOut : { false, true })
    {
        SCOPED_TRACE (formTakenOut ? "the form taken out of the dialog, the dialog deleted" : "the dialog kept hidden");
        auto dialog = std::make_unique<juce::AlertWindow> ("A dialog", "with a form", juce::MessageBoxIconType::NoIcon);
        juce::Component form;
        juce::TextButton cancel ("Cancel");
        form.setSize (200, 60);
        form.addAndMakeVisible (cancel);
        cancel.setBounds (10, 10, 100, 30);
        dialog->addCustomComponent (&form);
        cancel.onClick = [&] {
            dialog->exitModalState (0);
            dialog->setVisible (false);
            if (formTakenOut)
            {
                dialog->removeCustomComponent (0);
                dialog.reset();
            }
        };
        DialogWindows::centre (*dialog);
        DialogWindows::enterModal (*dialog);
        ASSERT_TRUE (pumpUntil ([&] { return dialog->isShowing(); }, 5000));
        cancel.triggerClick();   // as Return or Space on the button
        ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr || ! dialog->isVisible(); }, 5000));
        ASSERT_TRUE (runPostedMessages());
        EXPECT_FALSE (waitsToBePainted (cancel)) << "the button's timer runs on, the button never painted again";
        if (dialog != nullptr)
            dialog->removeCustomComponent (0);
    }
}

// A window shown over a modal dialog and then made modal itself (the file
// chooser): the framework asks for the blocked dialog to be activated as the
// new window comes to the front, and a window manager grants the requests in
// turn. The last window the program asks to be activated is the new one, so
// that it keeps the focus and the dialog stays under it.
TEST (DialogWindows, AWindowShownOverAModalDialogIsTheLastOneAskedToBeActive)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr);
    // the requests to activate a window go to the root, where a manager would take them
    XSelectInput (desktop.display, DefaultRootWindow (desktop.display), SubstructureNotifyMask);
    const auto activate = XInternAtom (desktop.display, "_NET_ACTIVE_WINDOW", False);
    XSync (desktop.display, False);

    juce::AlertWindow dialog ("A dialog", "with a question", juce::MessageBoxIconType::NoIcon);
    dialog.addButton ("Cancel", 0);
    DialogWindows::centre (dialog);
    DialogWindows::enterModal (dialog);
    ASSERT_TRUE (pumpUntil ([&] { return dialog.isShowing() && dialog.isCurrentlyModal(); }, 5000));

    juce::AlertWindow chooser ("A chooser", "over the dialog", juce::MessageBoxIconType::NoIcon);
    chooser.addButton ("Cancel", 0);
    DialogWindows::centre (chooser);
    DialogWindows::showAbove (chooser);
    chooser.enterModalState (true);
    // every message posted so far has run, and the display has had what they sent
    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    ASSERT_TRUE (pumpUntil ([&] { return ran; }, 30000));
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
    }
    XSync (desktop.display, False);

    Window last = 0;
    while (XPending (desktop.display) > 0)
    {
        XEvent e;
        XNextEvent (desktop.display, &e);
        if (e.type == ClientMessage && e.xclient.message_type == activate)
            last = e.xclient.window;
    }
    EXPECT_EQ (last, (Window) (juce::pointer_sized_uint) chooser.getPeer()->getNativeHandle())
        << (last == (Window) (juce::pointer_sized_uint) dialog.getPeer()->getNativeHandle() ? "the blocked dialog was asked for last" : "");
    chooser.exitModalState (0);
    dialog.exitModalState (0);
}

namespace
{
// where the window's outermost window lies in the root's stacking order (bottom first), -1 if nowhere
int stackedAt (Display* display, juce::Component& c)
{
    Window w = (Window) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    while (XQueryTree (display, w, &root, &parent, &children, &count) != 0 && parent != root && parent != 0)
    {
        if (children != nullptr)
            XFree (children);
        w = parent;
    }
    if (children != nullptr)
        XFree (children);
    int at = -1;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == w)
                at = (int) i;
        XFree (children);
    }
    return at;
}
} // namespace

// A box shown while a dialog is modal (a notice over Global Settings): made
// modal before it shows, it is the modal window as it comes to the front, so
// the framework asks for no blocked window to be activated. A window manager
// grants every request in turn: one for the dialog would bring it up over the
// box, if only for a moment, and take the keyboard from it. The box is the
// only window asked for, and without a manager it lies above the dialog.
TEST (DialogWindows, ABoxShownOverAModalDialogAsksForNoOtherWindow)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr);
    const auto activate = XInternAtom (desktop.display, "_NET_ACTIVE_WINDOW", False);
    juce::AlertWindow dialog ("A dialog", "with a question", juce::MessageBoxIconType::NoIcon);
    dialog.addButton ("Cancel", 0);
    DialogWindows::centre (dialog);
    DialogWindows::enterModal (dialog);
    ASSERT_TRUE (pumpUntil ([&] { return dialog.isShowing() && dialog.isCurrentlyModal(); }, 5000));
    const auto dialogWindow = (Window) (juce::pointer_sized_uint) dialog.getPeer()->getNativeHandle();

    // from here on, the requests to activate a window that go to the root, where a manager would take them
    XSelectInput (desktop.display, DefaultRootWindow (desktop.display), SubstructureNotifyMask);
    XSync (desktop.display, False);
    DialogWindows::messageBox ("MIDI Configuration", "Mapping swapped.");
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);
    ASSERT_NE (box, &dialog);
    // every message posted so far has run, and the display has had what they sent
    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    ASSERT_TRUE (pumpUntil ([&] { return ran && box->isShowing(); }, 30000));
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
    }
    XSync (desktop.display, False);

    const auto boxWindow = (Window) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle();
    int forBox = 0, forDialog = 0;
    while (XPending (desktop.display) > 0)
    {
        XEvent e;
        XNextEvent (desktop.display, &e);
        if (e.type == ClientMessage && e.xclient.message_type == activate)
        {
            forBox += e.xclient.window == boxWindow ? 1 : 0;
            forDialog += e.xclient.window == dialogWindow ? 1 : 0;
        }
    }
    EXPECT_GT (forBox, 0) << "the box was never asked to be active";
    EXPECT_EQ (forDialog, 0) << "the dialog the box blocks was asked to be active";
    EXPECT_GT (stackedAt (desktop.display, *box), stackedAt (desktop.display, dialog)) << "the box is below the dialog it blocks";
    box->exitModalState (0);
    dialog.exitModalState (0);
}

// A dialog shown a second time, after the window it belongs to was raised over
// it, comes above that window again: without a window manager nobody answers
// the request to activate it, so the program raises it itself.
TEST (DialogWindows, ADialogShownAgainComesAboveTheWindowRaisedOverIt)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr);
    juce::DocumentWindow main ("Main", juce::Colours::grey, 0);
    main.setBounds (100, 100, 500, 400);
    main.addToDesktop();
    main.setVisible (true);
    juce::AlertWindow about ("About", "a text", juce::MessageBoxIconType::NoIcon);
    about.addButton ("OK", 0);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        DialogWindows::centre (about, &main);
        DialogWindows::enterModal (about);
        ASSERT_TRUE (pumpUntil ([&] { return about.isShowing(); }, 5000));
        XSync (desktop.display, False);
        EXPECT_GT (stackedAt (desktop.display, about), stackedAt (desktop.display, main)) << "the dialog is below its window";
        about.exitModalState (0);
        about.setVisible (false);
        // a click on the main window: raised over everything
        XRaiseWindow (desktop.display, (Window) (juce::pointer_sized_uint) main.getPeer()->getNativeHandle());
        XSync (desktop.display, False);
    }
}

namespace
{
// A window manager that grants what the program asks of its windows (a size,
// a place, to be shown) only when the test says so, as a busy one does late.
// It holds the requests in the order they came.
struct SlowManager
{
    Display* display = XOpenDisplay (nullptr);
    std::deque<XEvent> held;

    SlowManager()
    {
        if (display != nullptr)
        {
            XSelectInput (display, DefaultRootWindow (display), SubstructureRedirectMask);
            XSync (display, False);
        }
    }

    ~SlowManager()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // what the program has asked for so far
    void collect()
    {
        auto* program = juce::XWindowSystem::getInstance()->getDisplay();
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (program, False);
        }
        XSync (display, False);
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == ConfigureRequest || e.type == MapRequest)
                held.push_back (e);
        }
    }

    static ::Window windowOf (const XEvent& e) { return e.type == MapRequest ? e.xmaprequest.window : e.xconfigurerequest.window; }

    // Grants the held requests of the window (the rest are for a window gone):
    // all of them, or only those before the first that asks for its final size.
    void grant (::Window w, bool onlyTheEarlierSizes)
    {
        std::deque<XEvent> mine, kept;
        for (auto& e : held)
            if (windowOf (e) == w)
                mine.push_back (e);
        held.clear();
        if (onlyTheEarlierSizes)
        {
            auto sizeOf = [] (const XEvent& e) { return std::make_pair (e.xconfigurerequest.width, e.xconfigurerequest.height); };
            auto resizes = [] (const XEvent& e) { return e.type == ConfigureRequest && (e.xconfigurerequest.value_mask & (CWWidth | CWHeight)) != 0; };
            auto last = std::find_if (mine.rbegin(), mine.rend(), resizes);
            if (last != mine.rend())
            {
                const auto finalSize = sizeOf (*last);
                auto first = std::find_if (mine.begin(), mine.end(), [&] (const XEvent& e) {
                    return resizes (e) && sizeOf (e) == finalSize;
                });
                kept.assign (first, mine.end());
                mine.erase (first, mine.end());
            }
        }
        for (auto& e : mine)
        {
            if (e.type == MapRequest)
            {
                XMapWindow (display, w);
                continue;
            }
            const auto& r = e.xconfigurerequest;
            auto changes = requestedChanges (r);
            XConfigureWindow (display, w, (unsigned int) (r.value_mask & (CWX | CWY | CWWidth | CWHeight)), &changes);
        }
        held = kept;
        XSync (display, False);
    }

    // the program has handled every notice the display has for it
    static bool heard()
    {
        auto* program = juce::XWindowSystem::getInstance()->getDisplay();
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (program, False);
        }
        return pumpUntil ([program] {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            return XEventsQueued (program, QueuedAlready) == 0;
        }, 120000);
    }

    juce::Rectangle<int> geometry (::Window w) const
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry (display, w, &root, &x, &y, &width, &height, &border, &depth);
        return { x, y, (int) width, (int) height };
    }
};
} // namespace

// A box is built in steps (the text, then its button, then its place), each
// a new size asked of the display. A window manager that grants them late
// lets the program read back an older size in between; the box's first paint
// must not ask for that size again: the box shows at its full size, its
// button inside.
TEST (DialogWindows, ABoxKeepsItsWholeSizeWhenTheManagerGrantsItsSizesLate)
{
    ASSERT_TRUE (PendingDisplayEvents::install() || PendingDisplayEvents::isInstalled());
    SlowManager manager;
    ASSERT_NE (manager.display, nullptr);

    DialogWindows::messageBox ("MIDI Configuration", "This CC number was previously used by \"Set Wet Level on X \" function.\nMapping swapped.");
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);
    const auto native = [box] { return (::Window) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle(); };

    // the sizes before its last granted, and read back by the program; then its first paint
    manager.collect();
    manager.grant (native(), true);
    ASSERT_TRUE (SlowManager::heard());
    box->repaint();
    box->getPeer()->performAnyPendingRepaintsNow();

    // then the rest, and whatever the paint asked for
    manager.collect();
    manager.grant (native(), false);
    ASSERT_TRUE (SlowManager::heard());
    manager.collect();
    manager.grant (native(), false);
    ASSERT_TRUE (SlowManager::heard());

    juce::Button* ok = nullptr;
    for (auto* c : box->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c))
            ok = b;
    ASSERT_NE (ok, nullptr);
    const auto shown = manager.geometry (native());
    EXPECT_EQ (shown.getHeight(), box->getHeight()) << "the window " << shown.toString().toStdString() << ", the box " << box->getBounds().toString().toStdString();
    EXPECT_LE (ok->getBottom(), shown.getHeight()) << "its OK button " << ok->getBounds().toString().toStdString() << " is cut off";

    box->exitModalState (0);
    pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    PendingDisplayEvents::uninstall();
}
