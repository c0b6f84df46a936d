#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The nine colours of colour scheme 1..12 of the program's theme, in the
// framework's order (windowBackground, widgetBackground, menuBackground,
// outline, defaultText, defaultFill, highlightedText, highlightedFill,
// menuText). A number outside 1..12 gives scheme 7, the program's default.
juce::LookAndFeel_V4::ColourScheme colourSchemeForNumber (int scheme);
