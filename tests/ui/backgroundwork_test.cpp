/*
 * Checks how BackgroundWork runs a job on another thread and reports its end. The tests pass a job
 * and a callback to start(), then let the event loop run until the callback has set local
 * variables. They cover normal and failing ends, the refusal of a second job, stopping, and
 * destruction during a job.
 */
#include "backgroundwork.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <stdexcept>

using pm::ui::BackgroundOutcome;
using pm::ui::BackgroundWork;

namespace {

// Stands for a library's per-thread state (OpenSSL keeps some after a send); its destructor runs
// only when the thread that made it has ended.
std::atomic<int> perThreadStateAlive{0};
struct PerThreadState {
    PerThreadState() { ++perThreadStateAlive; }
    ~PerThreadState() { --perThreadStateAlive; }
};

}  // namespace

class BackgroundWorkTest : public QObject {
    Q_OBJECT
private slots:
    void theEndIsReportedOnlyOnceTheJobsThreadHasEnded_withItsOutcome_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("ends well") << false;
        QTest::newRow("throws") << true;
    }
    void theEndIsReportedOnlyOnceTheJobsThreadHasEnded_withItsOutcome() {
        QFETCH(bool, fails);
        BackgroundWork work;
        bool reported = false;
        // Starts at a value the balanced counter does not reach, so the 0 expected below must come
        // from the callback.
        int aliveWhenReported = -1;
        BackgroundOutcome outcome;
        QVERIFY(work.start(
            [fails](std::stop_token) {
                // Built on the job's thread when control gets here, before the throw, so both rows
                // leave state that only the thread's end destroys.
                thread_local PerThreadState state;
                (void)state;
                if (fails) throw std::runtime_error("no");
            },
            [&](const BackgroundOutcome& o) {
                reported = true;
                outcome = o;
                aliveWhenReported = perThreadStateAlive.load();
            }));
        QVERIFY(work.running());
        QVERIFY(!work.start([](std::stop_token) {}, {}));  // one job at a time
        // Handles events while it polls, so a report delivered through this thread's event loop
        // can arrive.
        QTRY_VERIFY(reported);
        QCOMPARE(aliveWhenReported, 0);
        QCOMPARE(bool(outcome.error), fails);
        QVERIFY(!outcome.stopped);
        QVERIFY(!work.running());
    }

    void aStoppedJobIsReportedAsStopped_andDestroyingTheWorkWaitsForItsJob() {
        std::atomic<bool> ended{false};
        {
            BackgroundWork work;
            bool stopped = false;
            QVERIFY(work.start(
                [](std::stop_token token) {
                    while (!token.stop_requested()) QThread::msleep(1);
                    // Thrown after the stop request; the outcome must still say stopped.
                    throw std::runtime_error("stopped");
                },
                [&](const BackgroundOutcome& o) { stopped = o.stopped; }));
            work.stop();
            QTRY_VERIFY(stopped);

            // The same object takes a new job once the first has been reported.
            QVERIFY(work.start(
                [&ended](std::stop_token token) {
                    while (!token.stop_requested()) QThread::msleep(1);
                    ended = true;
                },
                {}));
        }
        // Nothing called stop() for the second job, so the destructor must have requested it and
        // waited; otherwise ended could still be false.
        QVERIFY(ended);
    }
};

QTEST_MAIN(BackgroundWorkTest)
#include "backgroundwork_test.moc"
