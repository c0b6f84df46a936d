#pragma once

#include <cstddef>

// The font files compiled into the program.
struct EmbeddedFontData
{
    const char* data = nullptr;
    size_t size = 0;
};

// The text face in weight 0 Light, 1 Regular, 2 Medium, 3 Bold, 4 Black;
// an empty record for any other weight.
EmbeddedFontData textFaceData (int weight);

// The FontAwesome 4.7 icon font.
EmbeddedFontData fontAwesomeData();

// The LCD-style face of the editor's algorithm display.
EmbeddedFontData lcdFaceData();
