#include "publish/send.h"

#include "publish/dataarchive.h"
#include "publish/hostkeys.h"
#include "publish/manifest.h"
#include "publish/sitefiles.h"
#include "publish/uploadops.h"

#include "project/projectworkspace.h"
#include "project/scramble.h"
#include "project/settingedits.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stop_token>

namespace pm {

// ---- connection settings ---------------------------------------------------------------------

FtpProtocol ftpProtocolOf(const ProjectSettings& s) noexcept {
    switch (s.rgPROTOCOL) {
        case 1:
            return FtpProtocol::Ftps;
        case 2:
            return FtpProtocol::Sftp;
        default:
            return FtpProtocol::Ftp;
    }
}

FtpAccount ftpAccountFrom(const ProjectSettings& s) {
    FtpAccount a;
    a.port = toInt(s.edtPORT);
    if (s.chkPROXY && ftpProtocolOf(s) != FtpProtocol::Sftp) a.proxy = s.edtFIREWALL;
    a.server = s.edtFTPADDRESS;
    a.user = s.edtUSER;
    a.password = s.edtPASSWORD;
    return a;
}

FtpOptions ftpOptionsFrom(const ProjectSettings& s, std::chrono::milliseconds timeout) {
    FtpOptions o;
    o.protocol = ftpProtocolOf(s);
    // Several connections use passive data connections from the start: active ones of several
    // sessions at once stall on servers that connect back from one port, and a session that
    // changes mode midway leaves the server's connection back dangling.
    o.passive = s.chkPASSIVE || o.protocol == FtpProtocol::Ftps || ftpConnectionsOf(s) > 1;
    o.caFile = s.edtCAFILE;
    if (o.protocol == FtpProtocol::Sftp) o.sshKeyFile = s.edtSSHKEY;
    o.timeout = timeout;
    return o;
}

std::string projectKnownHostsFile(const ProjectWorkspace& ws) {
    if (!ws.settings.edtKNOWNHOSTS.empty()) return ws.settings.edtKNOWNHOSTS;
    std::string file = ws.projectFile(ws.project.name);
    if (iendsWith(file, ".pmp")) file.resize(file.size() - 4);
    return file + ".known_hosts";
}

std::string hostKeyQuestion(const HostKeyPrompt& prompt) {
    std::string text;
    if (prompt.changed) {
        text = "WARNING: the host key of " + prompt.host +
               " has changed. Someone may be listening in on the connection, or the server was set up anew.";
    } else {
        text = "The host key of " + prompt.host + " is not known yet.";
    }
    text += "\r\n\r\nThe server offers this " + prompt.keyType + " key:\r\n" + prompt.fingerprint +
            "\r\n\r\nAccept it only if the server's administrator confirms this fingerprint. Accept the key and "
            "remember it for this project?";
    return text;
}

FtpOptions ftpOptionsFor(ProjectWorkspace& ws, std::chrono::milliseconds timeout) {
    FtpOptions o = ftpOptionsFrom(ws.settings, timeout);
    if (o.protocol != FtpProtocol::Sftp) return o;
    const std::string own = projectKnownHostsFile(ws);
    o.knownHostsFiles = {userKnownHostsFile(), own};
    o.acceptedHostKeysFile = own;
    Host& host = ws.ui();
    o.approveHostKey = [&host](const HostKeyPrompt& prompt) {
        return host.acceptServerKey(hostKeyQuestion(prompt), prompt.fingerprint);
    };
    return o;
}

int ftpConnectionsOf(const ProjectSettings& s) { return std::clamp(toInt(s.edtCONNECTIONS), 1, 16); }

bool hasFtpLogin(const ProjectSettings& s) noexcept { return sendEnabled(s); }

bool hasFtpParameters(const ProjectSettings& s) noexcept {
    return !s.edtFTPADDRESS.empty() && !s.edtUSER.empty() && hasFtpLogin(s) && !s.rDATAPATH.empty();
}

// ---- listings ----------------------------------------------------------------------------------

void logSkippedName(ProjectWorkspace& ws, std::string_view name) {
    ws.log.append("Skipping " + printable(name) + ": not a plain file name");
}

std::vector<std::string> commentNames(ProjectWorkspace& ws, FtpClient& client,
                                      const std::optional<std::string>& postNumber) {
    std::vector<std::string> names;
    client.listNames([&](const std::string& name) {
        if (postNumber && nthWord(2, name, ".") != *postNumber) return;
        // A comment becomes a local file of the same name.
        if (!isPlainName(name)) {
            logSkippedName(ws, name);
            return;
        }
        names.push_back(name);
    });
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return icompare(a, b) < 0; });
    return names;
}

// ---- running an FTP command --------------------------------------------------------------------

std::string withoutSecret(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        const std::size_t end = at + secret.size();
        const bool alone = (at == 0 || !isAsciiAlnum(text[at - 1]) || !isAsciiAlnum(secret.front())) &&
                           (end == text.size() || !isAsciiAlnum(text[end]) || !isAsciiAlnum(secret.back()));
        if (alone) {
            text.replace(at, secret.size(), "****");
            at += 4;
        } else {
            ++at;
        }
    }
    return text;
}

void closeQuietly(FtpClient& client) noexcept {
    try {
        client.disconnect();
    } catch (...) {
    }
}

namespace {}  // namespace

void runFtpCommand(ProjectWorkspace& ws, FtpClient& client, const std::function<void()>& body) {
    // A command stopped before it began does not connect.
    if (ws.stop.stop_requested()) throw FtpError(FtpOperation::Connect, "Aborted");
    // From here a stop reaches the client, which only abort() may touch from another thread.
    const std::stop_callback onStop(ws.stop, [&client]() noexcept { client.abort(); });
    LogPane& log = ws.log;
    client.setEvents([&log] { log.append("Connected"); }, [&log] { log.append("Disconnected"); });
    struct EventsReset {
        FtpClient& client;
        ~EventsReset() { client.setEvents({}, {}); }
    } reset{client};
    try {
        body();
    } catch (const FtpError& e) {
        closeQuietly(client);
        if (!e.statusText().empty()) ws.status.set(std::string(e.statusText()));
        throw FtpError(e.operation(), withoutSecret(e.what(), ws.settings.edtPASSWORD), e.replyCode());
    } catch (...) {
        closeQuietly(client);
        throw;
    }
}

void connectFromSettings(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    const FtpAccount account = ftpAccountFrom(ws.settings);
    client.connect(account, ftpOptionsFor(ws, timeout));
    // A connection starts without the abort of a stop asked for while it was being made.
    if (ws.stop.stop_requested()) client.abort();
}

// ---- remote folders ----------------------------------------------------------------------------

void changeToRemoteFolder(FtpClient& client, const std::string& folder) {
    client.changeToLoginDir();
    client.changeDir(folder);
}

namespace {

// The folders from the top down to folder: "/www/data/" gives "/www" and "/www/data", "a/b"
// gives "a" and "a/b". Nothing for the login folder or "/".
std::vector<std::string> folderSteps(std::string_view folder) {
    std::vector<std::string> steps;
    std::string path = !folder.empty() && folder.front() == '/' ? "/" : "";
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t slash = folder.find('/', start);
        if (slash == std::string_view::npos) slash = folder.size();
        const std::string_view segment = folder.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty()) continue;
        if (!path.empty() && path.back() != '/') path.push_back('/');
        path.append(segment);
        steps.push_back(path);
    }
    return steps;
}

// Whether a change into the folder works; a permanent refusal (5xx) counts as missing, any other
// failure is passed on.
bool remoteFolderExists(FtpClient& client, const std::string& folder) {
    try {
        changeToRemoteFolder(client, folder);
    } catch (const FtpError& e) {
        if (e.replyCode() >= 500) return false;
        throw;
    }
    return true;
}

}  // namespace

void ensureRemoteFolder(ProjectWorkspace& ws, FtpClient& client, const std::string& folder) {
    const std::vector<std::string> steps = folderSteps(folder);
    if (!steps.empty() && !remoteFolderExists(client, steps.back())) {
        // Parents first; below the first missing one, none can exist.
        bool creating = false;
        for (const auto& step : steps) {
            if (!creating && remoteFolderExists(client, step)) continue;
            creating = true;
            client.changeToLoginDir();
            ws.log.append("Creating remote folder " + printable(step));
            client.makeDir(step);
        }
    }
    client.changeToLoginDir();
}

// ---- the send ----------------------------------------------------------------------------------

std::string withoutStoredPassword(std::string_view projectFile) {
    IniFile ini = IniFile::parse(projectFile);
    const std::optional<std::string> stored = ini.read(kProjectSection, kStoredPasswordKey);
    if (!stored || *stored == kNoStoredPassword) return std::string(projectFile);
    ini.eraseKey(kProjectSection, kStoredPasswordKey);
    ini.write(kProjectSection, kStoredPasswordKey, kNoStoredPassword);
    return ini.serialize();
}

TransferType confFileTransferType(std::string_view path) noexcept {
    const std::string_view name = baseName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return TransferType::Ascii;
    const std::string_view ext = name.substr(dot);
    return iequals(ext, ".JPEG") || iequals(ext, ".JPG") || iequals(ext, ".GIF") ? TransferType::Image
                                                                                 : TransferType::Ascii;
}

namespace {

// A page the site no longer has: a server that never had it, or lost it, is no reason to stop.
void deleteRemoteCopy(ProjectWorkspace& ws, FtpClient& client, const std::string& remote, std::string_view shownName) {
    ws.log.append("Deleting " + std::string(shownName));
    try {
        client.deleteFile(remote);
        ws.log.append("Delete OK");
    } catch (const FtpError& e) {
        if (e.replyCode() != 550) throw;
        ws.log.append("Skipping " + std::string(shownName) + ": not on the server");
    }
}

// Steps 4 and 5, after the uploads: every name listed in the folder but those just sent is
// deleted, in listing order, so that the folder is never without what it is to hold.
void deleteRemoteFolderContent(ProjectWorkspace& ws, FtpClient& client, SendManifest& manifest,
                               const std::string& folder, const std::set<std::string>& keep) {
    changeToRemoteFolder(client, folder);
    for (const auto& name : client.listNames()) {
        if (keep.count(name) != 0) continue;
        // A listed path could reach outside the folder.
        if (!isPlainName(name)) {
            logSkippedName(ws, name);
            continue;
        }
        client.deleteFile(name);
        manifest.deleted(folder + name);
    }
    client.changeToLoginDir();
}

// Whether two paths name the same file.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(toFsPath(a), toFsPath(b), ec);
}

}  // namespace

bool isPostPageName(std::string_view name) noexcept {
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    return digits >= 6 && digits < name.size() && name[digits] == '-';
}

namespace {

// What one upload of the send stands for, so that a failed send keeps exactly what did not go.
struct SentFile {
    enum class Kind { Queue, Archive, Conf, Image } kind;
    std::string shownName;
    std::vector<std::size_t> queueEntries;  // Queue: the entries of lstFILESFTP it serves
    bool mirrored = false;                  // kept in the manifest as a copy of a site file
    bool arrived = false;
};

std::string sizeText(std::uint64_t bytes) {
    if (bytes < 10 * 1024) return std::to_string(bytes) + " bytes";
    if (bytes < 10 * 1024 * 1024) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

}  // namespace

void sendToFtp(ProjectWorkspace& ws, FtpClient& client, const FtpProgressFn& progress,
               std::chrono::milliseconds timeout) {
    ws.requireProject();
    const auto report = [&progress](int percent) { reportProgress(progress, percent); };
    report(0);
    const ProjectSettings& s = ws.settings;
    UploadList& up = ws.uploads;
    if (s.pathCONF.empty()) throw UserError("The local CONF folder is not set.");
    // As the window, whose send button needs a password (or an SSH key).
    if (!hasFtpLogin(s)) throw UserError(std::string(kSetupFtpMessage));
    const int connections = ftpConnectionsOf(s);

    // The project file travels with the conf files; a copy left by a failed send is kept. The
    // copy never holds the stored password form, which the local file keeps.
    const std::string original = ws.projectFile(ws.project.name);
    const std::string projectCopy = addBackslash(s.pathCONF) + ws.project.name + ".pmp";
    if (!fileExists(projectCopy)) writeFile(projectCopy, withoutStoredPassword(readFile(original)));
    if (std::none_of(up.lstOTHERFILES.begin(), up.lstOTHERFILES.end(),
                     [&](const std::string& p) { return iequals(p, projectCopy); })) {
        up.lstOTHERFILES.push_back(projectCopy);
    }

    const std::vector<std::string> queue = up.lstFILESFTP.toVector();
    const std::string archive = dataArchivePath(ws);
    std::vector<UploadJob> jobs;
    std::vector<SentFile> sent;
    std::vector<bool> queueDone(queue.size(), false);
    // The remote folders to make ready, in the order they are first needed.
    std::vector<std::string> folders;
    const auto add = [&](UploadJob job, SentFile file, const std::string& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        // A second file for the same remote path replaces the first: the later one wins.
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].remotePath != job.remotePath) continue;
            file.queueEntries.insert(file.queueEntries.end(), sent[i].queueEntries.begin(), sent[i].queueEntries.end());
            jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
            sent.erase(sent.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        jobs.push_back(std::move(job));
        sent.push_back(std::move(file));
    };

    // What pages link to goes first (the data archive, the conf files with the stylesheets, the
    // pictures), then the post pages, then the pages that list them (the main page, archives,
    // lists, feeds). Remote deletions come last.
    if (up.chkALLFILES && fileExists(archive)) {
        add(UploadJob{archive, {}, s.rDATAPATH + "data.zip", TransferType::Image, 0},
            SentFile{SentFile::Kind::Archive, "data.zip", {}}, s.rDATAPATH);
    }
    for (const auto& conf : up.lstOTHERFILES) {
        const std::string name(baseName(conf));
        UploadJob job{conf, {}, s.rCONFPATH + name, confFileTransferType(conf), 0};
        // A project file goes out without its stored password; every other conf file as it is.
        if (iendsWith(conf, ".pmp")) {
            job.bytes = withoutStoredPassword(readFile(conf));
            job.localPath.clear();
        }
        add(std::move(job), SentFile{SentFile::Kind::Conf, name, {}}, s.rCONFPATH);
    }
    const std::string imageFolder = addBackslash(s.pathIMG);
    for (const auto& image : up.lstIMAGES) {
        add(UploadJob{imageFolder + image, {}, s.rIMGPATH + image, TransferType::Image, 0},
            SentFile{SentFile::Kind::Image, image, {}, true}, s.rIMGPATH);
    }
    // The queue goes in ASCII. A page keeps its place below the main folder, so that the links
    // between the pages hold on the server.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::string name(baseName(queue[i]));
        // The feeds and the text export are queued even by a run without their templates; a file
        // that was never written is passed over instead of stopping every send.
        if (!fileExists(queue[i])) {
            ws.log.append("Skipping " + name + ": not generated");
            queueDone[i] = true;
            continue;
        }
        const std::string remote = queuedRemotePath(s, queue[i]);
        add(UploadJob{queue[i], {}, remote, TransferType::Ascii, isPostPageName(name) ? 1 : 2},
            SentFile{SentFile::Kind::Queue, name, {i}, pathBelow(s.pathMAIN, queue[i]).has_value()},
            remoteFolderOf(remote));
    }

    // A folder to be emptied that is missing is created, empty.
    for (const auto& [flag, folder] :
         {std::pair{up.chkDELDATAREMOTE, &s.rDATAPATH}, std::pair{up.chkDELCONFREMOTE, &s.rCONFPATH}}) {
        if (flag && std::find(folders.begin(), folders.end(), *folder) == folders.end()) folders.push_back(*folder);
    }

    // The send's entries in the server's manifest, once connected.
    SendManifest* entered = nullptr;
    UploadEvents events;
    events.started = [&](std::size_t job) { ws.log.append("Starting transfer of " + sent[job].shownName); };
    events.arrived = [&](std::size_t job) {
        SentFile& file = sent[job];
        file.arrived = true;
        for (const std::size_t entry : file.queueEntries) queueDone[entry] = true;
        if (entered != nullptr) {
            const UploadJob& sentJob = jobs[job];
            if (sentJob.localPath.empty()) {
                entered->uploadedBytes(sentJob.remotePath, sentJob.bytes, file.mirrored);
            } else {
                entered->uploadedFile(sentJob.remotePath, sentJob.localPath, file.mirrored);
            }
        }
        if (file.kind == SentFile::Kind::Archive) deleteFile(archive);
        ws.log.append(connections == 1 ? std::string("Transfer OK") : "Transfer OK: " + file.shownName);
    };
    events.note = [&](const std::string& line) { ws.log.append(line); };
    auto lastLine = std::chrono::steady_clock::now();
    events.progress = [&](const UploadProgress& p) {
        const std::uint64_t percent = p.bytesTotal > 0   ? p.bytesDone * 100 / p.bytesTotal
                                      : p.filesTotal > 0 ? p.filesDone * 100 / p.filesTotal
                                                         : 100;
        report(static_cast<int>(percent));
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLine < std::chrono::seconds(2) || p.filesDone == p.filesTotal) return;
        lastLine = now;
        ws.log.append("Sent " + std::to_string(p.filesDone) + " of " + std::to_string(p.filesTotal) + " files, " +
                      sizeText(p.bytesDone) + " of " + sizeText(p.bytesTotal));
    };

    try {
        runFtpCommand(ws, client, [&] {
            connectFromSettings(ws, client, timeout);
            SendManifest manifest(ws, client);
            manifest.load();
            entered = &manifest;
            // What arrived before a failure or a stop is entered in the manifest all the same.
            try {
                // Each remote folder is made ready (created when missing) before the uploads.
                for (const auto& folder : folders) ensureRemoteFolder(ws, client, folder);
                client.runUploads(jobs, connections, events);

                // Emptied folders keep only what this send put there.
                for (const auto& [flag, folder] :
                     {std::pair{up.chkDELDATAREMOTE, &s.rDATAPATH}, std::pair{up.chkDELCONFREMOTE, &s.rCONFPATH}}) {
                    if (!flag) continue;
                    std::set<std::string> keep;
                    for (const auto& job : jobs) {
                        if (remoteFolderOf(job.remotePath) == *folder)
                            keep.insert(std::string(baseName(job.remotePath)));
                    }
                    deleteRemoteFolderContent(ws, client, manifest, *folder, keep);
                }
                // After the uploads: pages deleted here go from where the queue sends pages.
                for (const std::string& page : up.lstDELETEFTP) {
                    const std::string remote = queuedRemotePath(s, page);
                    deleteRemoteCopy(ws, client, remote, baseName(page));
                    manifest.deleted(remote);
                }
                manifest.save();
            } catch (...) {
                manifest.saveAfterFailure();
                throw;
            }
            client.disconnect();
        });
    } catch (...) {
        // What arrived is off its list; everything else stays, with the change keys, for the
        // next send.
        std::vector<std::string> left;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            if (!queueDone[i]) left.push_back(queue[i]);
        }
        if (left.size() != queue.size()) {
            up.lstFILESFTP.clear();
            for (auto& path : left) up.lstFILESFTP.pushBack(std::move(path));
        }
        if (std::any_of(sent.begin(), sent.end(),
                        [](const SentFile& f) { return f.kind == SentFile::Kind::Archive && f.arrived; })) {
            up.lstDATAFTP.clear();
        }
        throw;
    }

    up.lstFILESFTP.clear();
    up.lstDATAFTP.clear();
    ws.settings.lstCHANGED.clear();
    if (!up.lstDELETEFTP.empty()) {
        up.lstDELETEFTP.clear();
        writeRemoteDeletions(ws);
    }
    // A conf folder set to the folder of the project files holds the project file itself.
    if (!sameFile(projectCopy, original)) deleteFile(projectCopy);
    std::erase_if(up.lstOTHERFILES, [&](const std::string& p) { return iequals(p, projectCopy); });
}

}  // namespace pm
