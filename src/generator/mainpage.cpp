// The main page, with the feeds and the text export made in the same pass over the newest posts.

#include "generator/pageframe.h"
#include "generator/stages.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

// Holds the page as one string and fills it step by step: the frame, then an insertion mark in
// place of the content block, then the newest posts in front of that mark. The same loop hands
// each post to the feeds. The returned facts carry the count text and the newest month, which
// stays unset when no visited post is published.
MainPageFacts writeMainPage(const RunInputs& in, SiteWriter& out) {
    const ProjectSettings& s = in.s;
    FeedCollector feeds(in);

    out.log("Reading from template...");
    const ContentBlock cb = splitContentBlock(
        readTextFile(requireTemplate(s.fileTEMPLATE, "the main page (Template for Main Page)")), s.fileTEMPLATE);
    MainPageFacts facts;
    facts.countText = cb.countText;

    out.log("Generating archive links...");
    const ArchiveLists lists = in.archiveLists(LinkForm::Main);

    std::string page = cb.templateText;
    fillPageFrame(page, in, LinkForm::Main, lists, kMainPageFrame);
    // The block is looked up in its original text, so a frame placeholder filled inside it would
    // have changed it and the search would fail.
    if (findFast(page, cb.block) == std::string::npos) {
        throw Error("The content block of the template \"" + s.fileTEMPLATE +
                    "\" could not be placed on the main page: keep page placeholders outside the block and put "
                    "<!-- %CONTENT_END% --> at the start of its line.");
    }
    replaceIn(page, cb.block, ph::INSERTION_MARK);

    int count = cb.count != 0 ? cb.count : toInt(s.edtCOUNT);
    // 300 becomes 44, 256 becomes 0 and -1 becomes 255, so the count is never negative below.
    count = count & 0xFF;  // the count is held in 8 bits
    const auto& entries = in.index.entries();
    count = std::min<int>(count, static_cast<int>(entries.size()));

    out.log("Generating main page...");
    const PageText block(cb.block);
    const BlockSettings settings = in.blockSettings();
    BlockScratch scratch;
    PostTexts texts;
    std::string previousDate;
    std::string rest;  // posts after the first, put in front of the mark at the end
    bool first = true;
    for (int visit = 0; visit < count; ++visit) {
        const auto& entry = entries[entries.size() - 1 - static_cast<std::size_t>(visit)];
        // A skipped entry still uses up a visit: with a count of 5 and one unpublished among the
        // last five entries, four posts appear.
        if (!entry.published) continue;
        const CachedPost& cached = in.posts.get(entry.fileName);
        const PostContext p = in.makePostContext(cached, PageKind::Main);
        if (first) facts.newestMonth = p.monthKey;
        feeds.add(in, p);
        buildBlock(kMainPageRender, settings, block, in.blockValues(p, texts), previousDate, scratch);
        std::string& rendered = scratch.block;
        rendered += "\r\n";
        // The first post enters the page before the calendar is filled in, so that replacement
        // sees its text; later posts wait in rest and are not searched for it.
        if (first) {
            replaceIn(page, ph::INSERTION_MARK, rendered + std::string(ph::INSERTION_MARK));
            std::string made;
            replaceIn(page, ph::CALENDAR, in.calendar(*facts.newestMonth, LinkForm::Main, made));
            first = false;
        } else {
            rest += rendered;
        }
    }
    if (!rest.empty()) replaceIn(page, ph::INSERTION_MARK, rest + std::string(ph::INSERTION_MARK));

    feeds.writeFeeds(in, out);
    const std::string text = feeds.textExport(in);

    replaceIn(page, std::string(ph::CONTENT_START) + facts.countText + " -->", "");
    // A count of 0 is no count attribute, but its marker is still to go.
    if (facts.countText.empty()) replaceIn(page, kZeroCountStart, "");
    replaceIn(page, ph::DATE, "");
    replaceIn(page, ph::DATEX, "");
    in.includes.apply(page);
    in.replaceList.apply(page);
    replaceIn(page, ph::INSERTION_MARK, "");
    // Comes after the includes and the replacement list, so neither can alter the version stamp.
    replaceIn(page, ph::CONTENT_END, "<!-- %postmill_" + in.fileVersion + "_" + in.fileDateTime + "% -->");
    out.writePage(in.mainFolder + s.edtMAINHTML, normalizeCrlf(page));

    if (feeds.text()) {
        out.log("Generating TXT file...");
        out.writePage(in.mainFolder + s.edtTXTFILE, normalizeCrlf(text));
    }

    FileQueue& queue = out.queue();
    // The steps above can throw, and the function then leaves before this clear drops the earlier
    // entries.
    queue.clear();
    queue.pushBack(in.mainFolder + s.edtMAINHTML);
    queue.pushBack(in.mainFolder + s.edtRSSFILE);
    if (s.chkFULLRSS) queue.pushBack(in.mainFolder + "full_" + s.edtRSSFILE);
    queue.pushBack(in.mainFolder + s.edtTXTFILE);
    queue.pushBack(in.mainFolder + "atom.xml");
    return facts;
}

}  // namespace pm
