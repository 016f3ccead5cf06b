/*
 * Runs the preview server on a freshly generated site and asks it for pages over real HTTP, then
 * checks the two text functions behind its pages on their own. The fixture writes templates and a
 * post and generates the site, but each test starts the server itself, so that it can first add
 * links or spoil the settings. Served pages differ from the files on disk: the site's URL becomes
 * the local address, and HTML gains a script that knows the run count. The remaining tests cover
 * refused paths and hosts, redirects, the run count and the port.
 */
#include "publish/siteserver.h"

#include "support/httpget.h"

#include "generator/genfixture.h"
#include "generator/runstamp.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pm {
namespace {

using test::GenFixture;
using test::httpGet;
using test::HttpReply;
using test::messageOf;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A generated site whose templates link to the site's own URL in each form a template may use.
class SiteServerTest : public ::testing::Test, protected GenFixture {
protected:
    // Templates and the post must be written before generate(), which reads them. The server is
    // not started here, because some tests still change the folder or the settings.
    void SetUp() override {
        s.chkSEO = true;
        // The main URI says http, while the template below also links with https and with no
        // scheme at all; all three forms have to be recognised as this site.
        s.edtMAINURI = "http://example.org/blog/";
        s.fileTEMPLATE = conf("template.html",
                              "<html><head><link rel=\"stylesheet\" href=\"https://example.org/blog/style.css\">"
                              "<script src=\"//example.org/blog/site.js\"></script></head>\n<BODY>\n"
                              "<a href=\"http://example.org/blog/\">home</a> <a href=\"http://example.org/blogger/\">"
                              "other</a>\n<!-- %CONTENT_START% count=\"3\" -->\n<h3><!-- %TITLE% --></h3>\n"
                              "<!-- %CONTENT_END% -->\n</BODY></html>\n");
        // The site's URL stands here without its final slash, and the body end is in small letters
        // with a line end after it, unlike in the main template.
        s.postsTEMPLATE =
            conf("posts.html", "<h1><!-- %TITLE% --></h1><a href=\"http://example.org/blog\">home</a>\r\n</body>\r\n");
        s.edtRSSTEMPLATE = conf("rss.xml", "<rss><!-- %ITEMS% --></rss>");
        post("1049328060.txt", "Alpha\t\t\t\t\r\na");
        t.dir.write("site/sub/index.html", "<p>sub</p>");
        // This lies beside the site folder, not in it. Its text is the marker that the test of
        // refused paths looks for in the replies.
        t.dir.write("secret.txt", "outside");
        generate();
    }

    // Needs a server: call start() first, since the pointer is null until then.
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server->port()) + path;
    }
    // Names no port, so tests must ask server->port() for the one in use. Errors from the options
    // or from the constructor pass through to the caller.
    void start() { server = std::make_unique<SiteServer>(siteServerOptions(ws)); }

    std::unique_ptr<SiteServer> server;
};

TEST_F(SiteServerTest, servesPagesWithTheSiteUrlMadeLocalAndTheReloadScript) {
    start();
    // Has no final slash, because the rewriting keeps whatever followed the site's URL:
    // "/blog/style.css" becomes local + "/style.css".
    const std::string local = "http://127.0.0.1:" + std::to_string(server->port());
    EXPECT_EQ(server->address(), local + "/");

    const HttpReply main = httpGet(url("/index.html"));
    ASSERT_EQ(main.code, CURLE_OK);
    EXPECT_EQ(main.status, 200);
    EXPECT_EQ(main.contentType, "text/html");  // the page's own charset declaration holds
    EXPECT_TRUE(contains(main.body, "href=\"" + local + "/style.css\"")) << main.body;
    // A link without a scheme stays without one; just the host and the folder are replaced.
    EXPECT_TRUE(contains(main.body, "src=\"//127.0.0.1:" + std::to_string(server->port()) + "/site.js\""));
    EXPECT_TRUE(contains(main.body, "<a href=\"" + local + "/\">home</a>"));
    EXPECT_TRUE(contains(main.body, "http://example.org/blogger/"));  // another site
    const auto script = main.body.find("<script>/* Postmill preview");
    // Has to stop the test on failure, since substr() below would throw for npos.
    ASSERT_NE(script, std::string::npos);
    EXPECT_TRUE(contains(main.body.substr(script), std::string(kRunCountPath)));
    // The search for the closing tag starts at the inserted script, as the template has a script
    // of its own before it. "</script>" is 9 characters long, so the sum is the position right
    // after it: nothing may stand between the script and the body end.
    EXPECT_EQ(main.body.find("</BODY>"), main.body.find("</script>", script) + 9);

    // The files on disk stay as generated.
    EXPECT_FALSE(contains(out("index.html"), "<script>/*"));
    EXPECT_TRUE(contains(out("index.html"), "https://example.org/blog/style.css"));

    EXPECT_EQ(httpGet(url("/")).body, main.body);  // the site's address shows the main page
    const HttpReply postPage = httpGet(url("/1049328060-alpha.html"));
    EXPECT_EQ(postPage.status, 200);
    EXPECT_TRUE(contains(postPage.body, "<h1>Alpha</h1><a href=\"" + local + "\">home</a>"));
    EXPECT_TRUE(contains(postPage.body, "<script>/* Postmill preview"));
    // Links written from the site's root ("/blog/...") reach the main folder too.
    EXPECT_EQ(httpGet(url("/blog/1049328060-alpha.html")).body, postPage.body);

    // Feeds get the local address too, but no script, which has no place in their XML.
    const HttpReply feed = httpGet(url("/rss.xml"));
    EXPECT_EQ(feed.contentType, "text/xml");
    EXPECT_TRUE(contains(feed.body, "<link>" + local + "/2003-04.html#")) << feed.body;
    EXPECT_FALSE(contains(feed.body, "<script>"));
}

TEST_F(SiteServerTest, refusesEveryPathOutOfTheFolder) {
    namespace fs = std::filesystem;
    fs::create_directories(t.dir.file("outside"));
    t.dir.write("outside/secret.txt", "outside");
    // Two links lead out of the site, one to a folder and one to a file; the third below points to
    // a page inside it. The target decides, not the place of the link.
    fs::create_directory_symlink(t.dir.file("outside"), t.dir.file("site/linked"));
    fs::create_symlink(t.dir.file("secret.txt"), t.dir.file("site/secret-link.txt"));
    fs::create_symlink(t.dir.file("site/sub/index.html"), t.dir.file("site/inner-link.html"));
    start();
    // Covers plain dots, dots and slashes in percent form, a backslash (%5C) and the links.
    // "/linked/missing.txt" must give 403 as well, not 404, so that the status does not tell which
    // names exist outside.
    for (const char* path : {"/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2fsecret.txt",
                             "/sub/..%2F..%2Fsecret.txt", "/..%5Csecret.txt", "/linked/secret.txt",
                             "/linked/missing.txt", "/linked/", "/secret-link.txt"}) {
        SCOPED_TRACE(path);
        const HttpReply r = httpGet(url(path));
        ASSERT_EQ(r.code, CURLE_OK);
        EXPECT_EQ(r.status, 403);
        EXPECT_FALSE(contains(r.body, "outside"));
    }
    // A link that stays inside the folder is served.
    EXPECT_EQ(httpGet(url("/inner-link.html")).status, 200);
}

TEST_F(SiteServerTest, foldersAndMissingFiles) {
    start();
    // Without the final slash a browser would resolve the page's relative links against the root
    // instead of /sub/, hence the redirect. The query has to survive it.
    const HttpReply bare = httpGet(url("/sub?x=1"));
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.location, url("/sub/?x=1"));
    EXPECT_TRUE(contains(httpGet(url("/sub/")).body, "<p>sub</p>"));
    EXPECT_EQ(httpGet(url("//sub")).location, url("/sub/"));  // not to a host named "sub"
    // The path decodes to <b>gone.html. The error page repeats it, so it must be escaped or it
    // would become markup.
    const HttpReply missing = httpGet(url("/%3Cb%3Egone.html"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(contains(missing.body, "/&lt;b&gt;gone.html"));
    // The page of a missing file reloads too: it may be there after the next run.
    EXPECT_TRUE(contains(missing.body, "<script>/* Postmill preview"));
    EXPECT_EQ(httpGet(url("/data/")).status, 404);  // a folder without an index page is not listed
}

TEST_F(SiteServerTest, answersOnlyToTheLocalAddress) {
    start();
    const std::string port = std::to_string(server->port());
    // A page elsewhere whose host name was pointed at 127.0.0.1 must not read the folder.
    EXPECT_EQ(httpGet(url("/index.html"), {"Host: attacker.example:" + port}).status, 403);
    const HttpReply viaLocalhost = httpGet(url("/index.html"), {"Host: localhost:" + port});
    EXPECT_EQ(viaLocalhost.status, 200);
    EXPECT_TRUE(contains(viaLocalhost.body, "href=\"http://localhost:" + port + "/style.css\""));
}

TEST_F(SiteServerTest, theRunCountFollowsGenerationRunsOfThisSiteOnly) {
    start();
    // SetUp() has already generated the site, but that was before the server started and does not
    // count.
    EXPECT_EQ(httpGet(url(std::string(kRunCountPath))).body, "0");
    generate(false);
    const HttpReply count = httpGet(url(std::string(kRunCountPath)));
    EXPECT_EQ(count.body, "1");
    EXPECT_EQ(count.contentType, "text/plain");
    // A page carries the count at the moment it is served, so the number in its script moves from
    // 0 to 1 with the run.
    EXPECT_TRUE(contains(httpGet(url("/index.html")).body, "var n=1;"));
    // Another process names the folder its own way: the stamp is the same.
    stampGenerationRun(ws.home, t.dir.file("site/./sub/../"));
    EXPECT_EQ(httpGet(url(std::string(kRunCountPath))).body, "2");
    // A stamp for another folder in the same application home must leave this site's count at 2.
    stampGenerationRun(ws.home, t.dir.file("other-site"));
    EXPECT_EQ(server->runCount(), 2);
    // The stamp lies in the application home, outside the site.
    EXPECT_EQ(runStampPath(ws.home, s.pathMAIN).rfind(t.dir.file("site-runs/"), 0), 0u);
}

TEST_F(SiteServerTest, stopsServingAndStartsOnAGivenPort) {
    start();
    const int port = server->port();
    server->stop();
    EXPECT_FALSE(server->running());
    // url() still reads the port from the stopped server, so the object has to be kept until here.
    EXPECT_EQ(httpGet(url("/index.html")).code, CURLE_COULDNT_CONNECT);
    server->stop();  // a second stop does nothing

    SiteServerOptions again = siteServerOptions(ws, port);
    // The new server is constructed before the assignment destroys the old one. The port is free
    // by then just because stop() was called above.
    server = std::make_unique<SiteServer>(again);
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(httpGet(url("/index.html")).status, 200);
    // The port is taken now. (The library's default socket options shared the port, so that a
    // second server started "successfully" beside the first.)
    EXPECT_NE(messageOf<UserError>([&] { SiteServer taken(again); }).find(":" + std::to_string(port)),
              std::string::npos);
}

TEST_F(SiteServerTest, aMissingFolderOrProjectIsReported) {
    s.pathMAIN = t.dir.file("nowhere");
    EXPECT_NE(messageOf<UserError>([&] { start(); }).find("nowhere"), std::string::npos);
    // The main folder is still the missing one, yet the message must be about the project: that
    // check comes first.
    ws.project.name.clear();
    EXPECT_NE(messageOf<UserError>([&] { start(); }).find("Project was not selected."), std::string::npos);
}

TEST(SiteUrlRewrite, referencesToTheSiteOnly) {
    const std::string local = "http://127.0.0.1:8080";
    struct Case {
        const char* siteUrl;
        const char* text;
        const char* expected;
    };
    // The site's URL is matched without its final slash and the rest is kept. What follows
    // decides: "/", "?", "#" or a quote ends the URL, while "blogger" or "blog.html" goes on and
    // is left alone.
    const Case cases[] = {
        {"http://example.org/blog/", "<a href=\"http://example.org/blog/a.html\">",
         "<a href=\"http://127.0.0.1:8080/a.html\">"},
        {"http://example.org/blog/", "HTTPS://example.org/blog/", "http://127.0.0.1:8080/"},
        {"http://example.org/blog/", "url(//example.org/blog/a.png)", "url(//127.0.0.1:8080/a.png)"},
        {"http://example.org/blog/", "'http://example.org/blog'", "'http://127.0.0.1:8080'"},
        {"http://example.org/blog/", "http://example.org/blog?p=1 http://example.org/blog#top",
         "http://127.0.0.1:8080?p=1 http://127.0.0.1:8080#top"},
        // Not the site: a longer path, another scheme, an escaped share link, another host or port.
        {"http://example.org/blog/", "http://example.org/blogger/ http://example.org/blog.html",
         "http://example.org/blogger/ http://example.org/blog.html"},
        {"http://example.org/blog/", "ftp://example.org/blog/", "ftp://example.org/blog/"},
        {"http://example.org/blog/", "?u=http%3A%2F%2Fexample.org%2Fblog%2F", "?u=http%3A%2F%2Fexample.org%2Fblog%2F"},
        {"http://example.org/", "http://example.org.evil/ http://example.org:81/ http://www.example.org/",
         "http://example.org.evil/ http://example.org:81/ http://www.example.org/"},
        {"https://example.org", "<a href=\"https://example.org\">", "<a href=\"http://127.0.0.1:8080\">"},
        // A main URI that is no web address changes nothing.
        {"", "http://example.org/", "http://example.org/"},
        {"blog/", "blog/a.html", "blog/a.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rewriteSiteUrl(c.text, c.siteUrl, local), c.expected);
    }
}

TEST(ReloadScript, goesBeforeTheLastBodyEndOrAtTheEnd) {
    // Of the three body ends the last one counts, whatever its case, and the one in the comment
    // must not be taken. The 4 is the run count that shows up as "var n=4;".
    const std::string page = withReloadScript("<body>a</body><!-- </body> --></BODY>\r\n", 4);
    const auto script = page.find("<script>");
    EXPECT_EQ(page.substr(0, script), "<body>a</body><!-- </body> -->");
    // "</BODY>" and the line end make 9 characters, so the page's tail is unchanged after the
    // script.
    EXPECT_EQ(page.substr(page.size() - 9), "</BODY>\r\n");
    EXPECT_TRUE(contains(page, "var n=4;"));
    const std::string bare = withReloadScript("<p>x</p>", 0);
    // "<p>x</p>" has 8 characters: with no body end the script follows the text directly and
    // closes the page.
    EXPECT_EQ(bare.find("<script>"), 8u);
    EXPECT_EQ(bare.substr(bare.size() - 9), "</script>");
}

}  // namespace
}  // namespace pm
