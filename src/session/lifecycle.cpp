#include "session/lifecycle.h"

#include "session/session.h"
#include "session/workspace.h"

#include "generator/preview.h"

#include "project/appsettings.h"
#include "project/storage.h"

#include "base/fileio.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/process.h"

namespace pm {

void startSession(Workspace& ws, const std::vector<std::string>& args) {
    ws.project = OpenProjectState{};
    // Only a settings file that is not there at all makes a first run; one that cannot be read is
    // reported when the settings are restored.
    if (pathMissing(ws.home.settingsFile())) {
        ws.firstRun = true;
        createFolder(ws.home.exeFolder() + "conf");
        createFolder(ws.home.exeFolder() + "data");
        ws.settings.pathMAIN = ws.home.home;
        ws.settings.pathCONF = ws.home.exeFolder() + "conf";
        ws.settings.pathDATA = ws.home.exeFolder() + "data";
        // Where the default external editor (notepad.exe) does not exist, new users start with
        // the internal one.
        ws.app.chkUSEINT = !programExists(ws.settings.edtEXTEDITOR);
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
    IniFile ini = IniFile::load(ws.home.settingsFile());
    writeAppSettings(ini, ws.app);
    ini.saveOrReport();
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
        ws.app.memoOBSAH = ws.settings.memoOBSAH;
        saveAppSettings(ws);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // A folder setting that is empty would point at the current folder: nothing is deleted then.
    if (!ws.settings.pathDATA.empty()) deleteFile(addBackslash(ws.settings.pathDATA) + "_backup.sav");
    if (!ws.settings.pathMAIN.empty()) deleteFile(previewFilePath(ws.settings));
    if (!ws.settings.pathCONF.empty()) deleteFile(addBackslash(ws.settings.pathCONF) + "tmp.tmp");
    if (failure) std::rethrow_exception(failure);
}

}  // namespace pm
