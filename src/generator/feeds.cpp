// The RSS, RDF and Atom feeds and the text export, from the posts of the main page.

#include "generator/stages.h"

#include "base/codepage.h"
#include "base/datetime.h"
#include "base/errors.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

namespace {

// Joins the parts already prepared in the post's context, so nothing is computed from the time
// again; seconds are written as 00.
std::string postTimeText(const PostContext& p) {
    return p.yearText + "-" + p.month2 + "-" + p.day2 + "T" + p.hour2 + ":" + p.minute2 + ":00+01:00";
}

// The description cut to its first n bytes, cut back where the cut would split an "&amp;" or a
// UTF-8 character (either would leave the feed ill-formed).
std::string cutDescription(const std::string& d, int n, bool utf8) {
    // A limit of zero or less leaves nothing of the text but the dots; add skips the call for 0.
    std::size_t cut = n > 0 ? std::min(static_cast<std::size_t>(n), d.size()) : 0;
    // A byte of the form 10xxxxxx at the cut belongs to a character that began earlier, so the cut
    // moves back to that character's first byte. For "aé" (61 C3 A9) a cut at 2 becomes 1.
    if (utf8) {
        while (cut > 0 && cut < d.size() && (static_cast<unsigned char>(d[cut]) & 0xC0) == 0x80) --cut;
    }
    // Looks for the nearest "&" before the cut, less than 8 bytes back, whose ";" does not come
    // before the cut. In "a &amp; b" a cut at 4 falls inside the entity and moves to 2, while a
    // cut at 7 keeps it whole.
    if (cut > 0 && cut < d.size()) {
        const std::size_t amp = d.rfind('&', cut - 1);
        if (amp != std::string::npos && cut - amp < 8 && d.find(';', amp) >= cut) cut = amp;
    }
    return d.substr(0, cut) + "...";
}

// Taken once per writeFeeds call, so the feeds of one run carry the same build time.
std::string runTimeText() {
    const DateTime now = nowLocal();
    return std::to_string(now.year) + "-" + twoDigits(now.month) + "-" + twoDigits(now.day) + "T" +
           twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":00+01:00";
}

}  // namespace

// The expected order is construction, one add per post, then writeFeeds and textExport. The two
// flags decide what add collects: without its template, a kind of output costs nothing and is not
// written.
FeedCollector::FeedCollector(const RunInputs& in)
    : rss_(!in.s.edtRSSTEMPLATE.empty()), txt_(!in.s.edtTXTTEMPLATE.empty()) {
    if (rss_) rssTemplate_ = loadTemplateLines(in.s.edtRSSTEMPLATE);
    if (txt_) txtTemplate_ = loadTemplateLines(in.s.edtTXTTEMPLATE);
    // Every text a feed takes from a post or a setting is escaped for XML (on the Windows-1250
    // text, before the conversion) and converted.
    imgUrl_ = in.toOutput(xmlEscape(in.s.edtMAINURI + in.imgFromMain));
    mainUrl_ = in.toOutput(xmlEscape(in.s.edtMAINURI));
}

// Appends the post to the item texts of each output in use, so the feeds list posts in the order
// of the calls. The context's record pointer must be set, as it is dereferenced at once.
void FeedCollector::add(const RunInputs& in, const PostContext& p) {
    const ProjectSettings& s = in.s;
    const PostRecord& record = *p.record;
    auto feedText = [&](std::string_view text) { return in.toOutput(xmlText(text)); };
    auto feedUrl = [&](std::string_view url) { return in.toOutput(xmlEscape(url)); };
    const std::string postUrl = s.edtMAINURI + s.dirPATHARCHIVES + p.postPage;
    if (rss_) {
        const std::string title = feedText(record.title);
        const std::string author = feedText(record.author);
        const std::string category = feedText(record.category);
        const std::string feedPostUrl = feedUrl(postUrl);
        // Overwritten by each post: the feed's author placeholder gets the author of the last post
        // added.
        lastAuthor_ = author;
        std::string d = withoutXmlForbidden(p.body);
        // The pairs run in this order, and "&" has to be last: done earlier, it would turn
        // "&nbsp;" into "&amp;nbsp;" and the entity pairs would no longer match. So "a&nbsp;b
        // &copy;" becomes "a b &amp;copy;".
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
        // Converted before the cut, so the length limit counts bytes of the output character set;
        // this is why cutDescription has to know about UTF-8.
        convertOutputInPlace(d, s.rgCHARSET);
        std::string full;
        // The full text is taken before d is cut. Its ampersands are escaped already, so the
        // "&lt;" and "&gt;" made here are not escaped twice, and the image pattern has to look for
        // the escaped tag.
        if (s.chkFULLRSS) {
            full = replaceAll(d, ph::IMG, imgUrl_);
            replaceIn(full, "<", "&lt;");
            replaceIn(full, ">", "&gt;");
            replaceIn(full, "&lt;img src=", "&lt;img style=\"border: none\" src=");
        }
        // Parsed at the first post and kept for the rest; 0 means no cut. The cut comes before
        // plainTextExcerpt, so the limit counts the body's markup too.
        if (!lengthPost_) lengthPost_ = toInt(s.edtLENGHTPOST);
        if (*lengthPost_ != 0) d = cutDescription(d, *lengthPost_, s.rgCHARSET == kCharsetUtf8);
        d = plainTextExcerpt(d);
        const std::string time = postTimeText(p);
        // RSS items link to the post's anchor on its archive page; the RDF items and Atom entries
        // use the post's own page.
        const std::string archiveUrl = feedUrl(s.edtMAINURI + s.dirPATHARCHIVES + p.archivePage + "#" + p.anchor);
        auto rssItem = [&](const std::string& description) {
            return "\t\t<item>\r\n\t\t\t<title>" + title + "</title>\r\n\t\t\t<description>" + description +
                   "</description>\r\n\t\t\t<link>" + archiveUrl + "</link>\r\n\t\t</item>\r\n";
        };
        rssItems_ += rssItem(d);
        if (s.chkFULLRSS) fullRssItems_ += rssItem(full);
        auto rdf = [&](const std::string& description) {
            return "\t\t<item rdf:about=\"" + feedPostUrl + "\">\r\n\t\t\t<title>" + title + "</title>\r\n\t\t<link>" +
                   feedPostUrl + "</link>\r\n\t\t\t<description>" + description +
                   "</description>\r\n\t\t\t<dc:subject>" + category + "</dc:subject>\r\n\t\t\t<dc:creator>" + author +
                   "</dc:creator>\r\n\t\t\t<dc:date>" + time + "</dc:date>\r\n\t\t</item>\r\n";
        };
        rdfItems_ += rdf(d);
        // The list entry must name the same address as the item's rdf:about, since RDF ties the
        // two together by it; both use feedPostUrl.
        rdfList_ += "\t\t<rdf:li rdf:resource=\"" + feedPostUrl + "\" />\r\n";
        if (s.chkFULLRSS) fullRdfItems_ += rdf(full);
        // The body is HTML, not XHTML (an "&nbsp;" is no XML entity): it goes into the feed as
        // escaped HTML, declared as such the way the entry's title is.
        const std::string atomBody = in.toOutput(xmlEscape(replaceAll(p.body, ph::IMG, in.imgFromMain)));
        // The body goes in uncut. Its image paths stay relative to the main address, which
        // xml:base supplies to the reader.
        atomEntries_ += "<entry>\r\n\t<title type=\"text/html\" mode=\"escaped\">" + title +
                        "</title>\r\n\t<link rel=\"alternate\" type=\"text/html\" href=\"" + feedPostUrl +
                        "\" />\r\n\t<author>\r\n\t\t<name>" + author + "</name>\r\n\t</author>\r\n\t<modified>" + time +
                        "</modified>\r\n\t<issued>" + time +
                        "</issued>\r\n\t<content type=\"text/html\" mode=\"escaped\" xml:base=\"" + mainUrl_ +
                        "\" xml:lang=\"cs-CZ\" xml:space=\"preserve\">\r\n\t\t" + atomBody +
                        "\r\n\t</content>\r\n</entry>\r\n";
    }
    // Collected unconverted and with image placeholders still in the bodies; textExport handles
    // both for the whole text at once.
    if (txt_) {
        txtItems_ += "<h2>" + record.title + "</h2>\r\n<h3>" + p.dateString + " <a href=\"" + postUrl + "\">" +
                     p.hour2 + ":" + p.minute2 + "</a></h3>\r\n";
        txtItems_ += p.body;
        txtItems_ += "\r\n";
    }
}

void FeedCollector::writeFeeds(const RunInputs& in, SiteWriter& out) const {
    // The Atom feed depends on this too: its entries are collected only when there is an RSS
    // template.
    if (!rss_) return;
    const ProjectSettings& s = in.s;
    out.log("Generating RSS file...");
    const std::string now = runTimeText();
    const std::string weblogTitle = in.toOutput(xmlText(in.projectName));
    // Takes the template by value, so rssTemplate_ stays unfilled for the full feed. The items go
    // in first, so the later placeholders, the includes and the replace list also act on the
    // posts' text. The item placeholders are filled at their first occurrence only.
    auto fillFeed = [&](std::string feed, const std::string& seoItems, const std::string& items) {
        replaceFirstIn(feed, ph::SEOITEMS, seoItems);
        replaceFirstIn(feed, ph::LIST_ITEMS, rdfList_);
        replaceFirstIn(feed, ph::ITEMS, items);
        replaceIn(feed, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceIn(feed, ph::BUILD_DATE_TIME, now);
        replaceIn(feed, ph::MAIN_URL, mainUrl_);
        replaceIn(feed, ph::WEBLOG_TITLE, weblogTitle);
        replaceIn(feed, ph::AUTHOR, lastAuthor_);
        in.includes.apply(feed);
        in.replaceList.apply(feed);
        return feed;
    };
    out.writePage(in.mainFolder + s.edtRSSFILE, normalizeCrlf(fillFeed(rssTemplate_, rdfItems_, rssItems_)));
    // Each placeholder gets items of its own kind: an RSS 2.0 template has no rdf: prefix.
    if (s.chkFULLRSS) {
        // The prefix goes before the configured name: "rss.xml" gives "full_rss.xml". The rdf:li
        // list is the same in both feeds, as they hold the same posts.
        out.writePage(in.mainFolder + "full_" + s.edtRSSFILE,
                      normalizeCrlf(fillFeed(rssTemplate_, fullRdfItems_, fullRssItems_)));
    }
    // Loaded here, not in the constructor, because add needs only the RSS flag. The feed-wide
    // author is not filled in, as each entry names its own.
    if (!s.edtATOMTEMPLATE.empty()) {
        std::string atom = loadTemplateLines(s.edtATOMTEMPLATE);
        replaceFirstIn(atom, ph::ATOM_ITEMS, atomEntries_);
        replaceIn(atom, ph::CHARSET, charsetName(s.rgCHARSET));
        replaceIn(atom, ph::BUILD_DATE_TIME, now);
        replaceIn(atom, ph::MAIN_URL, mainUrl_);
        replaceIn(atom, ph::WEBLOG_TITLE, weblogTitle);
        in.includes.apply(atom);
        in.replaceList.apply(atom);
        out.writePage(in.mainFolder + "atom.xml", normalizeCrlf(atom));
    }
}

// Call it once, after the last add: it converts the collected items in place, and a second call
// would convert converted text. Without a text template the result is empty.
std::string FeedCollector::textExport(const RunInputs& in) {
    if (!txt_) return {};
    const ProjectSettings& s = in.s;
    // The ASCII step works on the Windows-1250 text, before the conversion (after it, the table
    // would take ISO-8859-2 or UTF-8 bytes for other letters); the template, written in the
    // output character set, loses its diacritics in that set.
    auto ascii = [&](std::string t) { return s.chkASCII ? codepage::toAscii(t) : t; };
    txtItems_ = in.toOutput(ascii(std::move(txtItems_)));
    // The replace list acts on the posts alone, before the template is around them.
    in.replaceList.apply(txtItems_);
    std::string text = s.chkASCII ? toAsciiIn(txtTemplate_, s.rgCHARSET) : txtTemplate_;
    // The content goes in before the image path is filled, so the image placeholders inside the
    // posts' bodies are replaced as well.
    replaceFirstIn(text, ph::CONTENT, txtItems_);
    replaceIn(text, ph::IMG, in.toOutput(ascii(in.imgFromMain)));
    replaceIn(text, ph::CHARSET, charsetName(s.rgCHARSET));
    replaceIn(text, ph::KEYWORDS, in.toOutput(ascii(s.edtKEYWORDS)));
    return text;
}

}  // namespace pm
