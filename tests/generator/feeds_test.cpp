/*
 * Runs the whole site generation and inspects the feeds and the text export it leaves in site/.
 * SetUp gives each test two posts and an RSS template; a test then swaps templates, settings or
 * posts and calls generate(), which overwrites the output of an earlier run. Writing a post under
 * one of the two SetUp names replaces that post. The first tests fix the exact markup, and the
 * later ones feed in awkward texts and character sets, partly judged by external XML and feed
 * checkers.
 */
#include "genfixture.h"

#include "base/process.h"
#include "base/texthelpers.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::cp;
using test::GenFixture;

// This template's %ITEMS% produces items that link to an anchor in the month's archive page. The
// RDF template's %SEOITEMS% produces items that link to the page of the single post.
const char* kRss =
    "<?xml version=\"1.0\" encoding=\"<!-- %CHARSET% -->\"?>\n"
    "<rss version=\"2.0\">\n<channel>\n<title><!-- %WEBLOG_TITLE% --></title>\n<link><!-- %MAIN_URL% --></link>\n"
    "<description>Test</description>\n<lastBuildDate><!-- %BUILD_DATE_TIME% --></lastBuildDate>\n"
    "<!-- %ITEMS% -->\n</channel>\n</rss>\n";

// RDF names each item twice, so there are two tags: %LIST_ITEMS% for the list of addresses in the
// channel and %SEOITEMS% for the items themselves.
const char* kRdf =
    "<?xml version=\"1.0\" encoding=\"<!-- %CHARSET% -->\"?>\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "<channel rdf:about=\"<!-- %MAIN_URL% -->\">\n<title><!-- %WEBLOG_TITLE% --></title>\n"
    "<link><!-- %MAIN_URL% --></link>\n<description>Test</description>\n"
    "<items><rdf:Seq>\n<!-- %LIST_ITEMS% -->\n</rdf:Seq></items>\n</channel>\n<!-- %SEOITEMS% -->\n</rdf:RDF>\n";

const char* kAtom =
    "<?xml version=\"1.0\" encoding=\"<!-- %CHARSET% -->\"?>\n"
    "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\">\n<title><!-- %WEBLOG_TITLE% --></title>\n"
    "<modified><!-- %BUILD_DATE_TIME% --></modified>\n<!-- %ATOM_ITEMS% -->\n</feed>\n";

class FeedsTest : public ::testing::Test, protected GenFixture {
protected:
    void SetUp() override {
        s.edtMAINURI = "http://example.org/";
        s.edtRSSTEMPLATE = conf("template.rss", kRss);
        // The header line is separated by tabs: title first, author second, category fourth. The
        // body starts after the line end.
        post("1049328060.txt", cp("Čaj & kafe\tAnn\t\tNápoje\t\r\n<p>Hot&nbsp;tea <img src=\"<!-- %IMG% -->t.jpg\" "
                                  "alt=\"Tea\"></p>\r\nmore"));
        post("1049331660.txt", "Second\tBob\t\t\t\r\nTwo");
    }
};

TEST_F(FeedsTest, rssItemsInTheirOrderAndForm) {
    generate();
    const std::string rss = out("rss.xml");
    // The newest post comes first. A description is plain text: markup is removed, &nbsp; becomes
    // a space, an image is reduced to its alt text and a line end becomes a space. The dots follow
    // even when the text is shorter than the limit of 200.
    EXPECT_NE(rss.find("\t\t<item>\r\n"
                       "\t\t\t<title>Second</title>\r\n"
                       "\t\t\t<description>Two ...</description>\r\n"
                       "\t\t\t<link>http://example.org/2003-04.html#030101</link>\r\n"
                       "\t\t</item>\r\n"
                       "\t\t<item>\r\n"
                       "\t\t\t<title>" +
                       cp("Čaj &amp; kafe") +
                       "</title>\r\n"
                       "\t\t\t<description>Hot tea IMG: \"Tea\" more ...</description>\r\n"),
              std::string::npos)
        << rss;
    EXPECT_NE(rss.find("<title>Blog</title>"), std::string::npos);
}

TEST_F(FeedsTest, fullPostLengthAndTheEllipsis) {
    // Length 0 means the whole text, without dots; the space at the end comes from the line end of
    // the body. Length 2 cuts "Two" to "Tw" and puts the dots directly after it.
    s.edtLENGHTPOST = "0";
    generate();
    EXPECT_NE(out("rss.xml").find("<description>Two </description>"), std::string::npos);
    s.edtLENGHTPOST = "2";
    generate();
    EXPECT_NE(out("rss.xml").find("<description>Tw...</description>"), std::string::npos);
}

TEST_F(FeedsTest, rdfAtomAndFullFeedsAreWellFormed) {
    s.edtRSSTEMPLATE = conf("template.rdf", kRdf);
    s.edtATOMTEMPLATE = conf("template.atom", kAtom);
    s.chkFULLRSS = true;
    // The Atom feed carries the body as XHTML: a body written as XHTML keeps the feed well-formed.
    post("1049328060.txt",
         "Tea time\tAnn\t\t\t\r\n<p>Hot tea &amp; <img src=\"<!-- %IMG% -->t.jpg\" alt=\"Tea\" /></p>");
    generate();
    const std::string rdf = out("rss.xml");
    EXPECT_NE(rdf.find("\t\t<rdf:li rdf:resource=\"http://example.org/1049331660-second.html\" />\r\n"),
              std::string::npos);
    EXPECT_NE(
        rdf.find("\t\t<item rdf:about=\"http://example.org/1049331660-second.html\">\r\n\t\t\t<title>Second</title>\r\n"
                 "\t\t<link>http://example.org/1049331660-second.html</link>\r\n"),
        std::string::npos);
    EXPECT_NE(rdf.find("<dc:creator>Bob</dc:creator>\r\n\t\t\t<dc:date>2003-04-03T01:01:00+01:00</dc:date>"),
              std::string::npos);
    // The full feed carries the body as escaped HTML with absolute image addresses, since a feed
    // reader has no page to resolve a relative one against.
    EXPECT_NE(out("full_rss.xml").find("&lt;img style=\"border: none\" src=\"http://example.org/img/t.jpg\""),
              std::string::npos);
    const std::string atom = out("atom.xml");
    EXPECT_NE(
        atom.find(
            "<entry>\r\n\t<title type=\"text/html\" mode=\"escaped\">Second</title>\r\n"
            "\t<link rel=\"alternate\" type=\"text/html\" href=\"http://example.org/1049331660-second.html\" />\r\n"
            "\t<author>\r\n\t\t<name>Bob</name>\r\n\t</author>\r\n"),
        std::string::npos)
        << atom;
    // In Atom the image address stays relative to the site; the xml:base attribute of the content
    // element gives the address it starts from.
    EXPECT_NE(atom.find("&lt;img src=&quot;img/t.jpg&quot;"), std::string::npos);

    // Last: what needs xmllint.
    if (!programExists("xmllint")) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    // The checks above need no external program, so they have already counted if the test is
    // skipped at this point.
    for (const char* f : {"rss.xml", "full_rss.xml", "atom.xml"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(test::wellFormedXml(t.dir.file(std::string("site/") + f)));
    }
}

const char* kRss2 =
    "<?xml version=\"1.0\" encoding=\"<!-- %CHARSET% -->\"?>\n"
    "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
    "<title><!-- %WEBLOG_TITLE% --></title>\n<link><!-- %MAIN_URL% --></link>\n<description>Test</description>\n"
    "<dc:creator><!-- %AUTHOR% --></dc:creator>\n<!-- %ITEMS% -->\n</channel>\n</rss>\n";

// Every text of a feed went in raw: a title, author, category or blog name with "&" or "<" made
// the feed ill-formed, as did the Atom content (the post's HTML given as XHTML: "&nbsp;" is no XML
// entity), a full feed from an RSS 2.0 template (RDF items with an undeclared "rdf:" prefix), a
// description cut inside "&amp;" or inside a UTF-8 character, and a control character.
TEST_F(FeedsTest, hostileTextsGiveWellFormedFeedsInEveryModeAndCharset) {
    const bool xmllint = programExists("xmllint");
    const bool feedparser = test::feedparserInstalled();
    // One of the two checkers is enough to go on; the test is skipped only when both are missing.
    if (!xmllint && !feedparser) GTEST_SKIP() << "neither xmllint (libxml2-utils) nor python3-feedparser is installed";
    ws.project.name = "Tom & Jerry's <blog>";
    s.edtATOMTEMPLATE = conf("template.atom", kAtom);
    s.chkFULLRSS = true;
    // The ampersand in the site address matters because the address goes into both element text
    // and attribute values of the feeds.
    s.edtMAINURI = "http://example.org/?a=1&b=2/";
    // Besides ampersands and angle brackets, the post holds control characters, which XML 1.0 does
    // not allow even when escaped, and "]]>", which may not stand in plain text. The body also
    // leaves a tag open and contains a template tag of its own.
    post("1049328060.txt", cp("Fish & chips <b>\"hot\"\x01\tAnn & Bob\t\tFood & <drink>\t\r\n"
                              "<p>Tea&nbsp;&amp; ž coffee <img src=\"<!-- %IMG% -->t.jpg\" alt=\"T & C\"></p>\r\n"
                              "<br>unclosed & \x02 ]]> <!-- %TITLE% -->"));
    post("1049331660.txt", cp("Snow &#9731; day – ž\tŠárka\t\tPočasí\t\r\nx < y & z"));
    std::vector<std::string> feeds;
    int round = 0;
    for (const char* kind : {"rss2", "rdf"}) {
        // Comparing with a std::string compares the text; two plain character pointers would be
        // compared by address.
        s.edtRSSTEMPLATE = conf("template.feed", kind == std::string("rss2") ? kRss2 : kRdf);
        for (const int paragraph : {0, 1, 2}) {
            for (const int charset : {kCharsetWindows1250, kCharsetIso88592, kCharsetUtf8}) {
                s.rgPARAGRAPH = paragraph;
                s.rgCHARSET = charset;
                // 9 cuts the first description inside "&amp;", 14 inside the UTF-8 "ž".
                s.edtLENGHTPOST = round % 2 == 0 ? "9" : "14";
                generate();
                for (const char* f : {"rss.xml", "full_rss.xml", "atom.xml"}) {
                    // The next run overwrites the feeds in site/, so each one is copied under a
                    // numbered name. The copies are needed after the loops, where the feed parser
                    // gets all 54 in one call.
                    const std::string kept =
                        t.dir.write("feeds/" + std::to_string(++round) + "-" + kind + "-" + f, out(f));
                    feeds.push_back(kept);
                    if (xmllint) {
                        EXPECT_TRUE(test::wellFormedXml(kept)) << kind << " " << paragraph << " " << charset;
                    }
                }
            }
        }
    }
    if (feedparser) {
        EXPECT_TRUE(test::feedsParse(feeds));
    }
}

TEST_F(FeedsTest, feedTextsAreEscapedAndTheFullFeedKeepsTheTemplatesKind) {
    ws.project.name = "Tom & Jerry";
    s.edtRSSTEMPLATE = conf("template.rss", kRss2);
    s.edtATOMTEMPLATE = conf("template.atom", kAtom);
    s.chkFULLRSS = true;
    // Replaces only the newer post. The older one from SetUp stays, and its author is what
    // %AUTHOR% yields for the channel below.
    post("1049331660.txt", "Snow &#9731; & <ice>\tBob & Co\t\tA&B\t\r\n<p>Hot&nbsp;tea</p>");
    generate();
    const std::string rss = out("rss.xml");
    // A character reference stands for a character outside the code page and stays one.
    EXPECT_NE(rss.find("<title>Snow &#9731; &amp; &lt;ice&gt;</title>"), std::string::npos) << rss;
    EXPECT_NE(rss.find("<title>Tom &amp; Jerry</title>"), std::string::npos);
    EXPECT_NE(rss.find("<dc:creator>Ann</dc:creator>"), std::string::npos);  // the oldest post's author
    EXPECT_NE(rss.find("<link>http://example.org/2003-04.html#030101</link>"), std::string::npos);
    const std::string full = out("full_rss.xml");
    // The full feed follows the kind of the RSS template. This template declares no rdf prefix, so
    // a single use of it would make the feed ill-formed.
    EXPECT_EQ(full.find("rdf:"), std::string::npos) << full;
    EXPECT_NE(full.find("\t\t<item>\r\n\t\t\t<title>Snow &#9731; &amp; &lt;ice&gt;</title>\r\n"
                        "\t\t\t<description>&lt;p&gt;Hot tea&lt;/p&gt; </description>\r\n"),
              std::string::npos)
        << full;
    const std::string atom = out("atom.xml");
    EXPECT_NE(atom.find("\t<author>\r\n\t\t<name>Bob &amp; Co</name>\r\n"), std::string::npos) << atom;
    // The file name is built from the letters of the title alone: the character reference, the
    // ampersand and the angle brackets leave nothing but a hyphen between "snow" and "ice".
    EXPECT_NE(
        atom.find("<link rel=\"alternate\" type=\"text/html\" href=\"http://example.org/1049331660-snow-ice.html\" />"),
        std::string::npos)
        << atom;
    // The body is escaped once more as a whole, so &nbsp; turns into &amp;nbsp; and a reader gets
    // the original HTML back after one unescaping. The RSS description above has a space there
    // instead.
    EXPECT_NE(atom.find("\t<content type=\"text/html\" mode=\"escaped\" xml:base=\"http://example.org/\" "
                        "xml:lang=\"cs-CZ\" xml:space=\"preserve\">\r\n"
                        "\t\t&lt;p&gt;Hot&amp;nbsp;tea&lt;/p&gt;\r\n\r\n\t</content>\r\n</entry>\r\n"),
              std::string::npos)
        << atom;
}

TEST_F(FeedsTest, iso88592TurnsTypographicDashesIntoHash) {
    s.rgCHARSET = 1;
    post("1049331660.txt", cp("A – B\tBob\t\t\t\r\nTwo"));
    generate();
    // ISO-8859-2 has no en dash, so the conversion has to put a substitute in its place.
    EXPECT_NE(out("rss.xml").find("<title>A # B</title>"), std::string::npos);
}

TEST_F(FeedsTest, atomNeedsTheRssTemplate) {
    s.edtRSSTEMPLATE.clear();
    s.edtATOMTEMPLATE = conf("template.atom", kAtom);
    // The Atom template is set and valid, yet no Atom file appears, because an empty RSS template
    // switches off both feeds.
    generate();
    EXPECT_FALSE(exists("atom.xml"));
    EXPECT_FALSE(exists("rss.xml"));
}

TEST_F(FeedsTest, textExportWithAndWithoutAccents) {
    s.edtTXTTEMPLATE =
        conf("template.txt", "<meta charset=\"<!-- %CHARSET% -->\"><!-- %KEYWORDS% -->\n<!-- %CONTENT% -->");
    post("1049331660.txt", cp("Příliš žluťoučký kůň\tBob\t\t\t\r\nTwo"));
    generate();
    const std::string text = out("text.html");
    // Each post gives a heading, a line with the date and the time as a link to the post's page,
    // and the body with an empty line after it. The link has no accents even here, since file
    // names are built without them.
    EXPECT_NE(text.find("<h2>" + cp("Příliš žluťoučký kůň") +
                        "</h2>\r\n<h3>03. 04. 2003 <a href=\"http://example.org/"
                        "1049331660-prilis-zlutoucky-kun.html\">01:01</a></h3>\r\nTwo\r\n\r\n"),
              std::string::npos)
        << text;
    // The second run writes text.html again, now without accents. The setting touches the text
    // export alone.
    s.chkASCII = true;
    generate();
    EXPECT_NE(out("text.html").find("<h2>Prilis zlutoucky kun</h2>"), std::string::npos);
    EXPECT_NE(out("index.html").find(cp("Příliš")), std::string::npos);  // the main page is unaffected
}

// The ASCII step ran after the conversion, on ISO-8859-2 or UTF-8 bytes as if they were
// Windows-1250: "žš" became "la", and UTF-8 letters were broken.
TEST_F(FeedsTest, textExportInAsciiInEveryCharset) {
    post("1049331660.txt", cp("Žš Příliš žluťoučký kůň – ok\tBob\t\t\t\r\nkůň"));
    s.chkASCII = true;
    s.edtKEYWORDS = cp("čaj");
    for (const int charset : {kCharsetWindows1250, kCharsetIso88592, kCharsetUtf8}) {
        SCOPED_TRACE(charset);
        s.rgCHARSET = charset;
        // The template is written in the output character set.
        s.edtTXTTEMPLATE =
            conf("template.txt", convertOutput(cp("Ťažký <!-- %KEYWORDS% -->\n<!-- %CONTENT% -->"), charset));
        generate();
        const std::string text = out("text.html");
        EXPECT_EQ(
            text.rfind("Tazky caj\r\n<h2>Zs Prilis zlutoucky kun " + convertOutput(cp("–"), charset) + " ok</h2>", 0),
            0u)
            << text;
        EXPECT_NE(text.find("</h3>\r\nkun\r\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace pm
