#pragma once

#include <string>
#include <vector>

namespace pm {

// Starts a program with arguments and does not wait for it; the program is looked up on PATH
// when it has no folder. Returns false when it could not be started.
bool startDetached(const std::string& program, const std::vector<std::string>& args);

// Whether a program of that name can be found (a path, or a name on PATH).
bool programExists(const std::string& program);

}  // namespace pm
