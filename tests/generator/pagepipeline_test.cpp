#include "generator/pagepipeline.h"

#include "support/testsupport.h"

#include "generator/sitewriter.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pm {
namespace {

// One run of the pipeline over n pages into a folder, against what writing them one after
// another gives: the same files with the same bytes, the same pages handed on in the same order,
// and the same error.
struct Case {
    const char* name;
    std::size_t pages;
    unsigned workers;
    std::size_t window;
    std::size_t budget;
    std::set<std::size_t> failing = {};  // their render throws
    std::size_t stopAfter = SIZE_MAX;    // a stop is asked for once this page is handed on
    std::set<std::size_t> present = {};  // already on disk with their bytes
    std::set<std::size_t> stale = {};    // already on disk with other bytes
    std::pair<std::size_t, std::size_t> samePath{SIZE_MAX, SIZE_MAX};  // two pages, one file
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PagePipelineTest : public ::testing::TestWithParam<Case> {
protected:
    test::TempDir dir;

    std::string pathOf(const Case& c, std::size_t i) const {
        const std::size_t p = i == c.samePath.second ? c.samePath.first : i;
        return dir.file("site/p" + std::to_string(p) + ".html");
    }
    // Pages of very different sizes, every tenth one large, so that the budget matters.
    static std::string bytesOf(std::size_t i) {
        std::string b = "page " + std::to_string(i) + "\r\n";
        b.append(i % 10 == 9 ? 300000 : 100 + i * 37 % 2000, static_cast<char>('a' + i % 26));
        return b;
    }
    static ino_t inode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_P(PagePipelineTest, writesWhatWritingInOrderWrites) {
    const Case& c = GetParam();
    dir.write("site/.keep", "");
    for (const std::size_t i : c.present) dir.write("site/p" + std::to_string(i) + ".html", bytesOf(i));
    for (const std::size_t i : c.stale) dir.write("site/p" + std::to_string(i) + ".html", bytesOf(i) + "old");
    // Two pages of one name: the file holds the later page's bytes already, so only a look made
    // after the earlier page was written tells that the later one must be written again.
    if (c.samePath.first != SIZE_MAX) {
        dir.write("site/p" + std::to_string(c.samePath.first) + ".html", bytesOf(c.samePath.second));
    }
    std::vector<ino_t> before(c.pages);
    for (std::size_t i = 0; i < c.pages; ++i) before[i] = inode(pathOf(c, i));

    // The sequential order: pages up to the first failure, or up to and including the stop.
    std::size_t end = c.pages;
    for (std::size_t i = 0; i < c.pages; ++i) {
        if (c.failing.contains(i)) {
            end = i;
            break;
        }
        if (i == c.stopAfter) {
            end = i + 1;
            break;
        }
    }
    const bool stops = end < c.pages && !c.failing.contains(end);

    std::stop_source stop;
    SiteWriter sink(FileQueue{}, {}, nullptr, SiteWriter::Hooks{{}, {}, stop.get_token()});
    PagePipeline pipeline(c.pages, PipelineLimits{c.workers, c.window, c.budget});
    std::vector<std::size_t> handedOn;
    std::vector<int> rendersPerWorker(pipeline.workers());
    std::string error;
    try {
        pipeline.run(
            sink,
            [&](std::size_t i, unsigned worker, PageOut& out) {
                ASSERT_LT(worker, pipeline.workers());
                ++rendersPerWorker[worker];  // each worker has its own slot: no two threads share one
                ASSERT_TRUE(out.bytes.empty());
                if (c.failing.contains(i)) throw FileError("page " + std::to_string(i) + " failed");
                out.path = pathOf(c, i);
                out.bytes = bytesOf(i);
            },
            [&](std::size_t i, PageOut& out) {
                EXPECT_EQ(out.path, pathOf(c, i));
                handedOn.push_back(i);
                if (i == c.stopAfter) stop.request_stop();
            },
            {}, stop.get_token());
    } catch (const RunStopped&) {
        error = "stopped";
    } catch (const FileError& e) {
        error = e.what();
    }

    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < end; ++i) expected.push_back(i);
    EXPECT_EQ(handedOn, expected);
    EXPECT_EQ(error, stops ? "stopped" : end < c.pages ? "page " + std::to_string(end) + " failed" : "");
    for (std::size_t i = 0; i < c.pages; ++i) {
        if (i == c.samePath.first) continue;  // checked as the later page
        const std::string path = pathOf(c, i);
        if (i < end) {
            EXPECT_EQ(dir.read(path.substr(dir.path().size() + 1)), bytesOf(i)) << "page " << i;
            // A page that was there with its bytes is left alone, not written again.
            if (c.present.contains(i)) {
                EXPECT_EQ(inode(path), before[i]) << "page " << i;
            }
        } else if (!c.present.contains(i) && !c.stale.contains(i)) {
            EXPECT_FALSE(dir.exists(path.substr(dir.path().size() + 1))) << "page " << i;
        }
    }
    // No unnamed or temporary file is left beside the pages.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("site"))) {
        EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
        ++files;
    }
    EXPECT_LE(files, c.pages + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PagePipelineTest,
    ::testing::Values(Case{"allPagesOneWorker", 20, 1, 4, 32u << 20},
                      Case{"morePagesThanTheWindow", 300, 4, 8, 32u << 20},
                      Case{"failureAtPageKOfN", 120, 4, 8, 32u << 20, {57}},
                      Case{"theLowestOfTwoFailuresCounts", 120, 4, 8, 32u << 20, {90, 41}},
                      Case{"failureAtTheFirstPage", 30, 3, 4, 32u << 20, {0}},
                      Case{"memoryBudgetExceeded", 200, 4, 16, 1000},
                      Case{"stopRequestedMidway", 300, 4, 8, 32u << 20, {}, 123},
                      Case{"stopAfterTheLastPageIsNoStop", 40, 4, 8, 32u << 20, {}, 39},
                      Case{"pagesAlreadyThereAreLeftAlone", 100, 4, 8, 32u << 20, {}, SIZE_MAX, {3, 4, 5, 60, 99}},
                      Case{"stalePagesAreWrittenAgain", 100, 4, 8, 32u << 20, {}, SIZE_MAX, {10, 11}, {12, 50}},
                      Case{"twoPagesOfOneNameKeepTheLater", 60, 4, 16, 32u << 20, {}, SIZE_MAX, {0, 1, 2}, {}, {8, 9}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PagePipeline, aStopBeforeTheStartWritesNothing) {
    test::TempDir dir;
    std::stop_source stop;
    stop.request_stop();
    SiteWriter sink(FileQueue{}, {}, nullptr, {});
    PagePipeline pipeline(5);
    int rendered = 0;
    EXPECT_THROW(pipeline.run(
                     sink, [&](std::size_t, unsigned, PageOut&) { ++rendered; }, [](std::size_t, PageOut&) {}, {},
                     stop.get_token()),
                 RunStopped);
    EXPECT_EQ(rendered, 0);
}

}  // namespace
}  // namespace pm
