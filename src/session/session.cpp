/*
 * Lists, opens, saves and leaves projects, working on the settings, upload lists and project state
 * held in the workspace. An open takes an index into ws.projects, so listProjects has to run
 * first. Opening sets ws.project.armed and saving clears it; closeTimeSaves reads it to decide
 * whether to write at shutdown.
 */
#include "session/session.h"

#include "session/workspace.h"

#include "publish/uploadops.h"

#include "posts/postindex.h"

#include "project/keyringpassword.h"
#include "project/linksgrid.h"
#include "project/projectsettings.h"
#include "project/scramble.h"
#include "project/settingedits.h"
#include "project/storage.h"
#include "project/wizard.h"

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

void addTrailingSlash(std::string& s) {
    // An empty value stays empty, as a lone "/" would name the root; "www" becomes "www/".
    if (!s.empty() && s.back() != '/') s.push_back('/');
}

}  // namespace

void listProjects(Workspace& ws) {
    std::vector<std::string> names;
    for (auto& file : listPlainFiles(ws.home.confFolder(), ".pmp")) {
        if (const auto pos = file.find(".pmp"); pos != std::string::npos) file.erase(pos, 4);
        names.push_back(std::move(file));
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return icompare(a, b) < 0; });
    ws.projects = std::move(names);
}

// The choice travels in pendingIndex, which openProject prefers to its argument, hence the
// nullopt. A default that matches no listed name leaves it unset and nothing is opened.
void openDefaultProject(Workspace& ws) {
    if (ws.projects.empty()) return;
    if (ws.projects.size() == 1) ws.app.cmbDEFPROJ = ws.projects.front();
    for (std::size_t i = 0; i < ws.projects.size(); ++i) {
        if (iequals(ws.projects[i], ws.app.cmbDEFPROJ)) {
            ws.project.pendingIndex = static_cast<int>(i);
            break;
        }
    }
    if (ws.project.pendingIndex) {
        try {
            openProject(ws, std::nullopt);
        } catch (...) {
            ws.project.pendingIndex.reset();
            throw;
        }
    }
    ws.project.pendingIndex.reset();
}

bool openProject(Workspace& ws, std::optional<int> selectedIndex) {
    // With 2 pending and 0 selected, project 2 opens. The pending index is used up before the
    // range check, so the next call follows the selection again.
    std::optional<int> index = ws.project.pendingIndex ? ws.project.pendingIndex : selectedIndex;
    ws.project.pendingIndex.reset();
    if (!index || *index < 0 || *index >= static_cast<int>(ws.projects.size())) return false;

    ProjectSettings& s = ws.settings;
    const std::string name = ws.projects[static_cast<std::size_t>(*index)];
    const std::string target = ws.projectFile(name);
    // The file is read before anything changes: one that cannot be read stops the open here, with
    // the project open until now still open, and no save can later write defaults over it.
    IniFile file = IniFile::load(target);

    // The change keys of the project being left go into its file, so they wait for its next send.
    if (!s.lstCHANGED.empty() && ws.hasProject()) {
        // Two keys give Count=2, Item0 and Item1. Only this section is set: other unsaved edits of
        // the project being left are not stored here, which is why confirmLeavingProject belongs
        // before the open.
        const std::string section = listSection("lstCHANGED_Items");
        const std::string previousFile = ws.projectFile(ws.project.name);
        IniFile previous = IniFile::load(previousFile);
        previous.write(section, "Count", std::to_string(s.lstCHANGED.size()));
        for (std::size_t i = 0; i < s.lstCHANGED.size(); ++i) {
            previous.write(section, "Item" + std::to_string(i), s.lstCHANGED[i]);
        }
        previous.saveOrReport();
        // The same project opened again reads the keys just written.
        if (previousFile == target) file = IniFile::load(target);
    }

    clearOnOpen(s);
    ws.project.armed = false;
    ws.project.changed = false;

    ws.project.name = name;
    ws.project.storageTarget = target;
    readProjectSettings(file, s);
    // Set only once the settings have been read in full, because closeTimeSaves writes an armed
    // project even on Exit.
    ws.project.armed = true;

    if (!s.lstCHANGED.empty()) {
        const Answer a = ws.ui().ask(w1250("V seznamu změněných souborů k odeslání na FTP jsou záznamy z \r\n"
                                           "minulého spuštění programu.\r\n"
                                           "Chcete je před odesláním skutečně načíst?"),
                                     Buttons::YesNo);
        // Any answer but Yes drops the keys from memory; this step leaves the file alone.
        if (a != Answer::Yes) s.lstCHANGED.clear();
    }

    readPostIndex(ws);

    // Cleared first so that the previous project's password cannot carry over. A kept password
    // wins over the one stored in the project file, and with neither the field stays empty.
    s.edtPASSWORD.clear();
    if (auto kept = findKeptPassword(ws)) {
        s.edtPASSWORD = std::move(*kept);
    } else if (s.lblPASS != kNoStoredPassword) {
        setPassword(ws, unscramblePassword(s.lblPASS, ws.app.scramble));
    }

    ws.uploads.clearTransferLists();
    // The file read above: nothing has written it since.
    readRemoteDeletions(ws, file);

    // A project without an image folder gets "img" under its main folder, saved at once.
    // saveProject disarms, so a project opened this way ends up unarmed.
    if (s.pathIMG.empty()) {
        s.pathIMG = addBackslash(s.pathMAIN) + "img";
        createFolder(s.pathIMG);
        saveProject(ws);
    }

    setAllFiles(ws, false);
    decodeReplaceList(s.lstREPLACE);
    return true;
}

void saveProject(Workspace& ws) {
    ProjectSettings& s = ws.settings;
    for (std::string* v :
         {&s.edtMAINURI, &s.dirPATHARCHIVES, &s.edtCOMMENTS, &s.rPATHMAIN, &s.rDATAPATH, &s.rIMGPATH, &s.rCONFPATH}) {
        addTrailingSlash(*v);
    }
    // The grid has to reach the list before the write, or the file would get the old links.
    s.strholderLINKS = gridToList(ws.linksGrid);
    writeProjectStorage(ws);
    ws.project.armed = false;
    // Reached only when the write succeeded: after a throw the flag stays set and
    // confirmLeavingProject still asks.
    ws.project.changed = false;
}

std::string changedSettingsQuestion(std::string_view name) {
    return "Settings of project \"" + std::string(name) + "\" were changed.\r\nSave them first?";
}

bool confirmLeavingProject(Workspace& ws) {
    if (!ws.hasProject() || !ws.project.changed) return true;
    switch (ws.ui().ask(changedSettingsQuestion(ws.project.name), Buttons::YesNoCancel)) {
        case Answer::Yes:
            saveProject(ws);
            return true;
        // The edits stay in memory with the changed flag set until openProject replaces them, so
        // if no open follows, the question comes again.
        case Answer::No:
            return true;
        case Answer::Cancel:
            break;
    }
    return false;
}

// An armed project is written either way. An unarmed one is written only when the close did not
// come from Exit and a storage target is set; the written flag keeps an armed project from being
// stored twice.
void closeTimeSaves(Workspace& ws, bool fromExit) {
    bool written = false;
    if (ws.project.armed) {
        writeProjectStorage(ws);
        written = true;
    }
    if (!fromExit && !ws.project.storageTarget.empty()) {
        if (!written) writeProjectStorage(ws);
        ws.project.armed = false;
    }
}

bool openCreatedProject(Workspace& ws, const ProjectWizard& wizard) {
    const std::string& name = wizard.projectName();
    if (name.empty()) return false;
    // The match is exact, including case, and the list is not refreshed here: the new project must
    // already be in ws.projects, or nothing is opened.
    const auto it = std::find(ws.projects.begin(), ws.projects.end(), name);
    if (it == ws.projects.end()) return false;
    return openProject(ws, static_cast<int>(it - ws.projects.begin()));
}

}  // namespace pm
