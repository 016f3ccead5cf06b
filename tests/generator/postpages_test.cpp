/*
 * Generates a small site in a temporary folder and compares the written post pages, lists and
 * compressor page with the expected bytes. The fixture prepares a template, three published posts
 * and one draft; a test changes settings or posts, calls generate() and reads the result with
 * out() or exists(). Settings and posts must therefore be in place before generate(), and a second
 * call in the same test works on the same workspace and folder. The later tests look at the names
 * of the pages, at the links that use them, and at the character set of the whole output.
 */
#include "genfixture.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/texthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pm {
namespace {

using test::cp;
using test::GenFixture;

// Googletest builds a new object for each test, and with it a new GenFixture, so settings, posts
// and log lines do not leak from one test to the next.
class PostPagesTest : public ::testing::Test, protected GenFixture {
protected:
    void SetUp() override {
        // Post pages and list files depend on this switch: with it off, neither is written.
        s.chkSEO = true;
        s.edtMAINURI = "http://example.org/";
        s.postsTEMPLATE =
            conf("posts.html",
                 "<title><!-- %POST_TITLE% --></title><!-- %KEYWORDS% -->\n"
                 "<!-- %PREVIOUS_POST% -->|<!-- %NEXT_POST% -->\n"
                 "<h1><!-- %TITLE% --></h1><p><!-- %DATE% --> <!-- %TIME% --> <!-- %SEOPERMALINK% --></p>\n"
                 "<!-- %CONTENT% -->\n<a href=\"search?q=<!-- %FINDKEYWORDS% -->\">find</a>\n");
        // The first line of a post holds tab-separated fields: title, author, mail, category,
        // stored page name and keywords. Beta therefore needs five tabs before its keywords bk,
        // and Gamma four before its page name. The number in the file name is the time in seconds
        // since 1970, here an hour apart; a leading minus marks a draft.
        post("1049328060.txt", "Alpha\t\t\t\t\r\na");                                           // 2003-04-03 00:01
        post("1049331660.txt", "Beta\t\t\t\t\tbk\r\nb1\r\nb2\r\n<!-- FINDKEYWORDS [x y] -->");  // 01:01
        post("1049335260.txt", "Gamma\t\t\t\tgamma-page.html\r\nc");                            // 02:01
        post("-1049421600.txt", "Draft\t\t\t\t\r\nd");                                          // 2003-04-04
    }
};

TEST_F(PostPagesTest, aPageWithBothNeighbours) {
    generate();
    // Pins the page byte for byte. The bare line feeds of the template come out as CR LF, and line
    // ends in the body get a br tag. Gamma's link uses its stored page name, while the other two
    // names come from number and title. The search words in the FINDKEYWORDS mark of the body
    // reach the template's link in encoded form: "x y" becomes x%20y.
    EXPECT_EQ(out("1049331660-beta.html"),
              "<title>Beta</title>bk\r\n"
              "Previous: <a href=\"1049328060-alpha.html\">Alpha</a>|Next: <a "
              "href=\"1049335260-gamma-page.html\">Gamma</a>\r\n"
              "<h1>Beta</h1><p>03. 04. 2003 01:01 1049331660-beta.html</p>\r\n"
              "b1\r\n<br />b2\r\n<br /><!-- FINDKEYWORDS [x y] -->\r\n<br />\r\n"
              "<a href=\"search?q=x%20y\">find</a>\r\n");
}

TEST_F(PostPagesTest, theEndsOfTheIndex) {
    generate();
    // The oldest post has no previous entry; the newest is followed by a draft, so its next
    // placeholder stays.
    EXPECT_NE(
        out("1049328060-alpha.html").find("<title>Alpha</title>kw\r\n|Next: <a href=\"1049331660-beta.html\">Beta</a>"),
        std::string::npos);
    // The draft is the direct successor in the index. It is not skipped in search of a later post;
    // Gamma's next placeholder is left in the page as it stands.
    EXPECT_NE(out("1049335260-gamma-page.html")
                  .find("Previous: <a href=\"1049331660-beta.html\">Beta</a>|<!-- %NEXT_POST% -->"),
              std::string::npos);
    EXPECT_FALSE(exists("1049421600-draft.html"));
}

TEST_F(PostPagesTest, listsAndCompressorPage) {
    s.edtCOUNTLIST = "2";  // the last two entries: Gamma and the draft
    s.fileLIST = conf("list.html", "<!-- %LIST% -->");
    s.fileCOMP = conf("komp.html", "<!-- %COMP_COUNT% -->:<!-- %COMP_CONTENT% -->");
    // Unlike the list count above, this count passes over the draft: 2 gives Gamma and Beta, both
    // published. With the list count of 2 the draft uses up one place, and Gamma alone is left.
    s.edtPOSTCOMP = "2";
    s.edtPEREXCOMP = "1";
    // Takes the place of the Beta post from SetUp, now with a category in the fourth field and a
    // one-line body.
    post("1049331660.txt", "Beta\t\t\tFood\t\r\nb");
    s.lstCATEGORY = {"Food"};
    generate();
    EXPECT_EQ(out("list.html"),
              "<ul>\r\n<li><a href=\"http://example.org/1049335260-gamma-page.html\">Gamma</a></li>\r\n</ul>\r\n");
    // The count does not limit list.inc: it holds the three published posts, newest first.
    EXPECT_EQ(out("list.inc"),
              "<ul>\r\n"
              "<li><a href=\"http://example.org/1049335260-gamma-page.html\">Gamma</a></li>\r\n"
              "<li><a href=\"http://example.org/1049331660-beta.html\">Beta</a></li>\r\n"
              "<li><a href=\"http://example.org/1049328060-alpha.html\">Alpha</a></li>\r\n"
              "</ul>\r\n");
    // Beta shows its category as a link behind the time; Gamma has none, and there the place stays
    // empty after the blank.
    EXPECT_EQ(out("kompresor.html"),
              "2:<div class=\"komp_post\">\r\n<div class=\"komp_title\"><a "
              "href=\"1049335260-gamma-page.html\">Gamma</a></div>"
              "<div class=\"komp_date\">03. 04. 2003, 02:01 </div><div class=\"komp_perex\">c</div></div>\r\n"
              "<div class=\"komp_post\">\r\n<div class=\"komp_title\"><a href=\"1049331660-beta.html\">Beta</a></div>"
              "<div class=\"komp_date\">03. 04. 2003, 01:01 [Category: <a href=\"categ-food.html\">Food</a>]</div>"
              "<div class=\"komp_perex\">b</div></div>\r\n\r\n");
    // With the full list switched on the count of 2 no longer applies, so the oldest post appears
    // in list.html as well.
    s.chkFULLLIST1 = true;
    generate();
    EXPECT_NE(out("list.html").find("Alpha"), std::string::npos);
}

TEST_F(PostPagesTest, withoutSeoNothingOfThisIsWritten) {
    s.chkSEO = false;
    generate();
    EXPECT_FALSE(exists("1049331660-beta.html"));
    EXPECT_FALSE(exists("list.html"));
}

TEST_F(PostPagesTest, changedOnlyWithoutKeysWritesNoPageButTheLists) {
    // With false this run leaves the post pages out, but the list is made from the whole index and
    // is written all the same.
    generate(false);
    EXPECT_FALSE(exists("1049331660-beta.html"));
    EXPECT_TRUE(exists("list.html"));
}

TEST_F(PostPagesTest, logLinesOfThePass) {
    generate();
    const auto lines = ws.log.lines();
    // Compares the end of the log alone, so messages of earlier passes are free to change. The log
    // must hold at least seven lines for the subtraction to stay in range. The posts are numbered
    // 1 to 3: the draft gets neither a number nor a line.
    const std::vector<std::string> tail(lines.end() - 7, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Generating archive links...",
                                              "1 - 1049328060.txt save as 1049328060-alpha.html...",
                                              "2 - 1049331660.txt save as 1049331660-beta.html...",
                                              "3 - 1049335260.txt save as 1049335260-gamma-page.html...", "Completed",
                                              "Read from list...", "Completed."}));
}

// A title of ~240 characters gave a page name above 255 bytes and stopped the whole run; a line
// break, a control character or "&" in a title went into the page's file name and every link to it.
TEST_F(PostPagesTest, pageNamesAreCleanFileNamesAndEveryLinkUsesThem) {
    std::string longTitle;
    for (int i = 0; i < 30; ++i) longTitle += cp("Dlouhý nadpis ");
    // Thirty times fourteen characters make a title of 420 bytes in Windows-1250, far beyond what
    // a file name may hold.
    post("1049328060.txt", longTitle + "\t\t\t\t\r\na");
    // Blank, ampersand, line feed and control character each have to vanish from the name, and a
    // run of them leaves a single hyphen: the result is tom-jerry-on-ice. The blank after the hex
    // escape ends it; a hex digit there would be read as part of the number.
    post("1049331660.txt", "Tom & Jerry\non\x01 ice\t\t\t\t\r\nb");
    post("1049335260.txt", "Gamma\t\t\t\tgamma-page.html\r\nc");       // a stored identifier stays as it is
    post("1049338860.txt", "Delta\t\t\t\tMy Page & more!.html\r\nd");  // one that cannot name a file is cleaned
    s.fileTEMPLATE = conf("t.html",
                          "<!-- %CONTENT_START% -->\r\n<a href=\"<!-- %SEOPERMALINK% -->\">x</a>\r\n"
                          "<!-- %CONTENT_END% -->\r\n");
    s.archiveTEMPLATE = conf("a.html", "<!-- %CONTENT_START% -->\r\nx\r\n<!-- %CONTENT_END% -->\r\n");
    generate();
    std::vector<std::string> pages;
    for (const auto& e : std::filesystem::directory_iterator(t.dir.file("site"))) {
        const std::string name = e.path().filename().string();
        // Keeps the post pages and skips month, category and list pages: the four published
        // numbers start with 10493, the draft's with 10494.
        if (!e.is_regular_file() || name.rfind("10493", 0) != 0) continue;
        pages.push_back(name);
        EXPECT_LE(name.size(), 120u) << name;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos) << name;
        EXPECT_EQ(name.find("-."), std::string::npos) << name;  // no name ends with "-"
    }
    // The checks in the loop pass when it finds nothing, so the number of pages has to be pinned
    // as well. ASSERT stops here, before the links are compared.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(exists("1049331660-tom-jerry-on-ice.html"));
    EXPECT_TRUE(exists("1049335260-gamma-page.html"));
    EXPECT_TRUE(exists("1049338860-my-page-more.html"));
    const std::string mainPage = out("index.html");
    const std::string list = out("list.html");
    for (const auto& name : pages) {
        // The main page links by bare name, the list by the full address of the site; both must
        // use exactly the name found on disk.
        EXPECT_NE(mainPage.find("<a href=\"" + name + "\">"), std::string::npos) << name;
        EXPECT_NE(list.find("<a href=\"http://example.org/" + name + "\">"), std::string::npos) << name;
    }
}

// With UTF-8 output only the body and the titles of a post page were converted: the author, the
// category, the neighbours' titles, the names in the date and the texts of the settings stayed
// Windows-1250 bytes in a page declared UTF-8. Month, category and list pages mixed them the same.
TEST_F(PostPagesTest, everyPageIsWhollyInItsCharacterSet) {
    post("1049328060.txt", cp("Žluť\tŠárka\tš@example.org\tNápoje\t\tklíčová slova\r\nText ž"));
    // This post has no keywords of its own, so its page has to show those of the settings, which
    // is checked further down.
    post("1049331660.txt", cp("Šum\tŽofie\t\tCestování\t\t\r\nb"));
    s.chkUSECATEGORY = true;
    s.lstCATEGORY = {cp("Nápoje"), cp("Cestování")};
    s.edtKEYWORDS = cp("šťáva");
    s.chkLISTARCH = false;
    s.edtARCH = "0";  // the continue link "Další..."
    s.pathIMG = t.dir.file("site/") + cp("obrázky");
    // The file sets the date mask and the names of the months, but no weekday names: the word for
    // Thursday expected below does not come from it. April is spelled with a letter beyond ASCII
    // here, so the month page's title tests the conversion too.
    s.fileDATUM = t.dir.write("datum.dat", cp("[date]\r\ndatemask=<nameday> <0day>. <0month>.\r\n[names]\r\n"
                                              "months=leden,únor,březen,dubeň,květen,červen,červenec,srpen,září,"
                                              "říjen,listopad,prosinec\r\n"));
    s.edtPREVIEWPOST = cp("Předchozí: %previous_post%");
    // These placeholders go into each template below, so texts from the settings appear on every
    // kind of page and not just on the post pages.
    const std::string everything =
        "<!-- %ARCHIVE% --><!-- %CATEGORY_LIST% --><!-- %KEYWORDS% --><!-- %CALENDAR% --><!-- %IMG% -->\r\n";
    const std::string fields =
        "<!-- %TITLE% --><!-- %AUTHOR% --><!-- %AUTHOR_MAIL% --><!-- %CATEGORY% --><!-- %DATE% -->";
    s.postsTEMPLATE = conf("posts.html", everything + fields + "<!-- %PREVIOUS_POST% --><!-- %NEXT_POST% -->\r\n");
    s.fileTEMPLATE =
        conf("t.html", everything + "<!-- %CONTENT_START% -->\r\n" + fields + "\r\n<!-- %CONTENT_END% -->\r\n");
    s.archiveTEMPLATE = conf("a.html", "<!-- %ARCHIVE_NAME% -->" + everything + "<!-- %CONTENT_START% -->\r\n" +
                                           fields + "\r\n<!-- %CONTENT_END% -->\r\n");
    s.categoryTEMPLATE = conf("c.html", "<!-- %CATEGORY% -->" + everything + "<!-- %CONTENT_START% -->\r\n" + fields +
                                            "\r\n<!-- %CONTENT_END% -->\r\n");
    s.allarchiveTEMPLATE = conf("all.html", "<!-- %ARCHIVES% --><!-- %ALL_ARCHIVES% -->" + everything);
    s.fileLIST = conf("list.html", "<!-- %LIST% -->" + everything);
    s.fileCOMP = conf("komp.html", "<!-- %COMP_CONTENT% -->" + everything);
    const std::vector<std::string> files = {
        "1049328060-zlut.html", "1049331660-sum.html", "index.html", "2003-04.html", "categ-napoje.html",
        "categ-cestovani.html", "allarch.html",        "list.html",  "list.inc",     "kompresor.html"};
    // Both rounds use the same posts and settings. The second run writes over the files of the
    // first, so they have to be read anew after each generate().
    for (const int charset : {kCharsetUtf8, kCharsetIso88592}) {
        SCOPED_TRACE(charset);
        s.rgCHARSET = charset;
        generate();
        for (const auto& f : files) {
            SCOPED_TRACE(f);
            const std::string page = out(f);
            if (charset == kCharsetUtf8) {
                // Bytes that are no UTF-8 would not survive the way to Windows-1250 and back, so a
                // page that comes back unchanged is well formed.
                EXPECT_EQ(codepage::toUtf8(codepage::fromUtf8(page)), page);  // well-formed UTF-8
            } else {
                // Š, Ž, š, ť, ž and the like are 0x8A to 0x9F in Windows-1250: ISO-8859-2 has
                // no printable character there.
                EXPECT_EQ(std::count_if(page.begin(), page.end(),
                                        [](char c) {
                                            // Plain char may be signed, and then bytes from 0x80
                                            // up are negative; without the cast the comparison
                                            // would never hold and the count would stay 0.
                                            return static_cast<unsigned char>(c) >= 0x80 &&
                                                   static_cast<unsigned char>(c) < 0xA0;
                                        }),
                          0);
            }
        }
        const std::string first = out("1049328060-zlut.html");
        // The character set checks above would also pass if a text were missing, so these look for
        // the texts themselves. Each goes from the source's UTF-8 to Windows-1250 and then through
        // the conversion to the output set. Among them are the author, category, date, keywords,
        // image folder and the title of the neighbouring post.
        for (const char* text : {"Šárka", "š@example.org", "Nápoje", "čtvrtek 03. 04.", "klíčová slova", "Další...",
                                 "dubeň 2003", "obrázky/", "Šum"}) {
            EXPECT_NE(first.find(convertOutput(cp(text), charset)), std::string::npos) << text;
        }
        // The wording comes from the settings, with %previous_post% replaced by the link. The page
        // name has lost its accents, while the title in the link keeps them.
        EXPECT_NE(out("1049331660-sum.html")
                      .find(convertOutput(cp("Předchozí: <a href=\"1049328060-zlut.html\">Žluť</a>"), charset)),
                  std::string::npos);
        EXPECT_NE(out("1049331660-sum.html").find(convertOutput(cp("šťáva"), charset)), std::string::npos);
        EXPECT_NE(out("categ-napoje.html").find(convertOutput(cp("Nápoje"), charset)), std::string::npos);
        EXPECT_NE(out("2003-04.html").find(convertOutput(cp("dubeň 2003"), charset)), std::string::npos);
    }
}

TEST_F(PostPagesTest, badCountsStopTheRun) {
    // A count that is no number ends the run with an exception; no default takes its place.
    s.edtPOSTCOMP = "ten";
    EXPECT_THROW(generate(), ConversionError);
}

}  // namespace
}  // namespace pm
