#pragma once
// Events another client of the display server (a window manager, a keyboard) sends a window, as
// XSendEvent takes them. Include after the display's own headers.

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>

#include <initializer_list>

// A window manager's notice of where the window stands (a synthetic ConfigureNotify).
inline XEvent placeNotice (Display* sender, ::Window target, juce::Rectangle<int> place)
{
    XEvent notice {};
    notice.xconfigure.type = ConfigureNotify;
    notice.xconfigure.display = sender;
    notice.xconfigure.event = target;
    notice.xconfigure.window = target;
    notice.xconfigure.x = place.getX();
    notice.xconfigure.y = place.getY();
    notice.xconfigure.width = place.getWidth();
    notice.xconfigure.height = place.getHeight();
    return notice;
}

// A key press or release (type) of the key with this code, with these modifier bits held.
inline XEvent keyEvent (Display* sender, ::Window target, int type, KeyCode code, unsigned int state)
{
    XEvent key {};
    key.xkey.type = type;
    key.xkey.display = sender;
    key.xkey.window = target;
    key.xkey.root = DefaultRootWindow (sender);
    key.xkey.same_screen = True;
    key.xkey.state = state;
    key.xkey.keycode = code;
    return key;
}

// A client message of up to five 32-bit words, as XSendEvent takes it.
inline XEvent clientMessage (Display* sender, ::Window target, Atom type, std::initializer_list<long> words)
{
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.display = sender;
    message.xclient.window = target;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    int i = 0;
    for (auto word : words)
        if (i < 5)
            message.xclient.data.l[i++] = word;
    return message;
}

// A close request (WM_PROTOCOLS with WM_DELETE_WINDOW, the two atoms as the
// sender names them), as a window manager or a desktop tool sends it to a window
// that lists the protocol.
inline XEvent closeRequest (Display* sender, ::Window target, Atom protocols, Atom deleteWindow)
{
    return clientMessage (sender, target, protocols, { (long) deleteWindow, CurrentTime });
}

// What a window asked for in a configure request (its place and size), as XConfigureWindow takes it.
inline XWindowChanges requestedChanges (const XConfigureRequestEvent& r)
{
    XWindowChanges changes {};
    changes.x = r.x;
    changes.y = r.y;
    changes.width = r.width;
    changes.height = r.height;
    return changes;
}
