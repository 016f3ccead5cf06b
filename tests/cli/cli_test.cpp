/*
 * Drives the postmill-cli program from outside: each run is a shell command, judged by its exit
 * status, its two output streams and the files it leaves behind. The fixture writes a small home
 * folder with two projects and two posts, and tests that need generated pages first add template
 * keys to the project file. Several tests run more than one command in the same home, so a later
 * run works on what the earlier one left. Status 0 is success, 1 a run that failed or found
 * errors, and 2 wrong usage.
 */
#include "cli/clirun.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pm {
namespace {

using Result = test::CliResult;

// The arguments are pasted unquoted into a shell command line, so a caller must quote what the
// shell would split; the new-project calls below put their folder in single quotes. Standard error
// passes through stderr.txt inside the same folder, which each run overwrites.
Result run(const test::TempDir& dir, const std::string& args, const std::string& shellFirst = "") {
    return test::runCli(dir, args, shellFirst);
}

class CliTest : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        // The lines end in CRLF, and the password and the change key 2003-04 are there for tests
        // to look for later. One category goes through test::cp on its way into the file, while
        // the settings test expects the plain literal back, so that name also covers the
        // conversion on reading.
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                      "\r\nedtCOUNT_Text=7\r\nedtPASSWORD_Text=secret\r\nlblPASS_Caption=---\r\n"
                      "[Tform1.lstCATEGORY_Items]\r\nCount=2\r\nItem0=Travel\r\nItem1=" +
                      test::cp("Vaření") + "\r\n[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n");
        // A project file with no bytes still counts as a project, as the project list shows.
        dir.write("conf/Another.pmp", "");
        // The file names are Unix times: 1049328060 is 3 April 2003 and 1049414400 is 4 April
        // 2003, both in UTC. The minus sign on the second does not move it before 1970, since the
        // index test finds both under 2003-04.
        dir.write("site/data/1049328060.txt", "First\t\t\t\t\r\nbody");
        dir.write("site/data/-1049414400.txt", "Draft\t\t\t\t\r\nbody");
    }
};

TEST_F(CliTest, projectsInListOrder) {
    const Result r = run(dir, "projects");
    EXPECT_EQ(r.status, 0);
    // The fixture writes blog.pmp first, so this order comes from sorting and not from creation.
    EXPECT_EQ(r.out, "Another\nblog\n");
}

TEST_F(CliTest, settingsInTableOrderWithoutTheClearPassword) {
    Result r = run(dir, "settings blog");
    ASSERT_EQ(r.status, 0) << r.err;
    // Calling rfind with position 0 can only match at the very start, so this is a starts-with
    // test: the main path must be the first line printed.
    EXPECT_EQ(r.out.rfind("pathMAIN_Text=" + dir.file("site") + "\n", 0), 0u);
    EXPECT_NE(r.out.find("\nedtCOUNT_Text=7\n"), std::string::npos);
    // The project file sets neither of these keys, so the command also prints settings that hold
    // their defaults. The newlines at both ends make the match cover whole lines.
    EXPECT_NE(r.out.find("\nmemoOBSAH_FontCharset=238\nmemoOBSAH_FontColor=-16777208\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nlstCATEGORY_Items[0]=Travel\nlstCATEGORY_Items[1]=Vaření\n"), std::string::npos);
    EXPECT_EQ(r.out.find("secret"), std::string::npos);
    EXPECT_EQ(r.out.find("lstCHANGED_Items[0]"), std::string::npos);  // answered No
    // The key is printed now, so the first run only left it out of its output and did not remove
    // it from the file.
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

    // Another.pmp is still unreadable at this point, yet the message expected names postmill.ini,
    // so it is the ini that ends this run.
    dir.unreadable("postmill.ini");
    r = run(dir, "settings blog");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read file \"" + dir.file("postmill.ini") + "\". Input/output error\n");
    EXPECT_TRUE(dir.isStillUnreadable("postmill.ini"));
    // Nothing may reach standard output, or defaults could be taken for the project's real
    // settings.
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, indexPrintsTheTree) {
    const Result r = run(dir, "index blog");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2003-04\n  -1049414400.txt\n  1049328060.txt\n");
}

TEST_F(CliTest, readStopsOnANameThatIsNoNumber) {
    // The name without its extension is read as a number, and one such file ends the whole command
    // instead of being skipped.
    dir.write("site/data/notes.txt", "x");
    const Result r = run(dir, "index blog");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "'notes' is not a valid integer value\n");
}

TEST_F(CliTest, wrongUsageAndUnknownProjects) {
    EXPECT_EQ(run(dir, "").status, 2);
    EXPECT_EQ(run(dir, "nonsense").status, 2);
    EXPECT_EQ(run(dir, "settings").status, 2);
    // Naming the project is not enough for generate; the runs that succeed in these tests also
    // give --all or --changed.
    EXPECT_EQ(run(dir, "generate blog").status, 2);
    // The command line is well formed here, so a project that does not exist is a failed run with
    // status 1, not wrong usage.
    const Result r = run(dir, "settings nope");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nope"), std::string::npos);
}

TEST_F(CliTest, generateKeepsTheChangeKeysBetweenRuns) {
    dir.write("site/conf/t.html", "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
    dir.write("site/conf/all.html", "<!-- %ALL_ARCHIVES% -->");
    std::string project = dir.read("conf/blog.pmp");
    // The new keys go in just before the first list section, which keeps them in [Tform1].
    // Appended at the end of the file they would belong to the changed-items section instead.
    project.insert(project.find("[Tform1.lstCATEGORY"),
                   "fileTEMPLATE_Text=" + dir.file("site/conf/t.html") + "\r\narchiveTEMPLATE_Text=" +
                       dir.file("site/conf/t.html") + "\r\nallarchiveTEMPLATE_Text=" + dir.file("site/conf/all.html") +
                       "\r\nchkSEO_Checked=False\r\n");
    dir.write("conf/blog.pmp", project);
    const Result r = run(dir, "generate blog --changed --print-queue --no-run");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string site = dir.file("site/");
    EXPECT_NE(r.out.find("Generating main page...\n"), std::string::npos);
    // Taking everything from the heading to the end makes the comparison exact: it fixes the order
    // of the queue, allows no extra entry and lets nothing be printed after it.
    const std::string queue = r.out.substr(r.out.find("queue:\n"));
    EXPECT_EQ(queue, "queue:\n" + site + "allarch.html\n" + site + "index.html\n" + site + "rss.xml\n" + site +
                         "text.html\n" + site + "atom.xml\n" + site + "2003-04.html\n");
    // The change keys found in the file are still there for the next run.
    EXPECT_NE(dir.read("conf/blog.pmp").find("[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n"),
              std::string::npos);
    EXPECT_EQ(run(dir, "generate blog --all --no-run").status, 0);
}

TEST_F(CliTest, checkPrintsAProblemALineAndExitsOneOnErrors) {
    // The link to about.html has no target yet. Both the main page and the month page are made
    // from this template, so one mistake shows up on two pages.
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
    // No post is dated December 2002, so nothing in the project accounts for this page. It is
    // written after the generate run, as if left from earlier.
    dir.write("site/2002-12.html", "<p>a month without posts now</p>");

    Result r = run(dir, "check blog");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "2002-12.html: warning: left from an earlier run: no post, month or category has this page any more\n"
              "index.html:6: error: broken link: \"about.html\" is not in the site (and on 1 more page)\n"
              "Checked 3 pages and 0 feeds: 1 error, 1 warning.\n");
    EXPECT_EQ(r.err, "");

    // Creating the target is enough to clear the error; the pages that link to it are not
    // generated again.
    dir.write("site/about.html", "<!DOCTYPE html><html><head><meta charset=\"windows-1250\"></head></html>");
    r = run(dir, "check blog --delete-stale");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("\ndeleted " + dir.file("site/2002-12.html") + "\nThe next send deletes 1 page from the server.\n"),
        std::string::npos)
        << r.out;
    EXPECT_FALSE(dir.exists("site/2002-12.html"));
    // Deleting the local page also records its full local path in the project file, which is how
    // the next send knows to remove it from the server.
    EXPECT_NE(dir.read("conf/blog.pmp")
                  .find("[Tform1.lstDELETEFTP_Items]\r\nCount=1\r\nItem0=" + dir.file("site/2002-12.html")),
              std::string::npos);
    EXPECT_EQ(run(dir, "check").status, 2);
}

// A kill during a run into a fresh site left the page being written short under its final name,
// and a later --changed run, which writes no page of an unchanged post, kept it so.
TEST_F(CliTest, aKilledRunLeavesNoBrokenPageAndTheNextRunSweepsItsLitter) {
    // Each template ends with this marker, so a page that was cut short can be told by its missing
    // end.
    const std::string end = "<!-- end -->\r\n";
    dir.write("site/conf/t.html", "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n" + end);
    dir.write("site/conf/all.html", "<!-- %ALL_ARCHIVES% -->\r\n" + end);
    dir.write("site/conf/posts.html", "<!-- %CONTENT% -->\r\n" + end);
    std::string project = dir.read("conf/blog.pmp");
    project.insert(project.find("[Tform1.lstCATEGORY"),
                   "fileTEMPLATE_Text=" + dir.file("site/conf/t.html") + "\r\narchiveTEMPLATE_Text=" +
                       dir.file("site/conf/t.html") + "\r\nallarchiveTEMPLATE_Text=" + dir.file("site/conf/all.html") +
                       "\r\npostsTEMPLATE_Text=" + dir.file("site/conf/posts.html") + "\r\n");
    dir.write("conf/blog.pmp", project);
    // The 64 KiB body makes this post's page far larger than the 8 KiB limit set below, while the
    // pages that show only titles stay under it.
    dir.write("site/data/1049331660.txt", "Big\t\t\t\t\r\n" + std::string(64 * 1024, 'b'));
    dir.write("site/data/1049335260.txt", "Small\t\t\t\t\r\nsmall");
    auto everyPageIsWhole = [&] {
        for (const auto& e : std::filesystem::directory_iterator(dir.file("site"))) {
            // Every page made from a template; the plain post list has none.
            if (e.path().extension() != ".html" || e.path().filename() == "list.html") continue;
            const std::string page = dir.read("site/" + e.path().filename().string());
            // The size is compared first because the subtraction is unsigned and would wrap for a
            // page shorter than the marker. An empty page therefore fails, as it should. Temporary
            // files never get here: index.html.~pm2147483647-2 has the extension .~pm2147483647-2,
            // not .html.
            EXPECT_TRUE(page.size() >= end.size() && page.compare(page.size() - end.size(), end.size(), end) == 0)
                << e.path() << " ends after " << page.size() << " bytes";
        }
    };

    // The kernel kills the program when a file it writes passes 8 KiB: inside the big post's page.
    const Result killed = run(dir, "generate blog --all --no-run", "ulimit -f 16; ");
    // The shell counts the limit in blocks of 512 bytes, so 16 gives 8192. Because runCli starts
    // the program with exec, it replaces the shell, and its death by signal is seen directly as -1
    // instead of as a shell's exit code.
    ASSERT_EQ(killed.status, -1) << killed.err;
    // With no finished page the check below would loop over nothing and prove nothing.
    ASSERT_TRUE(dir.exists("site/index.html"));  // pages before it are written
    everyPageIsWhole();

    // A killed write's temporary files, beside the project file and in the site.
    const std::string litter[] = {dir.write("conf/blog.pmp.~pm2147483647-1", "[Tform1"),
                                  dir.write("site/index.html.~pm2147483647-2", "<ht")};
    // The leftovers are planted in two folders after the killed run, so this run has to clear
    // both. It has no size limit and must finish normally.
    const Result next = run(dir, "generate blog --changed --no-run");
    ASSERT_EQ(next.status, 0) << next.err;
    everyPageIsWhole();
    for (const auto& file : litter) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

// Regression: new-project proposes the first project's account, as the wizard's page does; with
// an SFTP project first, --protocol ftp made an FTP project on SFTP's port 22.
TEST(NewProjectCli, aProposedPortFollowsTheChosenProtocol) {
    // A bare folder is used instead of the fixture because the proposal comes from the first
    // project in the list, and the fixture's Another would be in the way. Account sorts before
    // Blog, Other and Third, so it stays first as they are added.
    test::TempDir dir;
    dir.write("conf/Account.pmp",
              "[Tform1]\r\nedtFTPADDRESS_Text=host.example\r\nedtPORT_Text=22\r\n"
              "rgPROTOCOL_ItemIndex=2\r\n");
    const Result ftp = run(dir, "new-project --name Blog --folder '" + dir.file("blog") + "' --protocol ftp");
    ASSERT_EQ(ftp.status, 0) << ftp.err;
    // This cuts out the last line. Searching from size - 2 steps over the final newline: for
    // "a\nb\n" it finds index 1 and yields "b\n". With only one line, npos + 1 wraps to 0 and the
    // whole text is taken. The address is inherited, but port 22 has become 21.
    EXPECT_EQ(ftp.out.substr(ftp.out.rfind('\n', ftp.out.size() - 2) + 1), "ftp @host.example:21, 4 connections\n");
    EXPECT_NE(dir.read("conf/Blog.pmp").find("\r\nedtPORT_Text=21\r\n"), std::string::npos);
    // A port that is no protocol's usual one was chosen and stays, except that SFTP takes its own.
    dir.write("conf/Account.pmp", "[Tform1]\r\nedtPORT_Text=2121\r\n");
    const Result ftps = run(dir, "new-project --name Other --folder '" + dir.file("other") + "' --protocol ftps");
    // The rewritten Account has no address or user, so nothing stands on either side of the @
    // except the port.
    EXPECT_NE(ftps.out.find("ftps @:2121, 4 connections\n"), std::string::npos) << ftps.out << ftps.err;
    const Result sftp = run(dir, "new-project --name Third --folder '" + dir.file("third") + "' --protocol sftp");
    EXPECT_NE(sftp.out.find("sftp @:22, 4 connections\n"), std::string::npos) << sftp.out << sftp.err;
}

}  // namespace
}  // namespace pm
