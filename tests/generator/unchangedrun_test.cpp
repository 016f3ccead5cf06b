#include "genfixture.h"

#include "generator/generation.h"
#include "generator/pagerecord.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pm {
namespace {

namespace fs = std::filesystem;

// Rewrites a file in place with the same number of bytes (the text from..to replaced) and sets
// its modification time back.
void replaceKeepingSizeAndTime(const std::string& path, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    test::editKeepingSizeAndTime(path, [&](std::string& bytes) {
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << path;
        bytes.replace(at, from.size(), to);
    });
}

// What a run leaves: its log lines, the queue, the change keys and every file of the site.
struct RunResult {
    std::vector<std::string> log;
    std::vector<std::string> queue;
    std::vector<std::string> changeKeys;
    std::map<std::string, std::string> files;
    std::size_t skipped = 0;
};

// A blog with posts in two months and two categories, post pages, an include on every page and
// date names of its own: every input a month, category or post page is made from.
struct Blog : test::GenFixture {
    Blog() {
        s.chkSEO = true;
        s.chkUSECATEGORY = true;
        s.fileincludes = conf("includes.dat", "[includes]\r\nINCLUDE1=" + t.dir.file("site/conf/foot.inc") + "\r\n");
        conf("foot.inc", "<p>foot one</p>\r\n");
        s.fileDATUM = conf("datum.dat", "[date]\r\ndatemask=<0day>/<0month>/<fullyear>\r\n");
        s.archiveTEMPLATE =
            conf("archtemp.html",
                 "<h1><!-- %ARCHIVE_NAME% --></h1>\r\n<!-- %CONTENT_START% count=\"3\" -->\r\n"
                 "<h2><!-- %TITLE% --> <!-- %DATE% --> <!-- %CATEGORY% --></h2>\r\n<!-- %CONTENT_END% -->\r\n"
                 "<!-- %INCLUDE1% -->\r\n");
        s.postsTEMPLATE = conf("posts.html",
                               "<h1><!-- %TITLE% --></h1>\r\n<!-- %CONTENT% -->\r\n<!-- %PREVIOUS_POST% -->\r\n"
                               "<!-- %INCLUDE1% -->\r\n");
        post("1049328060.txt", "First\t\t\tCats\t\r\nHello");
        post("1049331660.txt", "Second\t\t\tDogs\t\r\nTwo");
        post("1052006400.txt", "Third\t\t\tCats\t\r\nThree in May");
    }

    std::string recordFile() const { return PageRecord::fileFor(ws.home, s.pathMAIN); }

    RunResult run(bool all = true) {
        RunResult r;
        SiteRun site(ws, all);
        RunControl control;
        control.log = [&r](std::string line) { r.log.push_back(std::move(line)); };
        site.write(control);
        site.finish(ws);
        r.skipped = site.pagesSkipped();
        r.queue = queue();
        r.changeKeys = ws.settings.lstCHANGED;
        r.files = siteFiles();
        return r;
    }

    std::map<std::string, std::string> siteFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& f : fs::recursive_directory_iterator(s.pathMAIN)) {
            if (!f.is_regular_file()) continue;
            std::string bytes;
            EXPECT_TRUE(tryReadFile(f.path().string(), bytes));
            files[fs::relative(f.path(), s.pathMAIN).string()] = bytes;
        }
        return files;
    }

    // The site as a run makes it with no pages and no record before it.
    std::map<std::string, std::string> fromScratch() {
        std::vector<fs::path> pages;
        for (const auto& f : fs::directory_iterator(s.pathMAIN)) {
            const std::string name = f.path().filename().string();
            if (name != "conf" && name != "data" && name != "img") pages.push_back(f.path());
        }
        for (const auto& p : pages) fs::remove_all(p);
        fs::remove(recordFile());
        return run().files;
    }
};

class UnchangedRunTest : public ::testing::Test, protected Blog {};

TEST_F(UnchangedRunTest, aRunOverAnUnchangedSiteMakesNoPageAndLeavesWhatAFullRunLeaves) {
    generate();
    const RunResult shortcut = run();
    // Two month pages, two category pages, three post pages.
    EXPECT_EQ(shortcut.skipped, 7u);
    EXPECT_EQ(run().skipped, 7u);  // and the record still stands for the same inputs after it

    fs::remove(recordFile());
    const RunResult full = run();
    EXPECT_EQ(full.skipped, 0u);
    EXPECT_EQ(shortcut.log, full.log);
    EXPECT_EQ(shortcut.queue, full.queue);
    EXPECT_EQ(shortcut.changeKeys, full.changeKeys);
    EXPECT_EQ(shortcut.files, full.files);
}

TEST_F(UnchangedRunTest, aRunOfChangedPagesAfterAFullRunOfTheSameInputsMakesNoPageEither) {
    generate();
    ws.settings.lstCHANGED = {"1049331660.txt"};
    const RunResult changed = run(false);
    EXPECT_EQ(changed.skipped, 5u);  // the month and category pages and the one post page
    fs::remove(recordFile());
    ws.settings.lstCHANGED = {"1049331660.txt"};
    const RunResult full = run(false);
    EXPECT_EQ(changed.log, full.log);
    EXPECT_EQ(changed.queue, full.queue);
    EXPECT_EQ(changed.files, full.files);
}

// Each change must make the next run make its pages again, and give the site a run with no pages
// and no record before it gives.
TEST(UnchangedRun, anyChangeOfWhatThePagesAreMadeFromDefeatsTheShortcut) {
    struct Row {
        const char* name;
        std::function<void(Blog&)> change;
    };
    const std::vector<Row> rows = {
        {"a post's bytes, same size and time",
         [](Blog& f) { replaceKeepingSizeAndTime(f.t.dir.file("site/data/1049331660.txt"), "Two", "Owt"); }},
        {"a template, same size and time",
         [](Blog& f) { replaceKeepingSizeAndTime(f.s.archiveTEMPLATE, "<h1>", "<h4>"); }},
        {"an include file", [](Blog& f) { f.conf("foot.inc", "<p>foot two</p>\r\n"); }},
        {"the date names", [](Blog& f) { f.conf("datum.dat", "[date]\r\ndatemask=<0day>.<0month>.\r\n"); }},
        {"a setting that reaches the pages", [](Blog& f) { f.s.edtCATEGDESC = "(%cat_link%)"; }},
        {"a page deleted", [](Blog& f) { fs::remove(f.t.dir.file("site/1049328060-first.html")); }},
        {"a page edited on disk, same size and time",
         [](Blog& f) { replaceKeepingSizeAndTime(f.t.dir.file("site/1049328060-first.html"), "Hello", "Jello"); }},
        {"another version of the program", [](Blog& f) { f.ws.version.fileVersion = "9.9.9"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Blog f;
        f.generate();
        ASSERT_EQ(f.run().skipped, 7u);
        row.change(f);
        const RunResult after = f.run();
        EXPECT_EQ(after.skipped, 0u);
        EXPECT_EQ(after.files, f.fromScratch());
    }
}

// A run that writes only some pages from other inputs leaves pages of those inputs behind; had
// the record gone on standing for the inputs before, turning the change back would have left
// those pages as they were made from the changed inputs.
TEST_F(UnchangedRunTest, aRunOfChangedPagesFromOtherInputsLeavesNoShortcutBehind) {
    generate();
    const std::string postFile = t.dir.file("site/data/1049331660.txt");
    replaceKeepingSizeAndTime(postFile, "Two", "Owt");
    ws.settings.lstCHANGED = {"1049331660.txt"};
    EXPECT_EQ(run(false).skipped, 0u);
    replaceKeepingSizeAndTime(postFile, "Owt", "Two");
    const RunResult back = run();
    EXPECT_EQ(back.skipped, 0u);
    EXPECT_EQ(back.files, fromScratch());
}

TEST_F(UnchangedRunTest, theRecordStandsForInputsOnlyAfterARunOverEveryPage) {
    const auto inputsOf = [this] { return PageRecord::load(recordFile(), s.pathMAIN).inputs(); };
    generate(false);
    EXPECT_FALSE(inputsOf());
    generate();
    const auto inputs = inputsOf();
    ASSERT_TRUE(inputs);
    std::string text;
    ASSERT_TRUE(tryReadFile(recordFile(), text));
    EXPECT_NE(text.find("\ninputs\t" + inputs->hex() + "\n"), std::string::npos);
    s.fileTEMPLATE.clear();  // the next run stops at the main page
    EXPECT_THROW(generate(), Error);
    EXPECT_FALSE(inputsOf());
    EXPECT_GT(PageRecord::load(recordFile(), s.pathMAIN).size(), 5u);
}

}  // namespace
}  // namespace pm
