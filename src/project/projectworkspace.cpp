/*
 * Moves the open project's state between memory and its storage target, and hands that state to a
 * background command and back. Each writer loads the target file, changes its own part and saves,
 * so a settings write and a remote deletions write can follow each other on one file. No file is
 * touched while storageTarget is empty. A command works on the workspace made by
 * copyForBackground, and takeTransferResults brings its results back afterwards.
 */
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
    // No separator is added before "conf", so exeFolder() has to end with one.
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
    // encodeReplaceList changes the list in place, so it works on a copy and ws.settings keeps the
    // plain list.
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
    readRemoteDeletions(ws, IniFile::load(ws.project.storageTarget));
}

void readRemoteDeletions(ProjectWorkspace& ws, const IniFile& target) {
    // readList leaves its target alone when there is no usable Count, so without this clear
    // another project's deletions would remain.
    ws.uploads.lstDELETEFTP.clear();
    storage::readList(target, listSection(kRemoteDeletionsKey), ws.uploads.lstDELETEFTP);
}

std::unique_ptr<ProjectWorkspace> copyForBackground(ProjectWorkspace& ws, std::stop_token stop) {
    auto copy = std::make_unique<ProjectWorkspace>();
    copy->home = ws.home;
    copy->version = ws.version;
    copy->host = ws.host;
    copy->stop = std::move(stop);
    copy->log.setListener([&ws](const std::string& line) { ws.log.append(line); });
    copy->status.setListener([&ws](const std::string& text) { ws.status.set(text); });
    copy->app = ws.app;
    copy->projects = ws.projects;
    copy->project = ws.project;
    copy->settings = ws.settings;
    copy->mainPlacement = ws.mainPlacement;
    copy->uploads = ws.uploads;
    copy->linksGrid = ws.linksGrid;
    return copy;
}

void takeTransferResults(ProjectWorkspace& ws, const ProjectWorkspace& copy) {
    ws.uploads = copy.uploads;
    // Only the change keys are taken from the settings, so options edited in ws meanwhile survive.
    ws.settings.lstCHANGED = copy.settings.lstCHANGED;
}

}  // namespace pm
