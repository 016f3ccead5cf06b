#pragma once

#include <array>
#include <string>
#include <vector>

namespace pm {

// One row of the links grid: title, source and date, URL, hide mark.
using LinkRow = std::array<std::string, 4>;

// The links grid and its stored list: one line per grid row below the header, the four cells
// joined with "^"; a stored line is split at every "^", so an empty cell keeps its place.
std::vector<std::string> gridToList(const std::vector<LinkRow>& grid);
// The grid always keeps at least one entry row.
std::vector<LinkRow> listToGrid(const std::vector<std::string>& list);

}  // namespace pm
