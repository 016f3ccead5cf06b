#include "generator/sitecheck.h"

#include "generator/charsetcheck.h"
#include "generator/markupscan.h"
#include "generator/preview.h"
#include "generator/sitecheckcache.h"
#include "generator/template.h"

#include "posts/changekeys.h"
#include "posts/postindex.h"
#include "posts/postsworkspace.h"

#include "project/projectworkspace.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace pm {

namespace {

// What a file of the site is to the generator.
enum class Role { Main, Rss, Atom, Page, Month, Category, AllArchives, PostPage, Fragment, Other };

enum class Kind { Html, Fragment, Feed };

struct Output {
    Role role = Role::Other;
    std::size_t entry = 0;  // the post of a post page: its entry in the index
};

std::string_view roleNoun(Role role) {
    switch (role) {
        case Role::PostPage:
            return "post pages";
        case Role::Month:
            return "month pages";
        case Role::Category:
            return "category pages";
        default:
            return "pages";
    }
}

// A problem as one page shows it, before the same problem on other pages joins it.
struct Occurrence {
    std::string key;  // problems of equal key are one; empty: this page's own
    Severity severity = Severity::Error;
    int line = 0;
    std::string what;
    std::string text;  // what a post would hold of it (cp1250), to find its line there
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A reference as the site sees it, the same on every page of a folder.
struct Resolved {
    std::string shown;  // the reference as written (cp1250)
    bool problem = false;
    std::string key;
    Severity severity = Severity::Error;
    std::string what;
    std::string anchor;  // to look for on the target page (UTF-8); empty when none
    bool anchorOnSelf = false;
    std::size_t anchorTarget = kNone;
    std::size_t stale = kNone;  // the stale page it links to
    std::string target;         // the file it leads to, when the site has it
    bool unsent = false;        // that file is sent by no upload list
};

// The references of pages that read them alike (one folder, one character set), by the number
// of their text in the check's TextTable, worked out once for every scanning thread: the pages
// of a folder share most of theirs. A thread looks a reference up without a lock; the first to
// work it out hangs it in.
class RefMap final {
public:
    using Slot = std::atomic<const Resolved*>;
    RefMap() {
        for (auto& s : segments_) s.store(nullptr, std::memory_order_relaxed);
    }
    ~RefMap() {
        for (auto& s : segments_) delete[] s.load(std::memory_order_relaxed);
    }
    RefMap(const RefMap&) = delete;
    RefMap& operator=(const RefMap&) = delete;

    // The reference's place; null for a number beyond the table, which is then worked out anew.
    Slot* slot(std::uint32_t number) {
        const std::size_t top = number / kSegment;
        if (top >= kSegments) return nullptr;
        Slot* segment = segments_[top].load(std::memory_order_acquire);
        if (segment == nullptr) {
            auto* fresh = new Slot[kSegment];
            for (std::size_t i = 0; i < kSegment; ++i) fresh[i].store(nullptr, std::memory_order_relaxed);
            if (segments_[top].compare_exchange_strong(segment, fresh, std::memory_order_acq_rel)) {
                segment = fresh;
            } else {
                delete[] fresh;
            }
        }
        return &segment[number % kSegment];
    }

private:
    static constexpr std::size_t kSegment = 4096, kSegments = 16384;
    std::array<std::atomic<Slot*>, kSegments> segments_;
};

// Every RefMap of the check, by folder, character set and kind of reference.
class RefMaps final {
public:
    RefMap& of(const std::string& key) {
        const std::lock_guard lock(mutex_);
        auto& map = maps_[key];
        if (!map) map = std::make_unique<RefMap>();
        return *map;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<RefMap>> maps_;
};
// What a scanning thread keeps: the references it has worked out, the numbers of the texts it
// has met, and room for the page being read.
struct RefCache final : RefNumbering {
    explicit RefCache(TextTable& t) : texts(t) {}
    // The text's number in the table, known to this thread without a lock after the first time.
    std::uint32_t number(std::string_view raw) override {
        if (const auto it = numbers.find(raw); it != numbers.end()) return it->second;
        const TextTable::Entry e = texts.intern(raw);
        numbers.emplace(e.text, e.id);
        return e.id;
    }
    TextTable& texts;
    std::unordered_map<std::string, RefMap*> maps;                // those of RefMaps this thread has used
    std::deque<Resolved> resolved;                                // what this thread worked out; stays put
    std::unordered_map<std::string_view, std::uint32_t> numbers;  // the texts lie in the table
    std::vector<std::uint32_t> onPage;  // by number and kind: the last page that had the reference
    std::uint32_t pageSerial = 0;
    std::string key;
    PageMarkup markup;
    ReadBuffer bytes;
    std::string encoded;
    PageFacts facts;
};

struct AnchorRef {
    std::size_t target = 0;
    const Resolved* ref = nullptr;
    int line = 0;
};

struct SitePage {
    std::string rel;   // within the main folder, "/"-separated
    std::string path;  // full local path
    Kind kind = Kind::Html;
    Output output;
    // Filled by the scan.
    std::vector<std::string> ids;  // UTF-8, sorted
    std::vector<Occurrence> found;
    std::vector<AnchorRef> anchors;
    std::vector<std::size_t> linkedStale;
    std::optional<CachedPage> kept;      // what the next check may reuse of it, when read anew
    const CachedPage* reused = nullptr;  // or the last check's record of it, when unchanged
};

// A reference resolved against the site.
struct Target {
    enum class Where { Elsewhere, Site, ThisPage } where = Where::Elsewhere;
    std::string rel;  // within the main folder; ends with "/" for a folder ("" the folder itself)
    std::string anchor;
};

std::string lowerExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : lowerAscii(name.substr(dot + 1));
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Percent escapes to their bytes; a "%" not followed by two hex digits stays.
std::string percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hexDigitValue(s[i + 1]);
            const int lo = hexDigitValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// noun is plural ("post pages"); one more is "1 more post page".
std::string withCount(std::string what, std::size_t more, std::string_view noun) {
    if (more == 0) return what;
    if (more == 1 && !noun.empty() && noun.back() == 's') noun.remove_suffix(1);
    what += " (and on " + std::to_string(more) + " more " + std::string(noun) + ")";
    return what;
}

class SiteChecker {
public:
    SiteChecker(PostsWorkspace& ws, const ProgressFn& progress) : ws_(ws), s_(ws.settings), progress_(progress) {}

    SiteCheckResult check() {
        ws_.requireProject();
        ws_.log.append("Checking site...");
        if (s_.pathMAIN.empty()) throw UserError("The main folder is not set: there is no site to check.");
        if (!folderExists(s_.pathMAIN)) {
            throw UserError("The main folder \"" + s_.pathMAIN + "\" does not exist: generate the site first.");
        }
        // Listing the folder needs nothing of the posts: it goes on while they are read.
        std::exception_ptr walkError;
        std::jthread walker([this, &walkError, folder = addBackslash(s_.pathMAIN)] {
            try {
                walkFolder(folder);
            } catch (...) {
                walkError = std::current_exception();
            }
        });
        readPostIndex(ws_);
        run_ = prepareRunInputs(ws_);
        result_.mainFolder = run_.mainFolder;
        archiveRel_ = s_.dirPATHARCHIVES;
        if (!archiveRel_.empty() && archiveRel_.back() != '/') archiveRel_ += '/';
        parseMainUri();
        report(3);
        listOutputs();
        walker.join();
        if (walkError) std::rethrow_exception(walkError);
        imgFolder_ = folderInSite(s_.pathIMG);
        fragmentCharset_ = std::string(charsetName(s_.rgCHARSET));
        confFolder_ = folderInSite(s_.pathCONF);
        report(8);
        pageExtension_ = lowerAscii(s_.edtEXTENSION);
        choosePages();
        checkMainPage();
        scanPages();
        checkAnchors();
        report(95);
        collect();
        if (saver_.joinable()) saver_.join();
        release();
        report(100);
        ws_.log.append(checkSummary(result_));
        return std::move(result_);
    }

private:
    void report(int percent) const {
        if (progress_) progress_(percent);
    }

    // Frees what the check built on every core: on one thread, freeing the pages, the
    // references and the posts of a large site takes longer than all that comes after the scan.
    void release() {
        constexpr std::size_t kBlocks = 32;
        const std::size_t n = pages_.size(), caches = caches_.size();
        parallelFor(kBlocks + caches + 2, [&](std::size_t b) {
            if (b < kBlocks) {
                for (std::size_t i = n * b / kBlocks; i < n * (b + 1) / kBlocks; ++i) pages_[i] = SitePage{};
            } else if (b < kBlocks + caches) {
                caches_[b - kBlocks].reset();
            } else if (b == kBlocks + caches) {
                run_ = RunInputs{};
            } else {
                files_ = {};
                folders_ = {};
                lowerFiles_ = {};
                outputs_ = {};
                pageIndex_ = {};
            }
        });
    }

    std::string fullPath(std::string_view rel) const { return run_.mainFolder + toNativeSeparators(rel); }

    // ---- what the site is ---------------------------------------------------------------------

    void parseMainUri() {
        std::string_view uri = s_.edtMAINURI;
        const std::size_t scheme = uri.find("://");
        if (scheme == std::string_view::npos) return;
        uri.remove_prefix(scheme + 3);
        const std::size_t slash = uri.find('/');
        uriHost_ = lowerAscii(uri.substr(0, slash));
        uriPath_ = slash == std::string_view::npos ? "/" : std::string(uri.substr(slash));
        if (uriPath_.back() != '/') uriPath_ += '/';
    }

    void addOutput(const std::string& rel, Role role, std::size_t entry = 0) {
        outputs_.insert_or_assign(rel, Output{role, entry});
    }

    // Every file a generation run would write now, from the settings and the post index.
    void listOutputs() {
        addOutput(s_.edtMAINHTML, Role::Main);
        if (!s_.edtRSSTEMPLATE.empty()) {
            addOutput(s_.edtRSSFILE, Role::Rss);
            if (s_.chkFULLRSS) addOutput("full_" + s_.edtRSSFILE, Role::Rss);
            if (!s_.edtATOMTEMPLATE.empty()) addOutput("atom.xml", Role::Atom);
        }
        if (!s_.edtTXTTEMPLATE.empty()) addOutput(s_.edtTXTFILE, Role::Page);
        for (const auto& m : ws_.index.months()) {
            addOutput(archiveRel_ + monthChangeKey(s_, m) + "." + s_.edtEXTENSION, Role::Month);
        }
        addOutput(archiveRel_ + s_.edtARCHIVEALLNAME, Role::AllArchives);
        const auto& entries = ws_.index.entries();
        // The names of each post's pages, worked out on every core; taken in the order of the index.
        struct Names {
            std::string error;
            std::optional<std::string> category, postPage;
            bool failed = false;
        };
        std::vector<Names> names(entries.size());
        parallelFor(entries.size(), [&](std::size_t i) {
            Names& n = names[i];
            const CachedPost* post = nullptr;
            try {
                post = &run_.entryPost(i);
            } catch (const Error& e) {
                n.failed = true;
                n.error = e.what();
                return;
            }
            if (s_.chkUSECATEGORY && !post->record.category.empty()) {
                n.category = archiveRel_ + categoryFileName(s_, post->record.category);
            }
            if (s_.chkSEO && entries[i].published) {
                n.postPage = archiveRel_ + run_.makePostContext(*post, PageKind::PostPage).postPage;
            }
        });
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Names& n = names[i];
            if (n.failed) {
                addProblem(Severity::Error, addBackslash(s_.pathDATA) + entries[i].fileName, 0, std::move(n.error),
                           entries[i].fileName);
                continue;
            }
            if (n.category) addOutput(*n.category, Role::Category);
            if (n.postPage) addOutput(*n.postPage, Role::PostPage, i);
        }
        if (s_.chkSEO) {
            addOutput(s_.edtLIST, Role::Fragment);
            if (!s_.fileLIST.empty()) addOutput(s_.edtLISTINC, Role::Fragment);
            if (!s_.fileCOMP.empty()) addOutput(s_.edtCOMPFILENAME, Role::Page);
        }
    }

    void walkFolder(const std::string& mainFolder) {
        namespace fs = std::filesystem;
        const fs::path root = toFsPath(mainFolder);
        std::error_code ec;
        if (!fs::is_directory(root, ec)) return;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            const std::string rel = fromFsPath(it->path().lexically_relative(root).generic_string());
            std::error_code e2;
            if (it->is_directory(e2)) {
                folders_.insert(rel);
            } else if (it->is_regular_file(e2)) {
                lowerFiles_.emplace(lowerAscii(rel), rel);
                files_.insert(rel);
            }
        }
    }

    // The folder a file lies in, as the site names it: "" for the main folder.
    static std::string_view folderOf(std::string_view rel) {
        const std::size_t slash = rel.rfind('/');
        return slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash + 1);
    }

    bool pageExtension(std::string_view name) const {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos) return pageExtension_.empty();
        const std::string_view ext = name.substr(dot + 1);
        return iequals(ext, "html") || iequals(ext, "htm") || iequals(ext, pageExtension_);
    }

    // A name the generator gives to post, month and category pages.
    bool generatorName(std::string_view name) const {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos) return false;
        const std::string_view stem = name.substr(0, dot);
        const std::size_t dash = stem.find('-');
        if (dash != std::string_view::npos && dash >= 6 && allDigits(stem.substr(0, dash)) && dash + 1 < stem.size()) {
            return true;  // a post page: its time stamp, "-" and its SEO name
        }
        for (const std::string_view sep : {std::string_view(s_.edtSEPARATOR), std::string_view("-")}) {
            if (stem.size() == 6 + sep.size() && allDigits(stem.substr(0, 4)) && stem.substr(4, sep.size()) == sep &&
                allDigits(stem.substr(4 + sep.size()))) {
                return true;
            }
        }
        if (stem.size() > 6 && stem.substr(0, 6) == "categ-") return true;
        if (stem.size() > 5 && stem.substr(0, 5) == "categ") {
            std::string_view n = stem.substr(5);
            if (n.front() == '-') n.remove_prefix(1);
            return allDigits(n);
        }
        return false;
    }

    void choosePages() {
        const std::string preview(baseName(previewFilePath(s_)));
        std::vector<std::string> rels;
        for (const auto& rel : files_) {
            const std::string_view folder = folderOf(rel);
            const auto out = outputs_.find(rel);
            if (out != outputs_.end()) {
                rels.push_back(rel);
                continue;
            }
            if (folder != "" && folder != archiveRel_) continue;
            const std::string_view name = baseName(rel);
            if (!pageExtension(name) || name == preview) continue;
            if (generatorName(name)) {
                staleIndex_.emplace(rel, stale_.size());
                stale_.push_back(rel);
                continue;
            }
            rels.push_back(rel);
        }
        std::sort(rels.begin(), rels.end());
        // The main page first: a problem of every page is then shown where users look first.
        if (const auto main = std::find(rels.begin(), rels.end(), s_.edtMAINHTML); main != rels.end()) {
            std::rotate(rels.begin(), main, main + 1);
        }
        std::sort(stale_.begin(), stale_.end());
        for (std::size_t i = 0; i < stale_.size(); ++i) staleIndex_[stale_[i]] = i;
        pages_.reserve(rels.size());
        pageIndex_.reserve(rels.size());
        for (auto& rel : rels) {
            SitePage p;
            p.path = fullPath(rel);
            if (const auto out = outputs_.find(rel); out != outputs_.end()) {
                p.output = out->second;
            }
            p.kind = p.output.role == Role::Rss || p.output.role == Role::Atom          ? Kind::Feed
                     : p.output.role == Role::Fragment || !pageExtension(baseName(rel)) ? Kind::Fragment
                                                                                        : Kind::Html;
            p.rel = std::move(rel);
            pageIndex_.emplace(p.rel, pages_.size());
            pages_.push_back(std::move(p));
        }
        for (const auto& p : pages_) (p.kind == Kind::Feed ? result_.feeds : result_.pages)++;
    }

    // ---- the main page ------------------------------------------------------------------------

    void checkMainPage() {
        const std::string mainPage = fullPath(s_.edtMAINHTML);
        int count = 0;
        try {
            const ContentBlock cb = splitContentBlock(
                readFile(requireTemplate(s_.fileTEMPLATE, "the main page (Template for Main Page)")), s_.fileTEMPLATE);
            count = cb.count != 0 ? cb.count : toInt(s_.edtCOUNT);
        } catch (const Error& e) {
            addProblem(Severity::Error, mainPage, 0, "the main page cannot be made: " + std::string(e.what()));
            return;
        }
        count &= 0xFF;  // as the generator holds it
        const auto& entries = ws_.index.entries();
        const int places = count;
        count = std::min<int>(count, static_cast<int>(entries.size()));
        int shown = 0, drafts = 0;
        std::string newestDraft;
        for (int visit = 0; visit < count; ++visit) {
            const auto& e = entries[entries.size() - 1 - static_cast<std::size_t>(visit)];
            if (e.published) {
                ++shown;
            } else if (drafts++ == 0) {
                newestDraft = e.fileName;
            }
        }
        const std::string n = std::to_string(places);
        if (shown == 0) {
            std::string what = "the main page shows no post: ";
            if (ws_.index.publishedCount() == 0) {
                what += "no post is published";
            } else if (places == 0) {
                what += "its number of posts is 0";
            } else {
                what += "its " + n + " places go to the " + std::to_string(drafts) +
                        " newest posts, which are unpublished (publish or delete them, or show more posts)";
            }
            addProblem(Severity::Error, mainPage, 0, what, newestDraft);
        } else if (drafts > 0 && shown < std::min(places, ws_.index.publishedCount())) {
            addProblem(Severity::Warning, mainPage, 0,
                       std::to_string(drafts) + " unpublished post" + (drafts == 1 ? " uses" : "s use") + " up " +
                           std::to_string(drafts) + " of the main page's " + n + " places: it shows " +
                           std::to_string(shown) + " post" + (shown == 1 ? "" : "s"),
                       newestDraft);
        }
        if (uriHost_.empty() && (!s_.edtRSSTEMPLATE.empty() || s_.chkSEO)) {
            addProblem(Severity::Warning, mainPage, 0,
                       "the site's address (main URI) is not set: the feeds and the lists link nowhere");
        }
    }

    // ---- references ---------------------------------------------------------------------------

    // Where a reference of a page leads. dir is the folder of the page (or of its <base>), as the
    // site names it.
    Target resolve(std::string_view utf8, std::string_view dir) const {
        Target t;
        std::string_view r = trim(utf8);
        std::string_view path;
        bool fromRoot = false;
        if (r.empty()) {
            t.where = Target::Where::ThisPage;
            return t;
        }
        const std::size_t colon = r.find(':');
        const std::size_t firstSpecial = r.find_first_of("/?#");
        if (colon != std::string_view::npos && colon > 0 &&
            (firstSpecial == std::string_view::npos || colon < firstSpecial)) {
            const std::string scheme = lowerAscii(r.substr(0, colon));
            if (scheme != "http" && scheme != "https") return t;  // mailto:, javascript:, data: …
            r.remove_prefix(colon + 1);
            if (r.substr(0, 2) != "//") return t;
        }
        if (r.substr(0, 2) == "//") {
            r.remove_prefix(2);
            const std::size_t slash = r.find_first_of("/?#");
            const std::string host = lowerAscii(r.substr(0, slash));
            if (uriHost_.empty() || host != uriHost_) return t;
            r = slash == std::string_view::npos ? std::string_view("/") : r.substr(slash);
            if (r.front() != '/') return t;
        }
        if (r.front() == '/') {
            // Within the site only when below the folder of its address.
            const std::string_view prefix = uriHost_.empty() ? std::string_view("/") : std::string_view(uriPath_);
            const std::string_view bare = prefix.substr(0, prefix.size() - 1);
            if (r.substr(0, prefix.size()) == prefix) {
                r.remove_prefix(prefix.size());
            } else if (r == bare || (r.size() > bare.size() && r.substr(0, bare.size()) == bare &&
                                     (r[bare.size()] == '?' || r[bare.size()] == '#'))) {
                r.remove_prefix(bare.size());
            } else {
                return t;
            }
            fromRoot = true;
        }
        const std::size_t hash = r.find('#');
        std::string_view beforeHash = r.substr(0, hash);
        if (hash != std::string_view::npos) t.anchor = percentDecoded(r.substr(hash + 1));
        path = beforeHash.substr(0, beforeHash.find('?'));
        if (path.empty() && !fromRoot) {
            t.where = Target::Where::ThisPage;
            return t;
        }
        // The segments of the folder and the path, with "." and ".." worked out.
        std::vector<std::string> parts;
        const auto push = [&](std::string_view text, bool last) {
            std::size_t start = 0;
            while (start <= text.size()) {
                const std::size_t end = std::min(text.find('/', start), text.size());
                const std::string_view seg = text.substr(start, end - start);
                const bool final = last && end == text.size();
                if (seg == "..") {
                    if (parts.empty()) return false;
                    parts.pop_back();
                    if (final) parts.emplace_back();
                } else if (seg == "." || (seg.empty() && !final)) {
                    if (final) parts.emplace_back();
                } else {
                    parts.emplace_back(seg);
                }
                start = end + 1;
            }
            return true;
        };
        if (!fromRoot && !dir.empty()) push(dir.substr(0, dir.size() - 1), false);
        if (!push(codepage::fromUtf8(percentDecoded(path)), true)) return t;  // above the main folder
        t.where = Target::Where::Site;
        // A last part that is empty makes the name end with "/": a folder.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) t.rel += '/';
            t.rel += parts[i];
        }
        return t;
    }

    // The index page of a folder of the site, or nothing.
    std::optional<std::string> indexOf(const std::string& folder) const {
        for (const std::string& name : {s_.edtMAINHTML, std::string("index.html"), std::string("index.htm")}) {
            if (files_.contains(folder + name) || outputs_.contains(folder + name)) return folder + name;
        }
        return std::nullopt;
    }

    // The folder of a setting as the site names it ("img/"), when it lies in the main folder.
    std::optional<std::string> folderInSite(const std::string& setting) const {
        namespace fs = std::filesystem;
        if (setting.empty()) return std::nullopt;
        std::error_code ec;
        const fs::path main = fs::weakly_canonical(toFsPath(run_.mainFolder), ec);
        if (ec) return std::nullopt;
        const fs::path folder = fs::weakly_canonical(toFsPath(setting), ec);
        if (ec) return std::nullopt;
        const fs::path rel = folder.lexically_relative(main);
        if (rel.empty()) return std::nullopt;
        std::string text = fromFsPath(rel.generic_string());
        if (text == ".") return std::string();
        if (text.rfind("..", 0) == 0) return std::nullopt;
        if (text.back() != '/') text += '/';
        return text;
    }

    bool sentByAList(const std::string& rel) const {
        if (outputs_.contains(rel)) return true;
        // The image list sends the files of the image folder, the conf list those of the conf
        // folder: both by bare name, so files of their subfolders go nowhere.
        const std::string_view folder = folderOf(rel);
        return (imgFolder_ && folder == *imgFolder_) || (confFolder_ && folder == *confFolder_);
    }

    static bool isScript(std::string_view rel) {
        const std::string ext = lowerExtension(baseName(rel));
        return ext == "php" || ext == "cgi" || ext == "pl" || ext == "asp" || ext == "aspx" || ext == "jsp";
    }

    RefMap& refMap(RefCache& cache, std::string_view dir, bool image, Charset cs) {
        std::string& key = cache.key;
        key.assign(dir).push_back('\x01');
        key.push_back(static_cast<char>('0' + static_cast<int>(cs)));
        key.push_back(image ? 'i' : 'l');
        RefMap*& map = cache.maps[key];
        if (map == nullptr) map = &refMaps_.of(key);
        return *map;
    }

    const Resolved& resolved(RefMap& map, RefCache& cache, std::string_view dir, std::uint32_t text, bool image,
                             Charset cs) const {
        RefMap::Slot* slot = map.slot(text);
        if (slot != nullptr) {
            if (const Resolved* r = slot->load(std::memory_order_acquire)) return *r;
        }
        const Resolved& mine = cache.resolved.emplace_back(resolveRef(dir, texts_.text(text), image, cs));
        const Resolved* first = nullptr;
        if (slot == nullptr || slot->compare_exchange_strong(first, &mine, std::memory_order_acq_rel)) return mine;
        cache.resolved.pop_back();  // another thread was quicker, with the same result
        return *first;
    }

    Resolved resolveRef(std::string_view dir, std::string_view raw, bool image, Charset cs) const {
        Resolved r;
        // A reference in plain ASCII is the same text in every set.
        const bool ascii =
            std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const std::string utf8 = ascii ? std::string(raw) : decodeToUtf8(raw, cs);
        const Target t = resolve(utf8, dir);
        if (t.where == Target::Where::Elsewhere) return r;
        r.shown = ascii ? utf8 : codepage::fromUtf8(utf8);
        const auto problem = [&](std::string key, Severity sev, std::string what) {
            r.problem = true;
            r.key = std::move(key);
            r.severity = sev;
            r.what = std::move(what);
        };
        const auto anchorAt = [&](const std::string* rel) {
            if (t.anchor.empty() || t.anchor == "top") return;
            if (rel == nullptr) {
                r.anchorOnSelf = true;
            } else {
                const auto target = pageIndex_.find(*rel);
                if (target == pageIndex_.end() || pages_[target->second].kind == Kind::Feed) return;
                r.anchorTarget = target->second;
            }
            r.anchor = t.anchor;
        };
        if (t.where == Target::Where::ThisPage) {
            anchorAt(nullptr);
            return r;
        }
        std::string rel = t.rel;
        if (rel.empty() || rel.back() == '/' || folders_.contains(rel)) {
            if (!rel.empty() && rel.back() != '/') rel += '/';
            if (!rel.empty() && !folders_.contains(rel.substr(0, rel.size() - 1))) {
                problem("missing:" + rel, Severity::Error, "broken link: \"" + r.shown + "\" is not in the site");
                return r;
            }
            const auto index = indexOf(rel);
            if (!index) {
                problem("noindex:" + rel, Severity::Error,
                        "broken link: the folder \"" + r.shown + "\" has no " + s_.edtMAINHTML);
                return r;
            }
            rel = *index;
        }
        if (!files_.contains(rel)) {
            if (outputs_.contains(rel)) return r;  // not generated: reported once, as such
            if (isScript(rel)) {
                problem("script:" + rel, Severity::Warning,
                        "link to \"" + r.shown + "\", which is not in the site: a script of the server?");
                return r;
            }
            std::string what = image ? "missing picture: \"" : "broken link: \"";
            what += r.shown + "\" is not in the site";
            if (const auto other = lowerFiles_.find(lowerAscii(rel)); other != lowerFiles_.end()) {
                what += " (it has \"" + other->second + "\": the letter case differs)";
            }
            problem("missing:" + rel, Severity::Error, std::move(what));
            return r;
        }
        if (const auto st = staleIndex_.find(rel); st != staleIndex_.end()) r.stale = st->second;
        r.target = rel;
        if (!sentByAList(rel)) {
            r.unsent = true;
            problem("unsent:" + rel, Severity::Warning,
                    "\"" + rel + "\" is needed here, but no upload list sends it: upload it by hand");
        }
        anchorAt(&rel);
        return r;
    }

    // What one page makes of a reference (each reference of a page comes once).
    void applyRef(SitePage& page, std::size_t pageIndex, const Resolved& r, int line) const {
        if (!r.problem && r.anchor.empty() && r.stale == kNone) return;
        if (r.stale != kNone) page.linkedStale.push_back(r.stale);
        // A page that links to itself needs no other file.
        if (r.problem && !(r.unsent && r.target == page.rel)) {
            page.found.push_back(Occurrence{r.key, r.severity, line, r.what, r.shown});
        }
        if (!r.anchor.empty()) page.anchors.push_back(AnchorRef{r.anchorOnSelf ? pageIndex : r.anchorTarget, &r, line});
    }

    void checkRefs(SitePage& page, std::size_t pageIndex, std::string_view dir, const std::vector<PageRef>& refs,
                   Charset cs, RefCache& cache) {
        RefMap& links = refMap(cache, dir, false, cs);
        RefMap& images = refMap(cache, dir, true, cs);
        for (const auto& ref : refs) {
            applyRef(page, pageIndex, resolved(ref.image ? images : links, cache, dir, ref.text, ref.image, cs),
                     static_cast<int>(ref.line));
        }
    }

    // The references of a page or feed as numbered texts, each once.
    void numberRefs(const MarkupTexts& m, RefCache& cache, std::vector<PageRef>& out) {
        out.clear();
        const std::uint32_t serial = ++cache.pageSerial;
        for (const auto& ref : m.refs) {
            // A reference of a shared piece comes numbered.
            const std::uint32_t id = ref.number != kUnnumbered ? ref.number : cache.number(m.raw(ref));
            const std::size_t mark = std::size_t{id} * 2 + (ref.image ? 1 : 0);
            if (mark >= cache.onPage.size()) cache.onPage.resize(std::max(mark + 1, cache.onPage.size() * 2), 0);
            if (cache.onPage[mark] == serial) continue;
            cache.onPage[mark] = serial;
            out.push_back(PageRef{id, static_cast<std::uint32_t>(ref.line), ref.image});
        }
    }

    // ---- scanning -----------------------------------------------------------------------------

    static void charsetProblem(PageFacts& facts, std::string_view bytes, Charset cs, std::string_view declared) {
        const auto fault = charsetFault(bytes, cs);
        if (!fault) return;
        const int line = lineAt(bytes, fault->offset);
        std::string what = "not in the character set it declares (" + std::string(declared) + "): " + fault->what;
        if (fault->count > 1) what += ", " + std::to_string(fault->count) + " places";
        // A fault of a template shows at the same line of every page made from it: one problem.
        facts.findings.push_back(PageFinding{"charset", ":" + std::to_string(line) + ":" + fault->what, Severity::Error,
                                             line, std::move(what)});
    }

    // What a page's bytes say, whatever the rest of the site holds.
    void readHtml(const SitePage& page, MarkupScanner& scanner, RefCache& cache, std::string_view bytes,
                  PageFacts& facts) {
        PageMarkup& m = cache.markup;
        scanner.scanPage(bytes, m);
        clearFacts(facts);
        Charset cs = Charset::Unknown;
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            cs = Charset::Utf8;
            charsetProblem(facts, bytes.substr(3), cs, "UTF-8");
        } else if (page.kind == Kind::Fragment) {
            // A fragment for other pages declares nothing: it is in the project's output set.
            cs = charsetNamed(fragmentCharset_);
            charsetProblem(facts, bytes, cs, fragmentCharset_);
        } else if (m.charset.empty()) {
            if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
                facts.findings.push_back(PageFinding{"nocharset", "", Severity::Warning, 0,
                                                     "declares no character set, and holds letters beyond ASCII"});
            }
        } else {
            cs = charsetNamed(m.charset);
            if (cs == Charset::Unknown) {
                facts.findings.push_back(PageFinding{
                    "unknowncharset", ":" + m.charset, Severity::Warning, m.charsetLine,
                    "declares the character set \"" + m.charset + "\", which the check does not know: not checked"});
            } else {
                charsetProblem(facts, bytes, cs, m.charset);
            }
        }
        facts.charset = cs;
        for (const auto& id : m.ids) facts.ids.push_back(decodeToUtf8(m.raw(id), cs));
        std::sort(facts.ids.begin(), facts.ids.end());
        facts.ids.erase(std::unique(facts.ids.begin(), facts.ids.end()), facts.ids.end());
        if (!m.base.empty()) facts.base = decodeToUtf8(m.base, cs);
        numberRefs(m, cache, facts.refs);
    }

    // The page's facts against the rest of the site; its anchors move into the page.
    void applyFacts(SitePage& page, std::size_t index, PageFacts& facts, RefCache& cache) {
        const std::string roleKey = std::to_string(static_cast<int>(page.output.role));
        for (const auto& f : facts.findings) {
            page.found.push_back(Occurrence{f.keyHead.empty() ? std::string() : f.keyHead + ":" + roleKey + f.keyTail,
                                            f.severity,
                                            f.line,
                                            f.what,
                                            {}});
        }
        page.ids = std::move(facts.ids);
        std::string dir(folderOf(page.rel));
        if (!facts.base.empty()) {
            const Target b = resolve(facts.base, dir);
            if (b.where != Target::Where::Site) return;  // every relative link leads elsewhere
            dir = std::string(folderOf(b.rel));
        }
        checkRefs(page, index, dir, facts.refs, facts.charset, cache);
    }

    void scanFeed(SitePage& page, std::size_t index, MarkupScanner& scanner, RefCache& cache, std::string_view bytes) {
        FeedMarkup f = scanner.scanFeed(bytes);
        const std::string declared = f.encoding.value_or("UTF-8");
        const Charset cs = charsetNamed(declared);
        PageFacts& facts = cache.facts;
        clearFacts(facts);
        if (!f.encodingKnown) {
            addOccurrence(page, Severity::Error, 1, "declares the encoding \"" + declared + "\", which cannot be read");
        } else if (cs == Charset::Unknown) {
            addOccurrence(page, Severity::Warning, 1,
                          "declares the encoding \"" + declared + "\", which the check does not know: not checked");
        } else {
            charsetProblem(facts, bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes, cs, declared);
            applyFacts(page, index, facts, cache);
        }
        if (!f.wellFormed) {
            addOccurrence(page, Severity::Error, f.errorLine, "not well-formed XML: " + f.errorText);
            return;
        }
        const bool rss = page.output.role == Role::Rss;
        const bool kindOk = rss ? f.kind == FeedKind::Rss || f.kind == FeedKind::Rdf
                                : f.kind == FeedKind::Atom10 || f.kind == FeedKind::Atom03;
        if (!kindOk) {
            addOccurrence(page, Severity::Error, f.rootLine,
                          "the root element <" + f.root + "> is " +
                              (rss ? "no RSS (<rss>) or RDF (<rdf:RDF>) feed" : "no Atom feed (<feed>)"));
        }
        // A part every item lacks is one problem.
        std::map<std::string, std::pair<const FeedFault*, std::size_t>> faults;
        std::vector<std::string> order;
        for (const auto& fault : f.faults) {
            auto [it, fresh] = faults.try_emplace(fault.what, &fault, 0);
            ++it->second.second;
            if (fresh) order.push_back(fault.what);
        }
        for (const auto& what : order) {
            const auto& [fault, n] = faults[what];
            addOccurrence(page, fault->error ? Severity::Error : Severity::Warning, fault->line,
                          n > 1 ? what + " (" + std::to_string(n) + " times)" : what);
        }
        numberRefs(f, cache, facts.refs);
        checkRefs(page, index, "", facts.refs, cs, cache);
    }

    static void addOccurrence(SitePage& page, Severity sev, int line, std::string what) {
        page.found.push_back(Occurrence{{}, sev, line, std::move(what), {}});
    }

    PageReading readingOf(const SitePage& page) const {
        return PageReading{static_cast<int>(page.kind), page.kind == Kind::Fragment ? fragmentCharset_ : std::string()};
    }

    // The facts the last check kept for the page, when they are still its own.
    PageFacts* keptFacts(const CachedPage* c, const PageReading& reading, RefCache& cache) const {
        if (c == nullptr || c->reading != reading) return nullptr;
        if (!decodeFacts(c->facts, 0, &kept_.numbers(), cache.facts)) return nullptr;
        return &cache.facts;
    }

    void scanPage(std::size_t index, MarkupScanner& scanner, RefCache& cache) {
        SitePage& page = pages_[index];
        const PageReading reading = page.kind == Kind::Feed ? PageReading{} : readingOf(page);
        const CachedPage* cached = page.kind == Kind::Feed ? nullptr : kept_.find(page.rel);
        if (cached != nullptr && !cached->recent) {
            if (const auto now = fileStamp(page.path); now && *now == cached->stamp) {
                if (PageFacts* facts = keptFacts(cached, reading, cache)) {
                    page.reused = cached;
                    applyFacts(page, index, *facts, cache);
                    return;
                }
            }
        }
        FileStamp stamp;
        if (!tryReadFile(page.path, cache.bytes, stamp)) {
            addOccurrence(page, Severity::Error, 0, "cannot be read");
            return;
        }
        const std::string_view bytes = cache.bytes.view();
        // libxml2 takes the length of what it reads as an int.
        if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            addOccurrence(page, Severity::Warning, 0, "too large to check");
            return;
        }
        if (page.kind == Kind::Feed) {
            scanFeed(page, index, scanner, cache, bytes);
            return;
        }
        const ContentHash hash = contentHash(bytes);
        PageFacts* facts = cached != nullptr && cached->hash == hash ? keptFacts(cached, reading, cache) : nullptr;
        if (facts == nullptr) {
            readHtml(page, scanner, cache, bytes, cache.facts);
            facts = &cache.facts;
        }
        CachedPage k;
        k.stamp = stamp;
        k.hash = hash;
        k.recent = stamp.modifiedNs >= recentSince_;
        k.reading = reading;
        k.facts = encodeFacts(*facts, cache.encoded);
        page.kept = std::move(k);
        applyFacts(page, index, *facts, cache);
    }

    void scanPages() {
        initMarkupScanning();
        const std::string cachePath = PageFactsCache::pathFor(ws_.home, s_);
        kept_.load(cachePath, ws_.version.fileVersion, texts_);
        // A page changed within the last two seconds may change again with the same size and
        // time, on file systems that keep times coarsely: the next check reads it.
        recentSince_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch() - std::chrono::seconds(2))
                           .count();
        // Reading pages is all parsing, and pages are independent: every core reads pages, each
        // with a parser and a cache of references of its own, in runs of neighbouring pages,
        // which share folder and references.
        const std::size_t n = pages_.size();
        const unsigned hw = usableCores();
        const std::size_t workers = std::clamp<std::size_t>(hw, 1, std::max<std::size_t>(1, n / 16));
        constexpr std::size_t kRun = 32;
        caches_.clear();
        for (std::size_t w = 0; w < workers; ++w) caches_.push_back(std::make_unique<RefCache>(texts_));
        SharedMarkup shared(n);
        std::atomic<std::size_t> next{0}, done{0};
        std::mutex mutex;
        std::exception_ptr error;
        const auto work = [&](std::size_t w) {
            try {
                MarkupScanner scanner(&shared, caches_[w].get());
                for (std::size_t start = next.fetch_add(kRun); start < n; start = next.fetch_add(kRun)) {
                    const std::size_t end = std::min(n, start + kRun);
                    for (std::size_t i = start; i < end; ++i) scanPage(i, scanner, *caches_[w]);
                    const std::size_t d = done += end - start;
                    if (progress_) report(10 + static_cast<int>(d * 80 / n));
                }
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
                next = n;
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
        work(0);
        for (auto& t : threads) t.join();
        if (error) std::rethrow_exception(error);
        // Written again only when a page is new, changed or gone, while the rest of the check
        // goes on: nothing after the scan changes what it writes.
        std::size_t reused = 0;
        for (const auto& page : pages_) {
            if (page.reused != nullptr) {
                saved_.push_back({&page.rel, page.reused, true});
                ++reused;
            } else if (page.kept) {
                saved_.push_back({&page.rel, &*page.kept, false});
            }
        }
        if (reused != saved_.size() || reused != kept_.size()) {
            saver_ =
                std::jthread([this, cachePath] { kept_.save(cachePath, ws_.version.fileVersion, texts_, saved_); });
        }
    }

    void checkAnchors() {
        parallelFor(pages_.size(), [&](std::size_t i) {
            SitePage& page = pages_[i];
            for (const auto& a : page.anchors) {
                const SitePage& target = pages_[a.target];
                const std::string& anchor = a.ref->anchor;
                if (std::binary_search(target.ids.begin(), target.ids.end(), anchor)) continue;
                const std::string shownAnchor = codepage::fromUtf8(anchor);
                std::string what = a.target == i
                                       ? "broken link: no anchor \"" + shownAnchor + "\" on this page"
                                       : "broken link: \"" + a.ref->shown + "\" has no anchor \"" + shownAnchor + "\"";
                page.found.push_back(Occurrence{"anchor:" + target.rel + "#" + anchor, Severity::Error, a.line,
                                                std::move(what), a.ref->shown});
            }
        });
    }

    // ---- the problems -------------------------------------------------------------------------

    void addProblem(Severity sev, std::string file, int line, std::string what, std::string post = {}) {
        result_.problems.push_back(SiteProblem{sev, std::move(file), line, std::move(what), std::move(post), 0});
    }

    // The line of a text in a post, as the editor shows the post; 0 when it is not there.
    int lineInPost(std::size_t entry, const std::string& text) const {
        if (text.empty()) return 0;
        const CachedPost* post = nullptr;
        try {
            post = &run_.entryPost(entry);
        } catch (const Error&) {
            return 0;
        }
        const std::string_view body = post->rawBody();
        // As an attribute's value; a picture may stand behind the image folder's placeholder.
        const std::string name(baseName(text));
        for (const char q : {'"', '\''}) {
            for (const std::string& needle : {q + text + q, "-->" + name + q}) {
                const std::size_t at = body.find(needle);
                if (at != std::string_view::npos) return lineAt(body, at);
            }
        }
        return 0;
    }

    // postLine: lineInPost of the occurrence, when known already.
    SiteProblem problemAt(const SitePage& page, const Occurrence& o, bool attribute,
                          std::optional<int> postLine = std::nullopt) const {
        SiteProblem p{o.severity, page.path, o.line, o.what, {}, 0};
        if (attribute && page.output.role == Role::PostPage) {
            p.post = ws_.index.entries()[page.output.entry].fileName;
            p.postLine = postLine ? *postLine : lineInPost(page.output.entry, o.text);
        }
        return p;
    }

    void collect() {
        struct Group {
            const SitePage* first = nullptr;
            const Occurrence* firstAt = nullptr;
            const SitePage* post = nullptr;
            const SitePage* last = nullptr;
            const Occurrence* postAt = nullptr;
            std::size_t pages = 0;
            Role role = Role::Other;
            bool sameRole = true;
        };
        // By the keys the pages hold, which stay until the check ends.
        std::size_t occurrences = 0;
        for (const auto& page : pages_) occurrences += page.found.size();
        std::unordered_map<std::string_view, Group> groups;
        groups.reserve(occurrences);
        std::vector<Group*> order;
        for (const auto& page : pages_) {
            for (const auto& o : page.found) {
                if (o.key.empty()) {
                    result_.problems.push_back(problemAt(page, o, true));
                    continue;
                }
                auto [it, fresh] = groups.try_emplace(o.key);
                Group& g = it->second;
                if (fresh) {
                    order.push_back(&g);
                    g.first = &page;
                    g.firstAt = &o;
                    g.role = page.output.role;
                }
                if (g.last != &page) ++g.pages;
                g.last = &page;
                g.sameRole = g.sameRole && g.role == page.output.role;
                if (page.output.role == Role::PostPage && g.post == nullptr) {
                    g.post = &page;
                    g.postAt = &o;
                }
            }
        }
        // Looking for each problem's text in its post takes most of the time here: on every core.
        std::vector<SiteProblem> grouped(order.size());
        parallelFor(order.size(), [&](std::size_t i) {
            const Group& g = *order[i];
            // A problem whose text the post holds comes from the post: it is shown on the post's
            // page. Otherwise it comes from a template, and shows first where users look first.
            const int postLine = g.post != nullptr ? lineInPost(g.post->output.entry, g.postAt->text) : 0;
            const bool fromPost = postLine > 0;
            const SitePage& page = fromPost ? *g.post : *g.first;
            SiteProblem p = problemAt(page, fromPost ? *g.postAt : *g.firstAt, fromPost, postLine);
            p.what = withCount(std::move(p.what), g.pages - 1, g.sameRole ? roleNoun(g.role) : "pages");
            grouped[i] = std::move(p);
        });
        result_.problems.reserve(result_.problems.size() + grouped.size());
        std::move(grouped.begin(), grouped.end(), std::back_inserter(result_.problems));

        // Outputs that are not there.
        std::map<Role, std::vector<std::string>> missing;
        for (const auto& [rel, out] : outputs_) {
            if (!files_.contains(rel)) missing[out.role].push_back(rel);
        }
        for (auto& [role, rels] : missing) {
            std::sort(rels.begin(), rels.end());
            const Output& out = outputs_.at(rels.front());
            std::string post = role == Role::PostPage ? ws_.index.entries()[out.entry].fileName : std::string();
            std::string what = "not generated: generate the site";
            if (rels.size() > 1) {
                std::string_view noun = roleNoun(role);
                if (rels.size() == 2) noun.remove_suffix(1);
                what += " (" + std::to_string(rels.size() - 1) + " more " + std::string(noun) +
                        (rels.size() == 2 ? " is missing)" : " are missing)");
            }
            addProblem(Severity::Error, fullPath(rels.front()), 0, what, post);
        }

        // Pages left from earlier runs that nothing links to any more.
        std::vector<bool> linked(stale_.size());
        for (const auto& page : pages_) {
            for (const std::size_t i : page.linkedStale) linked[i] = true;
        }
        for (std::size_t i = 0; i < stale_.size(); ++i) {
            if (linked[i]) continue;
            result_.stalePages.push_back(fullPath(stale_[i]));
            addProblem(Severity::Warning, result_.stalePages.back(), 0,
                       "left from an earlier run: no post, month or category has this page any more");
        }

        std::stable_sort(result_.problems.begin(), result_.problems.end(),
                         [](const SiteProblem& a, const SiteProblem& b) {
                             if (a.file != b.file) return a.file < b.file;
                             return a.line < b.line;
                         });
    }

    PostsWorkspace& ws_;
    const ProjectSettings& s_;
    RunInputs run_;
    const ProgressFn& progress_;
    SiteCheckResult result_;
    std::string archiveRel_;
    std::string uriHost_, uriPath_;
    std::optional<std::string> imgFolder_, confFolder_;
    std::unordered_map<std::string, Output> outputs_;
    std::unordered_set<std::string> files_, folders_;
    std::unordered_map<std::string, std::string> lowerFiles_;
    std::vector<SitePage> pages_;
    std::unordered_map<std::string, std::size_t> pageIndex_;
    std::vector<std::string> stale_;
    std::unordered_map<std::string, std::size_t> staleIndex_;
    RefMaps refMaps_;
    std::vector<std::unique_ptr<RefCache>> caches_;  // one per scanning thread
    TextTable texts_;
    PageFactsCache kept_;
    std::int64_t recentSince_ = 0;
    std::string fragmentCharset_;  // the set of fragments for other pages: the project's own
    std::string pageExtension_;    // the project's extension of pages, in lower case
    std::vector<PageFactsCache::Saved> saved_;
    std::jthread saver_;  // last: it ends before what it reads goes
};

}  // namespace

std::size_t SiteCheckResult::count(Severity severity) const noexcept {
    return static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(), [&](const SiteProblem& p) { return p.severity == severity; }));
}

SiteCheckResult checkSite(PostsWorkspace& ws, const ProgressFn& progress) { return SiteChecker(ws, progress).check(); }

std::string problemLine(const SiteCheckResult& result, const SiteProblem& problem) {
    std::string file = problem.file;
    if (file.size() >= result.mainFolder.size() && file.compare(0, result.mainFolder.size(), result.mainFolder) == 0) {
        file.erase(0, result.mainFolder.size());
    }
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string line = file;
    if (problem.line > 0) line += ":" + std::to_string(problem.line);
    line += problem.severity == Severity::Error ? ": error: " : ": warning: ";
    line += problem.what;
    return line;
}

std::string checkSummary(const SiteCheckResult& result) {
    const auto plural = [](std::size_t n, std::string_view one) {
        return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
    };
    return "Checked " + plural(result.pages, "page") + " and " + plural(result.feeds, "feed") + ": " +
           plural(result.count(Severity::Error), "error") + ", " + plural(result.count(Severity::Warning), "warning") +
           ".";
}

std::vector<std::string> deleteStalePages(ProjectWorkspace& ws, const std::vector<std::string>& pages) {
    std::vector<std::string> deleted;
    UploadList& up = ws.uploads;
    for (const auto& path : pages) {
        if (!deleteFile(path) && fileExists(path)) {
            ws.log.append("Cannot delete " + path);
            continue;
        }
        deleted.push_back(path);
        ws.log.append("Deleted " + path + "; the next send deletes it from the server");
        if (std::none_of(up.lstDELETEFTP.begin(), up.lstDELETEFTP.end(),
                         [&](const std::string& p) { return iequals(p, path); })) {
            up.lstDELETEFTP.push_back(path);
        }
        for (std::size_t i = up.lstFILESFTP.size(); i-- > 0;) {
            if (iequals(up.lstFILESFTP[i], path)) up.lstFILESFTP.removeAt(i);
        }
    }
    if (!deleted.empty()) writeRemoteDeletions(ws);
    return deleted;
}

}  // namespace pm
