/*
 * Drives ProjectWizard as its window would, but without one: a test sets wizard.fields, leaves the
 * main page with pageProxy2Leave(), and then enters and leaves the FTP page with pageProxy3Enter()
 * and pageProxy3Leave(). Leaving the main page creates the folders, copies the starter files and
 * writes the project file from ws.settings; leaving the FTP page adds the account to that same
 * file. Most results are read back from disk, the rest from the workspace that the wizard and the
 * test share. The order counts: the FTP page has a file to write to only after the main page
 * returned Created::Yes.
 */
#include "project/wizard.h"

#include "support/testworkspace.h"

#include "session/session.h"

#include "project/scramble.h"

#include "base/fileio.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pm {
namespace {

using test::TestWorkspace;

// A home without starter files of its own: they come from the repository's data folder, as
// from an installed data folder.
class WizardTest : public ::testing::Test {
protected:
    // Declared first because ws refers into it and wizard is built from ws; members are
    // initialised in the order of their declaration.
    TestWorkspace t;
    Workspace& ws = t.ws;
    ProjectWizard wizard{ws};

    // The project folder is only named here, not created. Tests that set no edtNAMEPROJECT get the
    // wizard's own default, so their file is conf/Weblog.pmp.
    void SetUp() override {
        ws.home.dataDirs = {POSTMILL_SOURCE_DATA};
        wizard.fields.dirPATHPROJECT = t.dir.file("blog");
    }
    // A shipped starter file of the wizard's language, as the wizard copies it for "Weblog".
    std::string starter(std::string_view name) const {
        // value() throws when the starter file is not found, so a gap in the data folder fails the
        // test instead of comparing two empty texts. A GIF is compared byte for byte, since the
        // title is replaced in the other files only.
        const std::string bytes = readFile(findStarterFile(ws.home, wizard.language, name).value());
        return iendsWith(name, ".gif") ? bytes : replaceAll(bytes, starterSite(wizard.language).title, "Weblog");
    }
    // Loads the file anew at each call, so a check after a second save sees what is on disk now.
    IniFile projectFile(const std::string& name) const { return IniFile::load(t.dir.file("conf/" + name + ".pmp")); }
    // The marker keeps an absent key apart from a key with an empty value, which would both read
    // as "" otherwise.
    std::string key(const std::string& name, const std::string& k) const {
        return projectFile(name).readRaw("Tform1", k).value_or("<missing>");
    }
};

// One file of each destination is there beforehand: a template in blog/conf and a style sheet in
// blog itself. Both must survive, while the other starter files are still copied around them.
TEST_F(WizardTest, starterFilesAreCopiedOnlyWhereMissing) {
    t.dir.write("blog/conf/template.html", "my own template");
    t.dir.write("blog/default.css", "my own style");
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);

    EXPECT_EQ(t.dir.read("blog/conf/template.html"), "my own template");
    EXPECT_EQ(t.dir.read("blog/default.css"), "my own style");
    for (const StarterFile& f : starterFiles()) {
        // These two hold the test's own text and were checked above; comparing them with the
        // shipped ones would fail.
        if (f.source == "template.html" || f.source == "default.css") continue;
        EXPECT_EQ(t.dir.read("blog/" + std::string(f.destination)), starter(f.source)) << f.source;
    }
    // The style sheets lie beside the generated pages, not among the templates.
    EXPECT_TRUE(t.dir.exists("blog/atom.css"));
    EXPECT_FALSE(t.dir.exists("blog/conf/default.css"));
    EXPECT_FALSE(t.dir.exists("blog/conf/atom.css"));
}

// With dataDirs emptied, the home's conf folder is the one place left to find a starter file, and
// it holds just template.txt. The others cannot be found, and that must not stop the project from
// being created.
TEST_F(WizardTest, starterFilesOfTheHomeConfFolderWinAndMissingOnesAreSkipped) {
    t.dir.write("conf/template.txt", "home's own text export");
    ws.home.dataDirs.clear();
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    EXPECT_EQ(t.dir.read("blog/conf/template.txt"), "home's own text export");
    EXPECT_FALSE(t.dir.exists("blog/conf/template.html"));
    // The folders do not depend on a starter file being copied into them.
    EXPECT_TRUE(t.dir.exists("blog/data") && t.dir.exists("blog/img"));
    EXPECT_TRUE(t.dir.exists("conf/Weblog.pmp"));
}

// Regression: the starter site was Czech and titled "Můj weblog" whatever the user typed and
// whatever language the window spoke.
TEST_F(WizardTest, starterSiteIsInTheInterfaceLanguageAndTitledWithTheTypedName) {
    const struct {
        const char* lblLANGUAGE;
        const char* lang;
        const char* previous;
    } cases[] = {
        {"", "en", "Previous: %previous_post%"},
        {"czech.ini", "cs", "Předchozí: %previous_post%"},
        {"slovak.ini", "sk", "Predchádzajúci: %previous_post%"},
    };
    // The passes share ws.settings, so the Czech pass starts with the English words of the pass
    // before and has to replace them. Each pass builds its own wizard after the language is set
    // and uses its own folder, but the project name stays the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lblLANGUAGE);
        ws.app.lblLANGUAGE = c.lblLANGUAGE;
        ws.settings.edtAUTHOR = "Author";
        ProjectWizard w(ws);
        // Holds both cases of escaping: a bare & and < must become &amp; and &lt;, while the
        // finished character reference &#9731; must come out as it is and not as &amp;#9731;.
        w.fields.edtNAMEPROJECT = "Tom & Jerry <3 &#9731;";  // as the window hands over a snowman
        w.fields.dirPATHPROJECT = t.dir.file(std::string("blog-") + c.lang);
        ASSERT_EQ(w.pageProxy2Leave(), ProjectWizard::Created::Yes);
        const std::string conf = w.fields.dirPATHPROJECT + "/conf/";
        const std::string page = readFile(conf + "template.html");
        EXPECT_NE(page.find(std::string("<html lang=\"") + c.lang + "\">"), std::string::npos);
        EXPECT_NE(page.find("<title>Tom &amp; Jerry &lt;3 &#9731;</title>"), std::string::npos);
        // The shipped title must be gone from the whole page, not just from its title element.
        EXPECT_EQ(page.find(starterSite(w.language).title), std::string::npos);
        EXPECT_NE(readFile(conf + "template.atom").find("<title>Tom &amp; Jerry &lt;3 &#9731;</title>"),
                  std::string::npos);
        EXPECT_TRUE(fileExists(conf + "datum.dat"));
        // The words the site takes from settings are the language's, in the new file too.
        EXPECT_EQ(ws.settings.edtPREVIEWPOST, test::cp(c.previous));
        // In the file name just the blanks have turned into underscores; &, < and the character
        // reference stay.
        EXPECT_EQ(key("Tom_&_Jerry_<3_&#9731;", "edtPREVIEWPOST_Text"), test::cp(c.previous));
        EXPECT_EQ(ws.settings.edtCATEGDESC, starterSite(w.language).edtCATEGDESC);
        EXPECT_EQ(ws.settings.edtCONTINUE, starterSite(w.language).edtCONTINUE);
        // The author was set back to "Author" at the start of the pass. That is the default word,
        // so Czech and Slovak turn it into "Autor".
        EXPECT_EQ(ws.settings.edtAUTHOR, w.language == StarterLanguage::English ? "Author" : "Autor");
        t.host.answers = {Answer::Yes};  // the next language replaces this project file
    }
    // A name the user gave as the default author is no word to translate.
    ws.settings.edtAUTHOR = "Jana";
    // The language is still Slovak from the last pass, so a default author would be translated
    // here; "Jana" must stay.
    ProjectWizard w(ws);
    w.fields.dirPATHPROJECT = t.dir.file("blog-jana");
    ASSERT_EQ(w.pageProxy2Leave(), ProjectWizard::Created::Yes);
    EXPECT_EQ(ws.settings.edtAUTHOR, "Jana");
}

// Covers three results of leaving the main page: the settings in memory, the list of projects and
// the file on disk. edtCOUNT and lstREPLACE are not wizard fields; finding them in the file shows
// that the save takes the whole settings and not just what the wizard asked for.
TEST_F(WizardTest, mainPageSetsPathsAndTemplatesAndWritesTheWholeProjectFile) {
    wizard.fields.edtNAMEPROJECT = "Weblog 2.0";
    wizard.fields.edtURL = "https://blog.example.org/";
    ws.settings.edtCOUNT = "7";
    ws.settings.lstREPLACE = {" x^y"};
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);

    EXPECT_EQ(wizard.projectName(), "Weblog_2_0");
    EXPECT_EQ(wizard.projectFile(), t.dir.file("conf/Weblog_2_0.pmp"));
    EXPECT_EQ(ws.projects, std::vector<std::string>{"Weblog_2_0"});
    EXPECT_EQ(ws.project.storageTarget, wizard.projectFile());
    EXPECT_TRUE(ws.project.name.empty()) << "the project is created, not opened";

    const std::string b = t.dir.file("blog");
    EXPECT_EQ(ws.settings.pathMAIN, b);
    EXPECT_EQ(ws.settings.pathCONF, b + "/conf");
    EXPECT_EQ(ws.settings.pathDATA, b + "/data");
    EXPECT_EQ(ws.settings.pathIMG, b + "/img");
    EXPECT_EQ(ws.settings.fileTEMPLATE, b + "/conf/template.html");
    EXPECT_EQ(ws.settings.allarchiveTEMPLATE, b + "/conf/allarch.html");
    EXPECT_EQ(ws.settings.fileLIST, b + "/conf/temp_list.html");
    EXPECT_EQ(ws.settings.archiveTEMPLATE, b + "/conf/archtemp.html");
    EXPECT_EQ(ws.settings.postsTEMPLATE, b + "/conf/posts.html");
    EXPECT_EQ(ws.settings.categoryTEMPLATE, b + "/conf/categtemp.html");
    // The feed setting names the RDF template, although the RSS 2.0 one is copied too.
    EXPECT_EQ(ws.settings.edtRSSTEMPLATE, b + "/conf/template.rdf");
    EXPECT_EQ(ws.settings.edtATOMTEMPLATE, b + "/conf/template.atom");
    EXPECT_EQ(ws.settings.edtTXTTEMPLATE, b + "/conf/template.txt");
    EXPECT_EQ(ws.settings.edtMAINURI, "https://blog.example.org/");

    // Every setting goes into the file as the project save writes it.
    EXPECT_EQ(key("Weblog_2_0", "edtRSSTEMPLATE_Text"), b + "/conf/template.rdf");
    EXPECT_EQ(key("Weblog_2_0", "edtCOUNT_Text"), "7");
    EXPECT_EQ(key("Weblog_2_0", "lblPASS_Caption"), "---");
    // The leading blank of " x^y" is written as a backtick, so it is not lost as white space
    // around the value. The list in memory keeps the blank, as the next check shows.
    EXPECT_EQ(projectFile("Weblog_2_0").readRaw("Tform1.lstREPLACE_Items", "Item0"), "`x^y");
    EXPECT_EQ(ws.settings.lstREPLACE, std::vector<std::string>{" x^y"});
    EXPECT_TRUE(projectFile("Weblog_2_0").hasKey("Tform1", "NormPos"));
}

TEST_F(WizardTest, ftpPageRecordsTheAccountWithTheStoredPasswordOnly) {
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    wizard.pageProxy3Enter();
    wizard.fields.edtFTPADDRESS = "ftp.example.org";
    wizard.fields.edtUSER = "jana";
    // The password goes through the change handler, as typing does, while the other fields are
    // plain values that pageProxy3Leave() picks up.
    wizard.edtPASSWORDChange("tajné heslo");
    wizard.fields.edtFIREWALL = "proxy.example.org";
    wizard.fields.edtPORT = "2121";
    wizard.fields.rPATHMAIN = "/www/";
    wizard.pageProxy3Leave();

    const IniFile ini = projectFile("Weblog");
    EXPECT_EQ(ini.readRaw("Tform1", "edtFTPADDRESS_Text"), "ftp.example.org");
    EXPECT_EQ(ini.readRaw("Tform1", "edtUSER_Text"), "jana");
    EXPECT_EQ(ini.readRaw("Tform1", "edtFIREWALL_Text"), "proxy.example.org");
    EXPECT_EQ(ini.readRaw("Tform1", "edtPORT_Text"), "2121");
    EXPECT_EQ(ini.readRaw("Tform1", "rPATHMAIN_Text"), "/www/");
    // The test sets just rPATHMAIN; the other three remote folders are written with their
    // defaults.
    EXPECT_EQ(ini.readRaw("Tform1", "rDATAPATH_Text"), "/data/");
    EXPECT_EQ(ini.readRaw("Tform1", "rCONFPATH_Text"), "/conf/");
    EXPECT_EQ(ini.readRaw("Tform1", "rIMGPATH_Text"), "/img/");
    const std::string stored = ini.readRaw("Tform1", "lblPASS_Caption").value_or("");
    EXPECT_EQ(stored, scramblePassword("tajné heslo", ws.app.scramble));
    EXPECT_EQ(unscramblePassword(stored, ws.app.scramble), "tajné heslo");
    // Searches for the ASCII start of the password, so the check does not depend on how the
    // accented letter would be encoded.
    EXPECT_EQ(readFile(wizard.projectFile()).find("tajn"), std::string::npos) << "the clear password is never written";
    // The keys land in the one settings section, whatever its letter case in the file.
    const auto sections = ini.sections();
    // Counts without regard to case, so a second section such as [TFORM1] beside [Tform1] would
    // give 2 and fail.
    EXPECT_EQ(
        std::count_if(sections.begin(), sections.end(), [](const std::string& s) { return iequals(s, "tform1"); }), 1);
}

// Two ways to have no password: the field was not touched at all, or it was filled and emptied
// again. The second must not leave the scrambled form of "secret" or of an empty text behind.
TEST_F(WizardTest, noPasswordIsStoredAsThreeDashesAlsoAfterEmptyingTheField) {
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    wizard.pageProxy3Enter();
    wizard.pageProxy3Leave();
    EXPECT_EQ(key("Weblog", "lblPASS_Caption"), "---");

    wizard.edtPASSWORDChange("secret");
    wizard.edtPASSWORDChange("");
    wizard.pageProxy3Leave();
    EXPECT_EQ(key("Weblog", "lblPASS_Caption"), "---");
}

TEST_F(WizardTest, ftpPageIsFilledFromTheFirstProjectFile) {
    // The section name is in capitals and the address has blanks around it: the page must find the
    // section whatever its case and drop the blanks.
    t.dir.write("conf/old.pmp",
                "[TFORM1]\r\nedtFTPADDRESS_Text= ftp.old.example \r\nedtUSER_Text=petr\r\n"
                "lblPASS_Caption=" +
                    scramblePassword("pw", ws.app.scramble) + "\r\n");
    wizard.fields.edtFIREWALL = "typed before";
    wizard.pageProxy3Enter();
    EXPECT_EQ(wizard.fields.edtFTPADDRESS, "ftp.old.example");
    EXPECT_EQ(wizard.fields.edtUSER, "petr");
    EXPECT_EQ(wizard.fields.edtPASSWORD, "pw");
    EXPECT_EQ(wizard.fields.edtFIREWALL, "") << "a missing key empties its field";
    EXPECT_EQ(wizard.fields.edtPORT, "");
    EXPECT_EQ(wizard.fields.rPATHMAIN, "/") << "the remote folders are not read";

    // The same file now says that there is no password. The three dashes are a marker and must not
    // be unscrambled into the password field.
    t.dir.write("conf/old.pmp", "[Tform1]\r\nlblPASS_Caption=---\r\n");
    wizard.pageProxy3Enter();
    EXPECT_EQ(wizard.fields.edtPASSWORD, "");
    EXPECT_EQ(wizard.fields.lblPASS, "---");
}

// The counterpart of the test above: a project file without a port empties the field, but with no
// project file at all the default 21 stays.
TEST_F(WizardTest, withoutProjectFilesTheFtpPageKeepsItsDefaults) {
    wizard.pageProxy3Enter();
    EXPECT_EQ(wizard.fields.edtPORT, "21");
    EXPECT_EQ(wizard.fields.lblPASS, "---");
}

// OK on the FTP page means that pageProxy3Leave() is not called. The file then keeps what leaving
// the main page wrote from ws.settings, and the typed address stays in wizard.fields.
TEST_F(WizardTest, okOnTheFtpPageLeavesTheMainWindowsFtpValuesInTheFile) {
    ws.settings.edtFTPADDRESS = "ftp.current.example";
    ws.settings.rPATHMAIN = "/current/";
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    wizard.pageProxy3Enter();
    wizard.fields.edtFTPADDRESS = "typed but never left";
    EXPECT_EQ(key("Weblog", "edtFTPADDRESS_Text"), "ftp.current.example");
    EXPECT_EQ(key("Weblog", "rPATHMAIN_Text"), "/current/");
}

// The main page writes from ws.settings, which the FTP page does not change. The second pass
// therefore puts ftp.current.example back over the ftp.new.example that the first visit to the FTP
// page had recorded.
TEST_F(WizardTest, goingBackAndForthRepeatsBothStepsWithoutReplacingFiles) {
    ws.settings.edtFTPADDRESS = "ftp.current.example";
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    wizard.pageProxy3Enter();
    wizard.fields.edtFTPADDRESS = "ftp.new.example";
    wizard.pageProxy3Leave();  // Back
    t.dir.write("blog/conf/posts.html", "edited meanwhile");

    // The second pass writes over the wizard's own file without asking.
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    EXPECT_TRUE(t.host.asked.empty());
    EXPECT_EQ(t.dir.read("blog/conf/posts.html"), "edited meanwhile");
    EXPECT_EQ(key("Weblog", "edtFTPADDRESS_Text"), "ftp.current.example");
    EXPECT_EQ(ws.projects, std::vector<std::string>{"Weblog"});

    // Entering the page fills the fields from the project file again, so the address has to be
    // typed once more before leaving records it.
    wizard.pageProxy3Enter();
    wizard.fields.edtFTPADDRESS = "ftp.new.example";
    wizard.pageProxy3Leave();
    EXPECT_EQ(key("Weblog", "edtFTPADDRESS_Text"), "ftp.new.example");
}

// The window can go on to the FTP page although nothing was created. Its steps must then do
// nothing: no project file appears, no storage target is set, and there is no project to open.
TEST_F(WizardTest, noFolderCreatesNoProjectAndRecordsNoAccount) {
    wizard.fields.dirPATHPROJECT.clear();
    EXPECT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::NoFolder);
    wizard.pageProxy3Enter();
    wizard.pageProxy3Leave();
    EXPECT_TRUE(listPlainFiles(t.dir.file("conf")).empty());
    EXPECT_TRUE(ws.project.storageTarget.empty());
    EXPECT_FALSE(openCreatedProject(ws, wizard));
}

TEST_F(WizardTest, anExistingProjectIsReplacedOnlyWhenTheUserAgrees) {
    t.dir.write("conf/Weblog.pmp", "[Tform1]\r\nedtCOUNT_Text=3\r\n");
    // Puts the existing Weblog into ws.projects, so the last check can tell a name listed once
    // from one added a second time.
    listProjects(ws);
    t.host.answers = {Answer::No};
    EXPECT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Declined);
    ASSERT_EQ(t.host.asked.size(), 1u);
    EXPECT_EQ(t.host.asked[0], overwriteProjectQuestion("Weblog"));
    // Declining must come before any other effect: the old file is unchanged to the byte, no
    // folder is made and the settings are untouched.
    EXPECT_EQ(t.dir.read("conf/Weblog.pmp"), "[Tform1]\r\nedtCOUNT_Text=3\r\n");
    EXPECT_FALSE(t.dir.exists("blog"));
    EXPECT_TRUE(ws.settings.pathMAIN.empty());
    EXPECT_TRUE(ws.project.storageTarget.empty());

    t.host.answers = {Answer::Yes};
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    // The file said 3; 10 is the value in ws.settings. An agreed replacement writes a new file and
    // does not merge in the old one.
    EXPECT_EQ(key("Weblog", "edtCOUNT_Text"), "10");
    EXPECT_EQ(ws.projects, std::vector<std::string>{"Weblog"}) << "the name is listed once";
}

TEST_F(WizardTest, finishOpensTheNewProjectWithItsSamplePostAndPassword) {
    t.dir.write("conf/another.pmp", "[Tform1]\r\n");
    listProjects(ws);
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    // The new name goes after "another"; plain byte order would put the capital W first.
    EXPECT_EQ(ws.projects, (std::vector<std::string>{"another", "Weblog"}));
    wizard.pageProxy3Enter();
    wizard.edtPASSWORDChange("pw");
    wizard.pageProxy3Leave();

    ASSERT_TRUE(openCreatedProject(ws, wizard));
    EXPECT_EQ(ws.project.name, "Weblog");
    // Opening reads the password from the scrambled form in the file, so this covers the whole way
    // from the typed text through the disk and back.
    EXPECT_EQ(ws.settings.edtPASSWORD, "pw");
    EXPECT_EQ(ws.settings.rDATAPATH, "/data/");
    EXPECT_EQ(ws.index.files(), std::vector<std::string>{"1049328060.txt"});
}

// Each blank or full stop gives one underscore, with no trimming and no joining: the two full
// stops in " a..b " become two underscores, and the blanks at the ends become one each.
TEST(WizardProjectName, blanksAndFullStopsBecomeUnderscores) {
    EXPECT_EQ(wizardProjectName("Weblog 2.0"), "Weblog_2_0");
    EXPECT_EQ(wizardProjectName(" a..b "), "_a__b_");
}

}  // namespace
}  // namespace pm
