/*
 * Limits the start size to the work area less the frame, centres the framed window and returns the
 * content's rectangle inside that frame.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

juce::Rectangle<int> WindowPlacement::startBounds (juce::Rectangle<int> workArea, juce::BorderSize<int> frame, juce::Point<int> startSize)
{
    // The lower limit is applied last and wins over the room: a work area 700 wide still gives
    // 800.
    const int width = std::max (std::min (startSize.x, workArea.getWidth() - frame.getLeftAndRight()), smallestWidth);
    const int height = std::max (std::min (startSize.y, workArea.getHeight() - frame.getTopAndBottom()), smallestHeight);
    const int outerWidth = width + frame.getLeftAndRight();
    const int outerHeight = height + frame.getTopAndBottom();

    const int x = workArea.getX() + std::max ((workArea.getWidth() - outerWidth) / 2, 0);
    const int y = workArea.getY() + std::max ((workArea.getHeight() - outerHeight) / 2, 0);
    return { x + frame.getLeft(), y + frame.getTop(), width, height };
}
