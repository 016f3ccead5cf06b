#include "publish/sync.h"

#include "publish/dataarchive.h"
#include "publish/manifest.h"
#include "publish/send.h"
#include "publish/sitefiles.h"
#include "publish/uploadops.h"

#include "project/projectworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace pm {

// ---- plans ----------------------------------------------------------------------------------------

std::uint64_t TransferPlan::uploadBytes() const noexcept {
    std::uint64_t total = 0;
    for (const auto& u : uploads) total += u.size;
    return total;
}

namespace {

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string planTotals(const TransferPlan& plan) {
    std::string text = "Uploads: " + std::to_string(plan.uploads.size()) + " (" + std::to_string(plan.uploadBytes()) +
                       " bytes), deletions: " + std::to_string(plan.deletions.size());
    if (plan.unchanged > 0) text += ", unchanged: " + std::to_string(plan.unchanged);
    return text + ".";
}

std::vector<std::string> planLines(const TransferPlan& plan) {
    std::vector<std::string> lines;
    lines.reserve(plan.uploads.size() + plan.deletions.size() + 1);
    for (const auto& u : plan.uploads) {
        lines.push_back("upload " + u.reason + " " + std::to_string(u.size) + " " + printable(u.remote));
    }
    for (const auto& d : plan.deletions) lines.push_back("delete " + d.reason + " " + printable(d.remote));
    lines.push_back(planTotals(plan));
    return lines;
}

TooManyDeletions::TooManyDeletions(std::size_t count, int limit)
    : Error("The sync would delete " + std::to_string(count) + " remote files, more than the limit of " +
            std::to_string(limit) + ": nothing was uploaded or deleted."),
      count_(count),
      limit_(limit) {}

std::string tooManyDeletionsQuestion(std::size_t count, int limit) {
    return "The sync would delete " + std::to_string(count) +
           " remote files that the local site no longer has, more than the limit of " + std::to_string(limit) +
           ".\r\nDelete them?";
}

namespace {

constexpr std::string_view kUnknownDigest = "0000000000000000000000000000000000000000000000000000000000000000";

// A remote path as the log shows it: below the remote main folder relative to it.
std::string shownPath(const ProjectSettings& s, const std::string& remote) {
    if (!s.rPATHMAIN.empty() && remote.size() > s.rPATHMAIN.size() && remote.starts_with(s.rPATHMAIN)) {
        return printable(remote.substr(s.rPATHMAIN.size()));
    }
    return printable(remote);
}

LocalDigest digestOf(const SiteFile& file) {
    if (file.bytes) return LocalDigest{file.bytes->size(), sha256Hex(*file.bytes)};
    return localDigest(file.local);
}

std::uint64_t sizeOf(const SiteFile& file) {
    if (file.bytes) return file.bytes->size();
    const auto stamp = fileStamp(file.local);
    if (!stamp) throw FileError("Cannot open file \"" + file.local + "\". No such file");
    return stamp->size;
}

// The size a text file has on a server that stores it with LF line ends, as an ASCII transfer
// lets it.
std::uint64_t sizeWithLfLineEnds(const SiteFile& file) {
    const std::string bytes = file.bytes ? *file.bytes : readFile(file.local);
    std::uint64_t crlf = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++crlf;
    return bytes.size() - crlf;
}

bool isPage(const ProjectSettings& s, std::string_view remote) {
    const std::string_view name = baseName(remote);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string ext = lowerAscii(name.substr(dot + 1));
    return ext == "html" || ext == "htm" || ext == "shtml" || ext == "xhtml" || ext == "php" || ext == "xml" ||
           ext == "rss" || ext == "rdf" || ext == "atom" || ext == lowerAscii(s.edtEXTENSION);
}

// Linked-to files first, then the pages of the sub-folders (posts, months, categories), then the
// pages of the main folder, and the main page and the feeds last: a live page never links to a
// page the server does not have yet.
int uploadRank(const ProjectSettings& s, const SiteFile& file) {
    if (!file.mirrored || !isPage(s, file.remote)) return 0;
    if (remoteFolderOf(file.remote) != remoteFolderOf(s.rPATHMAIN + "x")) return 1;
    const std::string_view name = baseName(file.remote);
    if (name == s.edtMAINHTML || name == s.edtRSSFILE || name == "full_" + s.edtRSSFILE || name == "atom.xml" ||
        name == s.edtTXTFILE) {
        return 3;
    }
    return 2;
}

// What the server has of the files a sync compares, when it keeps no manifest: the names of
// each remote folder and the size of each file asked for.
class ServerListing final {
public:
    // ftp: the server takes FTP commands (MLST, then SIZE); over SFTP the file's stat tells.
    ServerListing(FtpClient& client, bool ftp) : client_(client), ftp_(ftp), mlst_(ftp), size_(ftp) {}

    // The size of the remote file, nothing when the folder does not list it or its size cannot be
    // asked for.
    std::optional<std::uint64_t> size(const std::string& remote) {
        const std::string folder = remoteFolderOf(remote);
        const std::string name(remote.substr(folder.size()));
        const std::unordered_set<std::string>& names = namesIn(folder);
        if (names.count(name) == 0 || (ftp_ && !size_)) return std::nullopt;
        enter(folder);
        if (!ftp_) return client_.fileSize(name);
        // MLST tells the size in any transfer type; SIZE, for servers without it, is refused by
        // many in ASCII mode, which the listings leave.
        if (mlst_) {
            try {
                return sizeFact(client_.command("MLST " + name));
            } catch (const FtpError& e) {
                if (e.replyCode() < 500) throw;
                if (e.replyCode() == 550) return std::nullopt;
                mlst_ = false;  // not understood here
            }
        }
        try {
            return decimal(trim(std::string_view(client_.command("SIZE " + name)).substr(3)));
        } catch (const FtpError& e) {
            if (e.replyCode() < 500) throw;
            if (e.replyCode() != 550) size_ = false;  // not understood either
            return std::nullopt;
        }
    }
    bool listed(const std::string& remote) {
        const std::string folder = remoteFolderOf(remote);
        return namesIn(folder).count(remote.substr(folder.size())) > 0;
    }
    void leave() { client_.changeToLoginDir(); }

private:
    static std::optional<std::uint64_t> decimal(std::string_view digits) {
        if (digits.empty() || digits.size() > 19) return std::nullopt;
        std::uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    }

    // The size fact of an MLST reply: its facts line starts with a blank, the facts ("type=file;
    // size=123;") run to the next blank, the path follows.
    static std::optional<std::uint64_t> sizeFact(const std::string& reply) {
        for (const auto& line : splitLines(reply)) {
            if (line.empty() || line.front() != ' ') continue;
            std::string_view facts = std::string_view(line).substr(1);
            facts = facts.substr(0, facts.find(' '));
            while (!facts.empty()) {
                const std::size_t semicolon = facts.find(';');
                const std::string_view fact = facts.substr(0, semicolon);
                if (istartsWith(fact, "size=")) return decimal(fact.substr(5));
                if (semicolon == std::string_view::npos) break;
                facts.remove_prefix(semicolon + 1);
            }
        }
        return std::nullopt;
    }

    void enter(const std::string& folder) {
        if (current_ && *current_ == folder) return;
        current_.reset();
        if (folder.empty()) {
            client_.changeToLoginDir();
        } else {
            changeToRemoteFolder(client_, folder);
        }
        current_ = folder;
    }

    const std::unordered_set<std::string>& namesIn(const std::string& folder) {
        const auto it = names_.find(folder);
        if (it != names_.end()) return it->second;
        std::unordered_set<std::string> names;
        try {
            enter(folder);
            client_.listNames([&names](const std::string& n) { names.emplace(baseName(n)); });
        } catch (const FtpError& e) {
            // A folder the server does not have holds nothing.
            if (e.replyCode() < 500) throw;
            current_.reset();
        }
        return names_.emplace(folder, std::move(names)).first->second;
    }

    FtpClient& client_;
    std::unordered_map<std::string, std::unordered_set<std::string>> names_;
    std::optional<std::string> current_;
    bool ftp_;
    bool mlst_;
    bool size_;
};

class Synchroniser final {
public:
    Synchroniser(ProjectWorkspace& ws, FtpClient& client, const SyncOptions& options, const FtpProgressFn& progress)
        : ws_(ws), s_(ws.settings), client_(client), options_(options), progress_(progress) {}

    TransferPlan run() {
        ws_.requireProject();
        if (!hasFtpLogin(s_)) throw UserError(std::string(kSetupFtpMessage));
        report(0);
        ws_.log.append(options_.dryRun ? "Synchronising site (dry run)..." : "Synchronising site...");
        inventory_ = siteInventory(ws_);

        runFtpCommand(ws_, client_, [&] {
            connectFromSettings(ws_, client_, options_.timeout);
            readManifest();
            compare();
            planDeletions();
            planProjectFile();
            if (options_.dryRun) {
                client_.disconnect();
                return;
            }
            try {
                execute();
            } catch (...) {
                saveAfterFailure();
                throw;
            }
            client_.disconnect();
        });

        if (options_.dryRun) {
            for (const auto& line : planLines(plan_)) ws_.log.append(line);
            return std::move(plan_);
        }
        afterSuccess();
        report(100);
        ws_.log.append("Synchronised: " + planTotals(plan_));
        return std::move(plan_);
    }

private:
    void report(int percent) const { reportProgress(progress_, percent); }

    // ---- what the server holds ----------------------------------------------------------------

    void readManifest() {
        RemoteManifest remote = readRemoteManifest(ws_, client_);
        manifestState_ = remote.state;
        switch (remote.state) {
            case RemoteManifest::State::Found:
                manifest_ = std::move(remote.manifest);
                ws_.log.append("Manifest read: " + counted(manifest_.size(), "file", "files"));
                break;
            case RemoteManifest::State::Missing:
                plan_.note = "The server has no manifest";
                break;
            case RemoteManifest::State::Unreadable:
                plan_.note = "The manifest on the server cannot be read (" + remote.problem + ")";
                break;
        }
        if (remote.state != RemoteManifest::State::Found) {
            // Never taken for an empty server.
            plan_.note += options_.full ? ": every file is uploaded." : ": compared with the sizes the server lists.";
            ws_.log.append(plan_.note);
        }
        // From here on the manifest is the one to write back: a missing or unreadable one is
        // replaced by what this sync finds and sends.
        if (remote.state != RemoteManifest::State::Found) manifestDirty_ = true;
    }

    // ---- what differs -------------------------------------------------------------------------

    void compare() {
        const bool byManifest = manifestState_ == RemoteManifest::State::Found;
        std::optional<ServerListing> listing;
        if (!byManifest && !options_.full) listing.emplace(client_, ftpProtocolOf(s_) != FtpProtocol::Sftp);

        for (const SiteFile& file : inventory_.files) {
            std::string reason;
            std::optional<LocalDigest> digest;
            if (options_.full) {
                reason = "full";
            } else if (byManifest) {
                const ManifestEntry* entry = manifest_.find(file.remote);
                if (entry == nullptr) {
                    reason = "new";
                } else if (entry->size != sizeOf(file)) {
                    reason = "changed";
                } else {
                    digest = digestOf(file);
                    if (digest->sha256 != entry->sha256) reason = "changed";
                }
            } else {
                const std::optional<std::uint64_t> remoteSize = listing->size(file.remote);
                if (!remoteSize && !listing->listed(file.remote)) {
                    reason = "new";
                } else {
                    digest = digestOf(file);
                    const bool same =
                        remoteSize && (*remoteSize == digest->size ||
                                       (file.type == TransferType::Ascii && *remoteSize == sizeWithLfLineEnds(file)));
                    if (same) {
                        // Vouched for by its size: it enters the manifest as it is here.
                        manifest_.set(file.remote, ManifestEntry{digest->size, digest->sha256, file.mirrored});
                    } else {
                        reason = "changed";
                    }
                }
            }
            if (reason.empty()) {
                ++plan_.unchanged;
                continue;
            }
            if (file.projectFile) {
                projectReason_ = reason;
                project_ = &file;
                continue;
            }
            plan_.uploads.push_back(PlannedUpload{file.local, file.remote, reason, sizeOf(file)});
            pending_.push_back(&file);
            if (digest) digests_.emplace(&file, *digest);
        }
        if (listing) listing->leave();

        // Linked-to files first, the main page last.
        std::stable_sort(pending_.begin(), pending_.end(),
                         [&](const SiteFile* a, const SiteFile* b) { return uploadRank(s_, *a) < uploadRank(s_, *b); });
        std::unordered_map<std::string, std::size_t> order;
        for (std::size_t i = 0; i < pending_.size(); ++i) order.emplace(pending_[i]->remote, i);
        std::stable_sort(
            plan_.uploads.begin(), plan_.uploads.end(),
            [&](const PlannedUpload& a, const PlannedUpload& b) { return order.at(a.remote) < order.at(b.remote); });
    }

    void planDeletions() {
        std::unordered_set<std::string> local;
        for (const SiteFile& f : inventory_.files) local.insert(f.remote);
        std::set<std::string> planned;

        // Pages the site check deleted, unless the site has made them again since.
        for (const std::string& page : ws_.uploads.lstDELETEFTP) {
            const std::string remote = queuedRemotePath(s_, page);
            if (local.count(remote) == 0 && planned.insert(remote).second) {
                plan_.deletions.push_back(PlannedDeletion{remote, "deleted"});
            }
        }
        if (!options_.deleteRemote) return;
        std::size_t gone = 0;
        for (const auto& [remote, entry] : manifest_.entries()) {
            if (!entry.mirrored || local.count(remote) > 0 || planned.count(remote) > 0) continue;
            const bool belowRoot = std::any_of(
                inventory_.mirroredRoots.begin(), inventory_.mirroredRoots.end(),
                [&](const std::string& root) { return remote.size() > root.size() && remote.starts_with(root); });
            if (!belowRoot) continue;
            plan_.deletions.push_back(PlannedDeletion{remote, "gone"});
            ++gone;
        }
        if (gone <= static_cast<std::size_t>(std::max(options_.maxDeletes, 0))) return;
        if (options_.dryRun) {
            plan_.overDeleteLimit = true;
            return;
        }
        if (!options_.askBeforeDeletes || ws_.ui().ask(tooManyDeletionsQuestion(gone, options_.maxDeletes),
                                                       Buttons::YesNo, Tone::Warning) != Answer::Yes) {
            ws_.log.append("Synchronisation stopped before deleting " + std::to_string(gone) + " remote files");
            throw TooManyDeletions(gone, options_.maxDeletes);
        }
    }

    // ---- doing it -----------------------------------------------------------------------------

    // The project file goes with every sync that changes anything, as with every send; alone it
    // goes only when the manifest lists none (it changes with every save of the settings).
    void planProjectFile() {
        if (project_ == nullptr) return;
        if (projectReason_ != "changed" || manifestState_ != RemoteManifest::State::Found || !plan_.uploads.empty() ||
            !plan_.deletions.empty()) {
            plan_.uploads.push_back(
                PlannedUpload{project_->local, project_->remote, projectReason_, sizeOf(*project_)});
            pending_.push_back(project_);
        } else {
            ++plan_.unchanged;
        }
    }

    void execute() {
        // Until a file has arrived the manifest vouches for no copy of it on the server: one cut
        // off midway must go again even if the local file should return to what it was. A file
        // the server had keeps its entry, without a digest: its old copy stays until the new one
        // is renamed over it. A new file enters only once it has arrived, so that the manifest
        // never lists a file the server does not have.
        for (const SiteFile* file : pending_) {
            const ManifestEntry* old = manifest_.find(file->remote);
            if (old == nullptr) continue;
            manifest_.set(file->remote, ManifestEntry{old->size, std::string(kUnknownDigest), file->mirrored});
        }
        lastCheckpoint_ = std::chrono::steady_clock::now();

        const std::size_t total = pending_.size() + plan_.deletions.size();
        std::size_t done = 0;
        std::set<std::string> readyFolders;
        for (const SiteFile* file : pending_) {
            const std::string folder = remoteFolderOf(file->remote);
            if (readyFolders.insert(folder).second && !folder.empty()) ensureRemoteFolder(ws_, client_, folder);
        }
        // Over the project's connections, as a send goes, each file under a temporary name and
        // renamed into place so that no reader meets half a page, with the send's retries. The
        // files go in batches: the manifest is written between two, on this client's connection,
        // which a batch uses.
        const int connections = ftpConnectionsOf(s_);
        const std::size_t batchSize =
            std::max<std::size_t>(1, std::min<std::size_t>(options_.checkpointFiles, 16 * connections));
        for (std::size_t first = 0; first < pending_.size(); first += batchSize) {
            const std::size_t end = std::min(pending_.size(), first + batchSize);
            std::vector<UploadJob> jobs;
            jobs.reserve(end - first);
            for (std::size_t i = first; i < end; ++i) {
                const SiteFile& file = *pending_[i];
                UploadJob job;
                job.remotePath = file.remote;
                job.type = file.type;
                job.stage = uploadRank(s_, file);
                if (file.bytes) {
                    job.bytes = *file.bytes;
                } else {
                    job.localPath = file.local;
                }
                jobs.push_back(std::move(job));
            }
            UploadEvents events;
            events.note = [this](const std::string& line) { ws_.log.append(line); };
            events.started = [&](std::size_t job) {
                ws_.log.append("Starting transfer of " + shownPath(s_, pending_[first + job]->remote));
            };
            events.arrived = [&](std::size_t job) {
                const SiteFile& file = *pending_[first + job];
                ws_.log.append(connections == 1 ? std::string("Transfer OK")
                                                : "Transfer OK: " + shownPath(s_, file.remote));
                const auto known = digests_.find(&file);
                const LocalDigest digest = known != digests_.end() ? known->second : digestOf(file);
                manifest_.set(file.remote, ManifestEntry{digest.size, digest.sha256, file.mirrored});
                manifestDirty_ = true;
                ++sinceCheckpoint_;
                report(percentOf(++done, total));
            };
            client_.runUploads(jobs, connections, events);
            if (checkpointDue()) saveManifest();
        }
        for (const PlannedDeletion& deletion : plan_.deletions) {
            const std::string shown = shownPath(s_, deletion.remote);
            ws_.log.append("Deleting " + shown);
            try {
                client_.deleteFile(deletion.remote);
                ws_.log.append("Delete OK");
            } catch (const FtpError& e) {
                if (e.replyCode() != 550) throw;
                ws_.log.append("Skipping " + shown + ": not on the server");
            }
            manifest_.erase(deletion.remote);
            arrived();
            report(percentOf(++done, total));
        }
        if (manifestDirty_) saveManifest();
    }

    // A file arrived or a deletion was made: the manifest is written back when enough has
    // happened since the last time.
    void arrived() {
        manifestDirty_ = true;
        ++sinceCheckpoint_;
        if (checkpointDue()) saveManifest();
    }

    bool checkpointDue() const {
        return sinceCheckpoint_ >= options_.checkpointFiles ||
               std::chrono::steady_clock::now() - lastCheckpoint_ >= options_.checkpointInterval;
    }

    void saveManifest() {
        writeRemoteManifest(ws_, client_, manifest_);
        manifestDirty_ = false;
        sinceCheckpoint_ = 0;
        lastCheckpoint_ = std::chrono::steady_clock::now();
    }

    // What arrived before a failure or a stop is entered in the manifest, so that the next sync
    // does not send it again; a write that cannot be done in a short time is given up.
    void saveAfterFailure() noexcept {
        if (sinceCheckpoint_ == 0) return;
        if (saveRemoteManifestAfterFailure(ws_, client_, manifest_)) sinceCheckpoint_ = 0;
    }

    // As after a send: what waited for the server is there now.
    void afterSuccess() {
        UploadList& up = ws_.uploads;
        up.lstFILESFTP.clear();
        up.lstDATAFTP.clear();
        ws_.settings.lstCHANGED.clear();
        if (!up.lstDELETEFTP.empty()) {
            up.lstDELETEFTP.clear();
            writeRemoteDeletions(ws_);
        }
        const std::string archive = dataArchivePath(ws_);
        for (const SiteFile& f : inventory_.files) {
            if (f.local == archive) deleteFile(archive);
        }
    }

    ProjectWorkspace& ws_;
    const ProjectSettings& s_;
    FtpClient& client_;
    const SyncOptions& options_;
    const FtpProgressFn& progress_;

    SiteInventory inventory_;
    RemoteManifest::State manifestState_ = RemoteManifest::State::Missing;
    Manifest manifest_;
    bool manifestDirty_ = false;
    TransferPlan plan_;
    std::vector<const SiteFile*> pending_;
    // The digests the comparison already made of files it found changed, so none is read twice.
    std::unordered_map<const SiteFile*, LocalDigest> digests_;
    const SiteFile* project_ = nullptr;
    std::string projectReason_;
    std::size_t sinceCheckpoint_ = 0;
    std::chrono::steady_clock::time_point lastCheckpoint_{};
};

}  // namespace

TransferPlan synchroniseSite(ProjectWorkspace& ws, FtpClient& client, const SyncOptions& options,
                             const FtpProgressFn& progress) {
    return Synchroniser(ws, client, options, progress).run();
}

// ---- the send's dry run ---------------------------------------------------------------------------

TransferPlan planSend(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout) {
    ws.requireProject();
    const ProjectSettings& s = ws.settings;
    const UploadList& up = ws.uploads;
    if (s.pathCONF.empty()) throw UserError("The local CONF folder is not set.");
    TransferPlan plan;
    const auto upload = [&plan](const std::string& local, const std::string& remote, std::uint64_t size) {
        plan.uploads.push_back(PlannedUpload{local, remote, "queued", size});
    };
    const auto sizeOfFile = [](const std::string& path) {
        const auto stamp = fileStamp(path);
        if (!stamp) throw FileError("Cannot open file \"" + path + "\". No such file");
        return stamp->size;
    };

    // The folders the send empties are listed, as the send lists them.
    if (up.chkDELDATAREMOTE || up.chkDELCONFREMOTE) {
        if (!hasFtpLogin(s)) throw UserError(std::string(kSetupFtpMessage));
        runFtpCommand(ws, client, [&] {
            connectFromSettings(ws, client, timeout);
            for (const auto& [flag, folder, reason] : {std::tuple{up.chkDELDATAREMOTE, &s.rDATAPATH, "emptying"},
                                                       std::tuple{up.chkDELCONFREMOTE, &s.rCONFPATH, "emptying"}}) {
                if (!flag) continue;
                try {
                    changeToRemoteFolder(client, *folder);
                } catch (const FtpError& e) {
                    if (e.replyCode() < 500) throw;
                    continue;  // the send creates it, empty
                }
                for (const auto& name : client.listNames()) {
                    if (isPlainName(name)) plan.deletions.push_back(PlannedDeletion{*folder + name, reason});
                }
            }
            client.disconnect();
        });
    }

    for (const auto& queued : up.lstFILESFTP) {
        if (!fileExists(queued)) continue;  // not generated: the send passes it over
        upload(queued, queuedRemotePath(s, queued), sizeOfFile(queued));
    }
    const std::string archive = dataArchivePath(ws);
    if (up.chkALLFILES && fileExists(archive)) upload(archive, s.rDATAPATH + "data.zip", sizeOfFile(archive));
    std::vector<std::string> confFiles = up.lstOTHERFILES;
    const std::string projectCopy = addBackslash(s.pathCONF) + ws.project.name + ".pmp";
    if (std::none_of(confFiles.begin(), confFiles.end(),
                     [&](const std::string& p) { return iequals(p, projectCopy); })) {
        confFiles.push_back(projectCopy);
    }
    for (const auto& conf : confFiles) {
        const std::string remote = s.rCONFPATH + std::string(baseName(conf));
        if (!iendsWith(conf, ".pmp")) {
            upload(conf, remote, sizeOfFile(conf));
            continue;
        }
        // The copy the send would make of the project file, when none is left from a failed one.
        const std::string source =
            iequals(conf, projectCopy) && !fileExists(conf) ? ws.projectFile(ws.project.name) : conf;
        upload(conf, remote, withoutStoredPassword(readFile(source)).size());
    }
    const std::string imageFolder = addBackslash(s.pathIMG);
    for (const auto& image : up.lstIMAGES) {
        upload(imageFolder + image, s.rIMGPATH + image, sizeOfFile(imageFolder + image));
    }
    for (const auto& page : up.lstDELETEFTP)
        plan.deletions.push_back(PlannedDeletion{queuedRemotePath(s, page), "deleted"});
    for (const auto& line : planLines(plan)) ws.log.append(line);
    return plan;
}

}  // namespace pm
