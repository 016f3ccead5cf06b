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

// The description cut to its first n bytes, cut back where the cut would split an "&amp;" or a
// UTF-8 character (either would leave the feed ill-formed).
std::string cutDescription(const std::string& d, int n, bool utf8) {
    std::size_t cut = n > 0 ? std::min(static_cast<std::size_t>(n), d.size()) : 0;
    if (utf8) {
        while (cut > 0 && cut < d.size() && (static_cast<unsigned char>(d[cut]) & 0xC0) == 0x80) --cut;
    }
    if (cut > 0 && cut < d.size()) {
        const std::size_t amp = d.rfind('&', cut - 1);
        if (amp != std::string::npos && cut - amp < 8 && d.find(';', amp) >= cut) cut = amp;
    }
    return d.substr(0, cut) + "...";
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
    std::string rssItems, fullRssItems, rdfItems, rdfList, fullRdfItems, atomEntries, txtItems, lastAuthor;
    std::string previousDate;
    std::string rest;  // posts after the first, put in front of the mark at the end
    bool first = true;
    // Every text a feed takes from a post or a setting is escaped for XML (on the Windows-1250
    // text, before the conversion) and converted.
    auto feedText = [&](std::string_view text) { return toOutput(xmlText(text)); };
    auto feedUrl = [&](std::string_view url) { return toOutput(xmlEscape(url)); };
    const std::string imgUrl = feedUrl(s.edtMAINURI + imgFromMain);
    const std::string mainUrl = feedUrl(s.edtMAINURI);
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
            const std::string title = feedText(record.title);
            const std::string author = feedText(record.author);
            const std::string category = feedText(record.category);
            const std::string feedPostUrl = feedUrl(postUrl);
            lastAuthor = author;
            std::string d = withoutXmlForbidden(p.body);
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
            if (*lengthPost != 0) d = cutDescription(d, *lengthPost, s.rgCHARSET == kCharsetUtf8);
            d = plainTextExcerpt(d);
            const std::string time = postTimeText(p);
            const std::string archiveUrl = feedUrl(s.edtMAINURI + s.dirPATHARCHIVES + p.archivePage + "#" + p.anchor);
            auto rssItem = [&](const std::string& description) {
                return "\t\t<item>\r\n\t\t\t<title>" + title + "</title>\r\n\t\t\t<description>" + description +
                       "</description>\r\n\t\t\t<link>" + archiveUrl + "</link>\r\n\t\t</item>\r\n";
            };
            rssItems += rssItem(d);
            if (s.chkFULLRSS) fullRssItems += rssItem(full);
            auto rdf = [&](const std::string& description) {
                return "\t\t<item rdf:about=\"" + feedPostUrl + "\">\r\n\t\t\t<title>" + title +
                       "</title>\r\n\t\t<link>" + feedPostUrl + "</link>\r\n\t\t\t<description>" + description +
                       "</description>\r\n\t\t\t<dc:subject>" + category + "</dc:subject>\r\n\t\t\t<dc:creator>" +
                       author + "</dc:creator>\r\n\t\t\t<dc:date>" + time + "</dc:date>\r\n\t\t</item>\r\n";
            };
            rdfItems += rdf(d);
            rdfList += "\t\t<rdf:li rdf:resource=\"" + feedPostUrl + "\" />\r\n";
            if (s.chkFULLRSS) fullRdfItems += rdf(full);
            // The body is HTML, not XHTML (an "&nbsp;" is no XML entity): it goes into the feed as
            // escaped HTML, declared as such the way the entry's title is.
            const std::string atomBody = toOutput(xmlEscape(replaceAll(p.body, ph::IMG, imgFromMain)));
            atomEntries += "<entry>\r\n\t<title type=\"text/html\" mode=\"escaped\">" + title +
                           "</title>\r\n\t<link rel=\"alternate\" type=\"text/html\" href=\"" + feedPostUrl +
                           "\" />\r\n\t<author>\r\n\t\t<name>" + author + "</name>\r\n\t</author>\r\n\t<modified>" +
                           time + "</modified>\r\n\t<issued>" + time +
                           "</issued>\r\n\t<content type=\"text/html\" mode=\"escaped\" xml:base=\"" + mainUrl +
                           "\" xml:lang=\"cs-CZ\" xml:space=\"preserve\">\r\n\t\t" + atomBody +
                           "\r\n\t</content>\r\n</entry>\r\n";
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
        const std::string weblogTitle = feedText(ws.project.name);
        auto fillFeed = [&](std::string feed, const std::string& seoItems, const std::string& items) {
            replaceFirstIn(feed, ph::SEOITEMS, seoItems);
            replaceFirstIn(feed, ph::LIST_ITEMS, rdfList);
            replaceFirstIn(feed, ph::ITEMS, items);
            replaceIn(feed, ph::CHARSET, charsetName(s.rgCHARSET));
            replaceIn(feed, ph::BUILD_DATE_TIME, now);
            replaceIn(feed, ph::MAIN_URL, mainUrl);
            replaceIn(feed, ph::WEBLOG_TITLE, weblogTitle);
            replaceIn(feed, ph::AUTHOR, lastAuthor);
            includes.apply(feed);
            replaceList.apply(feed);
            return feed;
        };
        writePage(mainFolder + s.edtRSSFILE, normalizeCrlf(fillFeed(rssTemplate_, rdfItems, rssItems)));
        // Each placeholder gets items of its own kind: an RSS 2.0 template has no rdf: prefix.
        if (s.chkFULLRSS) {
            writePage(mainFolder + "full_" + s.edtRSSFILE,
                      normalizeCrlf(fillFeed(rssTemplate_, fullRdfItems, fullRssItems)));
        }
        if (!s.edtATOMTEMPLATE.empty()) {
            std::string atom = loadTemplateLines(s.edtATOMTEMPLATE);
            replaceFirstIn(atom, ph::ATOM_ITEMS, atomEntries);
            replaceIn(atom, ph::CHARSET, charsetName(s.rgCHARSET));
            replaceIn(atom, ph::BUILD_DATE_TIME, now);
            replaceIn(atom, ph::MAIN_URL, mainUrl);
            replaceIn(atom, ph::WEBLOG_TITLE, weblogTitle);
            includes.apply(atom);
            replaceList.apply(atom);
            writePage(mainFolder + "atom.xml", normalizeCrlf(atom));
        }
    }

    std::string text;
    if (txt) {
        // The ASCII step works on the Windows-1250 text, before the conversion (after it, the
        // table would take ISO-8859-2 or UTF-8 bytes for other letters); the template, written in
        // the output character set, loses its diacritics in that set.
        auto ascii = [&](std::string t) { return s.chkASCII ? codepage::toAscii(t) : t; };
        txtItems = toOutput(ascii(std::move(txtItems)));
        replaceList.apply(txtItems);
        text = s.chkASCII ? toAsciiIn(txtTemplate_, s.rgCHARSET) : txtTemplate_;
        replaceFirstIn(text, ph::CONTENT, txtItems);
        replaceIn(text, ph::IMG, toOutput(ascii(imgFromMain)));
        replaceIn(text, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceIn(text, ph::KEYWORDS, toOutput(ascii(s.edtKEYWORDS)));
    }

    replaceIn(page, std::string(ph::CONTENT_START) + countText + " -->", "");
    // A count of 0 is no count attribute, but its marker is still to go.
    if (countText.empty()) replaceIn(page, kZeroCountStart, "");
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
