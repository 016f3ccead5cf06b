#pragma once

#include <stop_token>
#include <thread>

namespace pm::cli {

// Ctrl+C (SIGINT) while a command runs: the first asks the command to stop through token(), so
// that it ends as a failure ends it, with its lists kept; a second one ends the program at once.
// One at a time; the handler before it comes back when it goes.
class InterruptStop final {
public:
    InterruptStop();
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    std::stop_token token() const noexcept { return stop_.get_token(); }
    bool requested() const noexcept { return stop_.stop_requested(); }

private:
    std::stop_source stop_;
    std::jthread watcher_;
};

}  // namespace pm::cli
