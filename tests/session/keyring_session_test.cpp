/*
 * Runs projects through open, edit and save against a live Secret Service daemon, checking where
 * the password ends up: in the keyring, or scrambled in the project file. Each test writes a
 * project file by hand, opens it through the fixture's workspace, saves, then reads both the file
 * on disk and the keyring entry. The keyring outlives a single workspace, so the fixture points
 * the workspace at it before each test and removes the test entries afterwards. Without a private
 * daemon the tests are skipped.
 */
#include "support/privatekeyring.h"
#include "support/testworkspace.h"

#include "session/session.h"

#include "project/keyring.h"
#include "project/keyringpassword.h"
#include "project/scramble.h"
#include "project/settingedits.h"
#include "project/wizard.h"

#include "base/inifile.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::PrivateKeyring;
using test::TestWorkspace;

// Projects whose password lives in the real Secret Service (a private bus and keyring daemon),
// opened and saved as the window and the command line do.
class KeyringSessionTest : public ::testing::Test {
protected:
    TestWorkspace t;
    Workspace& ws = t.ws;
    Keyring& keyring = systemKeyring();

    void SetUp() override {
        const PrivateKeyring& k = PrivateKeyring::forThisProcess();
        if (!k.started()) GTEST_SKIP() << "no private keyring daemon: " << k.skipReason();
        ws.keyring = &keyring;
    }
    void TearDown() override {
        for (const char* project : {"blog", "plain"}) keyring.remove(entryOf(project));
    }
    // Server, port and user repeat what projectText writes, so the two must change together: a
    // session looking up a project's password has to arrive at this same entry.
    static KeyringEntry entryOf(const std::string& project) { return {project, "ftp.example.com", "21", "jana"}; }

    // The extra text lands in the same section because it follows the last key directly, so it
    // must consist of whole key=value lines, each ending in CRLF.
    std::string projectText(const std::string& extra) const {
        return "[Tform1]\r\npathMAIN_Text=" + t.dir.file("site") + "\r\npathIMG_Text=" + t.dir.file("site/img") +
               "\r\nedtFTPADDRESS_Text=ftp.example.com\r\nedtUSER_Text=jana\r\nedtPORT_Text=21\r\n" + extra;
    }
    // Lists the projects again first, since tests write their files after the workspace exists and
    // openProject takes an index into that list. False means the name was not listed or the
    // opening itself failed.
    bool open(const std::string& name) {
        listProjects(ws);
        for (std::size_t i = 0; i < ws.projects.size(); ++i) {
            if (ws.projects[i] == name) return openProject(ws, static_cast<int>(i));
        }
        return false;
    }
    // Loads the file anew on each call, so a check sees what was saved and not what the session
    // holds in memory.
    std::string value(const std::string& project, std::string_view key) const {
        return IniFile::load(t.dir.file("conf/" + project + ".pmp")).readString(kProjectSection, key);
    }
};

TEST_F(KeyringSessionTest, optionOn_roundTripsThroughSaveAndOpenWithNoPasswordInTheFile) {
    const std::string form = scramblePassword(test::cp("tajné-s3cret"), ws.app.scramble);
    t.dir.write("conf/blog.pmp", projectText("lblPASS_Caption=" + form + "\r\n"));
    ASSERT_TRUE(open("blog"));
    ASSERT_EQ(ws.settings.edtPASSWORD, test::cp("tajné-s3cret"));

    setKeepPasswordInKeyring(ws, true);
    saveProject(ws);
    const std::string file = t.dir.read("conf/blog.pmp");
    EXPECT_EQ(value("blog", "lblPASS_Caption"), "---");
    EXPECT_EQ(value("blog", "chkKEYRING_Checked"), "True");
    // Neither the scrambled form nor the readable password may remain. The second search uses only
    // the ASCII tail, which does not depend on how the accented letter is encoded.
    EXPECT_EQ(file.find(form), std::string::npos);
    EXPECT_EQ(file.find("s3cret"), std::string::npos);

    // A new session (the next start, or postmill-cli) finds it in the keyring.
    TestWorkspace next;
    // Sharing the home folder lets the second workspace list the same project file; blog is the
    // only one there, hence index 0 below.
    next.ws.home = ws.home;
    next.ws.keyring = &keyring;
    listProjects(next.ws);
    ASSERT_TRUE(openProject(next.ws, 0));
    EXPECT_EQ(next.ws.settings.edtPASSWORD, test::cp("tajné-s3cret"));
    EXPECT_TRUE(next.ws.settings.chkKEYRING);
    EXPECT_EQ(next.ws.settings.lblPASS, "---");
    // A typed password replaces the kept one at the next save, and the file still holds none.
    setPassword(next.ws, "n3w");
    EXPECT_EQ(next.ws.settings.lblPASS, "---");
    closeTimeSaves(next.ws, false);
    EXPECT_EQ(keyring.find(entryOf("blog")), "n3w");
    EXPECT_EQ(value("blog", "lblPASS_Caption"), "---");

    // Turned off, the scrambled form comes back and the keyring lets go of it.
    ASSERT_TRUE(open("blog"));
    // This workspace last held the first password, so the new one can only have come from opening
    // the project again.
    EXPECT_EQ(ws.settings.edtPASSWORD, "n3w");
    setKeepPasswordInKeyring(ws, false);
    saveProject(ws);
    EXPECT_EQ(unscramblePassword(value("blog", "lblPASS_Caption"), ws.app.scramble), "n3w");
    EXPECT_EQ(value("blog", "chkKEYRING_Checked"), "False");
    EXPECT_EQ(keyring.find(entryOf("blog")), std::nullopt);
}

// The keyring project is opened first so that an option left over from it would show in the
// second, whose file lacks the key.
TEST_F(KeyringSessionTest, aFileWithoutTheKey_behavesAsBefore_alsoAfterAKeyringProject) {
    keyring.store(entryOf("blog"), "kept");
    t.dir.write("conf/blog.pmp", projectText("chkKEYRING_Checked=True\r\nlblPASS_Caption=---\r\n"));
    const std::string form = scramblePassword("plain-pw", ws.app.scramble);
    t.dir.write("conf/plain.pmp", projectText("lblPASS_Caption=" + form + "\r\n"));
    ASSERT_TRUE(open("blog"));
    EXPECT_EQ(ws.settings.edtPASSWORD, "kept");

    ASSERT_TRUE(open("plain"));
    EXPECT_FALSE(ws.settings.chkKEYRING);
    EXPECT_EQ(ws.settings.edtPASSWORD, "plain-pw");
    saveProject(ws);
    EXPECT_EQ(value("plain", "lblPASS_Caption"), form);
    EXPECT_EQ(value("plain", "chkKEYRING_Checked"), "False");
    EXPECT_EQ(keyring.find(entryOf("plain")), std::nullopt);
    // The two entries differ only in the project name, so saving one project must leave the
    // other's entry alone.
    EXPECT_EQ(keyring.find(entryOf("blog")), "kept");
}

TEST_F(KeyringSessionTest, aStoredFormBesideTheOption_isUsedAndMovedToTheKeyringAtTheNextSave) {
    // Written by hand, or by a program that kept the option's key but not its meaning.
    const std::string form = scramblePassword("old-pw", ws.app.scramble);
    t.dir.write("conf/blog.pmp", projectText("chkKEYRING_Checked=True\r\nlblPASS_Caption=" + form + "\r\n"));
    ASSERT_TRUE(open("blog"));
    EXPECT_EQ(ws.settings.edtPASSWORD, "old-pw");
    // The lookup is still reported as having found nothing, even though the file's scrambled form
    // supplied the password.
    EXPECT_EQ(ws.keyringState.missing, "the system keyring holds none for it");
    saveProject(ws);
    EXPECT_EQ(keyring.find(entryOf("blog")), "old-pw");
    EXPECT_EQ(value("blog", "lblPASS_Caption"), "---");
}

TEST_F(KeyringSessionTest, aNewProjectFromTheWizard_keepsItsOwnPasswordInItsFile) {
    // The open project keeps its password in the keyring; the wizard's new one does not inherit that.
    keyring.store(entryOf("blog"), "kept");
    t.dir.write("conf/blog.pmp", projectText("chkKEYRING_Checked=True\r\nlblPASS_Caption=---\r\n"));
    ASSERT_TRUE(open("blog"));
    ProjectWizard wizard(ws);
    wizard.fields.edtNAMEPROJECT = "plain";
    wizard.fields.dirPATHPROJECT = t.dir.file("plain-site");
    // Leaving this page creates the project, before a password has been typed; the password
    // reaches the file once the next page is left.
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    wizard.edtPASSWORDChange("wizard-pw");
    wizard.pageProxy3Leave();
    EXPECT_EQ(value("plain", "chkKEYRING_Checked"), "False");
    EXPECT_EQ(unscramblePassword(value("plain", "lblPASS_Caption"), ws.app.scramble), "wizard-pw");
    EXPECT_EQ(keyring.find(entryOf("plain")), std::nullopt);
    EXPECT_EQ(keyring.find(entryOf("blog")), "kept");
}

}  // namespace
}  // namespace pm
