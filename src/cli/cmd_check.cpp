/*
 * Checks one project's site, prints a line per problem and then a summary, and on request deletes
 * the stale pages that the check listed.
 */
#include "cli.h"

#include "generator/sitecheck.h"

#include <ostream>

namespace pm::cli {

int cmdCheck(Context& c) {
    const bool deleteStale = c.args.flag("--delete-stale");
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    c.ws.log.setListener({});  // the problems are the output
    openNamedProject(c, name, true);
    const SiteCheckResult result = checkSite(c.ws);
    for (const auto& problem : result.problems) printLine(c.out, problemLine(result, problem));
    printLine(c.out, checkSummary(result));
    if (deleteStale && !result.stalePages.empty()) {
        const auto deleted = deleteStalePages(c.ws, result.stalePages);
        for (const auto& path : deleted) printLine(c.out, "deleted " + path);
        printLine(c.out, "The next send deletes " + std::to_string(deleted.size()) + " page" +
                             (deleted.size() == 1 ? "" : "s") + " from the server.");
    }
    // The status rests on the check made before any deletion: one error gives 1, while problems of
    // other severities alone give 0.
    return result.count(Severity::Error) > 0 ? 1 : 0;
}

}  // namespace pm::cli
