#include "platform/RepeatedPlaceNotices.h"

#include "platform/FrameworkX11.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <X11/Xproto.h>
#endif

bool RepeatedPlaceNotices::tellsNothingNew (bool fromManager, juce::Rectangle<int> told, juce::Rectangle<int> held)
{
    return fromManager && ! held.isEmpty() && told == held;
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);
using SetWireToEvent = WireToEvent (*) (Display*, int, WireToEvent);

struct Hook
{
    Display* display = nullptr;
    SetWireToEvent setWireToEvent = nullptr;
    WireToEvent before = nullptr;   // the reader this one replaced (the connection's own, or another watcher's)
};

Hook* hook = nullptr;

// the place and size the program holds for its window, in display pixels; empty for a window not its own
juce::Rectangle<int> heldPlace (::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer != nullptr && (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
            return juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
    return {};
}

// Runs wherever the connection reads an event, with the connection locked: it
// makes no call on the connection, and reads the program's windows only on the
// message thread, which owns them.
Bool placeNoticeRead (Display* display, XEvent* event, xEvent* wire)
{
    auto* h = hook;
    const Bool keep = h != nullptr && h->before != nullptr ? h->before (display, event, wire) : False;
    if (keep == False || event->type != ConfigureNotify || ! juce::MessageManager::existsAndIsCurrentThread())
        return keep;
    const auto& notice = event->xconfigure;
    const juce::Rectangle<int> told (notice.x, notice.y, notice.width, notice.height);
    return RepeatedPlaceNotices::tellsNothingNew (notice.send_event != False, told, heldPlace (notice.window)) ? False : keep;
}
} // namespace
#endif

bool RepeatedPlaceNotices::install()
{
#if JUCE_LINUX || JUCE_BSD
    if (hook != nullptr)
        return true;
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    // the framework opened the connection's library itself; its readers are set through it
    auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    auto setWireToEvent = library != nullptr ? (SetWireToEvent) ::dlsym (library, "XESetWireToEvent") : nullptr;
    if (library != nullptr)
        ::dlclose (library);
    if (setWireToEvent == nullptr)
        return false;
    hook = new Hook { display, setWireToEvent, nullptr };
    juce::XWindowSystemUtilities::ScopedXLock lock;
    hook->before = setWireToEvent (display, ConfigureNotify, placeNoticeRead);
    return true;
#else
    return false;
#endif
}

void RepeatedPlaceNotices::uninstall()
{
#if JUCE_LINUX || JUCE_BSD
    if (hook == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto current = hook->setWireToEvent (hook->display, ConfigureNotify, hook->before);
        // a reader set over this one since stays: it hands its events to this one, which keeps running
        if (current != placeNoticeRead)
        {
            hook->setWireToEvent (hook->display, ConfigureNotify, current);
            return;
        }
    }
    delete hook;
    hook = nullptr;
#endif
}

bool RepeatedPlaceNotices::isInstalled()
{
#if JUCE_LINUX || JUCE_BSD
    return hook != nullptr;
#else
    return false;
#endif
}
