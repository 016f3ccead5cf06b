#pragma once

#include "publish/send.h"

#include "base/errors.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pm {

struct ProjectWorkspace;

// What a send or a sync does, or would do in a dry run.
struct PlannedUpload {
    std::string local;   // full local path
    std::string remote;  // as the upload addresses it
    // "queued" (a send sends it because a list holds it), "new" (the server has none that the
    // program knows of), "changed" (it differs from what the server has), "full" (--full).
    std::string reason;
    std::uint64_t size = 0;
};
struct PlannedDeletion {
    std::string remote;
    // "gone" (the manifest lists it, the local site has it no more), "deleted" (a page deleted by
    // the site check) or "emptying" (a remote folder the send empties).
    std::string reason;
};
struct TransferPlan {
    std::vector<PlannedUpload> uploads;
    std::vector<PlannedDeletion> deletions;
    std::size_t unchanged = 0;  // files found equal on the server
    // How the sync knew what the server holds, when not from its manifest.
    std::string note;
    // A sync that would stop before its deletions, having more of them than the limit allows.
    bool overDeleteLimit = false;

    std::uint64_t uploadBytes() const noexcept;
};

// One line per upload and deletion ("upload changed 1234 /www/index.html", "delete gone
// /www/old.html"), then the totals. Remote paths are shown with control characters escaped.
std::vector<std::string> planLines(const TransferPlan& plan);
// "Uploads: 3 (12345 bytes), deletions: 1, unchanged: 996."
std::string planTotals(const TransferPlan& plan);

struct SyncOptions {
    // Only find out what would be done: connect, read the manifest (and without one list the
    // remote folders), change nothing anywhere.
    bool dryRun = false;
    // Delete remote files that the manifest lists and the local site no longer has.
    bool deleteRemote = false;
    // More deletions than this are made only when the user confirms them.
    int maxDeletes = 100;
    // Ask that through the host; without, the sync stops with TooManyDeletions and the caller
    // asks (the window does, after its background part) and goes again with a higher limit.
    bool askBeforeDeletes = true;
    // Upload every file, whatever the manifest says.
    bool full = false;
    // The manifest is written back after this many files or this long, whichever comes first, so
    // that an interrupted sync resumes near where it stopped.
    std::size_t checkpointFiles = 300;
    std::chrono::milliseconds checkpointInterval{std::chrono::seconds(5)};
    std::chrono::milliseconds timeout = kFtpTimeout;
};

// A sync that stopped before deleting more remote files than its limit allows, because the user
// did not confirm them. Nothing was uploaded or deleted.
class TooManyDeletions final : public Error {
public:
    TooManyDeletions(std::size_t count, int limit);
    std::size_t count() const noexcept { return count_; }
    int limit() const noexcept { return limit_; }

private:
    std::size_t count_;
    int limit_;
};

// The question before more deletions than the limit allows.
std::string tooManyDeletionsQuestion(std::size_t count, int limit);

// "Synchronise site": compares the whole local site (siteInventory) with the manifest on the
// server and uploads what is new or changed, linked-to files before the pages that link to them;
// then makes the deletions (the pages deleted by the site check and, with deleteRemote, what the
// manifest lists and the site no longer has); then writes the manifest. Without a readable
// manifest it says so and compares with the sizes the server lists (full: uploads everything);
// it never deletes a file the manifest does not list, nor lists one that has not arrived. After a
// failure or a stop, what arrived is entered in the manifest (saveRemoteManifestAfterFailure), so
// that the next sync goes on from there. A successful sync empties the queue, the data list and
// the change keys as a send does. Returns what it did (or, in a dry run, would do). Runs on a
// worker thread as the send does.
TransferPlan synchroniseSite(ProjectWorkspace& ws, FtpClient& client, const SyncOptions& options = {},
                             const FtpProgressFn& progress = {});

// The send's dry run: every upload sendToFtp would make (reason "queued") and every deletion. It
// connects only when a remote folder would be emptied, to list it, and changes nothing.
TransferPlan planSend(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

}  // namespace pm
