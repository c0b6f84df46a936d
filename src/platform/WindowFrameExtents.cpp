/*
 * Asks an X11 window manager what frame it would put around a window, and turns frame sizes from
 * native pixels into logical ones. request only sends the question and returns without waiting, so
 * a caller follows it with read, which gives nothing until a frame can be had. held asks the
 * window's peer instead of the X server. All three need a window that already has a peer, and
 * outside Linux and BSD the first two report that there is nothing to be had.
 */
#include "platform/WindowFrameExtents.h"

#include "platform/FrameworkX11.h"

#if JUCE_LINUX || JUCE_BSD
namespace
{
::Window nativeWindow (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// the root's list of what the running manager supports names the request
bool managerAnswers (::Display* display, ::Window root)
{
    using juce::XWindowSystemUtilities::Atoms;
    using juce::XWindowSystemUtilities::GetXProperty;
    // The lookup makes no atom: one that no client has created on this server comes back as None,
    // and then no manager can have listed it.
    const auto check = Atoms::getIfExists (display, "_NET_SUPPORTING_WM_CHECK");
    const auto supported = Atoms::getIfExists (display, "_NET_SUPPORTED");
    const auto request = Atoms::getIfExists (display, "_NET_REQUEST_FRAME_EXTENTS");
    if (check == None || supported == None || request == None)
        return false;
    GetXProperty manager (display, root, check, 0, 1, false, XA_WINDOW);
    if (! manager.success || manager.numItems != 1 || manager.actualFormat != 32)
        return false;
    // At most 1024 entries are fetched; a request listed beyond them would count as unanswered.
    GetXProperty list (display, root, supported, 0, 1024, false, XA_ATOM);
    if (! list.success || list.actualFormat != 32)
        return false;
    // Xlib hands out 32-bit property items as C longs, 8 bytes each on 64-bit systems, so a
    // pointer to a 32-bit type would step wrongly.
    const auto* atoms = reinterpret_cast<const unsigned long*> (list.data);
    return std::find (atoms, atoms + list.numItems, (unsigned long) request) != atoms + list.numItems;
}
} // namespace
#endif

bool WindowFrameExtents::request (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    const auto own = nativeWindow (window);
    if (display == nullptr || own == 0)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto root = x->xDefaultRootWindow (display);
    if (! managerAnswers (display, root))
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    // This names the window the question is about, while the event itself goes to the root window,
    // where the manager listens.
    event.xclient.window = own;
    event.xclient.message_type = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_REQUEST_FRAME_EXTENTS");
    event.xclient.format = 32;
    x->xSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Sending only queues the event on the connection; unflushed, it could stay there while the
    // caller waits for an answer.
    x->xFlush (display);
    return true;
#else
    juce::ignoreUnused (window);
    return false;
#endif
}

std::optional<juce::BorderSize<int>> WindowFrameExtents::read (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstance();
    auto* peer = window.getPeer();
    const auto own = nativeWindow (window);
    if (system == nullptr || peer == nullptr || own == 0)
        return std::nullopt;
    // The border is in physical pixels, so both scales are divided out: 60 pixels at a platform
    // scale of 2 and a desktop scale of 1 become 30.
    if (const auto frame = system->getBorderSize (own))
        return frame->multipliedBy (1.0 / (peer->getPlatformScaleFactor() * window.getDesktopScaleFactor()));
#else
    juce::ignoreUnused (window);
#endif
    return std::nullopt;
}

juce::ComponentPeer::OptionalBorderSize WindowFrameExtents::held (const juce::Component& window)
{
    auto* peer = window.getPeer();
    const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
    // held in the native window's pixels (the display's own scale taken off),
    // not yet the framework's scale of the whole desktop
    if (! frame)
        return frame;
    return juce::ComponentPeer::OptionalBorderSize { frame->multipliedBy (1.0 / window.getDesktopScaleFactor()) };
}
