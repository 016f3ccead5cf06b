#include "support/testworkspace.h"

#include "session/session.h"

#include "generator/generation.h"
#include "generator/sitecheck.h"

#include "project/wizard.h"

#include "base/fileio.h"
#include "base/paths.h"
#include "base/process.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sys/wait.h>

namespace pm {
namespace {

// A new user's first site, in each interface language: a project made by the wizard from the
// shipped starter files, then generated. The sites are made once for the whole suite; each test
// checks every one of them.
class StarterSiteTest : public ::testing::Test {
protected:
    struct Site {
        std::string language;  // lblLANGUAGE
        std::string postPage;  // the sample post's page
        test::TestWorkspace t;
        std::string main;  // the main folder, with a trailing separator
    };
    static inline std::vector<std::unique_ptr<Site>> sites_;
    static inline Site* site_ = nullptr;  // the one being checked

    static void SetUpTestSuite() {
        for (const auto& [language, post] :
             {std::pair{"", "1049328060-welcome-to-your-new-weblog.html"},
              std::pair{"czech.ini", "1049328060-vitejte-ve-svem-novem-weblogu.html"},
              std::pair{"slovak.ini", "1049328060-vitajte-vo-svojom-novom-weblogu.html"}}) {
            auto site = std::make_unique<Site>();
            site->language = language;
            site->postPage = post;
            Workspace& ws = site->t.ws;
            ws.home.dataDirs = {POSTMILL_SOURCE_DATA};
            ws.app.lblLANGUAGE = language;
            ProjectWizard wizard(ws);
            wizard.fields.edtNAMEPROJECT = "Starter";
            wizard.fields.edtURL = "https://blog.example.org/";
            wizard.fields.dirPATHPROJECT = site->t.dir.file("site");
            ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
            wizard.pageProxy3Enter();
            wizard.pageProxy3Leave();
            ASSERT_TRUE(openCreatedProject(ws, wizard));
            ws.settings.chkFULLRSS = true;  // the full feed carries the whole sample post
            generateSite(ws, true);
            site->main = addBackslash(ws.settings.pathMAIN);
            sites_.push_back(std::move(site));
        }
    }
    static void TearDownTestSuite() { sites_.clear(); }
    // Runs check on every site in turn.
    static void eachSite(const std::function<void()>& check) {
        for (const auto& s : sites_) {
            site_ = s.get();
            SCOPED_TRACE("starter site of \"" + s->language + "\"");
            check();
        }
    }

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
};

TEST_F(StarterSiteTest, everyKindOfOutputIsWritten) {
    eachSite([] {
        for (const std::string name :
             {"index.html", "2003-04.html", "allarch.html", site_->postPage.c_str(), "text.html", "rss.xml",
              "full_rss.xml", "atom.xml", "list.html", "list.inc", "default.css", "atom.css", "img/logo.gif"}) {
            EXPECT_TRUE(fileExists(path(name))) << name;
        }
    });
}

// Regression: every starter site was titled "Můj weblog" whatever name the user typed, and an
// English site showed Czech words from the settings.
TEST_F(StarterSiteTest, showsTheTypedNameAndTheWordsOfItsOwnLanguage) {
    eachSite([] {
        const StarterLanguage language = starterLanguageOf(site_->language);
        const StarterSite& words = starterSite(language);
        const std::string index = readFile(path("index.html"));
        EXPECT_NE(index.find("<span class=\"site-title\">Starter</span>"), std::string::npos);
        EXPECT_NE(readFile(path("rss.xml")).find("<title>Starter</title>"), std::string::npos);
        for (const auto& l : {StarterLanguage::English, StarterLanguage::Czech, StarterLanguage::Slovak}) {
            EXPECT_EQ(index.find(starterSite(l).title), std::string::npos) << starterSite(l).title;
        }
        // The sample post is long: the main page links to the rest with the language's word.
        const std::string more = words.edtLONGPOSTSEPARATOR;
        EXPECT_NE(index.find(more + "</a>"), std::string::npos) << more;
        const std::string post = readFile(path(site_->postPage));
        const std::string lang = language == StarterLanguage::English ? "en"
                                 : language == StarterLanguage::Czech ? "cs"
                                                                      : "sk";
        EXPECT_NE(post.find("<html lang=\"" + lang + "\">"), std::string::npos);
        if (language == StarterLanguage::English) {
            // Not a letter of Czech or Slovak anywhere on the English pages.
            for (const auto& name : generated(".html")) {
                const std::string page = readFile(path(name));
                // 0x96 (en dash) and 0xB7 (middle dot) are punctuation.
                const auto letter = std::find_if(page.begin(), page.end(), [](char c) {
                    const auto b = static_cast<unsigned char>(c);
                    return b >= 0x80 && b != 0x96 && b != 0xB7;
                });
                EXPECT_EQ(letter, page.end()) << name << ": " << page.substr(letter - page.begin(), 40);
            }
            EXPECT_NE(index.find("April 2003"), std::string::npos) << "the English month names";
        }
    });
}

TEST_F(StarterSiteTest, htmlPagesHaveNoTidyErrors) {
    if (!programExists("tidy")) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
    eachSite([] {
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
    });
}

TEST_F(StarterSiteTest, feedsAreWellFormedAndParse) {
    const bool xmllint = programExists("xmllint");
    const bool feedparser = test::feedparserInstalled();
    if (!xmllint && !feedparser) GTEST_SKIP() << "neither xmllint (libxml2-utils) nor python3-feedparser is installed";
    eachSite([xmllint, feedparser] {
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
                EXPECT_TRUE(test::feedsParse(files));
            }
        };
        check({"rss.xml", "full_rss.xml", "atom.xml"});

        // The RSS 2.0 template is shipped too; with it the same posts give an RSS 2.0 feed.
        ws.settings.edtRSSTEMPLATE = addBackslash(ws.settings.pathCONF) + "template.rss";
        generateSite(ws, true);
        EXPECT_NE(readFile(path("rss.xml")).find("<rss version=\"2.0\""), std::string::npos);
        check({"rss.xml", "full_rss.xml"});
        ws.settings.edtRSSTEMPLATE = addBackslash(ws.settings.pathCONF) + "template.rdf";
        generateSite(ws, true);
        EXPECT_NE(readFile(path("rss.xml")).find("<rdf:RDF"), std::string::npos);
    });
}

TEST_F(StarterSiteTest, everyRelativeLinkResolvesToAWrittenFile) {
    eachSite([] {
        static const std::regex attribute(R"re(\b(?:href|src)="([^"]*)")re");
        static const std::regex id(R"re(\bid="([^"]*)")re");
        int links = 0;
        for (const auto& name : generated(".html")) {
            const std::string page = readFile(path(name));
            for (auto it = std::sregex_iterator(page.begin(), page.end(), attribute); it != std::sregex_iterator();
                 ++it) {
                const std::string link = (*it)[1];
                if (link.find("://") != std::string::npos || link.rfind("//", 0) == 0 ||
                    link.rfind("mailto:", 0) == 0 || link.rfind('#', 0) == 0 ||
                    iendsWith(link.substr(0, link.find('?')), ".php")) {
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
    });
}

// The conf folders of the shipped starter sets: Czech in conf itself, the others in their own.
std::vector<std::string> starterFolders() {
    const std::string conf = std::string(POSTMILL_SOURCE_DATA) + "/conf/";
    return {conf, conf + "en/", conf + "sk/"};
}

// What a new user's first check shows: the site is sound; the warnings say what to upload by hand.
TEST_F(StarterSiteTest, theSiteCheckFindsNoError) {
    const SiteCheckResult r = checkSite(site_->t.ws);
    std::string errors;
    for (const auto& p : r.problems) {
        if (p.severity == Severity::Error) errors += problemLine(r, p) + "\n";
    }
    EXPECT_EQ(errors, "");
    EXPECT_GE(r.pages, 5u);
    EXPECT_EQ(r.feeds, 3u);
}

// The rules the generator relies on, checked on the shipped files themselves.
TEST(StarterFiles, everyLanguageHasTheWholeSetWhereWordsAreShown) {
    for (const std::string& conf : starterFolders()) {
        for (const StarterFile& f : starterFiles()) {
            const bool neutral = iendsWith(f.source, ".gif") || iendsWith(f.source, ".css");
            EXPECT_EQ(fileExists(conf + std::string(f.source)), neutral ? conf == starterFolders().front() : true)
                << conf << f.source;
        }
    }
}

TEST(StarterFiles, areWindows1250WithCrLfLineEnds) {
    for (const std::string& conf : starterFolders())
        for (const StarterFile& f : starterFiles()) {
            if (f.source == "logo.gif" || !fileExists(conf + std::string(f.source))) continue;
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
    for (const std::string& conf : starterFolders()) {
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
}

TEST(StarterFiles, samplePostHasAFullHeaderAndShowsTheLongPostMarker) {
    for (const std::string& conf : starterFolders()) {
        SCOPED_TRACE(conf);
        const std::string post = readFile(conf + "1049328060.txt");
        const std::string header = post.substr(0, post.find("\r\n"));
        EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 4);
        EXPECT_NE(post.find("<!--more-->"), std::string::npos);
        EXPECT_NE(post.find("<a href="), std::string::npos);
        EXPECT_NE(post.find("src=\"<!-- %IMG% -->logo.gif\""), std::string::npos);
        EXPECT_EQ(post.find("&nbsp;"), std::string::npos) << "the Atom feed takes the body as XHTML";
        EXPECT_NE(post.substr(post.size() - 2), "\r\n") << "a post body has no line break of its own at the end";
    }
}

}  // namespace
}  // namespace pm
