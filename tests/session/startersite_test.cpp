#include "support/testworkspace.h"

#include "session/session.h"

#include "generator/generation.h"

#include "project/wizard.h"

#include "base/fileio.h"
#include "base/paths.h"
#include "base/process.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sys/wait.h>

namespace pm {
namespace {

// A new user's first site: a project made by the wizard from the shipped starter files, then
// generated. The site is made once for the whole suite.
class StarterSiteTest : public ::testing::Test {
protected:
    struct Site {
        test::TestWorkspace t;
        std::string main;  // the main folder, with a trailing separator
    };
    static inline std::unique_ptr<Site> site_;

    static void SetUpTestSuite() {
        site_ = std::make_unique<Site>();
        Workspace& ws = site_->t.ws;
        ws.home.dataDirs = {POSTMILL_SOURCE_DATA};
        ProjectWizard wizard(ws);
        wizard.fields.edtNAMEPROJECT = "Starter";
        wizard.fields.edtURL = "https://blog.example.org/";
        wizard.fields.dirPATHPROJECT = site_->t.dir.file("site");
        ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
        wizard.pageProxy3Enter();
        wizard.pageProxy3Leave();
        ASSERT_TRUE(openCreatedProject(ws, wizard));
        ws.settings.chkFULLRSS = true;  // the full feed carries the whole sample post
        GenerationRun(ws).run(true);
        site_->main = addBackslash(ws.settings.pathMAIN);
    }
    static void TearDownTestSuite() { site_.reset(); }

    static std::string path(const std::string& name) { return site_->main + name; }
    static std::vector<std::string> generated(std::string_view suffix) {
        std::vector<std::string> names = listPlainFiles(site_->main, suffix);
        std::sort(names.begin(), names.end());
        return names;
    }
    // A generated page rather than a fragment such as the plain post list.
    static bool isPage(const std::string& name) { return readFile(path(name)).rfind("<!DOCTYPE html>", 0) == 0; }

    // Runs a shell command; its exit status, with standard output and error in *output.
    static int run(const std::string& command, std::string* output = nullptr) {
        const std::string log = site_->t.dir.file("command.log");
        const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
        if (output != nullptr) tryReadFile(log, *output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static bool feedparserInstalled() { return run("/usr/bin/python3 -c 'import feedparser'") == 0; }
    // One python3 for all the feeds: a line "<file>: ok" for each that feedparser reads without
    // complaint, "<file>: <complaint>" for the others; status 1 when there was any.
    static std::string feedparserCheck(const std::vector<std::string>& files) {
        std::string command =
            "/usr/bin/python3 -c \"import feedparser, sys\n"
            "bad = False\n"
            "for f in sys.argv[1:]:\n"
            "    d = feedparser.parse(f)\n"
            "    bad = bad or bool(d.bozo)\n"
            "    print(f + ': ' + (str(d.get('bozo_exception')) if d.bozo else 'ok'))\n"
            "sys.exit(1 if bad else 0)\"";
        for (const auto& f : files) command += " '" + f + "'";
        return command;
    }
};

TEST_F(StarterSiteTest, everyKindOfOutputIsWritten) {
    for (const char* name :
         {"index.html", "2003-04.html", "allarch.html", "1049328060-vitejte-ve-svem-novem-weblogu.html", "text.html",
          "rss.xml", "full_rss.xml", "atom.xml", "list.html", "list.inc", "default.css", "atom.css", "img/logo.gif"}) {
        EXPECT_TRUE(fileExists(path(name))) << name;
    }
}

TEST_F(StarterSiteTest, htmlPagesHaveNoTidyErrors) {
    if (!programExists("tidy")) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
    int pages = 0;
    for (const auto& name : generated(".html")) {
        if (!isPage(name)) continue;
        ++pages;
        std::string report;
        // Status 2 means errors; 1, warnings only. The pages are Windows-1250, which tidy
        // cannot decode, so the bytes pass through unread.
        EXPECT_LT(run("tidy -q -e -raw '" + path(name) + "'", &report), 2) << name << "\n" << report;
    }
    EXPECT_GE(pages, 5);
}

TEST_F(StarterSiteTest, feedsAreWellFormedAndParse) {
    const bool xmllint = programExists("xmllint");
    const bool feedparser = feedparserInstalled();
    if (!xmllint && !feedparser) GTEST_SKIP() << "neither xmllint (libxml2-utils) nor python3-feedparser is installed";

    Workspace& ws = site_->t.ws;
    const std::string rdf = readFile(path("rss.xml"));
    EXPECT_NE(rdf.find("<rdf:RDF"), std::string::npos);
    const auto check = [&](const std::vector<std::string>& names) {
        if (xmllint) {
            for (const auto& name : names) EXPECT_TRUE(test::wellFormedXml(path(name))) << name;
        }
        if (feedparser) {
            std::vector<std::string> files;
            for (const auto& name : names) files.push_back(path(name));
            std::string report;
            EXPECT_EQ(run(feedparserCheck(files), &report), 0) << report;
            for (const auto& file : files) {
                EXPECT_NE(report.find(file + ": ok\n"), std::string::npos) << file << "\n" << report;
            }
        }
    };
    check({"rss.xml", "full_rss.xml", "atom.xml"});

    // The RSS 2.0 template is shipped too; with it the same posts give an RSS 2.0 feed.
    ws.settings.edtRSSTEMPLATE = addBackslash(ws.settings.pathCONF) + "template.rss";
    GenerationRun(ws).run(true);
    EXPECT_NE(readFile(path("rss.xml")).find("<rss version=\"2.0\""), std::string::npos);
    check({"rss.xml", "full_rss.xml"});
    ws.settings.edtRSSTEMPLATE = addBackslash(ws.settings.pathCONF) + "template.rdf";
    GenerationRun(ws).run(true);
    EXPECT_NE(readFile(path("rss.xml")).find("<rdf:RDF"), std::string::npos);
}

TEST_F(StarterSiteTest, everyRelativeLinkResolvesToAWrittenFile) {
    static const std::regex attribute(R"re(\b(?:href|src)="([^"]*)")re");
    static const std::regex id(R"re(\bid="([^"]*)")re");
    int links = 0;
    for (const auto& name : generated(".html")) {
        const std::string page = readFile(path(name));
        for (auto it = std::sregex_iterator(page.begin(), page.end(), attribute); it != std::sregex_iterator(); ++it) {
            const std::string link = (*it)[1];
            if (link.find("://") != std::string::npos || link.rfind("//", 0) == 0 || link.rfind("mailto:", 0) == 0 ||
                link.rfind('#', 0) == 0 || iendsWith(link.substr(0, link.find('?')), ".php")) {
                continue;
            }
            ++links;
            const std::string target = link.substr(0, link.find_first_of("#?"));
            ASSERT_FALSE(target.empty()) << name << ": " << link;
            const std::string file = path(toNativeSeparators(target));
            EXPECT_TRUE(fileExists(file)) << name << " links to " << link;
            // A link into a page must find its anchor there.
            if (const auto hash = link.find('#'); hash != std::string::npos && fileExists(file)) {
                const std::string anchor = link.substr(hash + 1);
                const std::string linked = readFile(file);
                bool found = false;
                for (auto i = std::sregex_iterator(linked.begin(), linked.end(), id); i != std::sregex_iterator();
                     ++i) {
                    found = found || (*i)[1] == anchor;
                }
                EXPECT_TRUE(found) << name << " links to " << link << ", which has no such anchor";
            }
        }
    }
    EXPECT_GE(links, 40);
}

// The rules the generator relies on, checked on the shipped files themselves.
TEST(StarterFiles, areWindows1250WithCrLfLineEnds) {
    const std::string conf = std::string(POSTMILL_SOURCE_DATA) + "/conf/";
    for (const StarterFile& f : starterFiles()) {
        if (f.source == "logo.gif") continue;
        const std::string bytes = readFile(conf + std::string(f.source));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << f.source << ": lone LF at " << i;
            }
            if (b == '\r') {
                EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << f.source << ": lone CR at " << i;
            }
            EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n' || b == '\t') << f.source << ": control byte at " << i;
            // Unassigned in Windows-1250; and 0xC3 and 0xC5 start the UTF-8 form of most Czech
            // letters, so a file saved as UTF-8 by mistake shows them.
            EXPECT_TRUE(b != 0x81 && b != 0x83 && b != 0x88 && b != 0x90 && b != 0x98 && b != 0xC3 && b != 0xC5)
                << f.source << ": byte " << int(b) << " at " << i;
        }
    }
}

TEST(StarterFiles, pageTemplatesKeepTheContentMarkersAsTheGeneratorNeedsThem) {
    const std::string conf = std::string(POSTMILL_SOURCE_DATA) + "/conf/";
    const std::string start = "<!-- %CONTENT_START% count=\"10\" -->";
    const std::string end = "<!-- %CONTENT_END% -->";
    for (const char* name : {"template.html", "archtemp.html", "categtemp.html"}) {
        const std::string text = readFile(conf + name);
        const std::size_t s = text.find("<!-- %CONTENT_START%");
        ASSERT_NE(s, std::string::npos) << name;
        // Archive and category pages find their block by the main template's marker text.
        EXPECT_EQ(text.compare(s, start.size(), start), 0) << name;
        EXPECT_EQ(text.compare(s + start.size(), 2, "\r\n"), 0) << name << ": the start marker ends its line";
        const std::size_t e = text.find(end);
        ASSERT_NE(e, std::string::npos) << name;
        EXPECT_EQ(text.compare(e - 2, 2, "\r\n"), 0) << name << ": the end marker starts its line";
        EXPECT_EQ(text.find("<!-- %CONTENT_START%", s + 1), std::string::npos) << name;
        const std::string block = text.substr(s, e - s);
        for (const char* page :
             {"ARCHIVE", "CATEGORY_LIST", "CALENDAR", "KEYWORDS", "CHARSET", "BUILD", "POST_COUNT"}) {
            EXPECT_EQ(block.find("<!-- %" + std::string(page) + "% -->"), std::string::npos)
                << name << ": " << page << " inside the content block";
        }
    }
}

TEST(StarterFiles, samplePostHasAFullHeaderAndShowsTheLongPostMarker) {
    const std::string post = readFile(std::string(POSTMILL_SOURCE_DATA) + "/conf/1049328060.txt");
    const std::string header = post.substr(0, post.find("\r\n"));
    EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 4);
    EXPECT_NE(post.find("<!--more-->"), std::string::npos);
    EXPECT_NE(post.find("<a href="), std::string::npos);
    EXPECT_NE(post.find("src=\"<!-- %IMG% -->logo.gif\""), std::string::npos);
    EXPECT_EQ(post.find("&nbsp;"), std::string::npos) << "the Atom feed takes the body as XHTML";
    EXPECT_NE(post.substr(post.size() - 2), "\r\n") << "a post body has no line break of its own at the end";
}

}  // namespace
}  // namespace pm
