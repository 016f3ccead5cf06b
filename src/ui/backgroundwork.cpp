#include "backgroundwork.h"

#include <QMetaObject>

namespace pm::ui {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    if (!thread_.joinable()) return;
    stop();
    thread_.join();
}

bool BackgroundWork::start(std::function<void(std::stop_token)> job, Finished finished) {
    if (running_) return false;
    running_ = true;
    stop_ = std::stop_source();
    finished_ = std::move(finished);
    // A thread of its own, joined once the job ended: a thread of Qt's pool is reported done before
    // the libraries' per-thread state (OpenSSL's, after a send) is freed, which then races the
    // libraries' own clean-up when the program ends.
    thread_ = std::thread([this, job = std::move(job), token = stop_.get_token()] {
        std::exception_ptr error;
        try {
            job(token);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, error] { finish(error); }, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundWork::finish(std::exception_ptr error) {
    thread_.join();
    BackgroundOutcome outcome;
    outcome.error = std::move(error);
    outcome.stopped = outcome.error && stop_.stop_requested();
    running_ = false;
    Finished finished = std::move(finished_);
    finished_ = {};
    if (finished) finished(outcome);
}

void BackgroundWork::stop() noexcept { stop_.request_stop(); }

}  // namespace pm::ui
