#include "generator/pagerecord.h"

#include "genfixture.h"

#include "generator/sitewriter.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace pm {
namespace {

using test::GenFixture;
using test::TempDir;

// Rewrites a file in place with other bytes of the same size and sets its modification time
// back: only its change time tells.
void alterKeepingSizeAndTime(const std::string& path) {
    test::editKeepingSizeAndTime(path, [](std::string& bytes) {
        ASSERT_FALSE(bytes.empty());
        bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
    });
}

// A record is trusted only for changes older than its save by a clock tick or more.
void waitPastTheRacyWindow() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

TEST(PageRecord, knowsAPageOnlyWhileItsFileIsAsRecorded) {
    TempDir dir;
    const std::string page = dir.write("site/a.html", "<p>a</p>");
    const std::string file = dir.file("home/page-records/site.txt");
    PageRecord record(dir.file("site"));
    record.put(page, hashPage("<p>a</p>"), *fileIdentity(page));
    waitPastTheRacyWindow();
    record.save(file);

    PageRecord loaded = PageRecord::load(file, dir.file("site"));
    EXPECT_FALSE(loaded.damaged());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.trustedHash(page), hashPage("<p>a</p>"));
    EXPECT_EQ(loaded.trustedHash(dir.file("site/b.html")), std::nullopt);  // not recorded

    alterKeepingSizeAndTime(page);
    EXPECT_EQ(loaded.trustedHash(page), std::nullopt);
    std::filesystem::remove(page);
    EXPECT_EQ(loaded.trustedHash(page), std::nullopt);
}

TEST(PageRecord, pagesChangedJustBeforeTheSaveAreNotTrusted) {
    TempDir dir;
    const std::string page = dir.write("site/a.html", "a");
    const std::string file = dir.file("rec.txt");
    PageRecord record(dir.file("site"));
    record.put(page, hashPage("a"), *fileIdentity(page));
    record.save(file);  // within the same clock tick a later change could keep every stamp
    const PageRecord loaded = PageRecord::load(file, dir.file("site"));
    ASSERT_TRUE(loaded.find(page));
    EXPECT_TRUE(loaded.find(page)->racy);
    EXPECT_EQ(loaded.trustedHash(page), std::nullopt);
}

// A run that changes nothing in the record does not write it again; any change must be saved.
TEST(PageRecord, aLoadedRecordCountsAsChangedOnlyWhenItsEntriesOrInputsChange) {
    TempDir dir;
    const std::string a = dir.write("site/a.html", "a");
    const std::string b = dir.write("site/b.html", "b");
    const std::string file = dir.file("rec.txt");
    PageRecord made(dir.file("site"));
    made.put(a, hashPage("a"), *fileIdentity(a));
    made.put(b, hashPage("b"), *fileIdentity(b));
    made.setInputs(PageHash{1, 2});
    waitPastTheRacyWindow();
    made.save(file);

    struct Case {
        const char* what;
        std::function<void(PageRecord&)> change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](PageRecord&) {}, false},
        {"pages seen and found in place",
         [&](PageRecord& r) {
             EXPECT_TRUE(r.allPagesInPlace());
             EXPECT_TRUE(r.takeUnseen(a));
             r.markSeen(b);
             r.forgetUnseen();
             r.setInputs(PageHash{1, 2});
         },
         false},
        {"a page put", [&](PageRecord& r) { r.put(a, hashPage("a"), *fileIdentity(a)); }, true},
        {"a page forgotten", [&](PageRecord& r) { r.forget(b); }, true},
        {"an unknown page forgotten", [&](PageRecord& r) { r.forget(dir.file("site/c.html")); }, false},
        {"a page not seen dropped",
         [&](PageRecord& r) {
             r.markSeen(a);
             r.forgetUnseen();
         },
         true},
        {"other inputs",
         [](PageRecord& r) {
             r.setInputs(PageHash{3, 4});
         },
         true},
        {"no inputs", [](PageRecord& r) { r.setInputs(std::nullopt); }, true},
        {"a page renewed",
         [&](PageRecord& r) {
             test::editKeepingSizeAndTime(a, [](std::string&) {});  // same bytes, new change time
             EXPECT_TRUE(r.allPagesInPlace());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageRecord loaded = PageRecord::load(file, dir.file("site"));
        ASSERT_EQ(loaded.size(), 2u);
        c.change(loaded);
        EXPECT_EQ(loaded.changed(), c.changed);
    }
    std::filesystem::resize_file(file, 10);
    EXPECT_TRUE(PageRecord::load(file, dir.file("site")).changed());  // damaged: written anew
}

TEST(PageRecord, aDamagedOrForeignRecordIsEmpty) {
    TempDir dir;
    const std::string page = dir.write("site/a.html", "a");
    const std::string file = dir.file("rec.txt");
    PageRecord record(dir.file("site"));
    record.put(page, hashPage("a"), *fileIdentity(page));
    record.put(dir.file("site/b.html"), hashPage("b"), FileIdentity{1, 2, 3, 4});
    record.save(file);
    std::string good;
    ASSERT_TRUE(tryReadFile(file, good));

    struct Damage {
        const char* what;
        std::string text;
    };
    std::string flipped = good;
    flipped[flipped.find('\t') - 3] ^= 1;  // a digit of the first hash
    const std::vector<Damage> damages = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a byte changed", flipped},
        {"last line missing", good.substr(0, good.rfind("end\t"))},
        {"not a record", "hello\n"},
    };
    for (const auto& d : damages) {
        writeFile(file, d.text);
        const PageRecord loaded = PageRecord::load(file, dir.file("site"));
        EXPECT_TRUE(loaded.damaged()) << d.what;
        EXPECT_EQ(loaded.size(), 0u) << d.what;
    }
    writeFile(file, good);
    EXPECT_EQ(PageRecord::load(file, dir.file("site")).size(), 2u);
    EXPECT_EQ(PageRecord::load(file, dir.file("other")).size(), 0u);  // made for another folder
    EXPECT_FALSE(PageRecord::load(dir.file("none.txt"), dir.file("site")).damaged());
}

TEST(PageRecord, livesInTheHomeOnePerMainFolder) {
    AppHome home;
    home.home = "/h";
    const std::string a = PageRecord::fileFor(home, "/sites/blog/");
    EXPECT_EQ(a.rfind("/h/page-records/", 0), 0u) << a;
    EXPECT_EQ(PageRecord::fileFor(home, "/sites/blog"), a);
    EXPECT_NE(PageRecord::fileFor(home, "/sites/other"), a);
}

// The record in use: the run reads back only what it cannot trust, and whatever the record
// says, every page that differs from what the run makes is written.
class PageRecordRunTest : public ::testing::Test, protected GenFixture {
protected:
    void SetUp() override {
        s.chkSEO = true;
        post("1049328060.txt", "First\t\t\t\t\r\nHello");
        post("1049331660.txt", "Second\t\t\t\t\r\nTwo");
    }
    std::string recordFile() const { return PageRecord::fileFor(ws.home, s.pathMAIN); }
};

TEST_F(PageRecordRunTest, aPageChangedOnDiskIsWrittenAgainThoughItsSizeAndTimeAreKept) {
    generate();
    const std::string page = t.dir.file("site/1049328060-first.html");
    const std::string made = out("1049328060-first.html");
    EXPECT_GT(PageRecord::load(recordFile(), s.pathMAIN).size(), 5u);
    waitPastTheRacyWindow();
    generate();  // the record is saved again, after the racy window of the first run's pages
    alterKeepingSizeAndTime(page);
    generate();
    EXPECT_EQ(out("1049328060-first.html"), made);
}

TEST_F(PageRecordRunTest, aDamagedRecordIsRebuiltAndNoChangedPageIsSkipped) {
    generate();
    const std::string made = out("1049328060-first.html");
    waitPastTheRacyWindow();
    generate();
    std::string record;
    ASSERT_TRUE(tryReadFile(recordFile(), record));
    writeFile(recordFile(), record.substr(0, record.size() - 10));
    t.dir.write("site/1049328060-first.html", std::string(made.size(), 'x'));
    generate();
    EXPECT_EQ(out("1049328060-first.html"), made);
    EXPECT_FALSE(PageRecord::load(recordFile(), s.pathMAIN).damaged());
    EXPECT_GT(PageRecord::load(recordFile(), s.pathMAIN).size(), 5u);
}

TEST_F(PageRecordRunTest, aNewPageIsRecordedWithTheIdentityItsFileHas) {
    // Into an empty folder: the pages are named from files written ahead, and their entries must
    // match what a later run finds on disk, or it would read every page back.
    generate();
    const PageRecord record = PageRecord::load(recordFile(), s.pathMAIN);
    std::size_t checked = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(s.pathMAIN)) {
        if (!f.is_regular_file()) continue;
        const std::string path = f.path().string();
        const auto entry = record.find(path);
        if (!entry) continue;
        EXPECT_EQ(entry->identity, fileIdentity(path)) << path;
        ++checked;
    }
    EXPECT_GT(checked, 5u);
}

TEST_F(PageRecordRunTest, anUnchangedPageIsKnownFromTheRecordWithoutReadingIt) {
    generate();
    waitPastTheRacyWindow();
    generate();
    PageRecord record = PageRecord::load(recordFile(), s.pathMAIN);
    const SiteWriter writer(FileQueue{}, {}, &record, {});
    const std::string page = t.dir.file("site/1049328060-first.html");
    const std::string made = out("1049328060-first.html");
    PageProbe p = writer.probe(page, made);
    EXPECT_EQ(p.state, PageProbe::State::Unchanged);
    EXPECT_TRUE(p.recorded);  // from the record, not by reading the file
    p = writer.probe(page, made + "more");
    EXPECT_EQ(p.state, PageProbe::State::Differs);
    alterKeepingSizeAndTime(page);
    p = writer.probe(page, made);
    EXPECT_EQ(p.state, PageProbe::State::Differs);  // read back, since the record no longer holds
    EXPECT_FALSE(p.recorded);
}

}  // namespace
}  // namespace pm
