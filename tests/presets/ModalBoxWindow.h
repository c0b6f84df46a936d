#pragma once

// A box's window on the desktop, modal as the program's boxes are while it
// lives, and files dragged over a component on the desktop as the display's
// drag reaches its window (ComponentPeer::handleDragMove / handleDragDrop).
#include <juce_gui_basics/juce_gui_basics.h>

struct ModalBoxWindow : juce::Component
{
    ModalBoxWindow()
    {
        setSize (200, 100);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        enterModalState (false);
    }
    ~ModalBoxWindow() override { exitModalState (0); }
};

// Files over the middle of a component that is a window of its own.
inline juce::ComponentPeer::DragInfo dragOver (const juce::Component& window, const juce::String& file)
{
    juce::ComponentPeer::DragInfo drag;
    drag.files.add (file);
    drag.position = window.getLocalBounds().getCentre();
    return drag;
}
