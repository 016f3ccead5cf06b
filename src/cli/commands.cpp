#include "cli.h"

namespace pm::cli {

int cmdProjects(Context& c);
int cmdSettings(Context& c);

const std::vector<CommandEntry>& commands() {
    static const std::vector<CommandEntry> table = {
        {"projects", cmdProjects, "projects"},
        {"settings", cmdSettings, "settings PROJECT [--keep-changes]"},
    };
    return table;
}

}  // namespace pm::cli
