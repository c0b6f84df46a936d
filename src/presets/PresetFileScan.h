#pragma once

#include "presets/PresetFile.h"

#include <optional>
#include <string_view>

// A quick reader for the plain layout of a preset file: one flat object whose
// keys and strings are printable ASCII without escapes, whose numbers are
// integers of at most 18 digits and whose keys are all different, with JSON
// white space between the tokens and nothing but an optional 0x00 byte and
// what follows it after the object. That is what every export writes, and for
// it a result can be made from the tokens' own text without building a JSON
// tree. Anything else gives nothing, and the caller takes the full reader.
namespace PresetFileScan
{
    std::optional<PresetFile::Retitled> retitled (std::string_view bytes, std::string_view titlePart, bool renamed);
}
