/*
 * Writes a preview of a post from the editor into the archive folder and compares it with the
 * expected bytes. previewPost gets text, date, time and title, puts them into the posts template,
 * saves the page under one fixed name, has the host open it and returns its path. The tests cover
 * which placeholders are filled, the paragraph modes, the relative image path, the replace list,
 * and the cases in which no page is made.
 */
#include "generator/preview.h"

#include "support/testsupport.h"

#include "generator/preview.h"

#include "posts/postsworkspace.h"

#include "base/errors.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::messageOf;

class PreviewTest : public ::testing::Test {
protected:
    test::TestWorkspaceOf<PostsWorkspace> t;
    ProjectSettings& s = t.ws.settings;
    const std::string previewName = "1954512641254871.html";

    void SetUp() override {
        s.pathMAIN = t.dir.file("site");
        s.dirPATHARCHIVES = "archiv/";
        s.pathIMG = t.dir.file("site/img");
        // The file is there for its folder: a preview does not create the archive folder but fails
        // when it is missing.
        t.dir.write("site/archiv/.keep", "");
        s.postsTEMPLATE = t.dir.write("site/conf/posts.html",
                                      "<h1><!-- %TITLE% --></h1><!-- %DATE% --><!-- %DATEX% --> <!-- %TIME% -->\n"
                                      "<!-- %CONTENT% -->\n<!-- %AUTHOR% --><!-- %INCLUDE1% -->");
    }
    // The result is dereferenced unchecked, so text must not be empty: for an empty text
    // previewPost returns nullopt.
    std::string preview(const std::string& text) {
        return *previewPost(t.ws, {text, "3. 4. 2004", "13:05:09", cp("Příliš <b>")});
    }
    static std::string cp(std::string_view utf8) { return test::cp(utf8); }
};

TEST_F(PreviewTest, fillsOnlyTheEditorPlaceholdersAndOpensTheFile) {
    const std::string path = preview("Hi <img src=\"<!-- %IMG% -->a.jpg\"> <!-- %TITLE% -->\r\nbye");
    EXPECT_EQ(path, previewFilePath(t.ws.settings));
    // The placeholders of date, time, title and content are filled. %DATEX%, author and include
    // stay, and so does a title placeholder typed into the text, while the image placeholder in
    // the text becomes the relative path.
    EXPECT_EQ(t.dir.read("site/archiv/" + previewName),
              cp("<h1>Příliš <b></h1>3. 4. 2004<!-- %DATEX% --> 13:05:09\r\n") +
                  "Hi <img src=\"../img/a.jpg\"> <!-- %TITLE% -->\r\n<br />bye\r\n<br />\r\n"
                  "<!-- %AUTHOR% --><!-- %INCLUDE1% -->\r\n");
    EXPECT_EQ(t.host.opened, std::vector<std::string>{path});
    // The preview is a local file and must not be queued for upload with the pages of the site.
    EXPECT_TRUE(t.ws.uploads.lstFILESFTP.toVector().empty());
}

TEST_F(PreviewTest, paragraphModes) {
    const struct {
        int mode;
        std::string content;
    } rows[] = {
        {0, "a\r\n<br />\r\n<br />b\r\n<br />"},  // each CR stays a line break
        {1, "a</p>\r\n<p>b\r\n"},
        {2, "a\r\n\r\nb\r\n"},
    };
    // The brackets show exactly where the content ends, including the line ends that a mode adds
    // or leaves out.
    s.postsTEMPLATE = t.dir.write("site/conf/p.html", "[<!-- %CONTENT% -->]");
    for (const auto& r : rows) {
        s.rgPARAGRAPH = r.mode;
        preview("a\n\nb");
        EXPECT_EQ(t.dir.read("site/archiv/" + previewName), "[" + r.content + "]\r\n") << "mode " << r.mode;
    }
}

TEST_F(PreviewTest, imagePathFromTheArchiveFolder) {
    // The path leads from the archive folder to the image folder. From a/b/ it climbs two levels,
    // giving ../../img/; when both are the same folder it is empty.
    const struct {
        std::string archives, img, expected;
    } rows[] = {
        {"archiv/", "site/img", "../img/"},
        {"", "site/img", "img/"},
        {"a/b/", "site/img", "../../img/"},
        {"archiv/", "site/archiv", ""},
    };
    s.postsTEMPLATE = t.dir.write("site/conf/p.html", "<!-- %IMG% -->");
    for (const auto& r : rows) {
        s.dirPATHARCHIVES = r.archives;
        s.pathIMG = t.dir.file(r.img);
        t.dir.write("site/" + r.archives + ".keep", "");
        const std::string path = preview("x");
        EXPECT_EQ(t.dir.read("site/" + r.archives + previewName), r.expected + "\r\n") << r.archives;
        EXPECT_EQ(path, t.dir.file("site/" + r.archives + previewName));
    }
}

TEST_F(PreviewTest, aChangedReplaceListShowsAtTheNextPreview) {
    s.postsTEMPLATE = t.dir.write("site/conf/p.html", "<!-- %CONTENT% -->");
    s.rgPARAGRAPH = 2;
    // The part before ^ is searched for, the part after it is put in. The image placeholder of the
    // value is filled as well, so the replacement runs before that step.
    s.lstREPLACE = {":-)^<img src=\"<!-- %IMG% -->smile.gif\">"};
    preview("ok :-)");
    EXPECT_EQ(t.dir.read("site/archiv/" + previewName), "ok <img src=\"../img/smile.gif\">\r\n\r\n");
    s.lstREPLACE = {":-)^(smile)", "ok^fine"};
    preview("ok :-)");
    EXPECT_EQ(t.dir.read("site/archiv/" + previewName), "fine (smile)\r\n\r\n");
}

TEST_F(PreviewTest, anEmptyEditorDoesNothing) {
    EXPECT_EQ(previewPost(t.ws, {"", "3. 4. 2004", "13:05:09", "T"}), std::nullopt);
    EXPECT_FALSE(t.dir.exists("site/archiv/" + previewName));
    EXPECT_TRUE(t.host.opened.empty());
    EXPECT_TRUE(t.host.messages.empty());
}

TEST_F(PreviewTest, aMissingTemplateOrArchiveFolderStopsWithTheFileError) {
    const struct {
        // The rows are built before the loop changes the settings, so the last one still holds the
        // valid template from SetUp and fails because of its folder alone.
        const char* name;
        std::string templ, archives, mentions;
    } rows[] = {
        {"template missing", t.dir.file("site/conf/none.html"), "archiv/", "none.html"},
        {"no template set", "", "archiv/", "Template for Posts"},
        {"archive folder missing", s.postsTEMPLATE, "gone/", previewName},
    };
    for (const auto& r : rows) {
        s.postsTEMPLATE = r.templ;
        s.dirPATHARCHIVES = r.archives;
        SCOPED_TRACE(r.name);
        const std::string message = messageOf<FileError>([&] { preview("x"); });
        EXPECT_NE(message.find(r.mentions), std::string::npos) << message;
    }
    EXPECT_TRUE(t.host.opened.empty());
    EXPECT_FALSE(t.dir.exists("site/gone"));
}

}  // namespace
}  // namespace pm
