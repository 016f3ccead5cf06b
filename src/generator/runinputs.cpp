/*
 * Collects what a generation run reads and turns it into the values pages are filled with.
 * gatherRunInputs reads includes and index, prepare copies the settings and parses the posts on
 * several threads, and the month statistics follow; gatherCalendars is a separate step that needs
 * all of this done. After that the const methods lead from a cached post to a PostContext and on
 * to BlockValues, or build the archive and category lists. A post or calendar that fails is
 * remembered and throws only when something asks for it.
 */
#include "generator/runinputs.h"

#include "posts/changekeys.h"
#include "posts/postsworkspace.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>

namespace pm {

// ---- PostCache -------------------------------------------------------------------------------

void PostCache::load(const std::string& dataFolder, const std::vector<std::string>& files, PostDefaults defaults,
                     const std::function<void(CachedPost&)>& finish) {
    // All slots exist before the parallel loop starts, so each worker writes its own slot and the
    // vector never moves under it. Slot i belongs to files[i]; a name listed twice is found at its
    // first slot.
    slots_.clear();
    byName_.clear();
    slots_.resize(files.size());
    byName_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) byName_.emplace(files[i], i);
    // The defaults point into the settings, which do not change during the run.
    parallelFor(files.size(), [&](std::size_t i) {
        Slot& slot = slots_[i];
        try {
            // The folder and the name are joined as they are, so dataFolder must come with its
            // trailing separator.
            const std::string bytes = readTextFile(dataFolder + files[i]);
            // Taken from the raw bytes before parsing, so a change the parser would ignore still
            // changes filesHash().
            slot.bytes = hashPage(bytes);
            CachedPost& post = slot.post;
            post.record = parsePost(files[i], bytes, defaults, false);
            std::string& body = post.record.body;
            if (!body.empty()) post.lines = normalizeCrlf(body);
            post.rawSize = body.size();
            // Usually the stored body is its lines without the last line break: keep one copy.
            post.rawInLines = post.lines.compare(0, body.size(), body) == 0;
            // Swapping with a temporary gives the memory back, which clear() need not do. A body
            // of a, CR LF, b is 4 bytes and equals the first 4 of its lines, so rawSize is enough
            // to recover it; with a bare LF the two differ and both are kept.
            if (post.rawInLines) std::string().swap(body);
            if (finish) finish(post);
        } catch (const Error& e) {
            // The failure stays with this slot and the other files go on loading; at() throws the
            // message later.
            slot.failed = true;
            slot.error = e.what();
        }
    });
}

// Frees the text of one post but keeps its title, names and hash, so pages of neighbouring posts
// can still link to it. rawInLines is cleared because the lines no longer contain the rawSize
// bytes. An unknown name is ignored.
void PostCache::releaseBody(std::string_view fileName) {
    const auto it = byName_.find(fileName);
    if (it == byName_.end()) return;
    CachedPost& post = slots_[it->second].post;
    std::string().swap(post.lines);
    std::string().swap(post.record.body);
    post.rawInLines = false;
}

// One hash over the hashes of all files in slot order, 16 bytes each, so three posts give 48 bytes
// to hash. The same files in another order give another result. A single file that failed to load
// leaves no answer, since its bytes are unknown.
std::optional<PageHash> PostCache::filesHash() const {
    std::string all;
    all.reserve(slots_.size() * sizeof(PageHash));
    for (const Slot& slot : slots_) {
        if (slot.failed) return std::nullopt;
        const PageHash& h = slot.bytes;
        all.append(reinterpret_cast<const char*>(&h.hi), sizeof h.hi);
        all.append(reinterpret_cast<const char*>(&h.lo), sizeof h.lo);
    }
    return hashPage(all);
}

std::size_t PostCache::indexOf(std::string_view fileName) const {
    const auto it = byName_.find(fileName);
    return it == byName_.end() ? std::string::npos : it->second;
}

// Also accepts the npos that indexOf gives for an unknown name: it is beyond every slot and so
// ends in the first error. The name serves only for that message.
const CachedPost& PostCache::at(std::size_t index, std::string_view fileName) const {
    if (index >= slots_.size())
        throw FileError("Cannot open file \"" + std::string(fileName) + "\". No such file or directory");
    const Slot& slot = slots_[index];
    if (slot.failed) throw FileError(slot.error);
    return slot.post;
}

// The counterpart of at() that does not throw: an index out of range, npos included, or a post
// that failed to load gives null.
const CachedPost* PostCache::find(std::size_t index) const noexcept {
    return index < slots_.size() && !slots_[index].failed ? &slots_[index].post : nullptr;
}

const CachedPost& PostCache::get(std::string_view fileName) const { return at(indexOf(fileName), fileName); }

// ---- MonthStats ------------------------------------------------------------------------------

const MonthStats::Record* MonthStats::find(std::string_view monthKey) const {
    const auto it = byMonth.find(std::string(monthKey));
    return it == byMonth.end() ? nullptr : &records[it->second];
}

int MonthStats::count(std::string_view monthKey) const {
    const Record* r = find(monthKey);
    return r == nullptr ? 0 : r->count;
}

// Walks the index backwards, so months and the posts within them are recorded from the end of the
// index to its start. Entries in January, February, February give February first with a count of
// 2, then January with 1. byMonth holds positions, not pointers, because records moves as it
// grows.
MonthStats collectMonthStats(const PostIndex& index) {
    MonthStats stats;
    const auto& entries = index.entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->published) continue;
        const DateTime dt = dateTimeFromUnix(it->unixTime);
        const std::string key = monthKey(it->unixTime);
        auto found = stats.byMonth.find(key);
        if (found == stats.byMonth.end()) {
            found = stats.byMonth.emplace(key, stats.records.size()).first;
            stats.records.push_back(MonthStats::Record{key, 0, {}});
        }
        // Taken only after the possible push_back above, which could leave an earlier reference
        // dangling.
        MonthStats::Record& r = stats.records[found->second];
        ++r.count;
        r.entries.emplace_back(dt.day, it->unixTime);
    }
    return stats;
}

// ---- gathering -------------------------------------------------------------------------------

namespace {

// Everything but the includes, the statistics and the calendars.
void prepare(RunInputs& in, const PostsWorkspace& ws) {
    const ProjectSettings& s = ws.settings;
    // Copied first: the steps below that convert text, build links or load posts read in.s.
    in.s = s;
    // The change keys go through the site writer; a copy here would only hold memory (a run over
    // every post of a large blog has a key for each).
    std::vector<std::string>().swap(in.s.lstCHANGED);
    in.projectName = ws.project.name;
    in.fileVersion = ws.version.fileVersion;
    in.fileDateTime = ws.version.fileDateTime;
    in.home = ws.home;
    in.index = ws.index;
    in.mainFolder = addBackslash(s.pathMAIN);
    in.archiveFolder = in.mainFolder + toNativeSeparators(s.dirPATHARCHIVES);
    const std::string imgFolder = addBackslash(s.pathIMG);
    in.imgFromMain = relativeUrlPath(in.mainFolder, imgFolder);
    // The archive folder needs its trailing separator here, because relativeUrlPath drops the last
    // part of its base as a file name.
    in.imgFromArchive = relativeUrlPath(addBackslash(in.archiveFolder), imgFolder);
    in.imgFromArchiveOut = in.toOutput(in.imgFromArchive);
    in.publishedCount = in.index.publishedCount();
    in.names = DateNames::load(resolveConfFile(s.fileDATUM, s.pathCONF, ws.home));
    in.replaceList = ReplaceList(in.s.lstREPLACE);
    const ProjectSettings& settings = in.s;
    const DateNames& names = in.names;
    // The callback runs on the loading threads for each post that parsed. It reads the date names,
    // so they must be loaded before this call.
    in.posts.load(addBackslash(s.pathDATA), in.index.files(), PostDefaults{settings.edtAUTHOR, settings.edtEMAIL},
                  [&](CachedPost& p) {
                      p.dateTime = dateTimeFromUnix(p.record.unixTime);
                      p.dateString = formatDateMask(p.dateTime, names);
                      p.seoName = postSeoName(p.record.seoId, p.record.title, settings.edtEXTENSION);
                  });
    // entrySlots runs parallel to the index entries, unpublished and failed ones included, because
    // entryPost() looks up both by the same number. Skipping an entry here would shift all later
    // ones to the wrong post.
    in.entrySlots.clear();
    in.categoryTexts.clear();
    for (const auto& e : in.index.entries()) {
        in.entrySlots.push_back(in.posts.indexOf(e.fileName));
        const CachedPost* post = in.posts.find(in.entrySlots.back());
        // Each category is rendered once, with links as seen from inside the archive folder (no
        // prefix).
        if (post != nullptr && !post->record.category.empty() && !in.categoryTexts.contains(post->record.category)) {
            in.categoryTexts.emplace(post->record.category, replaceAll(s.edtCATEGDESC, "%cat_link%",
                                                                       in.categoryLink(post->record.category, "")));
        }
    }
}

// The two forms of a month need separate entries: 2024-03 is kept as 2024-03|m and 2024-03|a.
std::string calendarKey(std::string_view monthKey, LinkForm form) {
    return std::string(monthKey) + (form == LinkForm::Main ? "|m" : "|a");
}

}  // namespace

// Works on the index the workspace already holds, without rereading it. Statistics stay empty, so
// month counts read 0, and calendars are made when asked for.
RunInputs prepareRunInputs(const PostsWorkspace& ws) {
    RunInputs in;
    prepare(in, ws);
    return in;
}

RunInputs gatherRunInputs(PostsWorkspace& ws, bool generateAll) {
    RunInputs in;
    in.generateAll = generateAll;
    const ProjectSettings& s = ws.settings;
    in.includes.load(resolveConfFile(s.fileincludes, s.pathCONF, ws.home), ws.home.exeFolder());
    ws.requireProject();
    // A data folder that is gone or cannot be listed stops the run before anything is written:
    // read as empty, it would replace the whole site with an empty blog.
    readPostIndex(ws, DataFolder::MustExist);
    // Must follow readPostIndex, because prepare copies the workspace's index; the statistics are
    // then counted from that copy.
    prepare(in, ws);
    in.stats = collectMonthStats(in.index);
    return in;
}

void gatherCalendars(RunInputs& in) {
    // Every calendar a page can ask for: one per month of the index in each form. One that fails
    // (a post that cannot be read) fails the page that shows it, not the run before that.
    std::vector<std::pair<std::string, LinkForm>> wanted;
    for (const auto& m : in.index.months()) {
        wanted.emplace_back(m, LinkForm::Main);
        wanted.emplace_back(m, LinkForm::Archive);
    }
    // Sized in advance so that each worker fills only its own element; three months make six
    // calendars. The shared map is filled afterwards on one thread.
    std::vector<RunInputs::Calendar> made(wanted.size());
    parallelFor(wanted.size(), [&](std::size_t i) {
        try {
            made[i].text = makeCalendar(in, wanted[i].first, wanted[i].second);
        } catch (...) {
            made[i].error = std::current_exception();
        }
    });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        in.calendars.emplace(calendarKey(wanted[i].first, wanted[i].second), std::move(made[i]));
    }
}

// ---- what pages read -------------------------------------------------------------------------

const CachedPost& RunInputs::entryPost(std::size_t entryIndex) const {
    // entryIndex must be below the number of index entries; it is not checked. A post that failed
    // to load throws here.
    return posts.at(entrySlots[entryIndex], index.entries()[entryIndex].fileName);
}

std::string RunInputs::toOutput(std::string_view text) const { return convertOutput(text, s.rgCHARSET); }

PostContext RunInputs::makePostContext(const CachedPost& post, PageKind kind) const {
    PostContext p;
    fillPostContext(p, post, kind);
    return p;
}

// Assigns into the strings p already has, so a worker can reuse one context from page to page.
// p.record points into the post, which must outlive it. A post of 5 March 2024, 14:07, gets the
// anchor 051407 and the month key 2024-03.
void RunInputs::fillPostContext(PostContext& p, const CachedPost& post, PageKind kind) const {
    const PostRecord& r = post.record;
    p.record = &r;
    p.unix = std::to_string(r.unixTime);
    const DateTime& dt = post.dateTime;
    p.year = dt.year;
    p.month = dt.month;
    p.day = dt.day;
    p.hour = dt.hour;
    p.minute = dt.minute;
    p.second = dt.second;
    p.day2 = twoDigits(dt.day);
    p.month2 = twoDigits(dt.month);
    p.hour2 = twoDigits(dt.hour);
    p.minute2 = twoDigits(dt.minute);
    p.yearText = std::to_string(dt.year);
    p.dateString.assign(post.dateString);
    p.anchor.assign(p.day2).append(p.hour2).append(p.minute2);
    p.archivePage.assign(p.yearText).append(s.edtSEPARATOR).append(p.month2).append(".").append(s.edtEXTENSION);
    p.seoName.assign(post.seoName);
    p.postPage.assign(p.unix).append("-").append(p.seoName);
    p.body = post.lines;
    // Main pages reach archive pages through the folder prefix; the others get none. blockValues()
    // builds its links on this prefix.
    p.folder.assign(kind == PageKind::Main ? std::string_view(s.dirPATHARCHIVES) : std::string_view());
    p.imgPath.assign(kind == PageKind::Main ? imgFromMain : imgFromArchive);
    p.monthKey.assign(p.yearText).append("-").append(p.month2);
}

// Composed texts are built in t, which the caller owns and can reuse. Treat the result as good
// only while p, its post and t stay unchanged.
BlockValues RunInputs::blockValues(const PostContext& p, PostTexts& t) const {
    const PostRecord& r = *p.record;
    t.date.assign(s.edtDATEFORM);
    replaceAllInPlace(t.date, "%date%", p.dateString);
    t.time.assign(p.hour2).append(":").append(p.minute2);
    t.permalink.assign(p.folder).append(p.archivePage).append("#").append(p.anchor);
    replaceFirstInPlace(t.permalink, "-", s.edtSEPARATOR);
    t.seoPermalink.assign(p.folder).append(p.postPage);
    t.archLink.assign(p.folder).append(p.archivePage);
    t.moreLink.assign(s.dirPATHARCHIVES).append(p.postPage);
    BlockValues v;
    v.date = t.date;
    v.day = p.day2;
    v.month = p.month2;
    v.year = p.yearText;
    v.time = t.time;
    v.permalink = t.permalink;
    v.seoPermalink = t.seoPermalink;
    v.archLink = t.archLink;
    v.anchor = p.anchor;
    v.seoId = p.unix;
    v.title = r.title;
    v.author = r.author;
    v.email = r.email;
    v.keywords = r.keywords.empty() ? std::string_view(s.edtKEYWORDS) : std::string_view(r.keywords);
    v.hasCategory = !r.category.empty();
    if (v.hasCategory) {
        // Without a prefix the text rendered in prepare() fits as it is; with one the link differs
        // and is rendered again.
        if (p.folder.empty()) {
            v.category = archiveCategoryText(r.category, t.categoryScratch);
        } else {
            t.category = replaceAll(s.edtCATEGDESC, "%cat_link%", categoryLink(r.category, p.folder));
            v.category = t.category;
        }
    }
    v.img = p.imgPath;
    v.body = p.body;
    v.postPage = p.postPage;
    v.moreLink = t.moreLink;
    v.dateString = p.dateString;
    return v;
}

std::string RunInputs::categoryLink(std::string_view category, std::string_view folder) const {
    return "<a href=\"" + std::string(folder) + categoryFileName(s, category) + "\">" + std::string(category) + "</a>";
}

std::string RunInputs::categoryLinkList(LinkForm form) const {
    const std::string folder = form == LinkForm::Main ? s.dirPATHARCHIVES : std::string();
    std::string out = "<ul>";
    for (const auto& c : s.lstCATEGORY) {
        out += "<li><a href=\"" + folder + categoryFileName(s, c) + "\">" + c + "</a></li>\r\n";
    }
    out += "</ul>";
    return toOutput(out);
}

// The view points into the shared table or into scratch, so the caller must keep scratch unchanged
// while using it.
std::string_view RunInputs::archiveCategoryText(std::string_view category, std::string& scratch) const {
    const auto it = categoryTexts.find(category);
    if (it != categoryTexts.end()) return it->second;
    scratch = replaceAll(s.edtCATEGDESC, "%cat_link%", categoryLink(category, ""));  // a post read later
    return scratch;
}

ArchiveLists RunInputs::archiveLists(LinkForm form) const {
    const auto& months = index.months();
    const int monthCount = static_cast<int>(months.size());
    const bool limited = !s.chkLISTARCH;
    int n = limited ? toInt(s.edtARCH) : monthCount;
    // Compared before the clamp, after which it would always hold. With 12 months, a limit of 10
    // lists 10 and adds the link to the full archive, a limit of 12 lists all and still adds it,
    // and a limit of 20 lists all without it. A negative limit lists no month, only the link.
    const bool more = n <= monthCount;
    n = std::clamp(n, 0, monthCount);
    const std::string prefix = form == LinkForm::Main ? s.dirPATHARCHIVES : std::string();
    auto item = [&](const std::string& monthKey) {
        // Only the visible text changes its first dash to a slash: a base of 2024-03 is shown as
        // 2024/03 while the link keeps 2024-03.
        const std::string base = monthChangeKey(s, monthKey);
        std::string line =
            "<li><a href=\"" + prefix + base + "." + s.edtEXTENSION + "\">" + replaceFirst(base, "-", "/") + "</a>";
        if (s.chkCOUNTOFPOSTS) line += " " + s.edtZAV1 + std::to_string(stats.count(monthKey)) + s.edtZAV2;
        line += "</li>\r\n";
        return line;
    };
    ArchiveLists lists;
    lists.complete = "<ul>\r\n";
    for (const auto& m : months) lists.complete += item(m);
    lists.complete += "</ul>\r\n";
    lists.shown = "<ul>\r\n";
    for (int i = 0; i < n; ++i) lists.shown += item(months[static_cast<std::size_t>(i)]);
    if (limited && more) {
        lists.shown += "<li><a href=\"" + prefix + s.edtARCHIVEALLNAME + "\">" + s.edtCONTINUE + "</a></li>\r\n";
    }
    lists.shown += "</ul>\r\n";
    convertOutputInPlace(lists.shown, s.rgCHARSET);
    convertOutputInPlace(lists.complete, s.rgCHARSET);
    return lists;
}

// Splits at the first dash: 2024-03 gives year 2024 and month 3. Without a dash the whole key is
// taken as the year and the month is 0.
std::string RunInputs::formatArchiveName(std::string_view monthKey, std::string_view mask) const {
    const auto dash = monthKey.find('-');
    const int year = toIntOr(monthKey.substr(0, dash), 0);
    const int month = dash == std::string_view::npos ? 0 : toIntOr(monthKey.substr(dash + 1), 0);
    return formatArchiveMask(mask, year, month, names);
}

// A calendar not gathered beforehand is made in scratch and not added to the map, so pages on
// several threads can share the map without a lock. The view then lasts only until scratch is used
// again. A stored failure is thrown anew for each page that asks.
std::string_view RunInputs::calendar(const std::string& monthKey, LinkForm form, std::string& scratch) const {
    const auto it = calendars.find(calendarKey(monthKey, form));
    if (it == calendars.end()) {
        scratch = makeCalendar(*this, monthKey, form);
        return scratch;
    }
    if (it->second.error) std::rethrow_exception(it->second.error);
    return it->second.text;
}

}  // namespace pm
