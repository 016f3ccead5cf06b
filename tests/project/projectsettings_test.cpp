/*
 * Checks how project settings travel between memory and the project's INI file. Tables of
 * descriptors drive the reading, the writing and the reset on opening, so several tests walk those
 * tables instead of naming single fields. Most tests fill a ProjectSettings, write it, parse the
 * serialized text and compare, or parse a handwritten file to pin down how odd values are read.
 * Reading changes an existing object, so what it held before matters: the tests preset values to
 * tell a key that was read from one that was left alone. The font tests at the end do the same for
 * the height and size pair.
 */
#include "project/projectsettings.h"

#include "support/testsupport.h"

#include "base/inifile.h"
#include "base/text.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::cp;

TEST(ProjectSettings, descriptorsAreInFileOrderWithUniqueKeys) {
    // The table's order is the order of the keys in the file, so moving a descriptor changes the
    // files that are written.
    const auto& d = settingDescriptors();
    ASSERT_GT(d.size(), 80u);
    EXPECT_EQ(d.front().key, "pathMAIN_Text");
    EXPECT_EQ(d[3].key, "pnlLEVY_Width");
    // One descriptor covers the whole font, although the file holds a key for each of its parts,
    // such as memoOBSAH_FontName.
    EXPECT_EQ(findDescriptor("memoOBSAH_Font")->kind, SettingDescriptor::Kind::Font);
    // The control's name is the key without its last part, so the underscore inside edtCLASS_LINK
    // stays.
    EXPECT_EQ(findDescriptor("edtCLASS_LINK_Text")->control(), "edtCLASS_LINK");
    EXPECT_EQ(findDescriptor("edtPASSWORD_Text"), nullptr);  // the clear password is never stored
    // Compares every pair, because two settings under one key would overwrite each other in the
    // file.
    for (std::size_t i = 0; i < d.size(); ++i) {
        for (std::size_t j = i + 1; j < d.size(); ++j) EXPECT_NE(d[i].key, d[j].key);
    }
}

TEST(ProjectSettings, defaultsOfAFreshProgram) {
    const ProjectSettings s;
    EXPECT_EQ(s.edtMAINURI, "http://");
    EXPECT_EQ(s.edtCOUNT, "10");
    EXPECT_EQ(s.lblPASS, "---");
    EXPECT_EQ(s.edtCONTINUE, cp("Další..."));
    EXPECT_EQ(s.memoOBSAH.name, "Arial");
    // Matches size 10 at 96 pixels per inch: 10 * 96 / 72 is 13.3, rounded to 13. The minus sign
    // marks a character height rather than a cell height.
    EXPECT_EQ(s.memoOBSAH.height, -13);
    EXPECT_EQ(s.memoOBSAH.charset, 238);
    EXPECT_TRUE(s.chkSEO);
    EXPECT_TRUE(s.chkLISTARCH);
    EXPECT_EQ(s.edtSEPARATOR, "-");
}

TEST(ProjectSettings, writeThenReadGivesEveryValueBack) {
    ProjectSettings s;
    s.pathMAIN = "/home/me/blog";
    s.edtCOUNT = "7";
    s.rgCHARSET = 2;
    s.chkSEO = false;
    // Quotes around a whole value are part of it and must not be stripped on reading.
    s.edtNOTE = "\"quoted\"";
    s.edtKEYWORDS = "'single'";
    s.edtAUTHOR = cp("Petr Novák");
    s.lstCATEGORY = {"Travel", cp("Vaření"), "\"q\""};
    s.lstCHANGED = {"1049328060.txt", "2003-04"};
    s.memoOBSAH.name = "DejaVu Sans Mono";
    s.memoOBSAH.setSize(12);
    s.memoOBSAH.style = FontSpec::Bold | FontSpec::StrikeOut;
    s.memoOBSAH.color = -16777211;
    s.memoOBSAH.pitch = FontSpec::Pitch::Fixed;
    s.chkPASSIVE = true;

    IniFile ini;
    writeProjectSettings(ini, s, WindowPlacement{});
    ProjectSettings back;
    // Parsing the serialized text, not reading the same IniFile again, takes the values through
    // the real file format.
    readProjectSettings(IniFile::parse(ini.serialize()), back);
    // Comparing the descriptions covers the settings together and shows the differing ones as text
    // when it fails.
    EXPECT_EQ(describeSettings(back), describeSettings(s));
}

// The protocol came after the TLS check box: a file without it keeps its meaning, a file with it
// tells an older reader, which knows only the check box, whether TLS is on.
TEST(ProjectSettings, protocolAndConnectionsKeepTheMeaningOfOlderFiles) {
    struct Row {
        const char* file;
        int protocol;
        const char* connections;
    };
    for (const Row& row : {Row{"[Tform1]\r\n", 0, "1"}, Row{"[Tform1]\r\nchkFTPTLS_Checked=True\r\n", 1, "1"},
                           Row{"[Tform1]\r\nchkFTPTLS_Checked=True\r\nrgPROTOCOL_ItemIndex=2\r\n", 2, "1"},
                           Row{"[Tform1]\r\nrgPROTOCOL_ItemIndex=0\r\nedtCONNECTIONS_Text=4\r\n", 0, "4"}}) {
        SCOPED_TRACE(row.file);
        // The presets must all give way: a missing key falls back to its default instead of
        // keeping the previous project's value. With an empty section, protocol 2 becomes 0, "8"
        // connections become "1" and the key path is emptied.
        ProjectSettings s;  // as another project left them
        s.rgPROTOCOL = 2;
        s.edtCONNECTIONS = "8";
        s.edtSSHKEY = "/home/me/.ssh/id_ed25519";
        readProjectSettings(IniFile::parse(row.file), s);
        EXPECT_EQ(s.edtSSHKEY, "");
        // Without a protocol key the check box decides, and True means 1. With both keys the
        // protocol wins: True next to 2 reads as 2.
        EXPECT_EQ(s.rgPROTOCOL, row.protocol);
        EXPECT_EQ(s.edtCONNECTIONS, row.connections);
    }
    for (const int protocol : {0, 1, 2}) {
        ProjectSettings s;
        s.rgPROTOCOL = protocol;
        // Set to the opposite of what the protocol implies, so a writer that copied the check box
        // would fail for all three values.
        s.chkFTPTLS = protocol != 1;  // stale: the protocol decides
        IniFile ini;
        writeProjectSettings(ini, s, WindowPlacement{});
        EXPECT_EQ(ini.read(kProjectSection, "chkFTPTLS_Checked"), protocol == 1 ? "True" : "False") << protocol;
        EXPECT_EQ(ini.read(kProjectSection, "rgPROTOCOL_ItemIndex"), std::to_string(protocol));
    }
}

TEST(ProjectSettings, fileFormatOfKeysListsAndFont) {
    ProjectSettings s;
    s.lstCATEGORY = {"A", "B"};
    IniFile ini;
    WindowPlacement p;
    p.screenWidth = 1920;
    p.screenHeight = 1080;
    p.left = 10;
    p.top = 20;
    p.right = 810;
    p.bottom = 620;
    writeProjectSettings(ini, s, p);
    const std::string text = ini.serialize();
    // Found at offset 0, so nothing may come before this section and its placement keys.
    EXPECT_EQ(text.find("[Tform1]\r\nFlags=0\r\nShowCmd=1\r\nPixelsPerInch=96\r\n"), 0u);
    // The position is written twice, once plain and once under a key that carries the screen size.
    EXPECT_NE(text.find("NormPos=10,20,810,620\r\nNormPos(1920x1080)=10,20,810,620\r\n"), std::string::npos);
    EXPECT_NE(text.find("memoOBSAH_FontCharset=238\r\nmemoOBSAH_FontColor=-16777208\r\nmemoOBSAH_FontHeight=-13\r\n"
                        "memoOBSAH_FontName=Arial\r\nmemoOBSAH_FontPitch=fpDefault\r\nmemoOBSAH_FontSize=10\r\n"
                        "memoOBSAH_FontStyle=[]\r\n"),
              std::string::npos);
    // Each list has a section of its own, with the count first and the items numbered from 0.
    EXPECT_NE(text.find("[Tform1.lstCATEGORY_Items]\r\nCount=2\r\nItem0=A\r\nItem1=B\r\n"), std::string::npos);
    EXPECT_EQ(text.find("lstCHANGED_Items"), std::string::npos);  // an empty list leaves no section
    EXPECT_EQ(text.find("edtPASSWORD"), std::string::npos);
    EXPECT_NE(text.find("chkSEO_Checked=True\r\n"), std::string::npos);
}

TEST(ProjectSettings, readingRulesForEachKind) {
    // The section name is in capitals on purpose: it must be found regardless of case.
    const IniFile ini = IniFile::parse(
        "[TFORM1]\r\n"
        "edtCOUNT_Text=  12  \r\n"
        "rgCHARSET_ItemIndex=abc\r\n"
        "pnlLEVY_Width=-5\r\n"
        "chkSEO_Checked=fAlSe\r\n"
        "chkSEOANO_Checked=maybe\r\n"
        "memoOBSAH_FontHeight=-20\r\n"
        "memoOBSAH_FontSize=14\r\n"
        "memoOBSAH_FontStyle=[fsItalic, fsNonsense,fsUnderline]\r\n"
        "edtPASSWORD_Text=secret\r\n"
        "[Tform1.lstCATEGORY_Items]\r\nCount=3\r\nItem0=a\r\nItem2=c\r\n"
        "[Tform1.lstREPLACE_Items]\r\nCount=0\r\nItem0=ignored\r\n");
    ProjectSettings s;
    // Preset to 2, so that the 0 expected below shows the value was read and not skipped.
    s.rgCHARSET = 2;
    s.lstREPLACE = {"kept"};
    readProjectSettings(ini, s);
    EXPECT_EQ(s.edtCOUNT, "12");
    EXPECT_EQ(s.rgCHARSET, 0);  // not a number reads as 0
    EXPECT_EQ(s.pnlLEVY, -5);
    EXPECT_FALSE(s.chkSEO);
    EXPECT_TRUE(s.chkSEOANO);         // not a flag leaves the value
    // Size 14 alone would compute to a height of -19 (14 * 96 / 72 = 18.7), so the -20 below shows
    // that the file's height is not recalculated.
    EXPECT_EQ(s.memoOBSAH.size, 14);  // the size wins over the height, which stays as written
    EXPECT_EQ(s.memoOBSAH.height, -20);
    // An unknown style name is skipped without losing those around it, and the blank after the
    // comma does no harm.
    EXPECT_EQ(s.memoOBSAH.style, FontSpec::Italic | FontSpec::Underline);
    // A clear password in the file is ignored, as no descriptor has that key.
    EXPECT_TRUE(s.edtPASSWORD.empty());
    // The missing Item1 becomes an empty string, so "c" keeps its index 2.
    EXPECT_EQ(s.lstCATEGORY, (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(s.lstREPLACE, (std::vector<std::string>{"kept"}));  // Count 0 leaves the list
}

TEST(ProjectSettings, absurdListCountsReadOnlyTheItemsPresent) {
    // The count is a limit, not a size to trust: a loop or an allocation of that length would hang
    // the program or exhaust its memory. No empty strings are added behind the last item present.
    const IniFile ini = IniFile::parse("[Tform1.lstCATEGORY_Items]\r\nCount=999999999\r\nItem0=a\r\nItem1=b\r\n");
    ProjectSettings s;
    readProjectSettings(ini, s);
    EXPECT_EQ(s.lstCATEGORY, (std::vector<std::string>{"a", "b"}));
}

TEST(ProjectSettings, replaceListLeadingBlankSurvivesAsBacktick) {
    std::vector<std::string> items = {" lead", "`tick", "plain "};
    // Just the first character is affected, and the blank at the end of "plain " is left as it is.
    encodeReplaceList(items);
    EXPECT_EQ(items, (std::vector<std::string>{"`lead", "`tick", "plain "}));
    // Decoding cannot tell an encoded blank from a backtick that was typed, so "`tick" comes back
    // with a leading blank.
    decodeReplaceList(items);
    EXPECT_EQ(items, (std::vector<std::string>{" lead", " tick", "plain "}));
}

// Every setting, stored or not, given a value that is none of the kind's empty ones.
ProjectSettings everySettingFilled() {
    ProjectSettings s;
    for (const auto* table : {&settingDescriptors(), &unstoredSettings()}) {
        // The member pointer has a different type for each kind of setting, so the lambda is
        // generic and the branches must be chosen at compile time; an ordinary if would not
        // compile for the other types.
        forEachDescriptor(*table, [&s](const SettingDescriptor&, auto member) {
            auto& field = s.*member;
            using Field = std::remove_reference_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, std::string>) {
                field = "x";
            } else if constexpr (std::is_same_v<Field, int>) {
                field = 7;
            } else if constexpr (std::is_same_v<Field, bool>) {
                field = true;
            } else if constexpr (std::is_same_v<Field, std::vector<std::string>>) {
                field = {"x"};
            } else {
                // What remains is the font. A setting of a new type would land here too, and fail
                // to compile unless it has a name that takes a string.
                field.name = "x";
            }
        });
    }
    return s;
}

TEST(ProjectSettings, clearOnOpen_clearsOrDefaultsExactlyTheSettingsMarkedSo) {
    // Two references are needed: filled shows what was kept, fresh shows what a default looks
    // like.
    const ProjectSettings filled = everySettingFilled();
    const ProjectSettings fresh;
    ProjectSettings s = filled;
    clearOnOpen(s);
    std::vector<std::string_view> reset;
    for (const auto* table : {&settingDescriptors(), &unstoredSettings()}) {
        forEachDescriptor(*table, [&](const SettingDescriptor& d, auto member) {
            using Field = std::remove_reference_t<decltype(s.*member)>;
            // Kept returns at once, so just the settings that clearOnOpen() resets reach the
            // push_back below.
            switch (d.onOpen) {
                case OnOpen::Kept:
                    EXPECT_TRUE(s.*member == filled.*member) << d.key;
                    return;
                case OnOpen::Cleared:
                    // Field{} is the kind's empty value, such as "", 0, false or an empty list,
                    // which can differ from the program's default.
                    EXPECT_TRUE(s.*member == Field{}) << d.key;
                    break;
                case OnOpen::Defaulted:
                    EXPECT_TRUE(s.*member == fresh.*member) << d.key;
                    break;
            }
            reset.push_back(d.key);
        });
    }
    // The keys come in table order, stored settings before unstored ones. Marking a setting
    // differently, or adding one that is reset, requires a change here as well; this keeps the
    // choice a conscious one.
    EXPECT_EQ(reset, (std::vector<std::string_view>{
                         "edtLENGHTPOST_Text", "pathIMG_Text", "lstCATEGORY_Items", "chkUSECATEGORY_Checked",
                         // Not kept, unlike the other long-standing keys: a file without a stored
                         // password must not take the previous project's.
                         "lblPASS_Caption", "lstCHANGED_Items", "chkFULLRSS_Checked", "lstREPLACE_Items",
                         "strholderLINKS_Strings",
                         // Every key added since: a file without it reads as it did before.
                         "chkPASSIVE_Checked", "chkFTPTLS_Checked", "edtCAFILE_Text", "cmbSPELLDICT_Text",
                         "chkIMGRESIZE_Checked", "edtIMGWIDTH_Text", "chkIMGTHUMB_Checked", "edtTHUMBWIDTH_Text",
                         "chkKEYRING_Checked", "rgPROTOCOL_ItemIndex", "edtCONNECTIONS_Text", "edtSSHKEY_Text",
                         "edtKNOWNHOSTS_Text", "edtNEWCATEGORY_Text", "edtREPL1_Text", "edtREPL2_Text"}));
}

TEST(ProjectSettings, unstoredSettingsNeitherReachTheFileNorComeFromIt) {
    // Builds a file that does contain the unstored keys, each as True. If one were read, a text
    // field filled with "x" would turn into "True".
    std::string file = "[Tform1]\r\n";
    for (const auto& d : unstoredSettings()) {
        EXPECT_EQ(findDescriptor(d.key), nullptr) << d.key;
        file += std::string(d.key) + "=True\r\n";
    }
    const ProjectSettings filled = everySettingFilled();
    ProjectSettings read = filled;
    readProjectSettings(IniFile::parse(file), read);
    IniFile written;
    writeProjectSettings(written, filled, {});
    // One pass checks both directions: the value in memory is untouched by reading, and the key is
    // absent from what was written.
    forEachDescriptor(unstoredSettings(), [&](const SettingDescriptor& d, auto member) {
        EXPECT_EQ(read.*member, filled.*member) << d.key;
        EXPECT_FALSE(written.hasKey(kProjectSection, d.key)) << d.key;
    });
}

TEST(FontSpec, heightAndSizeStayConsistentThroughTheFile) {
    // Goes through the sizes one by one because the height is a rounded value: 11 gives 14.7 and
    // so -15, while 12 gives exactly -16.
    for (int size = 6; size <= 40; ++size) {
        FontSpec f;
        f.setSize(size);
        IniFile ini;
        ProjectSettings s;
        s.memoOBSAH = f;
        writeProjectSettings(ini, s, {});
        ProjectSettings back;
        readProjectSettings(IniFile::parse(ini.serialize()), back);
        EXPECT_EQ(back.memoOBSAH, f) << size;
    }
}

// Regression: FontHeight=-14 with FontSize=11 (a file written at another resolution) read back
// as height -15, so reading and writing a project file changed it.
TEST(FontSpec, readingThenWritingGivesTheFilesHeightAndSizeBack) {
    // When both keys are present they are kept as a pair, even if they do not match at 96 pixels
    // per inch: 11 computes to -15, yet -14 stays. A missing partner is computed: height -16 gives
    // 16 * 72 / 96 = 12, and size 12 gives -16. A height of 0 counts as missing, so size 11 then
    // yields -15.
    const struct {
        const char* name;
        const char* keys;  // the font keys in the file
        int height;        // written back
        int size;
    } rows[] = {
        {"both, as this resolution computes them", "FontHeight=-13\r\nFontSize=10", -13, 10},
        {"both, from another resolution", "FontHeight=-14\r\nFontSize=11", -14, 11},
        {"both, from 120 pixels per inch", "FontHeight=-18\r\nFontSize=11", -18, 11},
        {"a cell height", "FontHeight=16\r\nFontSize=9", 16, 9},
        {"size first in the file", "FontSize=11\r\nFontHeight=-14", -14, 11},
        {"height only", "FontHeight=-16", -16, 12},
        {"size only", "FontSize=12", -16, 12},
        {"height 0 is no height", "FontHeight=0\r\nFontSize=11", -15, 11},
        {"neither", "", -13, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string file = "[Tform1]\r\n";
        // The rows use short key names; this puts the control's name in front of each. The row
        // without keys leaves a bare section, which keeps the defaults.
        if (*r.keys != '\0') file += replaceAll(r.keys, "Font", "memoOBSAH_Font") + "\r\n";
        ProjectSettings s;
        readProjectSettings(IniFile::parse(file), s);
        EXPECT_EQ(s.memoOBSAH.size, r.size);
        IniFile written;
        writeProjectSettings(written, s, {});
        EXPECT_EQ(written.readString("Tform1", "memoOBSAH_FontHeight"), std::to_string(r.height));
        EXPECT_EQ(written.readString("Tform1", "memoOBSAH_FontSize"), std::to_string(r.size));
        // And once more: what was written reads and writes as itself.
        ProjectSettings again;
        // A second pass must change nothing, or opening and saving a project repeatedly would let
        // its font drift.
        readProjectSettings(IniFile::parse(written.serialize()), again);
        EXPECT_EQ(again.memoOBSAH, s.memoOBSAH);
    }
}

}  // namespace
}  // namespace pm
