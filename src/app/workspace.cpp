/*
 * Stops a command that lacks an open project or a host, and builds project file paths.
 */
#include "app/workspace.h"

#include "app/errors.h"
#include "app/paths.h"

#include <cassert>

namespace pm {

void Workspace::requireProject() const {
    if (!hasProject()) throw UserError(std::string(kNoProjectMessage));
}

Host& Workspace::ui() const {
    assert(host != nullptr && "a workspace needs a host before it runs commands");
    return *host;
}

std::string Workspace::projectFile(std::string_view name) const {
    // No separator is added here, so the folder must already end with one.
    std::string path = home.ExeFolder();
    path += "conf";
    path += kPathSep;
    path += name;
    path += ".pmp";
    return path;
}

}  // namespace pm
