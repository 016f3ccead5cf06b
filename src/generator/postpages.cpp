// One page per changed post, the two post lists and the compressor page, in one pass over the
// post index.

#include "app/errors.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/text.h"
#include "app/workspace.h"
#include "generator/generation.h"
#include "generator/texthelpers.h"
#include "posts/changekeys.h"

#include <algorithm>

namespace pm {

namespace {

constexpr std::string_view kFindStart = "<!-- FINDKEYWORDS [";
constexpr std::string_view kFindEnd = "] -->";

std::string loadRequired(const std::string& path, const char* setting) {
    if (path.empty()) throw FileError(std::string("No template is set for ") + setting + ".");
    return loadTemplateLines(path);
}

}  // namespace

void GenerationRun::GenPostPages() {
    includes.load(resolveDateNamesPath(s.fileincludes, s.pathCONF, ws.home), ws.home.ExeFolder());
    std::string prepared = loadRequired(s.postsTEMPLATE, "post pages (Template for Posts)");
    log("Generating archive links...");
    GenArchive(LinkForm::Archive);
    if (!s.lstCATEGORY.empty()) replaceIn(prepared, ph::CATEGORY_LIST, categoryLinkList(LinkForm::Archive));
    replaceIn(prepared, ph::ARCHIVE, shownArchive);
    replaceIn(prepared, ph::BUILD, ws.version.fileVersion);
    replaceIn(prepared, ph::CHARSET, charsetName(s.rgCHARSET));
    replaceIn(prepared, ph::POST_COUNT, std::to_string(publishedCount));
    includes.apply(prepared);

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
            const PostRecord& r = posts.get(e.fileName);
            const PostContext p = MakePostContext(r, PageKind::Archive);
            const std::string item =
                "<li><a href=\"" + s.edtMAINURI + s.dirPATHARCHIVES + p.postPage + "\">" + r.title + "</a></li>";
            if (plain) plainItems.push_back(item);
            if (formatted) formattedItems.push_back(item);
        }
        if (IsChangedFile(e.fileName)) pages.push_back(i);
    }

    // A link to a neighbouring entry of the index, or nothing.
    auto neighbourLink = [&](std::size_t index, const std::string& text, std::string_view mark) -> std::string {
        const auto& e = entries[index];
        if (!e.published) return {};
        const PostRecord& r = posts.get(e.fileName);
        if (r.title.empty()) return {};
        const PostContext p = MakePostContext(r, PageKind::Archive);
        return replaceFirst(text, mark, "<a href=\"" + p.postPage + "\">" + r.title + "</a>");
    };

    writePagesInOrder(
        pages.size(),
        [&](std::size_t k) {
            const std::size_t i = pages[k];
            const PostRecord& r = posts.get(entries[i].fileName);
            const PostContext p = MakePostContext(r, PageKind::PostPage);
            std::string page = prepared;
            const std::string date = replaceAll(s.edtDATEFORM, "%date%", p.dateString);
            replaceIn(page, ph::DATE, date);
            replaceIn(page, ph::DAY, p.day2);
            replaceIn(page, ph::MONTH, p.month2);
            replaceIn(page, ph::YEAR, p.yearText);
            replaceIn(page, ph::DATEX, date);
            replaceIn(page, ph::TIME, p.hour2 + ":" + p.minute2);
            replaceIn(page, ph::PERMALINK, replaceFirst(p.archivePage + "#" + p.anchor, "-", s.edtSEPARATOR));
            replaceIn(page, ph::PREVIOUS_POST, i > 0 ? neighbourLink(i - 1, s.edtPREVIEWPOST, "%previous_post%") : "");
            if (i + 1 < total && entries[i + 1].published) {
                replaceIn(page, ph::NEXT_POST, neighbourLink(i + 1, s.edtNEXTPOST, "%next_post%"));
            }
            replaceIn(page, ph::SEOPERMALINK, p.postPage);
            replaceIn(page, ph::ANCHOR, p.anchor);
            replaceIn(page, ph::SEOID, p.unix);
            includes.apply(page);
            const std::string title = ConvertOutput(r.title, s.rgCHARSET);
            replaceIn(page, ph::TITLEX, ConvertOutput(replaceAll(replaceAll(r.title, " ", "%20"), "\"", "_"), s.rgCHARSET));
            std::string t10(std::string_view(r.title).substr(0, 10));
            std::erase_if(t10, [](char c) { return c == ' ' || c == '.' || c == '&'; });
            replaceIn(page, ph::TITLE10, ConvertOutput(ToAscii(t10), s.rgCHARSET));
            replaceIn(page, ph::TITLE, title);
            replaceIn(page, ph::POST_TITLE, title);
            replaceFirstIn(page, ph::KEYWORDS, r.keywords.empty() ? s.edtKEYWORDS : r.keywords);
            replaceIn(page, ph::ARCHLINK, p.archivePage);
            if (!r.category.empty()) {
                replaceIn(page, ph::CATEGORY, replaceAll(s.edtCATEGDESC, "%cat_link%", categoryLink(r.category, "")));
            }
            std::string body = ConvertOutput(p.body, s.rgCHARSET);
            if (s.rgPARAGRAPH == 0) {
                replaceIn(body, "\n", "<br />");
            } else if (s.rgPARAGRAPH == 1) {
                replaceIn(body, "\r\n\r\n", "</p>\r\n<p>");
            }
            replaceList.apply(body);
            replaceIn(page, ph::CONTENT, body);
            replaceIn(page, ph::IMG, p.imgPath);
            replaceIn(page, ph::AUTHOR, r.author);
            replaceIn(page, ph::AUTHOR_MAIL, r.email);
            replaceIn(page, ph::CALENDAR, genCalendar(p.monthKey, LinkForm::Archive));
            std::string find;
            if (const std::size_t a = findFast(page, kFindStart); a != std::string::npos) {
                const std::size_t from = a + kFindStart.size();
                const std::size_t b = findFast(page, kFindEnd, from);
                if (b != std::string::npos) find = page.substr(from, b - from);
            }
            replaceFirstIn(page, ph::FINDKEYWORDS, UrlEscape(find));
            return PageOut{archiveFolder + p.postPage, normalizeCrlf(page)};
        },
        [&](std::size_t k, const PageOut& out) {
            const std::size_t i = pages[k];
            ws.uploads.lstFILESFTP.pushFront(out.path);
            log(std::to_string(i + 1) + " - " + std::to_string(entries[i].unixTime) + ".txt save as " +
                std::string(baseName(out.path)) + "...");
        },
        50, 95);

    // The compressor page holds the newest posts: only those entries are made.
    std::vector<std::string> compressor;  // newest first
    for (auto it = published.rbegin(); it != published.rend() && static_cast<int>(compressor.size()) < compCount; ++it) {
        const PostRecord& r = posts.get(entries[*it].fileName);
        const PostContext p = MakePostContext(r, PageKind::Main);
        const std::string link = s.dirPATHARCHIVES + p.postPage;
        const std::string category =
            r.category.empty() ? std::string()
                               : replaceAll(s.edtCATEGDESC, "%cat_link%",
                                            "<a href=\"" + s.dirPATHARCHIVES + categoryFileName(s, r.category) + "\">" +
                                                r.category + "</a>");
        const std::string plain = PlainTextExcerpt(r.body);
        const std::size_t cut = static_cast<std::size_t>(std::max(compPerex, 0));
        std::string entry = "<div class=\"komp_post\">\r\n";
        entry += "<div class=\"komp_title\"><a href=\"" + link + "\">" + r.title + "</a></div>";
        entry += "<div class=\"komp_date\">" + replaceAll(s.edtDATEFORM, "%date%", p.dateString) + ", " + p.hour2 + ":" +
                 p.minute2 + " " + category + "</div>";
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
    const std::string listPath = AddBackslash(s.pathMAIN) + s.edtLIST;
    writePage(listPath, ConvertOutput(list, s.rgCHARSET));
    ws.uploads.lstFILESFTP.pushFront(listPath);

    if (!s.fileLIST.empty()) {
        std::string page = loadTemplateLines(s.fileLIST);
        includes.apply(page);
        replaceIn(page, ph::ARCHIVE, shownArchive);
        replaceIn(page, ph::BUILD, ws.version.fileVersion);
        replaceIn(page, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceFirstIn(page, ph::KEYWORDS, s.edtKEYWORDS);
        replaceIn(page, ph::POST_COUNT, std::to_string(publishedCount));
        replaceIn(page, ph::CATEGORY_LIST, s.lstCATEGORY.empty() ? std::string() : categoryLinkList(LinkForm::Archive));
        std::string items = "<ul>\r\n";
        for (auto it = formattedItems.rbegin(); it != formattedItems.rend(); ++it) items += *it + "\r\n";
        items += "</ul>";
        replaceIn(page, ph::LIST, ConvertOutput(items, s.rgCHARSET));
        const std::string path = AddBackslash(s.pathMAIN) + s.edtLISTINC;
        writePage(path, page);
        ws.uploads.lstFILESFTP.pushFront(path);
    }

    if (!s.fileCOMP.empty()) {
        std::string page = loadTemplateLines(s.fileCOMP);
        includes.apply(page);
        std::string content;
        for (const auto& e : compressor) content += e;
        replaceIn(page, ph::COMP_CONTENT, ConvertOutput(content, s.rgCHARSET));
        replaceIn(page, ph::COMP_COUNT, s.edtPOSTCOMP);
        replaceIn(page, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceFirstIn(page, ph::KEYWORDS, s.edtKEYWORDS);
        if (const auto newest = ws.index.newestPublished()) {
            replaceIn(page, ph::CALENDAR, genCalendar(monthKey(parsePostName(*newest).unixTime), LinkForm::Main));
        }
        const std::string path = AddBackslash(s.pathMAIN) + s.edtCOMPFILENAME;
        writePage(path, page);
        ws.uploads.lstFILESFTP.pushFront(path);
    }
}

}  // namespace pm
