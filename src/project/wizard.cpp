#include "project/wizard.h"

#include "project/projectworkspace.h"
#include "project/scramble.h"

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

void addProjectName(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return icompare(a, b) < 0; });
}

}  // namespace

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
    };
    return files;
}

std::string wizardProjectName(std::string_view typed) {
    std::string name(typed);
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

std::string overwriteProjectQuestion(std::string_view name) {
    return w1250("Projekt „") + std::string(name) +
           w1250("“ již existuje.\r\nChcete jeho soubor přepsat nastavením nového weblogu?");
}

ProjectWizard::ProjectWizard(ProjectWorkspace& ws) : ws_(ws) {}

ProjectWizard::Created ProjectWizard::pageProxy2Leave() {
    const std::string& folder = fields.dirPATHPROJECT;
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
    const std::string base = addBackslash(folder);
    for (const char* sub : {"conf", "data", "img"}) createFolder(base + sub);

    for (const StarterFile& f : starterFiles()) {
        const std::string target = base + toNativeSeparators(f.destination);
        if (fileExists(target)) continue;
        const auto source = ws_.home.findResource("conf/" + std::string(f.source));
        if (!source) continue;
        try {
            copyFile(*source, target);
        } catch (const FileError&) {
            // A starter file that cannot be copied is skipped like a missing one.
        }
    }

    ProjectSettings& s = ws_.settings;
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

    createFolder(ws_.home.confFolder());
    ws_.project.storageTarget = file;
    writeProjectStorage(ws_);
    file_ = file;
    name_ = name;

    addProjectName(ws_.projects, name);
    return Created::Yes;
}

void ProjectWizard::pageProxy3Enter() {
    const auto files = listPlainFiles(ws_.home.confFolder(), ".pmp");
    if (files.empty()) return;
    const IniFile ini = IniFile::load(joinPath(ws_.home.confFolder(), files.front()));
    fields.edtFTPADDRESS = ini.readString(kProjectSection, "edtFTPADDRESS_Text");
    fields.edtUSER = ini.readString(kProjectSection, "edtUSER_Text");
    fields.lblPASS = ini.readString(kProjectSection, "lblPASS_Caption");
    fields.edtFIREWALL = ini.readString(kProjectSection, "edtFIREWALL_Text");
    fields.edtPORT = ini.readString(kProjectSection, "edtPORT_Text");
    // The visible password always matches the stored form that will be written.
    fields.edtPASSWORD =
        fields.lblPASS != kNoStoredPassword ? unscramblePassword(fields.lblPASS, ws_.app.scramble) : std::string();
}

void ProjectWizard::pageProxy3Leave() {
    if (file_.empty()) return;
    IniFile ini = IniFile::load(file_);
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
    };
    for (const auto& [key, value] : keys) ini.write(kProjectSection, key, *value);
    ini.saveOrReport();
}

void ProjectWizard::edtPASSWORDChange(std::string_view text) {
    fields.edtPASSWORD = text;
    fields.lblPASS = text.empty() ? std::string(kNoStoredPassword) : scramblePassword(text, ws_.app.scramble);
}

}  // namespace pm
