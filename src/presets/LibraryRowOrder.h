#pragma once

#include "presets/LibrarySync.h"

#include <vector>

// The orders of the library table. Column 1 sorts by number; 2 by title
// (natural order), then number; 3 by author, then title, then number. The
// direction applies to every key. Any other column leaves the rows alone and
// returns false.
namespace LibraryRowOrder
{
    enum Column { numberColumn = 1, titleColumn = 2, authorColumn = 3 };

    bool sortRows (std::vector<LibraryRow>& rows, int column, bool forwards);

    // Whether a comes before b in that order.
    bool before (const LibraryRow& a, const LibraryRow& b, int column, bool forwards);
}
