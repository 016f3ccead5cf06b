#pragma once

#include "generator/datenames.h"
#include "generator/template.h"

#include "posts/postrecord.h"

#include "base/datetime.h"
#include "base/fileio.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pm {

struct PostsWorkspace;
struct ProjectSettings;

// How a generation run reports how far it is, from 0 to 100.
using ProgressFn = std::function<void(int percent)>;

// One post of the run: its record and what every page needs of it, worked out once.
struct CachedPost {
    PostRecord record;  // body left empty when it equals the start of `lines` (see rawBody)
    std::string lines;  // the body as lines, each followed by CR LF
    std::string dateString;
    std::string seoName;
    DateTime dateTime;
    std::size_t rawSize = 0;  // the length of the body as stored
    bool rawInLines = false;  // the body as stored is the first rawSize bytes of lines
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

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>{}(v); }
    };

private:
    struct Slot {
        CachedPost post;
        std::string error;
        bool failed = false;
    };
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> byName_;
};

// The title as <!-- %TITLEX% --> shows it (blanks as "%20", quotes as "_"), and as
// <!-- %TITLE10% --> does (its first ten characters without blanks, dots and "&", in ASCII).
void titleXInPlace(std::string& title);
std::string titleX(std::string_view title);
std::string title10(std::string_view title);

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

// One generation run: what it was asked, what it has read and worked out, and where it writes.
class GenerationRun final {
public:
    GenerationRun(PostsWorkspace& ws, ProgressFn progress = {});

    // The whole run, with its opening and closing questions.
    void execute();
    // The run for a given answer to the opening question, without the closing ones.
    void run(bool generateAll);

    // Pieces used by the page generators and by "Generate to file".
    void collectMonthStats();
    std::string genCalendar(const std::string& monthKey, LinkForm form);
    const MonthStats& stats() const { return stats_; }
    void prepare();  // settings-derived values, the date names, the post cache

    PostsWorkspace& ws;
    const ProjectSettings& s;
    bool generateAll = false;
    std::string countText;
    std::optional<std::string> newestMonth;  // of the first published post on the main page

    // Paths: the main folder and the archive folder, each with a trailing separator.
    std::string mainFolder, archiveFolder;
    std::string imgFromMain, imgFromArchive;  // Windows-1250, as the rendered blocks take them
    int publishedCount = 0;
    DateNames names;
    IncludeList includes;
    ReplaceList replaceList;
    PostCache posts;

    // The archive link lists of the last genArchive call, in the character set of the pages.
    std::string shownArchive, completeArchive, allArchivesPath;

    void genArchive(LinkForm form);
    // The value of <!-- %CATEGORY_LIST% -->, in the character set of the pages.
    std::string categoryLinkList(LinkForm form) const;
    std::string categoryLink(std::string_view category, std::string_view folder) const;
    bool isChangedFile(std::string_view path) const;
    void addChangeKey(const std::string& key);
    std::string formatArchiveName(std::string_view monthKey, std::string_view mask) const;

    PostContext makePostContext(const CachedPost& post, PageKind kind) const;
    // The same into an existing context, whose texts keep their buffers.
    void fillPostContext(PostContext& p, const CachedPost& post, PageKind kind) const;
    // The post of an entry of the index, found without a lookup by name.
    const CachedPost& entryPost(std::size_t entryIndex) const;
    std::string renderPost(const std::string& block, const PostContext& p, std::string& previousDate) const;
    // Appends the block of a post on a month or category page.
    void appendArchiveBlock(std::string& page, const PageText& block, const PostContext& p,
                            std::string& previousDate) const;

    // Writes a generated page; a page equal to the file already there is left alone.
    // Returns false when the file already held these bytes. Only the thread of the run writes.
    bool writePage(const std::string& path, std::string_view bytes) const;
    // Renders pages on several threads and writes them; after(i) runs in order for each page
    // written. A failure stops at the lowest failing page: the pages before it are written.
    // render(i, out) fills out; out.bytes comes empty, often with the room of an earlier page, so
    // that filling it into place allocates nothing.
    struct PageOut {
        std::string path;
        std::string bytes;
        std::string note;  // a log line for the page, made with it
    };
    void writePagesInOrder(std::size_t n, const std::function<void(std::size_t, PageOut&)>& render,
                           const std::function<void(std::size_t, PageOut&)>& after, int progressFrom, int progressTo);
    void log(std::string line) const;
    void progress(int percent) const;
    // A text from a post or a setting in the character set of the pages.
    std::string toOutput(std::string_view text) const;

private:
    void mainPage();
    void genArchiveFiles(bool categories);
    void allArchivesPage();
    void genPostPages();
    void writeSendList();

    ProgressFn progress_;
    mutable FileWriter writer_;
    MonthStats stats_;
    // The calendar of a month in a form, made once per run; the text stays where it is.
    const std::string& calendarText(const std::string& monthKey, LinkForm form);
    std::string makeCalendar(const std::string& monthKey, LinkForm form) const;
    std::unordered_map<std::string, std::string> calendarCache_;
    std::shared_mutex calendarMutex_;             // pages of every thread look calendars up; few are made
    std::unordered_set<std::string> changeKeys_;  // lower case
    std::vector<std::size_t> entrySlots_;         // where each entry of the index is kept in posts
    // The category text of pages in the archive folder, for each category of the posts: the
    // same for every post of a category, so made once.
    std::unordered_map<std::string, std::string, PostCache::NameHash, std::equal_to<>> categoryTexts_;
    const std::string& archiveCategoryText(std::string_view category) const;
    std::string imgFromArchiveOut_;  // imgFromArchive in the character set of the pages
    // Texts for the feeds collected on the main page.
    std::string template_, rssTemplate_, txtTemplate_;
};

// "Generate to file": the newest month's calendar in main-page form written to fileGENCAL.
// Returns false, writing nothing, when no post is published.
bool generateCalendarFile(PostsWorkspace& ws);

// The start marker of a content block whose count is 0, which counts as no count attribute.
inline constexpr std::string_view kZeroCountStart = "<!-- %CONTENT_START% count=\"0\" -->";

inline constexpr std::string_view kGenerateQuestion = "Generate all files?";
inline constexpr std::string_view kOpenMainPageQuestion = "Completed.\r\nDo you want see the main page?";

}  // namespace pm
