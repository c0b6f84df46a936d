#include "platform/DisplayEventRepairs.h"

#include "platform/FrameworkX11.h"

#if JUCE_LINUX || JUCE_BSD
 #include <array>
#endif

bool DisplayEventRepairs::tellsNothingNew (bool fromManager, juce::Rectangle<int> told, juce::Rectangle<int> held)
{
    return fromManager && ! held.isEmpty() && told == held;
}

juce::ModifierKeys DisplayEventRepairs::modifiersOfKey (juce::ModifierKeys held, unsigned int keyState)
{
    constexpr unsigned int shift = 1u << 0, control = 1u << 2, mod1 = 1u << 3;   // X's ShiftMask, ControlMask, Mod1Mask
    int keys = 0;
    keys |= (keyState & shift) != 0 ? juce::ModifierKeys::shiftModifier : 0;
    keys |= (keyState & control) != 0 ? juce::ModifierKeys::ctrlModifier : 0;
    keys |= (keyState & mod1) != 0 ? juce::ModifierKeys::altModifier : 0;
    return held.withOnlyMouseButtons().withFlags (keys);
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
using FrameworkX11::WireToEvent;
using FrameworkX11::SetWireToEvent;

// the display's key events (its names for them are hidden behind the framework's class)
constexpr int keyPressEvent = 2, keyReleaseEvent = 3;
constexpr int repairedTypes[] = { keyPressEvent, keyReleaseEvent, ConfigureNotify };

struct Hook
{
    Display* display = nullptr;
    SetWireToEvent setWireToEvent = nullptr;
    // by event type, the readers these replaced (the connection's own, or another watcher's)
    std::array<WireToEvent, 128> before {};
};

Hook* hook = nullptr;

// The connection's queue of events read and not yet handed on, as the display
// library keeps it (its _XQEvent), walked without a call into the library.
struct QueuedEvent
{
    QueuedEvent* next;
    XEvent event;
    unsigned long serial;
};

bool keyQueued (Display* display)
{
    // the queue's head (private9 in the public declaration of the connection)
    for (auto* q = reinterpret_cast<QueuedEvent*> (((_XPrivDisplay) display)->private9); q != nullptr; q = q->next)
        if (q->event.type == keyPressEvent || q->event.type == keyReleaseEvent)
            return true;
    return false;
}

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
Bool eventRead (Display* display, XEvent* event, xEvent* wire)
{
    auto* h = hook;
    const auto reader = h != nullptr ? h->before[(size_t) (wire->u.u.type & 0x7f)] : nullptr;
    const Bool keep = reader != nullptr ? reader (display, event, wire) : False;
    if (keep == False || ! juce::MessageManager::existsAndIsCurrentThread())
        return keep;
    if (event->type == keyPressEvent || event->type == keyReleaseEvent)
    {
        // Only with no key queued before it: the framework counts the modifier
        // keys of those as it hands them on, after this.
        if (! keyQueued (display))
            juce::ModifierKeys::currentModifiers = DisplayEventRepairs::modifiersOfKey (juce::ModifierKeys::currentModifiers,
                                                                                        event->xkey.state);
        return keep;
    }
    if (event->type != ConfigureNotify)
        return keep;
    const auto& notice = event->xconfigure;
    const juce::Rectangle<int> told (notice.x, notice.y, notice.width, notice.height);
    return DisplayEventRepairs::tellsNothingNew (notice.send_event != False, told, heldPlace (notice.window)) ? False : keep;
}
} // namespace
#endif

bool DisplayEventRepairs::install()
{
#if JUCE_LINUX || JUCE_BSD
    if (hook != nullptr)
        return true;
    const auto [display, setWireToEvent] = FrameworkX11::eventReaders();
    if (display == nullptr)
        return false;
    hook = new Hook { display, setWireToEvent, {} };
    juce::XWindowSystemUtilities::ScopedXLock lock;
    for (auto type : repairedTypes)
        hook->before[(size_t) type] = setWireToEvent (display, type, eventRead);
    return true;
#else
    return false;
#endif
}

void DisplayEventRepairs::uninstall()
{
#if JUCE_LINUX || JUCE_BSD
    if (hook == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // a reader set over these since stays: it hands its events to these, which keep running
        for (auto type : repairedTypes)
            if (const auto current = hook->setWireToEvent (hook->display, type, eventRead); current != eventRead)
            {
                hook->setWireToEvent (hook->display, type, current);
                return;
            }
        for (auto type : repairedTypes)
            hook->setWireToEvent (hook->display, type, hook->before[(size_t) type]);
    }
    delete hook;
    hook = nullptr;
#endif
}

bool DisplayEventRepairs::isInstalled()
{
#if JUCE_LINUX || JUCE_BSD
    return hook != nullptr;
#else
    return false;
#endif
}
