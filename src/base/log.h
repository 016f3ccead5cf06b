#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pm {

// The append-only log at the bottom of the main window. Lines may be appended from a worker
// thread; the listener is called on that thread, after the line is stored.
class LogPane final {
public:
    using Listener = std::function<void(const std::string&)>;

    void append(std::string line);
    std::vector<std::string> lines() const;
    void setListener(Listener listener);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Listener listener_;
};

// The one-field status line below the log.
class StatusLine final {
public:
    using Listener = std::function<void(const std::string&)>;

    void set(std::string text);
    std::string text() const;
    void setListener(Listener listener);

private:
    mutable std::mutex mutex_;
    std::string text_;
    Listener listener_;
};

}  // namespace pm
