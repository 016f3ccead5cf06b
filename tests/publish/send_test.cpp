#include "publish/send.h"

#include "publishfixture.h"

#include "publish/readback.h"
#include "publish/uploadops.h"

#include "generator/generation.h"

#include "posts/editor.h"
#include "posts/postindex.h"

#include "project/projectworkspace.h"

#include "base/errors.h"
#include "base/paths.h"

#include <future>
#include <stop_token>
#include <thread>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::binaryBytes;
using test::messageOf;
using test::PublishTest;
using test::PyFtpServer;

class SendTest : public PublishTest {
protected:
    std::vector<int> progress;
    void send(std::chrono::milliseconds timeout = kFtpTimeout) {
        sendToFtp(
            ws, client, [this](int p) { progress.push_back(p); }, timeout);
    }
    // The log from "Connected" on.
    std::vector<std::string> sessionLog() const {
        const auto lines = log();
        const auto from = std::find(lines.begin(), lines.end(), "Connected");
        return {from, lines.end()};
    }
};

TEST_F(SendTest, aSendCarriesEveryListIntoItsFolderWithItsTransferType) {
    ws.uploads.lstFILESFTP.pushBack(writeLocal("index.html", "<p>a</p>\r\n<p>b</p>\r\n"));
    // A page from a subfolder keeps its place below the remote main folder.
    ws.uploads.lstFILESFTP.pushBack(writeLocal("arch/2003-04.html", "month\r\n"));
    writeLocal("data/1049328060.txt", "Title\t\t\t\t\r\nbody\r\n");
    setAllFiles(ws, true);
    const std::string zipBytes = readLocal("data/data.zip");
    writeLocal("conf/style.css", "a {}\r\n");
    const std::string gif = binaryBytes(5000);
    writeLocal("conf/Logo.GiF", gif);
    setOtherFiles(ws, true);
    const std::string jpg = binaryBytes(70000);
    writeLocal("img/p.jpg", jpg);
    setAllImages(ws, true);
    ws.settings.lstCHANGED = {"2003-04", "1049328060.txt"};
    const std::vector<std::string> confFiles = ws.uploads.lstOTHERFILES;

    send();

    EXPECT_EQ(server.names("www"), (std::vector<std::string>{"arch", "conf", "data", "img", "index.html"}));
    EXPECT_EQ(server.read("www/index.html"),
              "<p>a</p>\n<p>b</p>\n");  // ASCII: the server's own line ends
    EXPECT_EQ(server.read("www/arch/2003-04.html"), "month\n");
    EXPECT_EQ(server.read("www/data/data.zip"), zipBytes);
    EXPECT_EQ(server.names("www/conf"), (std::vector<std::string>{"Blog.pmp", "Logo.GiF", "style.css"}));
    EXPECT_EQ(server.read("www/conf/style.css"), "a {}\n");
    EXPECT_EQ(server.read("www/conf/Logo.GiF"), gif);
    // Regression: the copy carried the stored password form, which any reader of the remote conf
    // folder could turn back into the password; the local project file keeps it.
    EXPECT_EQ(server.read("www/conf/Blog.pmp"), "[Tform1]\nedtUSER_Text=tester\nlblPASS_Caption=---\n");
    EXPECT_EQ(t.dir.read("conf/Blog.pmp"), "[Tform1]\r\nedtUSER_Text=tester\r\nlblPASS_Caption=A1B2\r\n");
    EXPECT_EQ(server.read("www/img/p.jpg"), jpg);

    // What went is cleared; the images and the conf files stay listed for the next send.
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
    EXPECT_TRUE(ws.uploads.lstDATAFTP.empty());
    EXPECT_TRUE(ws.settings.lstCHANGED.empty());
    EXPECT_EQ(ws.uploads.lstIMAGES, std::vector<std::string>{"p.jpg"});
    EXPECT_EQ(ws.uploads.lstOTHERFILES, confFiles);
    EXPECT_FALSE(hasLocal("conf/Blog.pmp"));
    EXPECT_FALSE(hasLocal("data/data.zip"));
    EXPECT_TRUE(ws.uploads.chkALLFILES);

    // What the pages link to goes first, the pages after it.
    std::vector<std::string> expected = {"Connected", "Creating remote folder /www/arch",
                                         "Starting transfer of data.zip", "Transfer OK"};
    for (const auto& f : confFiles) {
        expected.push_back("Starting transfer of " + std::string(baseName(f)));
        expected.push_back("Transfer OK");
    }
    for (const char* line : {"Starting transfer of Blog.pmp", "Transfer OK", "Starting transfer of p.jpg",
                             "Transfer OK", "Starting transfer of index.html", "Transfer OK",
                             "Starting transfer of 2003-04.html", "Transfer OK", "Disconnected"}) {
        expected.push_back(line);
    }
    EXPECT_EQ(sessionLog(), expected);
    // The share of the bytes sent, never going back.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // No temporary file is left behind.
    for (const auto& f : filesBelow(server.file("www"))) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
    expectPasswordNowhere();
}

TEST_F(SendTest, withEveryListEmptyOnlyTheProjectFileGoes) {
    send();
    EXPECT_EQ(filesBelow(server.file("www")), std::vector<std::string>{"conf/Blog.pmp"});
    EXPECT_EQ(sessionLog(),
              (std::vector<std::string>{"Connected", "Starting transfer of Blog.pmp", "Transfer OK", "Disconnected"}));
    EXPECT_TRUE(ws.uploads.lstOTHERFILES.empty());
    EXPECT_FALSE(hasLocal("conf/Blog.pmp"));
    EXPECT_EQ(t.dir.read("conf/Blog.pmp").substr(0, 8), "[Tform1]");  // the original stays
}

// The folders are emptied after the uploads, of everything but what was just sent: the server's
// copy of the posts is never gone while the new one is on its way.
TEST_F(SendTest, remoteDeletionsEmptyTheDataAndConfFoldersOfAllButWhatWasSent) {
    server.write("www/data/1.txt", "old");
    server.write("www/data/2.txt", "old");
    server.write("www/conf/old.css", "old");
    server.write("www/keep.html", "stays");
    writeLocal("data/3.txt", "T\t\t\t\t\r\nnew\r\n");
    setAllFiles(ws, true);
    ws.uploads.chkDELDATAREMOTE = true;
    ws.uploads.chkDELCONFREMOTE = true;

    send();

    EXPECT_EQ(server.names("www/data"), std::vector<std::string>{"data.zip"});
    EXPECT_EQ(server.names("www/conf"), std::vector<std::string>{"Blog.pmp"});
    EXPECT_EQ(server.read("www/keep.html"), "stays");
}

TEST_F(SendTest, aRemoteEntryThatCannotBeDeletedStopsTheSend) {
    server.write("www/data/a.txt", "old");
    std::filesystem::create_directories(server.file("www/data/sub"));
    ws.uploads.lstFILESFTP.pushBack(writeLocal("index.html", "x\r\n"));
    ws.uploads.chkDELDATAREMOTE = true;

    const std::string message = messageOf<FtpError>([&] { send(); });
    EXPECT_EQ(message.substr(0, 4), "550 ") << message;
    EXPECT_EQ(ws.status.text(), "Delete failure");
    EXPECT_FALSE(server.exists("www/data/a.txt"));  // listed before the folder, deleted before the stop
    // The deletions come after the uploads: the page arrived and is off the list; the change keys
    // stay for the next send.
    EXPECT_EQ(server.read("www/index.html"), "x\n");
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
}

// Each fault stops the send with its message and status text; everything that did not arrive stays listed,
// the change keys stay and the project file copy stays, and nothing outside the project's
// folders is written.
TEST_F(SendTest, faultsStopTheSendAndKeepEverythingForTheNextOne) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        const char* messageStart;
        const char* status;
        std::vector<std::string> left = {"a.html", "b.html", "c.html"};  // the queue afterwards
        bool imagesSent = false;
    };
    const std::vector<Row> rows = {
        {"refused login", [this] { s.edtPASSWORD = "wrong"; }, "530 ", ""},
        {"port not a whole number", [this] { s.edtPORT = "21x"; }, "'21x' is not a valid integer value", ""},
        {"remote data folder that cannot be created",
         [this] {
             server.write("www/blocked", "a file");
             s.rDATAPATH = "/www/blocked/data/";
             ws.uploads.chkDELDATAREMOTE = true;
         },
         "550 ", "MakeDir failure"},
        {"remote main folder that cannot be created",
         [this] {
             server.write("www/blocked", "a file");
             s.rPATHMAIN = "/www/blocked/";
         },
         "550 ", "MakeDir failure"},
        // A folder in the page's place: the upload goes, its rename cannot.
        {"rename refused in the middle of the queue",
         [this] { std::filesystem::create_directories(server.file("www/b.html")); },
         "550 ",
         "Rename failure",
         {"b.html", "c.html"},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(server.file("www"));
        for (const char* f : {"www/data", "www/conf", "www/img"}) std::filesystem::create_directories(server.file(f));
        std::filesystem::remove(server.file("www/blocked"));
        resetSettings();
        ws.uploads = UploadList{};
        ws.status.set("");
        std::filesystem::remove(local("conf/Blog.pmp"));
        for (const char* page : {"a.html", "b.html", "c.html"}) {
            ws.uploads.lstFILESFTP.pushBack(writeLocal(page, page));
        }
        ws.uploads.lstIMAGES = {"p.jpg"};
        writeLocal("img/p.jpg", "jpg");
        s.lstCHANGED = {"2003-04"};
        ws.uploads.lstDELETEFTP = {local("old.html")};
        row.arrange();
        const std::vector<std::string> before = filesBelow(t.dir.path());

        const std::string message = messageOf<Error>([&] { send(); });

        EXPECT_EQ(message.rfind(row.messageStart, 0), 0u) << message;
        EXPECT_EQ(message.find(PyFtpServer::kPassword), std::string::npos);
        EXPECT_EQ(ws.status.text(), row.status);
        std::vector<std::string> left;
        for (const auto& path : ws.uploads.lstFILESFTP) left.emplace_back(baseName(path));
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(ws.uploads.lstIMAGES, std::vector<std::string>{"p.jpg"});
        EXPECT_EQ(ws.uploads.lstOTHERFILES, std::vector<std::string>{local("conf/Blog.pmp")});
        EXPECT_EQ(s.lstCHANGED, std::vector<std::string>{"2003-04"});
        EXPECT_EQ(ws.uploads.lstDELETEFTP, std::vector<std::string>{local("old.html")});
        EXPECT_TRUE(hasLocal("conf/Blog.pmp"));
        EXPECT_FALSE(client.isConnected());
        // Only the project file copy is new locally; no temporary file stays on the server.
        std::vector<std::string> after = filesBelow(t.dir.path());
        std::erase(after, "site/conf/Blog.pmp");
        std::vector<std::string> expectedAfter = before;
        std::erase(expectedAfter, "site/conf/Blog.pmp");
        EXPECT_EQ(after, expectedAfter);
        EXPECT_EQ(server.names("www/img").empty(), !row.imagesSent);
        for (const auto& f : filesBelow(server.file("www"))) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
        expectPasswordNowhere();
    }
}

// Regression: the first send to an empty server stopped at the first missing folder ("CWD /conf",
// 550, "Upload failure").
TEST_F(SendTest, aFirstSendToAnEmptyServerCreatesTheRemoteFoldersParentsFirst) {
    std::filesystem::remove_all(server.file("www"));
    s.rPATHMAIN = "/www/blog/";
    s.rDATAPATH = "/www/blog/data/";
    s.rCONFPATH = "conf/";  // relative: from the login folder
    s.rIMGPATH = "/www/blog/img/";
    ws.uploads.lstFILESFTP.pushBack(writeLocal("index.html", "home\r\n"));
    writeLocal("data/1049328060.txt", "T\t\t\t\t\r\nbody\r\n");
    setAllFiles(ws, true);
    ws.uploads.lstIMAGES = {"p.jpg"};
    writeLocal("img/p.jpg", "jpg");

    send();

    EXPECT_EQ(filesBelow(server.root()), (std::vector<std::string>{"conf/Blog.pmp", "www/blog/data/data.zip",
                                                                   "www/blog/img/p.jpg", "www/blog/index.html"}));
    std::vector<std::string> created;
    for (const auto& line : log()) {
        if (line.rfind("Creating remote folder ", 0) == 0) created.push_back(line.substr(23));
    }
    EXPECT_EQ(created, (std::vector<std::string>{"/www", "/www/blog", "/www/blog/data", "conf", "/www/blog/img"}));
    // A second send finds every folder and creates none.
    ws.uploads.lstFILESFTP.pushBack(writeLocal("index.html", "home again\r\n"));
    const std::size_t before = log().size();
    send();
    for (std::size_t i = before; i < log().size(); ++i) EXPECT_EQ(log()[i].rfind("Creating", 0), std::string::npos);
    EXPECT_EQ(server.read("www/blog/index.html"), "home again\n");
}

// Every project file among the conf files goes without its stored password, and a conf folder that
// is the folder of the project files keeps the project file after the send.
TEST_F(SendTest, noProjectFileReachesTheServerWithItsStoredPassword) {
    const std::string withPassword = "[Tform1]\r\nedtUSER_Text=tester\r\nlblPASS_Caption=A1B2\r\n";
    struct Row {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Row> rows = {
        // What a failed send of an older version left, and the step keeps.
        {"copy left in the conf folder", [&] { writeLocal("conf/Blog.pmp", withPassword); }},
        {"another project file among the conf files",
         [&] {
             writeLocal("conf/Other.pmp", withPassword);
             setOtherFiles(ws, true);
         }},
        {"conf folder holding the project files", [&] { s.pathCONF = t.dir.file("conf"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetSettings();
        ws.uploads = UploadList{};
        std::filesystem::remove_all(local("conf"));
        std::filesystem::create_directories(local("conf"));
        std::filesystem::remove_all(server.file("www/conf"));
        std::filesystem::create_directories(server.file("www/conf"));
        row.arrange();

        send();

        for (const auto& name : server.names("www/conf")) {
            EXPECT_EQ(server.read("www/conf/" + name), "[Tform1]\nedtUSER_Text=tester\nlblPASS_Caption=---\n") << name;
        }
        EXPECT_EQ(t.dir.read("conf/Blog.pmp"), withPassword);
    }
}

TEST_F(SendTest, aSendWithoutPasswordStopsBeforeAnythingIsWritten) {
    s.edtPASSWORD.clear();
    EXPECT_EQ(messageOf<UserError>([&] { send(); }), kSetupFtpMessage);
    EXPECT_FALSE(hasLocal("conf/Blog.pmp"));
    EXPECT_TRUE(log().empty());
}

// A run without feed templates still queues the feeds' paths; a file that was never written is
// passed over, so that such a project can be sent at all.
TEST_F(SendTest, aQueuedFileThatWasNeverWrittenIsPassedOver) {
    ws.uploads.lstFILESFTP.pushBack(writeLocal("a.html", "a"));
    ws.uploads.lstFILESFTP.pushBack(local("rss.xml"));
    send();
    EXPECT_EQ(server.names("www"), (std::vector<std::string>{"a.html", "conf", "data", "img"}));
    EXPECT_TRUE(logged("Skipping rss.xml: not generated"));
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
}

// Pages the site check deleted here go from the remote main folder, where the queue sends pages,
// once the uploads are done; a page the server never had is passed over.
TEST_F(SendTest, pagesQueuedForDeletionGoFromTheServerAfterTheUploads) {
    server.write("www/archiv/1049000000-old-title.html", "old");
    server.write("www/categ-gone.html", "old");
    server.write("www/keep.html", "stays");
    ws.project.storageTarget = projectFile;
    ws.uploads.lstFILESFTP.pushBack(writeLocal("index.html", "new\r\n"));
    ws.uploads.lstDELETEFTP = {local("archiv/1049000000-old-title.html"), local("never-sent.html"),
                               local("categ-gone.html")};
    writeRemoteDeletions(ws);

    send();

    EXPECT_EQ(server.names("www"),
              (std::vector<std::string>{"archiv", "conf", "data", "img", "index.html", "keep.html"}));
    EXPECT_TRUE(server.names("www/archiv").empty());
    const auto lines = sessionLog();
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("Transfer OK"), at("Deleting 1049000000-old-title.html"));
    EXPECT_LT(at("Skipping never-sent.html: not on the server"), at("Deleting categ-gone.html"));
    EXPECT_LT(at("Deleting categ-gone.html"), at("Disconnected"));
    EXPECT_TRUE(ws.uploads.lstDELETEFTP.empty());
    // Done, so a later session does not try again.
    readRemoteDeletions(ws);
    EXPECT_TRUE(ws.uploads.lstDELETEFTP.empty());
    EXPECT_EQ(t.dir.read("conf/Blog.pmp").find("lstDELETEFTP"), std::string::npos);
}

TEST_F(SendTest, theSendAfterAFailureRepeatsWhatDidNotGo) {
    for (const char* page : {"a.html", "b.html", "c.html"}) ws.uploads.lstFILESFTP.pushBack(writeLocal(page, page));
    s.lstCHANGED = {"2003-04"};
    std::filesystem::create_directories(server.file("www/b.html"));
    EXPECT_THROW(send(), FtpError);
    EXPECT_EQ(server.read("www/a.html"), "a.html");
    EXPECT_FALSE(server.exists("www/c.html"));
    const std::string copyBefore = readLocal("conf/Blog.pmp");
    // The copy left by the failed send is the one that goes, even after the project changed.
    t.dir.write("conf/Blog.pmp", "[Tform1]\r\nchanged=1\r\n");

    std::filesystem::remove(server.file("www/b.html"));
    send();
    EXPECT_EQ(server.names("www"), (std::vector<std::string>{"a.html", "b.html", "c.html", "conf", "data", "img"}));
    EXPECT_EQ(server.read("www/conf/Blog.pmp"), "[Tform1]\nedtUSER_Text=tester\nlblPASS_Caption=---\n");
    EXPECT_EQ(copyBefore, "[Tform1]\r\nedtUSER_Text=tester\r\nlblPASS_Caption=---\r\n");
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
    EXPECT_TRUE(s.lstCHANGED.empty());
    EXPECT_TRUE(ws.uploads.lstOTHERFILES.empty());
    EXPECT_FALSE(hasLocal("conf/Blog.pmp"));
}

TEST_F(SendTest, aServerThatDiesOrFallsSilentEndsTheSendWithAMessage) {
    // The server acts when the second page starts, so the first one is surely in place.
    for (const auto fault : {test::PyFtpServer::Fault::Stall, test::PyFtpServer::Fault::LinkDown}) {
        SCOPED_TRACE(fault == test::PyFtpServer::Fault::Stall ? "server falls silent" : "connection dropped");
        server.clearFaults();
        server.failUploadOf("/www/" + temporaryUploadName("b.html"), fault);
        ws.uploads.lstFILESFTP.clear();
        for (const char* page : {"a.html", "b.html"}) ws.uploads.lstFILESFTP.pushBack(writeLocal(page, page));
        const std::string message = messageOf<FtpError>([&] {
            sendToFtp(
                ws, client, [](int) {}, 2s);
        });
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(ws.status.text(), "Upload failure");
        ASSERT_EQ(ws.uploads.lstFILESFTP.size(), 1u);
        EXPECT_EQ(baseName(ws.uploads.lstFILESFTP.toVector()[0]), "b.html");
        EXPECT_FALSE(client.isConnected());
        server.resume();
        server.clearFaults();
        EXPECT_EQ(server.read("www/a.html"), "a.html");
    }
}

// The window's Stop and Ctrl+C on the command line ask for the stop from another thread while the
// send waits on a stalled server.
TEST_F(SendTest, aStopFromAnotherThreadEndsARunningSendAsAFailureDoes) {
    for (const char* page : {"a.html", "b.html"}) ws.uploads.lstFILESFTP.pushBack(writeLocal(page, page));
    s.lstCHANGED = {"2003-04"};
    std::stop_source stop;
    ws.stop = stop.get_token();
    std::promise<void> stalled;
    auto result = std::async(std::launch::async, [&] {
        try {
            sendToFtp(
                ws, client,
                [&, told = false](int) mutable {
                    // The first report once connected comes before the first file goes.
                    if (!told && client.isConnected()) {
                        told = true;
                        server.pause();
                        stalled.set_value();
                    }
                },
                60s);
        } catch (const FtpError& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    });
    ASSERT_EQ(stalled.get_future().wait_for(30s), std::future_status::ready);
    stop.request_stop();
    // Regression: a stop was not seen while libcurl waited for an active-mode data connection,
    // so now and then the send went on for up to a minute; the stop now wakes the transfer loop.
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    server.resume();
    ASSERT_TRUE(server.waitUntilIdle());
    // Aborted inside the upload, or, had the stop come just before it, not connected any more.
    const std::string message = result.get();
    EXPECT_TRUE(message == "Aborted" || message == "Not connected") << message;
    EXPECT_EQ(ws.status.text(), "Upload failure");
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(log().back(), "Disconnected");
    EXPECT_EQ(ws.uploads.lstFILESFTP.size(), 2u);
    EXPECT_EQ(s.lstCHANGED, std::vector<std::string>{"2003-04"});
    EXPECT_TRUE(hasLocal("conf/Blog.pmp"));  // the project file's copy waits for the next send

    // A command whose stop was asked for before it began does not even connect.
    const int logins = server.loginCount();
    EXPECT_EQ(messageOf<FtpError>([&] { readFromFtp(ws, client); }), "Aborted");
    EXPECT_EQ(server.loginCount(), logins);

    // The next command, with a stop of its own, is served by the same client.
    ws.stop = {};
    send();
    EXPECT_EQ(server.read("www/b.html"), "b.html");
}

TEST_F(SendTest, connectionSettingsComeFromTheProject) {
    s.edtPORT = " 2121";
    s.chkPROXY = true;
    s.edtFIREWALL = "proxy.example.org";
    s.rgPROTOCOL = 1;
    s.edtCAFILE = "/etc/ca.pem";
    const FtpAccount a = ftpAccountFrom(s);
    EXPECT_EQ(a.port, 2121);
    EXPECT_EQ(a.proxy, "proxy.example.org");
    EXPECT_EQ(a.server, "127.0.0.1");
    const FtpOptions o = ftpOptionsFrom(s, 5s);
    EXPECT_TRUE(o.protocol == FtpProtocol::Ftps && o.passive);
    EXPECT_EQ(o.caFile, "/etc/ca.pem");
    EXPECT_EQ(o.timeout, 5s);
    s.chkPROXY = false;
    EXPECT_TRUE(ftpAccountFrom(s).proxy.empty());
    for (const char* port : {"", "21.5", "port"}) {
        s.edtPORT = port;
        EXPECT_THROW(ftpAccountFrom(s), ConversionError) << port;
    }
}

// A post changed after a send: the changed-only run queues its pages, and the send carries
// exactly those.
TEST_F(SendTest, aSecondSendAfterAChangeCarriesOnlyWhatChanged) {
    s.chkSEO = true;
    s.edtKEYWORDS = "kw";
    s.fileDATUM = t.dir.file("none.dat");
    s.fileincludes = t.dir.file("none.dat");
    s.fileTEMPLATE = writeLocal("conf/template.html",
                                "<body>\r\n<!-- %CONTENT_START% count=\"3\" -->\r\n<h3><!-- %TITLE% --></h3>\r\n"
                                "<!-- %CONTENT% -->\r\n<!-- %CONTENT_END% -->\r\n</body>\r\n");
    s.archiveTEMPLATE = writeLocal("conf/archtemp.html",
                                   "<!-- %CONTENT_START% count=\"3\" -->\r\n<h2><!-- %TITLE% --></h2>\r\n"
                                   "<!-- %CONTENT_END% -->\r\n");
    s.categoryTEMPLATE = writeLocal("conf/categtemp.html", "<!-- %CONTENT_START% -->\r\n<!-- %CONTENT_END% -->\r\n");
    s.allarchiveTEMPLATE = writeLocal("conf/allarch.html", "<!-- %ALL_ARCHIVES% -->");
    s.postsTEMPLATE = writeLocal("conf/posts.html", "<h1><!-- %TITLE% --></h1>\r\n<!-- %CONTENT% -->\r\n");
    // The main page's run always queues the feeds and the text export.
    s.edtRSSTEMPLATE = writeLocal("conf/template.rss", "<rss><!-- %ITEMS% --></rss>\r\n");
    s.edtATOMTEMPLATE = writeLocal("conf/template.atom", "<feed><!-- %ATOM_ITEMS% --></feed>\r\n");
    s.edtTXTTEMPLATE = writeLocal("conf/template.txt", "<!-- %CONTENT% -->\r\n");
    writeLocal("data/1049328060.txt", "April\t\t\t\t\r\nfirst\r\n");  // 2003-04-03
    writeLocal("data/1052352000.txt", "May\t\t\t\t\r\nsecond\r\n");   // 2003-05-08

    generateSite(ws, true);
    const std::vector<std::string> firstQueue = ws.uploads.lstFILESFTP.toVector();
    send();
    ASSERT_TRUE(server.exists("www/2003-04.html")) << ::testing::PrintToString(server.names("www"));
    ASSERT_TRUE(server.exists("www/2003-05.html"));
    for (const auto& name : server.names("www")) {
        if (name.find('.') != std::string::npos) std::filesystem::remove(server.file("www/" + name));
    }

    editPost(ws, "1052352000.txt");
    ws.editor.setBody("second, edited");
    ASSERT_TRUE(savePost(ws));
    generateSite(ws, false);
    std::vector<std::string> queued;
    for (const auto& path : ws.uploads.lstFILESFTP) queued.emplace_back(baseName(path));
    std::sort(queued.begin(), queued.end());
    queued.erase(std::unique(queued.begin(), queued.end()), queued.end());
    send();

    std::vector<std::string> sent;
    for (const auto& name : server.names("www")) {
        if (name.find('.') != std::string::npos) sent.push_back(name);
    }
    EXPECT_EQ(sent, queued);
    EXPECT_LT(queued.size(), firstQueue.size());
    EXPECT_TRUE(server.exists("www/2003-05.html"));
    EXPECT_FALSE(server.exists("www/2003-04.html"));
    EXPECT_NE(server.read("www/2003-05.html").find("May"), std::string::npos);
    EXPECT_TRUE(s.lstCHANGED.empty());
}

// Regression: every queued page went flat into the remote main folder, so with an archive folder
// set the main page's links into it ("archiv/2003-04.html") led nowhere on the server.
TEST_F(SendTest, pagesOfTheArchiveFolderKeepTheirPlaceSoTheMainPagesLinksHold) {
    makeStarterSite("archiv/");
    generateSite(ws, true);
    send();

    const std::string main = server.read("www/index.html");
    std::vector<std::string> links;
    for (std::size_t at = main.find("href=\"archiv/"); at != std::string::npos;
         at = main.find("href=\"archiv/", at + 1)) {
        const std::size_t start = at + 6;
        links.push_back(main.substr(start, main.find_first_of("\"#", start) - start));
    }
    ASSERT_FALSE(links.empty()) << main;
    for (const auto& link : links) EXPECT_TRUE(server.exists("www/" + link)) << link;
    // A file outside the main folder keeps its place in the remote main folder.
    ws.uploads.lstFILESFTP.pushBack(t.dir.write("elsewhere/extra.html", "x\r\n"));
    send();
    EXPECT_TRUE(server.exists("www/extra.html"));
}

TEST(SendTls, aSendOverExplicitTlsWithTheProjectsCaFile) {
    test::VsftpdTlsServer server;
    if (!server.started()) GTEST_SKIP() << server.skipReason();
    test::TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;
    ProjectSettings& s = ws.settings;
    ws.project.name = "Blog";
    t.dir.write("conf/Blog.pmp", "[Tform1]\r\n");
    s.pathCONF = t.dir.file("site/conf");
    s.pathIMG = t.dir.file("site/img");
    std::filesystem::create_directories(s.pathCONF);
    s.edtFTPADDRESS = "127.0.0.1";
    s.edtPORT = std::to_string(server.port());
    s.edtUSER = "anonymous";
    s.edtPASSWORD = "guest";
    s.rgPROTOCOL = 1;
    s.edtCAFILE = server.caFile();
    s.rPATHMAIN = "/pub/";
    s.rCONFPATH = "/pub/";
    ws.uploads.lstFILESFTP.pushBack(t.dir.write("site/index.html", "tls\r\n"));
    CurlFtpClient client;
    sendToFtp(ws, client, {}, 20s);
    EXPECT_EQ(readFile(server.root() + "/pub/index.html"),
              "tls\r\n");  // vsftpd stores ASCII as it comes
    EXPECT_TRUE(fileExists(server.root() + "/pub/Blog.pmp"));
}

}  // namespace
}  // namespace pm
