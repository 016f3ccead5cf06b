#include "project/projectworkspace.h"

#include "project/keyringpassword.h"
#include "project/storage.h"

#include "base/errors.h"
#include "base/inifile.h"
#include "base/paths.h"

namespace pm {

void ProjectWorkspace::requireProject() const {
    if (!hasProject()) throw UserError(std::string(kNoProjectMessage));
}

std::string ProjectWorkspace::projectFile(std::string_view name) const {
    std::string path = home.exeFolder();
    path += "conf";
    path += kPathSep;
    path += name;
    path += ".pmp";
    return path;
}

void writeProjectStorage(ProjectWorkspace& ws) {
    if (ws.project.storageTarget.empty()) return;
    keepPasswordBeforeWrite(ws);
    IniFile ini = IniFile::load(ws.project.storageTarget);
    ProjectSettings copy = ws.settings;
    encodeReplaceList(copy.lstREPLACE);
    writeProjectSettings(ini, copy, ws.mainPlacement);
    // A clear password must never stay in a project file, even one written by hand.
    ini.eraseKey(kProjectSection, "edtPASSWORD_Text");
    ini.saveOrReport();
    finishPasswordAfterWrite(ws);
}

void writeRemoteDeletions(ProjectWorkspace& ws) {
    if (ws.project.storageTarget.empty()) return;
    IniFile ini = IniFile::load(ws.project.storageTarget);
    storage::writeList(ini, listSection(kRemoteDeletionsKey), ws.uploads.lstDELETEFTP);
    ini.saveOrReport();
}

void readRemoteDeletions(ProjectWorkspace& ws) {
    ws.uploads.lstDELETEFTP.clear();
    if (ws.project.storageTarget.empty()) return;
    storage::readList(IniFile::load(ws.project.storageTarget), listSection(kRemoteDeletionsKey),
                      ws.uploads.lstDELETEFTP);
}

}  // namespace pm
