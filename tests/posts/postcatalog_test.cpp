/*
 * Checks a catalog of post texts and the filter that searches it. The index holds the file names
 * and their months, the catalog reads the files the index lists, and filterTree combines the two
 * into a month tree of matching posts. The index must therefore be rebuilt before the catalog is
 * updated. Later updates reuse what was read for files that look unchanged.
 */
#include "posts/postcatalog.h"

#include "support/testsupport.h"

#include "posts/postindex.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pm {
namespace {

using test::cp;

class PostCatalogTest : public ::testing::Test {
protected:
    test::TempDir dir;
    PostIndex index;
    PostCatalog catalog;

    void SetUp() override {
        dir.write("data/1049241600.txt",
                  cp("Žluťoučký kůň\tA\tE\tZvířata\tkun.html\r\n<p>Běžel po <b>louce</b>.</p>\r\n"
                     "<a href=\"x.html\">odkaz</a>\r\n<!-- FINDKEYWORDS [hříva] -->"));
        // The first line holds tab-separated fields: title, author, e-mail, category, page name
        // and keywords. The body follows the line break, so "chestnut" is this post's keyword.
        dir.write("data/1049328060.txt", "Spring in town\t\t\tTown\tspring.html\tchestnut\r\nGreen again.");
        dir.write("data/1051747200.txt", "Snow &#9731;\t\t\t\t\r\nCold.");
        update();
    }
    void update() {
        index.rebuild({"1049241600.txt", "1049328060.txt", "1051747200.txt"});
        catalog.update(dir.file("data/"), index.files());
    }
    // Flattens the month tree to "month file" strings in tree order, newest first, so one
    // comparison covers grouping, order and content.
    std::vector<std::string> matching(const std::string& filter) const {
        std::vector<std::string> out;
        for (const auto& month : filterTree(index, catalog, PostFilter(filter))) {
            for (const auto& post : month.posts) out.push_back(month.monthKey + " " + post);
        }
        return out;
    }
};

TEST_F(PostCatalogTest, theFilterFindsWordsOfTitleCategoryKeywordsAndTextWhateverTheirCaseAndDiacritics) {
    using V = std::vector<std::string>;
    const std::string kun = "2003-04 1049241600.txt", spring = "2003-04 1049328060.txt",
                      snow = "2003-05 1051747200.txt";
    struct Row {
        const char* name;
        std::string filter;
        V posts;
    };
    // Every word of the filter must occur somewhere in the same post, though not in the same
    // field: "town  green" takes one from the title and one from the body. A part of a word is
    // enough, so "ee" finds "Green". A filter of blanks has no words and lets all posts through.
    const Row rows[] = {
        {"nothing typed", "", V{snow, spring, kun}},
        {"blanks only", "  ", V{snow, spring, kun}},
        {"a title word without diacritics", "kun", V{kun}},
        {"with diacritics, upper case", cp("KŮŇ"), V{kun}},
        {"the category", "zvirata", V{kun}},
        {"text between tags", "louce", V{kun}},
        {"a tag's name or attribute is no text", "href", V{}},
        {"keywords", "Chestnut", V{spring}},
        {"find-keywords", "hriva", V{kun}},
        {"a character the window turned into a reference", "&#9731;", V{snow}},
        {"two words, both in one post", "town  green", V{spring}},
        {"two words in different posts", "spring snow", V{}},
        {"part of a word", "ee", V{spring}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(matching(r.filter), r.posts);
    }
    // The lines below dereference the result, and find returns null for a name it doesn't know.
    ASSERT_NE(catalog.find("1049241600.txt"), nullptr);
    EXPECT_EQ(catalog.find("1049241600.txt")->title, cp("Žluťoučký kůň"));
    EXPECT_EQ(catalog.find("1049328060.txt")->category, "Town");
}

TEST_F(PostCatalogTest, anUpdateRereadsOnlyChangedFilesAndDropsTheGoneOnes) {
    namespace fs = std::filesystem;
    const fs::path spring = dir.file("data/1049328060.txt");
    const auto stamp = fs::last_write_time(spring);
    // The same size and time: taken for unchanged, so the catalog keeps what it read.
    dir.write("data/1049328060.txt", "Spring IN town\t\t\tTown\tspring.html\tchestnut\r\nGreen again.");
    // Writing the file changed its time, so the old one is put back. The new title differs only in
    // case, which keeps the size equal too.
    fs::last_write_time(spring, stamp);
    update();
    EXPECT_EQ(catalog.find("1049328060.txt")->title, "Spring in town");
    // A changed file is read again.
    dir.write("data/1049328060.txt", "Summer\t\t\t\t\r\nHot.");
    update();
    EXPECT_EQ(catalog.find("1049328060.txt")->title, "Summer");
    EXPECT_EQ(matching("green"), std::vector<std::string>{});

    fs::remove(dir.file("data/1051747200.txt"));
    // The helper update() lists all three names again, so the shorter list is passed by hand.
    index.rebuild({"1049241600.txt", "1049328060.txt"});
    catalog.update(dir.file("data/"), index.files());
    EXPECT_EQ(catalog.find("1051747200.txt"), nullptr);
    EXPECT_EQ(catalog.size(), 2u);

    // Another project's folder: nothing of this one is kept.
    catalog.update(dir.file("other/"), {"1049241600.txt"});
    // The other folder has no such file. The name still gets an entry, but one marked unreadable
    // and without the title read from the first folder.
    ASSERT_NE(catalog.find("1049241600.txt"), nullptr);
    EXPECT_FALSE(catalog.find("1049241600.txt")->readable);
    EXPECT_TRUE(catalog.find("1049241600.txt")->title.empty());
}

}  // namespace
}  // namespace pm
