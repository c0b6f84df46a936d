#pragma once

// The framework's own declarations of its display connection on X11, as its
// other modules include them: its symbol table (the library it opened
// itself) and its window system, for the few calls the program makes on the
// same connection. Include only from .cpp files, after the framework's headers.

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xatom.h>
 #include <X11/Xresource.h>
 #include <X11/Xutil.h>
 #include <X11/Xmd.h>
 #include <X11/keysym.h>
 #include <X11/XKBlib.h>
 #include <X11/cursorfont.h>
 #if JUCE_USE_XRANDR
  #include <X11/extensions/Xrandr.h>
 #endif
 #if JUCE_USE_XINERAMA
  #include <X11/extensions/Xinerama.h>
 #endif
 #if JUCE_USE_XSHM
  #include <X11/extensions/XShm.h>
 #endif
 #if JUCE_USE_XRENDER
  #include <X11/extensions/Xrender.h>
  #include <X11/extensions/Xcomposite.h>
 #endif
 #if JUCE_USE_XCURSOR
  #include <X11/Xcursor/Xcursor.h>
 #endif
 #undef SIZEOF
 #undef KeyPress
 #include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
 #include <juce_gui_basics/native/x11/juce_linux_X11_Symbols.h>
 #include <X11/Xproto.h>
 #include <dlfcn.h>

namespace FrameworkX11
{
// How the display connection turns an event read from the server into a queued one, by event type.
using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);
using SetWireToEvent = WireToEvent (*) (Display*, int, WireToEvent);

// The framework's display connection and the setter of its readers
// (XESetWireToEvent of the library the framework opened itself); null where
// there is no display.
inline std::pair<Display*, SetWireToEvent> eventReaders()
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return {};
    auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    auto setWireToEvent = library != nullptr ? (SetWireToEvent) ::dlsym (library, "XESetWireToEvent") : nullptr;
    if (library != nullptr)
        ::dlclose (library);
    return { setWireToEvent != nullptr ? display : nullptr, setWireToEvent };
}
} // namespace FrameworkX11
#endif
