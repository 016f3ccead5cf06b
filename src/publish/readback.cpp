#include "publish/readback.h"

#include "app/errors.h"
#include "app/fileio.h"
#include "app/host.h"
#include "app/paths.h"
#include "app/text.h"
#include "app/workspace.h"
#include "publish/dataarchive.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pm {

void readFromFtp(Workspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    ws.uploads.lstFROMFTP.clear();
    ws.uploads.lstTEMPFROMFTP.clear();
    const ProjectSettings& s = ws.settings;
    if (!hasFtpParameters(s)) throw UserError(std::string(kSetupFtpMessage));

    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        ListedNames listed(ws);
        listed.setPurpose(ListPurpose::Data);
        client.changeDir(s.rDATAPATH);
        client.listNames(listed.sink());
        listed.setPurpose(ListPurpose::Conf);
        client.changeDir(s.rCONFPATH);
        client.listNames(listed.sink());
        listed.setPurpose(ListPurpose::None);
        client.disconnect();
    });
}

namespace {

// The folder a download writes into; an empty setting would mean the program's working folder.
std::string localFolder(const std::string& setting, std::string_view what) {
    if (setting.empty()) throw UserError("The local " + std::string(what) + " folder is not set.");
    return AddBackslash(setting);
}

// Downloads each plain name of the list from remoteFolder into folder; returns the names written.
std::vector<std::string> downloadNames(Workspace& ws, FtpClient& client,
                                       const std::vector<std::string>& names,
                                       const std::string& remoteFolder, const std::string& folder) {
    std::vector<std::string> written;
    for (const auto& name : names) {
        if (!isPlainName(name)) {
            logSkippedName(ws, name);
            continue;
        }
        ws.log.append("Starting transfer of " + name);
        client.download(remoteFolder + name, folder + name);
        ws.log.append("Transfer OK");
        written.push_back(name);
    }
    return written;
}

// "Delete Files in Local ... Folder": what the server did not send is removed. Runs after the
// downloads so that a failure on the way leaves the local files alone. A file that cannot be
// deleted stays, without a message.
void deleteOtherLocalFiles(Workspace& ws, const std::string& folder,
                           const std::vector<std::string>& keep) {
    for (const auto& name : listPlainFiles(folder)) {
        if (std::any_of(keep.begin(), keep.end(),
                        [&](const std::string& k) { return iequals(k, name); }))
            continue;
        ws.log.append("Deleting file " + name + "...");
        deleteFile(folder + name);
    }
}

}  // namespace

void downloadDataList(Workspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    UploadList& up = ws.uploads;
    const std::string folder = localFolder(s.pathDATA, "DATA");
    const std::vector<std::string> names = up.lstFROMFTP;
    const bool archive = names.size() == 1 && iequals(names.front(), "data.zip");
    bool extractFailed = false;

    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        if (!archive) {
            client.setTransferType(TransferType::Ascii);
            const std::vector<std::string> written =
                downloadNames(ws, client, names, s.rDATAPATH, folder);
            if (up.chkDELDATALOCAL) deleteOtherLocalFiles(ws, folder, written);
        } else {
            const std::string zipPath = folder + "data.zip";
            client.setTransferType(TransferType::Image);
            ws.log.append("Starting transfer of data.zip");
            client.download(s.rDATAPATH + names.front(), zipPath);
            ws.log.append("Transfer OK");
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
        }
        client.disconnect();
    });
    up.lstFROMFTP.clear();
    if (extractFailed) throw UserError(std::string(kExtractFailedMessage));
}

void downloadConfList(Workspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    UploadList& up = ws.uploads;
    const std::string folder = localFolder(s.pathCONF, "CONF");
    const std::vector<std::string> names = up.lstTEMPFROMFTP;

    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        client.setTransferType(TransferType::Ascii);
        const std::vector<std::string> written =
            downloadNames(ws, client, names, s.rCONFPATH, folder);
        if (up.chkDELCONFLOCAL) deleteOtherLocalFiles(ws, folder, written);
        client.disconnect();
    });
    up.lstTEMPFROMFTP.clear();
}

}  // namespace pm
