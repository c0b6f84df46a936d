/*
 * Sorts library rows by a chosen column; compare alone decides the order, before applies the
 * direction to its sign, and sortRows hands before to std::sort.
 */
#include "presets/LibraryRowOrder.h"

#include "presets/NaturalCompare.h"

#include <algorithm>

namespace LibraryRowOrder
{
    namespace
    {
        // <0 a first, >0 b first, 0 equal, in forward order
        int compare (const LibraryRow& a, const LibraryRow& b, int column)
        {
            const int byNumber = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
            if (column == numberColumn)
                return byNumber;

            if (column == authorColumn)
                if (const int c = compareNatural (a.author, b.author); c != 0)
                    return c;

            if (const int c = compareNatural (a.title, b.title); c != 0)
                return c;
            return byNumber;
        }
    }

    bool before (const LibraryRow& a, const LibraryRow& b, int column, bool forwards)
    {
        const int c = compare (a, b, column);
        // Equal rows give false in both directions, as std::sort requires; simply negating the
        // forward answer would break that.
        return forwards ? c < 0 : c > 0;
    }

    bool sortRows (std::vector<LibraryRow>& rows, int column, bool forwards)
    {
        // Checked first because compare would treat an unknown column as the title column.
        if (column != numberColumn && column != titleColumn && column != authorColumn)
            return false;
        std::sort (rows.begin(), rows.end(),
                   [column, forwards] (const LibraryRow& a, const LibraryRow& b) { return before (a, b, column, forwards); });
        return true;
    }
}
