// The archive side of the site: the archive link lists, the month and category pages and the
// all-archives page.

#include "app/errors.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/text.h"
#include "app/workspace.h"
#include "generator/generation.h"
#include "generator/parallel.h"
#include "generator/texthelpers.h"
#include "posts/changekeys.h"

#include <algorithm>
#include <exception>

namespace pm {

namespace {

// "2003-04" -> "2003" + separator + "04".
std::string monthBaseName(std::string_view monthKey, std::string_view separator) {
    return replaceFirst(monthKey, "-", separator);
}

void endWithCrlf(std::string& text) {
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
}

struct SplitTemplate {
    std::string head, block, tail;
};

// Cuts a month or category template at its markers; the start marker carries the main
// template's count text.
SplitTemplate splitPageTemplate(const std::string& text, const std::string& countText, const std::string& path) {
    const std::string start = std::string(ph::CONTENT_START) + countText + " -->";
    const std::size_t a = findFast(text, start);
    const std::size_t b = a == std::string::npos ? a : findFast(text, ph::CONTENT_END, a + start.size());
    if (a == std::string::npos || b == std::string::npos) {
        throw Error("The template \"" + path + "\" has no content block: it needs the markers " + start + " and " +
                    std::string(ph::CONTENT_END) + " (the start marker must carry the same count attribute as the "
                    "main page template).");
    }
    SplitTemplate t;
    t.head = text.substr(0, a);
    t.block = text.substr(a + start.size(), b - a - start.size());
    t.tail = text.substr(b + ph::CONTENT_END.size());
    if (trim(t.block).empty()) throw Error("The content block of the template \"" + path + "\" is empty.");
    return t;
}

std::string loadRequired(const std::string& path, const char* setting) {
    if (path.empty()) throw FileError(std::string("No template is set for ") + setting + ".");
    return loadTemplateLines(path);
}

}  // namespace

std::string GenerationRun::FormatArchiveName(std::string_view monthKey, std::string_view mask) const {
    const auto dash = monthKey.find('-');
    const int year = toIntOr(monthKey.substr(0, dash), 0);
    const int month = dash == std::string_view::npos ? 0 : toIntOr(monthKey.substr(dash + 1), 0);
    return FormatArchiveMask(mask, year, month, names);
}

void GenerationRun::GenArchive(LinkForm form) {
    const auto& months = ws.index.months();
    const int monthCount = static_cast<int>(months.size());
    const bool limited = !s.chkLISTARCH;
    int n = limited ? toInt(s.edtARCH) : monthCount;
    allArchivesPath = archiveFolder + s.edtARCHIVEALLNAME;
    const bool more = n <= monthCount;
    n = std::clamp(n, 0, monthCount);
    const std::string prefix = form == LinkForm::Main ? s.dirPATHARCHIVES : std::string();
    auto item = [&](const std::string& monthKey) {
        const std::string base = monthBaseName(monthKey, s.edtSEPARATOR);
        std::string line = "<li><a href=\"" + prefix + base + "." + s.edtEXTENSION + "\">" + replaceFirst(base, "-", "/") + "</a>";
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
}

std::string GenerationRun::categoryLinkList(LinkForm form) const {
    const std::string folder = form == LinkForm::Main ? s.dirPATHARCHIVES : std::string();
    std::string out = "<ul>";
    for (const auto& c : s.lstCATEGORY) {
        out += "<li><a href=\"" + folder + categoryFileName(s, c) + "\">" + c + "</a></li>\r\n";
    }
    out += "</ul>";
    return out;
}

bool GenerationRun::IsChangedFile(std::string_view path) const {
    std::string_view name = path;
    if (const auto p = name.find_last_of("\\:"); p != std::string_view::npos) name = name.substr(p + 1);
    if (const auto p = name.find_last_of('/'); p != std::string_view::npos) name = name.substr(p + 1);
    const std::string key = replaceFirst(name, "." + s.edtEXTENSION, "");
    return changeKeys_.count(lowerAscii(key)) != 0 && !ws.uploads.lstFILESFTP.containsIgnoringCase(path);
}

void GenerationRun::writePagesInOrder(std::size_t n, const std::function<PageOut(std::size_t)>& render,
                                      const std::function<void(std::size_t, const PageOut&)>& after, int progressFrom,
                                      int progressTo) {
    constexpr std::size_t kBatch = 256;
    for (std::size_t start = 0; start < n; start += kBatch) {
        const std::size_t m = std::min(kBatch, n - start);
        std::vector<PageOut> out(m);
        std::size_t renderError = m;
        std::exception_ptr error;
        try {
            parallelFor(m, [&](std::size_t i) { out[i] = render(start + i); }, &renderError);
        } catch (...) {
            error = std::current_exception();
        }
        std::size_t writeError = renderError;
        try {
            parallelFor(renderError, [&](std::size_t i) {
                if (!out[i].path.empty()) writePage(out[i].path, out[i].bytes);
            }, &writeError);
        } catch (...) {
            if (writeError < renderError) error = std::current_exception();
        }
        const std::size_t done = std::min(renderError, writeError);
        for (std::size_t i = 0; i < done; ++i) after(start + i, out[i]);
        if (error) std::rethrow_exception(error);
        progress(progressFrom + static_cast<int>((progressTo - progressFrom) * (start + m) / std::max<std::size_t>(n, 1)));
    }
}

void GenerationRun::GenArchiveFiles(bool categories) {
    const std::string& path = categories ? s.categoryTEMPLATE : s.archiveTEMPLATE;
    const SplitTemplate t = splitPageTemplate(
        loadRequired(path, categories ? "category pages (Template for Category)" : "archive pages (Template for Archive)"),
        countText, path);
    GenArchive(LinkForm::Archive);
    auto fill = [&](std::string text) {
        replaceIn(text, ph::ARCHIVE, shownArchive);
        replaceIn(text, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceFirstIn(text, ph::KEYWORDS, s.edtKEYWORDS);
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
        };
        std::vector<Member> members;
        for (const auto& e : entries) {
            const PostRecord& r = posts.get(e.fileName);
            if (!r.category.empty()) members.push_back(Member{&e, &r.category});
        }
        std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            const int c = icompare(*a.category, *b.category);
            if (c != 0) return c < 0;
            if (*a.category != *b.category) return *a.category < *b.category;
            return a.entry->unixTime > b.entry->unixTime;
        });
        for (const auto& m : members) {
            if (groups.empty() || groups.back().name != *m.category) groups.push_back(Group{*m.category, {}});
            if (m.entry->published) groups.back().posts.push_back(m.entry);
        }
    }

    const std::string archMask = names.archMask;
    writePagesInOrder(
        groups.size(),
        [&](std::size_t i) {
            const Group& g = groups[i];
            std::string pageHead = head;
            std::string pageTail = tail;
            std::string label;
            if (categories) {
                replaceIn(pageHead, ph::CATEGORY, g.name);
                replaceIn(pageTail, ph::CATEGORY, g.name);
            } else {
                label = FormatArchiveName(g.name, archMask);
                replaceIn(pageHead, ph::ARCHIVE_NAME, label);
                replaceIn(pageTail, ph::ARCHIVE_NAME, label);
            }
            std::string page = std::move(pageHead);
            endWithCrlf(page);
            std::string previousDate;
            for (const PostIndex::Entry* e : g.posts) {
                const PostContext p = MakePostContext(posts.get(e->fileName), PageKind::Archive);
                page += renderArchiveBlock(t.block, p, previousDate);
                endWithCrlf(page);
            }
            page += pageTail;
            endWithCrlf(page);
            PageOut out;
            if (categories) {
                out.path = archiveFolder + categoryFileName(s, g.name);
            } else {
                replaceIn(page, ph::CALENDAR, genCalendar(g.name, LinkForm::Archive));
                out.path = archiveFolder + monthBaseName(g.name, s.edtSEPARATOR) + "." + s.edtEXTENSION;
            }
            out.bytes = std::move(page);
            return out;
        },
        [&](std::size_t, const PageOut& out) {
            if (generateAll || IsChangedFile(out.path)) ws.uploads.lstFILESFTP.pushBack(out.path);
        },
        categories ? 35 : 10, categories ? 50 : 35);
}

void GenerationRun::allArchivesPage() {
    std::string page = loadRequired(s.allarchiveTEMPLATE, "the all-archives page (Template for All Archives)");
    includes.apply(page);
    replaceIn(page, ph::ARCHIVES, shownArchive);
    replaceIn(page, ph::ALL_ARCHIVES, completeArchive);
    replaceIn(page, ph::BUILD, ws.version.fileVersion);
    replaceIn(page, ph::CHARSET, charsetName(s.rgCHARSET));
    replaceFirstIn(page, ph::KEYWORDS, s.edtKEYWORDS);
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
