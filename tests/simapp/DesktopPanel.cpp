// A desktop panel as a desktop has one: a dock window along the top of the
// screen that reserves its strip (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT).
// A window manager turns the reservation into its work area; without one the
// reservation is all a program can read. Prints "panel ready" once the window
// is mapped, and stays until it is ended.
//
//   desktop-panel HEIGHT
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    const long height = argc > 1 ? std::atol (argv[1]) : 30;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr || height <= 0)
        return 1;
    const int screen = DefaultScreen (display);
    const long width = DisplayWidth (display, screen);
    const Window root = RootWindow (display, screen);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0x303840;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window panel = XCreateWindow (display, root, 0, 0, (unsigned) width, (unsigned) height, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName (display, panel, "desktop panel");

    const Atom type = XInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom (display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty (display, panel, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&dock), 1);
    const long strut[4] = { 0, 0, height, 0 };
    XChangeProperty (display, panel, XInternAtom (display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (strut), 4);
    const long partial[12] = { 0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0 };
    XChangeProperty (display, panel, XInternAtom (display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (partial), 12);
    XMapWindow (display, panel);

    for (;;)
    {
        XEvent event;
        XNextEvent (display, &event);
        if (event.type == MapNotify)
        {
            std::printf ("panel ready\n");
            std::fflush (stdout);
        }
    }
}
