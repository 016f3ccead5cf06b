/*
 * Serves one project over a local site server until SIGINT or SIGTERM arrives. The signal handler
 * only sets a flag, which the command's own thread polls while the server's threads answer
 * requests and log them through a shared mutex.
 */
#include "cli.h"

#include "publish/siteserver.h"

#include "base/errors.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <ostream>
#include <thread>

namespace pm::cli {

namespace {

std::atomic<bool> interrupted{false};
// A handler can interrupt any thread at any point, so the flag must need no lock: a lock held by
// the interrupted thread would never be released.
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int) { interrupted = true; }

// Ctrl+C (SIGINT) and SIGTERM end the wait, whichever thread of the server they reach. No signal
// mask is changed, so a browser started from here gets Ctrl+C as usual.
class InterruptWait final {
public:
    InterruptWait() {
        interrupted = false;
        oldInt_ = std::signal(SIGINT, onInterrupt);
        oldTerm_ = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptWait() {
        std::signal(SIGINT, oldInt_);
        std::signal(SIGTERM, oldTerm_);
    }
    InterruptWait(const InterruptWait&) = delete;
    InterruptWait& operator=(const InterruptWait&) = delete;
    void wait() const {
        while (!interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

private:
    void (*oldInt_)(int) = SIG_DFL;
    void (*oldTerm_)(int) = SIG_DFL;
};

}  // namespace

int cmdServe(Context& c) {
    const auto portText = c.args.option("--port");
    const bool noOpen = c.args.flag("--no-open");
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    int port = 0;
    if (portText) {
        // Text that is not a number becomes -1 and fails the range check below. A typed 0 fails
        // too, since 0 stands for an absent option.
        port = toIntOr(*portText, -1);
        if (port < 1 || port > 65535) throw UsageError{"--port needs a number from 1 to 65535"};
    }
    openNamedProject(c, name, true);

    // Declared before the server, so the old handlers return only after the server is destroyed.
    const InterruptWait interrupt;
    std::mutex outMutex;  // request lines come from the server's threads
    SiteServerOptions options = siteServerOptions(c.ws, port);
    options.requestLog = [&](const std::string& line) {
        const std::lock_guard lock(outMutex);
        c.out << line << std::endl;
    };
    SiteServer server(std::move(options));
    {
        // Shares the request log's lock, so a request line cannot land inside this one.
        const std::lock_guard lock(outMutex);
        printLine(c.out, "Serving " + c.ws.project.name + " at " + server.address() + " (Ctrl+C stops)");
        c.out.flush();
    }
    if (!noOpen) {
        c.host.allowOpen = true;
        c.host.openDocument(server.address());
    }
    interrupt.wait();
    server.stop();
    printLine(c.out, "Stopped.");
    return 0;
}

}  // namespace pm::cli
