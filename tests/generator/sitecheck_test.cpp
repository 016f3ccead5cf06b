/*
 * Builds sites in a temporary folder, lets checkSite look them over and compares the report line
 * by line with the expected wording. Most tests generate a site, add or spoil files by hand, then
 * call check() and turn the result into text with linesOf. Covered are links, anchors and
 * pictures, character sets, feeds, the places on the main page, and pages that are missing or left
 * over. Further tests call charsetFault directly, delete leftover pages and queue them for the
 * server, and compare a repeat check, which reuses stored findings, with a fresh one.
 */
#include "generator/sitecheck.h"

#include "genfixture.h"

#include "generator/charsetcheck.h"
#include "generator/sitecheckcache.h"

#include "project/projectworkspace.h"

#include "base/apphome.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/inifile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string_view>

namespace pm {
namespace {

using test::cp;
using test::GenFixture;

// The lines a user reads, in their order; with only, just those of one file.
std::string linesOf(const SiteCheckResult& r, std::string_view only = {}) {
    std::string out;
    for (const auto& p : r.problems) {
        const std::string line = problemLine(r, p);
        // The colon belongs to the prefix, so a file whose name merely begins with the wanted one
        // does not match. A file mentioned later in a line does not count either.
        if (only.empty() || line.rfind(std::string(only) + ":", 0) == 0) out += line + "\n";
    }
    return out;
}

// SetUp writes the inputs but does not generate, so a test can still change settings and templates
// or leave the run out altogether.
class SiteCheckTest : public ::testing::Test, protected GenFixture {
protected:
    void SetUp() override {
        s.edtMAINURI = "http://blog.example.cz/";
        s.chkSEO = true;
        // The two files lie in the site without being written by the generator. The lower-case
        // name of the picture matters: a test asks for it with a capital letter.
        t.dir.write("site/img/logo.gif", "GIF89a");
        t.dir.write("site/style.css", "body {}");
        // The link to a page that does not exist sits in the first line of the body; tests that
        // look at the whole report have to expect it.
        post("1049328060.txt", "First\t\t\t\t\r\n<p>Read <a href=\"missing.html\">this</a>.</p>");
        post("1049414400.txt", "Second\t\t\t\t\r\nTwo");
    }
    SiteCheckResult check() { return checkSite(ws); }
    // A page of the main folder that no generation run touches.
    void page(const std::string& name, const std::string& body, const std::string& charset = "windows-1250") {
        t.dir.write("site/" + name, "<!DOCTYPE html>\n<html><head><meta charset=\"" + charset + "\"></head>\n<body>\n" +
                                        body + "\n</body></html>\n");
    }
};

TEST_F(SiteCheckTest, aSiteWithOneOfEachProblem_listsEachWhereItShows) {
    s.rgCHARSET = 2;  // UTF-8 pages
    // Each line of the template brings its own problem. The title has a Windows-1250 letter, byte
    // 0xF9, in a page declared UTF-8; the style sheet is on no upload list; the picture differs
    // from the file in its letter case; one anchor and one page of the site do not exist. The link
    // to #top and the one to another host must stay unreported.
    s.fileTEMPLATE = conf("template.html", "<html><head><meta charset=\"<!-- %CHARSET% -->\"><title>" + cp("Můj") +
                                               " blog</title>\n"
                                               "<link rel=\"stylesheet\" href=\"style.css\"></head>\n"
                                               "<body><img src=\"img/Logo.gif\" alt=\"\">\n"
                                               "<a href=\"#top\">top</a> <a href=\"#nothing\">nothing</a>\n"
                                               "<a href=\"http://blog.example.cz/gone.html\">gone</a> <a "
                                               "href=\"https://elsewhere.org/x\">x</a>\n"
                                               "<!-- %CONTENT_START% count=\"3\" -->\n"
                                               "<h2 id=\"p<!-- %ANCHOR% -->\"><!-- %TITLE% --></h2>\n"
                                               "<!-- %CONTENT% -->\n"
                                               "<!-- %CONTENT_END% -->\n"
                                               "</body></html>\n");
    s.edtRSSTEMPLATE =
        conf("template.rss",
             "<?xml version=\"1.0\" encoding=\"<!-- %CHARSET% -->\"?>\n<rss version=\"2.0\">\n<channel>\n"
             "<title>Blog</title>\n<!-- %ITEMS% -->\n</chanel>\n</rss>\n");
    post("1049200000.txt", "Oldest\t\t\t\t\r\nZero");  // pushed off the main page by the draft
    // The draft has the highest number and so takes the first of the three places. Second and
    // First get the other two, which is why the report speaks of 2 posts shown.
    post("-1049500000.txt", "Draft\t\t\t\t\r\nNot yet");
    // The name has the form of a post page, number and title, but no post has this number.
    t.dir.write("site/1049000000-a-post-renamed-since.html", "<p>old</p>");
    generate();

    const SiteCheckResult r = check();
    // The lines come sorted by file and then by line, with problems of a whole file, which have no
    // line number, first. A link broken on several pages is one line that counts the other pages.
    EXPECT_EQ(linesOf(r),
              "1049000000-a-post-renamed-since.html: warning: left from an earlier run: no post, month or category "
              "has this page any more\n"
              "1049328060-first.html:2: error: broken link: \"missing.html\" is not in the site (and on 1 more "
              "page)\n"
              "index.html: warning: 1 unpublished post uses up 1 of the main page's 3 places: it shows 2 posts\n"
              "index.html:1: error: not in the character set it declares (UTF-8): byte 0xF9 is not UTF-8 text\n"
              "index.html:2: warning: \"style.css\" is needed here, but no upload list sends it: upload it by hand\n"
              "index.html:3: error: missing picture: \"img/Logo.gif\" is not in the site (it has \"img/logo.gif\": "
              "the letter case differs)\n"
              "index.html:4: error: broken link: no anchor \"nothing\" on this page\n"
              "index.html:5: error: broken link: \"http://blog.example.cz/gone.html\" is not in the site\n"
              "rss.xml:16: error: not well-formed XML: Opening and ending tag mismatch: channel line 3 and chanel\n");
    // Repeats on further pages do not count: the nine lines above are the six errors and three
    // warnings.
    EXPECT_EQ(checkSummary(r), "Checked 7 pages and 1 feed: 6 errors, 3 warnings.");
    EXPECT_EQ(r.stalePages, std::vector<std::string>{t.dir.file("site/1049000000-a-post-renamed-since.html")});

    // The link in the post is shown on the post's page and leads to the post and its line; the
    // unpublished post that takes a place of the main page is named there.
    const auto find = [&](std::string_view what) {
        for (const auto& p : r.problems) {
            if (p.what.find(what) != std::string::npos) return p;
        }
        ADD_FAILURE() << "no problem " << what;
        return SiteProblem{};
    };
    const SiteProblem link = find("missing.html");
    EXPECT_EQ(link.post, "1049328060.txt");
    EXPECT_EQ(link.postLine, 1);
    EXPECT_EQ(find("unpublished").post, "-1049500000.txt");
    EXPECT_EQ(find("Logo.gif").post, "");  // from the template: shown on the main page
}

TEST_F(SiteCheckTest, references_resolveWithinTheSiteOnly) {
    generate();
    // The file name consists of Windows-1250 bytes. Links 17 and 18 both have to reach it, one in
    // percent-encoded UTF-8, the other in the bytes of the page.
    t.dir.write("site/" + cp("žluva.html"), "<p>ž</p>");
    t.dir.write("site/sub/page.html", "<p>sub</p>");
    page("links.html",
         "<a href=\"index.html\">1</a> <a href=\"./index.html?x=1\">2</a> <a href=\"/index.html\">3</a>\n"
         "<a href=\"//blog.example.cz/index.html\">4</a> <a href=\"HTTP://BLOG.EXAMPLE.CZ/\">5</a>\n"
         "<a href=\"https://blog.example.cz/none.html\">6</a>\n"
         "<a href=\"/nothing.html\">7</a> <a href=\"../outside.html\">8</a>\n"
         "<a href=\"mailto:a@b.cz\">9</a> <a href=\"javascript:void(0)\">10</a> <a href=\"data:,x\">11</a>\n"
         "<a href=\"img/\">12</a> <a href=\"img\">13</a>\n"
         "<a id=\"here\" href=\"#here\">14</a> <a href=\"links.html#gone\">15</a> <a href=\"index.html#top\">16</a>\n"
         "<a href=\"%C5%BEluva.html\">17</a> <a href=\"" +
             cp("žluva.html") +
             "\">18</a>\n"
             "<a href=\"diskuse.php?id=1\">19</a> <img src=\"img/logo.gif\"> <a href=\"sub/page.html\">20</a>\n"
             "<img srcset=\"img/logo.gif 1x, img/big.gif 2x\">");
    // What is absent counts as much as what is listed. Links above the main folder, to mail,
    // script or data addresses and to #top give no line. The two spellings of the folder img share
    // one. Of the srcset just the second picture is reported, since the first exists.
    EXPECT_EQ(linesOf(check(), "links.html"),
              "links.html:6: error: broken link: \"https://blog.example.cz/none.html\" is not in the site\n"
              "links.html:7: error: broken link: \"/nothing.html\" is not in the site\n"
              "links.html:9: error: broken link: the folder \"img/\" has no index.html\n"
              "links.html:10: error: broken link: no anchor \"gone\" on this page\n"
              "links.html:11: warning: \"" +
                  cp("žluva.html") +
                  "\" is needed here, but no upload list sends it: upload it by hand\n"
                  "links.html:12: warning: link to \"diskuse.php?id=1\", which is not in the site: a script of the "
                  "server?\n"
                  "links.html:12: warning: \"sub/page.html\" is needed here, but no upload list sends it: upload it by "
                  "hand\n"
                  "links.html:13: error: missing picture: \"img/big.gif\" is not in the site\n");
}

TEST_F(SiteCheckTest, characterSets_eachPageInTheSetItDeclares) {
    generate();
    // Four letters of this word lie beyond ASCII, and none of their bytes forms UTF-8 with its
    // neighbours. The report names the first, 0x9E, and counts 4 places.
    page("utf8.html", cp("<p>žluťoučký</p>"), "UTF-8");          // Windows-1250 bytes
    page("latin2.html", "<p>\x9a\x9d\x9e</p>", "iso-8859-2");    // š ť ž of Windows-1250
    // Both bytes are also characters of windows-1250, so a test byte by byte would find nothing;
    // the page is reported because its bytes form valid UTF-8.
    page("w1250.html", "<p>\xc5\xbe</p>", "windows-1250");       // ž in UTF-8
    page("undefined.html", "<p>\x81</p>", "windows-1250");       // no character there
    page("sound.html", cp("<p>žluťoučký</p>"), "Windows-1250");  // names compare without case
    t.dir.write("site/bare.html", cp("<p>žluťoučký</p>"));       // declares nothing
    page("koi.html", "<p>\xc1</p>", "koi8-r");
    const SiteCheckResult r = check();
    std::string lines;
    for (const char* f :
         {"bare.html", "koi.html", "latin2.html", "sound.html", "undefined.html", "utf8.html", "w1250.html"}) {
        // Collected file by file, as the report also holds lines of the generated pages. The page
        // sound.html is in the list although it must add nothing.
        lines += linesOf(r, f);
    }
    EXPECT_EQ(lines,
              "bare.html: warning: declares no character set, and holds letters beyond ASCII\n"
              "koi.html:2: warning: declares the character set \"koi8-r\", which the check does not know: not "
              "checked\n"
              "latin2.html:4: error: not in the character set it declares (iso-8859-2): byte 0x9A is a control code "
              "in iso-8859-2 (windows-1250 text?), 3 places\n"
              "undefined.html:4: error: not in the character set it declares (windows-1250): byte 0x81 is no "
              "windows-1250 character\n"
              "utf8.html:4: error: not in the character set it declares (UTF-8): byte 0x9E is not UTF-8 text, 4 "
              "places\n"
              "w1250.html:4: error: not in the character set it declares (windows-1250): the text is UTF-8, not "
              "windows-1250\n");
}

TEST(CharsetFault, table) {
    // Gives charsetFault raw bytes and a character set, without a site around them. A null pointer
    // in fault means that the bytes must pass.
    struct Row {
        const char* name;
        std::string bytes;
        Charset charset;
        const char* fault;  // nullptr: none
    };
    // The UTF-8 rows include forms that a simple count of following bytes would let through: 0xC0
    // 0xAF is a slash written in two bytes, and 0xED 0xA0 0x80 encodes the surrogate U+D800. In
    // the cut row the text ends after a lead byte, and that lead byte is the one named.
    const Row rows[] = {
        {"utf8 text", "\xc5\xbe\xe2\x82\xac\xf0\x9f\x98\x80", Charset::Utf8, nullptr},
        {"utf8 overlong", "a\xc0\xafz", Charset::Utf8, "byte 0xC0 is not UTF-8 text"},
        {"utf8 surrogate", "\xed\xa0\x80", Charset::Utf8, "byte 0xED is not UTF-8 text"},
        {"utf8 cut short", "ab\xc5", Charset::Utf8, "byte 0xC5 is not UTF-8 text"},
        {"ascii", "plain", Charset::Ascii, nullptr},
        {"ascii with a letter", "\x9e", Charset::Ascii, "byte 0x9E is no US-ASCII character"},
        {"w1250 letters", "\x8a\x9a\xe8", Charset::Windows1250, nullptr},
        {"w1250 holes", "x\x98", Charset::Windows1250, "byte 0x98 is no windows-1250 character"},
        {"w1250 that is utf8", "\xc4\x8d", Charset::Windows1250, "the text is UTF-8, not windows-1250"},
        {"latin2 letters", "\xa9\xb9\xe8", Charset::Iso88592, nullptr},
        {"unknown is not checked", "\xff\x81", Charset::Unknown, nullptr},
    };
    for (const Row& row : rows) {
        const auto fault = charsetFault(row.bytes, row.charset);
        // Both sides turn "no fault" into the word none, so a missing and an unexpected fault show
        // up as an ordinary text difference.
        EXPECT_EQ(fault ? fault->what : std::string("none"), row.fault != nullptr ? row.fault : "none") << row.name;
    }
    // In ISO-8859-2 byte 0xA9 is U+0160, in UTF-8 0xC5 0xA0, and 0x9A stays the control code
    // U+009A, so 0xC2 0x9A. In windows-1250 the same 0x9A is the letter U+0161, giving 0xC5 0xA1.
    EXPECT_EQ(decodeToUtf8("\xa9\x9a", Charset::Iso88592), "\xc5\xa0\xc2\x9a");  // Š, and a control code
    EXPECT_EQ(decodeToUtf8("\x9a", Charset::Windows1250), "\xc5\xa1");
}

// Single-byte text is looked at a word of eight bytes at a time: a fault found wherever it lies
// in a word, among letters that are no fault (0x9A "š" and 0x9E "ž" lie beside the holes of
// windows-1250), gives its first place and the count of all.
TEST(CharsetFault, inLongText_theFirstPlaceAndTheCount_whereverInAWordTheFaultLies) {
    // "žluťoučký kůň " in windows-1250, and ASCII: 14 + 10 bytes.
    const std::string text = std::string("\x9elu\x9dou\xe8k\xfd k\xf9\xf2 ") + "plain text";
    // A row pairs a character set with one byte that it must refuse and the wording for it.
    struct Row {
        Charset charset;
        char fault;
        const char* what;
    };
    const Row rows[] = {
        {Charset::Windows1250, '\x98', "byte 0x98 is no windows-1250 character"},
        {Charset::Iso88592, '\x8d', "byte 0x8D is a control code in iso-8859-2 (windows-1250 text?)"},
        {Charset::Ascii, '\xe9', "byte 0xE9 is no US-ASCII character"},
    };
    for (const Row& row : rows) {
        // ISO-8859-2 and ASCII fault on the letters of the text too: there the text is ASCII.
        const std::string around = row.charset == Charset::Windows1250 ? text : "plain ASCII text, no letters";
        // Eighteen places cover each position within a word of eight at least twice, in the first
        // word as well as in later ones.
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string bytes = around + around;
            // The text around has 48 or 56 bytes; with the two faults it has 50 or 58, two more
            // than whole words of eight. The second fault is the last byte, so it lies in the rest
            // that fills no word. The offset must name the inserted byte, the count must include
            // both.
            bytes.insert(at, 1, row.fault);
            bytes.push_back(row.fault);
            const auto fault = charsetFault(bytes, row.charset);
            // ASSERT, because the lines below dereference the result.
            ASSERT_TRUE(fault) << row.what << " at " << at;
            EXPECT_EQ(fault->offset, at) << row.what;
            EXPECT_EQ(fault->count, 2u) << row.what << " at " << at;
            EXPECT_EQ(fault->what, row.what);
        }
    }
    // The counterpart: 72 bytes with many letters beyond ASCII but no fault must not be reported.
    EXPECT_FALSE(charsetFault(text + text + text, Charset::Windows1250));
}

TEST_F(SiteCheckTest, feeds_wellFormedAndOfTheirKind) {
    s.edtRSSTEMPLATE = conf("template.rss",
                            "<rss version=\"2.0\"><channel><title>B</title><link>"
                            "<!-- %MAIN_URL% --></link><description>d</description>\n"
                            "<!-- %ITEMS% --></channel></rss>\n");
    // Just enough for the run to write an Atom file; the rows for Atom put their own text in its
    // place.
    s.edtATOMTEMPLATE = conf("template.atom", "<feed/>");
    // The items link to their posts' places on the month pages.
    s.archiveTEMPLATE = conf("archtemp.html",
                             "<!-- %CONTENT_START% count=\"3\" -->\r\n"
                             "<h2 id=\"<!-- %ANCHOR% -->\"><!-- %TITLE% --></h2>\r\n<!-- %CONTENT_END% -->\r\n");
    // Has to come before the rows are built, since several of them copy the generated feed.
    generate();
    // Lies next to the site, not in it. The row with the external entity points there; if the file
    // were read, its text would stand in the channel's link and be reported.
    t.dir.write("secret.txt", "SECRET");
    struct Row {
        const char* name;
        const char* file;
        std::string text;
        std::string lines;
    };
    // Left without its closing bracket so that a row can add the RSS 1.0 namespace or leave it
    // out. Without it, channel and the other elements belong to no namespace.
    const std::string rdf = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"";
    const Row rows[] = {
        {"rss as generated", "rss.xml", out("rss.xml"), ""},
        {"rss without a link", "rss.xml",
         "<rss version=\"2.0\">\n<channel><title>B</title><description>d</description>\n"
         "<item><link>http://blog.example.cz/2003-04.html#030001</link></item>\n"
         "<item><link>http://blog.example.cz/2003-04.html#nothing</link></item></channel></rss>",
         "rss.xml:2: error: <channel> has no <link>\n"
         "rss.xml:3: error: <item> has neither <title> nor <description> (2 times)\n"
         "rss.xml:4: error: broken link: \"http://blog.example.cz/2003-04.html#nothing\" has no anchor "
         "\"nothing\"\n"},
        {"rdf in no namespace", "rss.xml", rdf + ">\n<channel><title>B</title></channel></rdf:RDF>",
         "rss.xml:2: error: <channel> is not in the RSS 1.0 namespace (xmlns=\"http://purl.org/rss/1.0/\")\n"},
        {"rdf item without its address", "rss.xml",
         rdf + " xmlns=\"http://purl.org/rss/1.0/\">\n<channel rdf:about=\"http://blog.example.cz/\"><title>B"
               "</title><link>http://blog.example.cz/</link><description>d</description><items/></channel>\n"
               "<item><title>t</title><link>http://blog.example.cz/gone.html</link></item></rdf:RDF>",
         "rss.xml:3: error: <item> has no rdf:about\n"
         "rss.xml:3: error: broken link: \"http://blog.example.cz/gone.html\" is not in the site\n"},
        {"an html page for a feed", "rss.xml", "<html><body>x</body></html>",
         "rss.xml:1: error: the root element <html> is no RSS (<rss>) or RDF (<rdf:RDF>) feed\n"},
        {"not well-formed", "rss.xml", "<rss version=\"2.0\">\n<channel>\n<title>a &amp b</title>",
         "rss.xml:3: error: not well-formed XML: EntityRef: expecting ';'\n"},
        {"an rss feed for atom", "atom.xml", out("rss.xml"),
         "atom.xml:1: error: the root element <rss> is no Atom feed (<feed>)\n"},
        {"atom 1.0 entries without ids", "atom.xml",
         "<feed xmlns=\"http://www.w3.org/2005/Atom\"><id>x</id><title>B</title><updated>2003</updated>\n"
         "<entry><title>a</title><updated>2003</updated></entry>\n<entry><title>b</title><updated>2003</updated>"
         "</entry></feed>",
         "atom.xml:2: error: <entry> has no <id> (2 times)\n"},
        {"atom 0.3 as the generator writes it", "atom.xml",
         "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>B</title>"
         "<link rel=\"alternate\" href=\"http://blog.example.cz/\"/><modified>2003</modified>\n"
         "<entry><title>a</title><link rel=\"alternate\" href=\"http://blog.example.cz/index.html\"/>"
         "<issued>2003</issued><modified>2003</modified></entry></feed>",
         "atom.xml:2: warning: <entry> has no <id>, which Atom 0.3 asks for\n"},
        {"the feed declares a set its bytes are not in", "rss.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>" + cp("Čaj") +
             "</title><link>http://blog.example.cz/</link><description>d</description></channel></rss>",
         "rss.xml:2: error: not in the character set it declares (UTF-8): byte 0xC8 is not UTF-8 text\n"},
        {"an encoding libxml2 cannot read", "rss.xml", "<?xml version=\"1.0\" encoding=\"x-none\"?>\n<rss/>",
         "rss.xml:1: error: declares the encoding \"x-none\", which cannot be read\n"
         "rss.xml:2: error: <rss> has no version attribute\n"
         "rss.xml:2: error: <rss> has no <channel>\n"},
        // An entity of the feed must not make the check read a file: its text would show.
        {"an external entity stays unread", "rss.xml",
         "<!DOCTYPE rss [<!ENTITY x SYSTEM \"file://" + t.dir.file("secret.txt") +
             "\">]>\n<rss version=\"2.0\"><channel><title>B</title><link>&x;</link>"
             "<description>d</description></channel></rss>",
         ""},
    };
    // Kept before the loop, whose first rows write over the file.
    const std::string rss = out("rss.xml");
    for (const Row& row : rows) {
        t.dir.write(std::string("site/") + row.file, row.text);
        // Puts the generated feed back, so an Atom row is not checked beside the spoilt RSS text
        // of an earlier row.
        if (std::string_view(row.file) == "atom.xml") t.dir.write("site/rss.xml", rss);
        EXPECT_EQ(linesOf(check(), row.file), row.lines) << row.name;
    }
}

TEST_F(SiteCheckTest, mainPage_showsAPostOrSaysWhyNot) {
    struct Row {
        const char* name;
        std::vector<std::string> drafts;
        std::string count;
        std::string line;
    };
    // Places go to the newest entries, published or not, and the drafts here are newer than both
    // posts. With two drafts and three places one post is left; with one draft and five places
    // both posts fit, and nothing is reported.
    const Row rows[] = {
        {"all places taken by drafts",
         {"-1049500000.txt", "-1049600000.txt", "-1049700000.txt"},
         "3",
         "index.html: error: the main page shows no post: its 3 places go to the 3 newest posts, which are "
         "unpublished (publish or delete them, or show more posts)\n"},
        {"no place at all", {}, "0", "index.html: error: the main page shows no post: its number of posts is 0\n"},
        {"two drafts of three places",
         {"-1049500000.txt", "-1049600000.txt"},
         "3",
         "index.html: warning: 2 unpublished posts use up 2 of the main page's 3 places: it shows 1 post\n"},
        {"enough places", {"-1049500000.txt"}, "5", ""},
    };
    for (const Row& row : rows) {
        // A site of its own for each row: the drafts of one row would otherwise take places in the
        // next.
        GenFixture f;
        f.s.edtMAINURI = "http://blog.example.cz/";
        // The opening mark has no count of its own, so the number of places comes from the setting
        // that the row changes.
        const std::string plain = "<!-- %CONTENT_START% -->\n<!-- %TITLE% -->\n<!-- %CONTENT_END% -->";
        f.s.fileTEMPLATE = f.conf("template.html", plain);
        f.s.archiveTEMPLATE = f.conf("archtemp.html", plain);
        f.s.edtCOUNT = row.count;
        f.post("1049328060.txt", "First\t\t\t\t\r\nOne");
        f.post("1049414400.txt", "Second\t\t\t\t\r\nTwo");
        for (const auto& d : row.drafts) f.post(d, "Draft\t\t\t\t\r\nx");
        f.generate();
        EXPECT_EQ(linesOf(checkSite(f.ws), "index.html"), row.line) << row.name;
    }
    // Without a published post the message gives that as the reason, whatever number of places
    // there is.
    GenFixture none;
    none.post("-1049328060.txt", "Draft\t\t\t\t\r\nx");
    none.generate();
    EXPECT_EQ(linesOf(checkSite(none.ws), "index.html"),
              "index.html: error: the main page shows no post: no post is published\n");
}

TEST_F(SiteCheckTest, pagesTheRunWouldWrite_missingOnesAreOneProblem) {
    s.chkSEO = false;
    // Generated with the switch off, so the post pages and lists do not exist yet. Turning it on
    // afterwards changes what the check expects, not what is on disk.
    generate();
    s.chkSEO = true;  // post pages and lists are wanted now, not yet made
    const SiteCheckResult r = check();
    // The missing post pages share one problem, shown at the first of them; the second post is the
    // "1 more" in the line.
    EXPECT_EQ(linesOf(r, "1049328060-first.html"),
              "1049328060-first.html: error: not generated: generate the site (1 more post page is missing)\n");
    EXPECT_EQ(linesOf(r, "list.html"), "list.html: error: not generated: generate the site\n");
    // Links to them are not reported again.
    EXPECT_EQ(linesOf(r).find("broken link: \"1049"), std::string::npos);
}

TEST_F(SiteCheckTest, stalePages_onlyGeneratorNamesNoPageLinksTo_deletedAndQueuedForTheServer) {
    generate();
    // The queue of remote deletions is stored in the project file, so the project needs a place on
    // disk for this test.
    ws.project.storageTarget = t.dir.file("conf/Blog.pmp");
    // An entry that has nothing to do with the queue; it must still be there after the queue has
    // been written.
    t.dir.write("conf/Blog.pmp", "[Tform1]\r\nedtCOUNT_Text=7\r\n");
    // These names have the forms the generator uses: post page, category by name, category by
    // number and month. Nothing in the project calls for any of them now. The month page is spared
    // because about.html links to it, and about-2002.html because its name has none of these
    // forms.
    t.dir.write("site/1049000000-old-title.html", "<p>old</p>");
    t.dir.write("site/categ-gone.html", "<p>old</p>");
    t.dir.write("site/categ3.html", "<p>old</p>");
    t.dir.write("site/2002-01.html", "<p>kept: a page links to it</p>");
    t.dir.write("site/about-2002.html", "<p>the user's own</p>");
    page("about.html", "<a href=\"2002-01.html\">old month</a>");
    // Queued for upload beforehand, to see that deleting the page also takes it off this list.
    ws.uploads.lstFILESFTP.pushBack(t.dir.file("site/categ3.html"));

    const SiteCheckResult r = check();
    const std::vector<std::string> stale = {t.dir.file("site/1049000000-old-title.html"),
                                            t.dir.file("site/categ-gone.html"), t.dir.file("site/categ3.html")};
    EXPECT_EQ(r.stalePages, stale);
    EXPECT_EQ(linesOf(r, "about.html"),
              "about.html:4: warning: \"2002-01.html\" is needed here, but no upload list sends it: upload it by "
              "hand\n");

    // Returns the paths it deleted. The same local paths go into the queue for the server, in the
    // same order.
    EXPECT_EQ(deleteStalePages(ws, r.stalePages), stale);
    EXPECT_FALSE(t.dir.exists("site/categ-gone.html"));
    EXPECT_TRUE(t.dir.exists("site/2002-01.html"));
    EXPECT_EQ(ws.uploads.lstDELETEFTP, stale);
    EXPECT_FALSE(ws.uploads.lstFILESFTP.containsIgnoringCase(stale[2]));  // a deleted page cannot be uploaded
    // The queue outlives the session: the local files are gone, nothing else remembers them.
    const IniFile ini = IniFile::load(t.dir.file("conf/Blog.pmp"));
    EXPECT_EQ(ini.readString("Tform1.lstDELETEFTP_Items", "Count"), "3");
    // Items are numbered from 0, so with a count of 3 this is the last one.
    EXPECT_EQ(ini.readString("Tform1.lstDELETEFTP_Items", "Item2"), stale[2]);
    EXPECT_EQ(ini.readString("Tform1", "edtCOUNT_Text"), "7");
    // Emptying the list stands for a new session: what readRemoteDeletions brings back can come
    // from the project file alone.
    ws.uploads.lstDELETEFTP.clear();
    readRemoteDeletions(ws);
    EXPECT_EQ(ws.uploads.lstDELETEFTP, stale);
    EXPECT_TRUE(check().stalePages.empty());
}

// Pages are read on several threads, which work out each reference once for all of them: every
// page must still get the problems of its own references, on its own lines.
TEST_F(SiteCheckTest, manyPagesOnSeveralThreads_eachGetsTheProblemsOfItsOwnReferences) {
    constexpr int kPages = 120;
    // Pads to three digits, so that the order by name is the order by number: 7 becomes p007. It
    // holds up to 999; with a longer number the subtraction would wrap around.
    const auto name = [](int i) {
        std::string n = std::to_string(i);
        return "p" + std::string(3 - n.size(), '0') + n;
    };
    for (int i = 0; i < kPages; ++i) {
        // The pages link in a ring: the last one, p119, leads back to p000.
        const std::string next = name((i + 1) % kPages);
        // Every seventh page asks for an anchor its neighbour lacks.
        const std::string anchor = i % 7 == 0 ? "none" : "a" + next;
        page(name(i) + ".html", "<p id=\"a" + name(i) + "\"><a href=\"missing.html\">m</a></p>\n<img src=\"img/" +
                                    name(i) + ".gif\"> <img src=\"img/logo.gif\">\n<a href=\"" + next + ".html#" +
                                    anchor + "\">next</a>");
    }
    const SiteCheckResult r = check();
    for (int i = 0; i < kPages; ++i) {
        const std::string file = name(i) + ".html", next = name((i + 1) % kPages);
        std::string want;
        // The shared broken link is reported once, on the first page by name, and counts the other
        // 119. The remaining pages must not show it.
        if (i == 0)
            want += file + ":4: error: broken link: \"missing.html\" is not in the site (and on 119 more pages)\n";
        want += file + ":5: error: missing picture: \"img/" + name(i) + ".gif\" is not in the site\n";
        want += file + ":6: warning: \"" + next +
                ".html\" is needed here, but no upload list sends it: upload it by hand\n";
        // Such a page gets both lines for its link: the neighbour exists but is on no upload list,
        // and the anchor is not in it.
        if (i % 7 == 0) want += file + ":6: error: broken link: \"" + next + ".html#none\" has no anchor \"none\"\n";
        EXPECT_EQ(linesOf(r, file), want);
    }
}

// A repeat check takes what the last one found on each unchanged page from a file in the home;
// it must give the lines a check without that file gives, also where an unchanged page depends
// on a page that changed or went.
TEST_F(SiteCheckTest, aRepeatCheck_givesTheLinesOfAFirstCheck_andReadsAgainWhatChanged) {
    namespace fs = std::filesystem;
    generate();
    page("a.html", "<a href=\"b.html#two\">b</a> <a href=\"c.html\">c</a>\n<img src=\"img/none.gif\">");
    page("b.html", "<p id=\"two\">two</p>");
    page("c.html", "<p>\x81</p>");  // no windows-1250 character
    page("koi.html", "<p>x</p>", "koi8-r");
    // Depends on the home and on the main folder, neither of which changes in this test, so the
    // path stays valid throughout.
    const std::string cacheFile = PageFactsCache::pathFor(ws.home, s);
    ASSERT_FALSE(cacheFile.empty());
    // Files written an hour ago, each a second after the last, as a site generated a while ago.
    const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
    int written = 0;
    // Gives fresh files an old time and leaves those already aged alone: the aged times lie a few
    // seconds after start, far below the limit of thirty minutes. A page not written since keeps
    // its time and counts as unchanged, and the counter gives each changed page a time not used
    // before.
    const auto age = [&] {
        for (const auto& e : fs::recursive_directory_iterator(t.dir.file("site"))) {
            if (e.is_regular_file() && e.last_write_time() > start + std::chrono::minutes(30)) {
                fs::last_write_time(e.path(), start + std::chrono::seconds(++written));
            }
        }
    };
    // Checks with the stored findings, deletes them, checks again from nothing and demands the
    // same lines. The second check leaves a new record, so the next call starts from a full one.
    const auto checkBothWays = [&] {
        const std::string cached = linesOf(check());
        fs::remove(cacheFile);
        const std::string fresh = linesOf(check());
        EXPECT_EQ(cached, fresh);
        return fresh;
    };
    // Must come before the first check: files written a moment ago would be compared by their
    // bytes and not by size and time.
    age();
    const std::string first = linesOf(check());
    ASSERT_TRUE(fs::exists(cacheFile));
    const SiteCheckResult r = check();
    // From the second check, which already has a record to draw on. It pins the actual lines,
    // since comparing two checks would not notice if both missed the same problem.
    EXPECT_EQ(linesOf(r, "a.html") + linesOf(r, "c.html") + linesOf(r, "koi.html"),
              "a.html:4: warning: \"b.html\" is needed here, but no upload list sends it: upload it by hand\n"
              "a.html:4: warning: \"c.html\" is needed here, but no upload list sends it: upload it by hand\n"
              "a.html:5: error: missing picture: \"img/none.gif\" is not in the site\n"
              "c.html:4: error: not in the character set it declares (windows-1250): byte 0x81 is no windows-1250 "
              "character\n"
              "koi.html:2: warning: declares the character set \"koi8-r\", which the check does not know: not "
              "checked\n");
    EXPECT_EQ(checkBothWays(), first);

    // A page of the same size and time is not read again: that is what makes a repeat check cheap.
    const std::string cPath = t.dir.file("site/c.html");
    const auto cTime = fs::last_write_time(cPath);
    page("c.html", "<p>x</p>");
    // The new body is as long as the old one and the time is put back, so size and time match the
    // record. The old error is expected although the page no longer contains the byte: it proves
    // that the page was not read.
    fs::last_write_time(cPath, cTime);
    EXPECT_EQ(linesOf(check(), "c.html"),
              "c.html:4: error: not in the character set it declares (windows-1250): byte 0x81 is no windows-1250 "
              "character\n");
    // With another time it is read, its size the same.
    fs::last_write_time(cPath, start + std::chrono::seconds(++written));
    EXPECT_EQ(linesOf(check(), "c.html"), "");
    check();

    // The anchor goes from an unchanged page's target, then the target itself.
    page("b.html", "<p id=\"one\">two</p>");
    age();
    // Here a.html itself is unchanged and its findings come from the record, but whether the
    // anchor exists must be looked up in the current b.html.
    EXPECT_NE(checkBothWays().find("a.html:4: error: broken link: \"b.html#two\" has no anchor \"two\""),
              std::string::npos);
    fs::remove(t.dir.file("site/b.html"));
    EXPECT_NE(checkBothWays().find("a.html:4: error: broken link: \"b.html#two\" is not in the site"),
              std::string::npos);

    // A page changed just before the check may change again within its file system's tick: it
    // is known by its bytes, even with the same size and time.
    page("c.html", "<p>\x81</p>");
    check();
    const auto justNow = fs::last_write_time(cPath);
    page("c.html", "<p>x</p>");
    // The same step as before with one difference: this time is from just now. Size and time match
    // again, and yet the new content has to be seen.
    fs::last_write_time(cPath, justNow);
    EXPECT_EQ(linesOf(check(), "c.html"), "");

    // A damaged file is passed over.
    const std::string good = checkBothWays();
    check();
    const std::string bytes = readFile(cacheFile);
    // An empty file, a short beginning, half of it and all but the last byte. Whatever the cut,
    // the check must neither fail nor use half a record, but give the lines of an intact one.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{30}, bytes.size() / 2, bytes.size() - 1}) {
        writeFile(cacheFile, bytes.substr(0, cut));
        EXPECT_EQ(linesOf(check()), good) << cut;
    }
}

// The record of the last check never lands where a send would take it: not in the site, nor in
// a folder an upload list sends from.
TEST_F(SiteCheckTest, theRecordOfACheck_isKeptInTheHomeOnly) {
    AppHome home;
    // Asks for the path with the home in the given folder and the site's current settings; no
    // check runs here.
    const auto at = [&](const std::string& folder) {
        home.home = t.dir.file(folder);
        return PageFactsCache::pathFor(home, s);
    };
    const std::string kept = at("home");
    EXPECT_EQ(kept.rfind(t.dir.file("home/site-checks/"), 0), 0u) << kept;
    s.pathMAIN = t.dir.file("site/./");
    EXPECT_EQ(at("home"), kept);  // one main folder, however written
    s.pathMAIN = t.dir.file("other");
    // Another main folder gets a record of its own, so two sites with one home do not mix their
    // findings.
    EXPECT_NE(at("home"), kept);
    s.pathMAIN = t.dir.file("site");
    s.pathIMG = t.dir.file("pictures");
    // An empty path means that no record is kept. It is the answer for the main folder, for
    // folders at any depth below it and for the picture folder, which lies outside the site but is
    // sent from.
    for (const char* inside : {"site", "site/home", "site/conf/x", "pictures"}) EXPECT_EQ(at(inside), "") << inside;
    // Without a home there is no place for a record, which is no error either: the path is empty
    // as well.
    home.home.clear();
    EXPECT_EQ(PageFactsCache::pathFor(home, s), "");
}

TEST_F(SiteCheckTest, withoutAMainFolder_theCheckSaysWhy) {
    // A folder that is set but does not exist and a folder that is not set at all give different
    // messages, both as a UserError and before any page is looked at.
    s.pathMAIN = t.dir.file("nowhere");
    EXPECT_EQ(test::messageOf<UserError>([&] { check(); }),
              "The main folder \"" + s.pathMAIN + "\" does not exist: generate the site first.");
    s.pathMAIN.clear();
    EXPECT_EQ(test::messageOf<UserError>([&] { check(); }), "The main folder is not set: there is no site to check.");
}

}  // namespace
}  // namespace pm
