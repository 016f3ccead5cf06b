/*
 * Edits the category and replacement lists of ProjectSettings in place, by row number, and tells
 * the caller which row to select next. A row outside the list changes nothing: the delete
 * functions answer -1 and the move functions hand the row back as it came.
 */
#include "project/listedit.h"

#include "project/projectsettings.h"

#include "base/codepage.h"

#include <utility>

namespace pm {

int addCategory(ProjectSettings& s) {
    s.lstCATEGORY.push_back(s.edtNEWCATEGORY);
    return static_cast<int>(s.lstCATEGORY.size()) - 1;
}

// The answer is -1 on both paths, so it does not tell whether a row was removed.
int deleteCategory(ProjectSettings& s, int row) {
    if (row < 0 || row >= static_cast<int>(s.lstCATEGORY.size())) return -1;
    s.lstCATEGORY.erase(s.lstCATEGORY.begin() + row);
    return -1;
}

int moveCategoryUp(ProjectSettings& s, int row) {
    if (row <= 0 || row >= static_cast<int>(s.lstCATEGORY.size())) return row;
    std::swap(s.lstCATEGORY[static_cast<std::size_t>(row)], s.lstCATEGORY[static_cast<std::size_t>(row - 1)]);
    return row - 1;
}

int moveCategoryDown(ProjectSettings& s, int row) {
    if (row < 0 || row + 1 >= static_cast<int>(s.lstCATEGORY.size())) return row;
    std::swap(s.lstCATEGORY[static_cast<std::size_t>(row)], s.lstCATEGORY[static_cast<std::size_t>(row + 1)]);
    return row + 1;
}

// Only the two ends are tested. With row -1 both stay on, except that count 0 turns "Down" off, as
// -1 equals 0 - 1; the move functions ignore such a row anyway.
UpDownEnabled categoryButtons(int row, int count) {
    UpDownEnabled e;
    e.up = row != 0;
    e.down = row != count - 1;
    return e;
}

int addReplacement(ProjectSettings& s) {
    s.lstREPLACE.push_back(s.edtREPL1 + "^" + s.edtREPL2);
    return static_cast<int>(s.lstREPLACE.size()) - 1;
}

int deleteReplacement(ProjectSettings& s, int row) {
    if (row < 0 || row >= static_cast<int>(s.lstREPLACE.size())) return -1;
    s.lstREPLACE.erase(s.lstREPLACE.begin() + row);
    return -1;
}

bool containsForbiddenCaret(std::string_view text) { return text.find('^') != std::string_view::npos; }

std::string forbiddenCaretMessage() { return w1250("Tento znak nelze použít"); }

}  // namespace pm
