/*
 * Lends the panel the modal state during a file drag, and remembers whether it must be given back.
 */
#include "presets/DropPastBox.h"

#include <utility>

void DropPastBox::dragEntered()
{
    if (holding || ! panel.isCurrentlyBlockedByAnotherModalComponent())
        return;
    holding = true;
    panel.enterModalState (false);
}

void DropPastBox::dragEnded()
{
    // Clearing the flag first makes repeated calls harmless.
    if (std::exchange (holding, false) && panel.isCurrentlyModal (false))
        panel.exitModalState (0);
}
