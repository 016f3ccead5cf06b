/*
 * Prints either the names in the workspace's project list or the settings of one opened project, a
 * line each; both commands finish reading arguments before they act.
 */
#include "cli.h"

#include "project/projectsettings.h"

#include <ostream>

namespace pm::cli {

int cmdProjects(Context& c) {
    c.args.finish();
    for (const auto& name : c.ws.projects) printLine(c.out, name);
    return 0;
}

int cmdSettings(Context& c) {
    const bool keep = c.args.flag("--keep-changes");
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    c.ws.log.setListener({});  // the listing is the output
    openNamedProject(c, name, keep);
    for (const auto& line : describeSettings(c.ws.settings)) printLine(c.out, line);
    return 0;
}

}  // namespace pm::cli
