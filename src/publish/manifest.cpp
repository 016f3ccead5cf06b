/*
 * Keeps a list, stored on the server, of what was uploaded, with a size and SHA-256 for each
 * remote path. Manifest turns that list into text and back, and the remote functions download it
 * or upload it under a temporary name and rename it into place. SendManifest ties this to a send:
 * load() comes first and decides whether the list takes part, the upload and delete calls then
 * change only the copy in memory, and save() or saveAfterFailure() writes that copy back if it
 * changed. A deadline bounds the failure path: a watcher thread aborts the client.
 */
#include "publish/manifest.h"

#include "publish/send.h"

#include "project/projectworkspace.h"

#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <thread>
#include <unistd.h>

namespace pm {

// ---- digests ------------------------------------------------------------------------------------

namespace {

std::string inDoubleQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext newSha256() {
    DigestContext ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        throw Error("Cannot start a SHA-256 digest (OpenSSL)");
    }
    return ctx;
}

void update(EVP_MD_CTX* ctx, const void* data, std::size_t size) {
    if (EVP_DigestUpdate(ctx, data, size) != 1) throw Error("SHA-256 digest failed (OpenSSL)");
}

// Each byte gives two digits, high half first: 0xAF becomes "af", and 32 bytes become 64 digits.
// They have to be lower case, because isHexDigest refuses upper case when the manifest is read
// back. A finished context takes no more data.
std::string finish(EVP_MD_CTX* ctx) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, md.data(), &length) != 1) throw Error("SHA-256 digest failed (OpenSSL)");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[md[i] >> 4]);
        hex.push_back(kHex[md[i] & 0x0F]);
    }
    return hex;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    const DigestContext ctx = newSha256();
    update(ctx.get(), bytes.data(), bytes.size());
    return finish(ctx.get());
}

LocalDigest localDigest(const std::string& path) {
    std::ifstream in(toFsPath(path), std::ios::binary);
    if (!in) throw FileError("Cannot open file " + inDoubleQuotes(path) + ". " + std::strerror(errno));
    const DigestContext ctx = newSha256();
    LocalDigest digest;
    std::string buffer(1 << 20, '\0');
    // The last read usually comes up short and sets the fail bit, yet gcount() still counts its
    // bytes, so they are hashed before the loop tests the stream again. A file of 2.5 MiB takes
    // reads of 1, 1 and 0.5 MiB; an empty one takes a single read of 0 bytes.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        update(ctx.get(), buffer.data(), got);
        digest.size += got;
    }
    if (in.bad()) throw FileError("Cannot read file " + inDoubleQuotes(path) + ". " + std::strerror(errno));
    digest.sha256 = finish(ctx.get());
    return digest;
}

// ---- the manifest -------------------------------------------------------------------------------

namespace {

constexpr std::string_view kHeader = "postmill manifest 1";

bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isHexDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::uint64_t parseSize(std::string_view text, std::size_t line) {
    // Nineteen digits are at most 9999999999999999999, which fits in 64 bits (up to about 1.8e19),
    // so the sum below cannot overflow; a twentieth digit could make it.
    if (text.empty() || text.size() > 19 || !allDigits(text)) {
        throw ManifestError("line " + std::to_string(line) + ": the size \"" + printable(text) + "\" is no number");
    }
    std::uint64_t value = 0;
    for (const char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

}  // namespace

Manifest Manifest::parse(std::string_view bytes, const std::string& remoteMain) {
    Manifest m;
    std::size_t lineNumber = 0;
    bool headerSeen = false;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        // serialize ends every line with a line feed, so a missing one means the text was cut
        // short.
        if (lf == std::string_view::npos) throw ManifestError("it ends in the middle of a line");
        std::string_view line = bytes.substr(0, lf);
        bytes.remove_prefix(lf + 1);
        ++lineNumber;
        if (!headerSeen) {
            if (line != kHeader) throw ManifestError("it is not a manifest of this program");
            headerSeen = true;
            continue;
        }
        // SHA-256, size, flags, path: the path is the rest of the line and may hold blanks.
        const std::size_t a = line.find(' ');
        // With 64 digits, "120", "m" and "arch/x.html", a is 64, b is 68 and c is 70, so the path
        // starts at 71. A blank that is not found leaves npos in the positions after it as well,
        // so one test of c covers all three.
        const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        const std::size_t c = b == std::string_view::npos ? b : line.find(' ', b + 1);
        if (c == std::string_view::npos || c + 1 >= line.size()) {
            throw ManifestError("line " + std::to_string(lineNumber) + " is incomplete");
        }
        const std::string_view sha = line.substr(0, a);
        if (!isHexDigest(sha)) throw ManifestError("line " + std::to_string(lineNumber) + ": no SHA-256");
        ManifestEntry entry;
        entry.sha256 = std::string(sha);
        entry.size = parseSize(line.substr(a + 1, b - a - 1), lineNumber);
        const std::string_view flags = line.substr(b + 1, c - b - 1);
        // Four forms pass: "m", "s", "mo" and "so". The first letter tells whether a sync mirrors
        // the file, and the "o" that the path is not relative.
        if (flags.empty() || (flags[0] != 'm' && flags[0] != 's') || flags.size() > 2 ||
            (flags.size() == 2 && flags[1] != 'o')) {
            throw ManifestError("line " + std::to_string(lineNumber) + ": unknown flags \"" + printable(flags) + "\"");
        }
        entry.mirrored = flags[0] == 'm';
        const std::string_view path = line.substr(c + 1);
        if (!isSafeFtpName(path)) {
            throw ManifestError("line " + std::to_string(lineNumber) + ": a path with a control character");
        }
        // A relative path gets the main folder of this call, so with "/www/" the line's
        // "arch/x.html" is filed under "/www/arch/x.html". If two lines name one path, the later
        // wins.
        m.entries_.insert_or_assign(flags.size() == 2 ? std::string(path) : remoteMain + std::string(path),
                                    std::move(entry));
    }
    if (!headerSeen) throw ManifestError("it is empty");
    return m;
}

std::string Manifest::serialize(const std::string& remoteMain) const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [path, entry] : entries_) {
        // Relative to the remote main folder where it lies below it. With the login folder as the
        // main folder, an absolute path is no relative one.
        const bool below = path.size() > remoteMain.size() && path.compare(0, remoteMain.size(), remoteMain) == 0 &&
                           (!remoteMain.empty() || path.front() != '/');
        out += entry.sha256;
        out += ' ';
        out += std::to_string(entry.size);
        out += ' ';
        out += entry.mirrored ? 'm' : 's';
        // With "/www/" as main folder, "/www/arch/x.html" is written as "arch/x.html", while
        // "/data/data.zip" stays whole and gets the "o" that keeps parse from prefixing it. A path
        // equal to the main folder does not count as below it, since nothing would be left to
        // write.
        if (!below) out += 'o';
        out += ' ';
        out.append(below ? std::string_view(path).substr(remoteMain.size()) : std::string_view(path));
        out += '\n';
    }
    return out;
}

const ManifestEntry* Manifest::find(const std::string& remotePath) const {
    const auto it = entries_.find(remotePath);
    return it == entries_.end() ? nullptr : &it->second;
}

void Manifest::set(const std::string& remotePath, ManifestEntry entry) {
    entries_.insert_or_assign(remotePath, std::move(entry));
}

void Manifest::erase(const std::string& remotePath) { entries_.erase(remotePath); }

// ---- the manifest on the server -----------------------------------------------------------------

namespace {

// Far above any real site's manifest (about 120 bytes a file), far below what would hurt.
constexpr std::uint64_t kManifestLimit = 256ull * 1024 * 1024;

// A file in the system's temporary folder, removed with the object: the download lands there,
// outside every folder of the project.
class TempFile final {
public:
    TempFile() {
        static std::atomic<unsigned> counter{0};
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
        if (ec) dir = "/tmp";
        path_ = fromFsPath(dir / ("postmill-manifest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)));
    }
    ~TempFile() { deleteFile(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

}  // namespace

RemoteManifest readRemoteManifest(ProjectWorkspace& ws, FtpClient& client) {
    RemoteManifest result;
    const std::string& remoteMain = ws.settings.rPATHMAIN;
    const TempFile temp;
    // Image transfer keeps the bytes as they are; a text transfer could change the line ends that
    // parse splits at.
    client.setTransferType(TransferType::Image);
    try {
        client.download(remoteMain + std::string(kManifestName), temp.path());
    } catch (const FtpError& e) {
        // 550: no such file (or no access to it), which is what a server without one answers.
        if (e.replyCode() < 500 || e.replyCode() >= 600) throw;
        // Only codes 500 to 599 come this far. A 425, or a failure without such a code, is thrown
        // on, so that a passing trouble is not taken for a server that has no manifest.
        result.state = RemoteManifest::State::Missing;
        // Some servers drop the connection with the refusal; the work goes on with a new one.
        if (!client.isConnected()) connectFromSettings(ws, client);
        return result;
    }
    std::string bytes;
    try {
        bytes = readFile(temp.path(), kManifestLimit);
        result.manifest = Manifest::parse(bytes, remoteMain);
        result.state = RemoteManifest::State::Found;
    } catch (const Error& e) {
        result.state = RemoteManifest::State::Unreadable;
        result.problem = e.what();
        result.manifest = {};
    }
    return result;
}

void writeRemoteManifest(ProjectWorkspace& ws, FtpClient& client, const Manifest& manifest) {
    const std::string& remoteMain = ws.settings.rPATHMAIN;
    const std::string temp = remoteMain + std::string(kManifestTempName);
    const std::string name = remoteMain + std::string(kManifestName);
    ensureRemoteFolder(ws, client, remoteMain);
    client.setTransferType(TransferType::Image);
    client.uploadBytes(manifest.serialize(remoteMain), temp);
    try {
        client.rename(temp, name);
    } catch (const FtpError& e) {
        // Only a code of 500 or above leads to the delete, and by then the new list is complete on
        // the server under its temporary name. A lower code is thrown on without deleting
        // anything.
        if (e.replyCode() < 500) throw;
        // A server that renames onto no existing file (OpenSSH's SFTP server is one).
        client.deleteFile(name);
        client.rename(temp, name);
    }
}

namespace {

// Aborts the client once a time is up, and again every little while after until it is dismissed:
// a connection made meanwhile starts without the abort of an earlier one.
class AbortWhenDue final {
public:
    AbortWhenDue(FtpClient& client, std::chrono::steady_clock::time_point due)
        : thread_([this, &client, due] {
              std::unique_lock lock(mutex_);
              if (wake_.wait_until(lock, due, [this] { return dismissed_; })) return;
              fired_ = true;
              do {
                  client.abort();
              } while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return dismissed_; }));
          }) {}
    // abort() runs under the mutex and the destructor joins the thread, so no abort can come once
    // the watcher is gone, and the client has to outlive it. Setting the flag under the mutex
    // keeps the thread from missing the wake-up between its test and its wait.
    ~AbortWhenDue() {
        {
            std::lock_guard lock(mutex_);
            dismissed_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    AbortWhenDue(const AbortWhenDue&) = delete;
    AbortWhenDue& operator=(const AbortWhenDue&) = delete;

    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dismissed_ = false;
    bool fired_ = false;
    std::thread thread_;  // last: started once the rest is ready
};

}  // namespace

bool saveRemoteManifestAfterFailure(ProjectWorkspace& ws, FtpClient& client, const Manifest& manifest) noexcept {
    using Clock = std::chrono::steady_clock;
    // Read once, so that the time bound and the choice of connection follow the same answer even
    // if a stop comes in between.
    const bool stopped = ws.stop.stop_requested();
    const auto due = Clock::now() + (stopped ? kManifestAfterStopBound : kManifestAfterFailureBound);
    std::string problem;
    bool written = false;
    try {
        // The watcher covers both attempts with one deadline, and it ends with this block, before
        // the log lines and the closing below.
        AbortWhenDue watch(client, due);
        // The connection in use serves after a refused file, not after a stop or a drop.
        if (!stopped && client.isConnected()) {
            try {
                writeRemoteManifest(ws, client, manifest);
                written = true;
            } catch (const FtpError&) {
            }
        }
        if (!written) {
            closeQuietly(client);
            // A little beyond what is left, so that the bound is what ends a login that hangs.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            // If 2000 of 5000 ms are used up, 3000 are left and the timeout becomes 3500, so the
            // watcher fires first. Past the deadline the remainder is negative and counts as 0,
            // which leaves 500.
            FtpOptions options =
                ftpOptionsFor(ws, std::max(left, std::chrono::milliseconds(0)) + std::chrono::milliseconds(500));
            options.approveHostKey = {};
            try {
                client.connect(ftpAccountFrom(ws.settings), options);
                writeRemoteManifest(ws, client, manifest);
                written = true;
            } catch (const Error& e) {
                problem = e.what();
            }
        }
        // After an abort the caught error would tell of the broken connection, so the real cause
        // replaces it.
        if (!written && watch.fired()) problem = "it took too long";
    } catch (const std::exception& e) {
        problem = e.what();
    } catch (...) {
        problem = "unknown failure";
    }
    // An exception leaving a noexcept function would end the program, so logging has its own
    // handlers.
    try {
        if (written) {
            ws.log.append("Manifest saved with what arrived");
        } else {
            ws.log.append("The manifest could not be saved with what arrived (" +
                          withoutSecret(problem, ws.settings.edtPASSWORD) + "): the next sync compares again");
        }
    } catch (...) {
    }
    closeQuietly(client);
    return written;
}

// ---- the send's share -----------------------------------------------------------------------------

void SendManifest::load() {
    const RemoteManifest remote = readRemoteManifest(ws_, client_);
    switch (remote.state) {
        case RemoteManifest::State::Found:
            // Only this state sets active_; in the other two the later calls return at once and
            // the server's manifest is not written.
            active_ = true;
            manifest_ = remote.manifest;
            break;
        case RemoteManifest::State::Missing:
            break;
        case RemoteManifest::State::Unreadable:
            ws_.log.append("The manifest on the server cannot be read (" + remote.problem +
                           "): it is left as it is; a sync will replace it");
            break;
    }
}

void SendManifest::uploadedFile(const std::string& remote, const std::string& localPath, bool mirrored) {
    if (!active_) return;
    // If the file cannot be read, this throws before the entry or changed_ is touched.
    const LocalDigest digest = localDigest(localPath);
    manifest_.set(remote, ManifestEntry{digest.size, digest.sha256, mirrored});
    changed_ = true;
}

void SendManifest::uploadedBytes(const std::string& remote, std::string_view bytes, bool mirrored) {
    if (!active_) return;
    manifest_.set(remote, ManifestEntry{bytes.size(), sha256Hex(bytes), mirrored});
    changed_ = true;
}

void SendManifest::deleted(const std::string& remote) {
    // Deleting a path the manifest does not list leaves changed_ alone, so it causes no upload by
    // itself.
    if (!active_ || manifest_.find(remote) == nullptr) return;
    manifest_.erase(remote);
    changed_ = true;
}

void SendManifest::saveAfterFailure() noexcept {
    if (!active_ || !changed_) return;
    if (saveRemoteManifestAfterFailure(ws_, client_, manifest_)) changed_ = false;
}

void SendManifest::save() {
    if (!active_ || !changed_) return;
    writeRemoteManifest(ws_, client_, manifest_);
    // Reached only if the write did not throw; otherwise changed_ stays set and saveAfterFailure()
    // still has something to write.
    changed_ = false;
}

}  // namespace pm
