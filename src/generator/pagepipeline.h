#pragma once

#include "base/errors.h"
#include "base/fileio.h"

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace pm {

// A run stopped on request between two pages: every page written is complete, and what was
// queued stays as a failure at the same page leaves it.
class RunStopped final : public Error {
public:
    RunStopped() : Error("Generation stopped: the pages written before it are complete.") {}
};

// One page made by a worker: where it goes, its bytes and a log line that goes with it.
struct PageOut {
    std::string path;  // empty: nothing to write
    std::string bytes;
    std::string note;
};

// What a worker found out about a page before it is written in order.
struct PageProbe {
    enum class State {
        Unknown,  // not looked at: taken for a new page, whose bytes a worker wrote ahead
        Missing,
        Unchanged,
        Differs,
    };
    State state = State::Unknown;
    // Filled by the sink; the pipeline only carries them to commit().
    bool recorded = false;  // the sink's record already says so
    bool hashed = false;    // hashHi and hashLo hold the hash of the page's bytes
    std::uint64_t hashHi = 0, hashLo = 0;
    std::uint64_t size = 0, inode = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
};

// Where the pipeline's pages go. probe() runs on the workers, several at once, and must not
// change anything; commit() runs on the thread that called run(), in page order.
class PageSink {
public:
    virtual PageProbe probe(const std::string& path, std::string_view bytes) const = 0;
    // Whether the page is known to have been there: before the first page of a run is written, a
    // worker probes such a page rather than taking it for new. Any thread.
    virtual bool knownPage(const std::string& path) const = 0;
    // What the sink notes of a page's bytes on the worker that made it, when it does not probe
    // it (a hash, say, which the writing thread then need not make). Any thread.
    virtual void note(std::string_view bytes, PageProbe& probe) const {
        (void)bytes;
        (void)probe;
    }
    // Writes the page unless the probe found it there already; ahead, when ready, holds the bytes
    // written by a worker as an unnamed file. Returns whether the file was written.
    virtual bool commit(const std::string& path, std::string_view bytes, const PageProbe& probe,
                        UnnamedFile& ahead) = 0;

protected:
    ~PageSink() = default;
};

struct PipelineLimits {
    unsigned workers = 0;            // 0: one per core (at most workerCount())
    std::size_t window = 0;          // pages rendered ahead of writing; 0: eight per worker
    std::size_t budget = 32u << 20;  // bytes of rendered pages waiting to be written
};

// Renders pages on several threads and writes them in page order on the calling thread. A
// failure stops at the lowest failing page: the pages before it are written and handed to
// after(), none from it on. A stop requested through the token is checked between pages and
// ends the run the same way, throwing RunStopped.
class PagePipeline final {
public:
    // render(page, worker, out): on worker number worker (below workers()), which may keep
    // buffers in a scratch object of its own between pages. out.bytes comes empty, often with
    // the room of an earlier page.
    using RenderFn = std::function<void(std::size_t page, unsigned worker, PageOut& out)>;
    // after(page, out): in order on the calling thread, once the page is written (or found
    // there already); out.bytes is gone by then.
    using AfterFn = std::function<void(std::size_t page, PageOut& out)>;
    // progress(pagesDone) after each page.
    using ProgressFn = std::function<void(std::size_t pagesDone)>;

    PagePipeline(std::size_t pages, PipelineLimits limits = {});
    unsigned workers() const noexcept { return workers_; }
    void run(PageSink& sink, const RenderFn& render, const AfterFn& after, const ProgressFn& progress = {},
             std::stop_token stop = {});

private:
    std::size_t pages_;
    unsigned workers_;
    std::size_t window_;
    std::size_t budget_;
};

}  // namespace pm
