#pragma once

#include "generator/generation.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pm {

struct PostsWorkspace;
struct ProjectWorkspace;

enum class Severity { Error, Warning };

// One thing wrong with the generated site, where it shows.
struct SiteProblem {
    Severity severity = Severity::Error;
    std::string file;  // full local path of the page or feed (the main page for the site as a whole)
    int line = 0;      // 1-based; 0 for the file as a whole
    std::string what;
    std::string post;  // the post file it comes from ("1049328060.txt"), when it comes from one
    int postLine = 0;  // the line of that post's text, as the editor shows it; 0 when not known
};

struct SiteCheckResult {
    std::string mainFolder;             // with a trailing separator
    std::vector<SiteProblem> problems;  // by file, then line
    // Pages of the folder that the generator made once and makes no more (renamed or deleted
    // posts, months, categories) and that no page links to; each is also among the problems.
    std::vector<std::string> stalePages;
    std::size_t pages = 0;
    std::size_t feeds = 0;

    std::size_t count(Severity severity) const noexcept;
};

// Checks the site in the main folder as the project would generate it now: every link, picture
// and anchor within the site, every feed, the character set of every page, whether the main
// page shows a post, pages left from earlier runs and files the pages need that no upload list
// sends. Reads the post index again. Writes nothing but the record of what it found on each
// page, in the application home, from which the next check takes the pages that did not change.
// Throws only when no project is open.
SiteCheckResult checkSite(PostsWorkspace& ws, const ProgressFn& progress = {});

// "archiv/2003-04.html:12: error: …", the file relative to the main folder.
std::string problemLine(const SiteCheckResult& result, const SiteProblem& problem);
// "Checked 12 pages and 3 feeds: 2 errors, 1 warning."
std::string checkSummary(const SiteCheckResult& result);

// Deletes the pages from the main folder and queues them for deletion on the server at the next
// send (the queue is kept in the project file until then). A page also waiting for upload
// leaves that queue. Returns the pages deleted; one that could not be deleted is logged and
// stays.
std::vector<std::string> deleteStalePages(ProjectWorkspace& ws, const std::vector<std::string>& pages);

}  // namespace pm
