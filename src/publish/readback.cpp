#include "publish/readback.h"

#include "publish/dataarchive.h"
#include "publish/stagedfiles.h"
#include "publish/uploadops.h"

#include "project/projectworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <optional>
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
        // Names are kept as they come, so a failure keeps what was listed so far. Both folders
        // are reached from the login folder, as the send's uploads reach them.
        changeToRemoteFolder(client, s.rDATAPATH);
        client.listNames([&](const std::string& name) { ws.uploads.lstFROMFTP.push_back(name); });
        changeToRemoteFolder(client, s.rCONFPATH);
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
    ws.log.append("Starting transfer of " + printable(shownName));
    client.download(remote, local);
    ws.log.append("Transfer OK");
}

// "Delete Files in Local ... Folder": every plain file of the folder but those named in keep is
// removed. Runs once everything new is complete beside the old files, so that a failure on the
// way leaves the local files alone. A file that cannot be deleted stays, without a message.
void deleteOtherLocalFiles(ProjectWorkspace& ws, const std::string& folder, const std::vector<std::string>& keep) {
    for (const auto& name : listPlainFiles(folder)) {
        if (std::any_of(keep.begin(), keep.end(), [&](const std::string& k) { return iequals(k, name); })) continue;
        ws.log.append("Deleting file " + name + "...");
        deleteFile(folder + name);
    }
}

// What a folder keeps while staged files wait beside it: their final and temporary names.
std::vector<std::string> keptFor(std::initializer_list<const StagedFiles*> staged) {
    std::vector<std::string> keep;
    for (const StagedFiles* s : staged) {
        for (auto& n : s->names()) keep.push_back(std::move(n));
        for (auto& n : s->tempNames()) keep.push_back(std::move(n));
    }
    return keep;
}

// The listed files into folder on one connection, each in the type typeOf gives: downloaded
// beside the local files first, then, with deleteOthers, what the server did not send is removed,
// and only then the new files replace the old ones. A listed name that wanted() refuses is
// skipped with a log line.
template <typename Wanted, typename TypeOf>
void downloadFiles(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout,
                   const std::vector<std::string>& names, const std::string& remoteFolder, const std::string& folder,
                   bool deleteOthers, Wanted wanted, TypeOf typeOf) {
    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        StagedFiles staged(folder);
        for (const auto& name : names) {
            if (!isPlainName(name)) {
                logSkippedName(ws, name);
                continue;
            }
            if (!wanted(name)) continue;
            client.setTransferType(typeOf(name));
            downloadLogged(ws, client, remoteFolder + name, staged.add(name), name);
        }
        if (deleteOthers) deleteOtherLocalFiles(ws, folder, keptFor({&staged}));
        staged.commit();
        client.disconnect();
    });
}

bool isArchiveName(const std::string& name) { return iequals(name, "data.zip"); }

}  // namespace

void downloadDataList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    UploadList& up = ws.uploads;
    const std::string folder = localFolder(s.pathDATA, "DATA");
    const std::vector<std::string> names = up.lstFROMFTP;
    if (!listsDataArchive(up)) {
        // Only what Read takes for a post, and the archive, which an ASCII transfer would damage.
        const auto wanted = [&ws](const std::string& name) {
            if (isArchiveName(name) || isPostFileName(name)) return true;
            ws.log.append("Skipping " + printable(name) + ": not a post file");
            return false;
        };
        const auto typeOf = [](const std::string& name) {
            return isArchiveName(name) ? TransferType::Image : TransferType::Ascii;
        };
        downloadFiles(ws, client, timeout, names, s.rDATAPATH, folder, up.chkDELDATALOCAL, wanted, typeOf);
        up.lstFROMFTP.clear();
        return;
    }

    FetchedDataArchive fetched = fetchDataArchive(ws, client, timeout);
    const bool unpack = ws.ui().ask(std::string(kUnzipQuestion), Buttons::YesNo) == Answer::Yes;
    finishDataArchive(ws, std::move(fetched), unpack);
}

bool listsDataArchive(const UploadList& up) {
    return up.lstFROMFTP.size() == 1 && isArchiveName(up.lstFROMFTP.front());
}

FetchedDataArchive fetchDataArchive(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    const std::string folder = localFolder(s.pathDATA, "DATA");
    const std::string remote = s.rDATAPATH + ws.uploads.lstFROMFTP.front();
    // The archive is fetched beside the local files and, before any local file is deleted or
    // replaced, unpacked beside them too: a damaged archive changes nothing but itself.
    FetchedDataArchive fetched{StagedFiles(folder), folder, {}};
    fetched.zipPath = fetched.archive.add("data.zip");
    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        client.setTransferType(TransferType::Image);
        downloadLogged(ws, client, remote, fetched.zipPath, "data.zip");
        client.disconnect();
    });
    return fetched;
}

void finishDataArchive(ProjectWorkspace& ws, FetchedDataArchive fetched, bool unpack) {
    UploadList& up = ws.uploads;
    const std::string& folder = fetched.folder;
    std::optional<std::string> unpackFailure;
    std::optional<StagedFiles> posts;
    // Without unpacking, the local files may still go only once the archive proved whole.
    if (unpack || up.chkDELDATALOCAL) {
        try {
            posts.emplace(unpackDataArchive(fetched.zipPath, folder, ws.log));
        } catch (const Error& e) {
            ws.log.append(e.what());
            unpackFailure = e.what();
        }
    }
    if (unpackFailure) {
        // The archive stays: it is the only complete copy of what it holds here.
        fetched.archive.commit();
    } else {
        if (up.chkDELDATALOCAL) {
            std::vector<std::string> keep = keptFor({&fetched.archive, &*posts});
            if (!unpack) keep.push_back("data.zip");
            deleteOtherLocalFiles(ws, folder, keep);
        }
        if (unpack) {
            posts->commit();
            deleteFile(folder + "data.zip");
        } else {
            fetched.archive.commit();
        }
    }
    up.lstFROMFTP.clear();
    if (!unpackFailure) return;
    if (unpack) throw UserError(std::string(kExtractFailedMessage));
    throw UserError("No local file was deleted: data.zip cannot be unpacked. " + *unpackFailure);
}

void downloadConfList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    UploadList& up = ws.uploads;
    const std::string folder = localFolder(s.pathCONF, "CONF");
    downloadFiles(
        ws, client, timeout, up.lstTEMPFROMFTP, s.rCONFPATH, folder, up.chkDELCONFLOCAL,
        [](const std::string&) { return true; }, [](const std::string&) { return TransferType::Ascii; });
    up.lstTEMPFROMFTP.clear();
}

}  // namespace pm
