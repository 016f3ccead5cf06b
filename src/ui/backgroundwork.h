#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

namespace pm::ui {

// One long command beside the window. The job runs on a thread of its own and must not touch
// what the window's thread uses meanwhile: what it needs is copied or handed over to it before,
// and what it leaves is taken back by apply on the window's thread after.
struct BackgroundOperation {
    QString what;                              // the progress bar's text: "Sending"
    std::function<void(std::stop_token)> job;  // throws to fail
    std::function<void()> apply;               // the job's results into the window's state
    std::function<void()> done;                // afterwards, once the window shows them (and a failure)
    std::string doneText;                      // the status line after a job that ended well
    bool stoppable = false;                    // the job ends early when its stop is asked for
    // After apply: true when a failure needs no report, since done deals with it.
    std::function<bool()> failureHandled;
};

// How a job ended.
struct BackgroundOutcome {
    std::exception_ptr error;  // null when the job ended well
    bool stopped = false;      // it failed after its stop was asked for
};

// Runs one job at a time on a thread of its own and reports its end on this object's thread; the
// stop of the running job is asked for by stop(), from the window's thread.
class BackgroundWork final : public QObject {
public:
    using Finished = std::function<void(const BackgroundOutcome&)>;

    explicit BackgroundWork(QObject* parent = nullptr);
    // A job still running is asked to stop and waited for.
    ~BackgroundWork() override;

    // Starts job; finished runs on this object's thread once it ended. Nothing happens while
    // another job runs.
    bool start(std::function<void(std::stop_token)> job, Finished finished);
    bool running() const noexcept { return running_; }
    void stop() noexcept;

private:
    void finish(std::exception_ptr error);

    std::thread thread_;
    std::stop_source stop_;
    Finished finished_;
    bool running_ = false;
};

}  // namespace pm::ui
