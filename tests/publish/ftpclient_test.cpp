/*
 * Runs CurlFtpClient against FTP servers started on the local machine: PyFtpServer for plain
 * sessions and VsftpdTlsServer for TLS. The tests act through the client, then check the outcome
 * from the other side, by reading the server's folder, the local folder, the recorded trace of the
 * session and the connect and disconnect events. Expected failures go through expectFtpError,
 * which hands the exception back for closer checks. The last tests feed NameListReader directly,
 * without a server, to pin down how listing bytes become names.
 */
#include "publishfixture.h"

#include "publish/curlftpclient.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::binaryBytes;
using test::PyFtpServer;
using test::TempDir;

// Whether a line starts with prefix.
bool anyStartsWith(const std::vector<std::string>& lines, std::string_view prefix) {
    // Given position 0, rfind can match only at the start of the string, so a long line is not
    // searched any further.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Takes a copy, so the caller's list keeps its order. Used where the order in which a server lists
// names does not matter.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Expects an FtpError of the given operation and returns it.
template <typename F>
FtpError expectFtpError(FtpOperation op, F&& f) {
    // Only FtpError is caught; an exception of another type leaves the helper and fails the test.
    // If nothing is thrown, the failure is recorded and a placeholder returned, so the caller's
    // later checks still have an object to read.
    try {
        f();
    } catch (const FtpError& e) {
        EXPECT_EQ(e.operation(), op) << e.what();
        return e;
    }
    ADD_FAILURE() << "no FtpError";
    return FtpError(op, "none");
}

// Gives each test its own server, an empty local folder and a client that is not connected yet. A
// test calls connect() itself, or client.connect with altered account or options, after it has put
// files on the server.
class FtpClientTest : public ::testing::Test {
protected:
    FtpClientTest() {
        // Both handlers are set before any connection, so the login itself is recorded too.
        client.setEvents([this] { events.push_back("Connected"); }, [this] { events.push_back("Disconnected"); });
        client.setTrace([this](const std::string& line) { trace.push_back(line); });
    }

    FtpAccount account() const {
        FtpAccount a;
        a.server = "127.0.0.1";
        a.port = server.port();
        a.user = PyFtpServer::kUser;
        a.password = PyFtpServer::kPassword;
        return a;
    }

    FtpOptions options(bool passive = false) const {
        FtpOptions o;
        o.passive = passive;
        // Long enough not to interfere with ordinary transfers. Tests about stalls set a shorter
        // one, and the abort test relies on this one not running out first.
        o.timeout = 20s;
        return o;
    }

    void connect(bool passive = false) { client.connect(account(), options(passive)); }

    // Commands sent to the server are traced with "> " in front, so a prefix such as "> TYPE I"
    // asks whether that command went out.
    bool traced(std::string_view prefix) const { return anyStartsWith(trace, prefix); }

    // Declared first: the server outlives the client that talks to it.
    PyFtpServer server;
    TempDir local;
    CurlFtpClient client;
    std::vector<std::string> events;
    std::vector<std::string> trace;
};

TEST_F(FtpClientTest, refusedLogin_isAConnectionFailureWithTheReply) {
    FtpAccount a = account();
    a.password = "wrong password";
    const FtpError e = expectFtpError(FtpOperation::Connect, [&] { client.connect(a, options()); });
    EXPECT_EQ(e.replyCode(), 530);
    EXPECT_EQ(std::string(e.what()).substr(0, 4), "530 ");
    // A failed connection has no status text, unlike failures of later operations, which carry one
    // such as "ChangeDir failure".
    EXPECT_TRUE(e.statusText().empty());
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(events.empty());
    // Nothing works on a connection that never came up.
    EXPECT_STREQ(expectFtpError(FtpOperation::NameList, [&] { client.listNames(); }).what(), "Not connected");
}

TEST_F(FtpClientTest, passwordNeverAppearsInTraceMessagesOrStderr) {
    ::testing::internal::CaptureStderr();
    connect();
    client.disconnect();
    FtpAccount a = account();
    // Appending keeps the real password inside the wrong one, so the searches below find a leak
    // from either login.
    a.password += "-but-wrong";
    const FtpError e = expectFtpError(FtpOperation::Connect, [&] { client.connect(a, options()); });
    const std::string err = ::testing::internal::GetCapturedStderr();

    // Proves that the login was traced, masked. Without this check the loop below would also pass
    // on an empty trace.
    EXPECT_TRUE(traced("> PASS ****"));
    for (const auto& line : trace) {
        EXPECT_EQ(line.find(PyFtpServer::kPassword), std::string::npos) << line;
    }
    EXPECT_EQ(std::string(e.what()).find(PyFtpServer::kPassword), std::string::npos);
    EXPECT_EQ(err.find(PyFtpServer::kPassword), std::string::npos) << err;
}

TEST_F(FtpClientTest, oneLoginServesAWholeSession) {
    server.write("data/1.txt", "one");
    local.write("up.txt", "up\r\n");
    connect();
    EXPECT_EQ(events, std::vector<std::string>{"Connected"});
    client.changeDir("data");
    EXPECT_EQ(client.listNames(), std::vector<std::string>{"1.txt"});
    client.setTransferType(TransferType::Image);
    client.upload(local.file("up.txt"), "2.txt");
    client.download("1.txt", local.file("1.txt"));
    client.deleteFile("2.txt");
    EXPECT_EQ(client.command("NOOP").substr(0, 3), "200");
    // Refused commands leave the session usable.
    expectFtpError(FtpOperation::ChangeDir, [&] { client.changeDir("missing"); });
    expectFtpError(FtpOperation::Command, [&] { client.command("STOP"); });
    EXPECT_EQ(client.listNames(), std::vector<std::string>{"1.txt"});
    client.disconnect();
    client.disconnect();  // a second one does nothing

    // Still one login after transfers, a listing, a delete and two refused commands: no operation
    // opened a session of its own.
    EXPECT_EQ(server.loginCount(), 1) << server.output();
    // One "Disconnected" for two calls of disconnect().
    EXPECT_EQ(events, (std::vector<std::string>{"Connected", "Disconnected"}));
    EXPECT_EQ(local.read("1.txt"), "one");
    EXPECT_FALSE(server.exists("data/2.txt"));
}

TEST_F(FtpClientTest, changeDir_resolvesLikeCwdAndRefusesMissingFolders) {
    server.write("a/b/in-b.txt", "");
    server.write("a/in-a.txt", "");
    connect();
    // The current folder is given relative to the login folder, so it starts empty. "a/" followed
    // by "b" gives "a/b", with the trailing slash dropped.
    EXPECT_EQ(client.currentDir(), "");

    client.changeDir("a/");
    client.changeDir("b");
    EXPECT_EQ(client.currentDir(), "a/b");
    EXPECT_EQ(client.listNames(), std::vector<std::string>{"in-b.txt"});

    const FtpError e = expectFtpError(FtpOperation::ChangeDir, [&] { client.changeDir("no such folder"); });
    EXPECT_EQ(e.statusText(), "ChangeDir failure");
    EXPECT_EQ(e.replyCode(), 550);
    EXPECT_EQ(std::string(e.what()).substr(0, 4), "550 ") << e.what();
    // The reply alone does not say which folder was missing.
    EXPECT_NE(std::string(e.what()).find("(remote folder \"a/b/no such folder\")"), std::string::npos) << e.what();
    // A refused change leaves the current folder as it was, so later relative names still resolve
    // against a/b.
    EXPECT_EQ(client.currentDir(), "a/b");

    // A leading slash starts again from the top instead of adding to a/b.
    client.changeDir("/a");
    EXPECT_EQ(sorted(client.listNames()), (std::vector<std::string>{"b", "in-a.txt"}));
    // ".." is resolved as well: from a, "b/.." ends in a again, which the unchanged listing shows.
    client.changeDir("b/..");
    EXPECT_EQ(sorted(client.listNames()), (std::vector<std::string>{"b", "in-a.txt"}));
    client.changeDir("/");
    EXPECT_EQ(client.listNames(), std::vector<std::string>{"a"});

    // An empty name is an error, not a way to stay in place or go back to the login folder.
    EXPECT_EQ(expectFtpError(FtpOperation::ChangeDir, [&] { client.changeDir(""); }).statusText(), "ChangeDir failure");
}

TEST_F(FtpClientTest, makeDir_createsOneFolderAndTheLoginFolderIsTheBaseAgain) {
    std::filesystem::create_directories(server.file("a"));
    connect();
    client.changeDir("a");
    client.makeDir("new");
    EXPECT_TRUE(std::filesystem::is_directory(server.file("a/new")));
    client.changeToLoginDir();
    EXPECT_EQ(client.currentDir(), "");
    EXPECT_EQ(client.listNames(), std::vector<std::string>{"a"});

    // Two refusals with the same reply: a/new exists already, and missing/parent lacks its parent.
    // The second shows that only the last folder of a path is created.
    for (const char* folder : {"a/new", "missing/parent"}) {
        SCOPED_TRACE(folder);
        const FtpError e = expectFtpError(FtpOperation::MakeDir, [&] { client.makeDir(folder); });
        EXPECT_EQ(e.statusText(), "MakeDir failure");
        EXPECT_EQ(e.replyCode(), 550);
        EXPECT_NE(std::string(e.what()).find("(remote folder \"" + std::string(folder) + "\")"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(server.exists("missing"));
}

TEST_F(FtpClientTest, listNames_reportsEachNameOfTheFolder) {
    // Names that break easily on the way: blanks inside and at both ends, '#' and '%', which mean
    // something in a URL, and UTF-8 bytes outside ASCII.
    const std::vector<std::string> names = {
        "1049328060.txt", "index.html", "with space.css", "hash#and%25.txt", "\xC4\x8D\xC3\xA1st.txt",
        " padded ",       "sub"};
    for (const auto& n : names) server.write("data/" + n, "x");
    std::filesystem::create_directories(server.file("empty"));
    connect();

    client.changeDir("data");
    std::vector<std::string> viaCallback;
    client.listNames([&](const std::string& n) { viaCallback.push_back(n); });
    EXPECT_EQ(sorted(viaCallback), sorted(names));
    EXPECT_EQ(client.listNames(), viaCallback);  // the same order both ways

    // The slash is needed because the current folder is data by now. An empty folder gives an
    // empty list, not an error.
    client.changeDir("/empty");
    EXPECT_TRUE(client.listNames().empty());

    // An exception from the receiver stops the listing and comes out unchanged.
    client.changeDir("/data");
    int seen = 0;
    EXPECT_THROW(client.listNames([&](const std::string&) {
        if (++seen == 2) throw std::logic_error("stop here");
    }),
                 std::logic_error);
    // The receiver is not called again after it has thrown.
    EXPECT_EQ(seen, 2);
    // The listing broken off halfway has not spoiled the session: the next one is complete again.
    EXPECT_EQ(client.listNames().size(), names.size());
}

TEST_F(FtpClientTest, imageMode_roundTripIsByteForByte) {
    const std::string bytes = binaryBytes(300000);
    local.write("pic.jpg", bytes);
    // Creates the img folder, since an upload does not create missing folders.
    server.write("img/.keep", "");
    connect();
    client.setTransferType(TransferType::Image);
    std::uint64_t lastDone = 0, lastTotal = 0;
    client.upload(local.file("pic.jpg"), "img/pic.jpg", [&](std::uint64_t done, std::uint64_t total) {
        lastDone = done;
        lastTotal = total;
    });
    // The last progress call must report the full size, both as done and as total.
    EXPECT_EQ(lastDone, bytes.size());
    EXPECT_EQ(lastTotal, bytes.size());
    EXPECT_EQ(server.read("img/pic.jpg"), bytes);

    client.download("img/pic.jpg", local.file("back.jpg"));
    EXPECT_EQ(local.read("back.jpg"), bytes);

    // An empty file is a file too.
    local.write("empty.gif", "");
    client.upload(local.file("empty.gif"), "img/empty.gif");
    client.download("/img/empty.gif", local.file("empty-back.gif"));
    EXPECT_EQ(server.read("img/empty.gif"), "");
    EXPECT_EQ(local.read("empty-back.gif"), "");
}

// The server stores an ASCII upload with its own line end (LF), so a CR left in the stored file
// shows a line that went over the wire as CR CR LF.
TEST_F(FtpClientTest, asciiMode_sendsOneCrLfPerLineAndKeepsLocalCrLf) {
    // ASCII is the default even before a connection exists.
    EXPECT_EQ(client.transferType(), TransferType::Ascii);
    // Holds an empty line, bytes above 0x7F and a last line without a line end. The conversion
    // must touch line ends only, and must not add one at the end.
    const std::string page = "<html>\r\n<body>\r\n\r\n<p>P\xF8\xEDli\xB9</p>\r\n</body>\r\n</html>";
    local.write("page.html", page);
    // Many lines of varying length, so that line ends fall on the edges of the pieces the file
    // is read in.
    std::string big, bigStored;
    for (int i = 0; i < 40000; ++i) {
        const std::string line(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
        big += line + "\r\n";
        // The form expected on the server, with LF alone. A doubled CR at any of the 40000 line
        // ends would make the comparison fail.
        bigStored += line + "\n";
    }
    local.write("big.txt", big);
    local.write("unix.css", "a {}\nb {}\n");
    connect();
    EXPECT_EQ(client.transferType(), TransferType::Ascii);  // a connection starts in ASCII

    client.upload(local.file("page.html"), "page.html");
    client.upload(local.file("big.txt"), "big.txt");
    client.upload(local.file("unix.css"), "unix.css");
    EXPECT_EQ(server.read("page.html"), "<html>\n<body>\n\n<p>P\xF8\xEDli\xB9</p>\n</body>\n</html>");
    EXPECT_EQ(server.read("big.txt"), bigStored);
    EXPECT_EQ(server.read("unix.css"), "a {}\nb {}\n");

    client.download("page.html", local.file("page-back.html"));
    client.download("big.txt", local.file("big-back.txt"));
    client.download("unix.css", local.file("unix-back.css"));
    EXPECT_EQ(local.read("page-back.html"), page);
    EXPECT_EQ(local.read("big-back.txt"), big);
    // ASCII mode does not restore this file: every line comes back with CR LF, so the 10 bytes
    // uploaded return as 12.
    EXPECT_EQ(local.read("unix-back.css"), "a {}\r\nb {}\r\n");

    EXPECT_TRUE(traced("> TYPE A"));
    // No transfer switched to image mode on its own.
    EXPECT_FALSE(traced("> TYPE I"));
}

TEST_F(FtpClientTest, download_replacesTheLocalFileOnlyWhenComplete) {
    server.write("new.txt", "new");
    // The target exists beforehand, so a download that truncated it too early would show as lost
    // content.
    const std::string target = local.write("keep.txt", "old");
    connect();

    const FtpError e = expectFtpError(FtpOperation::Download, [&] { client.download("missing.txt", target); });
    EXPECT_EQ(e.statusText(), "Download failure");
    EXPECT_EQ(std::string(e.what()).substr(0, 4), "550 ") << e.what();
    EXPECT_EQ(local.read("keep.txt"), "old");

    // A listed subfolder is no file to download.
    std::filesystem::create_directories(server.file("folder"));
    expectFtpError(FtpOperation::Download, [&] { client.download("folder", target); });
    EXPECT_EQ(local.read("keep.txt"), "old");

    client.download("new.txt", target);
    EXPECT_EQ(local.read("keep.txt"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local.path()), std::filesystem::directory_iterator()),
              1);  // no partial file left beside it

    // A local file that cannot be written or read is a file error, not an FTP failure.
    EXPECT_THROW(client.download("new.txt", local.file("no/such/folder/x.txt")), FileError);
    // The local file is opened before the remote one is created, so a missing source leaves
    // nothing on the server, as the next check shows.
    EXPECT_THROW(client.upload(local.file("absent.txt"), "absent.txt"), FileError);
    EXPECT_FALSE(server.exists("absent.txt"));
}

TEST_F(FtpClientTest, upload_intoAMissingFolderFails) {
    local.write("a.txt", "a");
    connect();
    const FtpError e = expectFtpError(FtpOperation::Upload, [&] { client.upload(local.file("a.txt"), "nope/a.txt"); });
    EXPECT_EQ(e.statusText(), "Upload failure");
    EXPECT_EQ(e.replyCode(), 550) << e.what();
}

TEST_F(FtpClientTest, deleteFile_removesAFileAndRefusesWhatItCannotDelete) {
    server.write("data/a.txt", "a");
    server.write("data/folder/inside.txt", "");
    connect();
    client.changeDir("data");
    client.deleteFile("a.txt");
    EXPECT_FALSE(server.exists("data/a.txt"));

    // a.txt has just been deleted, so a second delete finds no file; folder is a directory, which
    // this operation does not remove.
    for (const char* name : {"a.txt", "folder"}) {
        SCOPED_TRACE(name);
        const FtpError e = expectFtpError(FtpOperation::Delete, [&] { client.deleteFile(name); });
        EXPECT_EQ(e.statusText(), "Delete failure");
        EXPECT_EQ(e.replyCode(), 550) << e.what();
    }
    EXPECT_TRUE(server.exists("data/folder/inside.txt"));
}

TEST_F(FtpClientTest, command_runsInTheCurrentFolderAndReturnsTheReply) {
    std::filesystem::create_directories(server.file("site"));
    connect();
    client.changeDir("site");
    // The name is relative, so the new folder appears under site only if the server's working
    // folder follows the client's.
    EXPECT_EQ(client.command("MKD made").substr(0, 4), "257 ");
    EXPECT_TRUE(std::filesystem::is_directory(server.file("site/made")));

    const std::string help = client.command("HELP");
    // A reply of several lines opens with "214-" and closes with a line starting "214 ". The
    // caller gets it whole, with the CR LF between the lines.
    EXPECT_EQ(help.substr(0, 4), "214-") << help;
    EXPECT_NE(help.find("\r\n214 "), std::string::npos) << help;

    const FtpError e = expectFtpError(FtpOperation::Command, [&] { client.command("STOP"); });
    EXPECT_EQ(e.statusText(), "DoCommand failure");
    EXPECT_EQ(e.replyCode(), 500);
    EXPECT_NE(std::string(e.what()).find("STOP"), std::string::npos) << e.what();

    // A reply is outside text: the control character it echoes reaches no terminal raw.
    const FtpError echoed = expectFtpError(FtpOperation::Command, [&] { client.command("STOP\x7F"); });
    // The DEL byte arrives in the message as the four visible characters \x7F.
    EXPECT_NE(std::string(echoed.what()).find("STOP\\x7F"), std::string::npos) << echoed.what();
}

TEST_F(FtpClientTest, namesWithLineBreaksAreRefusedBeforeAnythingIsSent) {
    server.write("victim.txt", "v");
    local.write("a.txt", "a");
    connect();
    // The count after login is the baseline. If it is unchanged at the end, not a single command
    // of the refused calls reached the server.
    const std::size_t sent = trace.size();

    // Sent as it stands, this would be two commands, the second deleting victim.txt. The calls
    // below try LF alone, CR alone and a NUL byte too, since each must be refused without the
    // others.
    expectFtpError(FtpOperation::ChangeDir, [&] { client.changeDir("x\r\nDELE victim.txt"); });
    expectFtpError(FtpOperation::Delete, [&] { client.deleteFile("x\nDELE victim.txt"); });
    expectFtpError(FtpOperation::Upload, [&] { client.upload(local.file("a.txt"), "a\rDELE victim.txt"); });
    expectFtpError(FtpOperation::Download, [&] { client.download("a\nDELE victim.txt", local.file("b.txt")); });
    expectFtpError(FtpOperation::Command, [&] { client.command("NOOP\r\nDELE victim.txt"); });
    // The explicit length of 6 keeps the NUL and the x after it; without it the string would end
    // at NOOP and be a valid command.
    expectFtpError(FtpOperation::Command, [&] { client.command(std::string("NOOP\0x", 6)); });
    const FtpError e = expectFtpError(FtpOperation::Delete, [&] { client.deleteFile("a\nb"); });
    EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();

    EXPECT_EQ(trace.size(), sent);
    EXPECT_TRUE(server.exists("victim.txt"));
    EXPECT_FALSE(local.exists("b.txt"));

    FtpAccount a = account();
    // The user name becomes part of a command during login, so it follows the same rule.
    a.user = "tester\r\nSITE x";
    expectFtpError(FtpOperation::Connect, [&] { client.connect(a, options()); });
}

// A listing is outside input: a file name holding line breaks must not become a command when
// the caller deletes what was listed, as the send does with the remote data folder.
TEST_F(FtpClientTest, namesListedWithLineBreaksCannotInjectCommands) {
    server.write("victim.txt", "v");
    // The slash splits the path, so the odd entry in data is a folder whose name holds the line
    // break, with a file victim.txt inside.
    server.write("data/evil\r\nDELE /victim.txt", "");
    server.write("data/lone\rDELE /victim.txt", "");
    server.write("data/plain.txt", "");
    connect();
    client.changeDir("data");
    const std::vector<std::string> names = client.listNames();
    // A lower bound only, because a line break within a name can split one entry into several
    // listed names.
    EXPECT_GE(names.size(), 3u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find_first_of("\r\n"), std::string::npos);
        // A fragment of a split name may match nothing that can be deleted, so a failure is
        // accepted here, provided that it is a Delete failure.
        try {
            client.deleteFile(name);
        } catch (const FtpError& e) {
            EXPECT_EQ(e.operation(), FtpOperation::Delete);
        }
    }
    EXPECT_TRUE(server.exists("victim.txt"));
    // Shows that the loop really deleted something, so victim.txt did not survive merely because
    // no delete worked.
    EXPECT_FALSE(server.exists("data/plain.txt"));
}

TEST_F(FtpClientTest, awkwardNamesTravelUnchanged) {
    local.write("local.txt", "bytes");
    connect();
    client.setTransferType(TransferType::Image);
    // Most of these characters have a meaning in URLs. Decoded once too often, "%41.txt" would
    // become "A.txt"; left unescaped, '#' and '?' could cut a name short.
    for (const std::string name : {"a b.txt", "50%.txt", "%41.txt", "#top.html", "q?x=1.txt", "\xC5\xBElu\xC5\xA5.txt",
                                   "semi;colon.txt", "plus+and&.txt"}) {
        SCOPED_TRACE(name);
        client.upload(local.file("local.txt"), name);
        // Read from the server's folder, not through the client. A name mangled the same way on
        // upload and download would otherwise go unnoticed.
        EXPECT_EQ(server.read(name), "bytes");
        client.download(name, local.file("back.txt"));
        EXPECT_EQ(local.read("back.txt"), "bytes");
        client.deleteFile(name);
        EXPECT_FALSE(server.exists(name));
    }
}

TEST_F(FtpClientTest, activeAndPassiveModesBothTransfer) {
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        // The second round must not find the PORT command of the first.
        trace.clear();
        const std::string name = passive ? "passive.txt" : "active.txt";
        local.write(name, name + "\r\n");
        connect(passive);
        client.upload(local.file(name), name);
        const std::vector<std::string> names = client.listNames();
        // Looks for the name instead of comparing the whole list, as active.txt is still on the
        // server in the second round.
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
        client.download(name, local.file("back-" + name));
        EXPECT_EQ(local.read("back-" + name), name + "\r\n");
        client.disconnect();
        EXPECT_EQ(traced("> PORT "), !passive);
        // Either passive command will do; which one is used does not matter here.
        EXPECT_EQ(traced("> EPSV") || traced("> PASV"), passive);
    }
}

TEST_F(FtpClientTest, proxyLoginNamesTheServerInTheUserName) {
    FtpAccount a = account();
    // Only the proxy is contacted, so this name need not lead to a server. It shows up solely in
    // the user name, as user@server.
    a.server = "ftp.example.org";
    a.proxy = "127.0.0.1";  // the test server plays the proxy, which knows no such user
    const FtpError e = expectFtpError(FtpOperation::Connect, [&] { client.connect(a, options()); });
    EXPECT_EQ(e.replyCode(), 530);
    EXPECT_TRUE(traced("> USER tester@ftp.example.org"));
}

TEST_F(FtpClientTest, badConnectionSettingsGiveAMessage) {
    struct Row {
        const char* server;
        int port;
        const char* proxy;
    };
    // Each row has one bad setting: a server name that is empty or holds a slash, a blank or an
    // '@', a port of 0 or above 65535, and a proxy holding '#'.
    for (const Row& r : {Row{"", 21, ""}, Row{"host/../x", 21, ""}, Row{"a b", 21, ""}, Row{"user@host", 21, ""},
                         Row{"127.0.0.1", 0, ""}, Row{"127.0.0.1", 70000, ""}, Row{"127.0.0.1", 21, "proxy#x"}}) {
        SCOPED_TRACE(r.server);
        FtpAccount a = account();
        a.server = r.server;
        a.port = r.port;
        a.proxy = r.proxy;
        const FtpError e = expectFtpError(FtpOperation::Connect, [&] { client.connect(a); });
        EXPECT_NE(std::string(e.what()).find("Invalid"), std::string::npos) << e.what();
    }
    // The settings are refused before any exchange with a server, so nothing was traced.
    EXPECT_TRUE(trace.empty());
}

TEST_F(FtpClientTest, aServerThatDiesMidTransferGivesAFailure) {
    // 32 MiB, so that plenty is still to come when the first progress call arrives and the server
    // can be stopped in the middle.
    std::string big(32 << 20, 'z');
    server.write("big.bin", big);
    big.clear();
    const std::string target = local.write("big.bin", "previous");
    connect();
    client.setTransferType(TransferType::Image);
    bool killed = false;
    expectFtpError(FtpOperation::Download, [&] {
        client.download("big.bin", target, [&](std::uint64_t done, std::uint64_t) {
            // Waits until data has really arrived, and acts only once, since progress is reported
            // repeatedly.
            if (done > 0 && !killed) {
                killed = true;
                server.kill();
            }
        });
    });
    EXPECT_TRUE(killed);
    // The partial download did not replace the earlier local file.
    EXPECT_EQ(local.read("big.bin"), "previous");
    // With the server gone, the next operation fails as well.
    expectFtpError(FtpOperation::NameList, [&] { client.listNames(); });
}

TEST_F(FtpClientTest, aServerThatStopsAnsweringTimesOut) {
    server.write("big.bin", std::string(32 << 20, 'z'));
    FtpOptions o = options();
    o.timeout = 2s;
    client.connect(account(), o);
    client.setTransferType(TransferType::Image);
    bool paused = false;
    const FtpError stalled = expectFtpError(FtpOperation::Download, [&] {
        client.download("big.bin", local.file("big.bin"), [&](std::uint64_t done, std::uint64_t) {
            if (done > 0 && !paused) {
                paused = true;
                // Unlike a kill, a pause gives the client no closed connection to notice, so the
                // timeout has to end the transfer.
                server.pause();
            }
        });
    });
    EXPECT_TRUE(paused);
    EXPECT_FALSE(local.exists("big.bin"));
    // The server must run again before the next connect, or the login itself would time out.
    server.resume();

    client.connect(account(), o);
    // The same silence during a plain command, where no transfer is under way.
    server.pause();
    const FtpError silent = expectFtpError(FtpOperation::Command, [&] { client.command("NOOP"); });
    server.resume();
    // Without its first letter the word matches both "Timeout" and "timeout".
    EXPECT_NE(std::string(silent.what()).find("imeout"), std::string::npos) << silent.what();
}

// Regression: a server that sent a listing or a file a few bytes a second never tripped the stall
// bound and kept the operation running for as long as it liked.
TEST(FtpClientTrickle, aTrickleOfDataEndsTheOperationWithAMessageNamingIt) {
    PyFtpServer server(PyFtpServer::Listing::Plain, 16);
    for (int i = 0; i < 40; ++i) server.write("many/post-number-" + std::to_string(i) + ".txt", "");
    server.write("slow.bin", std::string(800, 'x'));
    TempDir local;
    CurlFtpClient client;
    FtpAccount a;
    a.server = "127.0.0.1";
    a.port = server.port();
    a.user = PyFtpServer::kUser;
    a.password = PyFtpServer::kPassword;
    FtpOptions o;
    o.timeout = 1s;

    // act performs the whole case on a fresh connection, and described is the start of the message
    // it must fail with.
    struct Row {
        const char* name;
        FtpOperation operation;
        std::function<void()> act;
        const char* described;
    };
    const std::vector<Row> rows = {
        {"listing", FtpOperation::NameList,
         [&] {
             // This step must succeed at the slow pace: the row expects a NameList failure, and an
             // error from changeDir would carry another operation.
             client.changeDir("many");
             client.listNames();
         },
         "The name listing of the remote folder \"many\" timed out"},
        {"download", FtpOperation::Download,
         [&] {
             client.setTransferType(TransferType::Image);
             client.download("slow.bin", local.file("slow.bin"));
         },
         "The download of \"slow.bin\" timed out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new connection for each row, so that the operation that timed out before has no effect
        // on this one.
        client.connect(a, o);
        const FtpError e = expectFtpError(row.operation, [&] { row.act(); });
        // A result of 0 means that the message begins with the text; whatever follows is left
        // open.
        EXPECT_EQ(std::string(e.what()).rfind(row.described, 0), 0u) << e.what();
        client.disconnect();
    }
    EXPECT_FALSE(local.exists("slow.bin"));
}

TEST_F(FtpClientTest, abortFromAnotherThreadStopsTheRunningTransfer) {
    server.write("big.bin", std::string(32 << 20, 'z'));
    connect();  // timeout 20 s: the abort, not the timeout, must end the stalled transfer
    client.setTransferType(TransferType::Image);
    // Passes the moment of the stall to the other thread. The abort comes only after the server
    // has been paused, so it hits a transfer that is under way and getting no more data.
    std::promise<void> stalled;
    std::thread stopper([&] {
        // The wait is bounded so that the thread can be joined even if the signal never comes.
        if (stalled.get_future().wait_for(30s) == std::future_status::ready) client.abort();
    });
    bool paused = false;
    const FtpError e = expectFtpError(FtpOperation::Download, [&] {
        client.download("big.bin", local.file("big.bin"), [&](std::uint64_t done, std::uint64_t) {
            if (done > 0 && !paused) {
                paused = true;
                server.pause();
                stalled.set_value();
            }
        });
    });
    // If no progress call came, the stopper is still waiting and is released here. Otherwise the
    // promise is set already, and setting it twice would throw.
    if (!paused) stalled.set_value();
    // A std::thread destroyed while still joinable ends the program, so the join comes before the
    // checks.
    stopper.join();
    server.resume();
    EXPECT_STREQ(e.what(), "Aborted");
    EXPECT_FALSE(client.isConnected());
    // The abort itself closes the connection and reports it, once.
    EXPECT_EQ(events, (std::vector<std::string>{"Connected", "Disconnected"}));
    EXPECT_STREQ(
        expectFtpError(FtpOperation::Download, [&] { client.download("big.bin", local.file("big.bin")); }).what(),
        "Not connected");
    EXPECT_FALSE(local.exists("big.bin"));
}

TEST_F(FtpClientTest, abortBetweenOperationsMakesTheNextOneFail) {
    connect();
    // With nothing running, the abort still counts: the connection is given up, and the next call
    // finds itself not connected.
    client.abort();
    EXPECT_STREQ(expectFtpError(FtpOperation::NameList, [&] { client.listNames(); }).what(), "Not connected");
    EXPECT_EQ(events, (std::vector<std::string>{"Connected", "Disconnected"}));
    connect();  // a new connection starts afresh
    EXPECT_TRUE(client.listNames().empty());
}

TEST(FtpClientConnect, aPortWhereNobodyListensIsAConnectionFailure) {
    int port = 0;
    {
        PyFtpServer gone;
        // The server exists just long enough to supply a port number. It is gone at the closing
        // brace, so nobody listens there afterwards.
        port = gone.port();
    }
    CurlFtpClient client;
    FtpAccount a;
    a.server = "127.0.0.1";
    a.port = port;
    a.user = "u";
    a.password = "p";
    FtpOptions o;
    o.timeout = 5s;
    const FtpError e = expectFtpError(FtpOperation::Connect, [&] { client.connect(a, o); });
    // No server answered, so there is no reply code to report.
    EXPECT_EQ(e.replyCode(), 0);
    EXPECT_FALSE(std::string(e.what()).empty());
    EXPECT_FALSE(client.isConnected());
}

// The counterpart of the plain fixture for TLS. It records the trace but no events, and each test
// chooses whether the client gets the CA file it needs to verify the server's certificate.
class FtpTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine where the server cannot
        // start reports a skip with its reason instead of a failure.
        if (!server.started()) GTEST_SKIP() << server.skipReason();
        client.setTrace([this](const std::string& line) { trace.push_back(line); });
    }

    FtpAccount account() const {
        FtpAccount a;
        a.server = "127.0.0.1";
        a.port = server.port();
        a.user = "anonymous";
        return a;
    }

    FtpOptions options(bool withCa) const {
        FtpOptions o;
        o.protocol = FtpProtocol::Ftps;
        o.timeout = 20s;
        // Without the CA file the certificate cannot be verified, which is the case the refusal
        // test needs.
        if (withCa) o.caFile = server.caFile();
        return o;
    }

    bool traced(std::string_view prefix) const { return anyStartsWith(trace, prefix); }

    test::VsftpdTlsServer server;
    TempDir local;
    CurlFtpClient client;
    std::vector<std::string> trace;
};

TEST_F(FtpTlsTest, uploadListAndDownloadOverTls) {
    const std::string bytes = binaryBytes(100000);
    local.write("a.bin", bytes);
    client.connect(account(), options(true));
    // The session starts in plain text on the normal port and is switched to TLS by this command.
    EXPECT_TRUE(traced("> AUTH TLS"));
    client.setTransferType(TransferType::Image);
    client.upload(local.file("a.bin"), "pub/a.bin");
    client.changeDir("pub");
    EXPECT_EQ(client.listNames(), std::vector<std::string>{"a.bin"});
    client.download("a.bin", local.file("back.bin"));
    client.disconnect();
    // Read from the server's own folder, so the upload is checked apart from the download.
    EXPECT_EQ(readFile(server.root() + "/pub/a.bin"), bytes);
    EXPECT_EQ(local.read("back.bin"), bytes);
    // TLS goes passive even when active mode was asked for.
    EXPECT_FALSE(traced("> PORT"));
}

TEST_F(FtpTlsTest, anUntrustedCertificateRefusesTheConnection) {
    const FtpError e = expectFtpError(FtpOperation::Connect, [&] { client.connect(account(), options(false)); });
    EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
    EXPECT_FALSE(client.isConnected());
    // The refusal comes before the login, so not even the user name was sent.
    EXPECT_FALSE(traced("> USER"));
}

// One listing as it arrives in bytes, and the names that must come out of it in order.
struct ListingRow {
    const char* label;
    std::string bytes;
    std::vector<std::string> names;
};

TEST(NameListReader, splitsOddListingsIntoNames) {
    // The rows fix these rules: LF ends a name, one CR before it is dropped, and an empty line
    // gives no name. A CR elsewhere belongs to the name, so "a\r\r\n" gives "a\r". At the end of
    // input a last name counts without its LF, and a single trailing CR is dropped there too.
    const ListingRow rows[] = {
        {"CR LF", "a.txt\r\nb.txt\r\n", {"a.txt", "b.txt"}},
        {"LF only", "a\nb\n", {"a", "b"}},
        {"no line end after the last name", "a\r\nb", {"a", "b"}},
        {"empty lines are no names", "\r\n\r\na\n\n\r\n", {"a"}},
        {"nothing", "", {}},
        {"line ends only", "\r\n\n\r\n", {}},
        {"a lone CR stays in the name", "a\rb\r\n", {"a\rb"}},
        {"CR CR LF keeps one CR", "a\r\r\n", {"a\r"}},
        {"a trailing lone CR", "a\r", {"a"}},
        {"blanks are kept", "  two  blanks \r\n", {"  two  blanks "}},
        {"NUL and high bytes pass through",
         std::string("n\0l\r\n\xE8\xB9\r\n", 8),
         {std::string("n\0l", 3), "\xE8\xB9"}},
        {"long but allowed",
         std::string(NameListReader::kMaxLine, 'x') + "\r\n",
         {std::string(NameListReader::kMaxLine, 'x')}},
    };
    // A line end may fall across two pieces, with CR last in one and LF first in the next, and the
    // result must not change. Short rows are cut at every position, ends included, so the four
    // bytes of "a\nb\n" give five cuts. Rows above 64 bytes step by 997 to keep the run short.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Every way of cutting the bytes into two pieces, and byte by byte.
        for (std::size_t cut = 0; cut <= row.bytes.size(); cut += row.bytes.size() > 64 ? 997 : 1) {
            std::vector<std::string> names;
            NameListReader reader([&](const std::string& n) { names.push_back(n); });
            reader.feed(std::string_view(row.bytes).substr(0, cut));
            reader.feed(std::string_view(row.bytes).substr(cut));
            // Needed for a last name without a line end: until this call the reader cannot know
            // that no more bytes follow.
            reader.finish();
            EXPECT_EQ(names, row.names) << "cut at " << cut;
        }
        std::vector<std::string> names;
        NameListReader reader([&](const std::string& n) { names.push_back(n); });
        for (const char c : row.bytes) reader.feed(std::string_view(&c, 1));
        reader.finish();
        EXPECT_EQ(names, row.names) << "byte by byte";
    }
}

TEST(NameListReader, refusesAnEndlessLine) {
    // The line must be refused whether it is ended properly or simply breaks off.
    for (const std::string& tail : {std::string(), std::string("\r\n")}) {
        std::vector<std::string> names;
        NameListReader reader([&](const std::string& n) { names.push_back(n); });
        reader.feed("first\r\n");
        // One byte above the limit; the table above has a line of exactly kMaxLine bytes that
        // passes.
        const std::string line(NameListReader::kMaxLine + 1, 'y');
        const FtpError e = expectFtpError(FtpOperation::NameList, [&] {
            // Single bytes, so the reader has to add up the length over many calls and cannot
            // judge it from one piece.
            for (const char c : line) reader.feed(std::string_view(&c, 1));
            reader.feed(tail);
            reader.finish();
        });
        EXPECT_EQ(e.statusText(), "NList failure");
        EXPECT_NE(std::string(e.what()).find("4096"), std::string::npos) << e.what();
        // Names completed before the overlong line have been delivered already, and the failure
        // does not take them back.
        EXPECT_EQ(names, std::vector<std::string>{"first"});
    }
}

}  // namespace
}  // namespace pm
