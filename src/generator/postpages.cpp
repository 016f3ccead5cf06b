// One page per changed published post, in one pass over the post index that also collects the
// lists and finds the posts of the compressor page.

#include "generator/pageframe.h"
#include "generator/stages.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

namespace {

constexpr std::string_view kFindStart = "<!-- FINDKEYWORDS [";
constexpr std::string_view kFindEnd = "] -->";

// What one worker keeps from one page to the next.
struct PostPageScratch {
    PostContext post;
    PostTexts texts;
    BlockScratch block;
    std::string calendar;
};

}  // namespace

void writePostPages(const RunInputs& in, SiteWriter& out) {
    const ProjectSettings& s = in.s;
    std::string prepared = loadTemplateLines(requireTemplate(s.postsTEMPLATE, "post pages (Template for Posts)"));
    out.log("Generating archive links...");
    fillPageFrame(prepared, in, LinkForm::Archive, in.archiveLists(LinkForm::Archive), kPostPageFrame);
    const PageText preparedPage(std::move(prepared));

    const auto& entries = in.index.entries();
    if (in.generateAll) {
        for (const auto& e : entries) {
            if (e.published && !out.hasChangeKey(e.fileName)) out.addChangeKey(e.fileName);
        }
    }
    const int n1 = s.chkFULLLIST1 ? -1 : toInt(s.edtCOUNTLIST);
    const int n2 = s.chkFULLLIST2 ? -1 : toInt(s.edtCOUNTLISTINC);
    const int compCount = toInt(s.edtPOSTCOMP);
    const int compPerex = toInt(s.edtPEREXCOMP);
    const std::size_t total = entries.size();
    // The window of a list of n posts is the last n entries of the index, published or not.
    auto inWindow = [total](std::size_t index, int n) {
        return n < 0 || (n > 0 && index + static_cast<std::size_t>(n) >= total);
    };

    PostListItems items;  // in pass order: oldest first
    std::vector<std::size_t> published;
    std::vector<std::size_t> pages;  // entries that get their page
    for (std::size_t i = 0; i < total; ++i) {
        const auto& e = entries[i];
        if (!e.published) continue;
        published.push_back(i);
        const bool plain = inWindow(i, n1);
        const bool formatted = inWindow(i, n2);
        if (plain || formatted) {
            const CachedPost& post = in.entryPost(i);
            const PostContext p = in.makePostContext(post, PageKind::Archive);
            const std::string item = "<li><a href=\"" + s.edtMAINURI + s.dirPATHARCHIVES + p.postPage + "\">" +
                                     post.record.title + "</a></li>";
            if (plain) items.plain.push_back(item);
            if (formatted) items.formatted.push_back(item);
        }
        if (isChangedFile(in, out, e.fileName)) pages.push_back(i);
    }

    // After its page a post's body is needed again only for the compressor page, which shows
    // the newest published posts.
    const std::size_t compressorFrom = compCount <= 0 ? total
                                       : published.size() <= static_cast<std::size_t>(compCount)
                                           ? 0
                                           : published[published.size() - static_cast<std::size_t>(compCount)];

    // A link to a neighbouring entry of the index, or nothing.
    auto neighbourLink = [&](std::size_t index, const std::string& text, std::string_view mark) -> std::string {
        const auto& e = entries[index];
        if (!e.published) return {};
        const CachedPost& post = in.entryPost(index);
        const PostRecord& r = post.record;
        if (r.title.empty()) return {};
        return replaceFirst(text, mark, "<a href=\"" + post.pageName() + "\">" + r.title + "</a>");
    };

    // The path and the note of the page of entry i, whose page name is postPage.
    auto name = [&](std::size_t i, std::string_view postPage, PageOut& page) {
        page.path = in.archiveFolder;
        page.path += postPage;
        page.note = std::to_string(i + 1) + " - " + std::to_string(entries[i].unixTime) + ".txt save as " +
                    std::string(baseName(page.path)) + "...";
    };

    const BlockSettings settings = in.blockSettings();
    PagePipeline pipeline(pages.size());
    std::vector<PostPageScratch> scratch(pipeline.workers());
    out.writePages(
        Stage::PostPages, pipeline,
        [&](std::size_t k, unsigned worker, PageOut& page) {
            PostPageScratch& sc = scratch[worker];
            const std::size_t i = pages[k];
            in.fillPostContext(sc.post, in.entryPost(i), PageKind::PostPage);
            // Every text the page takes from the post, its neighbours or the settings is
            // converted to the page's character set (the day and month names of the date too).
            BlockValues values = in.blockValues(sc.post, sc.texts);
            const std::string previous =
                i > 0 ? neighbourLink(i - 1, s.edtPREVIEWPOST, "%previous_post%") : std::string();
            values.hasNext = i + 1 < total && entries[i + 1].published;
            const std::string next =
                values.hasNext ? neighbourLink(i + 1, s.edtNEXTPOST, "%next_post%") : std::string();
            values.previousPost = previous;
            values.nextPost = next;
            values.calendar = in.calendar(sc.post.monthKey, LinkForm::Archive, sc.calendar);
            std::string previousDate;
            buildBlock(kPostPageRender, settings, preparedPage, values, previousDate, sc.block);
            std::string& text = sc.block.block;
            std::string find;
            if (const std::size_t a = findFast(text, kFindStart); a != std::string::npos) {
                const std::size_t from = a + kFindStart.size();
                const std::size_t b = findFast(text, kFindEnd, from);
                if (b != std::string::npos) find.assign(text, from, b - from);
            }
            replaceFirstIn(text, ph::FINDKEYWORDS, urlEscape(find));
            page.bytes.swap(text);
            normalizeCrlfInPlace(page.bytes);
            if (i < compressorFrom) in.posts.releaseBody(entries[i].fileName);
            name(i, sc.post.postPage, page);
        },
        [&](std::size_t, PageOut& page) {
            out.queue().pushFront(page.path);
            out.log(std::move(page.note));
        },
        pages.size(),
        [&](std::size_t k, PageOut& page) {
            const std::size_t i = pages[k];
            name(i, in.entryPost(i).pageName(), page);
        });

    const std::vector<std::string> compressor = compressorEntries(in, published, compCount, compPerex);
    out.log("Completed");
    writePostLists(in, out, items);
    writeCompressorPage(in, out, compressor);
}

}  // namespace pm
