#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace pm {
namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs postmill-cli as a user would, with its own home.
Result run(const test::TempDir& dir, const std::string& args) {
    const std::string errFile = dir.file("stderr.txt");
    const std::string cmd = std::string(POSTMILL_CLI) + " --home '" + dir.path() + "' " + args + " 2>'" + errFile + "'";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = dir.read("stderr.txt");
    return r;
}

class CliTest : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                      "\r\nedtCOUNT_Text=7\r\nedtPASSWORD_Text=secret\r\nlblPASS_Caption=---\r\n"
                      "[Tform1.lstCATEGORY_Items]\r\nCount=2\r\nItem0=Travel\r\nItem1=" +
                      test::cp("Vaření") + "\r\n[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n");
        dir.write("conf/Another.pmp", "");
        dir.write("site/data/1049328060.txt", "First\t\t\t\t\r\nbody");
        dir.write("site/data/-1049414400.txt", "Draft\t\t\t\t\r\nbody");
    }
};

TEST_F(CliTest, projectsInListOrder) {
    const Result r = run(dir, "projects");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Another\nblog\n");
}

TEST_F(CliTest, settingsInTableOrderWithoutTheClearPassword) {
    Result r = run(dir, "settings blog");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("pathMAIN_Text=" + dir.file("site") + "\n", 0), 0u);
    EXPECT_NE(r.out.find("\nedtCOUNT_Text=7\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nmemoOBSAH_FontCharset=238\nmemoOBSAH_FontColor=-16777208\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nlstCATEGORY_Items[0]=Travel\nlstCATEGORY_Items[1]=Vaření\n"), std::string::npos);
    EXPECT_EQ(r.out.find("secret"), std::string::npos);
    EXPECT_EQ(r.out.find("lstCHANGED_Items[0]"), std::string::npos);  // answered No
    r = run(dir, "settings blog --keep-changes");
    EXPECT_NE(r.out.find("\nlstCHANGED_Items[0]=2003-04\n"), std::string::npos);
}

// Regression: a project file that could not be read was read as empty, and even the read-only
// settings command then saved the project (its image folder was empty), writing defaults over
// every setting; a postmill.ini that could not be read was taken for an empty one.
TEST_F(CliTest, aFileThatCannotBeReadStopsTheCommandAndStaysAsItWas) {
    dir.unreadable("conf/Another.pmp");
    Result r = run(dir, "settings Another");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read file \"" + dir.file("conf/Another.pmp") + "\". Input/output error\n");
    EXPECT_TRUE(dir.isStillUnreadable("conf/Another.pmp"));

    dir.unreadable("postmill.ini");
    r = run(dir, "settings blog");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read file \"" + dir.file("postmill.ini") + "\". Input/output error\n");
    EXPECT_TRUE(dir.isStillUnreadable("postmill.ini"));
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, indexPrintsTheTree) {
    const Result r = run(dir, "index blog");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2003-04\n  -1049414400.txt\n  1049328060.txt\n");
}

TEST_F(CliTest, readStopsOnANameThatIsNoNumber) {
    dir.write("site/data/notes.txt", "x");
    const Result r = run(dir, "index blog");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "'notes' is not a valid integer value\n");
}

TEST_F(CliTest, wrongUsageAndUnknownProjects) {
    EXPECT_EQ(run(dir, "").status, 2);
    EXPECT_EQ(run(dir, "nonsense").status, 2);
    EXPECT_EQ(run(dir, "settings").status, 2);
    EXPECT_EQ(run(dir, "generate blog").status, 2);
    const Result r = run(dir, "settings nope");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nope"), std::string::npos);
}

TEST_F(CliTest, generateKeepsTheChangeKeysBetweenRuns) {
    dir.write("site/conf/t.html", "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
    dir.write("site/conf/all.html", "<!-- %ALL_ARCHIVES% -->");
    std::string project = dir.read("conf/blog.pmp");
    project.insert(project.find("[Tform1.lstCATEGORY"),
                   "fileTEMPLATE_Text=" + dir.file("site/conf/t.html") + "\r\narchiveTEMPLATE_Text=" +
                       dir.file("site/conf/t.html") + "\r\nallarchiveTEMPLATE_Text=" + dir.file("site/conf/all.html") +
                       "\r\nchkSEO_Checked=False\r\n");
    dir.write("conf/blog.pmp", project);
    const Result r = run(dir, "generate blog --changed --print-queue --no-run");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string site = dir.file("site/");
    EXPECT_NE(r.out.find("Generating main page...\n"), std::string::npos);
    const std::string queue = r.out.substr(r.out.find("queue:\n"));
    EXPECT_EQ(queue, "queue:\n" + site + "allarch.html\n" + site + "index.html\n" + site + "rss.xml\n" + site +
                         "text.html\n" + site + "atom.xml\n" + site + "2003-04.html\n");
    // The change keys found in the file are still there for the next run.
    EXPECT_NE(dir.read("conf/blog.pmp").find("[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n"),
              std::string::npos);
    EXPECT_EQ(run(dir, "generate blog --all --no-run").status, 0);
}

TEST_F(CliTest, checkPrintsAProblemALineAndExitsOneOnErrors) {
    dir.write("site/conf/t.html",
              "<!DOCTYPE html><html><head><meta charset=\"<!-- %CHARSET% -->\"></head><body>\r\n"
              "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n"
              "<a href=\"about.html\">about</a>\r\n</body></html>\r\n");
    dir.write("site/conf/all.html", "<!-- %ALL_ARCHIVES% -->");
    std::string project = dir.read("conf/blog.pmp");
    project.insert(project.find("[Tform1.lstCATEGORY"),
                   "fileTEMPLATE_Text=" + dir.file("site/conf/t.html") + "\r\narchiveTEMPLATE_Text=" +
                       dir.file("site/conf/t.html") + "\r\nallarchiveTEMPLATE_Text=" + dir.file("site/conf/all.html") +
                       "\r\nchkSEO_Checked=False\r\nedtMAINURI_Text=http://blog.example.cz/\r\n");
    dir.write("conf/blog.pmp", project);
    ASSERT_EQ(run(dir, "generate blog --all --no-run").status, 0);
    dir.write("site/2002-12.html", "<p>a month without posts now</p>");

    Result r = run(dir, "check blog");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "2002-12.html: warning: left from an earlier run: no post, month or category has this page any more\n"
              "index.html:6: error: broken link: \"about.html\" is not in the site (and on 1 more page)\n"
              "Checked 3 pages and 0 feeds: 1 error, 1 warning.\n");
    EXPECT_EQ(r.err, "");

    dir.write("site/about.html", "<!DOCTYPE html><html><head><meta charset=\"windows-1250\"></head></html>");
    r = run(dir, "check blog --delete-stale");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("\ndeleted " + dir.file("site/2002-12.html") + "\nThe next send deletes 1 page from the server.\n"),
        std::string::npos)
        << r.out;
    EXPECT_FALSE(dir.exists("site/2002-12.html"));
    EXPECT_NE(dir.read("conf/blog.pmp")
                  .find("[Tform1.lstDELETEFTP_Items]\r\nCount=1\r\nItem0=" + dir.file("site/2002-12.html")),
              std::string::npos);
    EXPECT_EQ(run(dir, "check").status, 2);
}

}  // namespace
}  // namespace pm
