#pragma once

#include "base/fontspec.h"
#include "base/placement.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pm {

class IniFile;

// Every setting of the open project. Fields are named after the control that shows them; the
// stored key is the control name, "_" and the property ("edtCOUNT_Text"). Number settings are
// kept as the text typed and converted by the code that uses them.
struct ProjectSettings {
    // Stored, in file order.
    std::string pathMAIN, pathCONF, pathDATA;
    int pnlLEVY = 161;
    std::string edtMAINURI = "http://";
    std::string edtCOUNT = "10";
    std::string fileTEMPLATE, archiveTEMPLATE, categoryTEMPLATE, dirPATHARCHIVES;
    std::string edtMAINHTML = "index.html";
    std::string edtRSSTEMPLATE;
    std::string edtRSSFILE = "rss.xml";
    std::string edtTXTTEMPLATE;
    std::string edtTXTFILE = "text.html";
    std::string edtLENGHTPOST = "200";
    std::string edtEXTENSION = "html";
    std::string pathIMG;
    FontSpec memoOBSAH;
    std::string edtEXTEDITOR = "notepad.exe";
    std::string fileRUN, postsTEMPLATE;
    std::string edtAUTHOR = "Author";
    std::string edtEMAIL = "author@example.com";
    std::string edtLONGPOSTSEPARATOR = "Continue...";
    std::string edtDATEFORM = "%date%";
    std::string edtCATEGDESC = "[Category: %cat_link%]";
    int rgPARAGRAPH = 0;
    int rgCHARSET = 0;
    std::vector<std::string> lstCATEGORY;
    bool chkUSECATEGORY = false;
    std::string edtFTPADDRESS, edtUSER;
    std::string edtPASSWORD;  // the clear password: held in memory only, never written
    std::string edtFIREWALL;
    std::string edtPORT = "21";
    std::string rPATHMAIN, rDATAPATH, rCONFPATH, rIMGPATH, edtNOTE;
    std::string lblPASS = "---";
    std::string edtPEREX = "200";
    std::string edtCOMMENTS;
    std::vector<std::string> lstCHANGED;
    std::string edtPREVIEWPOST = "Previous: %previous_post%";
    std::string edtNEXTPOST = "Next: %next_post%";
    std::string dirLOCALCOMMENTS;
    bool chkCOUNTOFPOSTS = false;
    bool chkFULLRSS = false;
    std::vector<std::string> lstREPLACE;
    std::string edtARROWLEFT = "&lt;-";
    std::string edtARROWRIGHT = "-&gt;";
    std::string edtCLASS_CALENDAR = "calendar_all";
    std::string edtCLASS_LINK = "calendar_link";
    std::string edtCLASS_TITLE = "calendar_title";
    std::string edtCLASS_WEEKEND = "calendar_weekend";
    std::string edtCOUNTLISTINC = "10";
    std::string edtLISTINC = "list.inc";
    std::string fileLIST;
    std::string edtLIST = "list.html";
    std::string edtCOUNTLIST = "10";
    bool chkFULLLIST1 = false;
    bool chkFULLLIST2 = false;
    bool chkSEOANO = true;
    std::string fileDATUM = "datum.dat";
    std::vector<std::string> strholderLINKS;
    std::string fileINCLUDELINKS;
    std::string fileincludes = "includes.dat";
    std::string edtCOMMENTLINKS = defaultCommentLinks();
    bool chkSEO = true;
    std::string edtATOMTEMPLATE;
    bool chkSEOCATEG = true;
    bool chkASCII = false;
    std::string edtARCH = "0";
    bool chkLISTARCH = true;
    std::string allarchiveTEMPLATE;
    std::string edtARCHIVEALLNAME = "allarch.html";
    std::string edtCONTINUE = defaultContinue();
    std::string edtCOMPFILENAME = "kompresor.html";
    std::string fileCOMP;
    std::string edtPOSTCOMP = "10";
    std::string edtPEREXCOMP = "30";
    std::string edtKEYWORDS;
    // Added keys, ignored by older readers: FTP data connections in passive mode (for users
    // behind NAT) and FTP over explicit TLS with certificate checks.
    bool chkPASSIVE = false;
    // Written as rgPROTOCOL == 1 for older readers; read only where rgPROTOCOL is missing.
    bool chkFTPTLS = false;
    std::string edtCAFILE;  // extra certificate authority file for TLS; empty for the system's
    // Added key: the spelling dictionary of the post editor ("cs_CZ"), "none" for no checking,
    // empty for the dictionary of the interface language.
    std::string cmbSPELLDICT;
    // Added keys: the image dialog's smaller copies for the web, off until the user ticks them.
    bool chkIMGRESIZE = false;
    std::string edtIMGWIDTH = "1200";
    bool chkIMGTHUMB = false;
    std::string edtTHUMBWIDTH = "300";
    // Added key: the FTP password lives in the system keyring and the file holds no stored form.
    // Cleared on open, so that a file without the key keeps its password in the file.
    bool chkKEYRING = false;
    // Added keys: the protocol (0 FTP, 1 FTP with explicit TLS, 2 SFTP; a file without the key
    // takes chkFTPTLS), the connections a send uses at once (a file without the key: 1), the
    // SFTP private key file (empty: password login) and the project's own known-hosts file
    // (empty: the project file's name with ".known_hosts" in the application's conf folder).
    int rgPROTOCOL = 0;
    std::string edtCONNECTIONS = "1";
    std::string edtSSHKEY;
    std::string edtKNOWNHOSTS;

    // Not stored: they keep their values only while the program runs.
    std::string edtSEPARATOR = "-";
    std::string edtZAV1 = "(";
    std::string edtZAV2 = ")";
    std::string fileGENCAL = "calendar.txt";
    std::string edtNEWCATEGORY, edtREPL1, edtREPL2;
    bool chkPROXY = false;  // "use proxy": connect through edtFIREWALL

    static std::string defaultCommentLinks();
    static std::string defaultContinue();
};

// What opening a project does to a setting before the project file is read, and so what a file
// without the key leaves in it.
enum class OnOpen {
    Kept,       // the value of the project open before stays (the long-standing keys)
    Cleared,    // the empty text, False or the empty list
    Defaulted,  // the value of a fresh program: the keys added later, so that a file written before
                // they existed behaves exactly as it did, whichever project was open before
};

// One setting: its key, kind, the field it lives in and what opening a project does to it.
struct SettingDescriptor {
    enum class Kind { Text, Number, Index, Flag, List, Font };
    using Member = std::variant<std::string ProjectSettings::*, int ProjectSettings::*, bool ProjectSettings::*,
                                std::vector<std::string> ProjectSettings::*, FontSpec ProjectSettings::*>;
    std::string_view key;  // "edtCOUNT_Text"; lists: the list section is "Tform1." + key
    Kind kind;
    Member member;
    OnOpen onOpen;

    // The control name: the key up to its last "_" ("edtCLASS_LINK_Text" -> "edtCLASS_LINK").
    std::string_view control() const noexcept { return key.substr(0, key.rfind('_')); }
    std::string_view property() const noexcept { return key.substr(key.rfind('_') + 1); }
};

// The stored settings in file order.
const std::vector<SettingDescriptor>& settingDescriptors();
const SettingDescriptor* findDescriptor(std::string_view key);
// The controls of the options pages whose values are not stored: they keep them only while the
// program runs. Named as a stored setting would be ("edtSEPARATOR_Text"); the clear password
// edtPASSWORD is among them.
const std::vector<SettingDescriptor>& unstoredSettings();

// The one walk over a table of settings: f(descriptor, member) with the typed member pointer.
template <class F>
void forEachDescriptor(const std::vector<SettingDescriptor>& table, F&& f) {
    for (const auto& d : table) {
        std::visit([&](auto member) { f(d, member); }, d.member);
    }
}

// f(descriptor, field) for every stored setting in file order; field is the typed member of s,
// const when s is.
template <class Settings, class F>
void forEachSetting(Settings& s, F&& f) {
    forEachDescriptor(settingDescriptors(), [&](const SettingDescriptor& d, auto member) { f(d, s.*member); });
}

inline constexpr std::string_view kProjectSection = "Tform1";
std::string listSection(std::string_view key);

// Clears or defaults the settings so marked, stored or not.
void clearOnOpen(ProjectSettings& s);
// Every stored property by the reading rules, in file order. The password key is ignored.
void readProjectSettings(const IniFile& ini, ProjectSettings& s);
// The window placement keys, then every stored property except the clear password.
void writeProjectSettings(IniFile& ini, const ProjectSettings& s, const WindowPlacement& placement);

// The replacement list keeps a leading blank through the file as "`".
void encodeReplaceList(std::vector<std::string>& items);
void decodeReplaceList(std::vector<std::string>& items);

// "key=value" lines of every stored setting in file order, the font as its seven keys and list
// items as "key[i]=value"; the clear password is not among them.
std::vector<std::string> describeSettings(const ProjectSettings& s);

}  // namespace pm
