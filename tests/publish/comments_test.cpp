/*
 * Runs comment downloads against an FTP test server and checks the returned view, the local files,
 * the log, the status and the progress. A download asks the user before it connects, then lists
 * the remote folder, fetches files and builds one text from the comments; showLocalComments builds
 * the same kind of view from local files alone. The fixture fills the server and a request for one
 * post, and tests alter the settings, files or request before the call.
 */
#include "publish/comments.h"

#include "publishfixture.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/inifile.h"

#include <stop_token>

namespace pm {
namespace {

using test::cp;
using test::messageOf;
using test::PublishTest;
using test::PyFtpServer;

class CommentsTest : public PublishTest {
protected:
    // A file name ends in the number of its post after the last dot. Four of these six files count
    // as comments of the selected post, one has a further dot in its name and one belongs to
    // another post.
    explicit CommentsTest(PyFtpServer::Listing listing = PyFtpServer::Listing::Plain) : PublishTest(listing) {
        request.editorText = "post body";
        request.selectedNode = "1049328060.txt";
        request.postTitle = cp("Čaj");
        // pyftpdlib lists by bytes ("Ab" before "aa"); the comments go by name without regard to
        // case.
        server.write("comments/10.1049328060", "ten\n");
        server.write("comments/2.1049328060", "two\n");
        server.write("comments/Ab.1049328060", cp("Žluťoučký\n"));
        server.write("comments/aa.1049328060", "aa\n");
        server.write("comments/x.y.1049328060", "another post's\n");
        server.write("comments/c.1052352000", "May\n");
    }

    // Queues a single Yes, enough for the one question a download asks. Progress is appended to
    // what is there already.
    std::optional<CommentsView> download(CommentsMode mode) {
        t.host.answers = {Answer::Yes};
        return downloadComments(ws, client, mode, request, [this](int p) { progress.push_back(p); });
    }
    // Looks in the log, so it also holds after the connection was closed again;
    // client.isConnected() tells the present state.
    bool connected() const { return logged("Connected"); }

    CommentsRequest request;
    std::vector<int> progress;
};

TEST_F(CommentsTest, newComments_fetchesOnlyWhatIsNotHeldAndShowsThePostsComments) {
    // This file is held already with a text that differs from the server's, which shows whether it
    // was fetched again.
    writeLocal("comments/2.1049328060", "two, as kept here\r\n");
    const auto view = download(CommentsMode::New);
    ASSERT_TRUE(view);
    EXPECT_EQ(t.host.asked,
              std::vector<std::string>{cp("Chcete stáhnout novější komentáře k tomuto příspěvku z \r\nFTP?")});
    EXPECT_EQ(view->names,
              (std::vector<std::string>{"10.1049328060", "2.1049328060", "aa.1049328060", "Ab.1049328060"}));
    // Line ends arrive as LF and are shown as CRLF, and a dashed line follows every comment, the
    // last one too.
    EXPECT_EQ(view->text,
              "ten\r\n----------------\r\n"
              "two, as kept here\r\n----------------\r\n"
              "aa\r\n----------------\r\n" +
                  cp("Žluťoučký\r\n") + "----------------\r\n");
    EXPECT_EQ(view->title, cp("Čaj [4 komentářů]"));
    EXPECT_EQ(readLocal("comments/2.1049328060"), "two, as kept here\r\n");
    EXPECT_FALSE(hasLocal("comments/x.y.1049328060"));
    EXPECT_FALSE(hasLocal("comments/c.1052352000"));
    EXPECT_TRUE(logged(cp("Stahuji 4 komentářů k příspěvku")));
    EXPECT_TRUE(logged(cp("Staženo 4 komentářů k příspěvku")));
    EXPECT_EQ(log().back(), cp("Staženo 4 komentářů k příspěvku"));
    // The held comment counts as well: four comments give steps of 25.
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_FALSE(client.isConnected());
}

TEST_F(CommentsTest, allComments_fetchesEveryFileAgain) {
    writeLocal("comments/2.1049328060", "stale\r\n");
    request.editorText.clear();  // no post needs to be open
    request.selectedNode.reset();
    const auto view = download(CommentsMode::All);
    ASSERT_TRUE(view);
    EXPECT_EQ(t.host.asked,
              std::vector<std::string>{cp("Chcete skutečně stáhnout VŠECHNY komentáře k celému weblogu z \r\nFTP?\r\n"
                                          "Tato akce může trvat delší dobu.")});
    // All six files on the server, the dotted name and the other post's comment included.
    EXPECT_EQ(view->names.size(), 6u);
    EXPECT_EQ(view->names.front(), "10.1049328060");
    EXPECT_EQ(readLocal("comments/2.1049328060"), "two\r\n");
    EXPECT_EQ(readLocal("comments/c.1052352000"), "May\r\n");
    EXPECT_EQ(view->title, cp("Čaj [6 komentářů]"));
}

TEST_F(CommentsTest, aPostWithoutCommentsShowsTheNoCommentsLine) {
    request.selectedNode = "1111111111.txt";
    const auto view = download(CommentsMode::New);
    // Having no comments is a result with a text of its own, not a missing view.
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text, cp("K tomuto příspěvku neexistují žádné komentáře\r\n"));
    EXPECT_EQ(view->title, cp("Čaj [0 komentářů]"));
    EXPECT_EQ(progress, std::vector<int>{0});
}

TEST_F(CommentsTest, casesWhereNothingHappens) {
    struct Row {
        const char* name;
        CommentsMode mode;
        std::function<void(CommentsRequest&)> arrange;
        Answer answer;
        // Tells whether the question comes before the run gives up: a missing text or selection
        // ends it first, while a month entry or a post with a leading minus is turned down only
        // after the answer.
        bool asks;
    };
    const std::vector<Row> rows = {
        {"no post open", CommentsMode::New, [](CommentsRequest& r) { r.editorText.clear(); }, Answer::Yes, false},
        {"nothing selected", CommentsMode::New, [](CommentsRequest& r) { r.selectedNode.reset(); }, Answer::Yes, false},
        {"answered No", CommentsMode::New, [](CommentsRequest&) {}, Answer::No, true},
        {"answered No, all", CommentsMode::All, [](CommentsRequest&) {}, Answer::No, true},
        {"a month entry", CommentsMode::New, [](CommentsRequest& r) { r.selectedNode = "2003-04"; }, Answer::Yes, true},
        {"an unpublished post", CommentsMode::New, [](CommentsRequest& r) { r.selectedNode = "-1049328060.txt"; },
         Answer::Yes, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row works on a copy, so its changes do not reach the next one.
        CommentsRequest r = request;
        row.arrange(r);
        t.host.asked.clear();
        t.host.answers = {row.answer};
        EXPECT_FALSE(downloadComments(ws, client, row.mode, r));
        EXPECT_EQ(t.host.asked.size(), row.asks ? 1u : 0u);
        EXPECT_FALSE(connected());
        EXPECT_FALSE(hasLocal("comments/10.1049328060"));
    }
    request.editorText.clear();
    EXPECT_FALSE(showLocalComments(ws, request));
}

TEST_F(CommentsTest, missingSettingsStopWithTheirMessages) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"no project", [this] { ws.project.name.clear(); }, std::string(kNoProjectMessage)},
        {"no remote comments folder", [this] { s.edtCOMMENTS.clear(); },
         cp("Není vyplněn vzdálený adresář ke komentářům")},
        {"no password", [this] { s.edtPASSWORD.clear(); }, std::string(kSetupFtpMessage)},
        {"no remote data folder", [this] { s.rDATAPATH.clear(); }, std::string(kSetupFtpMessage)},
        {"no local comments folder", [this] { s.dirLOCALCOMMENTS.clear(); }, "The local comments folder is not set."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows change the fixture's own settings and project name, so both are put back after
        // the check; the name is kept apart because it is not part of the settings.
        const ProjectSettings saved = s;
        const std::string name = ws.project.name;
        row.arrange();
        EXPECT_EQ(messageOf<UserError>([&] { download(CommentsMode::All); }), row.message);
        EXPECT_FALSE(connected());
        s = saved;
        ws.project.name = name;
    }
}

TEST_F(CommentsTest, aMissingRemoteFolderIsAChangeDirFailure) {
    s.edtCOMMENTS = "/nowhere/";
    const std::string message = messageOf<FtpError>([&] { download(CommentsMode::New); });
    // Only the reply code is compared; the wording after it is the server's.
    EXPECT_EQ(message.substr(0, 4), "550 ") << message;
    EXPECT_EQ(ws.status.text(), "ChangeDir failure");
    EXPECT_FALSE(client.isConnected());
}

// Disconnect pressed during a run: the next download finds no connection and the run stops.
TEST_F(CommentsTest, disconnectDuringARunStopsIt) {
    t.host.answers = {Answer::Yes};
    std::stop_source stop;
    ws.stop = stop.get_token();
    const std::string message = messageOf<FtpError>([&] {
        downloadComments(ws, client, CommentsMode::All, request, [&](int percent) {
            // The first report is 0, before any file is done; waiting for a higher one puts the
            // stop in the middle of the run.
            if (percent > 0) stop.request_stop();
        });
    });
    EXPECT_TRUE(stop.stop_requested());
    EXPECT_EQ(message, "Not connected");
    EXPECT_EQ(ws.status.text(), "Download failure");
    // Progress had already passed 0, yet this comment is not in the local folder.
    EXPECT_FALSE(hasLocal("comments/10.1049328060"));
}

TEST_F(CommentsTest, localViewShowsTheFilesEndingInThePostNumber) {
    // Only the ending counts here, so a name with a further dot is included, unlike in the
    // download of new comments.
    writeLocal("comments/x.y.1049328060", "dotted\r\n");
    // Has no line end; the view adds one so that the dashed line starts on its own line.
    writeLocal("comments/B.1049328060", "b");
    writeLocal("comments/a.1049328060", "a\r\n");
    writeLocal("comments/a.1052352000", "other post\r\n");
    const auto view = showLocalComments(ws, request, [this](int p) { progress.push_back(p); });
    ASSERT_TRUE(view);
    EXPECT_EQ(view->names, (std::vector<std::string>{"a.1049328060", "B.1049328060", "x.y.1049328060"}));
    EXPECT_EQ(view->text, "a\r\n----------------\r\nb\r\n----------------\r\ndotted\r\n----------------\r\n");
    EXPECT_EQ(view->title, cp("Čaj [3 komentářů]"));
    EXPECT_EQ(log(), std::vector<std::string>{cp("Staženo 3 komentářů k příspěvku")});
    // Percentages are cut to whole numbers: 100 / 3 gives 33 and 200 / 3 gives 66.
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66, 100}));
    EXPECT_TRUE(t.host.asked.empty());
}

TEST_F(CommentsTest, theViewersPlaceIsKeptBesideTheOtherApplicationSettings) {
    t.dir.write("postmill.ini", "[Tform1]\r\ncmbDEFPROJ_Text=Blog\r\n");
    WindowPlacement p;
    p.left = 10;
    p.top = 20;
    p.right = 717;
    p.bottom = 487;
    writeCommentsPlacement(ws, p);
    EXPECT_EQ(readCommentsPlacement(ws), p);
    // The viewer's section is added to the existing file; the key written above must survive.
    const IniFile ini = IniFile::load(ws.home.settingsFile());
    EXPECT_EQ(ini.readString("Tform1", "cmbDEFPROJ_Text"), "Blog");
    EXPECT_TRUE(ini.hasSection("Comments"));
}

// Uses a server whose listing can contain names given by the test, taken from the .listed file of
// a folder.
class HostileCommentsTest : public CommentsTest {
protected:
    HostileCommentsTest() : CommentsTest(PyFtpServer::Listing::WithListedNames) {}
};

TEST_F(HostileCommentsTest, aListedPathIsNoCommentFile) {
    server.write("evil.1049328060", "evil\n");
    // The listed name leads out of the comments folder; used as it stands, it would end at
    // site/evil.1049328060 locally.
    server.write("comments/.listed", "../evil.1049328060\n");
    const std::vector<std::string> before = filesBelow(t.dir.path());
    const auto view = download(CommentsMode::All);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->names.size(), 6u);
    EXPECT_TRUE(logged("Skipping ../evil.1049328060: not a plain file name"));
    EXPECT_FALSE(t.dir.exists("site/evil.1049328060"));
    // Every file that was not there before the run must lie below site/comments/.
    for (const auto& f : filesBelow(t.dir.path())) {
        const bool old = std::find(before.begin(), before.end(), f) != before.end();
        EXPECT_TRUE(old || f.rfind("site/comments/", 0) == 0) << f;
    }
}

}  // namespace
}  // namespace pm
