/*
 * Checks how a project is fetched back from an FTP server, in two steps that share state in
 * ws.uploads. readFromFtp fills lstFROMFTP with the names in the remote data folder and
 * lstTEMPFROMFTP with those in the conf folder; downloadDataList and downloadConfList then fetch
 * the listed names into the local folders and empty their list on success. A download without a
 * read before it therefore works on whatever the list holds. The tests arrange files on the
 * server, run these steps through one client, and compare local files, log lines, status text and
 * lists, with most weight on failures leaving local files as they were.
 */
#include "publish/readback.h"

#include "publishfixture.h"

#include "publish/dataarchive.h"
#include "publish/send.h"
#include "publish/uploadops.h"

#include "posts/postindex.h"

#include "base/errors.h"

#include <functional>

namespace pm {
namespace {

using test::messageOf;
using test::PublishTest;
using test::PyFtpServer;

class ReadBackTest : public PublishTest {
protected:
    // Only lists the remote folders. A test that wants the files must call a download function
    // afterwards, with the same workspace.
    void read() { readFromFtp(ws, client); }
};

TEST_F(ReadBackTest, readListsTheRemoteDataAndConfFolders) {
    server.write("www/data/1049328060.txt", "a");
    server.write("www/data/1052352000.txt", "b");
    server.write("www/conf/style.css", "c");
    // The stale entries show that a read replaces both lists; were the new names appended, the
    // comparisons below would fail.
    ws.uploads.lstFROMFTP = {"stale"};
    ws.uploads.lstTEMPFROMFTP = {"stale"};
    read();
    EXPECT_EQ(ws.uploads.lstFROMFTP, (std::vector<std::string>{"1049328060.txt", "1052352000.txt"}));
    EXPECT_EQ(ws.uploads.lstTEMPFROMFTP, std::vector<std::string>{"style.css"});
    EXPECT_EQ(log(), (std::vector<std::string>{"Connected", "Disconnected"}));
}

TEST_F(ReadBackTest, readNeedsAProjectAndTheFtpParameters) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    // Each row removes one precondition. The remote conf folder is not among them: without it the
    // read gets as far as the server, as the next test shows.
    const std::vector<Row> rows = {
        {"no project", [this] { ws.project.name.clear(); }, std::string(kNoProjectMessage)},
        {"no server", [this] { s.edtFTPADDRESS.clear(); }, std::string(kSetupFtpMessage)},
        {"no user", [this] { s.edtUSER.clear(); }, std::string(kSetupFtpMessage)},
        {"no password", [this] { s.edtPASSWORD.clear(); }, std::string(kSetupFtpMessage)},
        {"no remote data folder", [this] { s.rDATAPATH.clear(); }, std::string(kSetupFtpMessage)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // s refers to the workspace's own settings, so what a row clears would carry over into the
        // next. The copy is put back at the end of the round.
        const ProjectSettings saved = s;
        const std::string name = ws.project.name;
        ws.uploads.lstFROMFTP = {"stale"};
        row.arrange();
        EXPECT_EQ(messageOf<UserError>([&] { read(); }), row.message);
        // The lists are emptied only once a project is open.
        EXPECT_EQ(ws.uploads.lstFROMFTP.empty(), ws.hasProject());
        // An empty log means the refusal came before any connection, as connecting would have
        // logged "Connected".
        EXPECT_TRUE(log().empty());
        s = saved;
        ws.project.name = name;
    }
}

// The data folder is listed before the change to the conf folder, so the failure leaves lstFROMFTP
// filled with this read's names and the connection closed.
TEST_F(ReadBackTest, anEmptyConfPathFailsTheReadAfterTheDataListIsFilled) {
    server.write("www/data/1.txt", "a");
    s.rCONFPATH.clear();
    EXPECT_THROW(read(), FtpError);
    EXPECT_EQ(ws.status.text(), "ChangeDir failure");
    EXPECT_EQ(ws.uploads.lstFROMFTP, std::vector<std::string>{"1.txt"});
    EXPECT_FALSE(client.isConnected());
}

TEST_F(ReadBackTest, dataListDownloadsNameByNameInAscii) {
    server.write("www/data/1.txt", "new\nlines\n");
    server.write("www/data/2.txt", "two\n");
    // Both rounds run in one fixture: the local files are written anew, while the server's files
    // stay and the log keeps growing.
    for (const bool deleteLocal : {false, true}) {
        SCOPED_TRACE(deleteLocal ? "deleting local files" : "keeping local files");
        writeLocal("data/1.txt", "old");
        writeLocal("data/local-only.txt", "mine");
        // Where this round's log lines begin; the comparison at the end of the round leaves out
        // those of the round before.
        const std::size_t from = log().size();
        ws.uploads.chkDELDATALOCAL = deleteLocal;
        // Needed in each round, because a finished download empties the list.
        read();
        downloadDataList(ws, client);
        // An ASCII transfer turns the server's LF into the local CR LF, so the four bytes of
        // "two\n" arrive as five.
        EXPECT_EQ(readLocal("data/1.txt"), "new\r\nlines\r\n");
        EXPECT_EQ(readLocal("data/2.txt"), "two\r\n");
        EXPECT_EQ(hasLocal("data/local-only.txt"), !deleteLocal);
        EXPECT_TRUE(ws.uploads.lstFROMFTP.empty());
        std::vector<std::string> expected = {"Connected",   "Disconnected",
                                             "Connected",   "Starting transfer of 1.txt",
                                             "Transfer OK", "Starting transfer of 2.txt",
                                             "Transfer OK"};
        // Local files are deleted only after the last transfer is through, and only those the
        // server did not list: 1.txt and 2.txt get no such line.
        if (deleteLocal) expected.push_back("Deleting file local-only.txt...");
        expected.push_back("Disconnected");
        const std::vector<std::string> lines = log();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()), expected);
        EXPECT_TRUE(t.host.asked.empty());
    }
}

TEST_F(ReadBackTest, aDataArchiveAloneIsFetchedAndUnpackedOnYes) {
    test::TempDir src;
    const std::string zip = src.file("data.zip");
    // A real archive, so that the Yes round can unpack it. Its entry names are the post file
    // names, one of which also exists locally.
    writeDataArchive({src.write("1049328060.txt", "A\r\n"), src.write("1052352000.txt", "B\r\n")}, zip, ws.log);
    server.write("www/data/data.zip", readFile(zip));
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        // The No round comes first and leaves data.zip in the folder. Without this removal the Yes
        // round would start with an archive already there; on a missing file the call does
        // nothing.
        std::filesystem::remove(local("data/data.zip"));
        writeLocal("data/1049328060.txt", "local");
        t.host.asked.clear();
        t.host.answers = {answer};
        read();
        downloadDataList(ws, client);
        // The question is asked exactly once per download, whatever the answer.
        EXPECT_EQ(t.host.asked, std::vector<std::string>{std::string(kUnzipQuestion)});
        if (answer == Answer::Yes) {
            EXPECT_EQ(readLocal("data/1049328060.txt"), "A\r\n");
            EXPECT_EQ(readLocal("data/1052352000.txt"), "B\r\n");
            EXPECT_FALSE(hasLocal("data/data.zip"));
        } else {
            EXPECT_EQ(readFile(local("data/data.zip")),
                      readFile(zip));  // image type: byte for byte
            EXPECT_EQ(readLocal("data/1049328060.txt"), "local");
        }
        EXPECT_TRUE(logged("Starting transfer of data.zip"));
    }
}

// The unpack question belongs to a listing whose single name is data.zip. With 1.txt beside it the
// archive is stored packed, so four bytes that could not be unpacked are enough here.
TEST_F(ReadBackTest, aDataArchiveBesideOtherFilesIsJustOneOfTheNames) {
    server.write("www/data/data.zip", "PK\x03\x04");
    server.write("www/data/1.txt", "one\n");
    read();
    downloadDataList(ws, client);
    EXPECT_TRUE(t.host.asked.empty());
    EXPECT_TRUE(hasLocal("data/data.zip"));
    EXPECT_EQ(readLocal("data/1.txt"), "one\r\n");
}

// A damaged archive from the server changes no local file: before, every local file was deleted
// before the archive was even opened, entries were written over the local posts one by one until
// the damage was reached, and the archive itself was deleted after the failed unpacking, losing
// the only copy that had been fetched.
TEST_F(ReadBackTest, aDamagedArchiveChangesNoLocalFile) {
    test::TempDir src;
    const std::string good = src.file("good.zip");
    writeDataArchive(
        {src.write("1049328060.txt", std::string(3000, 'a')), src.write("1052352000.txt", std::string(3000, 'b'))},
        good, ws.log);
    const std::string zip = readFile(good);
    // The search from offset 4 passes over the first entry's signature at 0 and finds the
    // second's. From there 30 bytes of fixed header and the 14 characters of "1052352000.txt" lead
    // to the compressed data, and 2 more go inside it. The first entry stays readable, so the
    // damage shows only after one entry has been unpacked.
    std::string badSecondEntry = zip;
    // Into the compressed bytes of the second entry: it fails its check when read.
    badSecondEntry[zip.find("PK\x03\x04", 4) + 30 + 14 + 2] ^= 0x55;

    struct Row {
        const char* name;
        std::string archive;
        Answer answer;
        bool deleteLocal;
        std::string message;
    };
    // Half the file is cut in one truncated row and 10 bytes in the other, which already breaks
    // the record at a zip's end that readers start from. The last row answers No: nothing is to be
    // unpacked, yet the requested deletion is still refused, since the archive could not replace
    // the deleted posts.
    const std::vector<Row> rows = {
        {"no zip at all", "this is no zip archive", Answer::Yes, false, std::string(kExtractFailedMessage)},
        {"truncated", zip.substr(0, zip.size() / 2), Answer::Yes, true, std::string(kExtractFailedMessage)},
        {"second entry damaged", badSecondEntry, Answer::Yes, true, std::string(kExtractFailedMessage)},
        {"truncated, kept unpacked", zip.substr(0, zip.size() - 10), Answer::No, true,
         "No local file was deleted: data.zip cannot be unpacked. "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the data.zip the previous row left, so that the snapshot below holds just the two
        // local posts.
        std::filesystem::remove_all(local("data"));
        writeLocal("data/1049328060.txt", "local post");
        writeLocal("data/-1060000000.txt", "local draft");
        const std::vector<std::string> before = filesBelow(local("data"));
        server.write("www/data/data.zip", row.archive);
        ws.uploads.chkDELDATALOCAL = row.deleteLocal;
        t.host.answers = {row.answer};
        read();

        const std::string message = messageOf<UserError>([&] { downloadDataList(ws, client); });

        // Only the start is compared; the message may go on with details.
        EXPECT_EQ(message.substr(0, row.message.size()), row.message);
        std::vector<std::string> after = filesBelow(local("data"));
        std::erase(after, "data.zip");
        EXPECT_EQ(after, before);
        // The name lists would not show a post overwritten in place, so its content is checked as
        // well. The fetched archive stays too, whole, as the server sent it.
        EXPECT_EQ(readLocal("data/1049328060.txt"), "local post");
        EXPECT_EQ(readLocal("data/data.zip"), row.archive);
        EXPECT_FALSE(client.isConnected());
    }
}

TEST_F(ReadBackTest, aFailedDownloadChangesNoLocalFile) {
    struct Row {
        const char* name;
        const char* remote;
        const char* folder;
        std::function<void()> download;
    };
    const std::vector<Row> rows = {
        {"data", "www/data", "data",
         [this] {
             ws.uploads.chkDELDATALOCAL = true;
             downloadDataList(ws, client);
         }},
        {"conf", "www/conf", "conf",
         [this] {
             ws.uploads.chkDELCONFLOCAL = true;
             downloadConfList(ws, client);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Held as std::string because a const char* cannot be joined to a literal with +.
        const std::string remote = row.remote;
        const std::string folder = row.folder;
        server.write(remote + "/1049328060.txt", "new\n");
        // A folder under a post's name: its download fails after the first file came.
        std::filesystem::create_directories(server.file(remote + "/1052352000.txt"));
        server.write(remote + "/1060000000.txt", "three\n");
        writeLocal(folder + "/1049328060.txt", "old");
        writeLocal(folder + "/local-only.txt", "mine");
        // Taken before the download, with deletion switched on. An equal list afterwards means
        // that local-only.txt survived and that no part of the first, completed transfer was left
        // behind.
        const std::vector<std::string> before = filesBelow(local(folder));
        read();

        const std::string message = messageOf<FtpError>(row.download);

        EXPECT_EQ(message.substr(0, 4), "550 ") << message;
        EXPECT_EQ(ws.status.text(), "Download failure");
        EXPECT_EQ(filesBelow(local(folder)), before);
        EXPECT_EQ(readLocal(folder + "/1049328060.txt"), "old");
        // The list stays for the next try.
        EXPECT_EQ((folder == "data" ? ws.uploads.lstFROMFTP : ws.uploads.lstTEMPFROMFTP).size(), 3u);
    }
}

// Regression: every listed name was fetched, so a stray "a" or "ok1.txt" on the server landed in
// the data folder, where Read then stopped on it until it was removed by hand.
TEST_F(ReadBackTest, theDataDownloadFetchesOnlyPostFilesAndTheArchive) {
    // A post file's name is a number, which may be negative, followed by ".txt" in lower case. The
    // stray names each miss this in another way: no extension, letters before the digits, an
    // upper-case extension.
    server.write("www/data/1049328060.txt", "Post\t\t\t\t\nbody\n");
    server.write("www/data/-1060000000.txt", "Draft\t\t\t\t\nbody\n");
    server.write("www/data/a", "stray");
    server.write("www/data/ok1.txt", "stray");
    server.write("www/data/1.TXT", "stray");
    const std::string zipBytes = test::binaryBytes(3000);
    server.write("www/data/data.zip", zipBytes);
    read();
    downloadDataList(ws, client);

    EXPECT_EQ(filesBelow(local("data")), (std::vector<std::string>{"-1060000000.txt", "1049328060.txt", "data.zip"}));
    EXPECT_EQ(readLocal("data/data.zip"), zipBytes);  // an archive goes as image, never as text
    for (const char* name : {"a", "ok1.txt", "1.TXT"}) {
        EXPECT_TRUE(logged("Skipping " + std::string(name) + ": not a post file")) << name;
    }
    // Reading the index is the step a stray file would stop. It counts the two posts and not
    // data.zip.
    readPostIndex(ws);
    EXPECT_EQ(ws.index.files().size(), 2u);
}

// Regression: with relative remote folders the send worked, but the read changed to "data/" and
// then, from there, to "data/conf/", which does not exist.
TEST_F(ReadBackTest, relativeRemoteFoldersAreTheSameForTheSendAndTheRead) {
    s.rPATHMAIN = "www/";
    s.rDATAPATH = "www/data/";
    s.rCONFPATH = "www/conf/";
    s.rIMGPATH = "www/img/";
    ws.uploads.lstFILESFTP.pushBack(writeLocal("index.html", "x\r\n"));
    writeLocal("data/1049328060.txt", "T\t\t\t\t\r\nbody\r\n");
    setAllFiles(ws, true);
    server.write("www/data/old.txt", "old");
    server.write("www/conf/old.css", "old");
    // With both deletions on, the send empties the remote folders of all but what it just
    // uploaded, so old.txt and old.css must be gone below.
    ws.uploads.chkDELDATAREMOTE = true;
    ws.uploads.chkDELCONFREMOTE = true;
    sendToFtp(ws, client);
    EXPECT_EQ(filesBelow(server.file("www")),
              (std::vector<std::string>{"conf/Blog.pmp", "data/data.zip", "index.html"}));

    read();
    // The read finds what the send stored, so both resolve the relative folders from the login
    // folder.
    EXPECT_EQ(ws.uploads.lstFROMFTP, std::vector<std::string>{"data.zip"});
    EXPECT_EQ(ws.uploads.lstTEMPFROMFTP, std::vector<std::string>{"Blog.pmp"});
    // A missing folder is named in the message, as the reply alone does not.
    s.rCONFPATH = "www/nowhere/";
    const std::string message = messageOf<FtpError>([&] { read(); });
    EXPECT_NE(message.find("(remote folder \"www/nowhere\")"), std::string::npos) << message;
}

TEST_F(ReadBackTest, confListDownloadsEveryFileInAscii) {
    server.write("www/conf/style.css", "a {}\n");
    server.write("www/conf/logo.gif", "GIF\nbytes\n");
    writeLocal("conf/local-only.html", "mine");
    // Deletion spares the names that were listed: style.css and logo.gif stay, local-only.html
    // goes.
    ws.uploads.chkDELCONFLOCAL = true;
    read();
    downloadConfList(ws, client);
    EXPECT_EQ(readLocal("conf/style.css"), "a {}\r\n");
    EXPECT_EQ(readLocal("conf/logo.gif"), "GIF\r\nbytes\r\n");
    EXPECT_FALSE(hasLocal("conf/local-only.html"));
    EXPECT_TRUE(logged("Deleting file local-only.html..."));
    EXPECT_TRUE(ws.uploads.lstTEMPFROMFTP.empty());
}

// No read comes first, so the list is empty. The session is still opened and closed, without an
// error or a transfer.
TEST_F(ReadBackTest, anEmptyListConnectsAndDisconnects) {
    downloadConfList(ws, client);
    EXPECT_EQ(log(), (std::vector<std::string>{"Connected", "Disconnected"}));
}

class HostileListingTest : public PublishTest {
protected:
    // The listing mode has to go through the base constructor, because the server is a member
    // built there, before this class's own body runs.
    HostileListingTest() : PublishTest(PyFtpServer::Listing::WithListedNames) {}
};

// Names only a server makes up: a path out of the folder, a path into a subfolder, a name with
// a control character. None may become a local file or a remote deletion outside the folder.
TEST_F(HostileListingTest, listedNamesThatAreNoPlainNamesAreSkipped) {
    server.write("www/data/1.txt", "one\n");
    // Both targets really exist on the server, so following "../evil.txt" from www/data would
    // succeed. Their absence locally is then due to the skipping and not to a failed transfer.
    server.write("www/evil.txt", "evil\n");
    server.write("www/sub/x.txt", "x\n");
    server.write("www/data/.listed", "../evil.txt\n../sub/x.txt\nbell\x07.txt\n");
    // Covers the whole temporary folder, not just data/, as a followed "../evil.txt" would land
    // beside data/.
    const std::vector<std::string> before = filesBelow(t.dir.path());

    readFromFtp(ws, client);
    // 1.txt and the three made-up names: the read keeps names as the server gives them, and the
    // check comes with the download.
    EXPECT_EQ(ws.uploads.lstFROMFTP.size(), 4u);
    downloadDataList(ws, client);

    std::vector<std::string> after = filesBelow(t.dir.path());
    std::erase(after, "site/data/1.txt");
    EXPECT_EQ(after, before);
    EXPECT_EQ(readLocal("data/1.txt"), "one\r\n");
    EXPECT_TRUE(logged("Skipping ../evil.txt: not a plain file name"));
    // The control character is logged as the four visible characters \x07, not as the raw byte.
    EXPECT_TRUE(logged("Skipping bell\\x07.txt: not a plain file name"));

    // The send's remote deletion does not follow them out of the data folder either.
    ws.uploads.chkDELDATAREMOTE = true;
    sendToFtp(ws, client);
    EXPECT_TRUE(server.exists("www/evil.txt"));
    EXPECT_TRUE(server.exists("www/sub/x.txt"));
    // 1.txt was not part of this send, so its removal proves that the deletion ran and passed over
    // the made-up paths.
    EXPECT_FALSE(server.exists("www/data/1.txt"));
}

}  // namespace
}  // namespace pm
