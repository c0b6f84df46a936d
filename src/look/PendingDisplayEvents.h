#pragma once

namespace juce { class ComponentPeer; }

// A window's finished paints that the display connection has read but not yet
// handed on.
//
// On Linux a window paints nothing more until the display server has told it
// that its last paint reached the screen. The framework hands such notices on
// when its connection becomes readable, and each window's own frame timer also
// takes them at the display's refresh rate. Any call that waits for the display
// server's answer (a window closing waits for it to be gone, for instance) reads
// whatever has arrived into the connection's queue, where it then waits for the
// next input. The idle pacing slows the frame timers down, so each of its frames
// takes those notices itself, as the frame timer would have done first.
class PendingDisplayEvents
{
public:
    // Message thread: takes the finished-paint notices already read for the peer's window.
    static void takeFinishedPaints (juce::ComponentPeer& peer);
};
