// The compressor page: title, date, time, category and a short excerpt of the newest posts.

#include "generator/pageframe.h"
#include "generator/stages.h"

#include "posts/changekeys.h"

#include "base/datetime.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>

namespace pm {

// Walks the published positions from the back, so the list must come in oldest first for the
// entries to be newest first. A count of zero or less gives no entries, and fewer posts than count
// give as many as there are. The texts stay unconverted here; writeCompressorPage converts them
// all together.
std::vector<std::string> compressorEntries(const RunInputs& in, const std::vector<std::size_t>& published, int count,
                                           int perex) {
    const ProjectSettings& s = in.s;
    std::vector<std::string> entries;  // newest first
    for (auto it = published.rbegin(); it != published.rend() && static_cast<int>(entries.size()) < count; ++it) {
        const CachedPost& post = in.entryPost(*it);
        const PostRecord& r = post.record;
        const PostContext p = in.makePostContext(post, PageKind::Main);
        const std::string link = s.dirPATHARCHIVES + p.postPage;
        // A post without a category gets an empty text, not the category pattern with an empty
        // link in it.
        const std::string category =
            r.category.empty() ? std::string()
                               : replaceAll(s.edtCATEGDESC, "%cat_link%",
                                            "<a href=\"" + s.dirPATHARCHIVES + categoryFileName(s, r.category) + "\">" +
                                                r.category + "</a>");
        const std::string plain = plainTextExcerpt(post.rawBody());
        // A negative perex counts as 0. With perex 30, a text of 100 bytes gives its first 30 and
        // a linked "...", while one of exactly 30 goes in whole without the link.
        const std::size_t cut = static_cast<std::size_t>(std::max(perex, 0));
        std::string entry = "<div class=\"komp_post\">\r\n";
        entry += "<div class=\"komp_title\"><a href=\"" + link + "\">" + r.title + "</a></div>";
        entry += "<div class=\"komp_date\">" + replaceAll(s.edtDATEFORM, "%date%", p.dateString) + ", " + p.hour2 +
                 ":" + p.minute2 + " " + category + "</div>";
        entry += "<div class=\"komp_perex\">" + plain.substr(0, std::min(cut, plain.size()));
        entry += plain.size() > cut ? "<a href=\"" + link + "\">...</a></div>" : std::string("</div>");
        entry += "</div>\r\n";
        entries.push_back(std::move(entry));
    }
    return entries;
}

void writeCompressorPage(const RunInputs& in, SiteWriter& out, const std::vector<std::string>& entries) {
    const ProjectSettings& s = in.s;
    if (s.fileCOMP.empty()) return;
    std::string page = loadTemplateLines(s.fileCOMP);
    const ArchiveLists none;
    // The frame is filled in two passes with the entries put in between, so only the second pass
    // sees placeholders that come in with the entries' text.
    fillPageFrame(page, in, LinkForm::Main, none, kCompressorFrame);
    std::string content;
    for (const auto& e : entries) content += e;
    replaceIn(page, ph::COMP_CONTENT, convertOutput(content, s.rgCHARSET));
    replaceIn(page, ph::COMP_COUNT, in.toOutput(s.edtPOSTCOMP));
    fillPageFrame(page, in, LinkForm::Main, none, kCompressorFrameAfter);
    // The calendar shows the month of the newest published post; with no published post this step
    // is skipped.
    if (const auto newest = in.index.newestPublished()) {
        std::string made;
        replaceIn(page, ph::CALENDAR, in.calendar(monthKey(parsePostName(*newest).unixTime), LinkForm::Main, made));
    }
    const std::string path = addBackslash(s.pathMAIN) + s.edtCOMPFILENAME;
    out.writePage(path, page);
    // Queued at the front, ahead of the paths already waiting there.
    out.queue().pushFront(path);
}

}  // namespace pm
