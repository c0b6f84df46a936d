#pragma once

#include <juce_graphics/juce_graphics.h>

// Index of one weight of the program's text face:
// 0 Light, 1 Regular, 2 Medium, 3 Bold, 4 Black.
using FontWeight = int;

// The stored font of that weight, at the default height 14. The five fonts are
// made together on the first call and kept until the process ends; callers copy
// the font and set the height on their copy.
// Throws std::invalid_argument("Invalid weight value.") for any other weight.
const juce::Font& getFontForWeight (FontWeight weight);
