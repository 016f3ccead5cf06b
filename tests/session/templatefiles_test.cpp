#include "session/templatefiles.h"

#include "support/testworkspace.h"

#include "base/inifile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace pm {
namespace {

class TemplateFilesTest : public ::testing::Test {
protected:
    test::TestWorkspace t;
    Workspace& ws = t.ws;
    std::vector<std::string> internal;

    void open(const std::string& name) {
        openTemplateFile(ws, name, [this](const std::string& n) { internal.push_back(n); });
    }
};

TEST_F(TemplateFilesTest, externalEditorGetsAnExistingFile) {
    const std::string file = t.dir.write("conf/main.html", "x");
    ws.settings.edtEXTEDITOR = "notepad.exe";
    open(file);
    EXPECT_EQ(t.host.started, std::vector<std::string>{"notepad.exe " + file});
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_TRUE(internal.empty());
}

TEST_F(TemplateFilesTest, externalEditorAndNoFileSaysFileNotFound) {
    for (const std::string& name : {t.dir.file("conf/none.html"), std::string(), t.dir.path()}) {
        t.host.messages.clear();
        open(name);
        EXPECT_EQ(t.host.messages, std::vector<std::string>{"File not found."}) << name;
    }
    EXPECT_TRUE(t.host.started.empty());
}

TEST_F(TemplateFilesTest, internalEditorGetsTheNameEvenOfAMissingFile) {
    // The internal editor reports a file it cannot read itself, with the file error.
    ws.app.chkUSEINT = true;
    open("none.html");
    EXPECT_EQ(internal, std::vector<std::string>{"none.html"});
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_TRUE(t.host.started.empty());
}

// Regression: the editor took the first line break for the whole file, so a lone CR or LF in
// another file came back as CR CR or as another break after any edit, and a CR LF in a CR file
// showed as a blank line that is not in the file.
TEST(TemplateText, anEditChangesOnlyTheEditedLines) {
    const struct {
        const char* name;
        std::string bytes;
        std::string shown;   // the editor's text
        std::string edited;  // the editor's text after an edit
        std::string saved;   // the file after that edit
    } rows[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n", "a\nB\n", "a\r\nB\r\n"},
        {"LF", "a\nb\n", "a\nb\n", "A\nb\n", "A\nb\n"},
        {"CR", "a\rb\r", "a\nb\n", "a\nb!\n", "a\rb!\r"},
        {"mixed", "a\r\nb\nc\rd\r\n", "a\nb\nc\nd\n", "a\nb\nC\nd\n", "a\r\nb\nC\rd\r\n"},
        {"lone CR in a CR LF file", "x\r\ny\rz\r\n", "x\ny\nz\n", "X\ny\nz\n", "X\r\ny\rz\r\n"},
        {"CR LF in a CR file", "a\rb\r\nc\r", "a\nb\nc\n", "a\nb\nc2\n", "a\rb\r\nc2\r"},
        {"no final break", "<p>\r\n</p>", "<p>\n</p>", "<p>\nx\n</p>", "<p>\r\nx\r\n</p>"},
        {"trailing blank lines", "a\n\n\n", "a\n\n\n", "b\n\n\n", "b\n\n\n"},
        {"text after trailing blank lines", "a\r\n\r\n", "a\n\n", "a\n\nz", "a\r\n\r\nz"},
        {"a new line takes the break above it", "a\nb\r\nc\r\n", "a\nb\nc\n", "a\nb\nnew\nc\n", "a\nb\r\nnew\r\nc\r\n"},
        {"a deleted line", "a\r\nb\nc\r", "a\nb\nc\n", "a\nc\n", "a\r\nc\r"},
        {"edits far apart", "1\n2\r\n3\n4\r5\r\n", "1\n2\n3\n4\n5\n", "one\n2\n3\n4\nfive\n",
         "one\n2\r\n3\n4\rfive\r\n"},
        {"empty file", "", "", "x\ny", "x\r\ny"},
    };
    for (const auto& r : rows) {
        const TemplateText t(r.bytes);
        EXPECT_EQ(t.editorText(), r.shown) << r.name;
        EXPECT_EQ(t.afterEdit(r.shown), r.bytes) << r.name << ": nothing edited";
        EXPECT_EQ(t.afterEdit(r.edited), r.saved) << r.name;
    }
}

TEST(TemplateText, aLineTheEditorShowsOtherwiseCountsAsUntouched) {
    // The editor gives "?" back for a byte it cannot show: that line keeps its byte.
    const TemplateText t("\x81x\r\nb\nc\r\n");
    const auto shown = [](std::string_view line) {
        std::string s(line);
        std::replace(s.begin(), s.end(), '\x81', '?');
        return s;
    };
    EXPECT_EQ(t.afterEdit("?x\nB\nc\n", shown), "\x81x\r\nB\nc\r\n");
}

TEST(TemplateText, aTextRewrittenBeyondTheSearchKeepsTheBreaksByPosition) {
    // Every line changed: far more differences than the line search follows.
    std::string bytes;
    std::string edited;
    std::string saved;
    for (int i = 0; i < 3000; ++i) {
        const char* br = i % 3 == 0 ? "\n" : "\r\n";
        bytes += "old" + std::to_string(i) + br;
        edited += "new" + std::to_string(i) + "\n";
        saved += "new" + std::to_string(i) + br;
    }
    EXPECT_EQ(TemplateText(bytes).afterEdit(edited), saved);
}

TEST_F(TemplateFilesTest, placementLivesInItsOwnSectionOfTheSettingsFile) {
    t.dir.write("postmill.ini", "[Tform1]\r\nchkUSEINT_Checked=True\r\n");
    WindowPlacement p;
    p.left = 10;
    p.top = 20;
    p.right = 410;
    p.bottom = 320;
    writeTemplateEditorPlacement(ws, p);
    EXPECT_EQ(readTemplateEditorPlacement(ws).right, 410);
    const IniFile ini = IniFile::load(ws.home.settingsFile());
    EXPECT_EQ(ini.readString("Tform1", "chkUSEINT_Checked"), "True");
    EXPECT_TRUE(ini.hasSection("TfrmIEDITOR"));
}

}  // namespace
}  // namespace pm
