#include "publishfixture.h"

#include "publish/send.h"

#include "base/errors.h"
#include "base/paths.h"

#include <algorithm>
#include <future>
#include <stop_token>
#include <thread>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::messageOf;
using test::PublishTest;

// The send over real connections with faults the server injects.
class TransfersTest : public PublishTest {
protected:
    // Post pages, the pages listing them and a picture, each page "old" on the server first.
    void queueSite(int posts, bool oldCopies = true) {
        for (int i = 0; i < posts; ++i) {
            const std::string name = std::to_string(1049328060 + i) + "-post-" + std::to_string(i) + ".html";
            ws.uploads.lstFILESFTP.pushBack(writeLocal(name, "post " + std::to_string(i) + "\r\n"));
            if (oldCopies) server.write("www/" + name, "old");
        }
        for (const char* page : {"index.html", "2003-04.html", "rss.xml"}) {
            ws.uploads.lstFILESFTP.pushBack(writeLocal(page, std::string(page) + "\r\n"));
            if (oldCopies) server.write("www/" + std::string(page), "old");
        }
        writeLocal("img/p.jpg", "jpg");
        ws.uploads.lstIMAGES = {"p.jpg"};
    }
    // Long enough that a busy machine (or a sanitizer build) never makes a transfer time out.
    void send(std::chrono::milliseconds timeout = 10s) { sendToFtp(ws, client, {}, timeout); }
    std::vector<std::string> events(std::string_view kind) const {
        std::vector<std::string> out;
        for (const auto& e : server.events()) {
            if (e.rfind(kind, 0) == 0) out.push_back(e.substr(kind.size() + 1));
        }
        return out;
    }
    std::vector<std::string> queued() const {
        std::vector<std::string> names;
        for (const auto& path : ws.uploads.lstFILESFTP) names.emplace_back(baseName(path));
        return names;
    }
    // Every page on the server is either the old copy or the whole new one, never a part.
    void expectNoPartOnline() const {
        for (const auto& f : filesBelow(server.file("www"))) {
            // Pages only; a temporary file is under no name a page links to.
            if (f.find(".part") != std::string::npos || f.find(".jpg") != std::string::npos) continue;
            const std::string bytes = server.read("www/" + f);
            EXPECT_TRUE(bytes == "old" || bytes.size() > 3) << f << ": " << bytes.substr(0, 40);
        }
    }
};

// Every file goes up under a temporary name and is renamed into place: what pages link to first,
// then the post pages, then the pages listing them, over one connection or several.
TEST_F(TransfersTest, everyFileArrivesWholeWithLinkedFilesFirst) {
    for (const char* connections : {"1", "4"}) {
        SCOPED_TRACE(connections);
        s.edtCONNECTIONS = connections;
        server.clearEvents();
        const int logins = server.loginCount();
        queueSite(24);
        server.write("www/gone.html", "old");
        ws.uploads.lstDELETEFTP = {local("gone.html")};
        send();
        // Each connection logs in on its own.
        EXPECT_GE(server.loginCount() - logins, std::stoi(connections));
        EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
        for (const auto& f : filesBelow(server.file("www"))) {
            EXPECT_EQ(f.find(".part"), std::string::npos) << f;
            if (f.find(".html") != std::string::npos) {
                EXPECT_NE(server.read("www/" + f), "old") << f;
            }
        }
        // Each file went up under its temporary name and was renamed into place.
        for (const auto& path : events("STOR")) EXPECT_NE(path.find(".part"), std::string::npos) << path;
        const std::vector<std::string> renamed = events("RNTO");
        ASSERT_EQ(renamed.size(), 24u + 3u + 2u);  // with the picture and the project file
        std::size_t lastPost = 0, firstIndex = renamed.size(), image = renamed.size();
        for (std::size_t i = 0; i < renamed.size(); ++i) {
            const std::string name(baseName(renamed[i]));
            if (isPostPageName(name)) lastPost = i;
            if (name == "index.html" || name == "2003-04.html" || name == "rss.xml") {
                firstIndex = std::min(firstIndex, i);
            }
            if (name == "p.jpg") image = i;
        }
        EXPECT_LT(lastPost, firstIndex);
        EXPECT_LT(image, firstIndex - 24);
        // Deletions come last.
        const std::vector<std::string> deleted = events("DELE");
        EXPECT_EQ(deleted, std::vector<std::string>{"www/gone.html"});
        const std::vector<std::string> all = server.events();
        EXPECT_EQ(all.back(), "DELE www/gone.html");
        // Nothing had to be tried again.
        for (const auto& line : log()) EXPECT_EQ(line.rfind("Retrying", 0), std::string::npos) << line;
    }
}

// A connection that drops mid-file is tried again; one that keeps dropping fails the file, which
// the next send repeats with exactly the others that did not go.
TEST_F(TransfersTest, aDropMidFileKeepsTheOldFileAndTheNextSendRepeatsWhatDidNotGo) {
    queueSite(3);
    const std::string big(300000, 'x');
    ws.uploads.lstFILESFTP.pushBack(writeLocal("1049328099-big.html", big));
    server.write("www/1049328099-big.html", "old");

    server.setFaults("drop big - 1\n");
    send();
    EXPECT_TRUE(server.read("www/1049328099-big.html") == big);
    const std::vector<std::string> lines = log();
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Retrying", 0) == 0; }));

    // Dropped on every try: the send fails, the old copy stays online, the lists keep exactly
    // what did not arrive.
    queueSite(3);
    ws.uploads.lstFILESFTP.pushBack(writeLocal("1049328099-big.html", big + "2"));
    s.lstCHANGED = {"2003-04"};
    server.setFaults("drop big - 99\n");
    server.clearEvents();
    EXPECT_THROW(send(), FtpError);
    EXPECT_TRUE(server.read("www/1049328099-big.html") == big);
    EXPECT_EQ(ws.status.text(), "Upload failure");
    expectNoPartOnline();
    const std::vector<std::string> left = queued();
    EXPECT_NE(std::find(left.begin(), left.end(), "1049328099-big.html"), left.end());
    EXPECT_EQ(s.lstCHANGED, std::vector<std::string>{"2003-04"});
    std::vector<std::string> arrived;
    for (const auto& path : events("RNTO")) arrived.emplace_back(baseName(path));

    server.setFaults("");
    server.clearEvents();
    send();
    std::vector<std::string> second;
    for (const auto& path : events("RNTO")) second.emplace_back(baseName(path));
    for (const auto& name : left) EXPECT_NE(std::find(second.begin(), second.end(), name), second.end()) << name;
    for (const auto& name : arrived) {
        if (name != "p.jpg" && name != "Blog.pmp") {
            EXPECT_EQ(std::find(second.begin(), second.end(), name), second.end()) << name << " went twice";
        }
    }
    EXPECT_TRUE(server.read("www/1049328099-big.html") == big + "2");
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
    EXPECT_TRUE(s.lstCHANGED.empty());
}

// A server that will not rename onto an existing file: each connection finds out once, says
// so, and deletes the old file just before each rename from then on.
TEST_F(TransfersTest, aRefusedRenameOntoAnExistingFileIsDetectedOncePerConnection) {
    s.edtCONNECTIONS = "2";
    queueSite(6);
    server.setFaults("refuse-rename-onto . - 999\n");
    send();
    for (const auto& f : filesBelow(server.file("www"))) {
        EXPECT_EQ(f.find(".part"), std::string::npos) << f;
        if (f.find(".html") != std::string::npos) {
            EXPECT_NE(server.read("www/" + f), "old") << f;
        }
    }
    const std::vector<std::string> lines = log();
    const auto notes = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("The server refuses to rename onto an existing file", 0) == 0;
    });
    EXPECT_GE(notes, 1);
    EXPECT_LE(notes, 2);
    // Refused once per connection, not per file.
    EXPECT_LE(events("DELE").size(), 6u + 3u + 1u);
}

// 452 is transient (tried again, then the file fails); 552 fails at once. Either way the old
// copy stays online and no temporary file is left behind.
TEST_F(TransfersTest, aFullRemoteDiskFailsTheFileAndKeepsTheOldCopy) {
    struct Row {
        const char* code;
        std::size_t tries;
    };
    for (const Row& row : {Row{"452", 4}, Row{"552", 1}}) {
        SCOPED_TRACE(row.code);
        ws.uploads.lstFILESFTP.clear();
        ws.status.set("");
        queueSite(2);
        const std::size_t from = log().size();
        server.setFaults(std::string("full 2003-04 ") + row.code + " 99\n");
        const std::string message = messageOf<FtpError>([&] { send(); });
        EXPECT_EQ(message.rfind(row.code, 0), 0u) << message;
        EXPECT_EQ(ws.status.text(), "Upload failure");
        EXPECT_EQ(server.read("www/2003-04.html"), "old");
        EXPECT_FALSE(server.exists("www/.2003-04.html.part"));
        const std::vector<std::string> lines = log();
        const auto tries = std::count(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                                      std::string("Starting transfer of 2003-04.html"));
        EXPECT_EQ(static_cast<std::size_t>(tries), row.tries);
        const std::vector<std::string> left = queued();
        EXPECT_NE(std::find(left.begin(), left.end(), "2003-04.html"), left.end());
    }
}

// Stop during a send over several connections while the server hangs: it ends at once, every
// page online is whole, and the queue holds exactly what did not arrive.
TEST_F(TransfersTest, stopMidwayEndsEveryConnectionAtOnce) {
    s.edtCONNECTIONS = "4";
    queueSite(60);
    std::stop_source stop;
    ws.stop = stop.get_token();
    std::promise<void> some;
    bool told = false;
    auto result = std::async(std::launch::async, [&] {
        try {
            sendToFtp(
                ws, client,
                [&](int percent) {
                    if (percent >= 20 && !told) {
                        told = true;
                        // The server stops answering, so that the stop finds transfers running.
                        server.pause();
                        some.set_value();
                    }
                },
                20s);
        } catch (const FtpError& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    });
    ASSERT_EQ(some.get_future().wait_for(30s), std::future_status::ready);
    stop.request_stop();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), "Aborted");
    EXPECT_FALSE(client.isConnected());
    expectNoPartOnline();
    // What did not arrive stays queued: every page off the queue is the new one online. A page
    // still queued is the old one, or the new one whose rename the stop cut off before its reply.
    const std::vector<std::string> left = queued();
    EXPECT_FALSE(left.empty());
    EXPECT_LT(left.size(), 63u);
    // The server, stopped between a rename and its record of it, finishes what it had.
    server.resume();
    ASSERT_TRUE(server.waitUntilIdle());
    std::vector<std::string> renamed;
    for (const auto& path : events("RNTO")) renamed.emplace_back(baseName(path));
    for (const auto& f : filesBelow(server.file("www"))) {
        if (f.find(".html") == std::string::npos && f.find(".xml") == std::string::npos) continue;
        if (f.find(".part") != std::string::npos) continue;
        const bool queuedAgain = std::find(left.begin(), left.end(), f) != left.end();
        const bool inPlace = server.read("www/" + f) != "old";
        if (!queuedAgain) {
            EXPECT_TRUE(inPlace) << f << " left the queue without arriving";
        } else if (inPlace) {
            EXPECT_NE(std::find(renamed.begin(), renamed.end(), f), renamed.end()) << f;
        }
    }
}

TEST(PostPageNames, onlyTheGeneratorsPostPageNames) {
    for (const char* name : {"1049328060-first-post.html", "999999-x.htm"}) EXPECT_TRUE(isPostPageName(name)) << name;
    for (const char* name : {"2003-04.html", "index.html", "categ-travel.html", "1049328060.txt", "12345-short.html"}) {
        EXPECT_FALSE(isPostPageName(name)) << name;
    }
}

}  // namespace
}  // namespace pm
