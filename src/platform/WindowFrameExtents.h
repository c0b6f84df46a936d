#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The frame a window manager puts around a top-level window, known before the
// window shows: the manager is asked what frame it would give the window
// (_NET_REQUEST_FRAME_EXTENTS) and writes it on the window
// (_NET_FRAME_EXTENTS), so that the window can be sized and placed for its
// frame before it maps instead of jumping once the frame is there.
class WindowFrameExtents
{
public:
    // Asks the window manager for the window's frame (the window on the
    // desktop, not yet shown). False where no manager runs that answers such a
    // request: no answer will come.
    static bool request (juce::Component& window);

    // The frame the manager has written on the window, once it has (in the
    // framework's logical pixels).
    static std::optional<juce::BorderSize<int>> read (juce::Component& window);

    // The frame the framework holds for the window once the manager has
    // framed it (in the framework's logical pixels): none before.
    static juce::ComponentPeer::OptionalBorderSize held (const juce::Component& window);
};
