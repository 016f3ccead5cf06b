/*
 * Checks the links list: a grid of four-column rows that is stored in the settings and written as
 * an HTML list to an include file. A row holds title, source, address and a mark that hides it.
 * generateLinksInclude first stores all rows in the settings, then writes the visible ones if a
 * file name is set. addLinkRow appends a row and may fill it from the clipboard text.
 */
#include "generator/linksfile.h"

#include "support/testsupport.h"

#include "posts/postsworkspace.h"

#include "project/linksgrid.h"

#include "base/errors.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

class LinksFileTest : public ::testing::Test {
protected:
    test::TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;

    void SetUp() override {
        ws.settings.fileINCLUDELINKS = t.dir.file("site/links.inc");
        // The braces and bars show exactly what each tag was replaced with, so an empty value is
        // visible as well. SetUp also creates site/, because the generator does not make a missing
        // folder.
        ws.settings.edtCOMMENTLINKS = "{<!-- %SEOID_LINK% -->|<!-- %TITLE_LINK% -->|<!-- %BACKLINK_LINK% -->}";
        t.dir.write("site/.keep", "");
    }
};

TEST_F(LinksFileTest, linkIdIsTheCutSeoName) {
    const struct {
        const char* title;
        const char* extension;
        const char* id;
    } rows[] = {
        {"Interesting article about cats", "html", "interesting-art"},
        {"Cats", "html", "cats"},
        {"", "html", ""},
        {"Catsanddogsx", "html", "catsanddogsx.ht"},  // the cut went into the extension: it stays
        {"Ten chars!", "htm", "ten-chars"},
        {"Cats", "php", "cats"},
    };
    for (const auto& r : rows) EXPECT_EQ(linkId(r.title, r.extension), r.id) << r.title;
}

TEST_F(LinksFileTest, generatesTheVisibleRowsWithTheirCommentLinks) {
    // Only an x in the last column hides a row, in either case; the "y" does not. A row without
    // any text is still written as an empty list item.
    ws.linksGrid = {
        {"Interesting article about cats", "Blog; 1.2.2004", "http://a.example/cats?x=1&y=2", ""},
        {"Hidden", "s", "http://h.example/", "X"},
        {"", "", "", ""},
        {"Cats", "", "http://c.example/", "y"},
        {"Also hidden", "", "", "x"},
    };
    generateLinksInclude(ws);
    EXPECT_EQ(
        t.dir.read("site/links.inc"),
        "<ul>\r\n"
        "<li><a href=\"http://a.example/cats?x=1&y=2\" title=\"Blog; 1.2.2004\">Interesting article about cats</a> "
        "{interesting-art|Interesting%20article%20about%20cats|http://a.example/cats?x=1&y=2}</li>\r\n"
        "<li><a href=\"\" title=\"\"></a> {||}</li>\r\n"
        "<li><a href=\"http://c.example/\" title=\"\">Cats</a> {cats|Cats|http://c.example/}</li>\r\n"
        "</ul>\r\n");
    EXPECT_EQ(t.host.messages, std::vector<std::string>{"Completed."});
    // Hidden rows stay in the stored list.
    EXPECT_EQ(ws.settings.strholderLINKS,
              (std::vector<std::string>{"Interesting article about cats^Blog; 1.2.2004^http://a.example/cats?x=1&y=2^",
                                        "Hidden^s^http://h.example/^X", "^^^", "Cats^^http://c.example/^y",
                                        "Also hidden^^^x"}));
}

TEST_F(LinksFileTest, theDefaultCommentLink) {
    ws.settings.edtCOMMENTLINKS = ProjectSettings::defaultCommentLinks();
    ws.linksGrid = {{"Cats", "src", "http://c.example/", ""}};
    generateLinksInclude(ws);
    EXPECT_EQ(t.dir.read("site/links.inc"),
              "<ul>\r\n<li><a href=\"http://c.example/\" title=\"src\">Cats</a> "
              "<a href=\"diskuse.php?id=cats&title=Cats&backlink=http://c.example/\">nazory</a>&nbsp;"
              "<img src=\"kom_img.php?id=cats\" height=\"13\" alt=\"\" /></li>\r\n</ul>\r\n");
}

TEST_F(LinksFileTest, withoutAFileNameOnlyTheStoredListChanges) {
    ws.settings.fileINCLUDELINKS.clear();
    ws.linksGrid = {{"T", "S", "http://u/", ""}};
    generateLinksInclude(ws);
    EXPECT_EQ(ws.settings.strholderLINKS, std::vector<std::string>{"T^S^http://u/^"});
    // The message belongs to a written file, so without a file name the call ends silently.
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_FALSE(t.dir.exists("site/links.inc"));
}

TEST_F(LinksFileTest, anUnwritableFileIsReportedAndTheListKept) {
    ws.settings.fileINCLUDELINKS = t.dir.file("missing/links.inc");
    ws.linksGrid = {{"T", "S", "http://u/", ""}};
    EXPECT_THROW(generateLinksInclude(ws), FileError);
    // The list is stored before the file is opened, so the user's rows survive the exception. The
    // success message comes after the writing and is not sent.
    EXPECT_EQ(ws.settings.strholderLINKS, std::vector<std::string>{"T^S^http://u/^"});
    EXPECT_TRUE(t.host.messages.empty());
}

TEST_F(LinksFileTest, addToListUsesTheClipboardOnlyForAnAddress) {
    const struct {
        const char* clipboard;
        LinkRow row;
    } rows[] = {
        {"see http://x.example/a b", {"[title]", "[source;date]", "see http://x.example/a b", ""}},
        {"plain text", {}},
        {"https://secure.example/", {}},
        {"", {}},
    };
    for (const auto& r : rows) {
        ws.linksGrid = {LinkRow{"first", "", "", ""}};
        // The result is the index of the new row, here 1 because it goes after the existing one.
        EXPECT_EQ(addLinkRow(ws, r.clipboard), 1u);
        ASSERT_EQ(ws.linksGrid.size(), 2u);
        EXPECT_EQ(ws.linksGrid[0][0], "first");
        EXPECT_EQ(ws.linksGrid[1], r.row) << r.clipboard;
    }
}

}  // namespace
}  // namespace pm
