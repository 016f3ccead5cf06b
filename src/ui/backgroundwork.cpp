#include "backgroundwork.h"

#include <QtConcurrent/QtConcurrentRun>

namespace pm::ui {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<std::exception_ptr>::finished, this, [this] {
        BackgroundOutcome outcome;
        outcome.error = watcher_.future().result();
        outcome.stopped = outcome.error && stop_.stop_requested();
        running_ = false;
        Finished finished = std::move(finished_);
        finished_ = {};
        if (finished) finished(outcome);
    });
}

BackgroundWork::~BackgroundWork() {
    if (!running_) return;
    stop();
    watcher_.disconnect();
    watcher_.waitForFinished();
}

bool BackgroundWork::start(std::function<void(std::stop_token)> job, Finished finished) {
    if (running_) return false;
    running_ = true;
    stop_ = std::stop_source();
    finished_ = std::move(finished);
    watcher_.setFuture(QtConcurrent::run([job = std::move(job), token = stop_.get_token()]() -> std::exception_ptr {
        try {
            job(token);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }));
    return true;
}

void BackgroundWork::stop() noexcept { stop_.request_stop(); }

}  // namespace pm::ui
