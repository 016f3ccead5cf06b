#pragma once

#include "generator/runinputs.h"
#include "generator/sitewriter.h"

#include "project/uploadlist.h"

#include <exception>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct PostsWorkspace;

// How a caller steers a generation run and hears from it. The callbacks run on the thread that
// writes the site.
struct RunControl {
    ProgressFn progress;
    LogFn log;  // none: the session's log
    std::stop_token stop;
};

// One generation run in its three stages: gathered from the session on its thread, written
// from the copy it gathered (anywhere, asking nothing), and finished on the session's thread
// again. The run's questions ("Generate all files?" before, kOpenMainPageQuestion after) are
// the caller's.
class SiteRun final {
public:
    // Loads the include list, requires an open project, reads the post index again and gathers
    // what the pages need. Throws where the run stops; nothing is written then.
    SiteRun(PostsWorkspace& ws, bool generateAll);

    // Every page of the site, the send list and the page record. Touches no session. Throws
    // what stops the run (RunStopped after a stop asked for through control.stop): the pages
    // written before stay, complete.
    void write(const RunControl& control);

    // The queue of generated files and the change keys into the session, as far as the run got
    // (a run that stopped leaves them as a failure at that page does); after a run that went
    // through, the post index read again and the run stamp renewed (an open preview reloads).
    void finish(PostsWorkspace& ws);

    const RunInputs& inputs() const noexcept { return in_; }
    // The month, category and post pages the run took as in place without making them, its
    // inputs being those of the last run over every page, whose pages were all still on disk.
    std::size_t pagesSkipped() const noexcept { return pagesSkipped_; }

private:
    RunInputs in_;
    FileQueue queue_;
    std::vector<std::string> changeKeys_;
    ProgressFn progress_;
    std::size_t pagesSkipped_ = 0;
    bool written_ = false;
};

// The run for a given answer to "Generate all files?", on the calling thread: gather, write,
// finish (also when writing stops).
void generateSite(PostsWorkspace& ws, bool generateAll, const RunControl& control = {});

// Every page of the site from the inputs, through the writer, in run order.
void writeSite(const RunInputs& in, SiteWriter& out);

// "Generate to file": the newest month's calendar in main-page form written to fileGENCAL.
// Returns false, writing nothing, when no post is published.
bool generateCalendarFile(PostsWorkspace& ws);

inline constexpr std::string_view kGenerateQuestion = "Generate all files?";
inline constexpr std::string_view kOpenMainPageQuestion = "Completed.\r\nDo you want see the main page?";

}  // namespace pm
