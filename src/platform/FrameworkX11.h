#pragma once

// The framework's own declarations of its display connection on X11, as its
// other modules include them: its symbol table (the library it opened
// itself) and its window system, for the few calls the program makes on the
// same connection. Include only from .cpp files, after the framework's headers.

#include <juce_gui_basics/juce_gui_basics.h>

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
#endif
