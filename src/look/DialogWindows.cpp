#include "look/DialogWindows.h"

#include "platform/DesktopWorkArea.h"
#include "platform/FrameworkX11.h"
#include "platform/WindowFrameExtents.h"

#include <algorithm>
#include <utility>
#include <vector>

juce::Rectangle<int> DialogWindows::placed (juce::Point<int> size, juce::Rectangle<int> around, juce::Rectangle<int> workArea)
{
    const juce::Rectangle<int> wanted (std::min (size.x, workArea.getWidth()), std::min (size.y, workArea.getHeight()));
    return wanted.withCentre (around.isEmpty() ? workArea.getCentre() : around.getCentre()).constrainedWithin (workArea);
}

juce::Component* DialogWindows::owner (const juce::Component* except)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c != except && c->isOnDesktop() && c->isVisible())
            return c;
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow(); active != nullptr && active != except && active->isVisible())
        return active;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != except && c->isVisible())
            return c;
    return nullptr;
}

void DialogWindows::centre (juce::Component& window, juce::Component* around)
{
    DesktopWorkArea::apply();
    auto* target = around != nullptr ? around->getTopLevelComponent() : owner (&window);
    // a window not on the screen yet (the start's own questions) has no place to centre on: the work area's centre;
    // a component that is no window of its own stands where its bounds say
    const auto hasPlace = target != nullptr && target != &window && (target->isShowing() || ! target->isOnDesktop());
    const auto aroundArea = hasPlace ? target->getScreenBounds() : juce::Rectangle<int>();
    const auto work = DesktopWorkArea::around (aroundArea.isEmpty() ? window.getScreenBounds() : aroundArea);
    window.setBounds (placed ({ window.getWidth(), window.getHeight() }, aroundArea, work));
}

namespace
{
#if JUCE_LINUX || JUCE_BSD
// the window's own window on the display (the framework's window for its peer)
::Window nativeWindow (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

void markTransient (juce::Component& window, juce::Component& belongsTo)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    const auto own = nativeWindow (window), parent = nativeWindow (belongsTo);
    if (display == nullptr || own == 0 || parent == 0 || own == parent)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xChangeProperty (display, own, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                                                     reinterpret_cast<const unsigned char*> (&parent), 1);
}

// Raised over its siblings by the program itself: without a window manager
// nobody answers the framework's request to activate it, and a window mapped
// again keeps its old place in the stacking order. With a manager the request
// goes to the manager, which keeps a transient window above its owner.
void raise (juce::Component& window)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    const auto own = nativeWindow (window);
    if (display == nullptr || own == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xMapRaised (display, own);   // on a mapped window: raised only
}
// The framework names the window-manager protocols by the display's atoms as
// they were when it opened its connection, and only where they existed then:
// on a display no window manager had used yet there was no atom for them, and
// its windows listed none, nor did it know a close request when one came.
// Named now, the windows made from here on list the close request, and the
// framework hands it on as the window's close button.
void nameCloseRequestsOnce()
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto& atoms = const_cast<juce::XWindowSystemUtilities::Atoms&> (system->getAtoms());
    using Atoms = juce::XWindowSystemUtilities::Atoms;
    if (atoms.protocols != None && atoms.protocolList[Atoms::DELETE_WINDOW] != None)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    atoms.protocols = Atoms::getCreating (display, "WM_PROTOCOLS");
    atoms.protocolList[Atoms::DELETE_WINDOW] = Atoms::getCreating (display, "WM_DELETE_WINDOW");
}
#else
void markTransient (juce::Component&, juce::Component&) {}
void raise (juce::Component&) {}
void nameCloseRequestsOnce() {}
#endif

// A dialog or box as it was shown: the window it belongs to, its own size,
// and the control that had the keyboard focus before it (given back as it ends).
struct Shown
{
    juce::Component::SafePointer<juce::Component> window, over, focusedBefore;
    juce::Point<int> size;
    const juce::Component* raw = nullptr;   // the window as it is met while being deleted
    bool showing = false;                   // shown and not ended since
};

// in the order shown (a box after the dialog it was shown over); the windows gone are dropped as they are met
std::vector<Shown>& shownWindows()
{
    static std::vector<Shown> shown;
    shown.erase (std::remove_if (shown.begin(), shown.end(), [] (const Shown& s) { return s.window == nullptr; }), shown.end());
    return shown;
}

// Without a window manager nobody gives the keyboard back when a window goes:
// the display leaves its focus on the root window until the user clicks. The
// window or field that had it before the dialog showed takes it back once the
// dialog has ended (hidden, taken off the desktop or deleted), unless a window
// shown since holds it or a modal window now blocks that one; where both are
// gone, the window a new dialog would belong to takes it. Under a manager
// the same request lands where the manager put the focus already.
void giveFocusBack (juce::Component::SafePointer<juce::Component> focused, juce::Component::SafePointer<juce::Component> window)
{
    juce::MessageManager::callAsync ([focused, window] {
        // gone too (a box shown over a dialog that closed meanwhile): the window now on top of the others
        auto* target = focused != nullptr && focused->isShowing() ? focused.getComponent()
                     : window != nullptr && window->isShowing()   ? window.getComponent()
                                                                  : DialogWindows::owner();
        if (target == nullptr || target->isCurrentlyBlockedByAnotherModalComponent())
            return;
        auto* top = target->getTopLevelComponent();
        if (auto* now = juce::Component::getCurrentlyFocusedComponent();
            now != nullptr && now->isShowing() && now->getTopLevelComponent() != top)
            return;
        auto* peer = top->getPeer();
        if (peer == nullptr)
            return;
        if (! peer->isFocused())
            peer->grabFocus();
        target->grabKeyboardFocus();
        // The display's notice that the window has the focus again may come
        // after this (it does without a manager, and may under one). The
        // framework then gives the focus to the control the window last lost
        // it from, else to the window itself: here that was the control now
        // holding it, so the notice leaves it there.
        if (target != top && target->hasKeyboardFocus (true))
        {
            peer->handleFocusLoss();
            peer->handleFocusGain();
        }
    });
}

struct EndWatch : juce::ComponentListener
{
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (c.isVisible())
            return;
        // now: the click that ended it may take its form out of it next
        DialogWindows::letGoOfButtons (c);
        ended (c);
    }
    void componentParentHierarchyChanged (juce::Component& c) override
    {
        if (! c.isOnDesktop())
            ended (c);
    }
    void componentBeingDeleted (juce::Component& c) override { ended (c); }

    static void ended (juce::Component& c)
    {
        for (auto& s : shownWindows())
            if (s.raw == &c && std::exchange (s.showing, false))
            {
                giveFocusBack (s.focusedBefore, s.over);
                juce::MessageManager::callAsync ([window = s.window] {
                    if (window != nullptr)
                        DialogWindows::releaseIfHidden (*window);
                });
            }
    }
};

void remember (juce::Component& window, juce::Component* over)
{
    auto& shown = shownWindows();
    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    for (auto& s : shown)
        if (s.window == &window)
        {
            // shown again before its end was seen: the focus it found then is still the one to give back
            if (s.showing && (focused == nullptr || window.isParentOf (focused)))
                focused = s.focusedBefore;
            s.raw = nullptr;
        }
    if (focused != nullptr && (focused == &window || window.isParentOf (focused)))
        focused = nullptr;
    shown.erase (std::remove_if (shown.begin(), shown.end(), [] (const Shown& s) { return s.raw == nullptr; }), shown.end());
    shown.push_back ({ &window, over, focused, { window.getWidth(), window.getHeight() }, &window, false });
    static EndWatch watch;
    window.removeComponentListener (&watch);
    window.addComponentListener (&watch);
}

// from now on, the window's end gives the focus back
void watchEnd (juce::Component& window)
{
    for (auto& s : shownWindows())
        if (s.raw == &window)
            s.showing = true;
}

// the frame a window manager put around the window (none without one)
juce::BorderSize<int> managerFrame (juce::Component& window)
{
    const auto frame = WindowFrameExtents::held (window);
    return frame ? *frame : juce::BorderSize<int>();
}

// on the desktop as the owner's window (or `belongsTo`'s), not yet shown
void putOnDesktop (juce::Component& window, juce::Component* belongsTo = nullptr)
{
    // A window about to show gets its native window afresh, at the size and
    // place it has now. One made earlier (an alert window makes its own as it
    // is built) was asked for each size on the way; a window manager grants
    // such requests in its own time, and the framework reads the window's size
    // back whenever the display reports a change. Its first paint then asks
    // again for the size it last read, an older one if the manager was slow:
    // a box kept at the size it had before its button was added.
    nameCloseRequestsOnce();
    int styleFlags = juce::ComponentPeer::windowHasDropShadow;
    if (window.isOnDesktop() && ! window.isVisible())
    {
        if (auto* peer = window.getPeer())
            styleFlags = peer->getStyleFlags();
        window.removeFromDesktop();
    }
    if (! window.isOnDesktop())
    {
        if (auto* topLevel = dynamic_cast<juce::TopLevelWindow*> (&window))
            topLevel->addToDesktop();
        else
            window.addToDesktop (styleFlags);
    }
    auto* parent = belongsTo != nullptr ? belongsTo->getTopLevelComponent() : DialogWindows::owner (&window);
    // before the window is shown, so that a manager stacks and focuses it as the owner's from the start
    if (parent != nullptr && parent->isOnDesktop())
        markTransient (window, *parent);
    remember (window, parent != &window ? parent : nullptr);
}

// shown, raised and focused
void bringForward (juce::Component& window)
{
    window.setVisible (true);
    watchEnd (window);
    raise (window);
    window.toFront (true);
    // Shown while another window was modal, the framework has just asked for
    // that one to be activated as well (it brings a blocking window forward
    // whenever a window it blocks comes to the front), and a window manager
    // grants the requests in turn: the box asks again once it is the modal
    // window itself, after that request.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&window)] {
        // whatever the display says now: the manager may not have granted either request yet
        if (safe != nullptr && safe->isShowing() && ! safe->isCurrentlyBlockedByAnotherModalComponent())
            safe->toFront (true);
    });
}
} // namespace

void DialogWindows::showAbove (juce::Component& window, juce::Component* belongsTo)
{
    putOnDesktop (window, belongsTo);
    bringForward (window);
}

void DialogWindows::enterModal (juce::Component& window, juce::ModalComponentManager::Callback* callback, bool deleteWhenDismissed)
{
    putOnDesktop (window);
    // modal before it shows: shown as the modal window, it brings no other one forward
    window.enterModalState (true, callback, deleteWhenDismissed);
    bringForward (window);
}

void DialogWindows::releaseIfHidden (juce::Component& window)
{
    // shown again, it gets a native window afresh (putOnDesktop)
    if (window.isOnDesktop() && ! window.isVisible() && ! window.isCurrentlyModal (false))
        window.removeFromDesktop();
}

void DialogWindows::letGoOfButtons (juce::Component& window)
{
    if (window.isVisible())
        return;
    // hidden a moment, a button forgets the paint it waits for and stops its timer at the next tick
    std::function<void (juce::Component&)> walk = [&walk] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
            {
                button->setVisible (false);
                button->setVisible (true);
            }
            walk (*child);
        }
    };
    walk (window);
}

void DialogWindows::releaseHiddenWindows (const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> hidden;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != except && dynamic_cast<juce::TopLevelWindow*> (c) != nullptr)
            hidden.add (c);
    for (auto& c : hidden)
        if (c != nullptr)
            releaseIfHidden (*c);
}

void DialogWindows::listCloseRequests()
{
    nameCloseRequestsOnce();
}

juce::Component* DialogWindows::belongsTo (juce::Component& window)
{
    for (const auto& s : shownWindows())
        if (s.window == &window && s.over != nullptr && s.over->isOnDesktop())
            return s.over;
    return owner (&window);
}

void DialogWindows::followDesktop()
{
    DesktopWorkArea::apply();
    const auto shown = shownWindows();   // a copy: a window laying itself out may show or hide another
    for (const auto& s : shown)
    {
        auto* window = s.window.getComponent();
        if (window == nullptr || ! window->isOnDesktop() || ! window->isVisible())
            continue;
        auto* over = belongsTo (*window);
        const auto around = over != nullptr && over != window ? over->getScreenBounds() : juce::Rectangle<int>();
        const auto frame = managerFrame (*window);
        const auto work = DesktopWorkArea::around (around.isEmpty() ? window->getScreenBounds() : around);
        if (work.contains (frame.addedTo (window->getScreenBounds())))
            continue;
        if (auto* follows = dynamic_cast<FollowsWorkArea*> (window))
        {
            follows->followWorkArea();
            continue;
        }
        const juce::Point<int> outerSize { s.size.x + frame.getLeftAndRight(), s.size.y + frame.getTopAndBottom() };
        window->setBounds (frame.subtractedFrom (placed (outerSize, around, work)));
    }
}

int DialogWindows::runModal (juce::AlertWindow& window)
{
    showAbove (window);
    return nestedLoop ([&window] { return window.runModalLoop(); });
}

void DialogWindows::drawFrame (juce::Graphics& g, juce::Component& window)
{
    constexpr float corner = 4.0f;
    const auto bounds = window.getLocalBounds().toFloat();
    g.setColour (window.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds, corner, 2.0f);
    g.setColour (window.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.reduced (1.0f), corner);
}

int DialogWindows::nestedLoop (const std::function<int()>& loop)
{
    // The framework's message queue wakes the message thread with a byte a posted
    // message, but writes no more than 128 unread ones, and the reader runs every
    // queued message in one go. A loop nested in one of those messages wakes only
    // for a byte: after a burst of posts the messages queued behind it would wait
    // for outside input (a mouse move). A message posted now always leaves a byte
    // to read (the queue writes one whenever fewer are unread), so the nested
    // loop wakes and runs them all.
    juce::MessageManager::callAsync ([] {});
    return loop();
}

void DialogWindows::messageBox (const juce::String& title, const juce::String& text, std::function<void()> afterOk,
                                juce::MessageBoxIconType icon, const juce::String& button)
{
    auto box = std::make_unique<juce::AlertWindow> (title, text, icon);
    box->addButton (button, 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    auto* shown = box.release();
    centre (*shown);
    enterModal (*shown, juce::ModalCallbackFunction::create ([afterOk] (int) {
                    if (afterOk)
                        afterOk();
                }),
                true);
}
