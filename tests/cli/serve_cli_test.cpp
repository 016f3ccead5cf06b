/*
 * Starts "postmill-cli serve" on a small generated site and talks to it over HTTP, while other
 * runs of the program work on the same home. The site is generated first, then served, fetched,
 * generated again and stopped by an interrupt. The server's output is read after it has ended, so
 * the closing message is in it. Wrong arguments are tried separately, through the shell and
 * without a server.
 */
#include "support/ftpserver.h"
#include "support/httpget.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace pm {
namespace {

// "postmill-cli serve" in a process of its own, as a user starts it in a terminal.
class ServeProcess final : public test::ServerProcess {
public:
    // Throws if the server does not start, which ends the test before a request is made. The
    // ASSERT macros cannot do this here, as they return from the function and a constructor does
    // not allow that.
    ServeProcess(const test::TempDir& home, const std::string& project) {
        if (!start({POSTMILL_CLI, "--home", home.path(), "serve", project, "--port", "{PORT}", "--no-open"},
                   home.file("serve.log"))) {
            throw std::runtime_error(startError_);
        }
    }
    // The path must begin with a slash, as it follows the port directly.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
};

// Returns the raw status of std::system, not the exit code. Zero can be compared directly, while
// another exit code must be taken out with WEXITSTATUS. The arguments reach the shell unquoted, so
// they are split at spaces.
int runCli(const test::TempDir& home, const std::string& args) {
    const std::string cmd = std::string(POSTMILL_CLI) + " --home '" + home.path() + "' " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

TEST(ServeCli, servesTheSiteSeesRunsOfAnotherProcessAndStopsOnCtrlC) {
    test::TempDir home;
    const std::string site = home.file("site");
    home.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + site + "\r\npathCONF_Text=" + site +
                                    "/conf\r\npathDATA_Text=" + site +
                                    "/data\r\nedtMAINURI_Text=http://example.org/\r\n"
                                    "fileTEMPLATE_Text=" +
                                    site + "/conf/t.html\r\nallarchiveTEMPLATE_Text=" + site +
                                    "/conf/t.html\r\narchiveTEMPLATE_Text=" + site +
                                    "/conf/t.html\r\n"
                                    "chkSEO_Checked=False\r\n");
    home.write("site/conf/t.html",
               "<a href=\"http://example.org/a.html\">a</a>\r\n<!-- %CONTENT_START% -->\r\n"
               "<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
    home.write("site/data/1049328060.txt", "First\t\t\t\t\r\nbody");
    ASSERT_EQ(runCli(home, "generate blog --all --no-run"), 0);

    ServeProcess serve(home, "blog");
    const test::HttpReply page = test::httpGet(serve.url("/index.html"));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<a href=\"" + serve.url("/a.html") + "\">a</a>"), std::string::npos) << page.body;
    EXPECT_EQ(test::httpGet(serve.url("/../conf/blog.pmp")).status, 403);
    // The count is 0 although the site was generated once already: runs before the server's start
    // do not count.
    EXPECT_EQ(test::httpGet(serve.url("/__postmill/runs")).body, "0");

    // A run from another terminal reaches the server through the stamp in the home.
    ASSERT_EQ(runCli(home, "generate blog --changed --no-run"), 0);
    EXPECT_EQ(test::httpGet(serve.url("/__postmill/runs")).body, "1");

    EXPECT_EQ(serve.interrupt(), 0);
    const std::string out = serve.output();
    EXPECT_NE(out.find("Serving blog at " + serve.url("/") + " (Ctrl+C stops)\n"), std::string::npos) << out;
    // Both lines are searched as one text, so the two requests above must stay next to each other
    // and in this order.
    EXPECT_NE(out.find("GET /index.html 200\nGET /../conf/blog.pmp 403\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped.\n"), std::string::npos);
    // With the process gone nothing listens on the port, so the connection itself must fail.
    EXPECT_EQ(test::httpGet(serve.url("/index.html")).code, CURLE_COULDNT_CONNECT);
}

TEST(ServeCli, wrongPortsAreUsageErrors) {
    test::TempDir home;
    // Even an empty project file makes "blog" exist, so a missing project cannot be what the first
    // two commands fail on. They fail on a port of 0 and one that is not a number, the third on
    // the missing project name.
    home.write("conf/blog.pmp", "");
    EXPECT_EQ(WEXITSTATUS(runCli(home, "serve blog --port 0")), 2);
    EXPECT_EQ(WEXITSTATUS(runCli(home, "serve blog --port http")), 2);
    EXPECT_EQ(WEXITSTATUS(runCli(home, "serve")), 2);
}

}  // namespace
}  // namespace pm
