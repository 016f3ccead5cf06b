#include "genfixture.h"

#include "base/process.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::cp;
using test::GenFixture;

const char* kRss =
    "<?xml version=\"1.0\" encoding=\"<!-- %CHARSET% -->\"?>\n"
    "<rss version=\"2.0\">\n<channel>\n<title><!-- %WEBLOG_TITLE% --></title>\n<link><!-- %MAIN_URL% --></link>\n"
    "<description>Test</description>\n<lastBuildDate><!-- %BUILD_DATE_TIME% --></lastBuildDate>\n"
    "<!-- %ITEMS% -->\n</channel>\n</rss>\n";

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
        post("1049328060.txt", cp("Čaj & kafe\tAnn\t\tNápoje\t\r\n<p>Hot&nbsp;tea <img src=\"<!-- %IMG% -->t.jpg\" "
                                  "alt=\"Tea\"></p>\r\nmore"));
        post("1049331660.txt", "Second\tBob\t\t\t\r\nTwo");
    }
};

TEST_F(FeedsTest, rssItemsInTheirOrderAndForm) {
    generate();
    const std::string rss = out("rss.xml");
    EXPECT_NE(rss.find("\t\t<item>\r\n"
                       "\t\t\t<title>Second</title>\r\n"
                       "\t\t\t<description>Two ...</description>\r\n"
                       "\t\t\t<link>http://example.org/2003-04.html#030101</link>\r\n"
                       "\t\t</item>\r\n"
                       "\t\t<item>\r\n"
                       "\t\t\t<title>" +
                       cp("Čaj & kafe") +
                       "</title>\r\n"
                       "\t\t\t<description>Hot tea IMG: \"Tea\" more ...</description>\r\n"),
              std::string::npos)
        << rss;
    EXPECT_NE(rss.find("<title>Blog</title>"), std::string::npos);
}

TEST_F(FeedsTest, fullPostLengthAndTheEllipsis) {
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
    EXPECT_NE(atom.find("<img src=\"img/t.jpg\""), std::string::npos);

    // Last: what needs xmllint.
    if (!programExists("xmllint")) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    for (const char* f : {"rss.xml", "full_rss.xml", "atom.xml"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(test::wellFormedXml(t.dir.file(std::string("site/") + f)));
    }
}

TEST_F(FeedsTest, iso88592TurnsTypographicDashesIntoHash) {
    s.rgCHARSET = 1;
    post("1049331660.txt", cp("A – B\tBob\t\t\t\r\nTwo"));
    generate();
    EXPECT_NE(out("rss.xml").find("<title>A # B</title>"), std::string::npos);
}

TEST_F(FeedsTest, atomNeedsTheRssTemplate) {
    s.edtRSSTEMPLATE.clear();
    s.edtATOMTEMPLATE = conf("template.atom", kAtom);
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
    EXPECT_NE(text.find("<h2>" + cp("Příliš žluťoučký kůň") +
                        "</h2>\r\n<h3>03. 04. 2003 <a href=\"http://example.org/"
                        "1049331660-prilis-zlutoucky-kun.html\">01:01</a></h3>\r\nTwo\r\n\r\n"),
              std::string::npos)
        << text;
    s.chkASCII = true;
    generate();
    EXPECT_NE(out("text.html").find("<h2>Prilis zlutoucky kun</h2>"), std::string::npos);
    EXPECT_NE(out("index.html").find(cp("Příliš")), std::string::npos);  // the main page is unaffected
}

}  // namespace
}  // namespace pm
