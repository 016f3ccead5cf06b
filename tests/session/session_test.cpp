/*
 * Runs a workspace through its project and session lifecycle against real files in a temporary
 * home. The fixture tests write a project file, list the projects, open one by its place in
 * ws.projects, change the settings in memory and then load the file again to see what reached the
 * disk. An open therefore depends on a listing made after the last change to the set of project
 * files. The Lifecycle tests call startSession, showSession and endSession in that order, and
 * imitate a restart with a second workspace pointed at the same home. Questions to the user are
 * answered from t.host.answers and recorded in t.host.asked.
 */
#include "session/session.h"

#include "support/testworkspace.h"

#include "session/lifecycle.h"

#include "project/linksgrid.h"
#include "project/scramble.h"

#include "base/errors.h"
#include "base/inifile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace pm {
namespace {

using test::cp;
using test::messageOf;
using test::TestWorkspace;

// A home with two projects; "blog" has its folders under the home.
class SessionTest : public ::testing::Test {
protected:
    TestWorkspace t;
    // Refers into t, so t must stay declared above it: members are initialised in declaration
    // order.
    Workspace& ws = t.ws;

    // The text ends inside [Tform1], so extra continues that section with more keys, while a
    // caller that appends a section header starts a new one. Lines added either way need their own
    // CRLF. The site address has no trailing slash on purpose: the tests on added slashes compare
    // against it.
    std::string projectText(const std::string& extra = {}) const {
        return "[Tform1]\r\n"
               "pathMAIN_Text=" +
               t.dir.file("site") +
               "\r\n"
               "pathCONF_Text=" +
               t.dir.file("site/conf") +
               "\r\n"
               "pathDATA_Text=" +
               t.dir.file("site/data") +
               "\r\n"
               "pathIMG_Text=" +
               t.dir.file("site/img") +
               "\r\n"
               "edtMAINURI_Text=http://example.org\r\n"
               "edtCOUNT_Text=5\r\n" +
               extra;
    }
    void SetUp() override {
        t.dir.write("conf/blog.pmp", projectText());
        // Holds a single setting, so opening it after blog shows what becomes of the settings a
        // file does not mention.
        t.dir.write("conf/Another.pmp", "[Tform1]\r\nedtCOUNT_Text=3\r\n");
        t.dir.write("site/data/1049328060.txt", "Hello\t\t\t\t\r\nbody");
        // Must come after the writes; it leaves Another at index 0 and blog at index 1.
        listProjects(ws);
    }
    // Compares exactly, including case, and gives -1 for a name that is not listed. Look the index
    // up again after each listing, since a new file can shift the places.
    int indexOf(const std::string& name) const {
        for (std::size_t i = 0; i < ws.projects.size(); ++i) {
            if (ws.projects[i] == name) return static_cast<int>(i);
        }
        return -1;
    }
};

TEST_F(SessionTest, projectListIsSortedWithoutRegardToCase) {
    t.dir.write("conf/.hidden.pmp", "");
    t.dir.write("conf/notes.txt", "");
    t.dir.write("conf/Upper.PMP", "");
    listProjects(ws);
    // Plain byte order would put "Upper.PMP" before "blog", because 'U' is 0x55 and 'b' is 0x62.
    // Only the lower-case extension is cut from the name; the dot file and the .txt file are left
    // out.
    EXPECT_EQ(ws.projects, (std::vector<std::string>{"Another", "blog", "Upper.PMP"}));
}

TEST_F(SessionTest, openReadsSettingsRebuildsIndexAndArmsStorage) {
    ASSERT_TRUE(openProject(ws, indexOf("blog")));
    EXPECT_EQ(ws.project.name, "blog");
    EXPECT_EQ(ws.project.storageTarget, t.dir.file("conf/blog.pmp"));
    EXPECT_TRUE(ws.project.armed);
    EXPECT_EQ(ws.settings.edtCOUNT, "5");
    EXPECT_EQ(ws.index.files().size(), 1u);
    EXPECT_EQ(ws.status.text(), "Count of notes: 1");
    EXPECT_TRUE(t.host.asked.empty());
}

// The storage path is the listed name plus ".pmp". "Upper.PMP" keeps its extension in the list, so
// the open looks for Upper.PMP.pmp, which does not exist: the 99 in the real file is not read, and
// the 4 already in memory stays.
TEST_F(SessionTest, upperCaseExtensionOpensAMissingFileAndKeepsSettings) {
    t.dir.write("conf/Upper.PMP", "[Tform1]\r\nedtCOUNT_Text=99\r\n");
    listProjects(ws);
    ws.settings.pathDATA = t.dir.file("site/data");
    ws.settings.pathIMG = "";
    ws.settings.edtCOUNT = "4";
    ASSERT_TRUE(openProject(ws, indexOf("Upper.PMP")));
    EXPECT_EQ(ws.project.storageTarget, t.dir.file("conf/Upper.PMP.pmp"));
    EXPECT_EQ(ws.settings.edtCOUNT, "4");
}

TEST_F(SessionTest, changeKeysOfTheLastRunAreOfferedAndDroppedOnNo) {
    t.dir.write("conf/blog.pmp", projectText() + "[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n");
    t.host.answers = {Answer::No};
    openProject(ws, indexOf("blog"));
    ASSERT_EQ(t.host.asked.size(), 1u);
    // rfind with position 0 tests only the start of the text, so the rest of the question may
    // vary.
    EXPECT_EQ(t.host.asked[0].rfind(cp("V seznamu změněných"), 0), 0u);
    EXPECT_TRUE(ws.settings.lstCHANGED.empty());
    saveProject(ws);
    // An emptied list has to remove its whole section; a section left behind would raise the same
    // question at the next open.
    EXPECT_FALSE(IniFile::load(t.dir.file("conf/blog.pmp")).hasSection("Tform1.lstCHANGED_Items"));
}

TEST_F(SessionTest, changeKeysAreKeptOnYesAndWrittenIntoTheProjectBeingLeft) {
    t.dir.write("conf/blog.pmp", projectText() + "[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n");
    t.host.answers = {Answer::Yes};
    openProject(ws, indexOf("blog"));
    ws.settings.lstCHANGED.push_back("1049328060.txt");
    // No explicit save here: opening another project is what writes the one being left. Item0 is
    // the key kept by the Yes answer and Item1 the one pushed above, hence the count of 2.
    openProject(ws, indexOf("Another"));
    const IniFile blog = IniFile::load(t.dir.file("conf/blog.pmp"));
    EXPECT_EQ(blog.readString("Tform1.lstCHANGED_Items", "Count"), "2");
    EXPECT_EQ(blog.readString("Tform1.lstCHANGED_Items", "Item1"), "1049328060.txt");
    EXPECT_TRUE(ws.settings.lstCHANGED.empty());
}

// Pages deleted locally wait in the project file for the send that deletes them remotely; each
// project has its own, and a save of the settings keeps them.
TEST_F(SessionTest, remoteDeletionsComeWithTheirProject) {
    t.dir.write("conf/blog.pmp", projectText() + "[Tform1.lstDELETEFTP_Items]\r\nCount=1\r\nItem0=" +
                                     t.dir.file("site/old.html") + "\r\n");
    openProject(ws, indexOf("blog"));
    EXPECT_EQ(ws.uploads.lstDELETEFTP, std::vector<std::string>{t.dir.file("site/old.html")});
    saveProject(ws);
    openProject(ws, indexOf("Another"));
    // Another has no such section, so the list must end up empty rather than carry blog's entry
    // over. The next open then has to get the entry back from blog.pmp.
    EXPECT_TRUE(ws.uploads.lstDELETEFTP.empty());
    openProject(ws, indexOf("blog"));
    EXPECT_EQ(ws.uploads.lstDELETEFTP, std::vector<std::string>{t.dir.file("site/old.html")});
}

TEST_F(SessionTest, saveAddsTrailingSlashesAndDisarms) {
    openProject(ws, indexOf("blog"));
    ws.settings.rPATHMAIN = "/www";
    // An empty value must stay empty; adding a slash would turn it into the path "/".
    ws.settings.edtCOMMENTS = "";
    saveProject(ws);
    EXPECT_FALSE(ws.project.armed);
    EXPECT_EQ(ws.settings.edtMAINURI, "http://example.org/");
    EXPECT_EQ(ws.settings.rPATHMAIN, "/www/");
    EXPECT_EQ(ws.settings.edtCOMMENTS, "");
    const IniFile f = IniFile::load(t.dir.file("conf/blog.pmp"));
    EXPECT_EQ(f.readString("Tform1", "edtMAINURI_Text"), "http://example.org/");
    // projectText has no NormPos, so finding the key shows that the save wrote it.
    EXPECT_TRUE(f.hasKey("Tform1", "NormPos"));
}

// A leading blank becomes a backtick in the file and a blank again on reading: " a^b" is stored as
// "`a^b". The second entry begins with a real backtick, which looks the same in the file, so it
// returns as " c^d".
TEST_F(SessionTest, replacementWithLeadingBlankIsStoredWithBacktickAndReadBack) {
    openProject(ws, indexOf("blog"));
    ws.settings.lstREPLACE = {" a^b", "`c^d"};
    saveProject(ws);
    EXPECT_EQ(ws.settings.lstREPLACE[0], " a^b");  // memory keeps the blank
    EXPECT_EQ(IniFile::load(t.dir.file("conf/blog.pmp")).readString("Tform1.lstREPLACE_Items", "Item0"), "`a^b");
    openProject(ws, indexOf("blog"));
    EXPECT_EQ(ws.settings.lstREPLACE, (std::vector<std::string>{" a^b", " c^d"}));
}

TEST_F(SessionTest, passwordIsRestoredFromItsStoredFormAndNeverWritten) {
    const std::string stored = scramblePassword("s3cret", ws.app.scramble);
    // The file carries two competing passwords. The result must come from the scrambled lblPASS
    // value and not from "clear", and the save must drop the edtPASSWORD key altogether.
    t.dir.write("conf/blog.pmp", projectText("lblPASS_Caption=" + stored + "\r\nedtPASSWORD_Text=clear\r\n"));
    openProject(ws, indexOf("blog"));
    EXPECT_EQ(ws.settings.edtPASSWORD, "s3cret");
    EXPECT_EQ(ws.settings.lblPASS, stored);
    saveProject(ws);
    const std::string file = t.dir.read("conf/blog.pmp");
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    EXPECT_EQ(file.find("edtPASSWORD"), std::string::npos);
}

// Fault: a project file without the stored password (or without a key added since) took the
// value of the project open before, so a send of the second project gave the first one's
// password to the second one's server.
TEST_F(SessionTest, aFileWithoutAPasswordOrAnAddedKeyDoesNotTakeThePreviousProjects) {
    t.dir.write("conf/blog.pmp", projectText("lblPASS_Caption=" + scramblePassword("s3cret", ws.app.scramble) +
                                             "\r\nchkFTPTLS_Checked=True\r\nchkPASSIVE_Checked=True\r\n"
                                             "rgPROTOCOL_ItemIndex=2\r\nedtCONNECTIONS_Text=8\r\n"
                                             "edtSSHKEY_Text=/home/a/.ssh/id\r\n"));
    ASSERT_TRUE(openProject(ws, indexOf("blog")));
    // Asserted so that the checks below mean something: without a password loaded from blog, an
    // empty one after the second open would prove nothing.
    ASSERT_EQ(ws.settings.edtPASSWORD, "s3cret");
    ASSERT_TRUE(openProject(ws, indexOf("Another")));
    EXPECT_EQ(ws.settings.edtPASSWORD, "");
    EXPECT_EQ(ws.settings.lblPASS, "---");
    EXPECT_FALSE(ws.settings.chkFTPTLS);
    EXPECT_FALSE(ws.settings.chkPASSIVE);
    EXPECT_EQ(ws.settings.rgPROTOCOL, 0);
    EXPECT_EQ(ws.settings.edtCONNECTIONS, "1");
    EXPECT_EQ(ws.settings.edtSSHKEY, "");
    // The one value here that Another.pmp does supply; it shows the file was read and not just
    // replaced by defaults.
    EXPECT_EQ(ws.settings.edtCOUNT, "3");
}

// With no image path in the file, the open takes "img" under the main folder, creates it and saves
// at once. That save disarms the project, so armed is false here, although an ordinary open leaves
// it true.
TEST_F(SessionTest, missingImageFolderIsSetCreatedAndSaved) {
    t.dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + t.dir.file("site") +
                                     "\r\npathDATA_Text=" + t.dir.file("site/data") + "\r\n");
    openProject(ws, indexOf("blog"));
    EXPECT_EQ(ws.settings.pathIMG, t.dir.file("site/img"));
    EXPECT_TRUE(t.dir.exists("site/img"));
    EXPECT_FALSE(ws.project.armed);
    EXPECT_EQ(IniFile::load(t.dir.file("conf/blog.pmp")).readString("Tform1", "pathIMG_Text"), t.dir.file("site/img"));
}

// Opening arms the project and saveProject disarms it. On exit only an armed project is written,
// so "saved, exit" leaves the file alone; closing the window writes in both cases.
TEST_F(SessionTest, closeTimeSavesDependOnSaveAndOnExit) {
    struct Row {
        const char* name;
        bool savedBefore;
        bool fromExit;
        bool written;
    };
    const Row rows[] = {
        {"opened, exit", false, true, true},
        {"opened, window closed", false, false, true},
        {"saved, exit", true, true, false},
        {"saved, window closed", true, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        openProject(ws, indexOf("blog"));
        if (r.savedBefore) saveProject(ws);
        // Set after the optional save, so the note can reach the file only through closeTimeSaves.
        // The row names differ, so a note left by an earlier row cannot pass for this one.
        ws.settings.edtNOTE = r.name;
        closeTimeSaves(ws, r.fromExit);
        const bool written = IniFile::load(t.dir.file("conf/blog.pmp")).readString("Tform1", "edtNOTE_Text") == r.name;
        EXPECT_EQ(written, r.written);
        // Closing the window must leave the project disarmed; for an exit this line checks
        // nothing.
        EXPECT_FALSE(ws.project.armed && !r.fromExit);
    }
}

// An armed project is written on exit, so the address does go through a save here, yet without the
// slash that saveProject would add.
TEST_F(SessionTest, closeTimeSavesDoNotAddSlashes) {
    openProject(ws, indexOf("blog"));
    closeTimeSaves(ws, true);
    EXPECT_EQ(IniFile::load(t.dir.file("conf/blog.pmp")).readString("Tform1", "edtMAINURI_Text"), "http://example.org");
}

TEST_F(SessionTest, defaultProjectRules) {
    // Two projects, no default: none opens, nothing is reported.
    openDefaultProject(ws);
    EXPECT_FALSE(ws.hasProject());
    // Differs from the listed "blog" in case only, and must still find it.
    ws.app.cmbDEFPROJ = "BLOG";
    openDefaultProject(ws);
    EXPECT_EQ(ws.project.name, "blog");
    EXPECT_FALSE(ws.project.pendingIndex.has_value());
}

TEST_F(SessionTest, singleProjectBecomesTheDefault) {
    std::filesystem::remove(t.dir.file("conf/Another.pmp"));
    // The list still names the removed project until it is read again; the single-project rule
    // needs exactly one entry.
    listProjects(ws);
    openDefaultProject(ws);
    EXPECT_EQ(ws.app.cmbDEFPROJ, "blog");
    EXPECT_EQ(ws.project.name, "blog");
}

TEST_F(SessionTest, unwritableProjectFileReportsItsPath) {
    openProject(ws, indexOf("blog"));
    // saveProject writes to storageTarget, so redirecting it into a folder that does not exist
    // makes the write fail.
    ws.project.storageTarget = t.dir.file("no/such/folder/x.pmp");
    EXPECT_EQ(messageOf<UserError>([&] { saveProject(ws); }),
              "Unable to write to " + t.dir.file("no/such/folder/x.pmp"));
}

// Regression: a project file that could not be read was read as empty; the open went on, saved
// the project (its image folder was empty) and wrote defaults over every setting in it.
TEST_F(SessionTest, aProjectFileThatCannotBeReadStopsTheOpenAndIsNotWrittenOver) {
    ASSERT_TRUE(openProject(ws, indexOf("blog")));
    // An unsaved change in blog. It must survive the failed open and then reach blog.pmp when the
    // session ends.
    ws.settings.lstCHANGED = {"2003-04"};
    const std::string another = t.dir.unreadable("conf/Another.pmp");
    EXPECT_EQ(messageOf<FileError>([&] { openProject(ws, indexOf("Another")); }),
              "Cannot read file \"" + another + "\". Input/output error");
    // The open stopped before anything changed: the project open until now is still open.
    EXPECT_EQ(ws.project.name, "blog");
    EXPECT_EQ(ws.settings.edtCOUNT, "5");
    EXPECT_EQ(ws.settings.lstCHANGED, std::vector<std::string>{"2003-04"});
    endSession(ws, false);
    EXPECT_TRUE(t.dir.isStillUnreadable("conf/Another.pmp"));
    EXPECT_EQ(IniFile::load(t.dir.file("conf/blog.pmp")).readString("Tform1.lstCHANGED_Items", "Item0"), "2003-04");
}

// Regression: a postmill.ini that could not be read was taken for an empty one (or, with a folder
// in its place, for a first run) and written over with defaults at exit.
TEST(Lifecycle, aSettingsFileThatCannotBeReadIsReportedAndNotWrittenOver) {
    const struct {
        const char* name;
        std::function<void(const test::TempDir&)> spoil;
        const char* reason;
    } rows[] = {
        {"an I/O error", [](const test::TempDir& d) { d.unreadable("postmill.ini"); }, "Input/output error"},
        {"a folder in its place",
         [](const test::TempDir& d) { std::filesystem::create_directories(d.file("postmill.ini")); }, "Is a directory"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorkspace t;
        r.spoil(t.dir);
        const std::string message = "Cannot read file \"" + t.dir.file("postmill.ini") + "\". " + r.reason;
        // The start itself does not throw and does not count as a first run. The error comes out
        // of showSession, and again out of endSession, which must fail rather than write defaults.
        startSession(t.ws, {});
        EXPECT_FALSE(t.ws.firstRun);
        EXPECT_EQ(messageOf<FileError>([&] { showSession(t.ws); }), message);
        EXPECT_EQ(messageOf<FileError>([&] { endSession(t.ws, true); }), message);
        // Either condition will do, because the rows spoil the file in different ways: one leaves
        // an unreadable file, the other a folder.
        EXPECT_TRUE(t.dir.isStillUnreadable("postmill.ini") ||
                    std::filesystem::is_directory(t.dir.file("postmill.ini")));
    }
}

TEST(Lifecycle, firstStartOnAnEmptyHome) {
    TestWorkspace t;
    startSession(t.ws, {"/tornby"});
    EXPECT_TRUE(t.ws.firstRun);
    EXPECT_TRUE(t.dir.exists("conf"));
    EXPECT_TRUE(t.dir.exists("data"));
    EXPECT_EQ(t.ws.settings.pathMAIN, t.dir.path());
    EXPECT_EQ(t.ws.settings.pathCONF, t.dir.file("conf"));
    EXPECT_EQ(t.ws.settings.pathDATA, t.dir.file("data"));
    EXPECT_TRUE(t.ws.showCalendarPanel);
    showSession(t.ws);
    EXPECT_FALSE(t.ws.hasProject());
    endSession(t.ws, true);
    // Written by endSession even though no project was opened; its presence is what makes the
    // second start below not a first run.
    EXPECT_TRUE(t.dir.exists("postmill.ini"));

    TestWorkspace second;
    second.ws.home = t.ws.home;
    startSession(second.ws, {"/TORNBY"});
    EXPECT_FALSE(second.ws.firstRun);
    // The switch counts only in lower case: "/TORNBY" leaves the panel off.
    EXPECT_FALSE(second.ws.showCalendarPanel);
}

// Where the default external editor is not installed, a new user starts with the internal one;
// a later start keeps what postmill.ini says.
TEST(Lifecycle, firstStartTurnsTheInternalEditorOnWhereNotepadIsMissing) {
    const char* before = std::getenv("PATH");
    // Copied because the pointer from getenv may no longer be valid once setenv changes PATH.
    const std::string path = before != nullptr ? before : "";
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "notepad.exe installed" : "no notepad.exe");
        TestWorkspace t;
        const std::string bin = t.dir.file("bin");
        if (installed) {
            t.dir.write("bin/notepad.exe", "#!/bin/sh\n");
            // The execute permission matters: a search of PATH for a program would pass over a
            // plain file.
            std::filesystem::permissions(t.dir.file("bin/notepad.exe"), std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", bin.c_str(), 1);
        // For this call alone PATH names just the test's bin folder, so an editor installed on the
        // machine cannot change the result. In the first round that folder holds no notepad.exe.
        startSession(t.ws, {});
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(t.ws.app.chkUSEINT, !installed);

        TestWorkspace later;
        later.dir.write("postmill.ini", "[Tform1]\r\nchkUSEINT_Checked=False\r\n");
        startSession(later.ws, {});
        restoreAppSettings(later.ws);
        EXPECT_FALSE(later.ws.app.chkUSEINT);
    }
}

TEST(Lifecycle, shutdownDeletesTheTemporaryFiles) {
    TestWorkspace t;
    t.ws.settings.pathDATA = t.dir.file("data");
    t.ws.settings.pathMAIN = t.dir.file("site");
    // Relative to pathMAIN, so the temporary page is looked for in site/arch. The paths are set by
    // hand because this test never calls startSession.
    t.ws.settings.dirPATHARCHIVES = "arch/";
    t.ws.settings.pathCONF = t.dir.file("conf");
    t.dir.write("data/_backup.sav", "x");
    t.dir.write("site/arch/1954512641254871.html", "x");
    t.dir.write("conf/tmp.tmp", "x");
    t.dir.write("data/1049328060.txt", "keep");
    endSession(t.ws, false);
    EXPECT_FALSE(t.dir.exists("data/_backup.sav"));
    EXPECT_FALSE(t.dir.exists("site/arch/1954512641254871.html"));
    EXPECT_FALSE(t.dir.exists("conf/tmp.tmp"));
    // A note in the same folder as _backup.sav must survive: the clean-up removes particular
    // files, not the folder's contents.
    EXPECT_TRUE(t.dir.exists("data/1049328060.txt"));
}

TEST(Lifecycle, appSettingsSurviveARestartWithOtherSectionsKept) {
    TestWorkspace t;
    // A section that none of the settings changed below belong to; the rewrite at the end of the
    // session has to carry it over.
    t.dir.write("postmill.ini", "[ShortCuts.lstZNACKY_Items]\r\nCount=1\r\nItem0=Bold\r\n");
    startSession(t.ws, {});
    showSession(t.ws);
    t.ws.app.chkAUTOSAVE = true;
    t.ws.app.edtAUTOSAVE = "5";
    t.ws.app.lblLANGUAGE = "czech.ini";
    // Kept in ws.settings rather than ws.app, and it must still survive the restart with no
    // project open.
    t.ws.settings.memoOBSAH.name = "DejaVu Sans";
    endSession(t.ws, true);

    TestWorkspace again;
    again.ws.home = t.ws.home;
    startSession(again.ws, {});
    showSession(again.ws);
    EXPECT_TRUE(again.ws.app.chkAUTOSAVE);
    EXPECT_EQ(again.ws.app.edtAUTOSAVE, "5");
    EXPECT_EQ(again.ws.app.lblLANGUAGE, "czech.ini");
    EXPECT_EQ(again.ws.settings.memoOBSAH.name, "DejaVu Sans");
    EXPECT_EQ(IniFile::load(t.dir.file("postmill.ini")).readString("ShortCuts.lstZNACKY_Items", "Item0"), "Bold");
}

TEST(SessionLinksGrid, anEmptySourceKeepsTheUrlInItsColumnAfterSaveAndReopen) {
    test::TestWorkspace t;
    Workspace& ws = t.ws;
    t.dir.write("site/data/.keep", "");
    t.dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + t.dir.file("site") +
                                     "\r\npathDATA_Text=" + t.dir.file("site/data") + "\r\n");
    listProjects(ws);
    ASSERT_TRUE(openProject(ws, 0));
    // The second field is empty in both rows. If an empty field were dropped on the way to the
    // file, the address would slide from the third column into the second.
    ws.linksGrid = {{"Cats", "", "http://c.example/", ""}, {"", "", "http://only.example/", "x"}};
    saveProject(ws);
    // Cleared so that the rows compared below can only come from the project file.
    ws.settings.strholderLINKS.clear();
    ASSERT_TRUE(openProject(ws, 0));
    const auto grid = listToGrid(ws.settings.strholderLINKS);
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0], (LinkRow{"Cats", "", "http://c.example/", ""}));
    EXPECT_EQ(grid[1], (LinkRow{"", "", "http://only.example/", "x"}));
}

}  // namespace
}  // namespace pm
