#include "generator/pagepipeline.h"

#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pm {

namespace {

// A counter that threads wait on to move. Waiting sleeps at once: the waits here are for pages
// to be made or written, far longer than spinning would pay for.
class Doorbell final {
public:
    std::uint32_t value() const noexcept { return count_.load(); }
    void ring(bool all) {
        {
            std::lock_guard lock(mutex_);
            count_.fetch_add(1);
        }
        if (all) {
            cv_.notify_all();
        } else {
            cv_.notify_one();
        }
    }
    // Returns once the count is no longer seen.
    void wait(std::uint32_t seen) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return count_.load() != seen; });
    }

private:
    std::atomic<std::uint32_t> count_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace

PagePipeline::PagePipeline(std::size_t pages, PipelineLimits limits)
    : pages_(pages),
      workers_(static_cast<unsigned>(std::max<std::size_t>(
          1, std::min<std::size_t>(limits.workers != 0 ? limits.workers : workerCount(), pages)))),
      window_(limits.window != 0 ? limits.window : std::size_t{8} * workers_),
      budget_(limits.budget) {}

void PagePipeline::run(PageSink& sink, const RenderFn& render, const AfterFn& after, const ProgressFn& progress,
                       std::stop_token stop) {
    const std::size_t n = pages_;
    if (n == 0) return;
    if (stop.stop_requested()) throw RunStopped();
    // Workers render pages ahead, in the order they take them, and find out whether each is
    // there already; this thread writes them one after the other in page order and hands each to
    // after(). A file system adds names to a folder one at a time, so more writers would only
    // wait for each other; and writing in order leaves exactly the pages before a failure
    // written. The bytes of new pages the workers write ahead into unnamed files, which this
    // thread only names. Rendering runs at most a window of pages ahead of writing, and no
    // further once the pages waiting to be written hold a budget of memory (a category page of a
    // large blog is megabytes), except for the next page to write.
    //
    // Hand-offs are batched both ways, since every wake-up of a thread costs more than writing a
    // small page: workers that found the window full go on only once half of it is written, and
    // this thread, when it has caught up, sleeps until the last page taken of the next half
    // window is made instead of waking for every page.
    enum : std::uint8_t { Pending, Rendered, Failed };
    struct Slot {
        PageOut out;
        PageProbe probe;
        std::exception_ptr error;
        std::atomic<std::uint8_t> state{Pending};
        UnnamedFile made;          // a new page's bytes, written ahead, to be named in order
        std::size_t probedAt = 0;  // when it was probed: pages before this one were written
    };
    std::vector<Slot> slots(n);
    const std::size_t window = window_;
    const std::size_t budget = budget_;
    const std::size_t batch = std::max<std::size_t>(1, window / 2);
    std::atomic<std::size_t> next{0};      // pages taken by the workers
    std::atomic<std::size_t> written{0};   // the pages before it are written
    std::atomic<std::size_t> held{0};      // bytes of pages rendered and not yet written
    std::atomic<std::size_t> failedAt{n};  // the lowest page that failed
    std::atomic<bool> stopping{false};
    std::atomic<unsigned> windowWaiters{0};
    Doorbell gate;                        // rings when waiting workers may go on
    std::atomic<bool> gateClosed{false};  // a worker waits at the gate
    std::atomic<std::size_t> watched{n};  // the page this thread waits for, n when it does not
    Doorbell wakeups;                     // rings for this thread
    std::atomic<unsigned> running{0};
    // Whether the last page written was there already: 1 yes, 0 no, -1 before the first.
    std::atomic<int> compareAhead{-1};
    // A bound on the unnamed files held open keeps the run clear of the limit on open files.
    std::atomic<int> madeAhead{0};
    constexpr int kMadeAheadMax = 64;
    // The buffers of written pages, for the pages a window later. Reusing them keeps the threads
    // off the allocator, whose locks they would otherwise fight over: a page is made on one
    // thread and let go on another. Large ones are let go, as they would hold too much.
    std::vector<std::string> spare(window);
    constexpr std::size_t kKeep = std::size_t{256} << 10;

    auto wakeMain = [&] { wakeups.ring(false); };
    auto mayGo = [&] {
        const std::size_t w = written.load();
        const std::size_t i = next.load();
        return stopping.load() || i >= n || failedAt.load() < i || i <= w ||
               (i - w <= window / 2 && held.load() <= budget);
    };
    auto openGate = [&] { gate.ring(true); };
    // Opened once for the workers that came to wait, not again at every page until they are up.
    auto wakeIfRoom = [&] {
        if (gateClosed.load() && mayGo() && gateClosed.exchange(false)) openGate();
    };
    auto fail = [&](std::size_t i) {
        std::size_t at = failedAt.load();
        while (i < at && !failedAt.compare_exchange_weak(at, i)) {
        }
    };
    auto settle = [&](std::size_t i, std::uint8_t state) {
        slots[i].state.store(state);
        if (watched.load() == i) wakeMain();
    };
    // A stop wakes every thread that sleeps, so that it is seen at once.
    std::stop_callback onStop(stop, [&] {
        stopping.store(true);
        openGate();
        wakeMain();
    });

    auto work = [&](unsigned worker) {
        for (;;) {
            // A page is taken only when the window has room for it, so a waiting worker holds no
            // page and whichever worker is woken can go on. The next page to write is always
            // taken, so writing never waits for the budget.
            std::size_t i = next.load();
            bool taken = false;
            while (i < n && i <= failedAt.load() && !stopping.load()) {
                const std::size_t w = written.load();
                if (i < w + window && (i == w || held.load() <= budget)) {
                    if (next.compare_exchange_weak(i, i + 1)) {
                        taken = true;
                        break;
                    }
                    continue;
                }
                windowWaiters.fetch_add(1);
                gateClosed.store(true);
                const std::uint32_t g = gate.value();
                if (!mayGo()) gate.wait(g);
                windowWaiters.fetch_sub(1);
                i = next.load();
            }
            if (!taken) break;
            Slot& slot = slots[i];
            try {
                // Page i - window is written, so its buffer is free.
                PageOut& out = slot.out;
                out.bytes.swap(spare[i % window]);
                out.bytes.clear();
                render(i, worker, out);
                held.fetch_add(out.bytes.capacity());
                if (!out.path.empty()) {
                    // Any page while the pages turn out to be there already, and before the
                    // first is written a page the sink knows, is looked at here. Others are taken
                    // for new: looking up a name that is not there waits for the folder that the
                    // writing thread adds names to (a site deleted since its record was kept
                    // would make every lookup such a wait).
                    slot.probedAt = written.load();
                    const int ahead = compareAhead.load(std::memory_order_relaxed);
                    if (ahead == 1 || (ahead < 0 && sink.knownPage(out.path))) {
                        slot.probe = sink.probe(out.path, out.bytes);
                    } else {
                        sink.note(out.bytes, slot.probe);
                    }
                    const auto state = slot.probe.state;
                    if ((state == PageProbe::State::Missing || state == PageProbe::State::Unknown) &&
                        madeAhead.load() < kMadeAheadMax) {
                        slot.made = UnnamedFile::withBytes(out.path, out.bytes);
                        if (slot.made.ready()) madeAhead.fetch_add(1);
                    }
                }
            } catch (...) {
                slot.error = std::current_exception();
                fail(i);
                settle(i, Failed);
                continue;
            }
            settle(i, Rendered);
        }
        running.fetch_sub(1);
        wakeMain();
    };

    running = workers_;
    std::vector<std::thread> pool;
    pool.reserve(workers_);
    for (unsigned t = 0; t < workers_; ++t) pool.emplace_back(work, t);
    std::exception_ptr error;
    bool stopped = false;
    // The page last written under each path: a probe made before another page of this run was
    // written to the same path (two categories can share a page name) no longer holds.
    std::unordered_map<std::string_view, std::size_t> lastWritten;
    for (std::size_t d = 0; d < n;) {
        if (stopping.load()) {
            stopped = true;
            break;
        }
        const std::uint8_t st = slots[d].state.load();
        if (st == Rendered) {
            Slot& slot = slots[d];
            const std::size_t bytes = slot.out.bytes.capacity();
            try {
                if (!slot.out.path.empty()) {
                    const auto it = lastWritten.find(slot.out.path);
                    if (it != lastWritten.end() && it->second >= slot.probedAt) {
                        slot.made = UnnamedFile();
                        slot.probe = sink.probe(slot.out.path, slot.out.bytes);
                    }
                    const bool made = slot.made.ready();
                    const bool wrote = sink.commit(slot.out.path, slot.out.bytes, slot.probe, slot.made);
                    if (wrote) lastWritten[slot.out.path] = d;
                    compareAhead.store(wrote ? 0 : 1, std::memory_order_relaxed);
                    slot.made = UnnamedFile();
                    if (made) madeAhead.fetch_sub(1);
                }
                // Written: only the path is needed now.
                if (slot.out.bytes.capacity() <= kKeep) slot.out.bytes.swap(spare[d % window]);
                std::string().swap(slot.out.bytes);
                after(d, slot.out);
                if (progress) progress(d + 1);
            } catch (...) {
                error = std::current_exception();
                fail(d);
                break;
            }
            ++d;
            held.fetch_sub(bytes);
            written.store(d);
            wakeIfRoom();
            continue;
        }
        if (st == Failed) {
            error = slots[d].error;
            break;
        }
        if (running.load() == 0) break;  // only after a failure, which is reported below
        // Caught up: every waiting worker may help, and this thread sleeps until the last page
        // taken of the next half window is made.
        if (windowWaiters.load() != 0) openGate();
        const std::uint32_t seen = wakeups.value();
        std::size_t w = std::min(d + batch, next.load());
        w = w > d ? w - 1 : d;
        while (w > d && slots[w].state.load() != Pending) --w;
        watched.store(w);
        if (slots[w].state.load() == Pending && running.load() != 0 && !stopping.load()) wakeups.wait(seen);
        watched.store(n);
    }
    // This lets every waiting worker see that no page is left (or that the run ends) and end.
    stopping.store(true);
    written.store(n);
    openGate();
    for (auto& th : pool) th.join();
    if (!error && !stopped) {
        const std::size_t f = failedAt.load();
        if (f < n) error = slots[f].error;
    }
    if (error) std::rethrow_exception(error);
    if (stopped) throw RunStopped();
}

}  // namespace pm
