/*
 * Exercises the post editor's commands against a real temporary data folder: opening, saving,
 * closing, deleting and autosaving posts, plus the text conversions behind the date and time
 * fields. A test typically opens a post with newPost or editPost, alters the session's fields or
 * body, then calls a command and checks the disk, the index and the change list. File names are
 * the post's date in Unix seconds, so a changed date means a different file. The index knows just
 * what the last readPostIndex saw, so files written by hand need another read.
 */
#include "posts/editor.h"

#include "support/testsupport.h"

#include "posts/postindex.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pm {
namespace {

using test::cp;

class EditorTest : public ::testing::Test {
protected:
    // Must stay declared before ws and e: both are references into this object and are bound in
    // declaration order.
    test::TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;
    EditorSession& e = ws.editor;

    void SetUp() override {
        ws.project.name = "blog";
        ws.settings.pathDATA = t.dir.file("data");
        // The header line is tab-separated and ends with CRLF; the body follows unchanged. The
        // fifth field, old.html, is the stored identifier.
        t.dir.write("data/1049241600.txt", "Older\tA\tE\t\told.html\r\nold body");  // 2003-04-02 00:00:00
        readPostIndex(ws);
    }
    // Fills in the form without saving. titleChanged is called by hand because assigning
    // fields.title is a plain write that notifies nobody; the identifier is not set here, though
    // the saved header is expected to hold first-snow.html.
    void fill(const char* date, const char* time, bool publish = true) {
        e.fields.title = "First snow";
        e.setBody("It snowed.\r\nA lot.");
        e.fields.date = date;
        e.fields.time = time;
        e.fields.publish = publish;
        titleChanged(ws);
    }
    std::string dataPath(const std::string& name) const { return t.dir.file("data/" + name); }
};

TEST_F(EditorTest, newPostSavedAtAGivenTimeWritesTheFileAndTheLists) {
    newPost(ws);
    EXPECT_EQ(e.mode, EditorMode::NewPost);
    EXPECT_EQ(e.previousNewestPost, "1049241600.txt");
    EXPECT_EQ(e.fields.author, "Author");
    fill("03.04.2003", "00:01:00");
    e.fields.keywords = "snow";
    ASSERT_TRUE(savePost(ws));
    // 03.04.2003 00:01:00 lies one day and one minute after the older post: 1049241600 + 86400 +
    // 60 = 1049328060.
    EXPECT_EQ(t.dir.read("data/1049328060.txt"),
              "First snow\tAuthor\tauthor@example.com\t\tfirst-snow.html\tsnow\r\nIt snowed.\r\nA lot.");
    // Order counts in this comparison: the new post, then the post that was newest when newPost
    // ran, then the month.
    EXPECT_EQ(ws.settings.lstCHANGED, (std::vector<std::string>{"1049328060.txt", "1049241600.txt", "2003-04"}));
    EXPECT_EQ(ws.uploads.lstDATAFTP, (std::vector<std::string>{dataPath("1049328060.txt")}));
    EXPECT_EQ(e.mode, EditorMode::Viewing);
    EXPECT_EQ(ws.index.files().size(), 2u);  // Read ran
    // The saved post stays shown; it used to vanish from the fields as if its text were lost.
    EXPECT_EQ(e.shownPost, "1049328060.txt");
    EXPECT_EQ(e.body(), "It snowed.\r\nA lot.");
    EXPECT_EQ(e.fields.title, "First snow");
    EXPECT_TRUE(e.editEnabled);
}

// With the sole post removed and the index read again, there is no previous newest post to add to
// the change list. The separator is set after newPost, so the month key 2003_04 also shows that it
// is read at save time.
TEST_F(EditorTest, withoutAPublishedPostOnlyTheNewNameAndMonthAreChanged) {
    std::filesystem::remove(dataPath("1049241600.txt"));
    readPostIndex(ws);
    newPost(ws);
    fill("03.04.2003", "00:01:00");
    ws.settings.edtSEPARATOR = "_";
    savePost(ws);
    EXPECT_EQ(ws.settings.lstCHANGED, (std::vector<std::string>{"1049328060.txt", "2003_04"}));
}

// The title is filled and the body left empty, so it is the missing text that makes savePost
// return false.
TEST_F(EditorTest, emptyTitleOrTextKeepsThePostOpen) {
    newPost(ws);
    e.fields.title = "T";
    EXPECT_FALSE(savePost(ws));
    EXPECT_EQ(e.mode, EditorMode::NewPost);
}

TEST_F(EditorTest, editingOnlyTheTextRewritesTheSameFileWithoutRead) {
    editPost(ws, "1049241600.txt");
    EXPECT_EQ(e.fields.title, "Older");
    EXPECT_EQ(e.fields.seo, "old.html");  // the stored identifier wins over the title's
    e.setBody("new body");
    // The log length serves as the sign of a Read: the same file name is rewritten, so the index
    // needs no refresh and no lines may be added.
    const auto logBefore = ws.log.lines().size();
    ASSERT_TRUE(savePost(ws));
    EXPECT_EQ(t.dir.read("data/1049241600.txt"), "Older\tA\tE\t\told.html\r\nnew body");
    EXPECT_EQ(ws.log.lines().size(), logBefore);  // no Read
    EXPECT_EQ(e.body(), "new body");              // the post stays shown
    EXPECT_EQ(ws.settings.lstCHANGED, (std::vector<std::string>{"1049241600.txt", "2003-04"}));
}

// An unpublished post keeps its timestamp and gains a leading minus in its file name. The tree
// must follow the rename, or its node would point to a file that is gone.
TEST_F(EditorTest, untickingPublishMovesTheFileAndRenamesTheNode) {
    editPost(ws, "1049241600.txt");
    e.fields.publish = false;
    savePost(ws);
    EXPECT_FALSE(t.dir.exists("data/1049241600.txt"));
    EXPECT_TRUE(t.dir.exists("data/-1049241600.txt"));
    EXPECT_EQ(ws.index.tree().front().posts.front(), "-1049241600.txt");
    EXPECT_EQ(e.shownPost, "-1049241600.txt");
    EXPECT_TRUE(ws.settings.lstCHANGED.empty());  // no month entry for an unpublished post
}

TEST_F(EditorTest, tickingPublishReplacesTheDraftAndReads) {
    t.dir.write("data/-1049328060.txt", "Draft\t\t\t\t\r\ntext");
    readPostIndex(ws);
    editPost(ws, "-1049328060.txt");
    e.fields.publish = true;
    savePost(ws);
    EXPECT_FALSE(t.dir.exists("data/-1049328060.txt"));
    EXPECT_TRUE(t.dir.exists("data/1049328060.txt"));
    // The older post and the newly published one; a count of 3 would mean the draft was still
    // listed.
    EXPECT_EQ(ws.index.files().size(), 2u);
    EXPECT_EQ(e.shownPost, "1049328060.txt");
    EXPECT_EQ(e.body(), "text");
}

// The time stays 00:00:00, so moving from 2 April to 1 May adds 29 days: 1049241600 + 29 * 86400 =
// 1051747200. The last change key is the month the post moved to.
TEST_F(EditorTest, changingTheDateMovesThePost) {
    editPost(ws, "1049241600.txt");
    e.fields.date = "01.05.2003";
    savePost(ws);
    EXPECT_FALSE(t.dir.exists("data/1049241600.txt"));
    EXPECT_TRUE(t.dir.exists("data/1051747200.txt"));
    EXPECT_EQ(ws.settings.lstCHANGED.back(), "2003-05");
}

TEST_F(EditorTest, blankSecondsCountAsZeroAndAnEmptyDateIsNow) {
    newPost(ws);
    fill("03.04.2003", "00:01:  ");
    savePost(ws);
    EXPECT_TRUE(t.dir.exists("data/1049328060.txt"));

    newPost(ws);
    fill("", "11:11:11");
    savePost(ws);
    // The fixture's post, the one saved with blank seconds and the one dated now.
    EXPECT_EQ(ws.index.files().size(), 3u);
    EXPECT_EQ(e.fields.date, formatDateField(nowLocal()));
}

// Closing puts the stored body back in the session and leaves the file untouched.
TEST_F(EditorTest, closeDiscardsTheEdits) {
    editPost(ws, "1049241600.txt");
    e.setBody("changed");
    closePost(ws, std::string("1049241600.txt"));
    EXPECT_EQ(t.dir.read("data/1049241600.txt"), "Older\tA\tE\t\told.html\r\nold body");
    EXPECT_EQ(e.mode, EditorMode::Viewing);
    EXPECT_EQ(e.body(), "old body");
}

TEST_F(EditorTest, categoryChangeKeyOnlyForAListedCategory) {
    ws.settings.chkUSECATEGORY = true;
    ws.settings.lstCATEGORY = {"Travel", cp("Vaření")};
    struct Row {
        const char* category;
        bool seoNames;
        const char* key;  // nullptr: none
    };
    // Matching ignores case, accented letters included. With seoNames the key is built from the
    // name without accents; otherwise it is the position in lstCATEGORY, so travel at index 0
    // gives categ0.
    const Row rows[] = {
        {"Travel", true, "categ-travel"},
        {"vaření", true, "categ-vareni"},
        {"travel", false, "categ0"},
        {"Unknown", true, nullptr},
    };
    // Gives each row its own minute, 00:01:00 to 00:04:00, and so its own file name; otherwise
    // later rows would save onto an existing post.
    int minute = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.category);
        ws.settings.chkSEOCATEG = r.seoNames;
        ws.settings.lstCHANGED.clear();
        newPost(ws);
        fill("03.04.2003", ("00:0" + std::to_string(++minute) + ":00").c_str());
        e.fields.category = cp(r.category);
        savePost(ws);
        // rfind with position 0 is a prefix test. A category key is expected at the front of the
        // list, ahead of the post and month entries.
        const bool has = !ws.settings.lstCHANGED.empty() && ws.settings.lstCHANGED.front().rfind("categ", 0) == 0;
        EXPECT_EQ(has, r.key != nullptr);
        if (r.key != nullptr) {
            EXPECT_EQ(ws.settings.lstCHANGED.front(), r.key);
        }
    }
}

TEST_F(EditorTest, aFailedWriteKeepsThePostOpenAndTheOldFile) {
    editPost(ws, "1049241600.txt");
    e.fields.date = "01.05.2003";
    // A folder where the new file should go makes the write fail, even for root.
    std::filesystem::create_directory(dataPath("1051747200.txt"));
    // The new file has to be written before the old one is removed; in the reverse order this
    // failure would lose the post.
    EXPECT_THROW(savePost(ws), FileError);
    EXPECT_EQ(e.mode, EditorMode::EditingPost);
    EXPECT_TRUE(t.dir.exists("data/1049241600.txt"));
}

TEST_F(EditorTest, deleteAsksAndRemovesTheNodeAndItsChangeKey) {
    // The name is listed twice on purpose: one deletion takes out a single occurrence and leaves
    // the month key alone.
    ws.settings.lstCHANGED = {"2003-04", "1049241600.txt", "1049241600.txt"};
    t.host.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(deletePost(ws, std::string("1049241600.txt")));
    EXPECT_TRUE(t.dir.exists("data/1049241600.txt"));
    EXPECT_TRUE(deletePost(ws, std::string("1049241600.txt")));
    const std::string question = "Delete post?\r\n02.04.2003 00:00:00 \"Older\"";
    EXPECT_EQ(t.host.asked, (std::vector<std::string>{question, question}));
    EXPECT_FALSE(t.dir.exists("data/1049241600.txt"));
    EXPECT_TRUE(ws.index.tree().front().posts.empty());
    EXPECT_EQ(ws.settings.lstCHANGED, (std::vector<std::string>{"2003-04", "1049241600.txt"}));

    t.host.answers = {Answer::Yes};
    // With the file gone there is no title to read, so the question carries just the date taken
    // from the file name.
    EXPECT_FALSE(deletePost(ws, std::string("1049241600.txt")));  // already gone
    EXPECT_EQ(t.host.messages, (std::vector<std::string>{"Error!!!"}));
    EXPECT_EQ(t.host.asked.back(), "Delete post?\r\n02.04.2003 00:00:00");

    t.host.asked.clear();
    EXPECT_FALSE(deletePost(ws, std::string("2003-04")));  // a month node: nothing to ask about
    EXPECT_TRUE(t.host.asked.empty());
}

TEST_F(EditorTest, afterDeleteTheFieldsShowThePostBesideTheDeletedOne) {
    t.dir.write("data/1049328060.txt", "Middle\t\t\t\t\r\nmiddle body");
    t.dir.write("data/1049414400.txt", "Newest\t\t\t\t\r\nnewest body");
    readPostIndex(ws);  // the month node holds, newest first: 1049414400, 1049328060, 1049241600
    struct Row {
        const char* deleted;
        const char* shown;  // empty: nothing
    };
    // The rows build on one another and must keep this order: each deletion shortens the month
    // that the next row starts from.
    const Row rows[] = {{"1049328060.txt", "1049241600.txt"},  // the one after it
                        {"1049241600.txt", "1049414400.txt"},  // the last one: the one before it
                        {"1049414400.txt", ""}};               // alone in its month
    for (const auto& r : rows) {
        SCOPED_TRACE(r.deleted);
        showPost(ws, r.deleted);
        t.host.answers = {Answer::Yes};
        ASSERT_TRUE(deletePost(ws, std::string(r.deleted)));
        EXPECT_EQ(e.shownPost, r.shown);
        EXPECT_EQ(e.editEnabled, *r.shown != '\0');
        if (*r.shown == '\0') {
            EXPECT_TRUE(e.fields.title.empty() && e.body().empty() && e.fields.date.empty());
        }
    }
}

// The backup holds the bare body, without the header line a saved post has.
TEST_F(EditorTest, autosaveWritesTheEditorTextAndLogs) {
    newPost(ws);
    e.setBody("draft text");
    autosave(ws);
    EXPECT_EQ(t.dir.read("data/_backup.sav"), "draft text");
    EXPECT_EQ(ws.log.lines().back(), "Saving SAV version of post...");
}

// The editor's text is copied once per read after a change, never per change; a text the core
// sets wins over an older change, and the text survives the editor that held it.
TEST_F(EditorTest, theBodyIsCopiedFromTheEditorWhenReadAfterAChange) {
    std::string widget = "typed";
    int copies = 0;
    // The first callback copies the text and counts it; the second answers whether it is empty
    // without copying. Both capture locals by reference, so they must be detached before this test
    // returns, as the fixture's session outlives them.
    e.attachBody(BodySource{[&] {
                                ++copies;
                                return widget;
                            },
                            [&] { return widget.empty(); }});
    editPost(ws, "1049241600.txt");
    EXPECT_EQ(e.body(), "old body");
    for (int i = 0; i < 3; ++i) e.bodyEdited();
    widget.clear();
    // Save is disabled through the emptiness callback, which is why no copy has been made yet.
    bodyChanged(ws);
    EXPECT_FALSE(e.saveEnabled);
    EXPECT_EQ(copies, 0);
    widget = "typed again";
    e.bodyEdited();
    EXPECT_EQ(e.body(), "typed again");
    EXPECT_EQ(e.body(), "typed again");
    EXPECT_EQ(copies, 1);

    e.bodyEdited();
    // Setting the text cancels the pending edit, so the next read does not fetch the widget's text
    // over it.
    e.setBody("shown");
    EXPECT_EQ(e.body(), "shown");
    widget = "last";
    e.bodyEdited();
    // Detaching fetches the pending edit first, the second copy; afterwards there would be no
    // source to read it from.
    e.attachBody({});
    EXPECT_EQ(e.body(), "last");
    e.bodyEdited();  // no editor any more: nothing to copy
    EXPECT_EQ(e.body(), "last");
    EXPECT_EQ(copies, 2);
}

TEST_F(EditorTest, aBadAutosaveIntervalStopsNewAndEdit) {
    ws.app.chkAUTOSAVE = true;
    ws.app.edtAUTOSAVE = "x";
    // The interval is converted before the mode changes, so a bad value leaves the session in
    // Viewing.
    EXPECT_THROW(newPost(ws), ConversionError);
    EXPECT_THROW(editPost(ws, "1049241600.txt"), ConversionError);
    EXPECT_EQ(e.mode, EditorMode::Viewing);
    ws.app.edtAUTOSAVE = "2";
    newPost(ws);
    EXPECT_TRUE(e.autosaveRunning);
    // The setting is in minutes: 2 * 60 * 1000 = 120000.
    EXPECT_EQ(e.autosaveIntervalMs, 120000);
}

TEST_F(EditorTest, withoutProjectEveryCommandReportsIt) {
    ws.project.name.clear();
    EXPECT_THROW(newPost(ws), UserError);
    EXPECT_THROW(editPost(ws, "1049241600.txt"), UserError);
    // The project check comes before any look at the file, so a name that does not exist still
    // gives UserError.
    EXPECT_THROW(deletePost(ws, std::string("x.txt")), UserError);
}

TEST(EditorFields, dateAndTimeTexts) {
    EXPECT_EQ(formatDateField(DateTime{2003, 4, 3, 0, 1, 0}), "03.04.2003");
    EXPECT_EQ(formatTimeField(DateTime{2003, 4, 3, 9, 5, 7}), "09:05:07");
    // A blank input mask counts as no date, like an empty string, whereas a filled-in but
    // impossible date such as 29.02.2003 throws.
    EXPECT_FALSE(parseDateField("  .  .    ").has_value());
    EXPECT_FALSE(parseDateField("").has_value());
    EXPECT_EQ(parseDateField("29.02.2004")->day, 29);
    EXPECT_THROW(parseDateField("29.02.2003"), Error);
    // Blank minutes and seconds are accepted, and so is a space in place of the leading zero.
    EXPECT_EQ(parseTimeField(" 9:  :  ").hour, 9);
    EXPECT_THROW(parseTimeField("25:00:00"), Error);
    EXPECT_THROW(parseTimeField("ab:00:00"), Error);
}

}  // namespace
}  // namespace pm
