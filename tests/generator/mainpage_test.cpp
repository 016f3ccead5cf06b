/*
 * Builds a small blog on disk, runs the generator over it and checks what the run leaves: pages,
 * upload queue, send list or the error thrown. A test adds posts with post(), stores templates
 * with conf(), points the settings in s at them, calls generate() and reads the results with out()
 * and queue(). Settings and files carry over from one generate() to the next within a test, so a
 * change must come before the run that should see it, and a value left broken still applies to
 * later runs. gtest makes a new fixture for each test, so the settings start afresh there.
 */
#include "genfixture.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pm {
namespace {

using test::cp;
using test::GenFixture;
using test::messageOf;

// Two published posts of one day and a newer draft; the count attribute of 3 visits all three.
class MainPageTest : public ::testing::Test, protected GenFixture {
protected:
    // A file name is the post's time in seconds since 1970: 1049328060 is 00:01 UTC on the third
    // of the month and 1049331660 is one hour later. The leading minus marks the draft, whose
    // 1049418000 falls on the next day, so it is visited first. The first line holds tab-separated
    // fields, with the title first, the author second and the category fourth; the body follows.
    void SetUp() override {
        post("1049328060.txt", "First\tAnn\t\t\t\r\nHello <b>world</b>\r\nline2");
        post("1049331660.txt", "Second\t\t\t\t\r\nTwo");
        post("-1049418000.txt", "Draft\t\t\t\t\r\nx");
    }
};

// The draft uses up one of the three visits but shows no text. The date heading is filled only for
// the first post shown of a day, so First gets an empty h2. The anchor is day, hour and minute run
// together: 01:01 on the third gives 030101. A single line break in a body gains a br tag.
TEST_F(MainPageTest, pageBytesWithDateGroupDraftVisitAndStamp) {
    generate();
    EXPECT_EQ(out("index.html"),
              "<html><head><meta charset=\"windows-1250\"><title>kw</title></head>\r\n"
              "<body>\r\n"
              "\r\n"
              "<h2>03. 04. 2003</h2>\r\n"
              "<h3>Second</h3>\r\n"
              "Two\r\n"
              "<br />\r\n"
              "<p>01:01 2003-04.html#030101</p>\r\n"
              "\r\n"
              "\r\n"
              "<h2></h2>\r\n"
              "<h3>First</h3>\r\n"
              "Hello <b>world</b>\r\n"
              "<br />line2\r\n"
              "<br />\r\n"
              "<p>00:01 2003-04.html#030001</p>\r\n"
              "\r\n"
              "<!-- %postmill_1.0.0.1_21.12.2026 10:00:00% -->\r\n"
              "</body></html>\r\n");
}

TEST_F(MainPageTest, paragraphModesAndTheMoreLink) {
    // Takes the place of the post of the same name from SetUp. The blank line tests the paragraph
    // split, and the text behind the more marker must give way to a link.
    post("1049328060.txt", "First\t\t\t\t\r\nOne\r\n\r\nTwo<!--more-->hidden <!-- %TITLE% -->");
    s.rgPARAGRAPH = 1;
    s.dirPATHARCHIVES = "archiv/";
    generate();
    const std::string page = out("index.html");
    // In mode 1 the blank line closes one paragraph and opens the next. The link target joins the
    // archive folder, the number from the file name and the title in lower case: archiv/ +
    // 1049328060 + -first.html.
    EXPECT_NE(page.find("One</p>\r\n<p>Two <a href=\"archiv/1049328060-first.html\">Continue...</a>\r\n"
                        "<p>00:01 archiv/2003-04.html#030001</p>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("hidden"), std::string::npos);

    s.rgPARAGRAPH = 2;
    generate();
    EXPECT_NE(out("index.html").find("Two <a href=\"archiv/1049328060-first.html\">Continue...</a>"),
              std::string::npos);
}

// Pins the sequence of replacements: if TITLE were filled after the body went in, the marker typed
// into the post would turn into "First".
TEST_F(MainPageTest, renderingOrderInsideABody) {
    // TITLE inside a body stays (it is replaced before the body goes in); IMG and AUTHOR are
    // filled there, since they come after it.
    post("1049328060.txt", "First\tAnn\t\t\t\r\n<img src=\"<!-- %IMG% -->a.jpg\"> <!-- %TITLE% --> <!-- %AUTHOR% -->");
    generate();
    EXPECT_NE(out("index.html").find("<img src=\"img/a.jpg\"> <!-- %TITLE% --> Ann"), std::string::npos);
}

TEST_F(MainPageTest, countFallsBackToTheSettingAndIsHeldInEightBits) {
    struct Row {
        const char* marker;
        const char* setting;
        // Whether First, the older published post, is expected on the page. Second is expected in
        // each row.
        bool secondShown;
    };
    // The count limits visits, not posts shown, and the draft takes the first one: 2 reaches the
    // draft and Second, while 3 also reaches First.
    const Row rows[] = {
        {"<!-- %CONTENT_START% -->", "2", false},               // draft and Second
        {"<!-- %CONTENT_START% count=\"0\" -->", "3", true},    // 0 falls back to the setting
        {"<!-- %CONTENT_START% -->", "258", false},             // 258 is 2 in eight bits
        {"<!-- %CONTENT_START% count=\"300\" -->", "1", true},  // 300 is 44
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.marker) + " " + r.setting);
        s.fileTEMPLATE = conf(
            "t.html", std::string("<body>\r\n") + r.marker + "\r\n[<!-- %TITLE% -->]\r\n<!-- %CONTENT_END% -->\r\n");
        const std::string marker = r.marker;
        // True only for the row with 300. The quotes are part of the search, so the zeros inside
        // "300" are not taken for a count of 0.
        const bool hasCount = marker.find("count") != std::string::npos && marker.find("\"0\"") == std::string::npos;
        // Runs from the word count to the end of the marker, giving count="300" and the closing
        // space, two dashes and bracket. Those last four characters are cut off below, before the
        // marker is put together again.
        const std::string count = hasCount ? marker.substr(marker.find("count")) : std::string();
        const std::string archive =
            "<!-- %CONTENT_START%" + (hasCount ? " " + count.substr(0, count.size() - 4) : "") + " -->";
        // Month and category pages share this template, which carries the main page's count except
        // when that is 0 or absent.
        s.archiveTEMPLATE = conf("a.html", archive + "\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
        s.categoryTEMPLATE = s.archiveTEMPLATE;
        s.edtCOUNT = r.setting;
        generate();
        const std::string page = out("index.html");
        EXPECT_NE(page.find("[Second]"), std::string::npos);
        EXPECT_EQ(page.find("[First]") != std::string::npos, r.secondShown);
    }
}

// The three encodings differ in the bytes of the same letter: š is 9A in windows-1250, B9 in
// iso-8859-2 and C5 A1 in UTF-8. The dash has no place in iso-8859-2 and comes out as #.
TEST_F(MainPageTest, charsetsConvertTheRenderedBlocksOnly) {
    post("1049328060.txt", cp("Příliš – žluťoučký\t\t\t\t\r\nkůň"));
    // The first ž stands outside the content block and must keep its windows-1250 byte in all
    // three runs, although the charset name beside it changes.
    s.fileTEMPLATE = conf("t.html", cp("<p>ž <!-- %CHARSET% --></p>\r\n<!-- %CONTENT_START% count=\"3\" -->\r\n<!-- "
                                       "%TITLE% --> <!-- %CONTENT% -->\r\n<!-- %CONTENT_END% -->\r\n"));
    struct Row {
        int charset;
        std::string head;
        std::string title;
    };
    const Row rows[] = {
        {0, cp("<p>ž windows-1250</p>"), cp("Příliš – žluťoučký")},
        {1, cp("<p>ž iso-8859-2</p>"), "P\xf8\xedli\xb9 # \xbelu\xbbou\xe8\x6b\xfd"},
        {2, cp("<p>ž UTF-8</p>"), "P\xc5\x99\xc3\xadli\xc5\xa1 \xe2\x80\x93 \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.charset);
        s.rgCHARSET = r.charset;
        generate();
        const std::string page = out("index.html");
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // page begins with this text.
        EXPECT_EQ(page.rfind(r.head, 0), 0u) << page;  // the template outside the block is not converted
        EXPECT_NE(page.find(r.title), std::string::npos);
    }
}

TEST_F(MainPageTest, queueAndSendList) {
    s.edtRSSFILE = "feed.xml";
    s.chkFULLRSS = true;
    generate();
    const std::string site = t.dir.file("site/");
    const auto q = queue();
    ASSERT_GE(q.size(), 5u);
    // The all-archives page goes in front; then the five files of the main run, queued whether
    // or not they were written.
    EXPECT_EQ(q[0], site + "allarch.html");
    EXPECT_EQ(std::vector<std::string>(q.begin() + 1, q.begin() + 6),
              (std::vector<std::string>{site + "index.html", site + "feed.xml", site + "full_feed.xml",
                                        site + "text.html", site + "atom.xml"}));
    EXPECT_FALSE(exists("feed.xml"));  // no RSS template
    // The send list holds names relative to the main folder, one per line, where the queue holds
    // full paths. The month page follows the five main files, and the all-archives page is in the
    // queue only.
    const std::string sendList = t.dir.read("site/conf/send_ftp.txt");
    EXPECT_EQ(sendList.rfind("index.html\r\nfeed.xml\r\nfull_feed.xml\r\ntext.html\r\natom.xml\r\n2003-04.html\r\n", 0),
              0u)
        << sendList;
    EXPECT_EQ(sendList.find("allarch.html"), std::string::npos);
}

TEST_F(MainPageTest, failuresStopTheRunWithAClearMessage) {
    s.edtPEREX = "abc";
    EXPECT_EQ(messageOf<ConversionError>([&] { generate(); }), "'abc' is not a valid integer value");
    // Mended first, so that the next failure can come only from the count. The marker below has no
    // count attribute, which makes the run convert the setting.
    s.edtPEREX = "200";
    s.edtCOUNT = "x";
    s.fileTEMPLATE = conf("t.html", "<!-- %CONTENT_START% -->\r\nx\r\n<!-- %CONTENT_END% -->\r\n");
    EXPECT_THROW(generate(), ConversionError);

    // The count setting is still "x" here, so the missing block has to be reported before that
    // setting is converted.
    s.fileTEMPLATE = conf("nomarkers.html", "<p>no block</p>");
    const std::string message = messageOf<Error>([&] { generate(); });
    EXPECT_NE(message.find("nomarkers.html"), std::string::npos) << message;
    s.fileTEMPLATE = t.dir.file("site/conf/missing.html");
    EXPECT_THROW(generate(), FileError);
    s.fileTEMPLATE.clear();
    EXPECT_THROW(generate(), FileError);
}

TEST_F(MainPageTest, aFailedRunKeepsThePreviousQueueAndTheFilesWritten) {
    generate();
    const auto before = queue();
    // This template is missed only late in the run. Both pages checked below exist since the first
    // run, so the checks show that a failed run does not remove them.
    s.allarchiveTEMPLATE = t.dir.file("site/conf/gone.html");
    EXPECT_THROW(generate(), FileError);
    EXPECT_TRUE(exists("index.html"));
    EXPECT_TRUE(exists("2003-04.html"));
    EXPECT_NE(queue(), before);  // refilled at its step, before the failing page
}

// A data folder that was renamed, removed or a loop of links read as an empty one: the run went
// through and replaced the main page, the archives and the feeds with an empty blog, queued for
// upload.
TEST_F(MainPageTest, aDataFolderThatCannotBeListedStopsTheRunBeforeAnythingIsWritten) {
    const std::string data = t.dir.file("site/data");
    const std::string moved = t.dir.file("moved-data");
    struct Row {
        const char* name;
        // The two must undo each other exactly: the next row, and the run after mendIt, expect the
        // data folder back in place with the same posts.
        std::function<void()> breakIt, mendIt;
        const char* reason;
    };
    const Row rows[] = {
        {"renamed", [&] { std::filesystem::rename(data, moved); }, [&] { std::filesystem::rename(moved, data); },
         "No such file or directory"},
        {"a loop of links",
         [&] {
             std::filesystem::rename(data, moved);
             // A link that points to itself can never be resolved, so the system gives up with its
             // own error text.
             std::filesystem::create_symlink(data, data);
         },
         [&] {
             // remove() deletes the link itself and does not follow it, which frees the name for
             // the rename.
             std::filesystem::remove(data);
             std::filesystem::rename(moved, data);
         },
         "Too many levels of symbolic links"},
        {"a file in its place",
         [&] {
             std::filesystem::rename(data, moved);
             t.dir.write("site/data", "not a folder");
         },
         [&] {
             std::filesystem::remove(data);
             std::filesystem::rename(moved, data);
         },
         "Not a directory"},
    };
    generate();
    const std::string page = out("index.html");
    const std::string archive = out("2003-04.html");
    const auto queued = queue();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        r.breakIt();
        // Removed beforehand, since a page left from the earlier run would hide whether the
        // failing run wrote one. The month page stays and is compared by its bytes instead.
        std::filesystem::remove(t.dir.file("site/index.html"));
        const std::string message = messageOf<FileError>([&] { generate(); });
        EXPECT_NE(message.find("\"" + data + "/\""), std::string::npos) << message;
        EXPECT_NE(message.find(r.reason), std::string::npos) << message;
        EXPECT_FALSE(exists("index.html"));  // nothing written
        EXPECT_EQ(out("2003-04.html"), archive);
        EXPECT_EQ(queue(), queued);
        r.mendIt();
        generate();
        EXPECT_EQ(out("index.html"), page);
    }
    // An empty folder is an empty blog.
    std::filesystem::remove(t.dir.file("site/data/1049328060.txt"));
    std::filesystem::remove(t.dir.file("site/data/1049331660.txt"));
    std::filesystem::remove(t.dir.file("site/data/-1049418000.txt"));
    generate();
    EXPECT_EQ(out("index.html").find("First"), std::string::npos);
    // An empty path is not treated like an empty folder: it stops the run.
    s.pathDATA.clear();
    EXPECT_THROW(generate(), FileError);
}

// A count attribute of 0 stands for none, but its marker stayed in the main page, and month and
// category templates carrying it had "no content block".
TEST_F(MainPageTest, aCountOfZeroIsNoCountAttribute) {
    const std::string zero = "<!-- %CONTENT_START% count=\"0\" -->";
    const std::string none = "<!-- %CONTENT_START% -->";
    s.edtCOUNT = "3";
    s.chkUSECATEGORY = true;
    // Puts Second into a category, so the run also makes categ-food.html, named from the category
    // in lower case.
    post("1049331660.txt", "Second\t\t\tFood\t\r\nTwo");
    // The zero count is tried in both templates, in the main one alone and in the page templates
    // alone. Only the first element names std::pair; the others take their type from it.
    for (const auto& [main, pages] : {std::pair{zero, zero}, {zero, none}, {none, zero}}) {
        SCOPED_TRACE(main + " " + pages);
        // Square brackets here and round ones in the page templates show which template a title
        // came through.
        s.fileTEMPLATE = conf("t.html", "<body>\r\n" + main + "\r\n[<!-- %TITLE% -->]\r\n<!-- %CONTENT_END% -->\r\n");
        s.archiveTEMPLATE = conf("a.html", pages + "\r\n(<!-- %TITLE% -->)\r\n<!-- %CONTENT_END% -->\r\n");
        s.categoryTEMPLATE = s.archiveTEMPLATE;
        generate();
        // Both posts appear because a zero count falls back to the setting of 3: draft, Second,
        // First. The exact comparison also proves that no marker is left behind.
        EXPECT_EQ(out("index.html"),
                  "<body>\r\n\r\n[Second]\r\n\r\n\r\n[First]\r\n\r\n"
                  "<!-- %postmill_1.0.0.1_21.12.2026 10:00:00% -->\r\n");
        EXPECT_EQ(out("2003-04.html"), "\r\n\r\n(Second)\r\n\r\n(First)\r\n\r\n");
        EXPECT_EQ(out("categ-food.html"), "\r\n\r\n(Second)\r\n\r\n");
    }
}

// Only the draft remains, so the content block leaves nothing, not even its fixed text x, while
// the calendar marker stays in the page unreplaced.
TEST_F(MainPageTest, withoutAPublishedPostThePageHasNoPostsAndTheCalendarStays) {
    std::filesystem::remove(t.dir.file("site/data/1049328060.txt"));
    std::filesystem::remove(t.dir.file("site/data/1049331660.txt"));
    s.fileTEMPLATE =
        conf("t.html", "<!-- %CALENDAR% -->\r\n<!-- %CONTENT_START% -->\r\nx\r\n<!-- %CONTENT_END% -->\r\n");
    s.archiveTEMPLATE = conf("a.html", "<!-- %CONTENT_START% -->\r\nx\r\n<!-- %CONTENT_END% -->\r\n");
    generate();
    EXPECT_EQ(out("index.html"), "<!-- %CALENDAR% -->\r\n<!-- %postmill_1.0.0.1_21.12.2026 10:00:00% -->\r\n");
}

}  // namespace
}  // namespace pm
