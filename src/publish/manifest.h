#pragma once

#include "publish/ftpclient.h"

#include "base/errors.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pm {

struct ProjectWorkspace;

// ---- digests ------------------------------------------------------------------------------------

// The SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// The size and SHA-256 of what a file holds.
struct LocalDigest {
    std::uint64_t size = 0;
    std::string sha256;
};
// The digest of a local file, read in pieces. Throws FileError when it cannot be read. This is
// the one place that knows how a local file's digest is found: today by reading the file.
LocalDigest localDigest(const std::string& path);

// ---- the manifest -------------------------------------------------------------------------------

// The file in the remote main folder that lists what the program uploaded, and the name it is
// written under before it is renamed into place.
inline constexpr std::string_view kManifestName = ".postmill-manifest";
inline constexpr std::string_view kManifestTempName = ".postmill-manifest.new";

struct ManifestEntry {
    std::uint64_t size = 0;
    std::string sha256;
    // A file of a folder the sync mirrors (the main folder's tree, the image folder): a sync
    // that deletes removes it from the server once the local site no longer has it. The data
    // archive and the conf files are never removed that way.
    bool mirrored = true;
    bool operator==(const ManifestEntry&) const = default;
};

// A manifest that cannot be understood: what() says where and why.
class ManifestError final : public Error {
public:
    using Error::Error;
};

// What the program uploaded, by remote path as the uploads address it (rPATHMAIN + "arch/x.html",
// rDATAPATH + "data.zip"). In the file, a path below the remote main folder is kept relative to
// it, so the manifest stays true when the whole remote folder is moved; any other path is kept
// as it is addressed.
class Manifest final {
public:
    // Throws ManifestError for anything but a well-formed manifest.
    static Manifest parse(std::string_view bytes, const std::string& remoteMain);
    std::string serialize(const std::string& remoteMain) const;

    const ManifestEntry* find(const std::string& remotePath) const;
    void set(const std::string& remotePath, ManifestEntry entry);
    void erase(const std::string& remotePath);
    const std::map<std::string, ManifestEntry>& entries() const noexcept { return entries_; }
    std::size_t size() const noexcept { return entries_.size(); }

private:
    std::map<std::string, ManifestEntry> entries_;
};

// ---- the manifest on the server -----------------------------------------------------------------

struct RemoteManifest {
    enum class State { Found, Missing, Unreadable };
    State state = State::Missing;
    Manifest manifest;    // empty unless Found
    std::string problem;  // why it is Unreadable
};

// Downloads and reads the manifest of the remote main folder. A manifest the server does not
// have (a permanent refusal of the download) is Missing, one that cannot be understood
// Unreadable; any other failure of the download is thrown. Leaves the client connected, in the
// login folder, with the image transfer type.
RemoteManifest readRemoteManifest(ProjectWorkspace& ws, FtpClient& client);

// Uploads the manifest under kManifestTempName and renames it over kManifestName, so that a
// reader never meets half of it; a server that does not rename onto an existing file gets the
// old one deleted first. Creates the remote main folder when it is missing.
void writeRemoteManifest(ProjectWorkspace& ws, FtpClient& client, const Manifest& manifest);

// How long the manifest may take to be written after a sync or a send that ended early: after a
// stop, which must still end everything at once, and after any other failure.
inline constexpr std::chrono::milliseconds kManifestAfterStopBound{1500};
inline constexpr std::chrono::milliseconds kManifestAfterFailureBound{5000};

// After a sync or a send that ended early: writes the manifest (which lists what arrived) on the
// connection in use while it still serves, else on a fresh login, all within
// kManifestAfterStopBound when a stop was asked for and kManifestAfterFailureBound otherwise.
// What cannot be done in that time is given up, which the next sync's comparison copes with. A
// host key that is not known already is refused, not asked about. Logs the outcome, never throws;
// true when the manifest was written. Leaves the client disconnected.
bool saveRemoteManifestAfterFailure(ProjectWorkspace& ws, FtpClient& client, const Manifest& manifest) noexcept;

// Keeps the server's manifest in step with a send: what the send uploads or deletes is entered
// in the manifest it found. A server without a manifest is left without one, since a manifest is
// taken for the whole truth about the server and only a sync makes a whole one; an unreadable
// one is left for the sync to report.
class SendManifest final {
public:
    SendManifest(ProjectWorkspace& ws, FtpClient& client) : ws_(ws), client_(client) {}

    // After connecting, before the first upload.
    void load();
    void uploadedFile(const std::string& remote, const std::string& localPath, bool mirrored);
    void uploadedBytes(const std::string& remote, std::string_view bytes, bool mirrored);
    void deleted(const std::string& remote);
    // Before disconnecting: writes the manifest back when the send changed it.
    void save();
    // When the send ends early: writes what arrived as saveRemoteManifestAfterFailure does.
    void saveAfterFailure() noexcept;

private:
    ProjectWorkspace& ws_;
    FtpClient& client_;
    bool active_ = false;
    bool changed_ = false;
    Manifest manifest_;
};

}  // namespace pm
