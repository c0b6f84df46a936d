// The library table's orders over titles and authors from anywhere (file
// names are plain bytes): the natural comparison must be antisymmetric and
// every column's sort must leave no pair out of order. The input is one row a
// line, title and author separated by a tab.
#include "presets/LibraryRowOrder.h"
#include "presets/NaturalCompare.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string input (reinterpret_cast<const char*> (data), size);
    std::vector<LibraryRow> rows;
    size_t start = 0;
    while (start <= input.size() && rows.size() < 64)
    {
        auto end = input.find ('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const auto line = input.substr (start, end - start);
        const auto tab = line.find ('\t');
        LibraryRow row;
        row.number = (int) rows.size() + 1;
        row.title = line.substr (0, tab);
        row.author = tab == std::string::npos ? std::string() : line.substr (tab + 1);
        rows.push_back (row);
        start = end + 1;
    }

    for (const auto& a : rows)
        for (const auto& b : rows)
        {
            const int ab = compareNatural (a.title, b.title);
            const int ba = compareNatural (b.title, a.title);
            if ((ab > 0) != (ba < 0) || (ab == 0) != (ba == 0))
                std::abort();
        }

    for (int column = 1; column <= 3; ++column)
        for (bool forwards : { true, false })
        {
            auto sorted = rows;
            LibraryRowOrder::sortRows (sorted, column, forwards);
            for (size_t i = 1; i < sorted.size(); ++i)
                if (LibraryRowOrder::before (sorted[i], sorted[i - 1], column, forwards))
                    std::abort();
        }
    return 0;
}
