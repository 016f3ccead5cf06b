#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct ProjectSettings;

// The editing of the category and replacement lists on the "Content" page. Rows count from 0;
// -1 is no selection. Each returns the row that is selected afterwards.

int addCategory(ProjectSettings& s);  // edtNEWCATEGORY appended as typed, also when empty
int deleteCategory(ProjectSettings& s, int row);
int moveCategoryUp(ProjectSettings& s, int row);
int moveCategoryDown(ProjectSettings& s, int row);

struct UpDownEnabled {
    bool up = true;
    bool down = true;
};
// "Up" is disabled on the first item and "Down" on the last.
UpDownEnabled categoryButtons(int row, int count);

int addReplacement(ProjectSettings& s);  // edtREPL1 + "^" + edtREPL2
int deleteReplacement(ProjectSettings& s, int row);

// "^" separates the two parts of a replacement and cannot be used in either.
bool containsForbiddenCaret(std::string_view text);
std::string forbiddenCaretMessage();

}  // namespace pm
