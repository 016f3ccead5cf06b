#include "session/templatefiles.h"

#include "support/testworkspace.h"

#include "base/inifile.h"

#include <gtest/gtest.h>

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

TEST_F(TemplateFilesTest, lineBreaksGoBackAsTheFileHadThem) {
    const struct {
        const char* bytes;
        const char* text;
        const char* lineBreak;
    } rows[] = {
        {"a\r\nb\r\n", "a\nb\n", "\r\n"}, {"a\nb", "a\nb", "\n"}, {"a\rb\r", "a\nb\n", "\r"},
        {"one line", "one line", "\r\n"}, {"", "", "\r\n"},       {"\r\n\r\n", "\n\n", "\r\n"},
    };
    for (const auto& r : rows) {
        const EditorBytes e = templateToEditor(r.bytes);
        EXPECT_EQ(e.text, r.text) << r.bytes;
        EXPECT_EQ(e.lineBreak, r.lineBreak) << r.bytes;
        EXPECT_EQ(templateFromEditor(e.text, e.lineBreak), r.bytes);
    }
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
