/*
 * Keeps the log lines and the status text under a mutex each and passes every new one to an
 * optional listener.
 */
#include "base/log.h"

namespace pm {

void LogPane::append(std::string line) {
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        // The listener is copied under the lock but called after its release, so it can call lines
        // or setListener without a deadlock.
        listener = listener_;
    }
    if (listener) listener(line);
}

std::vector<std::string> LogPane::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void LogPane::setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void StatusLine::set(std::string text) {
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        text_ = text;
        listener = listener_;
    }
    if (listener) listener(text);
}

std::string StatusLine::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

void StatusLine::setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace pm
