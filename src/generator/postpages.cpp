// One page per changed post, the two post lists and the compressor page, in one pass over the
// post index.

#include "generator/generation.h"

#include "posts/changekeys.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>

namespace pm {

namespace {

constexpr std::string_view kFindStart = "<!-- FINDKEYWORDS [";
constexpr std::string_view kFindEnd = "] -->";

}  // namespace

void GenerationRun::genPostPages() {
    std::string prepared = loadTemplateLines(requireTemplate(s.postsTEMPLATE, "post pages (Template for Posts)"));
    log("Generating archive links...");
    genArchive(LinkForm::Archive);
    if (!s.lstCATEGORY.empty()) replaceIn(prepared, ph::CATEGORY_LIST, categoryLinkList(LinkForm::Archive));
    replaceIn(prepared, ph::ARCHIVE, shownArchive);
    replaceIn(prepared, ph::BUILD, ws.version.fileVersion);
    replaceIn(prepared, ph::CHARSET, charsetName(s.rgCHARSET));
    replaceIn(prepared, ph::POST_COUNT, std::to_string(publishedCount));
    includes.apply(prepared);
    const PageText preparedPage(std::move(prepared));

    const auto& entries = ws.index.entries();
    if (generateAll) {
        for (const auto& e : entries) {
            if (e.published && changeKeys_.count(lowerAscii(e.fileName)) == 0) addChangeKey(e.fileName);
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

    std::vector<std::string> plainItems, formattedItems;  // in pass order: oldest first
    std::vector<std::size_t> published;
    std::vector<std::size_t> pages;  // entries that get their page
    for (std::size_t i = 0; i < total; ++i) {
        const auto& e = entries[i];
        if (!e.published) continue;
        published.push_back(i);
        const bool plain = inWindow(i, n1);
        const bool formatted = inWindow(i, n2);
        if (plain || formatted) {
            const CachedPost& post = entryPost(i);
            const PostRecord& r = post.record;
            const PostContext p = makePostContext(post, PageKind::Archive);
            const std::string item =
                "<li><a href=\"" + s.edtMAINURI + s.dirPATHARCHIVES + p.postPage + "\">" + r.title + "</a></li>";
            if (plain) plainItems.push_back(item);
            if (formatted) formattedItems.push_back(item);
        }
        if (isChangedFile(e.fileName)) pages.push_back(i);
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
        const CachedPost& post = entryPost(index);
        const PostRecord& r = post.record;
        if (r.title.empty()) return {};
        const std::string postPage = std::to_string(r.unixTime) + "-" + post.seoName;
        return replaceFirst(text, mark, "<a href=\"" + postPage + "\">" + r.title + "</a>");
    };

    writePagesInOrder(
        pages.size(),
        [&](std::size_t k, PageOut& out) {
            const std::size_t i = pages[k];
            const CachedPost& post = entryPost(i);
            const PostRecord& r = post.record;
            // Each thread fills its pages in the same buffers.
            thread_local PostContext p;
            fillPostContext(p, post, PageKind::PostPage);
            thread_local PageText page;
            thread_local std::vector<PageText::Step> steps;
            thread_local std::string date, time, perma, archLink, title, tx, body, find;
            page.assign(preparedPage);
            steps.clear();
            // Every text the page takes from the post, its neighbours or the settings is converted
            // to the page's character set (the day and month names of the date too).
            date.assign(s.edtDATEFORM);
            replaceAllInPlace(date, "%date%", p.dateString);
            convertOutputInPlace(date, s.rgCHARSET);
            time.assign(p.hour2).append(":").append(p.minute2);
            perma.assign(p.archivePage).append("#").append(p.anchor);
            replaceFirstInPlace(perma, "-", s.edtSEPARATOR);
            convertOutputInPlace(perma, s.rgCHARSET);
            archLink.assign(p.archivePage);
            convertOutputInPlace(archLink, s.rgCHARSET);
            const std::string previous =
                toOutput(i > 0 ? neighbourLink(i - 1, s.edtPREVIEWPOST, "%previous_post%") : std::string());
            const bool hasNext = i + 1 < total && entries[i + 1].published;
            const std::string next =
                toOutput(hasNext ? neighbourLink(i + 1, s.edtNEXTPOST, "%next_post%") : std::string());
            steps.insert(steps.end(), {{ph::DATE, date},
                                       {ph::DAY, p.day2},
                                       {ph::MONTH, p.month2},
                                       {ph::YEAR, p.yearText},
                                       {ph::DATEX, date},
                                       {ph::TIME, time},
                                       {ph::PERMALINK, perma},
                                       {ph::PREVIOUS_POST, previous}});
            if (hasNext) steps.push_back({ph::NEXT_POST, next});
            steps.insert(steps.end(), {{ph::SEOPERMALINK, p.postPage}, {ph::ANCHOR, p.anchor}, {ph::SEOID, p.unix}});
            includes.appendSteps(steps);
            title.assign(r.title);
            convertOutputInPlace(title, s.rgCHARSET);
            tx.assign(r.title);
            titleXInPlace(tx);
            convertOutputInPlace(tx, s.rgCHARSET);
            const std::string t10 = convertOutput(title10(r.title), s.rgCHARSET);
            const std::string keywords = toOutput(r.keywords.empty() ? s.edtKEYWORDS : r.keywords);
            steps.insert(steps.end(), {{ph::TITLEX, tx},
                                       {ph::TITLE10, t10},
                                       {ph::TITLE, title},
                                       {ph::POST_TITLE, title},
                                       {ph::KEYWORDS, keywords, false},
                                       {ph::ARCHLINK, archLink}});
            const std::string category = r.category.empty() ? std::string() : toOutput(archiveCategoryText(r.category));
            if (!r.category.empty()) steps.push_back({ph::CATEGORY, category});
            body.assign(p.body);
            convertOutputInPlace(body, s.rgCHARSET);
            if (s.rgPARAGRAPH == 0) {
                replaceIn(body, "\n", "<br />");
            } else if (s.rgPARAGRAPH == 1) {
                replaceIn(body, "\r\n\r\n", "</p>\r\n<p>");
            }
            replaceList.apply(body);
            const std::string& calendar = calendarText(p.monthKey, LinkForm::Archive);
            const std::string author = toOutput(r.author);
            const std::string email = toOutput(r.email);
            steps.insert(steps.end(), {{ph::CONTENT, body},
                                       {ph::IMG, imgFromArchiveOut_},
                                       {ph::AUTHOR, author},
                                       {ph::AUTHOR_MAIL, email},
                                       {ph::CALENDAR, calendar}});
            page.apply(steps.data(), steps.size());
            find.clear();
            if (const std::size_t a = findFast(page.str(), kFindStart); a != std::string::npos) {
                const std::size_t from = a + kFindStart.size();
                const std::size_t b = findFast(page.str(), kFindEnd, from);
                if (b != std::string::npos) find.assign(page.str(), from, b - from);
            }
            page.replaceFirst(ph::FINDKEYWORDS, urlEscape(find));
            page.handOver(out.bytes);
            normalizeCrlfInPlace(out.bytes);
            if (i < compressorFrom) posts.releaseBody(entries[i].fileName);
            out.path = archiveFolder + p.postPage;
            out.note = std::to_string(i + 1) + " - " + std::to_string(entries[i].unixTime) + ".txt save as " +
                       std::string(baseName(out.path)) + "...";
        },
        [&](std::size_t, PageOut& out) {
            ws.uploads.lstFILESFTP.pushFront(out.path);
            log(std::move(out.note));
        },
        50, 95);

    // The compressor page holds the newest posts: only those entries are made.
    std::vector<std::string> compressor;  // newest first
    for (auto it = published.rbegin(); it != published.rend() && static_cast<int>(compressor.size()) < compCount;
         ++it) {
        const CachedPost& post = entryPost(*it);
        const PostRecord& r = post.record;
        const PostContext p = makePostContext(post, PageKind::Main);
        const std::string link = s.dirPATHARCHIVES + p.postPage;
        const std::string category =
            r.category.empty() ? std::string()
                               : replaceAll(s.edtCATEGDESC, "%cat_link%",
                                            "<a href=\"" + s.dirPATHARCHIVES + categoryFileName(s, r.category) + "\">" +
                                                r.category + "</a>");
        const std::string plain = plainTextExcerpt(post.rawBody());
        const std::size_t cut = static_cast<std::size_t>(std::max(compPerex, 0));
        std::string entry = "<div class=\"komp_post\">\r\n";
        entry += "<div class=\"komp_title\"><a href=\"" + link + "\">" + r.title + "</a></div>";
        entry += "<div class=\"komp_date\">" + replaceAll(s.edtDATEFORM, "%date%", p.dateString) + ", " + p.hour2 +
                 ":" + p.minute2 + " " + category + "</div>";
        entry += "<div class=\"komp_perex\">" + plain.substr(0, std::min(cut, plain.size()));
        entry += plain.size() > cut ? "<a href=\"" + link + "\">...</a></div>" : std::string("</div>");
        entry += "</div>\r\n";
        compressor.push_back(std::move(entry));
    }
    log("Completed");

    // The plain list.
    std::string list = "<ul>\r\n";
    for (auto it = plainItems.rbegin(); it != plainItems.rend(); ++it) list += *it + "\r\n";
    list += "</ul>\r\n";
    const std::string listPath = addBackslash(s.pathMAIN) + s.edtLIST;
    writePage(listPath, convertOutput(list, s.rgCHARSET));
    ws.uploads.lstFILESFTP.pushFront(listPath);

    if (!s.fileLIST.empty()) {
        std::string page = loadTemplateLines(s.fileLIST);
        includes.apply(page);
        replaceIn(page, ph::ARCHIVE, shownArchive);
        replaceIn(page, ph::BUILD, ws.version.fileVersion);
        replaceIn(page, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceFirstIn(page, ph::KEYWORDS, toOutput(s.edtKEYWORDS));
        replaceIn(page, ph::POST_COUNT, std::to_string(publishedCount));
        replaceIn(page, ph::CATEGORY_LIST, s.lstCATEGORY.empty() ? std::string() : categoryLinkList(LinkForm::Archive));
        std::string items = "<ul>\r\n";
        for (auto it = formattedItems.rbegin(); it != formattedItems.rend(); ++it) items += *it + "\r\n";
        items += "</ul>";
        replaceIn(page, ph::LIST, convertOutput(items, s.rgCHARSET));
        const std::string path = addBackslash(s.pathMAIN) + s.edtLISTINC;
        writePage(path, page);
        ws.uploads.lstFILESFTP.pushFront(path);
    }

    if (!s.fileCOMP.empty()) {
        std::string page = loadTemplateLines(s.fileCOMP);
        includes.apply(page);
        std::string content;
        for (const auto& e : compressor) content += e;
        replaceIn(page, ph::COMP_CONTENT, convertOutput(content, s.rgCHARSET));
        replaceIn(page, ph::COMP_COUNT, toOutput(s.edtPOSTCOMP));
        replaceIn(page, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceFirstIn(page, ph::KEYWORDS, toOutput(s.edtKEYWORDS));
        if (const auto newest = ws.index.newestPublished()) {
            replaceIn(page, ph::CALENDAR, genCalendar(monthKey(parsePostName(*newest).unixTime), LinkForm::Main));
        }
        const std::string path = addBackslash(s.pathMAIN) + s.edtCOMPFILENAME;
        writePage(path, page);
        ws.uploads.lstFILESFTP.pushFront(path);
    }
}

}  // namespace pm
