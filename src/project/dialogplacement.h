#pragma once

#include "base/placement.h"

#include <string_view>

namespace pm {

struct BaseWorkspace;

// A dialog's window placement in its own section of postmill.ini. Writing keeps the file's other
// sections; a file that cannot be written throws UserError "Unable to write to …".
WindowPlacement readDialogPlacement(const BaseWorkspace& ws, std::string_view section);
void writeDialogPlacement(const BaseWorkspace& ws, std::string_view section, const WindowPlacement& placement);

}  // namespace pm
