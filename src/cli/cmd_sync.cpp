/*
 * Brings a project's remote site up to date over FTP, or with --dry-run only plans it. Options are
 * checked before the project is opened and the password before the transfer starts, so a wrong
 * command line costs no connection.
 */
#include "cli.h"

#include "session/session.h"

#include "publish/curlftpclient.h"
#include "publish/sync.h"

#include "base/errors.h"

#include <ostream>

namespace pm::cli {

int cmdSync(Context& c) {
    SyncOptions options;
    options.dryRun = c.args.flag("--dry-run");
    options.deleteRemote = c.args.flag("--delete");
    options.full = c.args.flag("--full");
    const auto maxDeletes = c.args.option("--max-deletes");
    const auto passwordEnv = c.args.option("--password-env");
    takeHostKeyOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    if (maxDeletes) {
        options.maxDeletes = toIntOr(*maxDeletes, -1);
        if (options.maxDeletes < 0) throw UsageError{"--max-deletes needs a whole number of files, 0 or more"};
        // The limit means nothing unless remote files may be deleted, so giving it alone is
        // refused.
        if (!options.deleteRemote) throw UsageError{"--max-deletes goes with --delete"};
    }

    openProjectForFtp(c, name, passwordEnv, true);
    requireFtpPassword(c);
    CurlFtpClient client;
    TransferPlan plan;
    try {
        // More deletions than the limit are never confirmed here: the option is the confirmation.
        options.askBeforeDeletes = false;
        plan = synchroniseSite(c.ws, client, options);
    } catch (const TooManyDeletions& e) {
        // The message carries the value to pass next: with a count of 12 it ends "Give
        // --max-deletes 12 to allow them."
        throw UserError(std::string(e.what()) + " Give --max-deletes " + std::to_string(e.count()) + " to allow them.");
    }
    // A dry run returns before the closing saves.
    if (options.dryRun) {
        if (plan.overDeleteLimit) {
            c.out << "A sync would stop before these deletions: more than --max-deletes (" << options.maxDeletes
                  << ").\n";
        }
        return 0;
    }
    // The emptied queue and change keys, as after a send.
    closeTimeSaves(c.ws, false);
    return 0;
}

}  // namespace pm::cli
