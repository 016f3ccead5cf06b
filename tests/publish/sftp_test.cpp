#include "publishfixture.h"
#include "support/sshserver.h"

#include "publish/comments.h"
#include "publish/curlftpclient.h"
#include "publish/hostkeys.h"
#include "publish/readback.h"
#include "publish/send.h"
#include "publish/sync.h"
#include "publish/uploadops.h"

#include "base/errors.h"
#include "base/fileio.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::binaryBytes;
using test::messageOf;
using test::OpenSshServer;
using test::TempDir;

// A real OpenSSH server and a client whose known-hosts file already holds the server's key
// unless a test says otherwise.
class SftpClientTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine where the
    // server can't start reports a skip with its reason instead of failures. The folder "www" made
    // here is the only entry in the login folder, which the login test relies on when it compares
    // the whole listing.
    void SetUp() override {
        if (!server.started()) GTEST_SKIP() << server.skipReason();
        server.makeFolder("www");
        knownHosts = local.write("known_hosts", "# the user's file\n" + server.knownHostsLine() + "\n");
    }

    // The default is the password the server accepts, so only tests about refusals or passphrases
    // need to pass one.
    FtpAccount account(const std::string& password = OpenSshServer::kPassword) const {
        FtpAccount a;
        a.server = "127.0.0.1";
        a.port = server.port();
        a.user = OpenSshServer::kUser;
        a.password = password;
        return a;
    }

    // An empty keyFile means a login by password. The project file appears twice on purpose: it is
    // where an accepted key is written and also one of the files searched, so a key accepted in
    // one connection is found by the next. The user's own known_hosts is only in the search list.
    FtpOptions options(const std::string& keyFile = {}) {
        FtpOptions o;
        o.protocol = FtpProtocol::Sftp;
        o.sshKeyFile = keyFile;
        o.knownHostsFiles = {knownHosts, local.file("project.known_hosts")};
        o.acceptedHostKeysFile = local.file("project.known_hosts");
        // The callback reads approve at the moment the key is put to it, and it captures the
        // fixture, so the options must not be used after the fixture is gone.
        o.approveHostKey = [this](const HostKeyPrompt& prompt) {
            prompts.push_back(prompt);
            return approve;
        };
        o.timeout = 20s;
        return o;
    }

    // Declared first: the server outlives the client that talks to it.
    OpenSshServer server;
    TempDir local;
    CurlFtpClient client;
    std::string knownHosts;
    // Grows by one for every question and is not cleared between connections, so a test can prove
    // that a connection asked nothing by seeing the size stay the same.
    std::vector<HostKeyPrompt> prompts;
    // False by default, so a question that a test did not expect makes the connection fail instead
    // of passing unnoticed.
    bool approve = false;
};

TEST_F(SftpClientTest, keyPassphraseAndPasswordLoginsAndWhatEachRefusalSays) {
    struct Row {
        const char* name;
        std::string key;
        std::string password;
        bool works;
    };
    // The account has no separate field for a passphrase: with a key, the password field carries
    // the key's passphrase; without one, it is the login password.
    const std::vector<Row> rows = {
        {"key without passphrase", server.clientKey(), "", true},
        {"key with its passphrase", server.lockedClientKey(), OpenSshServer::kKeyPassphrase, true},
        {"password", "", OpenSshServer::kPassword, true},
        {"key with a wrong passphrase", server.lockedClientKey(), "wrong", false},
        {"wrong password", "", "wrong password", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.works) {
            client.connect(account(row.password), options(row.key));
            EXPECT_TRUE(client.isConnected());
            EXPECT_EQ(client.listNames(), std::vector<std::string>{"www"});  // no "." or ".."
            // Each row has to start without a session, or a later login could seem to work on the
            // strength of an earlier one.
            client.disconnect();
        } else {
            try {
                client.connect(account(row.password), options(row.key));
                ADD_FAILURE() << "connected";
            } catch (const FtpError& e) {
                EXPECT_EQ(e.operation(), FtpOperation::Connect);
                // The refusal must not repeat the secret. The check is a plain text search, so
                // with the row whose passphrase is "wrong", a message that merely uses that word
                // fails too.
                EXPECT_EQ(std::string(e.what()).find(row.password), std::string::npos) << e.what();
            }
            EXPECT_FALSE(client.isConnected());
        }
    }
    // The server's key is already in known_hosts, so neither the good nor the refused logins may
    // raise a host key question.
    EXPECT_TRUE(prompts.empty());
    // A key file that can't be found is a local problem and surfaces as FileError, not as the
    // FtpError of a refused login.
    EXPECT_THROW(client.connect(account(), options(local.file("no-such-key"))), FileError);
}

TEST_F(SftpClientTest, filesTravelByteForByteAndEveryOperationWorks) {
    // One line ends in CRLF and the other in a bare LF, so a conversion of line ends in either
    // direction would change the text and show up in the comparison.
    const std::string text = "<p>a</p>\r\n<p>b</p>\n";
    const std::string binary = binaryBytes(200000);
    local.write("page.html", text);
    local.write("pic.jpg", binary);
    client.connect(account(), options(server.clientKey()));
    client.makeDir("/www/sub");
    client.makeDir("www/rel");  // relative: from the login folder, the session's "/"
    client.changeDir("/www");
    client.upload(local.file("page.html"), "page.html");  // ASCII mode: SFTP has none
    client.setTransferType(TransferType::Image);
    // Relative to the folder set by changeDir: "/www" and "sub/pic.jpg" give www/sub/pic.jpg on
    // the server.
    client.upload(local.file("pic.jpg"), "sub/pic.jpg");
    client.uploadBytes("bytes", "/www/rel/mem.txt");
    EXPECT_EQ(server.read("www/page.html"), text);
    EXPECT_EQ(server.read("www/sub/pic.jpg"), binary);
    EXPECT_EQ(server.read("www/rel/mem.txt"), "bytes");

    client.rename("page.html", "index.html");
    EXPECT_EQ(server.names("www"), (std::vector<std::string>{"index.html", "rel", "sub"}));
    // OpenSSH refuses to rename onto an existing file.
    server.write("www/old.html", "old");
    // Catches the refusal so its fields can be checked below. If the rename goes through, the
    // lambda returns an error with the operation Command, and the check for Rename then fails.
    const FtpError refused = [&] {
        try {
            client.rename("index.html", "old.html");
        } catch (const FtpError& e) {
            return e;
        }
        return FtpError(FtpOperation::Command, "renamed");
    }();
    EXPECT_EQ(refused.operation(), FtpOperation::Rename);
    EXPECT_EQ(refused.replyCode(), 550);
    EXPECT_EQ(server.read("www/old.html"), "old");

    client.changeDir("sub");
    EXPECT_EQ(client.currentDir(), "/www/sub");
    EXPECT_EQ(client.listNames(), std::vector<std::string>{"pic.jpg"});
    client.download("pic.jpg", local.file("back.jpg"));
    EXPECT_EQ(local.read("back.jpg"), binary);
    client.deleteFile("pic.jpg");
    EXPECT_TRUE(client.listNames().empty());

    // Pairs each action with the operation its error must name. The paths are absolute, so the
    // current folder /www/sub plays no part. SFTP itself has no FTP reply numbers, so the 550 is
    // supplied on the client's side, and callers can treat a refusal the same way under either
    // protocol.
    for (const auto& [op, act] : std::vector<std::pair<FtpOperation, std::function<void()>>>{
             {FtpOperation::ChangeDir, [&] { client.changeDir("/www/missing"); }},
             {FtpOperation::Download, [&] { client.download("/www/missing.txt", local.file("m.txt")); }},
             {FtpOperation::Delete, [&] { client.deleteFile("/www/missing.txt"); }},
             {FtpOperation::MakeDir, [&] { client.makeDir("/www/missing/deeper"); }},
             {FtpOperation::Upload, [&] { client.uploadBytes("x", "/www/missing/x.txt"); }},
         }) {
        try {
            act();
            ADD_FAILURE() << "no failure for " << ftpStatusText(op);
        } catch (const FtpError& e) {
            EXPECT_EQ(e.operation(), op) << e.what();
            EXPECT_EQ(e.replyCode(), 550) << e.what();
            EXPECT_FALSE(e.transient()) << e.what();
        }
    }
    // The session survives refusals.
    EXPECT_EQ(client.listNames(), std::vector<std::string>{});
    // A download that fails must not leave an empty or partial local file behind.
    EXPECT_FALSE(local.exists("m.txt"));
    // Raw FTP commands have no counterpart in an SFTP session, so even a harmless NOOP is an
    // error.
    EXPECT_THROW(client.command("NOOP"), FtpError);
}

TEST_F(SftpClientTest, anUnknownHostKeyIsRefusedUnlessAcceptedAndThenRecorded) {
    // Same path as in SetUp, now with no key in it, so the server is unknown to both files that
    // options() lists.
    knownHosts = local.write("known_hosts", "");
    // Refused: the message shows the fingerprint, nothing is recorded.
    const std::string message = messageOf<FtpError>([&] { client.connect(account(), options()); });
    EXPECT_NE(message.find(server.fingerprint()), std::string::npos) << message;
    EXPECT_NE(message.find("not known"), std::string::npos) << message;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].fingerprint, server.fingerprint());
    // A port other than 22 puts the host in brackets with the port after it, the form OpenSSH uses
    // in known_hosts.
    EXPECT_EQ(prompts[0].host, "[127.0.0.1]:" + std::to_string(server.port()));
    EXPECT_EQ(prompts[0].keyType, "ssh-ed25519");
    EXPECT_FALSE(prompts[0].changed);
    EXPECT_FALSE(local.exists("project.known_hosts"));

    // Accepted once: recorded, and the next connection asks nothing.
    approve = true;
    client.connect(account(), options());
    // Two in total: the refused attempt and this accepted one.
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(local.read("project.known_hosts"), server.knownHostsLine() + "\n");
    client.disconnect();
    approve = false;
    // With approve false again, this connects only if the key is found in the project file.
    client.connect(account(), options());
    EXPECT_EQ(prompts.size(), 2u);
    client.disconnect();

    // A new key on the same server is a changed one: refused, and the old record stays.
    ASSERT_TRUE(server.replaceHostKey()) << server.skipReason();
    const std::string changed = messageOf<FtpError>([&] { client.connect(account(), options()); });
    EXPECT_NE(changed.find("has changed"), std::string::npos) << changed;
    EXPECT_NE(changed.find(server.fingerprint()), std::string::npos) << changed;
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_TRUE(prompts[2].changed);
    // knownHostsLine() now gives the new key, so a difference means the refused key was not
    // written.
    EXPECT_NE(local.read("project.known_hosts"), server.knownHostsLine() + "\n");
    // Accepting the changed key replaces the host's line.
    approve = true;
    client.connect(account(), options());
    // Compares the whole file: had the new line been appended, the old one would still stand
    // before it.
    EXPECT_EQ(local.read("project.known_hosts"), server.knownHostsLine() + "\n");
}

// Works without the fixture because it needs an accepted-keys file that already holds a comment
// and another host's entry.
TEST(HostKeys, recordingKeepsOtherHostsAndTheFingerprintIsOpenSshs) {
    OpenSshServer server;
    if (!server.started()) GTEST_SKIP() << server.skipReason();
    TempDir dir;
    const std::string file =
        dir.write("known_hosts",
                  "# comment\nexample.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB6yJmsqqb1f4OXRUvGuK7Q7xD"
                  "yxLi5LgKQ7/Ffo56x8\n");
    // Accepting the server's key adds its line and keeps every other line of the file.
    CurlFtpClient client;
    FtpOptions o;
    o.protocol = FtpProtocol::Sftp;
    o.acceptedHostKeysFile = file;
    std::string fingerprint;
    o.approveHostKey = [&](const HostKeyPrompt& p) {
        fingerprint = p.fingerprint;
        return true;
    };
    FtpAccount a;
    a.server = "127.0.0.1";
    a.port = server.port();
    a.user = OpenSshServer::kUser;
    a.password = OpenSshServer::kPassword;
    client.connect(a, o);
    EXPECT_EQ(fingerprint, server.fingerprint());
    const std::string text = readFile(file);
    // A search with rfind from position 0 can only match at the start, so this checks that the old
    // lines still open the file.
    EXPECT_EQ(text.rfind("# comment\nexample.org ssh-ed25519 ", 0), 0u) << text;
    EXPECT_NE(text.find(server.knownHostsLine() + "\n"), std::string::npos) << text;
    EXPECT_EQ(knownHostName("example.org", 22), "example.org");
    EXPECT_EQ(knownHostName("example.org", 2222), "[example.org]:2222");
}

// The send, the read-back and the comments of a project whose host speaks only SFTP.
class SftpPublishTest : public ::testing::Test {
protected:
    // Builds the same site on both sides: local folders under "site" and their counterparts on the
    // server. No password is set; the login rests on the key in edtSSHKEY.
    void SetUp() override {
        if (!server.started()) GTEST_SKIP() << server.skipReason();
        for (const char* f : {"www/data", "www/conf", "www/img", "comments"}) server.makeFolder(f);
        ws.project.name = "Blog";
        for (const char* f : {"site/conf", "site/data", "site/img", "site/comments"}) {
            std::filesystem::create_directories(t.dir.file(f));
        }
        t.dir.write("conf/Blog.pmp", "[Tform1]\r\nedtUSER_Text=u\r\nlblPASS_Caption=A1B2\r\n");
        s.pathMAIN = t.dir.file("site");
        s.pathCONF = t.dir.file("site/conf");
        s.pathDATA = t.dir.file("site/data");
        s.pathIMG = t.dir.file("site/img");
        s.dirLOCALCOMMENTS = t.dir.file("site/comments");
        s.rgPROTOCOL = 2;
        s.edtFTPADDRESS = "127.0.0.1";
        s.edtPORT = std::to_string(server.port());
        s.edtUSER = OpenSshServer::kUser;
        s.edtSSHKEY = server.clientKey();
        s.rPATHMAIN = "/www/";
        s.rDATAPATH = "/www/data/";
        s.rCONFPATH = "www/conf/";  // relative: from the login folder
        s.rIMGPATH = "/www/img/";
        s.edtCOMMENTS = "/comments/";
        // The project's own known-hosts file holds the key.
        t.dir.write("conf/Blog.known_hosts", server.knownHostsLine() + "\n");
    }

    OpenSshServer server;
    test::TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;
    // Both references point into t, so t has to be declared before them.
    ProjectSettings& s = t.ws.settings;
    CurlFtpClient client;
};

TEST_F(SftpPublishTest, sendReadBackAndCommentsWorkWithAKeyAndNoPassword) {
    ws.uploads.lstFILESFTP.pushBack(t.dir.write("site/index.html", "<p>home</p>\r\n"));
    t.dir.write("site/data/1049328060.txt", "Title\t\t\t\t\r\nbody\r\n");
    setAllFiles(ws, true);
    const std::string jpg = binaryBytes(3000);
    t.dir.write("site/img/p.jpg", jpg);
    setAllImages(ws, true);

    sendToFtp(ws, client, {}, 20s);
    EXPECT_EQ(server.read("www/index.html"), "<p>home</p>\r\n");
    EXPECT_EQ(server.names("www/data"), std::vector<std::string>{"data.zip"});
    // The password entry goes up as "---" in place of A1B2, while the other lines arrive
    // unchanged.
    EXPECT_EQ(server.read("www/conf/Blog.pmp"), "[Tform1]\r\nedtUSER_Text=u\r\nlblPASS_Caption=---\r\n");
    EXPECT_EQ(server.read("www/img/p.jpg"), jpg);
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
    EXPECT_TRUE(t.host.asked.empty());
    // A page sent again replaces the one online, renamed over it or put in its place.
    ws.uploads.lstFILESFTP.pushBack(t.dir.write("site/index.html", "<p>home again</p>\r\n"));
    sendToFtp(ws, client, {}, 20s);
    EXPECT_EQ(server.read("www/index.html"), "<p>home again</p>\r\n");
    // The full listing also shows that no temporary file from the replacement is left beside the
    // page.
    EXPECT_EQ(server.names("www"), (std::vector<std::string>{"conf", "data", "img", "index.html"}));

    server.write("www/data/1049328061.txt", "Second\t\t\t\t\r\nmore\r\n");
    readFromFtp(ws, client, 20s);
    std::vector<std::string> listed = ws.uploads.lstFROMFTP;
    // The order of a server's listing isn't fixed, so it is sorted before the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"1049328061.txt", "data.zip"}));
    EXPECT_EQ(ws.uploads.lstTEMPFROMFTP, std::vector<std::string>{"Blog.pmp"});
    downloadDataList(ws, client, 20s);
    EXPECT_EQ(t.dir.read("site/data/1049328061.txt"), "Second\t\t\t\t\r\nmore\r\n");

    // The name ends in 1049328060, the number of the post that the request below names as
    // 1049328060.txt.
    server.write("comments/a.1049328060", "nice\r\n");
    CommentsRequest request{"body", std::string("1049328060.txt"), "Title"};
    t.host.answers = {Answer::Yes};
    const auto view = downloadComments(ws, client, CommentsMode::New, request, {}, 20s);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->text, "nice\r\n----------------\r\n");
}

// A site that reached the server without a manifest (by a send, or by hand): the sync asks the
// server for each listed file's size instead of sending the whole site again.
TEST_F(SftpPublishTest, aSyncWithoutAManifestComparesTheSizesTheServerHas) {
    t.dir.write("site/index.html", "<p>home</p>\r\n");
    t.dir.write("site/a.html", "<p>a, longer now</p>\r\n");
    t.dir.write("site/default.css", "a {}\r\n");
    server.write("www/index.html", "<p>home</p>\r\n");
    server.write("www/a.html", "<p>a</p>\r\n");

    // The call carries out the plan it returns. By size, index.html has 13 bytes on both sides and
    // stays; a.html has 22 here against 10 there and counts as changed; default.css and Blog.pmp
    // are not on the server and count as new.
    const TransferPlan plan = synchroniseSite(ws, client);
    EXPECT_EQ(plan.note, "The server has no manifest: compared with the sizes the server lists.");
    std::vector<std::string> uploads;
    for (const auto& u : plan.uploads) uploads.push_back(u.remote + " " + u.reason);
    std::sort(uploads.begin(), uploads.end());
    EXPECT_EQ(uploads,
              (std::vector<std::string>{"/www/a.html changed", "/www/default.css new", "www/conf/Blog.pmp new"}));
    EXPECT_EQ(plan.unchanged, 1u);
    EXPECT_EQ(server.read("www/a.html"), "<p>a, longer now</p>\r\n");
    EXPECT_EQ(server.read("www/default.css"), "a {}\r\n");
    // The manifest now holds the whole site.
    EXPECT_TRUE(synchroniseSite(ws, client).uploads.empty());
}

TEST_F(SftpPublishTest, anUnknownHostKeyIsPutToTheUserAndAnAcceptedOneRemembered) {
    std::filesystem::remove(t.dir.file("conf/Blog.known_hosts"));
    ws.uploads.lstFILESFTP.pushBack(t.dir.write("site/index.html", "home\r\n"));
    // "No": nothing goes, the question showed the fingerprint.
    t.host.answers = {Answer::No};
    const std::string message = messageOf<FtpError>([&] { sendToFtp(ws, client, {}, 20s); });
    EXPECT_NE(message.find(server.fingerprint()), std::string::npos) << message;
    ASSERT_EQ(t.host.asked.size(), 1u);
    EXPECT_NE(t.host.asked[0].find(server.fingerprint()), std::string::npos) << t.host.asked[0];
    EXPECT_FALSE(server.exists("www/index.html"));
    // A refused send keeps its entry in the list, which is why the next send needs no new
    // pushBack.
    EXPECT_EQ(ws.uploads.lstFILESFTP.size(), 1u);

    // "Yes": the send goes and the key is in the project's own file, beside the project file.
    t.host.answers = {Answer::Yes};
    sendToFtp(ws, client, {}, 20s);
    EXPECT_EQ(server.read("www/index.html"), "home\r\n");
    EXPECT_EQ(t.dir.read("conf/Blog.known_hosts"), server.knownHostsLine() + "\n");
    EXPECT_EQ(projectKnownHostsFile(ws), t.dir.file("conf/Blog.known_hosts"));
    // The next one asks nothing.
    ws.uploads.lstFILESFTP.pushBack(t.dir.file("site/index.html"));
    sendToFtp(ws, client, {}, 20s);
    // One question for the "No" and one for the "Yes"; the third send added none.
    EXPECT_EQ(t.host.asked.size(), 2u);
}

}  // namespace
}  // namespace pm
