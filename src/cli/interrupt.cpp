#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace pm::cli {

namespace {

// A signal handler may do little: it writes one byte into a pipe, and a thread reading the pipe
// asks for the stop, which runs the command's stop callbacks.
int pipeFds[2] = {-1, -1};
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction previous {};

void onInterrupt(int) {
    if (interrupted.exchange(true)) {
        // The second Ctrl+C: the user does not want to wait for the stop.
        ::signal(SIGINT, SIG_DFL);
        ::raise(SIGINT);
        return;
    }
    const char byte = 'i';
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

InterruptStop::InterruptStop() {
    interrupted = false;
    if (::pipe(pipeFds) != 0) return;  // without a pipe Ctrl+C keeps ending the program at once
    watcher_ = std::jthread([this, readFd = pipeFds[0]] {
        char byte = 0;
        // Ends when the pipe is closed: one byte means Ctrl+C.
        if (::read(readFd, &byte, 1) == 1) {
            std::fputs("Stopping... (Ctrl+C again ends at once)\n", stderr);
            stop_.request_stop();
        }
    });
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previous);
}

InterruptStop::~InterruptStop() {
    if (pipeFds[1] < 0) return;
    ::sigaction(SIGINT, &previous, nullptr);
    ::close(pipeFds[1]);
    if (watcher_.joinable()) watcher_.join();
    ::close(pipeFds[0]);
    pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace pm::cli
