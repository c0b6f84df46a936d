#pragma once

#include <functional>

namespace juce { class ComponentPeer; }

// Display events that the display connection has read but nobody has handed on.
//
// On Linux the framework hands display events on when its connection becomes
// readable. Any call that waits for the display server's answer (the mouse's
// position, a window closing, a paint's completion) reads whatever has arrived
// with that answer into the connection's queue, where it then waits for the
// next input: a key pressed by the user, the paint notice of an area a closed
// menu uncovered, a window's finished paint. The message loop never looks at
// that queue before it sleeps again.
class PendingDisplayEvents
{
public:
    // Message thread, once the program has a display: from then on every core
    // event (a key, the mouse, a paint notice, a window's change) that any call
    // reads into the connection's queue wakes the message loop, which hands on
    // what is queued, as if it had just arrived. A window's finished paints are
    // left to `takeFinishedPaints`. Returns false where there is no display
    // connection to watch.
    static bool install();
    // Message thread: the connection's readers as they were; nothing is watched.
    static void uninstall();
    static bool isInstalled();

    // Message thread: takes the finished-paint notices already read for the peer's window.
    static void takeFinishedPaints (juce::ComponentPeer& peer);

    // Message thread, once installed: `changed` runs on the message thread
    // whenever the display reports that the screen changed its size (a monitor
    // unplugged, another resolution) or that the desktop's work area changed
    // (a panel added, moved or gone). An empty function stops it.
    static void onDesktopChange (std::function<void()> changed);
};
