/*
 * Checks the post file format and the index built over a folder of posts. A file name carries the
 * time stamp and, with a leading minus, the unpublished state; the text holds a tabbed header
 * line, the body and an optional comment with find-keywords. The index sorts the names by a padded
 * key and groups them by month, newest first. readPostIndex fills it from the data folder, reports
 * to log and status, and may reuse an earlier listing, so the last tests change the folder between
 * two reads.
 */
#include "support/testsupport.h"

#include "posts/postindex.h"
#include "posts/postrecord.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace pm {
namespace {

using test::messageOf;

// Stand in for the author and e-mail when a header leaves those fields empty or out.
const PostDefaults kDefaults{"Default Author", "default@example.org"};

TEST(PostName, publishedAndUnpublishedNames) {
    struct Row {
        const char* name;
        bool published;
        std::uint32_t unix;
    };
    // The last row is 2^32 - 1, the largest value an unsigned 32-bit time stamp can hold.
    const Row rows[] = {
        {"1049328060.txt", true, 1049328060},
        {"-1049328060.txt", false, 1049328060},
        {"999993600.txt", true, 999993600},
        {"4294967295.txt", true, 4294967295u},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const PostName n = parsePostName(r.name);
        EXPECT_EQ(n.published, r.published);
        EXPECT_EQ(n.unixTime, r.unix);
    }
    EXPECT_EQ(postFileName(1049328060, true), "1049328060.txt");
    EXPECT_EQ(postFileName(1049328060, false), "-1049328060.txt");
}

TEST(PostName, aNameThatIsNoNumberIsAConversionError) {
    // A name fails if digits are followed by a letter, if the number is one past the 32-bit limit,
    // or if nothing is left before the extension.
    for (const char* bad : {"notes.txt", "12a.txt", "4294967296.txt", ".txt"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parsePostName(bad), ConversionError);
    }
    // The message quotes the name without its extension.
    EXPECT_EQ(messageOf<ConversionError>([] { (void)parsePostName("notes.txt"); }),
              "'notes' is not a valid integer value");
}

TEST(PostFile, headerFieldsByPosition) {
    // Empty fields keep their place: after the author come an empty e-mail and an empty category,
    // so the fifth field is still the page name.
    const PostRecord r = parsePost("1049328060.txt", "Title\tAuthor\t\t\tseo-id.html\r\nBody", kDefaults);
    EXPECT_EQ(r.title, "Title");
    EXPECT_EQ(r.author, "Author");
    EXPECT_EQ(r.email, "default@example.org");  // empty field, project default
    EXPECT_EQ(r.category, "");
    EXPECT_EQ(r.seoId, "seo-id.html");
    EXPECT_EQ(r.keywords, "");
    EXPECT_EQ(r.body, "Body");

    // Fields missing from the end of the line count as empty, so the author falls back to the
    // default while the page name stays blank.
    const PostRecord onlyTitle = parsePost("", "Just a title\r\nx", kDefaults);
    EXPECT_EQ(onlyTitle.author, "Default Author");
    EXPECT_EQ(onlyTitle.seoId, "");
    EXPECT_EQ(parsePost("", "T\t\t\t-\t\r\nx", kDefaults).category, "");  // "-" means no category
}

TEST(PostFile, findKeywordsCommentAtTheEnd) {
    const std::string file = "T\tA\tE\tC\tS\tk1 k2\r\nline one\r\nline two\r\n<!-- FINDKEYWORDS [alpha beta] -->";
    const PostRecord r = parsePost("1049328060.txt", file, kDefaults);
    EXPECT_EQ(r.keywords, "k1 k2");
    EXPECT_EQ(r.findKeywords, "alpha beta");
    // The body keeps the comment as it is in the file. The editor's text leaves out both the
    // comment and the line break before it, or each save would add another.
    EXPECT_EQ(r.body, "line one\r\nline two\r\n<!-- FINDKEYWORDS [alpha beta] -->");
    EXPECT_EQ(r.editorBody, "line one\r\nline two");
}

TEST(PostFile, oddContentReadsWithoutFailing) {
    using namespace std::string_literals;
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The binary row uses the s suffix because it contains a zero byte; as a plain C string it
    // would end there and the bytes after it would be lost.
    const Row rows[] = {
        {"no line break", "Only\ta\theader"},
        {"lone CR", "Title\rbody\rmore"},
        {"binary", "T\t\x01\x02\r\n\x00\xff\xfe"s},
        {"comment without end", "T\r\nbody\r\n<!-- FINDKEYWORDS [never closed"},
        {"empty", ""},
        {"many tabs", "a\tb\tc\td\te\tf\tg\th\r\nx"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_NO_THROW(parsePost("1049328060.txt", r.bytes, kDefaults));
    }
    // Keywords are the sixth field. Anything after a further tab is left out, so "g" doesn't
    // become part of them.
    EXPECT_EQ(parsePost("", "a\tb\tc\td\te\tf\tg\r\nx", kDefaults).keywords, "f");
    EXPECT_EQ(parsePost("", "T\r\nbody\r\n<!-- FINDKEYWORDS [never closed", kDefaults).findKeywords, "");
}

TEST(PostFile, writtenTextRoundTrips) {
    // Empty keywords are written without their tab, which leaves five fields. The find-keywords go
    // into a comment on a line of its own.
    const std::string text =
        makePostFileText(PostFileFields{"Title", "Me", "me@x", "Travel", "title.html", "", "Body\r\nline", "find me"});
    EXPECT_EQ(text, "Title\tMe\tme@x\tTravel\ttitle.html\r\nBody\r\nline\r\n<!-- FINDKEYWORDS [find me] -->");
    // The reverse case: keywords add a sixth field, and empty find-keywords write no comment at
    // all.
    const std::string withKeywords = makePostFileText(PostFileFields{"T", "", "", "", "t.html", "k w", "B", ""});
    EXPECT_EQ(withKeywords, "T\t\t\t\tt.html\tk w\r\nB");
    const PostRecord r = parsePost("1.txt", text, kDefaults);
    EXPECT_EQ(r.editorBody, "Body\r\nline");
    EXPECT_EQ(r.findKeywords, "find me");
}

TEST(PostKeys, paddingAndMonth) {
    // Keys are padded with underscores to 20 characters, so the minus of an unpublished post takes
    // the place of one underscore. The order expected of the index below needs the underscore to
    // rank under both the minus and the digits, which is not their ASCII order; a plain byte
    // comparison would put the nine-digit name after the ten-digit ones.
    EXPECT_EQ(postKey("1049328060.txt"), "______1049328060.txt");
    EXPECT_EQ(postKey("-1049328060.txt"), "_____-1049328060.txt");
    EXPECT_EQ(fileNameOfKey("_____-1049328060.txt"), "-1049328060.txt");
    EXPECT_EQ(monthKey(1049328060), "2003-04");
}

// 2003-04-03, 2003-04-04 published, 2003-04-05 unpublished, 2001-09-08 (nine digits).
TEST(PostIndex, keyOrderAndConsecutiveEntriesOfAMonthShareANode) {
    PostIndex index;
    // The names come in unsorted. Entries are kept oldest first with the draft at the end, while
    // the tree walks them backwards, so the draft opens the first node.
    index.rebuild({"1049414400.txt", "-1049500800.txt", "1049328060.txt", "999907200.txt"});
    std::vector<std::string> order;
    for (const auto& e : index.entries()) order.push_back(e.fileName);
    EXPECT_EQ(order,
              (std::vector<std::string>{"999907200.txt", "1049328060.txt", "1049414400.txt", "-1049500800.txt"}));
    ASSERT_EQ(index.tree().size(), 2u);
    EXPECT_EQ(index.tree()[0].monthKey, "2003-04");
    EXPECT_EQ(index.tree()[0].posts, (std::vector<std::string>{"-1049500800.txt", "1049414400.txt", "1049328060.txt"}));
    EXPECT_EQ(index.tree()[1].monthKey, "2001-09");
    EXPECT_EQ(index.months(), (std::vector<std::string>{"2003-04", "2001-09"}));
    // Drafts don't count here, and the newest published post isn't the last entry, because the
    // draft sorts after it.
    EXPECT_EQ(index.publishedCount(), 3);
    EXPECT_EQ(index.newestPublished(), "1049414400.txt");
}

TEST(PostIndex, aMonthGetsASecondNodeWhenAnotherMonthComesBetween) {
    // A draft of 2003-04, then published posts of 2003-05 and 2003-04, walked newest first.
    PostIndex index;
    // The draft is older than the post of May but sorts above every published one, so April is
    // met, then May, then April again. Only neighbours share a node, while months() names each
    // month once.
    index.rebuild({"-1049500800.txt", "1051747200.txt", "1049328060.txt"});
    ASSERT_EQ(index.tree().size(), 3u);
    EXPECT_EQ(index.tree()[0].monthKey, "2003-04");
    EXPECT_EQ(index.tree()[1].monthKey, "2003-05");
    EXPECT_EQ(index.tree()[2].monthKey, "2003-04");
    EXPECT_EQ(index.months(), (std::vector<std::string>{"2003-04", "2003-05"}));
}

TEST(PostIndex, aBadNameStopsTheWalkButKeepsEarlierNodes) {
    PostIndex index;
    // "note" has fewer characters than a time stamp, so it sorts first and is met last.
    EXPECT_THROW(index.rebuild({"1049328060.txt", "note.txt"}), ConversionError);
    ASSERT_EQ(index.tree().size(), 1u);
    EXPECT_EQ(index.tree()[0].posts, (std::vector<std::string>{"1049328060.txt"}));
}

TEST(PostIndex, readListsTheDataFolderWithLogAndStatus) {
    test::TestWorkspaceOf<PostsWorkspace> t;
    t.ws.project.name = "blog";
    t.ws.settings.pathDATA = t.dir.file("data");
    t.dir.write("data/1049328060.txt", "a\r\nb");
    t.dir.write("data/-1049414400.txt", "a\r\nb");
    // Neither this file nor the archive is a post, so the count below is 2 out of four files. The
    // draft does count.
    t.dir.write("data/_backup.sav", "x");
    t.dir.write("data/data.zip", "x");
    readPostIndex(t.ws);
    EXPECT_EQ(t.ws.index.files().size(), 2u);
    EXPECT_EQ(t.ws.status.text(), "Count of notes: 2");
    EXPECT_EQ(t.ws.log.lines(), (std::vector<std::string>{"Read from list...", "Completed."}));
}

// A folder listed once gives its names again without a listing while it looks the same; every
// change to its entries, to the tree or to the folder setting must show at the next read.
TEST(PostIndex, aRereadFollowsEveryChangeOfTheFolderOrTheTree) {
    struct Case {
        const char* what;
        std::function<void(test::TestWorkspaceOf<PostsWorkspace>&, const std::string& data)> change;
        std::vector<std::string> expected;  // the tree's posts after the change, in walk order
    };
    namespace fs = std::filesystem;
    // In "the tree edited" the folder stays as it was and only the index changes, so an unchanged
    // folder alone isn't reason enough to skip the rebuild. The last two cases put other content
    // behind the setting, once by a new path and once under the old one.
    const std::vector<Case> cases = {
        {"nothing", [](auto&, const std::string&) {}, {"1049414400.txt", "1049328060.txt"}},
        {"a post added",
         [](auto& t, const std::string&) { t.dir.write("data/1049500800.txt", "c\r\nc"); },
         {"1049500800.txt", "1049414400.txt", "1049328060.txt"}},
        {"a post deleted",
         [](auto&, const std::string& data) { fs::remove(data + "/1049414400.txt"); },
         {"1049328060.txt"}},
        {"a post renamed",
         [](auto&, const std::string& data) { fs::rename(data + "/1049414400.txt", data + "/-1049414400.txt"); },
         {"-1049414400.txt", "1049328060.txt"}},
        {"the tree edited",
         [](auto& t, const std::string&) { t.ws.index.removeNode("1049414400.txt"); },
         {"1049414400.txt", "1049328060.txt"}},
        {"another folder set",
         [](auto& t, const std::string& data) {
             t.ws.settings.pathDATA = data + "-other";
             t.dir.write("data-other/1049328060.txt", "a\r\na");
         },
         {"1049328060.txt"}},
        {"the folder replaced",
         [](auto& t, const std::string& data) {
             fs::rename(data, data + "-old");
             t.dir.write("data/1049500800.txt", "c\r\nc");
         },
         {"1049500800.txt"}},
    };
    // Each case has its own workspace, held by pointer so that a growing vector doesn't move it.
    // All are prepared before the wait, so one pause serves the seven cases.
    std::vector<std::unique_ptr<test::TestWorkspaceOf<PostsWorkspace>>> workspaces;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto t = std::make_unique<test::TestWorkspaceOf<PostsWorkspace>>();
        t->ws.project.name = "blog";
        t->ws.settings.pathDATA = t->dir.file("data");
        t->dir.write("data/1049328060.txt", "a\r\na");
        t->dir.write("data/1049414400.txt", "b\r\nb");
        workspaces.push_back(std::move(t));
    }
    // Only a folder that has been still for a while is trusted to show its next change.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        auto& t = *workspaces[i];
        const std::string data = t.dir.file("data");
        readPostIndex(t.ws);
        // Without a stored listing the second read would list the folder anyway, and the case
        // would pass without testing the reuse.
        ASSERT_TRUE(t.ws.index.listing().has_value());
        cases[i].change(t, data);
        readPostIndex(t.ws);
        // All the posts used here are from 2003-04, so a single node must remain whatever changed.
        ASSERT_EQ(t.ws.index.tree().size(), 1u);
        EXPECT_EQ(t.ws.index.tree()[0].posts, cases[i].expected);
        EXPECT_EQ(t.ws.status.text(), "Count of notes: " + std::to_string(cases[i].expected.size()));
        // Both reads log the same two lines, whether or not the listing was reused.
        EXPECT_EQ(t.ws.log.lines(),
                  (std::vector<std::string>{"Read from list...", "Completed.", "Read from list...", "Completed."}));
    }
}

TEST(PostIndex, readWithoutProjectReportsIt) {
    // The project name is left unset, which is what makes the read stop with an error for the
    // user.
    test::TestWorkspaceOf<PostsWorkspace> t;
    EXPECT_THROW(readPostIndex(t.ws), UserError);
}

}  // namespace
}  // namespace pm
