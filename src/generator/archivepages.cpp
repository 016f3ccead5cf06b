// What month and category pages share: the template cut at its content block, the page frame of
// head and tail, and the pages written through the pipeline, one per group of posts.

#include "generator/pageframe.h"
#include "generator/stages.h"

#include "posts/changekeys.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

namespace {

// Adds a line end unless one is there. The size test comes first because size() - 2 would wrap
// round on a text of zero or one character; such a text, and one ending in a lone LF, gets the
// full CR LF.
void endWithCrlf(std::string& text) {
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
}

struct SplitTemplate {
    std::string head, block, tail;
};

// Cuts a month or category template at its markers; the start marker carries the main
// template's count text.
SplitTemplate splitPageTemplate(const std::string& text, const std::string& countText, const std::string& path) {
    // The count text goes into the marker unchanged, so a template is accepted only when its start
    // marker spells the count exactly as the main template does.
    std::string start = std::string(ph::CONTENT_START) + countText + " -->";
    std::size_t a = findFast(text, start);
    // A count of 0 is no count attribute.
    if (countText.empty()) {
        // Both spellings are accepted here and the earlier one wins. npos is the largest size_t,
        // so the comparison also holds when the plain marker was not found. start must change
        // together with a, because its length decides where the block begins.
        const std::size_t zero = findFast(text, kZeroCountStart);
        if (zero < a) {
            a = zero;
            start = kZeroCountStart;
        }
    }
    // The end marker is looked for only behind the start marker, so one that stands earlier in the
    // template is ignored.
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

// What one worker keeps from one page to the next.
struct GroupScratch {
    PostContext post;
    PostTexts texts;
    BlockScratch block;
    std::string calendar;
};

}  // namespace

// Takes the file name apart to get the change key back: with the extension "html",
// "archives\2024-05.html" gives "2024-05". The answer is no for a path already in the queue, which
// keeps it from being queued twice. The queue is asked for the full path, the change keys for the
// bare name.
bool isChangedFile(const RunInputs& in, const SiteWriter& out, std::string_view path) {
    std::string_view name = path;
    if (const auto p = name.find_last_of("\\:"); p != std::string_view::npos) name = name.substr(p + 1);
    if (const auto p = name.find_last_of('/'); p != std::string_view::npos) name = name.substr(p + 1);
    const std::string key = replaceFirst(name, "." + in.s.edtEXTENSION, "");
    return out.hasChangeKey(key) && !out.queue().containsIgnoringCase(path);
}

// Cuts the template and fills its frame once, then lets the workers render one page per group. A
// template without a usable content block throws before makeGroups is called and before any page
// is written.
void writeGroupPages(const RunInputs& in, const std::string& countText, SiteWriter& out, GroupKind kind,
                     const std::function<std::vector<PostGroup>()>& makeGroups) {
    const ProjectSettings& s = in.s;
    const bool categories = kind == GroupKind::Categories;
    const std::string& path = categories ? s.categoryTEMPLATE : s.archiveTEMPLATE;
    const SplitTemplate t =
        splitPageTemplate(loadTemplateLines(requireTemplate(path, categories ? "category pages (Template for Category)"
                                                                             : "archive pages (Template for Archive)")),
                          countText, path);
    const ArchiveLists lists = in.archiveLists(LinkForm::Archive);
    std::string head = t.head;
    std::string tail = t.tail;
    fillPageFrame(head, in, LinkForm::Archive, lists, kArchivePageFrame);
    fillPageFrame(tail, in, LinkForm::Archive, lists, kArchivePageFrame);
    const std::vector<PostGroup> groups = makeGroups();
    const auto& entries = in.index.entries();
    const std::string archMask = in.names.archMask;
    const PageText block(t.block);
    const BlockSettings settings = in.blockSettings();

    auto pagePath = [&](const PostGroup& g) {
        return categories ? in.archiveFolder + categoryFileName(s, g.name)
                          : in.archiveFolder + monthChangeKey(s, g.name) + "." + s.edtEXTENSION;
    };

    PagePipeline pipeline(groups.size());
    // One scratch per worker, picked by the worker's number, so the workers need no lock for it.
    std::vector<GroupScratch> scratch(pipeline.workers());
    out.writePages(
        categories ? Stage::CategoryPages : Stage::MonthPages, pipeline,
        [&](std::size_t i, unsigned worker, PageOut& page) {
            GroupScratch& sc = scratch[worker];
            const PostGroup& g = groups[i];
            // head and tail are shared by all workers, so each page fills in its label on copies.
            std::string pageHead = head;
            std::string pageTail = tail;
            const std::string label = in.toOutput(categories ? g.name : in.formatArchiveName(g.name, archMask));
            const std::string_view placeholder = categories ? ph::CATEGORY : ph::ARCHIVE_NAME;
            replaceIn(pageHead, placeholder, label);
            replaceIn(pageTail, placeholder, label);
            std::string text = std::move(pageHead);
            endWithCrlf(text);
            // Starts empty on every page, so the first dated post of a page shows its date even if
            // the page before ended on the same one.
            std::string previousDate;
            for (const PostIndex::Entry* e : g.posts) {
                // The entry's index comes from pointer subtraction, so the groups must point into
                // this very entries() array, and it must not be rebuilt while pages are being
                // made.
                in.fillPostContext(sc.post, in.entryPost(static_cast<std::size_t>(e - entries.data())),
                                   PageKind::Archive);
                buildBlock(kArchivePageRender, settings, block, in.blockValues(sc.post, sc.texts), previousDate,
                           sc.block);
                // The next buildBlock call on this scratch overwrites the block, so it is copied
                // out at once.
                text += sc.block.block;
                endWithCrlf(text);
            }
            text += pageTail;
            endWithCrlf(text);
            // Runs over the finished page, so the calendar placeholder is filled in head, posts
            // and tail alike.
            if (!categories) replaceIn(text, ph::CALENDAR, in.calendar(g.name, LinkForm::Archive, sc.calendar));
            page.path = pagePath(g);
            page.bytes = std::move(text);
        },
        [&](std::size_t, PageOut& page) {
            // With generateAll the path is queued without asking for change keys or looking in the
            // queue.
            if (in.generateAll || isChangedFile(in, out, page.path)) out.queue().pushBack(page.path);
        },
        groups.size(), [&](std::size_t i, PageOut& page) { page.path = pagePath(groups[i]); });
}

}  // namespace pm
