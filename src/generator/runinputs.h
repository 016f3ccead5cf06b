#pragma once

#include "generator/blockbuilder.h"
#include "generator/datenames.h"
#include "generator/pagerecord.h"
#include "generator/template.h"

#include "posts/postindex.h"
#include "posts/postrecord.h"

#include "project/projectsettings.h"

#include "base/apphome.h"
#include "base/datetime.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pm {

struct PostsWorkspace;

// One post of the run: its record and what every page needs of it, worked out once.
struct CachedPost {
    PostRecord record;  // body left empty when it equals the start of `lines` (see rawBody)
    std::string lines;  // the body as lines, each followed by CR LF
    std::string dateString;
    std::string seoName;
    DateTime dateTime;
    std::size_t rawSize = 0;  // the length of the body as stored
    bool rawInLines = false;  // the body as stored is the first rawSize bytes of lines
    // The name of the post's own page, without its folder.
    std::string pageName() const { return std::to_string(record.unixTime) + "-" + seoName; }
    // The body as stored in the file.
    std::string_view rawBody() const noexcept {
        return rawInLines ? std::string_view(lines).substr(0, rawSize) : std::string_view(record.body);
    }
};

// Every post file of the index read once, in parallel, at the start of a run. A file that could
// not be read keeps its error, which is thrown where the run first needs the post.
class PostCache final {
public:
    // finish(post) runs for every post read, on the reading threads.
    void load(const std::string& dataFolder, const std::vector<std::string>& files, PostDefaults defaults,
              const std::function<void(CachedPost&)>& finish = {});
    const CachedPost& get(std::string_view fileName) const;
    // Where a post is kept (npos when it is not), and the post kept there, throwing as get does.
    std::size_t indexOf(std::string_view fileName) const;
    const CachedPost& at(std::size_t index, std::string_view fileName) const;
    // The post kept there, or null when it is not or could not be read.
    const CachedPost* find(std::size_t index) const noexcept;
    // Frees the body of a post no page of the run needs any more; its other fields stay. Posts
    // are released by one thread each, never while another thread reads the same post's body.
    void releaseBody(std::string_view fileName);
    // One hash of the bytes of every post file as read, in the order of the files loaded; nothing
    // when one could not be read.
    std::optional<PageHash> filesHash() const;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>{}(v); }
    };

private:
    struct Slot {
        CachedPost post;
        std::string error;
        PageHash bytes;  // of the file as read
        bool failed = false;
    };
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> byName_;
};

// Which link form a page needs: pages in the main folder link through the archive folder, pages
// in the archive folder use bare file names.
enum class LinkForm { Main, Archive };

// The kind of page a post is rendered for.
enum class PageKind { Main, Archive, PostPage };

// The values a post's placeholders are filled from.
struct PostContext {
    const PostRecord* record = nullptr;
    std::string unix;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string day2, month2, hour2, minute2, yearText;
    std::string dateString;
    std::string anchor;
    std::string archivePage;
    std::string seoName;
    std::string postPage;
    std::string_view body;  // the post body as lines, each followed by CR LF (held by the cache)
    std::string folder;     // link prefix of the page being made
    std::string imgPath;
    std::string monthKey;
};

// Per-month counts and the posts of each day, for the calendar and the archive link counts.
struct MonthStats {
    struct Record {
        std::string monthKey;
        int count = 0;
        std::vector<std::pair<int, std::uint32_t>> entries;  // (day, post time), newest first
    };
    std::vector<Record> records;  // the order they were first met: newest month first
    std::unordered_map<std::string, std::size_t> byMonth;

    const Record* find(std::string_view monthKey) const;
    int count(std::string_view monthKey) const;
};
// Rebuilds the statistics from the published entries, walking from the last.
MonthStats collectMonthStats(const PostIndex& index);

// The archive link lists in one form: the shown list (limited by edtARCH unless every link is
// listed) and the complete list, in the character set of the pages.
struct ArchiveLists {
    std::string shown, complete;
};

// The texts a render of a post is filled from, made from its context; kept by a worker from one
// post to the next.
struct PostTexts {
    std::string date, time, permalink, seoPermalink, archLink, category, moreLink, categoryScratch;
};

// Everything a generation run reads, gathered once before anything is written and never
// changed while pages are made: the settings, the index, the posts, the include files, the date
// names, the month statistics and calendars, and the paths worked out from the settings. It is a
// copy, so the run can go on without the session it came from.
struct RunInputs {
    ProjectSettings s;
    std::string projectName;
    std::string fileVersion, fileDateTime;
    AppHome home;
    bool generateAll = false;
    PostIndex index;

    // Paths: the main folder and the archive folder, each with a trailing separator.
    std::string mainFolder, archiveFolder;
    std::string imgFromMain, imgFromArchive;  // Windows-1250, as the rendered blocks take them
    std::string imgFromArchiveOut;            // imgFromArchive in the character set of the pages
    int publishedCount = 0;
    DateNames names;
    IncludeList includes;
    ReplaceList replaceList{{}};
    // The one part the run lets go of: a post's body once no page needs it any more, to keep the
    // memory of a large blog down (see PostCache::releaseBody).
    mutable PostCache posts;
    MonthStats stats;

    // The post of an entry of the index, found without a lookup by name; throws the post's read
    // error.
    const CachedPost& entryPost(std::size_t entryIndex) const;
    PostContext makePostContext(const CachedPost& post, PageKind kind) const;
    // The same into an existing context, whose texts keep their buffers.
    void fillPostContext(PostContext& p, const CachedPost& post, PageKind kind) const;

    // The values of a post's placeholders on a page of the context's kind (no neighbours, no
    // calendar, no keywords: the post pages add those).
    BlockValues blockValues(const PostContext& p, PostTexts& texts) const;
    BlockSettings blockSettings() const { return BlockSettings{s, &includes, replaceList}; }

    std::string categoryLink(std::string_view category, std::string_view folder) const;
    // The value of <!-- %CATEGORY_LIST% -->, in the character set of the pages.
    std::string categoryLinkList(LinkForm form) const;
    // The category text of a post on a page in the archive folder (Windows-1250).
    std::string_view archiveCategoryText(std::string_view category, std::string& scratch) const;
    ArchiveLists archiveLists(LinkForm form) const;
    std::string formatArchiveName(std::string_view monthKey, std::string_view mask) const;
    // The calendar of a month in a form, made once per run; throws what making it threw (a post
    // of the month that cannot be read). A month the run did not gather is made into scratch.
    std::string_view calendar(const std::string& monthKey, LinkForm form, std::string& scratch) const;
    // A text from a post or a setting in the character set of the pages.
    std::string toOutput(std::string_view text) const;

    // Filled by prepareRunInputs.
    std::vector<std::size_t> entrySlots;  // where each entry of the index is kept in posts
    std::unordered_map<std::string, std::string, PostCache::NameHash, std::equal_to<>> categoryTexts;
    struct Calendar {
        std::string text;
        std::exception_ptr error;
    };
    std::unordered_map<std::string, Calendar> calendars;  // key: month key + "|m" or "|a"
};

// The settings-derived values, the date names and the post cache of the index as it stands, for
// whoever needs to know what a run would make (the site check); no month statistics, no
// includes, no calendars.
RunInputs prepareRunInputs(const PostsWorkspace& ws);

// The first stage of a run: loads the include list, requires an open project, reads the index
// again (a data folder that is gone or cannot be listed stops it) and gathers everything else
// but the calendars. Logs what reading the index logs. Throws where the run stops.
RunInputs gatherRunInputs(PostsWorkspace& ws, bool generateAll);
// Every calendar of the index in both forms, made ahead on several threads for a run that makes
// the month and post pages; without them each calendar is made where a page asks for it.
void gatherCalendars(RunInputs& in);

// The calendar text itself (what RunInputs::calendar keeps).
std::string makeCalendar(const RunInputs& in, const std::string& monthKey, LinkForm form);

}  // namespace pm
