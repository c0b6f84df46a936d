#include "look/PendingDisplayEvents.h"

#include "platform/FrameworkX11.h"

#if JUCE_LINUX || JUCE_BSD
 #include <array>
 #include <atomic>
 #include <memory>
 #include <utility>
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
using FrameworkX11::WireToEvent;
using FrameworkX11::SetWireToEvent;

constexpr int firstCoreEvent = 2;   // the first core event after the error and reply codes: a key pressed
constexpr int lastCoreEvent = MappingNotify;   // GenericEvent comes in pieces of its own: not watched

// Wakes the message loop through its own message queue: a descriptor of its
// own would be one more for the loop to hand out in one round, and the loop's
// list of them must not grow while a modal loop nested in one of them runs.
struct Watch : juce::AsyncUpdater
{
    ~Watch() override { cancelPendingUpdate(); }

    // Message thread, woken: hands on what waits in the queue, as the framework
    // does when the connection becomes readable.
    void handleAsyncUpdate() override
    {
        auto* x = juce::X11Symbols::getInstance();
        int queued = 0;
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            queued = x->xEventsQueued (display, QueuedAlready);
        }
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
        if (desktopChanged.exchange (false) && desktopChange)
            desktopChange();
    }

    // the root window resized (the screen) or its work area rewritten: noted where the event is read
    void noteDesktopEvent (Display* d, const XEvent& event)
    {
        if (! watchingDesktop || event.xany.window != DefaultRootWindow (d))
            return;
        if (event.type == ConfigureNotify)
        {
            // the connection's own record of the screen's size, as the resize extension's update keeps it
            for (int i = 0; i < ScreenCount (d); ++i)
                if (RootWindow (d, i) == event.xconfigure.window)
                {
                    ScreenOfDisplay (d, i)->width = event.xconfigure.width;
                    ScreenOfDisplay (d, i)->height = event.xconfigure.height;
                }
            desktopChanged = true;
        }
        else if (event.type == PropertyNotify && event.xproperty.atom == workArea)
        {
            desktopChanged = true;
        }
    }

    Display* display = nullptr;
    std::function<void()> desktopChange;
    std::atomic<bool> desktopChanged { false };
    std::atomic<bool> watchingDesktop { false };   // read where events are read, on any thread
    Atom workArea = None;                          // set before watching starts
    SetWireToEvent setWireToEvent = nullptr;
    std::array<WireToEvent, 128> before {};   // by event type, the connection's own readers
};

Watch* watch = nullptr;

// Runs wherever the connection reads an event, with the connection locked: it
// only wakes the message loop (once until the loop has answered).
Bool eventRead (Display* display, XEvent* event, xEvent* wire)
{
    auto* w = watch;
    const auto type = wire->u.u.type & 0x7f;
    const auto reader = w != nullptr ? w->before[(size_t) type] : nullptr;
    const Bool keep = reader != nullptr ? reader (display, event, wire) : False;
    if (w != nullptr)
    {
        if (keep)
            w->noteDesktopEvent (display, *event);
        w->triggerAsyncUpdate();
    }
    return keep;
}
} // namespace
#endif

bool PendingDisplayEvents::install()
{
#if JUCE_LINUX || JUCE_BSD
    if (watch != nullptr)
        return true;
    const auto [display, setWireToEvent] = FrameworkX11::eventReaders();
    if (display == nullptr)
        return false;

    auto w = std::make_unique<Watch>();
    w->display = display;
    w->setWireToEvent = setWireToEvent;
    // only the core events: a window's finished paints are the shared-memory
    // extension's events, which the windows' frame timers and the idle pacing
    // take themselves; watching them would wake the idle program after each paint
    watch = w.release();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        for (int type = firstCoreEvent; type <= lastCoreEvent; ++type)
            watch->before[(size_t) type] = watch->setWireToEvent (display, type, eventRead);
    }
    return true;
#else
    return false;
#endif
}

void PendingDisplayEvents::uninstall()
{
#if JUCE_LINUX || JUCE_BSD
    if (watch == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        for (int type = firstCoreEvent; type <= lastCoreEvent; ++type)
            watch->setWireToEvent (watch->display, type, watch->before[(size_t) type]);
    }
    delete std::exchange (watch, nullptr);
#endif
}

bool PendingDisplayEvents::isInstalled()
{
#if JUCE_LINUX || JUCE_BSD
    return watch != nullptr;
#else
    return false;
#endif
}

void PendingDisplayEvents::onDesktopChange (std::function<void()> changed)
{
#if JUCE_LINUX || JUCE_BSD
    if (watch == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    auto* display = watch->display;
    const bool first = ! watch->desktopChange && changed;
    watch->desktopChange = std::move (changed);
    if (! first)
        return;
    // the root's own notices, beside whatever else this connection hears of it
    juce::XWindowSystemUtilities::ScopedXLock lock;
    watch->workArea = x->xInternAtom (display, "_NET_WORKAREA", False);
    watch->watchingDesktop = true;
    const auto root = x->xDefaultRootWindow (display);
    XWindowAttributes attributes {};
    x->xGetWindowAttributes (display, root, &attributes);
    x->xSelectInput (display, root, attributes.your_event_mask | StructureNotifyMask | PropertyChangeMask);
#else
    juce::ignoreUnused (changed);
#endif
}

void PendingDisplayEvents::takeFinishedPaints (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating())
        system->processPendingPaintsForWindow ((::Window) (juce::pointer_sized_uint) peer.getNativeHandle());
#else
    juce::ignoreUnused (peer);
#endif
}
