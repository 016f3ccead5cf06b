/*
 * Runs postmill-cli as a child process against a local FTP server and checks that a project can
 * keep its FTP password in the system keyring. The fixture holds the server and a temporary home,
 * and each test adds the bus address that decides which keyring the command meets. A project comes
 * from new-project or is written by hand, then read-ftp or generate must log in with it. The
 * server's answer shows which password was used, since a wrong one brings a reply starting with
 * 530.
 */
#include "support/ftpserver.h"
#include "support/privatekeyring.h"
#include "support/testsupport.h"

#include "base/fileio.h"
#include "base/inifile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pm {
namespace {

using test::PrivateKeyring;
using test::ProgramResult;
using test::PyFtpServer;
using test::TempDir;

// postmill-cli with a project whose FTP password lives in a system keyring: a private bus and
// keyring daemon started here, or none at all.
class KeyringCliTest : public ::testing::Test {
protected:
    // The server needs these folders first, because newProject() names /www/data/ and /www/conf/
    // as remote paths. The settings file holds just its section header, so no setting of a real
    // user takes part.
    KeyringCliTest() {
        for (const char* f : {"www/data", "www/conf"}) std::filesystem::create_directories(server.file(f));
        home.write("postmill.ini", "[Tform1]\r\n");
    }

    // Puts the program and --home before the given arguments, so {"read-ftp", "Kept"} runs as
    // postmill-cli --home <home> read-ftp Kept. The bus is a parameter because it is the one thing
    // that differs between machines here. PM_RIGHT holds the password the server accepts, and a
    // test picks it by name with --password-env.
    ProgramResult cli(std::vector<std::string> args, const std::string& busEnv) {
        args.insert(args.begin(), {POSTMILL_CLI, "--home", home.path()});
        return test::runProgram(args, {busEnv, "PM_WRONG=wrong", std::string("PM_RIGHT=") + PyFtpServer::kPassword});
    }
    // The password is a parameter so that a test can store a wrong one under the same project
    // name. The first test creates "Kept" twice this way and expects status 0 both times, which is
    // why --force is among the arguments.
    std::vector<std::string> newProject(const std::string& name,
                                        const std::string& password = PyFtpServer::kPassword) const {
        return {"new-project",
                "--name",
                name,
                "--folder",
                home.file(name + "-site"),
                "--ftp-address",
                "127.0.0.1",
                "--port",
                std::to_string(server.port()),
                "--ftp-user",
                PyFtpServer::kUser,
                "--ftp-password",
                password,
                "--remote-main",
                "/www/",
                "--remote-data",
                "/www/data/",
                "--remote-conf",
                "/www/conf/",
                "--remote-img",
                "/www/",
                "--keyring",
                "--force"};
    }
    // Loads the project file from disk at each call, so it sees what the last command saved and
    // not an older copy.
    std::string value(const std::string& project, std::string_view key) const {
        return IniFile::load(home.file("conf/" + project + ".pmp")).readString("Tform1", key);
    }
    // No file of the home and nothing printed holds the clear password.
    void expectPasswordNowhere(const ProgramResult& r) const {
        test::expectNowhere(PyFtpServer::kPassword, r.out, r.err, home.path());
    }

    // GoogleTest builds a new fixture for each test, so the projects and uploads of one test do
    // not reach the next.
    PyFtpServer server;
    TempDir home;
};

TEST_F(KeyringCliTest, theKeyringHoldsThePassword_theCommandsFindIt_andPasswordEnvWins) {
    // The daemon must outlive the commands below, since they reach it through the address in its
    // environment string. A machine that cannot start one skips the test instead of failing it.
    const PrivateKeyring keyring;
    if (!keyring.started()) GTEST_SKIP() << "no private keyring daemon: " << keyring.skipReason();
    const std::string bus = keyring.environment();

    const ProgramResult made = cli(newProject("Kept"), bus);
    ASSERT_EQ(made.status, 0) << made.err;
    // The project file records that the keyring is in use and has "---" where the password would
    // stand.
    EXPECT_EQ(value("Kept", "chkKEYRING_Checked"), "True");
    EXPECT_EQ(value("Kept", "lblPASS_Caption"), "---");
    expectPasswordNowhere(made);

    // This post exists on the server alone, so finding it in the listing proves that the login
    // worked. The command gets no password option and the project file has just "---", so the
    // password came from the keyring.
    server.write("www/data/1052352000.txt", "Second\t\t\t\t\nfrom the server\n");
    const ProgramResult listed = cli({"read-ftp", "Kept"}, bus);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("data:\n  1052352000.txt\n"), std::string::npos) << listed.out;
    expectPasswordNowhere(listed);

    // The environment's password is used over the keyring's and never replaces it there, also
    // not by the project save that ends a send.
    ASSERT_EQ(cli(newProject("Kept", "wrong"), bus).status, 0);
    // The second new-project has put "wrong" in the keyring, so the server must refuse this login.
    // Comparing rfind(text, 0) with 0 tests that the message starts with the text.
    const ProgramResult refused = cli({"read-ftp", "Kept"}, bus);
    EXPECT_EQ(refused.err.rfind("530 ", 0), 0u) << refused.err;
    const ProgramResult sent = cli({"generate", "Kept", "--all", "--send", "--password-env", "PM_RIGHT"}, bus);
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_TRUE(server.exists("www/index.html"));
    // A 530 again after the successful send shows that the keyring still holds "wrong". Had the
    // send saved the password from PM_RIGHT, this login would work.
    EXPECT_EQ(cli({"read-ftp", "Kept"}, bus).err.rfind("530 ", 0), 0u);
    expectPasswordNowhere(sent);
}

TEST_F(KeyringCliTest, withoutAKeyring_theCommandNamesPasswordEnv_andNewProjectRefusesTheOption) {
    const PrivateKeyring busOnly(PrivateKeyring::With::BusOnly);
    if (!busOnly.started()) GTEST_SKIP() << "no private bus: " << busOnly.skipReason();
    // The project is written by hand because new-project --keyring cannot succeed without a
    // keyring. The last two keys are the state that the first test finds after a password was
    // kept.
    home.write("conf/Kept.pmp",
               "[Tform1]\r\nedtFTPADDRESS_Text=127.0.0.1\r\nedtPORT_Text=" + std::to_string(server.port()) +
                   "\r\nedtUSER_Text=" + PyFtpServer::kUser +
                   "\r\nrDATAPATH_Text=/www/data/\r\nrCONFPATH_Text=/www/conf/\r\npathIMG_Text=" + home.file("img") +
                   "\r\nchkKEYRING_Checked=True\r\nlblPASS_Caption=---\r\n");
    // The first address names a socket that nothing creates, so connecting fails. The second
    // reaches a running bus on which no program offers org.freedesktop.secrets. Each reason is the
    // part of the message that tells the two cases apart.
    const struct {
        const char* name;
        std::string bus;
        const char* reason;
    } machines[] = {
        {"no session bus", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.file("no-bus"), "no Secret Service answers"},
        {"a bus without a keyring daemon", busOnly.environment(), "org.freedesktop.secrets"},
    };
    for (const auto& m : machines) {
        SCOPED_TRACE(m.name);
        const ProgramResult r = cli({"read-ftp", "Kept"}, m.bus);
        EXPECT_EQ(r.status, 1);
        // The expected text spells out the user as tester, so it depends on PyFtpServer::kUser
        // having that value.
        EXPECT_EQ(r.err.rfind("The FTP password of tester@127.0.0.1:" + std::to_string(server.port()) +
                                  " (project Kept) is kept in the system keyring, but no Secret Service answers",
                              0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find(m.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Give it with --password-env VAR."), std::string::npos) << r.err;
        // Nothing is lost: the password given another way works.
        EXPECT_EQ(cli({"read-ftp", "Kept", "--password-env", "PM_RIGHT"}, m.bus).status, 0);

        const ProgramResult made = cli(newProject("Other"), m.bus);
        EXPECT_EQ(made.status, 1);
        EXPECT_EQ(made.err.rfind("--keyring: the password cannot be kept in the system keyring: no Secret Service", 0),
                  0u)
            << made.err;
        // A refused new-project must leave no project file behind, which also lets the second
        // machine start from the same state as the first.
        EXPECT_FALSE(home.exists("conf/Other.pmp"));
        expectPasswordNowhere(made);
    }
}

}  // namespace
}  // namespace pm
