#include "publish/readback.h"

#include "publish/dataarchive.h"
#include "publish/uploadops.h"

#include "project/projectworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pm {

void readFromFtp(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    ws.uploads.lstFROMFTP.clear();
    ws.uploads.lstTEMPFROMFTP.clear();
    const ProjectSettings& s = ws.settings;
    if (!hasFtpParameters(s)) throw UserError(std::string(kSetupFtpMessage));

    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        // Names are kept as they come, so a failure keeps what was listed so far.
        client.changeDir(s.rDATAPATH);
        client.listNames([&](const std::string& name) { ws.uploads.lstFROMFTP.push_back(name); });
        client.changeDir(s.rCONFPATH);
        client.listNames([&](const std::string& name) { ws.uploads.lstTEMPFROMFTP.push_back(name); });
        client.disconnect();
    });
}

namespace {

// The folder a download writes into; an empty setting would mean the program's working folder.
std::string localFolder(const std::string& setting, std::string_view what) {
    if (setting.empty()) throw UserError("The local " + std::string(what) + " folder is not set.");
    return addBackslash(setting);
}

void downloadLogged(ProjectWorkspace& ws, FtpClient& client, const std::string& remote, const std::string& local,
                    std::string_view shownName) {
    ws.log.append("Starting transfer of " + std::string(shownName));
    client.download(remote, local);
    ws.log.append("Transfer OK");
}

// Downloads each plain name of the list from remoteFolder into folder; returns the names written.
std::vector<std::string> downloadNames(ProjectWorkspace& ws, FtpClient& client, const std::vector<std::string>& names,
                                       const std::string& remoteFolder, const std::string& folder) {
    std::vector<std::string> written;
    for (const auto& name : names) {
        if (!isPlainName(name)) {
            logSkippedName(ws, name);
            continue;
        }
        downloadLogged(ws, client, remoteFolder + name, folder + name, name);
        written.push_back(name);
    }
    return written;
}

// "Delete Files in Local ... Folder": what the server did not send is removed. Runs after the
// downloads so that a failure on the way leaves the local files alone. A file that cannot be
// deleted stays, without a message.
void deleteOtherLocalFiles(ProjectWorkspace& ws, const std::string& folder, const std::vector<std::string>& keep) {
    for (const auto& name : listPlainFiles(folder)) {
        if (std::any_of(keep.begin(), keep.end(), [&](const std::string& k) { return iequals(k, name); })) continue;
        ws.log.append("Deleting file " + name + "...");
        deleteFile(folder + name);
    }
}

// The listed text files into folder on one connection; with deleteOthers, what the server did
// not send is then removed from the folder.
void downloadTextFiles(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout,
                       const std::vector<std::string>& names, const std::string& remoteFolder,
                       const std::string& folder, bool deleteOthers) {
    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        client.setTransferType(TransferType::Ascii);
        const std::vector<std::string> written = downloadNames(ws, client, names, remoteFolder, folder);
        if (deleteOthers) deleteOtherLocalFiles(ws, folder, written);
        client.disconnect();
    });
}

}  // namespace

void downloadDataList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    UploadList& up = ws.uploads;
    const std::string folder = localFolder(s.pathDATA, "DATA");
    const std::vector<std::string> names = up.lstFROMFTP;
    if (!(names.size() == 1 && iequals(names.front(), "data.zip"))) {
        downloadTextFiles(ws, client, timeout, names, s.rDATAPATH, folder, up.chkDELDATALOCAL);
        up.lstFROMFTP.clear();
        return;
    }
    bool extractFailed = false;
    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        const std::string zipPath = dataArchivePath(ws);
        client.setTransferType(TransferType::Image);
        downloadLogged(ws, client, s.rDATAPATH + names.front(), zipPath, "data.zip");
        if (up.chkDELDATALOCAL) deleteOtherLocalFiles(ws, folder, {"data.zip"});
        if (ws.ui().ask(std::string(kUnzipQuestion), Buttons::YesNo) == Answer::Yes) {
            try {
                extractDataArchive(zipPath, folder, ws.log);
                deleteFile(zipPath);
            } catch (const Error& e) {
                // The archive stays: it is the only complete copy of what it holds here.
                ws.log.append(e.what());
                extractFailed = true;
            }
        }
        client.disconnect();
    });
    up.lstFROMFTP.clear();
    if (extractFailed) throw UserError(std::string(kExtractFailedMessage));
}

void downloadConfList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    UploadList& up = ws.uploads;
    const std::string folder = localFolder(s.pathCONF, "CONF");
    downloadTextFiles(ws, client, timeout, up.lstTEMPFROMFTP, s.rCONFPATH, folder, up.chkDELCONFLOCAL);
    up.lstTEMPFROMFTP.clear();
}

}  // namespace pm
