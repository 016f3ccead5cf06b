/*
 * Generates a small blog with different settings and compares the month, category and archive list
 * pages, and the queue of files to send, with the expected text. SetUp writes three posts through
 * the generator fixture, then each test changes the settings in s, writes its templates and calls
 * generate(). Pages are read back with out(), so a check always sees the latest run. Some tests
 * call generate() again after changing a setting, and the later run builds on what the earlier one
 * left.
 */
#include "genfixture.h"

#include "base/errors.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::cp;
using test::GenFixture;
using test::messageOf;

class ArchiveTest : public ::testing::Test, protected GenFixture {
protected:
    // The file names are times in seconds: 1049328060 is 3 April 2003, 00:01 UTC, and 1049331660
    // is one hour later. The minus sign marks a draft, here of 4 April, which must not appear as a
    // post. The perex length of 5 cuts "Hello world" to "Hello" but leaves "Two" whole.
    void SetUp() override {
        post("1049328060.txt", "First\tAnn\t\tTravel\t\r\nHello <b>world</b>\r\nline2");
        post("1049331660.txt", "Second\t\t\tFood\t\r\nTwo");
        post("-1049418000.txt", "Draft\t\t\tTravel\t\r\nx");
        s.edtPEREX = "5";
    }
};

TEST_F(ArchiveTest, monthPageInArchiveOrder) {
    s.archiveTEMPLATE =
        conf("archtemp.html",
             "<h1><!-- %ARCHIVE_NAME% --></h1>\n<!-- %ARCHIVE% -->\n<!-- %CONTENT_START% count=\"3\" -->\n"
             "<h2><!-- %DATE% --></h2><h3><a name=\"<!-- %ANCHOR% -->\"><!-- %TITLE% --></a></h3>\n"
             "<!-- %CONTENT% --><p><!-- %PEREX% --></p>\n<!-- %CONTENT_END% -->\n");
    generate();
    // The newer post comes first. Its anchor 030101 is day 03, hour 01, minute 01, and the older
    // post gets 030001. Both are of the same day, so the date is filled in for the first one and
    // the second keeps its marker as it stands. "Two" is shorter than the perex length and gets no
    // link, while "Hello" ends in one to the post's page.
    EXPECT_EQ(out("2003-04.html"),
              "<h1>duben 2003</h1>\r\n<ul>\r\n<li><a href=\"2003-04.html\">2003/04</a></li>\r\n</ul>\r\n\r\n"
              "\r\n<h2>03. 04. 2003</h2><h3><a name=\"030101\">Second</a></h3>\r\nTwo<br />\n<p>Two\n</p>\r\n"
              "\r\n<h2><!-- %DATE% --></h2><h3><a name=\"030001\">First</a></h3>\r\n"
              "Hello <b>world</b><br />\nline2<br />\n<p>Hello<a href=\"1049328060-first.html\">...</a></p>\r\n"
              "\r\n");
}

TEST_F(ArchiveTest, theMoreMarkerCutsTheBodyOnArchivePagesInEveryMode) {
    // Writing the same file name replaces the post from SetUp, so the month page still has two
    // posts.
    post("1049331660.txt", "Second\t\t\t\t\r\nshown<!--more-->hidden");
    s.rgPARAGRAPH = 2;
    s.archiveTEMPLATE =
        conf("a.html", "<!-- %CONTENT_START% count=\"3\" -->\r\n[<!-- %CONTENT% -->]\r\n<!-- %CONTENT_END% -->\r\n");
    generate();
    // The text before the marker is kept and a link to the post's page takes the place of the
    // rest. The next check covers the whole page, so the hidden part may not turn up elsewhere on
    // it either.
    EXPECT_NE(out("2003-04.html").find("[shown <a href=\"1049331660-second.html\">Continue...</a>]"),
              std::string::npos);
    EXPECT_EQ(out("2003-04.html").find("hidden"), std::string::npos);
}

TEST_F(ArchiveTest, categoryPagesInBothNamings) {
    s.chkUSECATEGORY = true;
    s.lstCATEGORY = {"Travel", "Food"};
    s.categoryTEMPLATE = conf("c.html",
                              "<h1><!-- %CATEGORY% --></h1>\r\n<!-- %CONTENT_START% count=\"3\" -->\r\n"
                              "<p><!-- %TITLE% --> <!-- %CATEGORY% --></p>\r\n<!-- %CONTENT_END% -->\r\n"
                              "<!-- %CATEGORY_LIST% -->\r\n");
    generate();
    // The draft is in Travel too but is not listed. The category list follows the order of
    // lstCATEGORY, with Travel before Food.
    EXPECT_EQ(
        out("categ-travel.html"),
        "<h1>Travel</h1>\r\n\r\n<p>First [Category: <a href=\"categ-travel.html\">Travel</a>]</p>\r\n\r\n"
        "<ul><li><a href=\"categ-travel.html\">Travel</a></li>\r\n<li><a href=\"categ-food.html\">Food</a></li>\r\n"
        "</ul>\r\n");
    EXPECT_TRUE(exists("categ-food.html"));

    // Without names in the addresses a page is numbered by the category's place in lstCATEGORY, so
    // Travel is categ0.html. Misc is not in the list and its place is -1, which gives
    // categ-1.html: the hyphen is a minus sign, not a separator.
    s.chkSEOCATEG = false;
    post("1049331660.txt", "Second\t\t\tMisc\t\r\nTwo");
    generate();
    EXPECT_NE(out("categ0.html").find("<a href=\"categ0.html\">Travel</a>"), std::string::npos);
    EXPECT_TRUE(exists("categ-1.html"));  // a category outside the list
    EXPECT_NE(out("categ-1.html").find("<h1>Misc</h1>"), std::string::npos);
}

TEST_F(ArchiveTest, allArchivesPageAndTheShownList) {
    post("1051747200.txt", "May\t\t\t\t\r\nm");  // 2003-05-01
    // The limit of 1 applies to the ARCHIVES marker: it shows one of the two months and then an
    // item leading to the full list. ALL_ARCHIVES shows both months whatever the limit. April
    // counts 2 posts, as the draft is left out.
    s.chkLISTARCH = false;
    s.edtARCH = "1";
    s.chkCOUNTOFPOSTS = true;
    s.allarchiveTEMPLATE = conf("all.html", "<!-- %ARCHIVES% -->|<!-- %ALL_ARCHIVES% -->");
    generate();
    // The month list follows the walk from the newest key: the draft of April comes first.
    EXPECT_EQ(out("allarch.html"),
              "<ul>\r\n<li><a href=\"2003-04.html\">2003/04</a> (2)</li>\r\n<li><a href=\"allarch.html\">" +
                  cp("Další...") +
                  "</a></li>\r\n</ul>\r\n|<ul>\r\n<li><a href=\"2003-04.html\">2003/04</a> (2)</li>\r\n"
                  "<li><a href=\"2003-05.html\">2003/05</a> (1)</li>\r\n</ul>\r\n\r\n");
    s.edtARCH = "2";  // as many as there are months: the continue item still follows
    generate();
    EXPECT_NE(out("allarch.html").find("allarch.html"), std::string::npos);
    // A limit well above the two months drops the continue item. The template does not contain the
    // name allarch.html itself, so the search can find it only in a generated link.
    s.edtARCH = "5";
    generate();
    EXPECT_EQ(out("allarch.html").find("allarch.html"), std::string::npos);
}

TEST_F(ArchiveTest, separatorChangesPageNamesAndLinks) {
    // The separator stands between year and month, so the page 2003-04.html becomes 2003_04.html.
    // The folder setting ends with a slash because the page name follows it directly.
    s.edtSEPARATOR = "_";
    s.dirPATHARCHIVES = "arch-old/";
    generate();
    EXPECT_TRUE(exists("arch-old/2003_04.html"));
    EXPECT_NE(out("index.html").find("arch_old/2003_04.html#030101"), std::string::npos);  // the first "-" only
}

TEST_F(ArchiveTest, changedOnlyAndGenerateAllQueues) {
    s.chkSEO = true;
    s.chkUSECATEGORY = true;
    s.lstCATEGORY = {"Travel", "Food"};
    // The list mixes two kinds of keys: a category page by its name without the extension, and a
    // post by its file name.
    s.lstCHANGED = {"categ-food", "1049331660.txt"};
    generate(false);
    const std::string a = t.dir.file("site/");
    // Comparing whole vectors checks the order as well as the content. The changed post and
    // category are queued along with the shared pages such as the index and the feeds, but the
    // other post, the Travel page and the month page are not.
    EXPECT_EQ(queue(), (std::vector<std::string>{a + "list.html", a + "1049331660-second.html", a + "allarch.html",
                                                 a + "index.html", a + "rss.xml", a + "text.html", a + "atom.xml",
                                                 a + "categ-food.html"}));
    EXPECT_FALSE(exists("1049328060-first.html"));

    // The full run adds the other post, the month page and Travel. Files queued by the first run
    // still appear once, and the change keys already present keep their places without being
    // doubled.
    generate(true);
    EXPECT_EQ(queue(), (std::vector<std::string>{a + "list.html", a + "1049331660-second.html",
                                                 a + "1049328060-first.html", a + "allarch.html", a + "index.html",
                                                 a + "rss.xml", a + "text.html", a + "atom.xml", a + "2003-04.html",
                                                 a + "categ-food.html", a + "categ-travel.html"}));
    // Generating everything makes every published post a change key, so the next send carries it.
    EXPECT_EQ(s.lstCHANGED, (std::vector<std::string>{"categ-food", "1049331660.txt", "1049328060.txt"}));
}

TEST_F(ArchiveTest, templatesWithoutTheirBlockStopTheRun) {
    // The block lacks the count attribute that the other archive templates here have. The run must
    // stop with an Error that names the template file, so the user knows which one to correct.
    s.archiveTEMPLATE = conf("bad.html", "<!-- %CONTENT_START% -->\r\nno count\r\n<!-- %CONTENT_END% -->\r\n");
    const std::string message = messageOf<Error>([&] { generate(); });
    EXPECT_NE(message.find("bad.html"), std::string::npos) << message;
}

}  // namespace
}  // namespace pm
