#pragma once

// The page kinds of a run, each written by a function of its own from the run's inputs through
// the site writer, in the order writeSite calls them.

#include "generator/runinputs.h"
#include "generator/sitewriter.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// What the main page leaves for the pages after it.
struct MainPageFacts {
    std::string countText;                   // ' count="N"' of the main template's start marker
    std::optional<std::string> newestMonth;  // of the first published post on the main page
};

// The main page with the feeds and the text export (one pass over the newest posts); it
// empties the queue and queues their five paths.
MainPageFacts writeMainPage(const RunInputs& in, SiteWriter& out);
// The month pages and the category pages (monthpages.cpp, categorypages.cpp).
void writeMonthPages(const RunInputs& in, const std::string& countText, SiteWriter& out);
void writeCategoryPages(const RunInputs& in, const std::string& countText, SiteWriter& out);
void writeAllArchivesPage(const RunInputs& in, const std::optional<std::string>& newestMonth, SiteWriter& out);
// One page per changed published post, then the two lists and the compressor page.
void writePostPages(const RunInputs& in, SiteWriter& out);
// send_ftp.txt in the conf folder: the bare names of the queue.
void writeSendList(const RunInputs& in, SiteWriter& out);

// Whether a month or category page or a post file is to be queued in a run that does not
// regenerate everything: its key is a change key and the path is not queued yet.
bool isChangedFile(const RunInputs& in, const SiteWriter& out, std::string_view path);

// The start marker of a content block whose count is 0, which counts as no count attribute.
inline constexpr std::string_view kZeroCountStart = "<!-- %CONTENT_START% count=\"0\" -->";

// ---- pieces shared by the page kinds ----

// The pages of the archive folder that list posts: a month's or a category's, newest first.
struct PostGroup {
    std::string name;                            // month key or category
    std::vector<const PostIndex::Entry*> posts;  // published only
};
enum class GroupKind { Months, Categories };
// Loads and cuts the kind's template, fills its head and tail, then writes a page for each group
// that makeGroups gives (called once the template is known to be good).
void writeGroupPages(const RunInputs& in, const std::string& countText, SiteWriter& out, GroupKind kind,
                     const std::function<std::vector<PostGroup>()>& makeGroups);

// The items of the plain and the formatted post list, oldest first.
struct PostListItems {
    std::vector<std::string> plain, formatted;
};
void writePostLists(const RunInputs& in, SiteWriter& out, const PostListItems& items);
// The compressor entries of the newest published posts (published: entry indexes, oldest first),
// newest first, and the page made of them.
std::vector<std::string> compressorEntries(const RunInputs& in, const std::vector<std::size_t>& published, int count,
                                           int perex);
void writeCompressorPage(const RunInputs& in, SiteWriter& out, const std::vector<std::string>& entries);

// The feed entries and the text export items of the main page's posts, newest first.
class FeedCollector final {
public:
    explicit FeedCollector(const RunInputs& in);
    void add(const RunInputs& in, const PostContext& p);
    // The RSS (and full RSS) and Atom feeds, when an RSS template is set.
    void writeFeeds(const RunInputs& in, SiteWriter& out) const;
    // The filled text export template, when one is set (written after the main page).
    std::string textExport(const RunInputs& in);
    bool rss() const noexcept { return rss_; }
    bool text() const noexcept { return txt_; }

private:
    bool rss_, txt_;
    std::string rssTemplate_, txtTemplate_;
    std::string imgUrl_, mainUrl_;
    std::optional<int> lengthPost_;  // converted where the first feed entry needs it
    std::string rssItems_, fullRssItems_, rdfItems_, rdfList_, fullRdfItems_, atomEntries_, txtItems_, lastAuthor_;
};

}  // namespace pm
