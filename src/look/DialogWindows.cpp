#include "look/DialogWindows.h"

#include "platform/DesktopWorkArea.h"
#include "platform/FrameworkX11.h"
#include "platform/WindowFrameExtents.h"

#include <algorithm>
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
void nameCloseRequests()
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
void nameCloseRequests() {}
#endif

// A dialog or box as it was shown: the window it belongs to and its own size.
struct Shown
{
    juce::Component::SafePointer<juce::Component> window, over;
    juce::Point<int> size;
};

// in the order shown (a box after the dialog it was shown over); the windows gone are dropped as they are met
std::vector<Shown>& shownWindows()
{
    static std::vector<Shown> shown;
    shown.erase (std::remove_if (shown.begin(), shown.end(), [] (const Shown& s) { return s.window == nullptr; }), shown.end());
    return shown;
}

void remember (juce::Component& window, juce::Component* over)
{
    auto& shown = shownWindows();
    shown.erase (std::remove_if (shown.begin(), shown.end(), [&window] (const Shown& s) { return s.window == &window; }), shown.end());
    shown.push_back ({ &window, over, { window.getWidth(), window.getHeight() } });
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
    nameCloseRequests();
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
