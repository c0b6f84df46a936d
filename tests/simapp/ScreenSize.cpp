// The screen changed while programs run, as when a monitor is unplugged or
// its resolution is changed: the display's one output is switched to a mode
// of the given size and the screen is cut (or grown) to it. Prints the new
// size of the root window.
//
//   screen-size WIDTHxHEIGHT
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    unsigned int width = 0, height = 0;
    if (argc < 2 || std::sscanf (argv[1], "%ux%u", &width, &height) != 2 || width == 0 || height == 0)
        return 2;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 1;
    const int screen = DefaultScreen (display);
    const Window root = RootWindow (display, screen);
    XRRScreenResources* resources = XRRGetScreenResources (display, root);
    if (resources == nullptr || resources->ncrtc < 1 || resources->noutput < 1)
        return 1;

    char name[32];
    std::snprintf (name, sizeof (name), "%ux%u", width, height);
    XRRModeInfo info {};
    info.width = width;
    info.height = height;
    info.hTotal = width;
    info.vTotal = height;
    info.dotClock = (unsigned long) width * height * 60;
    info.name = name;
    info.nameLength = (unsigned int) std::strlen (name);
    RROutput output = resources->outputs[0];
    const RRMode mode = XRRCreateMode (display, root, &info);
    XRRAddOutputMode (display, output, mode);

    // the output off, the screen to its new size, the output on at it
    const RRCrtc crtc = resources->crtcs[0];
    XRRSetCrtcConfig (display, resources, crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    const int mmWidth = (int) ((double) DisplayWidthMM (display, screen) * width / DisplayWidth (display, screen));
    const int mmHeight = (int) ((double) DisplayHeightMM (display, screen) * height / DisplayHeight (display, screen));
    XRRSetScreenSize (display, root, (int) width, (int) height, mmWidth, mmHeight);
    XRRSetCrtcConfig (display, resources, crtc, CurrentTime, 0, 0, mode, RR_Rotate_0, &output, 1);
    XSync (display, False);

    Window rootBack = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry (display, root, &rootBack, &x, &y, &w, &h, &border, &depth);
    std::printf ("screen %ux%u\n", w, h);
    XRRFreeScreenResources (resources);
    XCloseDisplay (display);
    return w == width && h == height ? 0 : 1;
}
