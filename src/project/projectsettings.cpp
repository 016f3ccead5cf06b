#include "project/projectsettings.h"

#include "project/storage.h"

#include "base/codepage.h"
#include "base/inifile.h"

namespace pm {

std::string ProjectSettings::defaultCommentLinks() {
    return "<a href=\"diskuse.php?id=<!-- %SEOID_LINK% -->&title=<!-- %TITLE_LINK% -->"
           "&backlink=<!-- %BACKLINK_LINK% -->\">nazory</a>&nbsp;"
           "<img src=\"kom_img.php?id=<!-- %SEOID_LINK% -->\" height=\"13\" alt=\"\" />";
}

std::string ProjectSettings::defaultContinue() { return w1250("Další..."); }

namespace {

using K = SettingDescriptor::Kind;
using P = ProjectSettings;

std::vector<SettingDescriptor> makeDescriptors() {
    return {
        {"pathMAIN_Text", K::Text, &P::pathMAIN, false},
        {"pathCONF_Text", K::Text, &P::pathCONF, false},
        {"pathDATA_Text", K::Text, &P::pathDATA, false},
        {"pnlLEVY_Width", K::Index, &P::pnlLEVY, false},
        {"edtMAINURI_Text", K::Text, &P::edtMAINURI, false},
        {"edtCOUNT_Text", K::Number, &P::edtCOUNT, false},
        {"fileTEMPLATE_Text", K::Text, &P::fileTEMPLATE, false},
        {"archiveTEMPLATE_Text", K::Text, &P::archiveTEMPLATE, false},
        {"categoryTEMPLATE_Text", K::Text, &P::categoryTEMPLATE, false},
        {"dirPATHARCHIVES_Text", K::Text, &P::dirPATHARCHIVES, false},
        {"edtMAINHTML_Text", K::Text, &P::edtMAINHTML, false},
        {"edtRSSTEMPLATE_Text", K::Text, &P::edtRSSTEMPLATE, false},
        {"edtRSSFILE_Text", K::Text, &P::edtRSSFILE, false},
        {"edtTXTTEMPLATE_Text", K::Text, &P::edtTXTTEMPLATE, false},
        {"edtTXTFILE_Text", K::Text, &P::edtTXTFILE, false},
        {"edtLENGHTPOST_Text", K::Number, &P::edtLENGHTPOST, true},
        {"edtEXTENSION_Text", K::Text, &P::edtEXTENSION, false},
        {"pathIMG_Text", K::Text, &P::pathIMG, true},
        {"memoOBSAH_Font", K::Font, &P::memoOBSAH, false},
        {"edtEXTEDITOR_Text", K::Text, &P::edtEXTEDITOR, false},
        {"fileRUN_Text", K::Text, &P::fileRUN, false},
        {"postsTEMPLATE_Text", K::Text, &P::postsTEMPLATE, false},
        {"edtAUTHOR_Text", K::Text, &P::edtAUTHOR, false},
        {"edtEMAIL_Text", K::Text, &P::edtEMAIL, false},
        {"edtLONGPOSTSEPARATOR_Text", K::Text, &P::edtLONGPOSTSEPARATOR, false},
        {"edtDATEFORM_Text", K::Text, &P::edtDATEFORM, false},
        {"edtCATEGDESC_Text", K::Text, &P::edtCATEGDESC, false},
        {"rgPARAGRAPH_ItemIndex", K::Index, &P::rgPARAGRAPH, false},
        {"rgCHARSET_ItemIndex", K::Index, &P::rgCHARSET, false},
        {"lstCATEGORY_Items", K::List, &P::lstCATEGORY, true},
        {"chkUSECATEGORY_Checked", K::Flag, &P::chkUSECATEGORY, true},
        {"edtFTPADDRESS_Text", K::Text, &P::edtFTPADDRESS, false},
        {"edtUSER_Text", K::Text, &P::edtUSER, false},
        {"edtFIREWALL_Text", K::Text, &P::edtFIREWALL, false},
        {"edtPORT_Text", K::Number, &P::edtPORT, false},
        {"rPATHMAIN_Text", K::Text, &P::rPATHMAIN, false},
        {"rDATAPATH_Text", K::Text, &P::rDATAPATH, false},
        {"rCONFPATH_Text", K::Text, &P::rCONFPATH, false},
        {"rIMGPATH_Text", K::Text, &P::rIMGPATH, false},
        {"edtNOTE_Text", K::Text, &P::edtNOTE, false},
        {"lblPASS_Caption", K::Text, &P::lblPASS, false},
        {"edtPEREX_Text", K::Number, &P::edtPEREX, false},
        {"edtCOMMENTS_Text", K::Text, &P::edtCOMMENTS, false},
        {"lstCHANGED_Items", K::List, &P::lstCHANGED, true},
        {"edtPREVIEWPOST_Text", K::Text, &P::edtPREVIEWPOST, false},
        {"edtNEXTPOST_Text", K::Text, &P::edtNEXTPOST, false},
        {"dirLOCALCOMMENTS_Text", K::Text, &P::dirLOCALCOMMENTS, false},
        {"chkCOUNTOFPOSTS_Checked", K::Flag, &P::chkCOUNTOFPOSTS, false},
        {"chkFULLRSS_Checked", K::Flag, &P::chkFULLRSS, true},
        {"lstREPLACE_Items", K::List, &P::lstREPLACE, true},
        {"edtARROWLEFT_Text", K::Text, &P::edtARROWLEFT, false},
        {"edtARROWRIGHT_Text", K::Text, &P::edtARROWRIGHT, false},
        {"edtCLASS_CALENDAR_Text", K::Text, &P::edtCLASS_CALENDAR, false},
        {"edtCLASS_LINK_Text", K::Text, &P::edtCLASS_LINK, false},
        {"edtCLASS_TITLE_Text", K::Text, &P::edtCLASS_TITLE, false},
        {"edtCLASS_WEEKEND_Text", K::Text, &P::edtCLASS_WEEKEND, false},
        {"edtCOUNTLISTINC_Text", K::Number, &P::edtCOUNTLISTINC, false},
        {"edtLISTINC_Text", K::Text, &P::edtLISTINC, false},
        {"fileLIST_Text", K::Text, &P::fileLIST, false},
        {"edtLIST_Text", K::Text, &P::edtLIST, false},
        {"edtCOUNTLIST_Text", K::Number, &P::edtCOUNTLIST, false},
        {"chkFULLLIST1_Checked", K::Flag, &P::chkFULLLIST1, false},
        {"chkFULLLIST2_Checked", K::Flag, &P::chkFULLLIST2, false},
        {"chkSEOANO_Checked", K::Flag, &P::chkSEOANO, false},
        {"fileDATUM_Text", K::Text, &P::fileDATUM, false},
        {"strholderLINKS_Strings", K::List, &P::strholderLINKS, true},
        {"fileINCLUDELINKS_Text", K::Text, &P::fileINCLUDELINKS, false},
        {"fileincludes_Text", K::Text, &P::fileincludes, false},
        {"edtCOMMENTLINKS_Text", K::Text, &P::edtCOMMENTLINKS, false},
        {"chkSEO_Checked", K::Flag, &P::chkSEO, false},
        {"edtATOMTEMPLATE_Text", K::Text, &P::edtATOMTEMPLATE, false},
        {"chkSEOCATEG_Checked", K::Flag, &P::chkSEOCATEG, false},
        {"chkASCII_Checked", K::Flag, &P::chkASCII, false},
        {"edtARCH_Text", K::Number, &P::edtARCH, false},
        {"chkLISTARCH_Checked", K::Flag, &P::chkLISTARCH, false},
        {"allarchiveTEMPLATE_Text", K::Text, &P::allarchiveTEMPLATE, false},
        {"edtARCHIVEALLNAME_Text", K::Text, &P::edtARCHIVEALLNAME, false},
        {"edtCONTINUE_Text", K::Text, &P::edtCONTINUE, false},
        {"edtCOMPFILENAME_Text", K::Text, &P::edtCOMPFILENAME, false},
        {"fileCOMP_Text", K::Text, &P::fileCOMP, false},
        {"edtPOSTCOMP_Text", K::Number, &P::edtPOSTCOMP, false},
        {"edtPEREXCOMP_Text", K::Number, &P::edtPEREXCOMP, false},
        {"edtKEYWORDS_Text", K::Text, &P::edtKEYWORDS, false},
        {"chkPASSIVE_Checked", K::Flag, &P::chkPASSIVE, false},
        {"chkFTPTLS_Checked", K::Flag, &P::chkFTPTLS, false},
        {"edtCAFILE_Text", K::Text, &P::edtCAFILE, false},
        {"cmbSPELLDICT_Text", K::Text, &P::cmbSPELLDICT, true},
        {"chkIMGRESIZE_Checked", K::Flag, &P::chkIMGRESIZE, false},
        {"edtIMGWIDTH_Text", K::Number, &P::edtIMGWIDTH, false},
        {"chkIMGTHUMB_Checked", K::Flag, &P::chkIMGTHUMB, false},
        {"edtTHUMBWIDTH_Text", K::Number, &P::edtTHUMBWIDTH, false},
        {"chkKEYRING_Checked", K::Flag, &P::chkKEYRING, true},
        {"rgPROTOCOL_ItemIndex", K::Index, &P::rgPROTOCOL, false},
        {"edtCONNECTIONS_Text", K::Number, &P::edtCONNECTIONS, false},
        {"edtSSHKEY_Text", K::Text, &P::edtSSHKEY, false},
        {"edtKNOWNHOSTS_Text", K::Text, &P::edtKNOWNHOSTS, false},
    };
}

}  // namespace

const std::vector<SettingDescriptor>& settingDescriptors() {
    static const std::vector<SettingDescriptor> table = makeDescriptors();
    return table;
}

const SettingDescriptor* findDescriptor(std::string_view key) {
    for (const auto& d : settingDescriptors()) {
        if (d.key == key) return &d;
    }
    return nullptr;
}

std::string listSection(std::string_view key) {
    std::string s(kProjectSection);
    s += '.';
    s += key;
    return s;
}

const std::vector<SettingDescriptor>& unstoredSettings() {
    static const std::vector<SettingDescriptor> table = {
        {"edtSEPARATOR_Text", K::Text, &P::edtSEPARATOR, false},
        {"edtZAV1_Text", K::Text, &P::edtZAV1, false},
        {"edtZAV2_Text", K::Text, &P::edtZAV2, false},
        {"fileGENCAL_Text", K::Text, &P::fileGENCAL, false},
        {"edtNEWCATEGORY_Text", K::Text, &P::edtNEWCATEGORY, true},
        {"edtREPL1_Text", K::Text, &P::edtREPL1, true},
        {"edtREPL2_Text", K::Text, &P::edtREPL2, true},
        {"edtPASSWORD_Text", K::Text, &P::edtPASSWORD, false},
        {"chkPROXY_Checked", K::Flag, &P::chkPROXY, false},
    };
    return table;
}

void clearOnOpen(ProjectSettings& s) {
    for (const auto* table : {&settingDescriptors(), &unstoredSettings()}) {
        forEachDescriptor(*table, [&s](const SettingDescriptor& d, auto member) {
            using Field = std::remove_reference_t<decltype(s.*member)>;
            if (d.clearedOnOpen) s.*member = Field{};
        });
    }
}

namespace {

void readValue(const IniFile& ini, const SettingDescriptor& d, std::string& v) {
    storage::readText(ini, kProjectSection, d.key, v);
}
void readValue(const IniFile& ini, const SettingDescriptor& d, int& v) {
    storage::readIndex(ini, kProjectSection, d.key, v);
}
void readValue(const IniFile& ini, const SettingDescriptor& d, bool& v) {
    storage::readFlag(ini, kProjectSection, d.key, v);
}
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
void writeValue(IniFile& ini, const SettingDescriptor& d, bool v) {
    storage::writeFlag(ini, kProjectSection, d.key, v);
}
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
void describeValue(std::vector<std::string>& out, const std::string& key, bool v) {
    out.push_back(key + "=" + (v ? "True" : "False"));
}
void describeValue(std::vector<std::string>& out, const std::string& key, const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) out.push_back(key + "[" + std::to_string(i) + "]=" + items[i]);
}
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
    if (missing("rgPROTOCOL_ItemIndex")) s.rgPROTOCOL = s.chkFTPTLS ? 1 : 0;
    if (missing("edtCONNECTIONS_Text")) s.edtCONNECTIONS = ProjectSettings{}.edtCONNECTIONS;
    if (missing("edtSSHKEY_Text")) s.edtSSHKEY.clear();
    if (missing("edtKNOWNHOSTS_Text")) s.edtKNOWNHOSTS.clear();
}

void writeProjectSettings(IniFile& ini, const ProjectSettings& s, const WindowPlacement& placement) {
    storage::writePlacement(ini, kProjectSection, placement);
    forEachSetting(s, [&ini](const SettingDescriptor& d, const auto& field) { writeValue(ini, d, field); });
    // What an older reader, which knows only the check box, makes of the protocol.
    storage::writeFlag(ini, kProjectSection, "chkFTPTLS_Checked", s.rgPROTOCOL == 1);
}

void encodeReplaceList(std::vector<std::string>& items) {
    for (auto& item : items) {
        if (!item.empty() && item.front() == ' ') item.front() = '`';
    }
}

void decodeReplaceList(std::vector<std::string>& items) {
    for (auto& item : items) {
        if (!item.empty() && item.front() == '`') item.front() = ' ';
    }
}

std::vector<std::string> describeSettings(const ProjectSettings& s) {
    std::vector<std::string> out;
    forEachSetting(
        s, [&out](const SettingDescriptor& d, const auto& field) { describeValue(out, std::string(d.key), field); });
    return out;
}

}  // namespace pm
