// The archive side of the site: the archive link lists, the month and category pages and the
// all-archives page.

#include "generator/generation.h"

#include "posts/changekeys.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace pm {

namespace {

void endWithCrlf(std::string& text) {
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
}

struct SplitTemplate {
    std::string head, block, tail;
};

// Cuts a month or category template at its markers; the start marker carries the main
// template's count text.
SplitTemplate splitPageTemplate(const std::string& text, const std::string& countText, const std::string& path) {
    std::string start = std::string(ph::CONTENT_START) + countText + " -->";
    std::size_t a = findFast(text, start);
    // A count of 0 is no count attribute.
    if (countText.empty()) {
        const std::size_t zero = findFast(text, kZeroCountStart);
        if (zero < a) {
            a = zero;
            start = kZeroCountStart;
        }
    }
    const std::size_t b = a == std::string::npos ? a : findFast(text, ph::CONTENT_END, a + start.size());
    if (a == std::string::npos || b == std::string::npos) {
        throw Error("The template \"" + path + "\" has no content block: it needs the markers " + start + " and " +
                    std::string(ph::CONTENT_END) +
                    " (the start marker must carry the same count attribute as the "
                    "main page template).");
    }
    SplitTemplate t;
    t.head = text.substr(0, a);
    t.block = text.substr(a + start.size(), b - a - start.size());
    t.tail = text.substr(b + ph::CONTENT_END.size());
    if (trim(t.block).empty()) throw Error("The content block of the template \"" + path + "\" is empty.");
    return t;
}

}  // namespace

std::string GenerationRun::formatArchiveName(std::string_view monthKey, std::string_view mask) const {
    const auto dash = monthKey.find('-');
    const int year = toIntOr(monthKey.substr(0, dash), 0);
    const int month = dash == std::string_view::npos ? 0 : toIntOr(monthKey.substr(dash + 1), 0);
    return formatArchiveMask(mask, year, month, names);
}

void GenerationRun::genArchive(LinkForm form) {
    const auto& months = ws.index.months();
    const int monthCount = static_cast<int>(months.size());
    const bool limited = !s.chkLISTARCH;
    int n = limited ? toInt(s.edtARCH) : monthCount;
    allArchivesPath = archiveFolder + s.edtARCHIVEALLNAME;
    const bool more = n <= monthCount;
    n = std::clamp(n, 0, monthCount);
    const std::string prefix = form == LinkForm::Main ? s.dirPATHARCHIVES : std::string();
    auto item = [&](const std::string& monthKey) {
        const std::string base = monthChangeKey(s, monthKey);
        std::string line =
            "<li><a href=\"" + prefix + base + "." + s.edtEXTENSION + "\">" + replaceFirst(base, "-", "/") + "</a>";
        if (s.chkCOUNTOFPOSTS) line += " " + s.edtZAV1 + std::to_string(stats_.count(monthKey)) + s.edtZAV2;
        line += "</li>\r\n";
        return line;
    };
    completeArchive = "<ul>\r\n";
    for (const auto& m : months) completeArchive += item(m);
    completeArchive += "</ul>\r\n";
    shownArchive = "<ul>\r\n";
    for (int i = 0; i < n; ++i) shownArchive += item(months[static_cast<std::size_t>(i)]);
    if (limited && more) {
        shownArchive += "<li><a href=\"" + prefix + s.edtARCHIVEALLNAME + "\">" + s.edtCONTINUE + "</a></li>\r\n";
    }
    shownArchive += "</ul>\r\n";
    convertOutputInPlace(shownArchive, s.rgCHARSET);
    convertOutputInPlace(completeArchive, s.rgCHARSET);
}

std::string GenerationRun::categoryLinkList(LinkForm form) const {
    const std::string folder = form == LinkForm::Main ? s.dirPATHARCHIVES : std::string();
    std::string out = "<ul>";
    for (const auto& c : s.lstCATEGORY) {
        out += "<li><a href=\"" + folder + categoryFileName(s, c) + "\">" + c + "</a></li>\r\n";
    }
    out += "</ul>";
    return toOutput(out);
}

bool GenerationRun::isChangedFile(std::string_view path) const {
    std::string_view name = path;
    if (const auto p = name.find_last_of("\\:"); p != std::string_view::npos) name = name.substr(p + 1);
    if (const auto p = name.find_last_of('/'); p != std::string_view::npos) name = name.substr(p + 1);
    const std::string key = replaceFirst(name, "." + s.edtEXTENSION, "");
    return changeKeys_.count(lowerAscii(key)) != 0 && !ws.uploads.lstFILESFTP.containsIgnoringCase(path);
}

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

void GenerationRun::writePagesInOrder(std::size_t n, const std::function<void(std::size_t, PageOut&)>& render,
                                      const std::function<void(std::size_t, PageOut&)>& after, int progressFrom,
                                      int progressTo) {
    if (n == 0) return;
    // Workers render pages ahead, in the order they take them; this thread writes them one after
    // the other in page order and hands each to after(). A file system adds names to a folder
    // one at a time, so more writers would only wait for each other; and writing in order leaves
    // exactly the pages before a failure written. The bytes of new pages, though, the workers
    // write ahead into unnamed files (below), which this thread only names. Rendering runs at most a window of pages
    // ahead of writing, and no further once the pages waiting to be written hold a budget of memory (a category page of
    // a large blog is megabytes). While the pages turn out to be there already, the workers also compare them with the
    // files, which needs no writing and so need not wait for order. Waiting is rare, so a thread announces it before it
    // waits and is woken only then.
    enum : std::uint8_t { Pending, Rendered, Failed, Dropped };
    struct Slot {
        PageOut out;
        std::exception_ptr error;
        std::atomic<std::uint8_t> state{Pending};
        bool unchanged = false;      // the file held these bytes already
        UnnamedFile made;            // a new page's bytes, written ahead, to be named in order
        std::size_t comparedAt = 0;  // when it was compared: pages before this one were written
    };
    std::vector<Slot> slots(n);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> written{0};   // the pages before it are written
    std::atomic<std::size_t> held{0};      // bytes of pages rendered and not yet written
    std::atomic<std::size_t> failedAt{n};  // the lowest page that failed
    std::atomic<unsigned> windowWaiters{0};
    Doorbell gate;                        // rings when waiting workers may go on
    std::atomic<bool> gateClosed{false};  // a worker waits at the gate
    std::atomic<std::size_t> watched{n};  // the page this thread waits for, n when it does not
    Doorbell wakeups;                     // rings for this thread
    std::atomic<unsigned> running{0};
    std::atomic<bool> compareAhead{false};  // the last page written was there already
    // New pages are written ahead by the workers as unnamed files, which this thread names in
    // page order: only the naming waits for order, and a crash leaves no page half written. A
    // bound on the files held open keeps the run clear of the limit on open files.
    std::atomic<int> madeAhead{0};
    constexpr int kMadeAheadMax = 64;
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(workerCount(), n));
    const std::size_t window = std::size_t{8} * workers;
    constexpr std::size_t kBudget = std::size_t{32} << 20;
    // The buffers of written pages, for the pages a window later. Reusing them keeps the threads
    // off the allocator, whose locks they would otherwise fight over: a page is made on one
    // thread and let go on another. Large ones are let go, as they would hold too much.
    std::vector<std::string> spare(window);
    constexpr std::size_t kKeep = std::size_t{256} << 10;

    auto wakeMain = [&] { wakeups.ring(false); };
    // Workers that found the window full go on only once half of it is written, or the writer
    // has caught up, so that they render pages in runs instead of waking for every page written.
    auto mayGo = [&] {
        const std::size_t w = written.load();
        const std::size_t i = next.load();
        return i >= n || failedAt.load() < i || i <= w || (i - w <= window / 2 && held.load() <= kBudget);
    };
    auto openGate = [&] { gate.ring(true); };
    auto wakeWindow = [&] {
        if (windowWaiters.load() != 0) openGate();
    };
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

    auto work = [&] {
        for (;;) {
            // A page is taken only when the window has room for it, so a waiting worker holds no
            // page and whichever worker is woken can go on. The next page to write is always
            // taken, so writing never waits for the budget.
            std::size_t i = next.load();
            bool taken = false;
            while (i < n && i <= failedAt.load()) {
                const std::size_t w = written.load();
                if (i < w + window && (i == w || held.load() <= kBudget)) {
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
            try {
                // Page i - window is written, so its buffer is free.
                PageOut& out = slots[i].out;
                out.bytes.swap(spare[i % window]);
                out.bytes.clear();
                render(i, out);
                held.fetch_add(slots[i].out.bytes.capacity());
                if (compareAhead.load(std::memory_order_relaxed) && !slots[i].out.path.empty()) {
                    slots[i].comparedAt = written.load();
                    slots[i].unchanged = fileHolds(slots[i].out.path, slots[i].out.bytes);
                }
                // Only while the pages turn out to be new: a page that is there is compared or
                // replaced by this thread.
                if (!compareAhead.load(std::memory_order_relaxed) && !slots[i].out.path.empty() &&
                    madeAhead.load() < kMadeAheadMax) {
                    slots[i].made = UnnamedFile::withBytes(slots[i].out.path, slots[i].out.bytes);
                    if (slots[i].made.ready()) madeAhead.fetch_add(1);
                }
            } catch (...) {
                slots[i].error = std::current_exception();
                fail(i);
                settle(i, Failed);
                continue;
            }
            settle(i, Rendered);
        }
        running.fetch_sub(1);
        wakeMain();
    };

    running = workers;
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (unsigned t = 0; t < workers; ++t) pool.emplace_back(work);
    std::exception_ptr error;
    int shown = -1;
    // The page last written under each path: a comparison made before another page of this run
    // was written to the same path (two categories can share a page name) no longer holds.
    std::unordered_map<std::string_view, std::size_t> lastWritten;
    for (std::size_t d = 0; d < n;) {
        const std::uint8_t st = slots[d].state.load();
        if (st == Rendered) {
            Slot& slot = slots[d];
            const std::size_t bytes = slot.out.bytes.capacity();
            try {
                if (slot.unchanged) {
                    const auto it = lastWritten.find(slot.out.path);
                    if (it != lastWritten.end() && it->second >= slot.comparedAt) slot.unchanged = false;
                }
                const bool made = slot.made.ready();
                if (!slot.unchanged && !slot.out.path.empty()) {
                    const bool wrote =
                        writer_.place(slot.made, slot.out.path) || writePage(slot.out.path, slot.out.bytes);
                    if (wrote) lastWritten[slot.out.path] = d;
                    compareAhead.store(!wrote, std::memory_order_relaxed);
                }
                slot.made = UnnamedFile();
                if (made) madeAhead.fetch_sub(1);
                // Written: only the path is needed now.
                if (slot.out.bytes.capacity() <= kKeep) slot.out.bytes.swap(spare[d % window]);
                std::string().swap(slot.out.bytes);
                after(d, slot.out);
                const int percent = progressFrom + static_cast<int>((progressTo - progressFrom) * (d + 1) / n);
                if (percent != shown) progress(percent);
                shown = percent;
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
        if (st == Dropped || running.load() == 0) break;  // only after a failure, which is reported
        wakeWindow();                                     // the writer has caught up: every worker may help
        const std::uint32_t seen = wakeups.value();
        watched.store(d);
        if (slots[d].state.load() == Pending && running.load() != 0) wakeups.wait(seen);
        watched.store(n);
    }
    // This lets every waiting worker see that no page is left (or that a page failed) and end.
    written.store(n);
    openGate();
    for (auto& th : pool) th.join();
    if (!error) {
        const std::size_t f = failedAt.load();
        if (f < n) error = slots[f].error;
    }
    if (error) std::rethrow_exception(error);
}

void GenerationRun::genArchiveFiles(bool categories) {
    const std::string& path = categories ? s.categoryTEMPLATE : s.archiveTEMPLATE;
    const SplitTemplate t =
        splitPageTemplate(loadTemplateLines(requireTemplate(path, categories ? "category pages (Template for Category)"
                                                                             : "archive pages (Template for Archive)")),
                          countText, path);
    genArchive(LinkForm::Archive);
    auto fill = [&](std::string text) {
        replaceIn(text, ph::ARCHIVE, shownArchive);
        replaceIn(text, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceFirstIn(text, ph::KEYWORDS, toOutput(s.edtKEYWORDS));
        replaceIn(text, ph::CATEGORY_LIST, categoryLinkList(LinkForm::Archive));
        replaceIn(text, ph::POST_COUNT, std::to_string(publishedCount));
        includes.apply(text);
        return text;
    };
    const std::string head = fill(t.head);
    const std::string tail = fill(t.tail);
    const auto& entries = ws.index.entries();

    // The pages to write: a title (month key or category) and its posts, newest first.
    struct Group {
        std::string name;
        std::vector<const PostIndex::Entry*> posts;  // published only
    };
    std::vector<Group> groups;
    if (!categories) {
        std::unordered_map<std::string, std::size_t> at;
        for (const auto& m : ws.index.months()) {
            at.emplace(m, groups.size());
            groups.push_back(Group{m, {}});
        }
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!it->published) continue;
            const auto g = at.find(monthKey(it->unixTime));
            if (g != at.end()) groups[g->second].posts.push_back(&*it);
        }
    } else {
        struct Member {
            const PostIndex::Entry* entry;
            const std::string* category;
            std::size_t rank = 0;  // of the category among the distinct ones
        };
        std::vector<Member> members;
        std::unordered_map<std::string_view, std::size_t> distinct;
        for (const auto& e : entries) {
            const PostRecord& r = entryPost(static_cast<std::size_t>(&e - entries.data())).record;
            if (r.category.empty()) continue;
            members.push_back(Member{&e, &r.category});
            distinct.emplace(r.category, 0);
        }
        // A blog has few categories: they are ordered once, and the posts by their rank.
        std::vector<std::string_view> sorted;
        sorted.reserve(distinct.size());
        for (const auto& d : distinct) sorted.push_back(d.first);
        std::sort(sorted.begin(), sorted.end(), [](std::string_view a, std::string_view b) {
            const int c = icompare(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        for (std::size_t k = 0; k < sorted.size(); ++k) distinct[sorted[k]] = k;
        for (auto& m : members) m.rank = distinct[*m.category];
        std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            if (a.rank != b.rank) return a.rank < b.rank;
            return a.entry->unixTime > b.entry->unixTime;
        });
        for (const auto& m : members) {
            if (groups.empty() || groups.back().name != *m.category) groups.push_back(Group{*m.category, {}});
            if (m.entry->published) groups.back().posts.push_back(m.entry);
        }
    }

    const std::string archMask = names.archMask;
    const PageText block(t.block);
    writePagesInOrder(
        groups.size(),
        [&](std::size_t i, PageOut& out) {
            const Group& g = groups[i];
            std::string pageHead = head;
            std::string pageTail = tail;
            std::string label;
            if (categories) {
                label = toOutput(g.name);
                replaceIn(pageHead, ph::CATEGORY, label);
                replaceIn(pageTail, ph::CATEGORY, label);
            } else {
                label = toOutput(formatArchiveName(g.name, archMask));
                replaceIn(pageHead, ph::ARCHIVE_NAME, label);
                replaceIn(pageTail, ph::ARCHIVE_NAME, label);
            }
            std::string page = std::move(pageHead);
            endWithCrlf(page);
            std::string previousDate;
            for (const PostIndex::Entry* e : g.posts) {
                thread_local PostContext p;
                fillPostContext(p, entryPost(static_cast<std::size_t>(e - entries.data())), PageKind::Archive);
                appendArchiveBlock(page, block, p, previousDate);
                endWithCrlf(page);
            }
            page += pageTail;
            endWithCrlf(page);
            if (categories) {
                out.path = archiveFolder + categoryFileName(s, g.name);
            } else {
                replaceIn(page, ph::CALENDAR, calendarText(g.name, LinkForm::Archive));
                out.path = archiveFolder + monthChangeKey(s, g.name) + "." + s.edtEXTENSION;
            }
            out.bytes = std::move(page);
        },
        [&](std::size_t, PageOut& out) {
            if (generateAll || isChangedFile(out.path)) ws.uploads.lstFILESFTP.pushBack(out.path);
        },
        categories ? 35 : 10, categories ? 50 : 35);
}

void GenerationRun::allArchivesPage() {
    std::string page =
        loadTemplateLines(requireTemplate(s.allarchiveTEMPLATE, "the all-archives page (Template for All Archives)"));
    includes.apply(page);
    replaceIn(page, ph::ARCHIVES, shownArchive);
    replaceIn(page, ph::ALL_ARCHIVES, completeArchive);
    replaceIn(page, ph::BUILD, ws.version.fileVersion);
    replaceIn(page, ph::CHARSET, charsetName(s.rgCHARSET));
    replaceFirstIn(page, ph::KEYWORDS, toOutput(s.edtKEYWORDS));
    replaceIn(page, ph::POST_COUNT, std::to_string(publishedCount));
    replaceIn(page, ph::CATEGORY_LIST, categoryLinkList(LinkForm::Archive));
    // Without a post on the main page the calendar shows the newest month that has posts.
    std::optional<std::string> month = newestMonth;
    if (!month && !stats_.records.empty()) month = stats_.records.front().monthKey;
    if (month) replaceIn(page, ph::CALENDAR, genCalendar(*month, LinkForm::Archive));
    const std::string path = archiveFolder + s.edtARCHIVEALLNAME;
    writePage(path, page);
    ws.uploads.lstFILESFTP.pushFront(path);
}

}  // namespace pm
