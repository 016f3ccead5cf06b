#include "publish/sync.h"

#include "publishfixture.h"
#include "support/sshserver.h"

#include "publish/manifest.h"
#include "publish/uploadops.h"

#include "generator/generation.h"

#include "posts/postindex.h"

#include "project/projectworkspace.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"

#include <future>
#include <map>
#include <set>
#include <stop_token>
#include <thread>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::messageOf;
using test::PublishTest;
using test::PyFtpServer;

// Every file below a folder with its bytes: what "nothing changed" is checked against.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) files[e.path().string()] = readFile(e.path().string());
    }
    return files;
}

// The starter site of a new project, generated, synchronised with a real server.
class SyncTest : public PublishTest {
protected:
    SyncTest() {
        makeStarterSite();
        generateSite(ws, true);
    }

    TransferPlan sync(SyncOptions options = {}) { return synchroniseSite(ws, client, options); }

    // The uploads the server completed since the last call, the manifest's own left out.
    std::vector<std::string> newUploads() {
        const std::vector<std::string> all = uploadsInPlace();
        std::vector<std::string> fresh;
        for (std::size_t i = seen_; i < all.size(); ++i) {
            if (baseName(all[i]) != kManifestTempName) fresh.push_back(all[i]);
        }
        seen_ = all.size();
        return fresh;
    }
    // The server's completed uploads by the names they were renamed to: every file goes up under
    // its temporary name first.
    std::vector<std::string> uploadsInPlace() const {
        std::vector<std::string> all = server.completedUploads();
        for (std::string& path : all) {
            const std::string_view name = baseName(path);
            if (name.size() > 6 && name.front() == '.' && name.ends_with(".part")) {
                path = path.substr(0, path.size() - name.size()) + std::string(name.substr(1, name.size() - 6));
            }
        }
        return all;
    }
    static std::vector<std::string> remotes(const TransferPlan& plan) {
        std::vector<std::string> r;
        for (const auto& u : plan.uploads) r.push_back(u.remote + " " + u.reason);
        for (const auto& d : plan.deletions) r.push_back("delete " + d.remote + " " + d.reason);
        std::sort(r.begin(), r.end());
        return r;
    }
    // The server's files below www/, the manifest left out.
    std::vector<std::string> siteOnServer() const {
        std::vector<std::string> files = filesBelow(server.file("www"));
        std::erase(files, std::string(kManifestName));
        return files;
    }

    // The server's files below www/ under their final names (no temporary file of an upload cut
    // off), and what its manifest lists, both as paths below www/.
    std::vector<std::string> inPlaceOnServer() const {
        std::vector<std::string> files = siteOnServer();
        std::erase_if(files, [](const std::string& f) {
            const std::string_view name = baseName(f);
            return name.starts_with('.') && name.ends_with(".part");
        });
        return files;
    }
    std::vector<std::string> manifestOnServer() const {
        const Manifest manifest = Manifest::parse(server.read("www/" + std::string(kManifestName)), "/www/");
        std::vector<std::string> paths;
        for (const auto& [path, entry] : manifest.entries()) {
            paths.push_back(path.starts_with("/www/") ? path.substr(5) : path);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // How a sync or a send is cut off once `arrivals` files arrived, the next to go being `next`:
    // a stop asked for from the progress callback (the next file is refused once with a transient
    // 452, so that it waits for its retry and nothing else arrives before the stop lands), or the
    // server dropping the connection in the middle of the next file at every try.
    enum class Cut { Stop, Drop };
    void runCutOff(Cut cut, std::size_t arrivals, const std::string& next,
                   const std::function<void(const FtpProgressFn&)>& run) {
        std::stop_source stop;
        FtpProgressFn progress;
        const auto transfersOk = [this] {
            const std::vector<std::string> lines = log();
            return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), std::string("Transfer OK")));
        };
        const std::size_t before = transfersOk();
        const std::size_t logBefore = log().size();
        if (cut == Cut::Stop) {
            ws.stop = stop.get_token();
            server.setFaults("full " + next + " 452 1\n");
            progress = [&](int) {
                if (!stop.stop_requested() && transfersOk() - before >= arrivals) stop.request_stop();
            };
        } else {
            server.setFaults("drop " + next + " - 4\n");
        }
        const std::string message = messageOf<FtpError>([&] { run(progress); });
        if (cut == Cut::Stop) {
            EXPECT_EQ(message, "Aborted");
        }
        EXPECT_EQ(transfersOk() - before, arrivals);
        const std::vector<std::string> lines = log();
        EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(logBefore), lines.end(),
                            std::string("Manifest saved with what arrived")),
                  lines.end());
        ws.stop = {};
        server.setFaults("");
        ASSERT_TRUE(server.waitUntilIdle());
    }

private:
    std::size_t seen_ = 0;
};

TEST_F(SyncTest, aFirstSyncSendsTheWholeSiteInPlaceAndAnUnchangedOneSendsNothing) {
    const TransferPlan first = sync();
    EXPECT_EQ(first.note, "The server has no manifest: compared with the sizes the server lists.");
    EXPECT_TRUE(logged(first.note));
    // The style sheets and the picture the pages use go too; the local conf and data folders,
    // which lie inside the main folder, go only as the send sends them (the project file).
    const std::vector<std::string> expected = {"archiv/1049328060-welcome-to-your-new-weblog.html",
                                               "archiv/2003-04.html",
                                               "archiv/allarch.html",
                                               "atom.css",
                                               "atom.xml",
                                               "conf/Blog.pmp",
                                               "default.css",
                                               "img/logo.gif",
                                               "index.html",
                                               "list.html",
                                               "list.inc",
                                               "rss.xml",
                                               "text.html"};
    EXPECT_EQ(siteOnServer(), expected);
    EXPECT_EQ(server.read("www/img/logo.gif"), readFile(blog("img/logo.gif")));
    EXPECT_EQ(server.read("www/conf/Blog.pmp"),
              replaceAll(withoutStoredPassword(readFile(ws.projectFile("Blog"))), "\r\n", "\n"));
    // Linked-to files first, the main page and the feeds last.
    const std::vector<std::string> order = newUploads();
    ASSERT_EQ(order.size(), expected.size());
    const auto at = [&](const std::string& p) { return std::find(order.begin(), order.end(), p) - order.begin(); };
    EXPECT_LT(at("/www/default.css"), at("/www/archiv/2003-04.html"));
    EXPECT_LT(at("/www/archiv/2003-04.html"), at("/www/list.html"));
    EXPECT_LT(at("/www/list.html"), at("/www/index.html"));
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
    EXPECT_TRUE(s.lstCHANGED.empty());
    expectPasswordNowhere();

    const int loginsBefore = server.loginCount();
    const std::size_t uploadsBefore = server.completedUploads().size();
    const TransferPlan second = sync();
    EXPECT_TRUE(second.uploads.empty()) << ::testing::PrintToString(remotes(second));
    EXPECT_TRUE(second.note.empty());
    EXPECT_EQ(second.unchanged, expected.size());
    EXPECT_EQ(server.completedUploads().size(), uploadsBefore);  // not even the manifest
    EXPECT_EQ(server.loginCount(), loginsBefore + 1);

    // A changed style sheet and a new page go, and only they.
    writeFile(blog("default.css"), readFile(blog("default.css")) + "p { color: red; }\r\n");
    writeFile(blog("archiv/extra.html"), "<p>extra</p>\r\n");
    const TransferPlan third = sync();
    EXPECT_EQ(remotes(third), (std::vector<std::string>{"/www/archiv/extra.html new", "/www/default.css changed"}));
    EXPECT_EQ(newUploads(), (std::vector<std::string>{"/www/default.css", "/www/archiv/extra.html"}));
    EXPECT_EQ(server.read("www/archiv/extra.html"), "<p>extra</p>\n");
}

// Without a readable manifest the sync never takes the server for empty: it says so and compares
// sizes (of text as the server stores it, with its own line ends), or uploads everything.
TEST_F(SyncTest, aMissingOrUnreadableManifestIsSaidAndTheSizesDecide) {
    struct Row {
        const char* name;
        const char* manifest;  // what replaces it on the server; nullptr deletes it
        std::string note;
    };
    const Row rows[] = {
        {"missing", nullptr, "The server has no manifest: compared with the sizes the server lists."},
        {"unreadable", "garbage\n",
         "The manifest on the server cannot be read (it is not a manifest of this program): compared with the "
         "sizes the server lists."},
        {"cut short", nullptr, ""},
    };
    sync();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string note = row.note;
        if (note.empty()) {
            // A manifest cut off in the middle of a line.
            const std::string whole = server.read("www/" + std::string(kManifestName));
            server.write("www/" + std::string(kManifestName), whole.substr(0, whole.size() - 10));
            note =
                "The manifest on the server cannot be read (it ends in the middle of a line): compared with "
                "the sizes the server lists.";
        } else if (row.manifest == nullptr) {
            std::filesystem::remove(server.file("www/" + std::string(kManifestName)));
        } else {
            server.write("www/" + std::string(kManifestName), row.manifest);
        }
        newUploads();
        writeFile(blog("default.css"), readFile(blog("default.css")) + "/* longer */\r\n");
        std::filesystem::remove(server.file("www/archiv/2003-04.html"));

        const TransferPlan plan = sync();
        EXPECT_EQ(plan.note, note);
        EXPECT_TRUE(logged(note));
        EXPECT_EQ(remotes(plan),
                  (std::vector<std::string>{"/www/archiv/2003-04.html new", "/www/default.css changed"}));
        // The manifest is whole again: the next sync finds nothing to do.
        EXPECT_TRUE(sync().uploads.empty());
    }
    std::filesystem::remove(server.file("www/" + std::string(kManifestName)));
    SyncOptions full;
    full.full = true;
    const TransferPlan everything = sync(full);
    EXPECT_EQ(everything.note, "The server has no manifest: every file is uploaded.");
    EXPECT_EQ(everything.uploads.size(), siteOnServer().size());
}

// The manifest is taken at its word: a file changed on the server by hand stays until a full sync.
TEST_F(SyncTest, aFileChangedByHandOnTheServerStaysUntilAFullSync) {
    sync();
    server.write("www/default.css", "changed by hand");
    EXPECT_TRUE(sync().uploads.empty());
    EXPECT_EQ(server.read("www/default.css"), "changed by hand");

    SyncOptions full;
    full.full = true;
    const TransferPlan plan = sync(full);
    EXPECT_TRUE(plan.note.empty());
    EXPECT_EQ(plan.uploads.size(), siteOnServer().size());
    EXPECT_EQ(server.read("www/default.css"), replaceAll(readFile(blog("default.css")), "\r\n", "\n"));
}

TEST_F(SyncTest, deleteRemovesWhatTheManifestListsAndTheSiteNoLongerHasAndNothingElse) {
    writeFile(blog("archiv/old.html"), "old\r\n");
    writeFile(blog("img/old.png"), "png");
    setAllFiles(ws, true);  // data.zip, which the local site no longer has after the sync
    sync();
    server.write("www/by-hand.html", "put there by hand");
    server.write("www/archiv/by-hand.html", "put there by hand");
    std::filesystem::remove(blog("archiv/old.html"));
    std::filesystem::remove(blog("img/old.png"));

    // Without --delete nothing goes.
    EXPECT_TRUE(sync().deletions.empty());
    EXPECT_TRUE(server.exists("www/archiv/old.html"));

    SyncOptions options;
    options.deleteRemote = true;
    const TransferPlan plan = sync(options);
    EXPECT_EQ(remotes(plan),
              (std::vector<std::string>{"delete /www/archiv/old.html gone", "delete /www/img/old.png gone"}));
    EXPECT_FALSE(server.exists("www/archiv/old.html"));
    EXPECT_FALSE(server.exists("www/img/old.png"));
    EXPECT_EQ(server.read("www/by-hand.html"), "put there by hand");
    EXPECT_EQ(server.read("www/archiv/by-hand.html"), "put there by hand");
    EXPECT_TRUE(server.exists("www/data/data.zip"));
    EXPECT_TRUE(sync(options).deletions.empty());
}

TEST_F(SyncTest, moreDeletionsThanTheLimitGoOnlyWhenConfirmed) {
    for (const char* page : {"a.html", "b.html", "c.html"}) writeFile(blog(page), page);
    sync();
    for (const char* page : {"a.html", "b.html", "c.html"}) std::filesystem::remove(blog(page));
    writeFile(blog("new.html"), "new");
    SyncOptions options;
    options.deleteRemote = true;
    options.maxDeletes = 2;

    const auto serverBefore = snapshot(server.root());
    t.host.answers = {Answer::No};
    const std::string message = messageOf<TooManyDeletions>([&] { sync(options); });
    EXPECT_EQ(message,
              "The sync would delete 3 remote files, more than the limit of 2: nothing was uploaded or deleted.");
    ASSERT_FALSE(t.host.asked.empty());
    EXPECT_NE(t.host.asked.back().find("delete 3 remote files"), std::string::npos);
    EXPECT_EQ(snapshot(server.root()), serverBefore);

    options.dryRun = true;
    EXPECT_TRUE(sync(options).overDeleteLimit);
    options.dryRun = false;
    t.host.answers = {Answer::Yes};
    EXPECT_EQ(sync(options).deletions.size(), 3u);
    EXPECT_FALSE(server.exists("www/a.html"));
    EXPECT_TRUE(server.exists("www/new.html"));
}

// A dry run lists what would go and changes nothing here or on the server, byte for byte.
TEST_F(SyncTest, aDryRunListsEveryUploadAndDeletionAndChangesNothing) {
    sync();
    writeFile(blog("default.css"), "changed\r\n");
    writeFile(blog("archiv/new.html"), "new\r\n");
    std::filesystem::remove(blog("atom.css"));
    ws.uploads.lstFILESFTP.pushBack(blog("index.html"));
    ws.uploads.lstDELETEFTP = {blog("archiv/gone.html")};
    ws.uploads.chkDELCONFREMOTE = true;
    ws.project.storageTarget = ws.projectFile("Blog");

    struct Row {
        const char* name;
        std::function<TransferPlan()> run;
        std::vector<std::string> expected;
    };
    SyncOptions dry;
    dry.dryRun = true;
    dry.deleteRemote = true;
    const std::vector<Row> rows = {
        {"sync",
         [&] { return sync(dry); },
         {"/www/archiv/new.html new", "/www/default.css changed", "delete /www/archiv/gone.html deleted",
          "delete /www/atom.css gone"}},
        {"send",
         [&] { return planSend(ws, client); },
         {"/www/conf/Blog.pmp queued", "/www/index.html queued", "delete /www/archiv/gone.html deleted",
          "delete /www/conf/Blog.pmp emptying"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto localBefore = snapshot(t.dir.path());
        const auto serverBefore = snapshot(server.root());
        const std::size_t queued = ws.uploads.lstFILESFTP.size();
        const TransferPlan plan = row.run();
        EXPECT_EQ(remotes(plan), row.expected);
        EXPECT_EQ(snapshot(t.dir.path()), localBefore);
        EXPECT_EQ(snapshot(server.root()), serverBefore);
        EXPECT_EQ(ws.uploads.lstFILESFTP.size(), queued);
        const std::vector<std::string> lines = planLines(plan);
        EXPECT_EQ(lines.back(), planTotals(plan));
        EXPECT_TRUE(logged(lines.front()));
    }
    EXPECT_EQ(planLines(rows[0].run())[0].substr(0, 18), "upload changed 9 /");
}

// A connection dropped midway: the next sync sends only what did not arrive. With the network
// gone altogether the manifest of the last checkpoint stands, and only what came after it goes
// again.
TEST_F(SyncTest, aSyncCutOffMidwayResumesWhereItStopped) {
    for (int i = 0; i < 8; ++i) writeFile(blog("archiv/p" + std::to_string(i) + ".html"), "page\r\n");
    struct Row {
        const char* name;
        PyFtpServer::Fault fault;
    };
    for (const Row row : {Row{"connection dropped", PyFtpServer::Fault::DropConnection},
                          Row{"network gone", PyFtpServer::Fault::LinkDown}}) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(server.file("www"));
        std::filesystem::create_directories(server.file("www"));
        const std::size_t from = server.completedUploads().size();
        server.failUploadOf("/www/archiv/" + temporaryUploadName("p5.html"), row.fault);
        SyncOptions options;
        options.checkpointFiles = 3;
        options.checkpointInterval = 1h;
        options.timeout = 5s;
        EXPECT_THROW(sync(options), FtpError);

        // What arrived, and what a manifest written after it vouches for.
        const std::vector<std::string> all = uploadsInPlace();
        std::vector<std::string> arrived, covered;
        for (std::size_t i = from; i < all.size(); ++i) {
            if (baseName(all[i]) == kManifestTempName) {
                covered = arrived;
            } else {
                arrived.push_back(all[i]);
            }
        }
        newUploads();
        if (row.fault == PyFtpServer::Fault::DropConnection) {
            EXPECT_EQ(covered, arrived);
        }
        ASSERT_FALSE(covered.empty());

        server.clearFaults();
        const TransferPlan resumed = sync(options);
        std::vector<std::string> again = newUploads();
        for (const auto& path : covered) EXPECT_EQ(std::count(again.begin(), again.end(), path), 0) << path;
        EXPECT_LT(again.size(), siteOnServer().size());
        EXPECT_TRUE(server.exists("www/archiv/p5.html"));
        EXPECT_TRUE(sync(options).uploads.empty());
        std::vector<std::string> remote = siteOnServer();
        EXPECT_EQ(remote.size(), 21u) << ::testing::PrintToString(remote);
    }
}

// New pages, named by the way the run that sends them is cut off, so that each run has its own:
// prefix + "0.html" to prefix + (count - 1) + ".html" below folder.
std::vector<std::string> newPages(const std::string& folder, const std::string& prefix, int count) {
    std::vector<std::string> pages;
    for (int i = 0; i < count; ++i) pages.push_back(folder + prefix + std::to_string(i) + ".html");
    return pages;
}
std::vector<std::string> onServer(const std::vector<std::string>& pages, std::size_t from, std::size_t to) {
    std::vector<std::string> paths;
    for (std::size_t i = from; i < to; ++i) paths.push_back("/www/" + pages[i]);
    return paths;
}

// Regression: a stopped sync left out of the manifest what had arrived since the last
// checkpoint (its new login after the stop was aborted at once), and a cut-off one listed the
// new files it had not sent yet. Now the manifest lists exactly what is on the server, and the
// next sync sends only the rest.
TEST_F(SyncTest, aSyncStoppedOrCutOffMidwayLeavesAManifestOfWhatArrived) {
    s.edtCONNECTIONS = "1";  // one file after the other
    sync();
    for (const Cut cut : {Cut::Stop, Cut::Drop}) {
        const std::string prefix = cut == Cut::Stop ? "stop" : "drop";
        SCOPED_TRACE(prefix);
        const std::vector<std::string> pages = newPages("archiv/", prefix, 8);
        for (const std::string& page : pages) writeFile(blog(page), page + "\r\n");
        newUploads();
        SyncOptions options;
        if (cut == Cut::Drop) options.timeout = 3s;  // short waits between the tries
        runCutOff(cut, 3, prefix + "3.html",
                  [&](const FtpProgressFn& progress) { synchroniseSite(ws, client, options, progress); });

        // The pages go by name.
        EXPECT_EQ(newUploads(), onServer(pages, 0, 3));
        EXPECT_EQ(manifestOnServer(), inPlaceOnServer());
        EXPECT_TRUE(server.exists("www/" + pages[2]));
        EXPECT_FALSE(server.exists("www/" + pages[3]));

        sync();
        std::vector<std::string> again = newUploads();
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, onServer(pages, 3, 8));
        EXPECT_EQ(manifestOnServer(), inPlaceOnServer());
    }
}

// The manifest after a stop is given up when the server does not answer, so that the stop still
// ends everything at once; the manifest on the server stays the last one written, and the next
// sync copes.
TEST_F(SyncTest, aStopWhileTheServerHangsGivesUpTheLastManifest) {
    s.edtCONNECTIONS = "1";
    sync();
    const std::vector<std::string> pages = newPages("archiv/", "hang", 5);
    for (const std::string& page : pages) writeFile(blog(page), page + "\r\n");
    const std::string before = server.read("www/" + std::string(kManifestName));
    std::stop_source stop;
    ws.stop = stop.get_token();
    // The server falls silent when the third page starts (the server's own doing: a progress
    // callback lags behind the transfers on a loaded machine), and the stop comes then.
    server.failUploadOf("/www/archiv/" + temporaryUploadName("hang2.html"), test::PyFtpServer::Fault::Stall);
    auto result =
        std::async(std::launch::async, [&] { return messageOf<FtpError>([&] { synchroniseSite(ws, client); }); });
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (server.output().find("falls silent") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(10ms);
    }
    stop.request_stop();
    // Far below the login's own timeout: only the bound on the last manifest ends it this soon.
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), "Aborted");
    const auto lines = log();
    EXPECT_TRUE(
        logged("The manifest could not be saved with what arrived (it took too long): the next sync "
               "compares again"))
        << lines.back();
    server.resume();
    server.clearFaults();
    ASSERT_TRUE(server.waitUntilIdle());
    EXPECT_EQ(server.read("www/" + std::string(kManifestName)), before);

    ws.stop = {};
    newUploads();
    sync();
    EXPECT_EQ(newUploads().size(), pages.size());  // the two that arrived go again
    EXPECT_EQ(manifestOnServer(), inPlaceOnServer());
}

// The same for a send: the manifest gains what arrived, and the queue and the change keys keep
// what did not, so that the next send repeats exactly that and a sync agrees.
TEST_F(SyncTest, aSendStoppedOrCutOffMidwayEntersWhatArrivedInTheManifest) {
    s.edtCONNECTIONS = "1";
    sync();
    for (const Cut cut : {Cut::Stop, Cut::Drop}) {
        const std::string prefix = cut == Cut::Stop ? "stop" : "drop";
        SCOPED_TRACE(prefix);
        const std::vector<std::string> pages = newPages("", prefix, 6);
        ws.uploads.lstFILESFTP.clear();
        for (const std::string& page : pages) {
            writeFile(blog(page), page + "\r\n");
            ws.uploads.lstFILESFTP.pushBack(blog(page));
        }
        s.lstCHANGED = {"2003-04"};
        newUploads();
        // The conf files go first (the project file), then the queue in its order.
        runCutOff(cut, 3, prefix + "2.html", [&](const FtpProgressFn& progress) {
            sendToFtp(ws, client, progress, cut == Cut::Drop ? 3s : kFtpTimeout);
        });

        EXPECT_EQ(manifestOnServer(), inPlaceOnServer());
        EXPECT_TRUE(server.exists("www/" + pages[1]));
        EXPECT_FALSE(server.exists("www/" + pages[2]));
        std::vector<std::string> left;
        for (const auto& path : ws.uploads.lstFILESFTP) left.emplace_back(baseName(path));
        EXPECT_EQ(left, std::vector<std::string>(pages.begin() + 2, pages.end()));
        EXPECT_EQ(s.lstCHANGED, std::vector<std::string>{"2003-04"});

        newUploads();
        sync();
        std::vector<std::string> again = newUploads();
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, onServer(pages, 2, 6));
    }
}

// Over several connections a sync sends every file, each renamed into place, and the manifest
// it writes vouches for all of them.
TEST_F(SyncTest, overSeveralConnectionsEveryFileArrivesAndTheManifestHoldsThemAll) {
    s.edtCONNECTIONS = "4";
    for (int i = 0; i < 40; ++i)
        writeFile(blog("archiv/p" + std::to_string(i) + ".html"), "page " + std::to_string(i) + "\r\n");
    const int loginsBefore = server.loginCount();
    SyncOptions options;
    options.checkpointFiles = 7;  // batches of seven, a checkpoint between two
    const TransferPlan first = sync(options);
    EXPECT_GT(server.loginCount(), loginsBefore + 1);
    EXPECT_EQ(newUploads().size(), first.uploads.size());
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(server.read("www/archiv/p" + std::to_string(i) + ".html"), "page " + std::to_string(i) + "\n");
    }
    for (const std::string& f : siteOnServer()) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
    EXPECT_TRUE(sync(options).uploads.empty());
}

// The send enters what it uploads and deletes in the manifest, so that a sync after it finds
// nothing to do; a server without a manifest gets none from a send.
TEST_F(SyncTest, aSendKeepsTheManifestInStep) {
    ws.uploads.lstFILESFTP.pushBack(blog("index.html"));
    sendToFtp(ws, client);
    EXPECT_FALSE(server.exists("www/" + std::string(kManifestName)));

    sync();
    writeFile(blog("archiv/2003-04.html"), "changed by a run\r\n");
    ws.uploads.lstFILESFTP.pushBack(blog("archiv/2003-04.html"));
    writeFile(blog("img/new.gif"), "GIF89a");
    ws.uploads.lstIMAGES = {"new.gif"};
    std::filesystem::remove(blog("archiv/1049328060-welcome-to-your-new-weblog.html"));
    ws.uploads.lstDELETEFTP = {blog("archiv/1049328060-welcome-to-your-new-weblog.html")};
    sendToFtp(ws, client);

    const Manifest m = Manifest::parse(server.read("www/" + std::string(kManifestName)), "/www/");
    ASSERT_NE(m.find("/www/archiv/2003-04.html"), nullptr);
    EXPECT_EQ(m.find("/www/archiv/2003-04.html")->sha256, sha256Hex("changed by a run\r\n"));
    EXPECT_NE(m.find("/www/img/new.gif"), nullptr);
    EXPECT_EQ(m.find("/www/archiv/1049328060-welcome-to-your-new-weblog.html"), nullptr);
    SyncOptions options;
    options.deleteRemote = true;
    const TransferPlan after = sync(options);
    EXPECT_TRUE(after.uploads.empty()) << ::testing::PrintToString(remotes(after));
    EXPECT_TRUE(after.deletions.empty());
}

// The same over SFTP, whose server refuses to rename the new manifest onto the old one and tells
// no sizes without a manifest.
TEST(SftpSync, aSiteGoesInPlaceAndTheManifestKeepsItInStep) {
    test::OpenSshServer server;
    if (!server.started()) GTEST_SKIP() << server.skipReason();
    server.makeFolder("www");
    test::TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;
    ProjectSettings& s = ws.settings;
    ws.project.name = "Blog";
    t.dir.write("conf/Blog.pmp", "[Tform1]\r\n");
    t.dir.write("conf/Blog.known_hosts", server.knownHostsLine() + "\n");
    s.pathMAIN = t.dir.file("site");
    s.pathCONF = t.dir.file("site/conf");
    s.pathIMG = t.dir.file("site/img");
    s.dirPATHARCHIVES = "archiv/";
    s.rgPROTOCOL = 2;
    s.edtFTPADDRESS = "127.0.0.1";
    s.edtPORT = std::to_string(server.port());
    s.edtUSER = test::OpenSshServer::kUser;
    s.edtSSHKEY = server.clientKey();
    s.rPATHMAIN = "/www/";
    s.rCONFPATH = "/www/conf/";
    s.rIMGPATH = "/www/img/";
    t.dir.write("site/index.html", "<a href=\"archiv/a.html\">a</a>\r\n");
    t.dir.write("site/archiv/a.html", "a\r\n");
    t.dir.write("site/archiv/b.html", "b\r\n");
    t.dir.write("site/default.css", "p {}\r\n");
    t.dir.write("site/img/logo.gif", test::binaryBytes(500));
    server.write("www/by-hand.txt", "mine");
    CurlFtpClient client;
    SyncOptions options;
    options.deleteRemote = true;
    options.timeout = 20s;

    const TransferPlan first = synchroniseSite(ws, client, options);
    EXPECT_EQ(first.note, "The server has no manifest: compared with the sizes the server lists.");
    EXPECT_EQ(first.uploads.size(), 6u);
    EXPECT_EQ(server.read("www/archiv/a.html"), "a\r\n");  // byte for byte
    EXPECT_EQ(server.read("www/img/logo.gif"), test::binaryBytes(500));
    EXPECT_TRUE(synchroniseSite(ws, client, options).uploads.empty());

    t.dir.write("site/archiv/a.html", "a, changed\r\n");
    std::filesystem::remove(t.dir.file("site/archiv/b.html"));
    const TransferPlan third = synchroniseSite(ws, client, options);
    ASSERT_EQ(third.uploads.size(), 1u);
    EXPECT_EQ(third.uploads[0].reason, "changed");
    ASSERT_EQ(third.deletions.size(), 1u);
    EXPECT_EQ(third.deletions[0].remote, "/www/archiv/b.html");
    EXPECT_EQ(server.read("www/archiv/a.html"), "a, changed\r\n");
    EXPECT_FALSE(server.exists("www/archiv/b.html"));
    EXPECT_EQ(server.read("www/by-hand.txt"), "mine");
    EXPECT_FALSE(server.exists("www/" + std::string(kManifestTempName)));
    EXPECT_TRUE(synchroniseSite(ws, client, options).uploads.empty());
}

TEST(Manifest, readsBackWhatItWritesAndRefusesAnythingElse) {
    Manifest m;
    m.set("/www/index.html", ManifestEntry{12, sha256Hex("index"), true});
    m.set("/www/archiv/a b.html", ManifestEntry{0, sha256Hex(""), true});
    m.set("/data/data.zip", ManifestEntry{99, sha256Hex("zip"), false});
    const std::string bytes = m.serialize("/www/");
    EXPECT_NE(bytes.find(" 12 m index.html\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(" 99 so /data/data.zip\n"), std::string::npos) << bytes;
    // Moved with the whole remote folder, the entries move with it.
    const Manifest moved = Manifest::parse(bytes, "/new/");
    ASSERT_NE(moved.find("/new/archiv/a b.html"), nullptr);
    EXPECT_EQ(*moved.find("/new/archiv/a b.html"), (ManifestEntry{0, sha256Hex(""), true}));
    EXPECT_NE(moved.find("/data/data.zip"), nullptr);
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::string header = "postmill manifest 1\n";
    const std::string sha(64, 'a');
    for (const std::string& bad :
         {std::string(), std::string("postmill manifest 2\n"), header + sha + " 1 m\n", header + "xyz 1 m a.html\n",
          header + sha + " -1 m a.html\n", header + sha + " 1 q a.html\n", header + sha + " 1 m a\x01.html\n",
          header + sha + " 1 m a.html"}) {
        EXPECT_THROW(Manifest::parse(bad, "/www/"), ManifestError) << bad;
    }
}

}  // namespace
}  // namespace pm
