#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Files dragged from the desktop over a panel while a box is open over the
// window: the framework takes the drop for the box's (it tells the source the
// drop is done, hands the files to nobody, and the panel never hears that the
// drag ended). While files are dragged over it, the panel holds the modal
// state in the box's place, so that the drop comes to the panel; it hands the
// state back when the drag leaves or drops, or when the user turns to the box
// (a click or key there: the drag is over).
class DropPastBox
{
public:
    explicit DropPastBox (juce::Component& panel) : panel (panel) {}
    ~DropPastBox() { dragEnded(); }

    // fileDragEnter: takes the modal state when a box blocks the panel
    void dragEntered();
    // fileDragExit, filesDropped, inputAttemptWhenModal: hands it back
    void dragEnded();

private:
    juce::Component& panel;
    bool holding = false;

    JUCE_DECLARE_NON_COPYABLE (DropPastBox)
};
