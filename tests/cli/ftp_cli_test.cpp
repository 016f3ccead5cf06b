/*
 * Tests the postmill-cli commands that talk to a server, against real FTP and SSH servers started
 * for the test. The program is started directly with its own environment and standard input, then
 * waited for with a time limit; the two steps are separate so that a test can interrupt a running
 * command. The FTP fixture pairs a temporary home holding one project with a server whose folders
 * match the project's remote paths. A third folder takes the program's input and output, so the
 * home can be searched for the password or compared byte for byte. Tests check both sides, since
 * what a command leaves locally depends on whether its transfer succeeded.
 */
#include "support/ftpserver.h"
#include "support/sshserver.h"
#include "support/testsupport.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace pm {
namespace {

using test::PyFtpServer;
using test::TempDir;

// The status stays -1 when the program did not start, ran out of time or was ended by a signal, so
// it cannot be confused with an exit code.
struct Result {
    int status = -1;
    std::string out, err;
};

// A pid of -1 means that nothing was started. Runs sharing a folder also share these output paths,
// and the next start truncates them, so one run must be collected before another begins.
struct Spawned {
    pid_t pid = -1;
    std::string outPath, errPath;
};

// Starts postmill-cli with extra environment entries and the given standard input.
Spawned spawnCli(const std::vector<std::string>& args, const std::vector<std::string>& env, const TempDir& dir,
                 const std::string& input = {}) {
    // The strings own the bytes that cargv points into. The list must be complete before any
    // pointer is taken, because growing it could move the strings.
    std::vector<std::string> argv = {POSTMILL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // The caller's entries come before the inherited ones. If a name occurs twice, as HOME does in
    // the SFTP test, a lookup that stops at the first match finds the caller's value.
    std::vector<std::string> envStrings(env);
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char*> cenv;
    for (auto& e : envStrings) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    // Without input this is an empty file, so a program that reads standard input meets its end at
    // once and does not wait for a terminal.
    const std::string inPath = dir.write("cli.in", input);
    Spawned s{-1, dir.file("cli.out"), dir.file("cli.err")};
    // These actions run in the child only; the descriptors of the test program itself stay as they
    // are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, s.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, s.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The error comes back as the return value, not in errno. The program path is used as given,
    // with no search through PATH.
    const int rc = posix_spawn(&s.pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // A fatal assertion needs a function that returns void, so this one records the failure
        // and carries on. The pid is reset because its value is unspecified after a failed spawn.
        ADD_FAILURE() << "cannot start " << argv[0];
        s.pid = -1;
    }
    return s;
}

// Waits for a started postmill-cli; a run that does not end within a minute is killed and fails
// the test.
Result waitCli(const Spawned& s) {
    Result r;
    // This must come before the calls below, where -1 has another meaning: waitpid would wait for
    // any child, and kill would signal every process it may reach.
    if (s.pid < 0) return r;
    // The steady clock keeps the limit right even if the system time is changed during the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG the call returns 0 as long as the child is running, which leaves room to check
    // the deadline between polls.
    while (::waitpid(s.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(s.pid, SIGKILL);
            ::waitpid(s.pid, &status, 0);
            // The blocking wait just before this collects the killed child so that no zombie
            // remains. The result goes back with status -1 and no output.
            ADD_FAILURE() << "postmill-cli did not finish";
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A program ended by a signal gives -1 here. The Ctrl+C test relies on that to tell a handled
    // interrupt, which exits with 1, from a plain death by SIGINT.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The files are read only once the child has ended, so the output is complete.
    tryReadFile(s.outPath, r.out);
    tryReadFile(s.errPath, r.err);
    return r;
}

Result runCli(const std::vector<std::string>& args, const std::vector<std::string>& env, const TempDir& dir,
              const std::string& input = {}) {
    return waitCli(spawnCli(args, env, dir, input));
}

// Gives each test its own FTP server and a project, Blog, that points at it. The project stores no
// password, so a command that logs in has to be given one. The server is a member and already
// listening when the constructor body runs, which lets the project text include its port.
class FtpCliTest : public ::testing::Test {
protected:
    // dataBytesPerSecond above 0: the server's data connections trickle at about that rate.
    explicit FtpCliTest(int dataBytesPerSecond = 0) : server(PyFtpServer::Listing::Plain, dataBytesPerSecond) {
        const std::string site = home.file("site");
        for (const char* f : {"site/conf", "site/data", "site/img", "site/comments"}) {
            std::filesystem::create_directories(home.file(f));
        }
        // The comments folder lies beside www, not below it, matching the remote comments path set
        // further down.
        for (const char* f : {"www/data", "www/conf", "www/img", "comments"}) {
            std::filesystem::create_directories(server.file(f));
        }
        home.write("postmill.ini", "[Tform1]\r\n");
        // Writes a template and returns its full path, so one call both creates the file and
        // supplies the value of its key.
        const auto conf = [&](const std::string& name, const std::string& text) {
            return home.write("site/conf/" + name, text);
        };
        std::string p = "[Tform1]\r\n";
        // Each call adds one line to the section that is open at that moment. All keys must
        // therefore be added before the changed-items section is appended, or they would end up in
        // it.
        const auto key = [&](const std::string& k, const std::string& v) { p += k + "=" + v + "\r\n"; };
        key("pathMAIN_Text", site);
        key("pathCONF_Text", site + "/conf");
        key("pathDATA_Text", site + "/data");
        key("pathIMG_Text", site + "/img");
        key("fileTEMPLATE_Text", conf("template.html",
                                      "<!-- %CONTENT_START% -->\r\n<h3><!-- %TITLE% --></h3>\r\n"
                                      "<!-- %CONTENT% -->\r\n<!-- %CONTENT_END% -->\r\n"));
        key("archiveTEMPLATE_Text", conf("archtemp.html",
                                         "<!-- %CONTENT_START% -->\r\n<h2><!-- %TITLE% "
                                         "--></h2>\r\n<!-- %CONTENT_END% -->\r\n"));
        key("categoryTEMPLATE_Text", conf("categtemp.html",
                                          "<!-- %CONTENT_START% -->\r\n<h2><!-- %TITLE% "
                                          "--></h2>\r\n<!-- %CONTENT_END% -->\r\n"));
        key("allarchiveTEMPLATE_Text", conf("allarch.html", "<!-- %ALL_ARCHIVES% -->"));
        key("postsTEMPLATE_Text", conf("posts.html", "<!-- %CONTENT% -->\r\n"));
        key("edtRSSTEMPLATE_Text", conf("template.rss", "<rss><!-- %ITEMS% --></rss>\r\n"));
        key("edtATOMTEMPLATE_Text", conf("template.atom", "<feed><!-- %ATOM_ITEMS% --></feed>\r\n"));
        key("edtTXTTEMPLATE_Text", conf("template.txt", "<!-- %CONTENT% -->\r\n"));
        // The fixture never creates none.dat, so this key and the next name a file that does not
        // exist.
        key("fileDATUM_Text", home.file("none.dat"));
        key("fileincludes_Text", home.file("none.dat"));
        key("chkSEO_Checked", "False");
        key("edtLENGHTPOST_Text", "200");
        key("edtFTPADDRESS_Text", "127.0.0.1");
        key("edtPORT_Text", std::to_string(server.port()));
        key("edtUSER_Text", PyFtpServer::kUser);
        key("lblPASS_Caption", "---");
        // Remote paths start at the server's root folder: /www/ here is the folder that
        // server.file("www") names on disk.
        key("rPATHMAIN_Text", "/www/");
        key("rDATAPATH_Text", "/www/data/");
        key("rCONFPATH_Text", "/www/conf/");
        key("rIMGPATH_Text", "/www/img/");
        key("edtCOMMENTS_Text", "/comments/");
        key("dirLOCALCOMMENTS_Text", site + "/comments");
        // A change key left from an earlier run, kept on opening.
        p += "[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n";
        home.write("conf/Blog.pmp", p);
        // The only local post. Its number is a time on 3 April 2003, in the month of the change
        // key above.
        home.write("site/data/1049328060.txt", "Hello\t\t\t\t\r\nfirst post\r\n");
    }

    // The home option goes in front of the command. The password travels in the child's
    // environment, so the arguments need only name the variable. Returning without waiting is what
    // allows a test to send a signal to the running command.
    Spawned startCli(std::vector<std::string> args, const std::string& password = PyFtpServer::kPassword,
                     const std::string& input = {}) {
        args.insert(args.begin(), {"--home", home.path()});
        return spawnCli(args, {"PM_FTP_PASSWORD=" + password}, scratch, input);
    }
    Result cli(std::vector<std::string> args, const std::string& password = PyFtpServer::kPassword,
               const std::string& input = {}) {
        return waitCli(startCli(std::move(args), password, input));
    }

    // No file of the home and nothing printed holds the clear password.
    void expectPasswordNowhere(const Result& r) {
        // The scratch folder is left out of the search on purpose: when a password is given on
        // standard input, cli.in there holds it in clear.
        test::expectNowhere(PyFtpServer::kPassword, r.out, r.err, home.path());
    }

    PyFtpServer server;
    TempDir home;
    // Kept apart from the home because each run writes cli.in, cli.out and cli.err, which would
    // otherwise show up when the home is compared before and after.
    TempDir scratch;
};

// One long round trip in which each step builds on the last: the send fills the server, a post is
// then added there, the download brings it home, and the comments command takes its title from the
// downloaded copy.
TEST_F(FtpCliTest, generateAndSendThenReadDownloadAndComments) {
    const Result sent = cli({"generate", "Blog", "--all", "--send", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(sent.out.find("Connected\nStarting transfer of "), std::string::npos) << sent.out;
    EXPECT_NE(sent.out.find("Starting transfer of index.html\nTransfer OK\n"), std::string::npos);
    EXPECT_NE(sent.out.find("Disconnected\n"), std::string::npos);
    // The local file has CRLF line ends and the server's copy has LF, so the upload converted
    // them. "[Tform1]" is 8 characters, so the ninth would be a carriage return if it had not.
    EXPECT_EQ(server.read("www/conf/Blog.pmp").substr(0, 9), "[Tform1]\n");
    // The send works from a copy of the project file in the site's conf folder and removes it on
    // success. After a failed send the copy stays, as the next test checks.
    EXPECT_FALSE(home.exists("site/conf/Blog.pmp"));
    // A successful send leaves no change keys in the project file.
    EXPECT_EQ(home.read("conf/Blog.pmp").find("lstCHANGED"), std::string::npos);
    expectPasswordNowhere(sent);

    server.write("www/data/1052352000.txt", "Second\t\t\t\t\nfrom the server\n");
    const Result listed = cli({"read-ftp", "Blog", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The match runs straight from data: to conf:, so this is the only post on the server. The
    // send did not upload 1049328060.txt, and that is why --delete-local removes it in the next
    // step.
    EXPECT_NE(listed.out.find("data:\n  1052352000.txt\nconf:\n  Blog.pmp\n"), std::string::npos) << listed.out;

    const Result data = cli({"download-data", "Blog", "--delete-local", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(data.status, 0) << data.err;
    // The download turns the server's LF line ends into CRLF.
    EXPECT_EQ(home.read("site/data/1052352000.txt"), "Second\t\t\t\t\r\nfrom the server\r\n");
    EXPECT_FALSE(home.exists("site/data/1049328060.txt"));
    EXPECT_NE(data.out.find("Deleting file 1049328060.txt...\n"), std::string::npos) << data.out;

    // The part after the dot is the post's number, which ties this comment file to 1052352000.txt.
    server.write("comments/1.1052352000", "Nice.\n");
    const Result comments = cli({"comments", "Blog", "--post", "1052352000.txt", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(comments.status, 0) << comments.err;
    EXPECT_NE(comments.out.find("Second [1 komentářů]\nNice.\n----------------\n"), std::string::npos) << comments.out;
    EXPECT_EQ(home.read("site/comments/1.1052352000"), "Nice.\r\n");
    expectPasswordNowhere(comments);
}

TEST_F(FtpCliTest, failuresExitWithTheMessage) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string password;
        int status;
        std::string errStart;
    };
    // Status 1 marks a command that was understood but failed; status 2 marks a bad combination of
    // options, with a message that starts with the program's name. Only the start of each message
    // is compared, and 530 is the FTP reply code for a refused login.
    const std::vector<Row> rows = {
        {"refused login", {"read-ftp", "Blog", "--password-env", "PM_FTP_PASSWORD"}, "wrong", 1, "530 "},
        {"no such variable",
         {"read-ftp", "Blog", "--password-env", "PM_NOT_SET"},
         "",
         1,
         "The environment variable PM_NOT_SET is not set."},
        // As a project file restored from the server has it.
        {"no stored password",
         {"read-ftp", "Blog"},
         "",
         1,
         "Please setup FTP parameters: no FTP password is stored for project Blog. Give it with --password-env VAR"},
        {"no stored password for the send",
         {"generate", "Blog", "--all", "--send"},
         "",
         1,
         "Please setup FTP parameters: no FTP password is stored for project Blog."},
        {"both answers", {"download-data", "Blog", "--unzip", "--keep-zip"}, "", 2, "postmill-cli: give at most one"},
        {"comments need a choice", {"comments", "Blog"}, "", 2, "postmill-cli: give exactly one"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Result r = cli(row.args, row.password);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err.rfind(row.errStart, 0), 0u) << r.err;
    }
    // The failed send keeps the change keys for the next one.
    const Result sent = cli({"generate", "Blog", "--changed", "--send", "--password-env", "PM_FTP_PASSWORD"}, "wrong");
    EXPECT_EQ(sent.status, 1);
    // The key is exactly the one from the fixture, so the generated pages can still be sent by a
    // later --changed run.
    EXPECT_NE(home.read("conf/Blog.pmp").find("[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04"),
              std::string::npos);
    // The copy made for sending is still there after the failure, in contrast to a successful
    // send.
    EXPECT_TRUE(home.exists("site/conf/Blog.pmp"));
}

// Regression: names the server lists and readers' comments were printed as they came, so a
// terminal escape sequence in them reached the terminal.
TEST_F(FtpCliTest, textFromTheServerReachesTheTerminalEscaped) {
    // ESC ]2; up to BEL sets the window title on common terminals, and ESC [2J in the comment
    // below clears the screen. One arrives as a file name and the other as file content, so both
    // paths to the output are covered.
    server.write("www/data/evil\x1b]2;owned\x07.txt", "");
    server.write("comments/1.1049328060", "Nice\x1b[2J post\n");
    const Result listed = cli({"read-ftp", "Blog", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The control bytes are expected as visible text, a backslash, x and two upper-case hex
    // digits, while the printable characters around them stay unchanged.
    EXPECT_NE(listed.out.find("  evil\\x1B]2;owned\\x07.txt\n"), std::string::npos) << listed.out;
    const Result comments = cli({"comments", "Blog", "--post", "1049328060.txt", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(comments.status, 0) << comments.err;
    EXPECT_NE(comments.out.find("Nice\\x1B[2J post\n"), std::string::npos) << comments.out;
    // The checks above look at one line each; this one makes sure that no raw escape byte is left
    // anywhere in the output.
    for (const Result* r : {&listed, &comments}) EXPECT_EQ(r->out.find('\x1b'), std::string::npos) << r->out;
}

// The password need not be on the command line, where the process list shows it: it may come from
// the environment or from standard input, and is stored as the window stores a typed one.
TEST_F(FtpCliTest, newProjectTakesThePasswordFromTheEnvironmentOrStandardInput) {
    struct Row {
        const char* name;
        std::vector<std::string> passwordArgs;
        std::string input;
    };
    // The input ends in CRLF like a typed or piped line. The login further down works only if that
    // line end is not stored as part of the password.
    const std::vector<Row> rows = {
        {"Env", {"--ftp-password-env", "PM_FTP_PASSWORD"}, ""},
        {"Stdin", {"--ftp-password", "-"}, std::string(PyFtpServer::kPassword) + "\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row creates a project under its own name, so the second does not collide with the
        // first. The remote data and conf paths are given because read-ftp lists both folders.
        std::vector<std::string> args = {"new-project",
                                         "--name",
                                         row.name,
                                         "--folder",
                                         home.file(row.name),
                                         "--ftp-address",
                                         "127.0.0.1",
                                         "--port",
                                         std::to_string(server.port()),
                                         "--ftp-user",
                                         PyFtpServer::kUser,
                                         "--remote-data",
                                         "/www/data/",
                                         "--remote-conf",
                                         "/www/conf/"};
        args.insert(args.end(), row.passwordArgs.begin(), row.passwordArgs.end());
        const Result created = cli(args, PyFtpServer::kPassword, row.input);
        ASSERT_EQ(created.status, 0) << created.err;
        const Result listed = cli({"read-ftp", row.name});  // the stored form logs in
        EXPECT_EQ(listed.status, 0) << listed.err;
        // The search covers the whole home after both commands, including the new project file, so
        // the stored form must differ from the clear text.
        expectPasswordNowhere(created);
    }

    struct Failure {
        const char* name;
        std::vector<std::string> passwordArgs;
        int status;
        std::string errStart;
    };
    for (const Failure& f : {Failure{"both",
                                     {"--ftp-password", "x", "--ftp-password-env", "PM_FTP_PASSWORD"},
                                     2,
                                     "postmill-cli: give at most one of --ftp-password and --ftp-password-env"},
                             Failure{"no such variable",
                                     {"--ftp-password-env", "PM_NOT_SET"},
                                     1,
                                     "The environment variable PM_NOT_SET is not set."},
                             Failure{"empty input", {"--ftp-password", "-"}, 1, "No password on standard input."}}) {
        // The last case passes no input, so the program reads an empty file and has to report that
        // instead of storing an empty password.
        SCOPED_TRACE(f.name);
        std::vector<std::string> args = {"new-project", "--name", "Failed", "--folder", home.file("failed")};
        args.insert(args.end(), f.passwordArgs.begin(), f.passwordArgs.end());
        const Result r = cli(args);
        EXPECT_EQ(r.status, f.status);
        EXPECT_EQ(r.err.rfind(f.errStart, 0), 0u) << r.err;
        // A rejected password source must be noticed before the project file is written, so that
        // no half-made project stays behind.
        EXPECT_FALSE(home.exists("conf/Failed.pmp"));
    }
}

// A project for an SFTP-only host made without the window, logging in with a key; the host key
// is trusted only once the user gives its fingerprint, and is remembered from then on.
TEST(SftpCli, newProjectForAnSftpHostAndTheHostKeyGivenOnce) {
    test::OpenSshServer server;
    // Skipping must come before the server is used. Where it cannot be started the test is
    // reported as skipped, with the reason, and not as failed.
    if (!server.started()) GTEST_SKIP() << server.skipReason();
    server.makeFolder("www/data");
    server.makeFolder("www/conf");
    server.write("www/data/1049328060.txt", "Hello\t\t\t\t\nfrom the server\n");
    TempDir home;
    TempDir scratch;
    home.write("postmill.ini", "[Tform1]\r\n");
    // HOME is set to the temporary home so that a lookup through it does not reach the files of
    // the account running the tests. No password is passed at all; the login rests on the key.
    const auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return runCli(args, {"HOME=" + home.path()}, scratch);
    };
    const std::string knownHosts = home.file("blog_known_hosts");
    const Result created = cli({"new-project",
                                "--name",
                                "Blog",
                                "--folder",
                                home.file("blog"),
                                "--protocol",
                                "sftp",
                                "--ftp-address",
                                "127.0.0.1",
                                "--port",
                                std::to_string(server.port()),
                                "--ftp-user",
                                test::OpenSshServer::kUser,
                                "--ssh-key",
                                server.clientKey(),
                                "--known-hosts",
                                knownHosts,
                                "--remote-data",
                                "/www/data/",
                                "--remote-conf",
                                "/www/conf/"});
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_NE(created.out.find("sftp postmill-sftp@127.0.0.1:" + std::to_string(server.port()) + ", 4 connections\n"),
              std::string::npos)
        << created.out;
    const std::string project = home.read("conf/Blog.pmp");
    // Each line is matched together with its line end, so a longer value, such as 40 connections
    // in place of 4, would not pass.
    for (const std::string& line : std::vector<std::string>{
             "rgPROTOCOL_ItemIndex=2\r\n", "edtCONNECTIONS_Text=4\r\n", "edtSSHKEY_Text=" + server.clientKey() + "\r\n",
             "edtKNOWNHOSTS_Text=" + knownHosts + "\r\n", "chkFTPTLS_Checked=False\r\n"}) {
        EXPECT_NE(project.find(line), std::string::npos) << line << project;
    }

    // The first contact fails, but the message contains the complete option with the fingerprint,
    // ready for the user to compare and repeat.
    const Result unknown = cli({"read-ftp", "Blog"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("--accept-host-key " + server.fingerprint()), std::string::npos) << unknown.err;
    // A refused key must not be written down, or the next run would accept it without asking.
    EXPECT_FALSE(home.exists("blog_known_hosts"));
    const Result wrong = cli({"read-ftp", "Blog", "--accept-host-key", "SHA256:not-this-one"});
    EXPECT_EQ(wrong.status, 1);

    const Result accepted = cli({"read-ftp", "Blog", "--accept-host-key", server.fingerprint()});
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_NE(accepted.out.find("data:\n  1049328060.txt\n"), std::string::npos) << accepted.out;
    // Comparing the whole file shows that it holds just this one line, so the two refused attempts
    // added nothing.
    EXPECT_EQ(home.read("blog_known_hosts"), server.knownHostsLine() + "\n");
    // No fingerprint is given this time; the run succeeds because the key is now in the known
    // hosts file.
    const Result again = cli({"download-data", "Blog"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The line ends are still LF, unlike in the FTP download above, where they became CRLF: over
    // SFTP this post arrives byte for byte.
    EXPECT_EQ(home.read("blog/data/1049328060.txt"), "Hello\t\t\t\t\nfrom the server\n");

    // SFTP's own port unless one is given; the options are checked before anything is made.
    const Result defaults =
        cli({"new-project", "--name", "Other", "--folder", home.file("other"), "--protocol", "sftp"});
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_NE(defaults.out.find("sftp @:22, 4 connections\n"), std::string::npos) << defaults.out;
    // The first element spells out its type, which fixes the type of the braced pairs after it.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--protocol", "scp"},
                                                {"--connections", "0"},
                                                {"--connections", "x"},
                                                {"--ssh-key", "k"}}) {
        std::vector<std::string> args = {"new-project", "--name", "Bad", "--folder", home.file("bad")};
        args.insert(args.end(), bad.begin(), bad.end());
        const Result r = cli(args);
        EXPECT_EQ(r.status, 2) << bad[0] << " " << bad[1] << r.err;
        // Status 2 alone would not show that the check came early enough; the absent project file
        // does.
        EXPECT_FALSE(home.exists("conf/Bad.pmp"));
    }
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    // Keys are full paths, so two snapshots are equal only if the same files hold the same bytes.
    // Folders are not recorded, and a file that cannot be read is left out.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        std::string bytes;
        if (e.is_regular_file() && tryReadFile(e.path().string(), bytes)) files[e.path().string()] = bytes;
    }
    return files;
}

TEST_F(FtpCliTest, syncShowsWhatItWouldDoThenDoesItAndDeletesWithinItsLimit) {
    ASSERT_EQ(cli({"generate", "Blog", "--all", "--no-run"}).status, 0);
    // Taken after the pages are generated, so that any difference found later comes from the dry
    // run alone.
    const auto homeBefore = snapshot(home.path());
    const auto serverBefore = snapshot(server.root());
    const Result dry = cli({"sync", "Blog", "--dry-run", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    // Nothing has been synchronised yet, so there is no manifest to compare with and the listed
    // sizes are used instead.
    EXPECT_NE(dry.out.find("The server has no manifest: compared with the sizes the server lists.\n"),
              std::string::npos)
        << dry.out;
    const std::size_t index = dry.out.find(" /www/index.html\n");
    ASSERT_NE(index, std::string::npos) << dry.out;
    // Goes back from the path to the start of its line and takes 11 characters, the length of
    // "upload new " with its final space. The text between that and the path is left open.
    EXPECT_EQ(dry.out.substr(dry.out.rfind('\n', index) + 1, 11), "upload new ") << dry.out;
    EXPECT_NE(dry.out.find("\nUploads: 7 ("), std::string::npos) << dry.out;
    EXPECT_EQ(snapshot(home.path()), homeBefore);
    EXPECT_EQ(snapshot(server.root()), serverBefore);

    const Result synced = cli({"sync", "Blog", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(synced.status, 0) << synced.err;
    EXPECT_NE(synced.out.find("Synchronised: "), std::string::npos) << synced.out;
    EXPECT_TRUE(server.exists("www/index.html"));
    // As after a send, the change keys are gone from the project file.
    EXPECT_EQ(home.read("conf/Blog.pmp").find("lstCHANGED"), std::string::npos);
    expectPasswordNowhere(synced);

    // The two pages were uploaded by the sync above, so removing them locally leaves two files on
    // the server with no local counterpart.
    std::filesystem::remove(home.file("site/text.html"));
    std::filesystem::remove(home.file("site/rss.xml"));
    const Result stopped = cli({"sync", "Blog", "--delete", "--max-deletes", "1", "--password-env", "PM_FTP_PASSWORD"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err,
              "The sync would delete 2 remote files, more than the limit of 1: nothing was uploaded or deleted. Give "
              "--max-deletes 2 to allow them.\n");
    // Two deletions against a limit of 1 stop the whole sync. The limit is checked before the
    // first deletion, not after it is used up.
    EXPECT_TRUE(server.exists("www/text.html"));
    // With no --max-deletes given, the built-in limit lets these two deletions through.
    const Result deleted = cli({"sync", "Blog", "--delete", "--password-env", "PM_FTP_PASSWORD"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_FALSE(server.exists("www/text.html"));
    EXPECT_FALSE(server.exists("www/rss.xml"));

    // One limit is not a number; the other is a number but comes without --delete, which it
    // depends on. Both are wrong usage.
    for (const auto& args : {std::vector<std::string>{"sync", "Blog", "--delete", "--max-deletes", "many"},
                             std::vector<std::string>{"sync", "Blog", "--max-deletes", "3"}}) {
        EXPECT_EQ(cli(args).status, 2) << args.back();
    }
}

// The send's dry run needs no password when it lists nothing, sends nothing and leaves the change
// keys in the project file for the real send.
TEST_F(FtpCliTest, generateSendDryRunListsTheQueueAndSendsNothing) {
    const std::string projectBefore = home.read("conf/Blog.pmp");
    const Result r = cli({"generate", "Blog", "--changed", "--send", "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("upload queued "), std::string::npos) << r.out;
    // The project file is listed as part of the queue, although the copy a real send works from is
    // not created, as the check on site/conf below shows.
    EXPECT_NE(r.out.find(" /www/conf/Blog.pmp\n"), std::string::npos) << r.out;
    EXPECT_EQ(home.read("conf/Blog.pmp"), projectBefore);
    EXPECT_FALSE(home.exists("site/conf/Blog.pmp"));
    EXPECT_TRUE(server.names("www/conf").empty());
    // An empty folder on the server could also follow from a failed upload; a login count of 0
    // shows that the command never got that far.
    EXPECT_EQ(server.loginCount(), 0);
    // For generate, --dry-run describes the send, so without --send it is wrong usage.
    EXPECT_EQ(cli({"generate", "Blog", "--changed", "--dry-run"}).status, 2);
}

// Every transfer over a data connection takes about a second for each 16 bytes: a command is
// still in its first listing or upload when Ctrl+C comes.
class SlowFtpCliTest : public FtpCliTest {
protected:
    SlowFtpCliTest() : FtpCliTest(16) {}
};

TEST_F(SlowFtpCliTest, ctrlCStopsATransferWithExitOne_andLeavesWhatAFailureLeaves) {
    // The names alone make the listing long: 30 names of 14 characters are 420 bytes, which take
    // about 26 seconds at 16 bytes a second. The numbers start one above the local post's, so none
    // of them matches it.
    for (int i = 0; i < 30; ++i) {
        server.write("www/data/" + std::to_string(1049328061 + i) + ".txt", "Listed\t\t\t\t\nbody\n");
    }
    // A file goes up under a temporary name first.
    const auto uploadBegun = [&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(server.file("www"))) {
            if (e.path().extension() == ".part") return true;
        }
        return false;
    };
    // The count covers the whole test and stays above 0 after the first row, so the wait loop also
    // compares it with the count taken before each start.
    const auto loggedIn = [&] { return server.loginCount() > 0; };
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::function<bool()> busy;  // the command is in its slow transfer
    };
    const std::vector<Row> rows = {
        {"send", {"generate", "Blog", "--all", "--send", "--password-env", "PM_FTP_PASSWORD"}, uploadBegun},
        {"read", {"read-ftp", "Blog", "--password-env", "PM_FTP_PASSWORD"}, loggedIn},
        {"download", {"download-data", "Blog", "--delete-local", "--password-env", "PM_FTP_PASSWORD"}, loggedIn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Must be read before the command starts, or its own login could already be included and
        // the loop would wait in vain for another.
        const int logins = server.loginCount();
        const Spawned run = startCli(row.args);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Both conditions are needed: the login has to belong to this command, and the command has
        // to be in the transfer its row describes. The 30 seconds keep a command that never gets
        // there from hanging the test.
        while (!(row.busy() && server.loginCount() > logins) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(row.busy()) << "the command never reached its transfer";
        ::kill(run.pid, SIGINT);
        const Result r = waitCli(run);
        // Status 1 shows that the program caught the interrupt and ended by itself; waitCli
        // reports a death by signal as -1.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Stopped by Ctrl+C."), std::string::npos) << r.err;
        expectPasswordNowhere(r);
    }
    // The send kept its change keys and the project file's copy for the next one; the download
    // changed no local post.
    EXPECT_NE(home.read("conf/Blog.pmp").find("[Tform1.lstCHANGED_Items]\r\nCount="), std::string::npos);
    EXPECT_TRUE(home.exists("site/conf/Blog.pmp"));
    // The server's list does not contain this post, so --delete-local would remove it in a
    // completed download. It survives because the run was stopped before anything local was
    // touched.
    EXPECT_EQ(home.read("site/data/1049328060.txt"), "Hello\t\t\t\t\r\nfirst post\r\n");
    EXPECT_FALSE(home.exists("site/data/1049328061.txt"));
}

}  // namespace
}  // namespace pm
