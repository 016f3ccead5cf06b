/*
 * Joins each links grid row into one "^"-separated line and splits such lines back into rows of
 * four cells.
 */
#include "project/linksgrid.h"

namespace pm {

std::vector<std::string> gridToList(const std::vector<LinkRow>& grid) {
    std::vector<std::string> out;
    out.reserve(grid.size());
    for (const auto& row : grid) out.push_back(row[0] + "^" + row[1] + "^" + row[2] + "^" + row[3]);
    return out;
}

std::vector<LinkRow> listToGrid(const std::vector<std::string>& list) {
    std::vector<LinkRow> grid;
    for (const auto& line : list) {
        LinkRow row;
        std::size_t start = 0;
        for (std::size_t cell = 0; cell < row.size(); ++cell) {
            const auto caret = line.find('^', start);
            // The last piece fills its cell and the rest stay empty: "a^b" gives a, b and two
            // empty cells.
            if (caret == std::string::npos) {
                row[cell] = line.substr(start);
                break;
            }
            row[cell] = line.substr(start, caret - start);
            start = caret + 1;
        }
        grid.push_back(std::move(row));
    }
    // An empty list becomes one blank row, which gridToList would turn into "^^^".
    if (grid.empty()) grid.emplace_back();
    return grid;
}

}  // namespace pm
