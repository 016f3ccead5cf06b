/*
 * Checks how INI text is parsed, changed and written back, and how files that are absent or
 * unreadable are told apart. The content tests work on strings through parse and serialize, so
 * only the load test needs a temporary folder. Two of them feed serialized text back into parse,
 * because what is written must be readable again.
 */
#include "base/inifile.h"

#include "support/testsupport.h"

#include "base/errors.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

// Lookups ignore case, blanks around key and value are trimmed, and the first of two equal keys
// wins. One matching pair of quotes is stripped, so a doubled pair leaves one and a mixed pair
// stays whole.
TEST(IniFile, readingRules) {
    const IniFile ini = IniFile::parse(
        "[TForm1]\r\n"
        "Plain=value\r\n"
        "  Spaced  =   padded value   \r\n"
        "Double=\"quoted\"\r\n"
        "Single='quoted'\r\n"
        "Mixed=\"mixed'\r\n"
        "Twice=\"\"inner\"\"\r\n"
        "Empty=\r\n"
        "Plain=second occurrence\r\n");
    struct Row {
        const char* key;
        const char* expected;
    };
    const Row rows[] = {
        {"plain", "value"},    {"SPACED", "padded value"}, {"Double", "quoted"}, {"Single", "quoted"},
        {"Mixed", "\"mixed'"}, {"Twice", "\"inner\""},     {"Empty", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        ASSERT_TRUE(ini.read("tform1", r.key).has_value());
        EXPECT_EQ(*ini.read("tform1", r.key), r.expected);
    }
    EXPECT_FALSE(ini.read("tform1", "Missing").has_value());
    EXPECT_FALSE(ini.read("Other", "Plain").has_value());
}

TEST(IniFile, valuesAreCutTo2047Characters) {
    const std::string longValue(3000, 'x');
    const IniFile ini = IniFile::parse("[s]\r\nk=" + longValue + "\r\n");
    EXPECT_EQ(ini.read("s", "k")->size(), 2047u);
}

// A key keeps its first spelling: writing X turns x=1 into x=10. A new key goes before the
// section's trailing blank line, and a new section is set off by a blank line.
TEST(IniFile, writeKeepsOtherContentAndUsesCrLf) {
    IniFile ini = IniFile::parse("[A]\nx=1\n; a note\n\n[B]\ny=2\n");
    ini.write("a", "X", "10");
    ini.write("A", "z", "3");
    ini.write("C", "w", "4");
    EXPECT_EQ(ini.serialize(), "[A]\r\nx=10\r\n; a note\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nw=4\r\n");
}

TEST(IniFile, bytesAreKeptUnchanged) {
    const std::string value = "\x8a\x9e\xe8\xfd\x01\xff";
    IniFile ini;
    ini.write("S", "k", value);
    const IniFile again = IniFile::parse(ini.serialize());
    EXPECT_EQ(*again.read("S", "k"), value);
}

TEST(IniFile, damagedInputIsReadWithoutFailing) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL bytes; a plain literal would end at the first one.
    const std::string junk = "[unterminated\r\nkey=1\r\n=novalue\r\n[]\r\n\x00\x01\x02=\xff\r\n[x]]\rlone=cr\n\0\0\0["s;
    const IniFile ini = IniFile::parse(junk);
    EXPECT_EQ(ini.readString("unterminated", "key"), "1");
    EXPECT_EQ(ini.readString("x", "lone"), "cr");
    // Writing it back and reading again keeps what could be read.
    const IniFile again = IniFile::parse(ini.serialize());
    EXPECT_EQ(again.readString("unterminated", "key"), "1");
}

// L and l are the same section split by M, so both blocks must go.
TEST(IniFile, eraseSectionRemovesEveryCopy) {
    IniFile ini = IniFile::parse("[L]\r\nCount=1\r\n[M]\r\na=1\r\n[l]\r\nItem0=x\r\n");
    ini.eraseSection("L");
    EXPECT_FALSE(ini.hasSection("l"));
    EXPECT_TRUE(ini.hasSection("M"));
}

TEST(IniFile, protectValueWrapsQuotedValues) {
    // Reading strips one outer pair, so only values with matching quotes at both ends need an
    // extra pair.
    EXPECT_EQ(protectValue("\"x\""), "\"\"x\"\"");
    EXPECT_EQ(protectValue("'x'"), "\"'x'\"");
    EXPECT_EQ(protectValue("x\""), "x\"");
    EXPECT_EQ(protectValue("plain"), "plain");
}

// Regression: a file that could not be read gave an empty IniFile, and every caller that then
// saved it (project file, postmill.ini) wrote defaults over the settings it held.
TEST(IniFile, loadTellsAMissingFileFromOneThatCannotBeRead) {
    test::TempDir dir;
    const IniFile missing = IniFile::load(dir.file("none.ini"));
    EXPECT_TRUE(missing.sections().empty());
    EXPECT_EQ(missing.path(), dir.file("none.ini"));
    const std::string path = dir.unreadable("postmill.ini");
    EXPECT_EQ(test::messageOf<FileError>([&] { IniFile::load(path); }),
              "Cannot read file \"" + path + "\". Input/output error");
}

}  // namespace
}  // namespace pm
