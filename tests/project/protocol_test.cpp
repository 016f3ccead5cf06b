/*
 * Pins down how a project's transfer protocol drives its other settings: the name used on the
 * command line, the port and which fields apply. The plain functions are checked first, mostly
 * with tables. The same port rule is then followed through the settings page and the wizard, whose
 * result is read back from the project file it wrote.
 */
#include "project/protocol.h"

#include "support/testsupport.h"

#include "project/projectworkspace.h"
#include "project/settingedits.h"
#include "project/wizard.h"

#include "base/inifile.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

TEST(Protocol, namesOfTheCommandLineGoBothWays) {
    for (const int p : {kProtocolFtp, kProtocolFtps, kProtocolSftp}) EXPECT_EQ(protocolOfName(protocolName(p)), p);
    EXPECT_EQ(protocolName(kProtocolSftp), "sftp");
    // Names are matched exactly, including case: "SFTP" gives no protocol, and neither does the
    // empty name.
    for (const char* unknown : {"", "scp", "SFTP", "ftpes"}) EXPECT_EQ(protocolOfName(unknown), std::nullopt);
    // A number outside the known protocols still gets a name, so this direction has no failure
    // result.
    EXPECT_EQ(protocolName(7), "ftp");
}

// The one port rule behind the FTP page, the wizard's page and new-project.
TEST(Protocol, aPortLeftAtTheOtherProtocolsUsualOneFollowsTheProtocol) {
    struct Row {
        const char* port;
        int protocol;
        const char* expected;
    };
    // The port is compared as text. "21" with SFTP becomes "22", while " 21" has a leading space,
    // equals no usual port and is kept, as is an empty field.
    for (const Row& r :
         {Row{"21", kProtocolSftp, "22"}, Row{"22", kProtocolFtp, "21"}, Row{"22", kProtocolFtps, "21"},
          Row{"21", kProtocolFtps, "21"},                                      // FTP to FTPS: the same port
          Row{"22", kProtocolSftp, "22"}, Row{"2121", kProtocolSftp, "2121"},  // a chosen port stays
          Row{"2222", kProtocolFtp, "2222"}, Row{"", kProtocolSftp, ""}, Row{" 21", kProtocolSftp, " 21"}}) {
        EXPECT_EQ(portForProtocol(r.port, r.protocol), r.expected) << '"' << r.port << "\" " << r.protocol;
    }
}

TEST(Protocol, onlyTheFieldsOfTheChosenProtocolApply) {
    struct Row {
        const char* control;
        bool ftp, ftps, sftp;
    };
    for (const Row& r : {Row{"edtSSHKEY", false, false, true}, Row{"edtKNOWNHOSTS", false, false, true},
                         Row{"edtCAFILE", false, true, false}, Row{"edtFIREWALL", true, true, false},
                         Row{"chkPROXY", true, true, false}, Row{"chkPASSIVE", true, true, false},
                         Row{"edtPORT", true, true, true}, Row{"edtUSER", true, true, true}}) {
        EXPECT_EQ(appliesToProtocol(r.control, kProtocolFtp), r.ftp) << r.control;
        EXPECT_EQ(appliesToProtocol(r.control, kProtocolFtps), r.ftps) << r.control;
        EXPECT_EQ(appliesToProtocol(r.control, kProtocolSftp), r.sftp) << r.control;
    }
}

TEST(Protocol, theFtpPageReportsThePortOnlyWhenItFollowed) {
    test::TestWorkspaceOf<ProjectWorkspace> t;
    ProjectSettings& s = t.ws.settings;
    // The port starts at the usual one for FTP, so this choice moves it to 22 and returns edtPORT
    // as a field changed besides the edited one.
    s.rgPROTOCOL = kProtocolSftp;
    EXPECT_EQ(applySettingEdit(t.ws, "rgPROTOCOL"), std::vector<std::string_view>{"edtPORT"});
    EXPECT_EQ(s.edtPORT, "22");
    // 2200 is no protocol's usual port, so the switch back changes nothing and the returned list
    // is empty.
    s.edtPORT = "2200";
    s.rgPROTOCOL = kProtocolFtp;
    EXPECT_TRUE(applySettingEdit(t.ws, "rgPROTOCOL").empty());
    EXPECT_EQ(s.edtPORT, "2200");
}

// What the wizard's "ftp" page records for an SFTP host, and that the protocol's port follows
// the choice both ways.
TEST(Protocol, theWizardRecordsTheChosenProtocolWithItsFiles) {
    test::TestWorkspaceOf<ProjectWorkspace> t;
    ProjectWizard wizard(t.ws);
    wizard.fields.dirPATHPROJECT = t.dir.file("blog");
    // Leaving this page creates the project, and the file read at the end depends on it, so a
    // failure here ends the test.
    ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
    wizard.pageProxy3Enter();
    wizard.rgPROTOCOLChange(kProtocolSftp);
    EXPECT_EQ(wizard.fields.edtPORT, "22");
    wizard.rgPROTOCOLChange(kProtocolFtps);
    EXPECT_EQ(wizard.fields.edtPORT, "21");
    // The last choice decides what is recorded; the FTPS choice in between must not leave
    // chkFTPTLS ticked in the file.
    wizard.rgPROTOCOLChange(kProtocolSftp);
    wizard.fields.edtSSHKEY = t.dir.file("id_ed25519");
    wizard.fields.edtKNOWNHOSTS = t.dir.file("hosts");
    wizard.pageProxy3Leave();

    const IniFile ini = IniFile::load(wizard.projectFile());
    EXPECT_EQ(ini.readRaw("Tform1", "rgPROTOCOL_ItemIndex"), "2");
    EXPECT_EQ(ini.readRaw("Tform1", "chkFTPTLS_Checked"), "False");
    EXPECT_EQ(ini.readRaw("Tform1", "edtPORT_Text"), "22");
    EXPECT_EQ(ini.readRaw("Tform1", "edtSSHKEY_Text"), t.dir.file("id_ed25519"));
    EXPECT_EQ(ini.readRaw("Tform1", "edtKNOWNHOSTS_Text"), t.dir.file("hosts"));
    // As the project opens it.
    ProjectSettings opened;
    readProjectSettings(ini, opened);
    EXPECT_EQ(opened.rgPROTOCOL, kProtocolSftp);
    EXPECT_EQ(opened.edtSSHKEY, t.dir.file("id_ed25519"));
}

}  // namespace
}  // namespace pm
