/*
 * Keeps the upload lists in ws.uploads in step with the tick boxes that fill them from the
 * project's folders. The data list has a companion archive, written from the list on ticking and
 * deleted on unticking. Data and conf entries are full paths, image entries bare file names.
 */
#include "publish/uploadops.h"

#include "publish/dataarchive.h"

#include "project/projectworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/text.h"

namespace pm {

std::string dataArchivePath(const ProjectWorkspace& ws) { return addBackslash(ws.settings.pathDATA) + "data.zip"; }

void setAllFiles(ProjectWorkspace& ws, bool checked) {
    // Without this return a second tick would append the same files to lstDATAFTP again.
    if (ws.uploads.chkALLFILES == checked) return;
    ws.uploads.chkALLFILES = checked;
    if (!checked) {
        ws.uploads.lstDATAFTP.clear();
        deleteFile(dataArchivePath(ws));
        return;
    }
    const std::string folder = addBackslash(ws.settings.pathDATA);
    for (const auto& name : listPlainFiles(ws.settings.pathDATA, ".txt")) {
        ws.uploads.lstDATAFTP.push_back(folder + name);
    }
    try {
        // The whole list goes in, so entries it held before the tick are archived too.
        writeDataArchive(ws.uploads.lstDATAFTP, dataArchivePath(ws), ws.log);
    } catch (const Error& e) {
        ws.log.append(e.what());
        throw UserError("Error in Add; Fatal DLL Exception in mainunit");
    }
}

void setOtherFiles(ProjectWorkspace& ws, bool checked) {
    ws.uploads.chkOTHERFILES = checked;
    if (!checked) {
        ws.uploads.lstOTHERFILES.clear();
        return;
    }
    const std::string folder = addBackslash(ws.settings.pathCONF);
    for (const auto& name : listPlainFiles(ws.settings.pathCONF)) ws.uploads.lstOTHERFILES.push_back(folder + name);
}

void setAllImages(ProjectWorkspace& ws, bool checked) {
    ws.uploads.chkALLIMAGES = checked;
    ws.uploads.lstIMAGES.clear();
    if (checked) ws.uploads.lstIMAGES = listPlainFiles(ws.settings.pathIMG);
}

void removeQueuedFile(ProjectWorkspace& ws, int index) {
    // Checked before the cast, which would turn -1 into the largest std::size_t.
    if (index < 0) return;
    ws.uploads.lstFILESFTP.removeAt(static_cast<std::size_t>(index));
}

void showLinesInEditor(ProjectWorkspace& ws, const std::vector<std::string>& lines) {
    // One fixed name, so each call overwrites the last text; endSession deletes the file.
    const std::string path = addBackslash(ws.settings.pathCONF) + "tmp.tmp";
    writeFile(path, joinLinesCrlf(lines));
    ws.ui().openInTextEditor("notepad.exe", path);
}

}  // namespace pm
