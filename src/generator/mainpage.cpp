// The main page, the feeds and the text export: one pass over the newest posts.

#include "generator/generation.h"

#include "posts/postsworkspace.h"

#include "base/datetime.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <optional>

namespace pm {

namespace {

std::string postTimeText(const PostContext& p) {
    return p.yearText + "-" + p.month2 + "-" + p.day2 + "T" + p.hour2 + ":" + p.minute2 + ":00+01:00";
}

std::string runTimeText() {
    const DateTime now = nowLocal();
    return std::to_string(now.year) + "-" + twoDigits(now.month) + "-" + twoDigits(now.day) + "T" +
           twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":00+01:00";
}

}  // namespace

void GenerationRun::mainPage() {
    const bool rss = !s.edtRSSTEMPLATE.empty();
    const bool txt = !s.edtTXTTEMPLATE.empty();
    if (rss) rssTemplate_ = loadTemplateLines(s.edtRSSTEMPLATE);
    if (txt) txtTemplate_ = loadTemplateLines(s.edtTXTTEMPLATE);

    log("Reading from template...");
    const ContentBlock cb = splitContentBlock(
        readTextFile(requireTemplate(s.fileTEMPLATE, "the main page (Template for Main Page)")), s.fileTEMPLATE);
    countText = cb.countText;

    log("Generating archive links...");
    genArchive(LinkForm::Main);

    std::string page = cb.templateText;
    if (!s.lstCATEGORY.empty()) replaceIn(page, ph::CATEGORY_LIST, categoryLinkList(LinkForm::Main));
    replaceIn(page, ph::ARCHIVE, shownArchive);
    replaceIn(page, ph::CHARSET, charsetName(s.rgCHARSET));
    replaceFirstIn(page, ph::KEYWORDS, toOutput(s.edtKEYWORDS));
    replaceIn(page, ph::BUILD, ws.version.fileVersion);
    replaceIn(page, ph::POST_COUNT, std::to_string(publishedCount));
    includes.apply(page);
    if (findFast(page, cb.block) == std::string::npos) {
        throw Error("The content block of the template \"" + s.fileTEMPLATE +
                    "\" could not be placed on the main page: keep page placeholders outside the block and put "
                    "<!-- %CONTENT_END% --> at the start of its line.");
    }
    replaceIn(page, cb.block, ph::INSERTION_MARK);

    int count = cb.count != 0 ? cb.count : toInt(s.edtCOUNT);
    count = count & 0xFF;  // the count is held in 8 bits
    const auto& entries = ws.index.entries();
    count = std::min<int>(count, static_cast<int>(entries.size()));

    log("Generating main page...");
    std::string rssItems, rdfItems, rdfList, fullRdfItems, atomEntries, txtItems, lastAuthor;
    std::string previousDate;
    std::string rest;  // posts after the first, put in front of the mark at the end
    bool first = true;
    const std::string imgUrl = s.edtMAINURI + imgFromMain;
    std::optional<int> lengthPost;  // converted where the first feed entry needs it
    for (int visit = 0; visit < count; ++visit) {
        const auto& entry = entries[entries.size() - 1 - static_cast<std::size_t>(visit)];
        if (!entry.published) continue;
        const CachedPost& cached = posts.get(entry.fileName);
        const PostRecord& record = cached.record;
        const PostContext p = makePostContext(cached, PageKind::Main);
        if (first) newestMonth = p.monthKey;
        const std::string postUrl = s.edtMAINURI + s.dirPATHARCHIVES + p.postPage;
        if (rss) {
            const std::string title = convertOutput(record.title, s.rgCHARSET);
            const std::string author = convertOutput(record.author, s.rgCHARSET);
            const std::string category = convertOutput(record.category, s.rgCHARSET);
            lastAuthor = author;
            std::string d(p.body);
            for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"&nbsp;", " "},
                                           {"&bdquo;", " "},
                                           {"&rdquo;", " "},
                                           {"&mdash;", "-"},
                                           {"&ndash;", "-"},
                                           {"&lt;", ""},
                                           {"\r\n", " "},
                                           {"&gt;", ""},
                                           {"%;", ""},
                                           {"&trade;", " "},
                                           {"&", "&amp;"}}) {
                replaceIn(d, from, to);
            }
            convertOutputInPlace(d, s.rgCHARSET);
            std::string full;
            if (s.chkFULLRSS) {
                full = replaceAll(d, ph::IMG, imgUrl);
                replaceIn(full, "<", "&lt;");
                replaceIn(full, ">", "&gt;");
                replaceIn(full, "&lt;img src=", "&lt;img style=\"border: none\" src=");
            }
            if (!lengthPost) lengthPost = toInt(s.edtLENGHTPOST);
            if (*lengthPost != 0) {
                d = (*lengthPost > 0 ? d.substr(0, static_cast<std::size_t>(*lengthPost)) : std::string()) + "...";
            }
            d = plainTextExcerpt(d);
            const std::string time = postTimeText(p);
            const std::string archiveUrl = s.edtMAINURI + s.dirPATHARCHIVES + p.archivePage + "#" + p.anchor;
            rssItems += "\t\t<item>\r\n\t\t\t<title>" + title + "</title>\r\n\t\t\t<description>" + d +
                        "</description>\r\n\t\t\t<link>" + archiveUrl + "</link>\r\n\t\t</item>\r\n";
            auto rdf = [&](const std::string& description) {
                return "\t\t<item rdf:about=\"" + postUrl + "\">\r\n\t\t\t<title>" + title + "</title>\r\n\t\t<link>" +
                       postUrl + "</link>\r\n\t\t\t<description>" + description +
                       "</description>\r\n\t\t\t<dc:subject>" + category + "</dc:subject>\r\n\t\t\t<dc:creator>" +
                       author + "</dc:creator>\r\n\t\t\t<dc:date>" + time + "</dc:date>\r\n\t\t</item>\r\n";
            };
            rdfItems += rdf(d);
            rdfList += "\t\t<rdf:li rdf:resource=\"" + postUrl + "\" />\r\n";
            if (s.chkFULLRSS) fullRdfItems += rdf(full);
            const std::string atomBody = convertOutput(replaceAll(p.body, ph::IMG, imgFromMain), s.rgCHARSET);
            atomEntries += "<entry>\r\n\t<title type=\"text/html\" mode=\"escaped\">" + title +
                           "</title>\r\n\t<link rel=\"alternate\" type=\"text/html\" href=\"" + postUrl +
                           "\" />\r\n\t<author>\r\n\t\t<name>" + author + "</name>\r\n\t</author>\r\n\t<modified>" +
                           time + "</modified>\r\n\t<issued>" + time +
                           "</issued>\r\n\t<content type=\"application/xhtml+xml\" xml:base=\"" + s.edtMAINURI +
                           "\" xml:lang=\"cs-CZ\" xml:space=\"preserve\">\r\n\t\t<div "
                           "xmlns=\"http://www.w3.org/1999/xhtml\">\r\n\t\t" +
                           atomBody + "\r\n\t\t</div>\r\n\t</content>\r\n</entry>\r\n";
        }
        if (txt) {
            txtItems += "<h2>" + record.title + "</h2>\r\n<h3>" + p.dateString + " <a href=\"" + postUrl + "\">" +
                        p.hour2 + ":" + p.minute2 + "</a></h3>\r\n";
            txtItems += p.body;
            txtItems += "\r\n";
        }
        std::string rendered = renderPost(cb.block, p, previousDate);
        rendered += "\r\n";
        if (first) {
            replaceIn(page, ph::INSERTION_MARK, rendered + std::string(ph::INSERTION_MARK));
            replaceIn(page, ph::CALENDAR, genCalendar(*newestMonth, LinkForm::Main));
            first = false;
        } else {
            rest += rendered;
        }
    }
    if (!rest.empty()) replaceIn(page, ph::INSERTION_MARK, rest + std::string(ph::INSERTION_MARK));

    if (rss) {
        log("Generating RSS file...");
        const std::string now = runTimeText();
        auto fillFeed = [&](std::string feed, const std::string& seoItems, const std::string& items) {
            replaceFirstIn(feed, ph::SEOITEMS, seoItems);
            replaceFirstIn(feed, ph::LIST_ITEMS, rdfList);
            replaceFirstIn(feed, ph::ITEMS, items);
            replaceIn(feed, ph::CHARSET, charsetName(s.rgCHARSET));
            replaceIn(feed, ph::BUILD_DATE_TIME, now);
            replaceIn(feed, ph::MAIN_URL, s.edtMAINURI);
            replaceIn(feed, ph::WEBLOG_TITLE, ws.project.name);
            replaceIn(feed, ph::AUTHOR, lastAuthor);
            includes.apply(feed);
            replaceList.apply(feed);
            return feed;
        };
        writePage(mainFolder + s.edtRSSFILE, normalizeCrlf(fillFeed(rssTemplate_, rdfItems, rssItems)));
        if (s.chkFULLRSS) {
            writePage(mainFolder + "full_" + s.edtRSSFILE,
                      normalizeCrlf(fillFeed(rssTemplate_, fullRdfItems, fullRdfItems)));
        }
        if (!s.edtATOMTEMPLATE.empty()) {
            std::string atom = loadTemplateLines(s.edtATOMTEMPLATE);
            replaceFirstIn(atom, ph::ATOM_ITEMS, atomEntries);
            replaceIn(atom, ph::CHARSET, charsetName(s.rgCHARSET));
            replaceIn(atom, ph::BUILD_DATE_TIME, now);
            replaceIn(atom, ph::MAIN_URL, s.edtMAINURI);
            replaceIn(atom, ph::WEBLOG_TITLE, ws.project.name);
            includes.apply(atom);
            replaceList.apply(atom);
            writePage(mainFolder + "atom.xml", normalizeCrlf(atom));
        }
    }

    std::string text;
    if (txt) {
        convertOutputInPlace(txtItems, s.rgCHARSET);
        replaceList.apply(txtItems);
        text = txtTemplate_;
        replaceFirstIn(text, ph::CONTENT, txtItems);
        replaceIn(text, ph::IMG, imgFromMain);
        replaceIn(text, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceIn(text, ph::KEYWORDS, s.edtKEYWORDS);
    }

    replaceIn(page, std::string(ph::CONTENT_START) + countText + " -->", "");
    replaceIn(page, ph::DATE, "");
    replaceIn(page, ph::DATEX, "");
    includes.apply(page);
    replaceList.apply(page);
    replaceIn(page, ph::INSERTION_MARK, "");
    replaceIn(page, ph::CONTENT_END,
              "<!-- %postmill_" + ws.version.fileVersion + "_" + ws.version.fileDateTime + "% -->");
    writePage(mainFolder + s.edtMAINHTML, normalizeCrlf(page));

    if (txt) {
        log("Generating TXT file...");
        if (s.chkASCII) text = codepage::toAscii(text);
        writePage(mainFolder + s.edtTXTFILE, normalizeCrlf(text));
    }

    FileQueue& queue = ws.uploads.lstFILESFTP;
    queue.clear();
    queue.pushBack(mainFolder + s.edtMAINHTML);
    queue.pushBack(mainFolder + s.edtRSSFILE);
    if (s.chkFULLRSS) queue.pushBack(mainFolder + "full_" + s.edtRSSFILE);
    queue.pushBack(mainFolder + s.edtTXTFILE);
    queue.pushBack(mainFolder + "atom.xml");
}

}  // namespace pm
