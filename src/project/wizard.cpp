/*
 * Sets up a new weblog project from a starter site and stores the account it publishes to. The
 * typed name and folder become a project name, a folder tree filled with copied templates, and the
 * workspace's settings, which are then written out as the project file. The FTP page works on that
 * same file afterwards: it loads it, replaces the account's keys and saves it. For this the path
 * and name of the last project written are kept in the wizard, and without them leaving the FTP
 * page does nothing. The password is held in clear and in its stored form, and whatever changes
 * one has to change the other.
 */
#include "project/wizard.h"

#include "project/keyringpassword.h"
#include "project/projectworkspace.h"
#include "project/protocol.h"
#include "project/scramble.h"

#include "base/apphome.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>

namespace pm {

namespace {

// The typed name as HTML text; numeric character references the window made of characters
// Windows-1250 lacks stay as they are.
std::string htmlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A typed "&#269;" is copied whole and i moves to its ";", while "Tom & Co" becomes "Tom
        // &amp; Co". For a plain "&" i stays where it is, so the characters scanned ahead are
        // still handled one by one.
        if (c == '&') {
            std::size_t j = i + 1;
            const bool numeric = j < text.size() && text[j] == '#';
            if (numeric) ++j;
            // Remembers where the part after "&#" begins, so that "&#;", with nothing in between,
            // is escaped. Letters are accepted as well as digits, which lets hexadecimal
            // references such as "&#x10D;" through.
            const std::size_t digits = j;
            while (j < text.size() && isAsciiAlnum(text[j])) ++j;
            if (numeric && j > digits && j < text.size() && text[j] == ';') {
                out.append(text.substr(i, j - i + 1));
                i = j;
            } else {
                out += "&amp;";
            }
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The picture and the style sheets carry no words.
bool carriesTitle(std::string_view source) { return !iendsWith(source, ".gif") && !iendsWith(source, ".css"); }

void addProjectName(std::vector<std::string>& names, const std::string& name) {
    // Only an exactly equal name counts as listed already, though the sorting below ignores case.
    // Creating the same project twice therefore leaves one entry.
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return icompare(a, b) < 0; });
}

}  // namespace

// The table is built on first use and lives until the program ends, so callers may keep the
// reference. Its views point at string literals. Sources are plain names, since findStarterFile
// adds the folder; destinations carry the subfolder and are turned into native paths only when
// copied.
const std::vector<StarterFile>& starterFiles() {
    static const std::vector<StarterFile> files = {
        {"template.html", "conf/template.html"},
        {"temp_list.html", "conf/temp_list.html"},
        {"allarch.html", "conf/allarch.html"},
        {"archtemp.html", "conf/archtemp.html"},
        {"categtemp.html", "conf/categtemp.html"},
        {"posts.html", "conf/posts.html"},
        {"template.rss", "conf/template.rss"},
        {"template.rdf", "conf/template.rdf"},
        {"template.atom", "conf/template.atom"},
        {"template.txt", "conf/template.txt"},
        {"default.css", "default.css"},
        {"atom.css", "atom.css"},
        {"1049328060.txt", "data/1049328060.txt"},
        {"logo.gif", "img/logo.gif"},
        {"datum.dat", "conf/datum.dat"},
    };
    return files;
}

// The comparison is exact, so "Czech.ini" with a capital letter gives English.
StarterLanguage starterLanguageOf(std::string_view lblLANGUAGE) {
    if (lblLANGUAGE == "czech.ini") return StarterLanguage::Czech;
    if (lblLANGUAGE == "slovak.ini") return StarterLanguage::Slovak;
    return StarterLanguage::English;
}

const StarterSite& starterSite(StarterLanguage language) {
    static const StarterSite english{"en",
                                     "My weblog",
                                     "Continue...",
                                     "Previous: %previous_post%",
                                     "Next: %next_post%",
                                     "[Category: %cat_link%]",
                                     "More...",
                                     "Author"};
    // Accented words are converted to Windows-1250 here. The title has to match the bytes in the
    // starter files, or pageProxy2Leave would find nothing to replace by the weblog's name.
    static const StarterSite czech{"",
                                   w1250("Můj weblog"),
                                   w1250("Pokračování..."),
                                   w1250("Předchozí: %previous_post%"),
                                   w1250("Další: %next_post%"),
                                   w1250("[Kategorie: %cat_link%]"),
                                   w1250("Další..."),
                                   "Autor"};
    static const StarterSite slovak{"sk",
                                    w1250("Môj weblog"),
                                    w1250("Pokračovanie..."),
                                    w1250("Predchádzajúci: %previous_post%"),
                                    w1250("Nasledujúci: %next_post%"),
                                    w1250("[Kategória: %cat_link%]"),
                                    w1250("Ďalšie..."),
                                    "Autor"};
    switch (language) {
        case StarterLanguage::Czech:
            return czech;
        case StarterLanguage::Slovak:
            return slovak;
        case StarterLanguage::English:
            break;
    }
    return english;
}

// For Slovak and "posts.html" the order is home/conf/sk, home/conf, then the same pair in each
// data folder. A general file in the home thus wins over a Slovak one in a data folder. Czech has
// no subfolder and looks in conf alone.
std::optional<std::string> findStarterFile(const AppHome& home, StarterLanguage language, std::string_view name) {
    const std::string& sub = starterSite(language).subfolder;
    std::vector<std::string> roots{home.home};
    roots.insert(roots.end(), home.dataDirs.begin(), home.dataDirs.end());
    for (const std::string& root : roots) {
        if (root.empty()) continue;
        const std::string conf = joinPath(root, "conf");
        if (!sub.empty()) {
            std::string path = joinPath(joinPath(conf, sub), name);
            if (fileExists(path)) return path;
        }
        std::string path = joinPath(conf, name);
        if (fileExists(path)) return path;
    }
    return std::nullopt;
}

std::string wizardProjectName(std::string_view typed) {
    std::string name(typed);
    // "My site 2.0" becomes "My_site_2_0", so the only dot in the file name is the one before its
    // extension.
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

std::string overwriteProjectQuestion(std::string_view name) {
    return w1250("Projekt „") + std::string(name) +
           w1250("“ již existuje.\r\nChcete jeho soubor přepsat nastavením nového weblogu?");
}

// language is declared before ws_ and is therefore initialised first. It has to read the parameter
// ws, because the member reference is not bound yet.
ProjectWizard::ProjectWizard(ProjectWorkspace& ws) : language(starterLanguageOf(ws.app.lblLANGUAGE)), ws_(ws) {}

ProjectWizard::Created ProjectWizard::pageProxy2Leave() {
    const std::string& folder = fields.dirPATHPROJECT;
    // NoFolder and Declined are both returned before the first folder is made or setting changed,
    // so a refused page leaves disk and workspace as they were. Keep new checks above the folder
    // creation.
    if (folder.empty()) return Created::NoFolder;

    const std::string name = wizardProjectName(fields.edtNAMEPROJECT);
    const std::string file = ws_.projectFile(name);
    // A file this wizard wrote in an earlier pass is its own; any other one belongs to a project
    // the user already has.
    if (file != file_ && fileExists(file) &&
        ws_.ui().ask(overwriteProjectQuestion(name), Buttons::YesNo, Tone::Warning) != Answer::Yes) {
        return Created::Declined;
    }

    // Folders that exist already, or cannot be made, are no reason to stop.
    createFolder(folder);
    // base ends with a separator, so the names below can be appended directly.
    const std::string base = addBackslash(folder);
    for (const char* sub : {"conf", "data", "img"}) createFolder(base + sub);

    const StarterSite& site = starterSite(language);
    // A blank name falls back to the site's own title, and the replacement then leaves the
    // templates' wording as it is.
    const std::string title = trim(fields.edtNAMEPROJECT).empty() ? site.title : htmlText(trim(fields.edtNAMEPROJECT));
    for (const StarterFile& f : starterFiles()) {
        const std::string target = base + toNativeSeparators(f.destination);
        // A file already in the folder is kept whatever it holds, so choosing the folder of an
        // existing site does not cost the user their templates or posts.
        if (fileExists(target)) continue;
        const auto source = findStarterFile(ws_.home, language, f.source);
        if (!source) continue;
        try {
            // Files that show the title pass through memory to have it replaced. The picture and
            // style sheets are copied unchanged, as a replacement could damage binary data.
            if (carriesTitle(f.source)) {
                // The weblog's name is the site's title wherever the starter set shows one.
                writeFile(target, replaceAll(readFile(*source), site.title, title));
            } else {
                copyFile(*source, target);
            }
        } catch (const FileError&) {
            // A starter file that cannot be copied is skipped like a missing one.
        }
    }

    // These are the main window's live settings, not a fresh set. What is not assigned below goes
    // into the new project file with the value it has now.
    ProjectSettings& s = ws_.settings;
    // The new project's password is the one its FTP page gives, not the open project's.
    s.chkKEYRING = false;
    s.pathMAIN = folder;
    s.pathCONF = base + "conf";
    s.pathDATA = base + "data";
    s.pathIMG = base + "img";
    const std::string conf = s.pathCONF + kPathSep;
    s.fileTEMPLATE = conf + "template.html";
    s.allarchiveTEMPLATE = conf + "allarch.html";
    s.fileLIST = conf + "temp_list.html";
    s.archiveTEMPLATE = conf + "archtemp.html";
    s.postsTEMPLATE = conf + "posts.html";
    s.categoryTEMPLATE = conf + "categtemp.html";
    s.edtRSSTEMPLATE = conf + "template.rdf";
    s.edtATOMTEMPLATE = conf + "template.atom";
    s.edtTXTTEMPLATE = conf + "template.txt";
    s.edtMAINURI = fields.edtURL;
    // The words the site shows from settings are in the starter site's language.
    s.edtLONGPOSTSEPARATOR = site.edtLONGPOSTSEPARATOR;
    s.edtPREVIEWPOST = site.edtPREVIEWPOST;
    s.edtNEXTPOST = site.edtNEXTPOST;
    s.edtCATEGDESC = site.edtCATEGDESC;
    s.edtCONTINUE = site.edtCONTINUE;
    // A default author is a word too; a name the user gave stays.
    for (const StarterLanguage l : {StarterLanguage::English, StarterLanguage::Czech, StarterLanguage::Slovak}) {
        // With a Slovak site, "Author" becomes "Autor"; with an English one, "Autor" becomes
        // "Author". Any other text matches none of the three defaults and is kept.
        if (s.edtAUTHOR == starterSite(l).edtAUTHOR) s.edtAUTHOR = site.edtAUTHOR;
    }
    s.edtCONNECTIONS = fields.edtCONNECTIONS;

    createFolder(ws_.home.confFolder());
    // The target is set before the write, which is handed only the workspace and has no other way
    // to learn the file's path.
    ws_.project.storageTarget = file;
    writeProjectStorage(ws_);
    // Remembered only once the write has succeeded. If it throws, file_ does not claim a file that
    // was never written, and a later pass still asks before replacing one found there.
    file_ = file;
    name_ = name;

    addProjectName(ws_.projects, name);
    return Created::Yes;
}

// Offers an account the user has already entered instead of empty fields. With no project file in
// the folder the fields keep their values. The remote folders and the number of connections are
// not taken over.
void ProjectWizard::pageProxy3Enter() {
    const auto files = listPlainFiles(ws_.home.confFolder(), ".pmp");
    if (files.empty()) return;
    const IniFile ini = IniFile::load(joinPath(ws_.home.confFolder(), files.front()));
    fields.edtFTPADDRESS = ini.readString(kProjectSection, "edtFTPADDRESS_Text");
    fields.edtUSER = ini.readString(kProjectSection, "edtUSER_Text");
    fields.lblPASS = ini.readString(kProjectSection, "lblPASS_Caption");
    fields.edtFIREWALL = ini.readString(kProjectSection, "edtFIREWALL_Text");
    fields.edtPORT = ini.readString(kProjectSection, "edtPORT_Text");
    // The account's protocol and key go with it; a file without the protocol says it with the
    // TLS check box.
    ProjectSettings account;
    // The settings are read into a local object so that the workspace's own stay untouched; only
    // the protocol and key are used.
    readProjectSettings(ini, account);
    // Assigned directly and not through rgPROTOCOLChange, which could alter the port just read
    // from the same file.
    fields.rgPROTOCOL = account.rgPROTOCOL;
    fields.edtSSHKEY = account.edtSSHKEY;
    // The visible password always matches the stored form that will be written.
    fields.edtPASSWORD =
        fields.lblPASS != kNoStoredPassword ? unscramblePassword(fields.lblPASS, ws_.app.scramble) : std::string();
}

// The file is loaded first and only the account's keys are replaced, so the settings
// pageProxy2Leave wrote remain.
void ProjectWizard::pageProxy3Leave() {
    if (file_.empty()) return;
    IniFile ini = IniFile::load(file_);
    // The conditional yields a temporary string, and binding it to this reference keeps it alive
    // to the end of the method. The table below can therefore hold its address.
    const std::string& stored = fields.lblPASS.empty() ? std::string(kNoStoredPassword) : fields.lblPASS;
    const std::pair<std::string_view, const std::string*> keys[] = {
        {"edtFTPADDRESS_Text", &fields.edtFTPADDRESS},
        {"edtUSER_Text", &fields.edtUSER},
        {"lblPASS_Caption", &stored},
        {"edtFIREWALL_Text", &fields.edtFIREWALL},
        {"edtPORT_Text", &fields.edtPORT},
        {"rPATHMAIN_Text", &fields.rPATHMAIN},
        {"rDATAPATH_Text", &fields.rDATAPATH},
        {"rCONFPATH_Text", &fields.rCONFPATH},
        {"rIMGPATH_Text", &fields.rIMGPATH},
        {"edtCONNECTIONS_Text", &fields.edtCONNECTIONS},
        {"edtSSHKEY_Text", &fields.edtSSHKEY},
        {"edtKNOWNHOSTS_Text", &fields.edtKNOWNHOSTS},
    };
    for (const auto& [key, value] : keys) ini.write(kProjectSection, key, *value);
    if (fields.chkKEYRING) {
        // The keyring takes the password before the file gives up its stored form.
        if (ws_.keyring == nullptr) throw UserError("No system keyring is used here.");
        // An empty password stores no entry, but the option is still switched on. The entry is
        // named after project, address, port and user, so a change to one of these leads to a
        // different entry.
        if (!fields.edtPASSWORD.empty()) {
            ws_.keyring->store(keyringEntry(name_, fields.edtFTPADDRESS, fields.edtPORT, fields.edtUSER),
                               fields.edtPASSWORD);
        }
        // Has to follow the loop above, which has already put the stored form under this key.
        ini.write(kProjectSection, "lblPASS_Caption", kNoStoredPassword);
        ini.write(kProjectSection, "chkKEYRING_Checked", "True");
    }
    ini.write(kProjectSection, "rgPROTOCOL_ItemIndex", std::to_string(fields.rgPROTOCOL));
    // The protocol is written in both forms, number and TLS check box, so that the two keys agree
    // for a reader that knows only the check box.
    ini.write(kProjectSection, "chkFTPTLS_Checked", fields.rgPROTOCOL == kProtocolFtps ? "True" : "False");
    // Saving comes last: when the keyring is absent or refuses the password, the exception leaves
    // before this line and the project file keeps its former content.
    ini.saveOrReport();
}

void ProjectWizard::edtPASSWORDChange(std::string_view text) {
    fields.edtPASSWORD = text;
    // Both forms change together. pageProxy3Leave writes only the stored form to the file, while
    // the keyring is given the clear one.
    fields.lblPASS = text.empty() ? std::string(kNoStoredPassword) : scramblePassword(text, ws_.app.scramble);
}

// Protocol and port change in one step, so callers should come through here and not set
// fields.rgPROTOCOL alone.
void ProjectWizard::rgPROTOCOLChange(int protocol) {
    fields.rgPROTOCOL = protocol;
    fields.edtPORT = portForProtocol(fields.edtPORT, protocol);
}

}  // namespace pm
