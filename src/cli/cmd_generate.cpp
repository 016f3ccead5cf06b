#include "cli.h"

#include "session/session.h"

#include "publish/curlftpclient.h"
#include "publish/send.h"
#include "publish/sync.h"

#include "generator/generation.h"

#include "posts/postindex.h"

#include "base/errors.h"
#include "base/paths.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ostream>
#include <stop_token>
#include <thread>

namespace pm::cli {

namespace {

// The send after a generation run. The session is saved also when the send fails, so the change
// keys it kept are there for the next run.
void sendProject(Context& c) {
    CurlFtpClient client;
    try {
        sendToFtp(c.ws, client);
    } catch (...) {
        closeTimeSaves(c.ws, false);
        throw;
    }
}

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int) { interrupted = true; }

// Ctrl+C (SIGINT) and SIGTERM during a run ask it to stop between two pages: the pages written
// are complete, and the project file is left as a failed run leaves it. A second one is no
// different: the run is already on its way out.
class StopOnInterrupt final {
public:
    StopOnInterrupt() {
        interrupted = false;
        oldInt_ = std::signal(SIGINT, onInterrupt);
        oldTerm_ = std::signal(SIGTERM, onInterrupt);
        // The handler can only set a flag; this thread turns it into the run's stop request.
        watcher_ = std::jthread([this](std::stop_token done) {
            while (!done.stop_requested()) {
                if (interrupted) {
                    source_.request_stop();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~StopOnInterrupt() {
        watcher_.request_stop();
        watcher_.join();
        std::signal(SIGINT, oldInt_);
        std::signal(SIGTERM, oldTerm_);
    }
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
    std::stop_token token() const noexcept { return source_.get_token(); }

private:
    std::stop_source source_;
    std::jthread watcher_;
    void (*oldInt_)(int) = SIG_DFL;
    void (*oldTerm_)(int) = SIG_DFL;
};

}  // namespace

int cmdIndex(Context& c) {
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    c.ws.log.setListener({});  // the tree is the output
    openNamedProject(c, name, true);
    for (const auto& month : c.ws.index.tree()) {
        printLine(c.out, month.monthKey);
        for (const auto& post : month.posts) printLine(c.out, "  " + post);
    }
    return 0;
}

int cmdGenerate(Context& c) {
    const bool all = c.args.flag("--all");
    const bool changed = c.args.flag("--changed");
    const bool printQueue = c.args.flag("--print-queue");
    const bool noRun = c.args.flag("--no-run");
    const bool open = c.args.flag("--open");
    const bool send = c.args.flag("--send");
    const bool dryRun = c.args.flag("--dry-run");
    const auto passwordEnv = c.args.option("--password-env");
    takeHostKeyOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    if (all == changed) throw UsageError{"give exactly one of --all and --changed"};
    if ((passwordEnv || c.host.acceptedServerKey) && !send) {
        throw UsageError{"--password-env and --accept-host-key go with --send"};
    }
    if (dryRun && !send) throw UsageError{"--dry-run goes with --send"};

    // The change keys found in the project file are kept, as they are in the window.
    openProjectForFtp(c, name, passwordEnv, send);
    if (send && !dryRun) requireFtpPassword(c);
    RunControl control;
    control.stop = c.ws.stop;
    generateSite(c.ws, all, control);
    if (open) {
        c.host.allowOpen = true;
        c.host.openDocument(addBackslash(c.ws.settings.pathMAIN) + c.ws.settings.edtMAINHTML);
    }
    if (!noRun && !c.ws.settings.fileRUN.empty()) {
        c.host.allowOpen = true;
        c.host.openDocument(c.ws.settings.fileRUN);
    }
    if (printQueue) {
        c.out << "queue:\n";
        for (const auto& path : c.ws.uploads.lstFILESFTP) printLine(c.out, path);
    }
    if (dryRun) {
        // What the send would do; the queue and the change keys stay for a real one, and the
        // project file is left as it was.
        CurlFtpClient client;
        planSend(c.ws, client);
        return 0;
    }
    if (send) sendProject(c);
    closeTimeSaves(c.ws, false);
    return 0;
}

int cmdCalendar(Context& c) {
    const std::string name = c.args.positional("PROJECT");
    const auto file = c.args.optionalPositional();
    c.args.finish();
    openNamedProject(c, name, true);
    c.ws.settings.fileGENCAL = file ? *file : std::string("calendar.txt");
    if (!generateCalendarFile(c.ws)) throw UserError("No post is published: no calendar was written.");
    return 0;
}

}  // namespace pm::cli
