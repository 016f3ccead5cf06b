/*
 * Carries a session from start to end: first-run folders, application settings, dialog placements
 * and the clean-up on closing. Everything works on the caller's Workspace, and the settings file
 * is loaded afresh for each read or write. The memoOBSAH font lives in both ws.app and
 * ws.settings, copied one way on restoring and back on ending.
 */
#include "app/lifecycle.h"

#include "app/appsettings.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/workspace.h"
#include "project/inifile.h"
#include "project/session.h"
#include "project/storage.h"

namespace pm {

void startSession(Workspace& ws, const std::vector<std::string>& args) {
    ws.project = OpenProjectState{};
    // A missing settings file is what marks a first run; only then are the default folders made
    // and the paths pointed at them.
    if (!fileExists(ws.home.settingsFile())) {
        ws.firstRun = true;
        createFolder(ws.home.ExeFolder() + "conf");
        createFolder(ws.home.ExeFolder() + "data");
        ws.settings.pathMAIN = ws.home.home;
        ws.settings.pathCONF = ws.home.ExeFolder() + "conf";
        ws.settings.pathDATA = ws.home.ExeFolder() + "data";
    }
    listProjects(ws);
    ws.showCalendarPanel = !args.empty() && args.front() == "/tornby";
}

void restoreAppSettings(Workspace& ws) {
    readAppSettings(IniFile::load(ws.home.settingsFile()), ws.app);
    ws.settings.memoOBSAH = ws.app.memoOBSAH;
}

void showSession(Workspace& ws) {
    restoreAppSettings(ws);
    openDefaultProject(ws);
}

void saveAppSettings(Workspace& ws) {
    // Loading the file before changing it keeps the sections this call does not write, such as the
    // dialog placements.
    IniFile ini = IniFile::load(ws.home.settingsFile());
    writeAppSettings(ini, ws.app);
    ini.saveOrReport();
}

WindowPlacement readDialogPlacement(const Workspace& ws, std::string_view section) {
    WindowPlacement p;
    storage::readPlacement(IniFile::load(ws.home.settingsFile()), section, p);
    return p;
}

void writeDialogPlacement(const Workspace& ws, std::string_view section, const WindowPlacement& placement) {
    IniFile ini = IniFile::load(ws.home.settingsFile());
    storage::writePlacement(ini, section, placement);
    ini.saveOrReport();
}

std::string previewFilePath(const Workspace& ws) {
    // No separator is added between dirPATHARCHIVES and the file name, so the setting has to end
    // with its own.
    return AddBackslash(ws.settings.pathMAIN) + toNativeSeparators(ws.settings.dirPATHARCHIVES) +
           "1954512641254871.html";
}

void endSession(Workspace& ws, bool fromExit) {
    // Each step runs even when an earlier one failed; the first failure is reported at the end.
    std::exception_ptr failure;
    try {
        closeTimeSaves(ws, fromExit);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // The project side may hold a newer font, so it is copied back before saving.
        ws.app.memoOBSAH = ws.settings.memoOBSAH;
        saveAppSettings(ws);
    } catch (...) {
        // Keeps the earlier exception if closeTimeSaves has already failed.
        if (!failure) failure = std::current_exception();
    }
    // A folder setting that is empty would point at the current folder: nothing is deleted then.
    if (!ws.settings.pathDATA.empty()) deleteFile(AddBackslash(ws.settings.pathDATA) + "_backup.sav");
    if (!ws.settings.pathMAIN.empty()) deleteFile(previewFilePath(ws));
    if (!ws.settings.pathCONF.empty()) deleteFile(AddBackslash(ws.settings.pathCONF) + "tmp.tmp");
    if (failure) std::rethrow_exception(failure);
}

}  // namespace pm
