#pragma once

#include <string_view>

// The library table's text order: white space ignored, digit runs compared as
// numbers (7 before 10, 007 equal to 7), other bytes case-blind and compared
// as signed 8-bit values, so that every byte of a non-ASCII UTF-8 character
// sorts before ASCII. The sign of the result gives the order.
int compareNatural (std::string_view a, std::string_view b);
