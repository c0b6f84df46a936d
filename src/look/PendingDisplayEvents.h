#pragma once

// Events the display connection has read but not yet handed to the windows.
//
// The framework hands the display's events to the windows when its connection
// becomes readable. Any call that waits for the display server's answer (a
// window closing waits for it to be gone, for instance) reads whatever events
// have arrived into the connection's queue, and those then wait there for the
// next input to arrive: a notice to paint what a closed menu uncovered, or to
// know that a window's last paint has reached the screen (until it does, the
// window paints nothing more). A window's own frame timer would have handed them
// on at the display's refresh rate; the idle pacing slows those timers down, so
// each of its frames does it instead.
class PendingDisplayEvents
{
public:
    // Message thread, outside the framework's own event handling: hands every
    // event already read to its window now. Does nothing when none wait.
    static void dispatch();
};
