/*
 * Ties each project setting to its key in the project file through tables of descriptors, so that
 * reading, writing, listing and resetting are all walks over a table. A walk hands over a typed
 * member, and overload resolution on its type picks the matching storage call. Opening a project
 * takes clearOnOpen first and readProjectSettings second, since the reset would wipe what was just
 * read. Stored and unstored settings have separate tables: only the reset walks both, which keeps
 * the clear password out of the file and the listing.
 */
#include "project/projectsettings.h"

#include "project/storage.h"

#include "base/codepage.h"
#include "base/inifile.h"

namespace pm {

// The adjacent literals join into one line of HTML without line breaks. It is the initial value of
// edtCOMMENTLINKS, a Kept setting, so a change here reaches newly constructed settings and not a
// project whose file has the key.
std::string ProjectSettings::defaultCommentLinks() {
    return "<a href=\"diskuse.php?id=<!-- %SEOID_LINK% -->&title=<!-- %TITLE_LINK% -->"
           "&backlink=<!-- %BACKLINK_LINK% -->\">nazory</a>&nbsp;"
           "<img src=\"kom_img.php?id=<!-- %SEOID_LINK% -->\" height=\"13\" alt=\"\" />";
}

// The text holds a letter outside ASCII, so it goes through w1250, unlike the plain default above.
std::string ProjectSettings::defaultContinue() { return w1250("Další..."); }

namespace {

using K = SettingDescriptor::Kind;
using P = ProjectSettings;

// The order of the rows is the order in which settings are read, written and listed. The kind is
// not consulted by the functions below, which go by the type of the member: a Number setting is a
// string field and is stored as text. A new setting needs its field in ProjectSettings and a row
// here; without the row it is neither stored nor reset on open.
std::vector<SettingDescriptor> makeDescriptors() {
    return {
        {"pathMAIN_Text", K::Text, &P::pathMAIN, OnOpen::Kept},
        {"pathCONF_Text", K::Text, &P::pathCONF, OnOpen::Kept},
        {"pathDATA_Text", K::Text, &P::pathDATA, OnOpen::Kept},
        {"pnlLEVY_Width", K::Index, &P::pnlLEVY, OnOpen::Kept},
        {"edtMAINURI_Text", K::Text, &P::edtMAINURI, OnOpen::Kept},
        {"edtCOUNT_Text", K::Number, &P::edtCOUNT, OnOpen::Kept},
        {"fileTEMPLATE_Text", K::Text, &P::fileTEMPLATE, OnOpen::Kept},
        {"archiveTEMPLATE_Text", K::Text, &P::archiveTEMPLATE, OnOpen::Kept},
        {"categoryTEMPLATE_Text", K::Text, &P::categoryTEMPLATE, OnOpen::Kept},
        {"dirPATHARCHIVES_Text", K::Text, &P::dirPATHARCHIVES, OnOpen::Kept},
        {"edtMAINHTML_Text", K::Text, &P::edtMAINHTML, OnOpen::Kept},
        {"edtRSSTEMPLATE_Text", K::Text, &P::edtRSSTEMPLATE, OnOpen::Kept},
        {"edtRSSFILE_Text", K::Text, &P::edtRSSFILE, OnOpen::Kept},
        {"edtTXTTEMPLATE_Text", K::Text, &P::edtTXTTEMPLATE, OnOpen::Kept},
        {"edtTXTFILE_Text", K::Text, &P::edtTXTFILE, OnOpen::Kept},
        {"edtLENGHTPOST_Text", K::Number, &P::edtLENGHTPOST, OnOpen::Cleared},
        {"edtEXTENSION_Text", K::Text, &P::edtEXTENSION, OnOpen::Kept},
        {"pathIMG_Text", K::Text, &P::pathIMG, OnOpen::Cleared},
        {"memoOBSAH_Font", K::Font, &P::memoOBSAH, OnOpen::Kept},
        {"edtEXTEDITOR_Text", K::Text, &P::edtEXTEDITOR, OnOpen::Kept},
        {"fileRUN_Text", K::Text, &P::fileRUN, OnOpen::Kept},
        {"postsTEMPLATE_Text", K::Text, &P::postsTEMPLATE, OnOpen::Kept},
        {"edtAUTHOR_Text", K::Text, &P::edtAUTHOR, OnOpen::Kept},
        {"edtEMAIL_Text", K::Text, &P::edtEMAIL, OnOpen::Kept},
        {"edtLONGPOSTSEPARATOR_Text", K::Text, &P::edtLONGPOSTSEPARATOR, OnOpen::Kept},
        {"edtDATEFORM_Text", K::Text, &P::edtDATEFORM, OnOpen::Kept},
        {"edtCATEGDESC_Text", K::Text, &P::edtCATEGDESC, OnOpen::Kept},
        {"rgPARAGRAPH_ItemIndex", K::Index, &P::rgPARAGRAPH, OnOpen::Kept},
        {"rgCHARSET_ItemIndex", K::Index, &P::rgCHARSET, OnOpen::Kept},
        {"lstCATEGORY_Items", K::List, &P::lstCATEGORY, OnOpen::Cleared},
        {"chkUSECATEGORY_Checked", K::Flag, &P::chkUSECATEGORY, OnOpen::Cleared},
        {"edtFTPADDRESS_Text", K::Text, &P::edtFTPADDRESS, OnOpen::Kept},
        {"edtUSER_Text", K::Text, &P::edtUSER, OnOpen::Kept},
        {"edtFIREWALL_Text", K::Text, &P::edtFIREWALL, OnOpen::Kept},
        {"edtPORT_Text", K::Number, &P::edtPORT, OnOpen::Kept},
        {"rPATHMAIN_Text", K::Text, &P::rPATHMAIN, OnOpen::Kept},
        {"rDATAPATH_Text", K::Text, &P::rDATAPATH, OnOpen::Kept},
        {"rCONFPATH_Text", K::Text, &P::rCONFPATH, OnOpen::Kept},
        {"rIMGPATH_Text", K::Text, &P::rIMGPATH, OnOpen::Kept},
        {"edtNOTE_Text", K::Text, &P::edtNOTE, OnOpen::Kept},
        // Defaulted, unlike the other long-standing keys: a file without a stored password must
        // not take the previous project's, which a send would then give to this project's server.
        {"lblPASS_Caption", K::Text, &P::lblPASS, OnOpen::Defaulted},
        {"edtPEREX_Text", K::Number, &P::edtPEREX, OnOpen::Kept},
        {"edtCOMMENTS_Text", K::Text, &P::edtCOMMENTS, OnOpen::Kept},
        {"lstCHANGED_Items", K::List, &P::lstCHANGED, OnOpen::Cleared},
        {"edtPREVIEWPOST_Text", K::Text, &P::edtPREVIEWPOST, OnOpen::Kept},
        {"edtNEXTPOST_Text", K::Text, &P::edtNEXTPOST, OnOpen::Kept},
        {"dirLOCALCOMMENTS_Text", K::Text, &P::dirLOCALCOMMENTS, OnOpen::Kept},
        {"chkCOUNTOFPOSTS_Checked", K::Flag, &P::chkCOUNTOFPOSTS, OnOpen::Kept},
        {"chkFULLRSS_Checked", K::Flag, &P::chkFULLRSS, OnOpen::Cleared},
        {"lstREPLACE_Items", K::List, &P::lstREPLACE, OnOpen::Cleared},
        {"edtARROWLEFT_Text", K::Text, &P::edtARROWLEFT, OnOpen::Kept},
        {"edtARROWRIGHT_Text", K::Text, &P::edtARROWRIGHT, OnOpen::Kept},
        {"edtCLASS_CALENDAR_Text", K::Text, &P::edtCLASS_CALENDAR, OnOpen::Kept},
        {"edtCLASS_LINK_Text", K::Text, &P::edtCLASS_LINK, OnOpen::Kept},
        {"edtCLASS_TITLE_Text", K::Text, &P::edtCLASS_TITLE, OnOpen::Kept},
        {"edtCLASS_WEEKEND_Text", K::Text, &P::edtCLASS_WEEKEND, OnOpen::Kept},
        {"edtCOUNTLISTINC_Text", K::Number, &P::edtCOUNTLISTINC, OnOpen::Kept},
        {"edtLISTINC_Text", K::Text, &P::edtLISTINC, OnOpen::Kept},
        {"fileLIST_Text", K::Text, &P::fileLIST, OnOpen::Kept},
        {"edtLIST_Text", K::Text, &P::edtLIST, OnOpen::Kept},
        {"edtCOUNTLIST_Text", K::Number, &P::edtCOUNTLIST, OnOpen::Kept},
        {"chkFULLLIST1_Checked", K::Flag, &P::chkFULLLIST1, OnOpen::Kept},
        {"chkFULLLIST2_Checked", K::Flag, &P::chkFULLLIST2, OnOpen::Kept},
        {"chkSEOANO_Checked", K::Flag, &P::chkSEOANO, OnOpen::Kept},
        {"fileDATUM_Text", K::Text, &P::fileDATUM, OnOpen::Kept},
        {"strholderLINKS_Strings", K::List, &P::strholderLINKS, OnOpen::Cleared},
        {"fileINCLUDELINKS_Text", K::Text, &P::fileINCLUDELINKS, OnOpen::Kept},
        {"fileincludes_Text", K::Text, &P::fileincludes, OnOpen::Kept},
        {"edtCOMMENTLINKS_Text", K::Text, &P::edtCOMMENTLINKS, OnOpen::Kept},
        {"chkSEO_Checked", K::Flag, &P::chkSEO, OnOpen::Kept},
        {"edtATOMTEMPLATE_Text", K::Text, &P::edtATOMTEMPLATE, OnOpen::Kept},
        {"chkSEOCATEG_Checked", K::Flag, &P::chkSEOCATEG, OnOpen::Kept},
        {"chkASCII_Checked", K::Flag, &P::chkASCII, OnOpen::Kept},
        {"edtARCH_Text", K::Number, &P::edtARCH, OnOpen::Kept},
        {"chkLISTARCH_Checked", K::Flag, &P::chkLISTARCH, OnOpen::Kept},
        {"allarchiveTEMPLATE_Text", K::Text, &P::allarchiveTEMPLATE, OnOpen::Kept},
        {"edtARCHIVEALLNAME_Text", K::Text, &P::edtARCHIVEALLNAME, OnOpen::Kept},
        {"edtCONTINUE_Text", K::Text, &P::edtCONTINUE, OnOpen::Kept},
        {"edtCOMPFILENAME_Text", K::Text, &P::edtCOMPFILENAME, OnOpen::Kept},
        {"fileCOMP_Text", K::Text, &P::fileCOMP, OnOpen::Kept},
        {"edtPOSTCOMP_Text", K::Number, &P::edtPOSTCOMP, OnOpen::Kept},
        {"edtPEREXCOMP_Text", K::Number, &P::edtPEREXCOMP, OnOpen::Kept},
        {"edtKEYWORDS_Text", K::Text, &P::edtKEYWORDS, OnOpen::Kept},
        {"chkPASSIVE_Checked", K::Flag, &P::chkPASSIVE, OnOpen::Defaulted},
        {"chkFTPTLS_Checked", K::Flag, &P::chkFTPTLS, OnOpen::Defaulted},
        {"edtCAFILE_Text", K::Text, &P::edtCAFILE, OnOpen::Defaulted},
        {"cmbSPELLDICT_Text", K::Text, &P::cmbSPELLDICT, OnOpen::Defaulted},
        {"chkIMGRESIZE_Checked", K::Flag, &P::chkIMGRESIZE, OnOpen::Defaulted},
        {"edtIMGWIDTH_Text", K::Number, &P::edtIMGWIDTH, OnOpen::Defaulted},
        {"chkIMGTHUMB_Checked", K::Flag, &P::chkIMGTHUMB, OnOpen::Defaulted},
        {"edtTHUMBWIDTH_Text", K::Number, &P::edtTHUMBWIDTH, OnOpen::Defaulted},
        {"chkKEYRING_Checked", K::Flag, &P::chkKEYRING, OnOpen::Defaulted},
        {"rgPROTOCOL_ItemIndex", K::Index, &P::rgPROTOCOL, OnOpen::Defaulted},
        {"edtCONNECTIONS_Text", K::Number, &P::edtCONNECTIONS, OnOpen::Defaulted},
        {"edtSSHKEY_Text", K::Text, &P::edtSSHKEY, OnOpen::Defaulted},
        {"edtKNOWNHOSTS_Text", K::Text, &P::edtKNOWNHOSTS, OnOpen::Defaulted},
    };
}

}  // namespace

const std::vector<SettingDescriptor>& settingDescriptors() {
    // Built on the first call and constant afterwards, so the pointers findDescriptor gives out
    // stay valid while the program runs.
    static const std::vector<SettingDescriptor> table = makeDescriptors();
    return table;
}

// Searches the stored table from the top for an exact match, case included. A key of
// unstoredSettings, such as "edtPASSWORD_Text", gives nullptr.
const SettingDescriptor* findDescriptor(std::string_view key) {
    for (const auto& d : settingDescriptors()) {
        if (d.key == key) return &d;
    }
    return nullptr;
}

std::string listSection(std::string_view key) {
    // Built by appending, because kProjectSection is a string_view and std::string has no operator
    // + for one in C++17. "lstREPLACE_Items" gives "Tform1.lstREPLACE_Items".
    std::string s(kProjectSection);
    s += '.';
    s += key;
    return s;
}

// Moving a row from here to the stored table would put its value into the project file and into
// describeSettings. For edtPASSWORD that would write out the clear password.
const std::vector<SettingDescriptor>& unstoredSettings() {
    static const std::vector<SettingDescriptor> table = {
        {"edtSEPARATOR_Text", K::Text, &P::edtSEPARATOR, OnOpen::Kept},
        {"edtZAV1_Text", K::Text, &P::edtZAV1, OnOpen::Kept},
        {"edtZAV2_Text", K::Text, &P::edtZAV2, OnOpen::Kept},
        {"fileGENCAL_Text", K::Text, &P::fileGENCAL, OnOpen::Kept},
        {"edtNEWCATEGORY_Text", K::Text, &P::edtNEWCATEGORY, OnOpen::Cleared},
        {"edtREPL1_Text", K::Text, &P::edtREPL1, OnOpen::Cleared},
        {"edtREPL2_Text", K::Text, &P::edtREPL2, OnOpen::Cleared},
        {"edtPASSWORD_Text", K::Text, &P::edtPASSWORD, OnOpen::Kept},
        {"chkPROXY_Checked", K::Flag, &P::chkPROXY, OnOpen::Kept},
    };
    return table;
}

void clearOnOpen(ProjectSettings& s) {
    // One default-constructed object supplies the Defaulted values, so they follow the
    // initialisers in ProjectSettings: lblPASS goes back to "---" and edtIMGWIDTH to "1200".
    static const ProjectSettings fresh;
    // The loop runs over pointers, so neither table is copied.
    for (const auto* table : {&settingDescriptors(), &unstoredSettings()}) {
        forEachDescriptor(*table, [&s](const SettingDescriptor& d, auto member) {
            using Field = std::remove_reference_t<decltype(s.*member)>;
            // Field{} is the empty value of the type and not the initialiser of the setting:
            // edtLENGHTPOST becomes empty here, although a fresh program has "200". Kept settings
            // match neither test and stay untouched.
            if (d.onOpen == OnOpen::Cleared) s.*member = Field{};
            if (d.onOpen == OnOpen::Defaulted) s.*member = fresh.*member;
        });
    }
}

namespace {

// The overloads cover the five field types of SettingDescriptor::Member. A type added to that
// variant needs an overload in the read, write and describe sets, or the walks no longer compile.
void readValue(const IniFile& ini, const SettingDescriptor& d, std::string& v) {
    storage::readText(ini, kProjectSection, d.key, v);
}
void readValue(const IniFile& ini, const SettingDescriptor& d, int& v) {
    storage::readIndex(ini, kProjectSection, d.key, v);
}
void readValue(const IniFile& ini, const SettingDescriptor& d, bool& v) {
    storage::readFlag(ini, kProjectSection, d.key, v);
}
// A list is read from a section of its own, so the key goes into the section name and not into
// kProjectSection.
void readValue(const IniFile& ini, const SettingDescriptor& d, std::vector<std::string>& v) {
    storage::readList(ini, listSection(d.key), v);
}
void readValue(const IniFile& ini, const SettingDescriptor& d, FontSpec& v) {
    storage::readFont(ini, kProjectSection, d.key, v);
}

void writeValue(IniFile& ini, const SettingDescriptor& d, const std::string& v) {
    storage::writeText(ini, kProjectSection, d.key, v);
}
void writeValue(IniFile& ini, const SettingDescriptor& d, int v) {
    storage::writeIndex(ini, kProjectSection, d.key, v);
}
// Flags need this overload next to the int one: without it a bool would convert to int without a
// warning and be written as an index.
void writeValue(IniFile& ini, const SettingDescriptor& d, bool v) {
    storage::writeFlag(ini, kProjectSection, d.key, v);
}
// Uses the same section name as the reading overload; the two must change together, or stored
// lists would not be found again.
void writeValue(IniFile& ini, const SettingDescriptor& d, const std::vector<std::string>& v) {
    storage::writeList(ini, listSection(d.key), v);
}
void writeValue(IniFile& ini, const SettingDescriptor& d, const FontSpec& v) {
    storage::writeFont(ini, kProjectSection, d.key, v);
}

void describeValue(std::vector<std::string>& out, const std::string& key, const std::string& v) {
    out.push_back(key + "=" + v);
}
void describeValue(std::vector<std::string>& out, const std::string& key, int v) {
    out.push_back(key + "=" + std::to_string(v));
}
// A string literal passed as the value would land here, since a pointer converts to bool before it
// converts to std::string. The walks pass typed fields, so their text reaches the string overload.
void describeValue(std::vector<std::string>& out, const std::string& key, bool v) {
    out.push_back(key + "=" + (v ? "True" : "False"));
}
// Items are numbered from 0, and an empty list adds no line at all.
void describeValue(std::vector<std::string>& out, const std::string& key, const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) out.push_back(key + "[" + std::to_string(i) + "]=" + items[i]);
}
// The property name follows the key without a separator, as in "memoOBSAH_FontSize=".
void describeValue(std::vector<std::string>& out, const std::string& key, const FontSpec& f) {
    out.push_back(key + "Charset=" + std::to_string(f.charset));
    out.push_back(key + "Color=" + std::to_string(f.color));
    out.push_back(key + "Height=" + std::to_string(f.height));
    out.push_back(key + "Name=" + f.name);
    out.push_back(key + "Pitch=" + storage::fontPitchText(f.pitch));
    out.push_back(key + "Size=" + std::to_string(f.size));
    out.push_back(key + "Style=" + storage::fontStyleText(f.style));
}

}  // namespace

void readProjectSettings(const IniFile& ini, ProjectSettings& s) {
    forEachSetting(s, [&ini](const SettingDescriptor& d, auto& field) { readValue(ini, d, field); });
    // A file from before the transfer settings behaves as it did then, whatever the project open
    // before had: FTP over TLS by its check box, one connection, password login, the default
    // known-hosts file.
    const auto missing = [&ini](std::string_view key) { return !ini.hasKey(kProjectSection, key); };
    // Has to come after the walk above, which fills chkFTPTLS. Without the protocol key a ticked
    // box gives 1 and an unticked one 0; with the key, the box has no say.
    if (missing("rgPROTOCOL_ItemIndex")) s.rgPROTOCOL = s.chkFTPTLS ? 1 : 0;
    if (missing("edtCONNECTIONS_Text")) s.edtCONNECTIONS = ProjectSettings{}.edtCONNECTIONS;
    if (missing("edtSSHKEY_Text")) s.edtSSHKEY.clear();
    if (missing("edtKNOWNHOSTS_Text")) s.edtKNOWNHOSTS.clear();
}

void writeProjectSettings(IniFile& ini, const ProjectSettings& s, const WindowPlacement& placement) {
    storage::writePlacement(ini, kProjectSection, placement);
    // This walk also writes chkFTPTLS as it stands in s, which may disagree with rgPROTOCOL.
    forEachSetting(s, [&ini](const SettingDescriptor& d, const auto& field) { writeValue(ini, d, field); });
    // What an older reader, which knows only the check box, makes of the protocol.
    storage::writeFlag(ini, kProjectSection, "chkFTPTLS_Checked", s.rgPROTOCOL == 1);
}

// Changes the list in place and touches only the first character of each item, so two leading
// blanks become a backquote and a blank. Neither readProjectSettings nor writeProjectSettings
// calls this pair: the caller encodes before writing and decodes after reading, and a list still
// in use after a write needs decoding again or a copy to encode.
void encodeReplaceList(std::vector<std::string>& items) {
    for (auto& item : items) {
        if (!item.empty() && item.front() == ' ') item.front() = '`';
    }
}

void decodeReplaceList(std::vector<std::string>& items) {
    for (auto& item : items) {
        // Checks for an empty item first, because front() on an empty string is undefined.
        if (!item.empty() && item.front() == '`') item.front() = ' ';
    }
}

// Walks the same table as the writer, so a setting added there shows up here by itself. The number
// of lines varies with the lists: each item takes one line and the font takes seven.
std::vector<std::string> describeSettings(const ProjectSettings& s) {
    std::vector<std::string> out;
    forEachSetting(
        s, [&out](const SettingDescriptor& d, const auto& field) { describeValue(out, std::string(d.key), field); });
    return out;
}

}  // namespace pm
