#pragma once

#include "base/errors.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pm {

// The operation an FtpError stopped.
enum class FtpOperation {
    Connect,  // connection, TLS or login
    ChangeDir,
    MakeDir,
    Delete,
    NameList,
    Upload,
    Download,
    Rename,
    Command,
};

// The status-bar text shown for a failed operation; empty for Connect, which has none.
inline std::string_view ftpStatusText(FtpOperation operation) noexcept {
    switch (operation) {
        case FtpOperation::Connect:
            return {};
        case FtpOperation::ChangeDir:
            return "ChangeDir failure";
        case FtpOperation::MakeDir:
            return "MakeDir failure";
        case FtpOperation::Delete:
            return "Delete failure";
        case FtpOperation::NameList:
            return "NList failure";
        case FtpOperation::Upload:
            return "Upload failure";
        case FtpOperation::Download:
            return "Download failure";
        case FtpOperation::Rename:
            return "Rename failure";
        case FtpOperation::Command:
            return "DoCommand failure";
    }
    return {};
}

// A failed transfer operation (FTP, FTPS or SFTP). what() is the server's reply line ("550 No
// such file or directory.") when an FTP server refused, followed for a change or creation of
// folder by the folder it was for; otherwise the client's own description (refused connection,
// an SFTP server's status, aborted, not connected, a timeout naming the operation, an unknown
// host key). Control characters a server sent are shown escaped. Never contains the password.
// Local file problems are FileError instead.
class FtpError final : public Error {
public:
    FtpError(FtpOperation operation, const std::string& message, int replyCode = 0)
        : Error(message), operation_(operation), replyCode_(replyCode) {}

    FtpOperation operation() const noexcept { return operation_; }
    std::string_view statusText() const noexcept { return ftpStatusText(operation_); }
    // The reply's number when an FTP server refused, 550 when an SFTP server refused (no such
    // file, no permission, failure), otherwise 0.
    int replyCode() const noexcept { return replyCode_; }
    // A reply from 400 to 499, or a dropped or timed-out connection: the same operation may
    // work when tried again on a new connection.
    bool transient() const noexcept { return transient_; }
    void setTransient(bool transient) noexcept { transient_ = transient; }

private:
    FtpOperation operation_;
    int replyCode_;
    bool transient_ = false;
};

enum class FtpProtocol {
    Ftp,   // plain FTP
    Ftps,  // FTP with explicit TLS (AUTH TLS) for the control and the data connections
    Sftp,  // the SSH file transfer protocol
};

// What the user is shown when an SSH server offers a host key that no known-hosts file holds
// for it, or one that differs from the key held.
struct HostKeyPrompt {
    std::string host;         // as known-hosts files name it: "example.org", or "[example.org]:2222"
    std::string keyType;      // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa" ...
    std::string fingerprint;  // "SHA256:" + the unpadded base64 of the key's SHA-256
    bool changed = false;     // a different key is held for the host
};

struct FtpAccount {
    std::string server;
    int port = 21;  // 22 is the usual port for SFTP
    std::string user;
    // FTP: the password. SFTP with a key file: the key's passphrase (empty for a key without
    // one), never sent to the server; SFTP without a key file: the password.
    std::string password;
    // FTP only. Not empty: connect to this host at the same port and log in as user + "@" +
    // server.
    std::string proxy;
};

struct FtpOptions {
    // Ftps implies passive data connections.
    FtpProtocol protocol = FtpProtocol::Ftp;
    // FTP: off is active mode (the client sends PORT and the server connects back).
    bool passive = false;
    bool verifyCertificate = true;
    // A file of trusted certificates (PEM), for a server with a self-signed certificate; empty
    // uses the system's store. A Windows-1250 path.
    std::string caFile;

    // SFTP: the private key file to log in with (OpenSSH or PEM format; its public half is read
    // from the same name + ".pub" when that exists); empty logs in with the password. A
    // Windows-1250 path.
    std::string sshKeyFile;
    // SFTP: the server's host key must be held for it in one of these OpenSSH known-hosts files
    // (missing files hold nothing). Windows-1250 paths.
    std::vector<std::string> knownHostsFiles;
    // SFTP: where a key that approveHostKey accepted is recorded (replacing what that file held
    // for the host), so that it is known from then on; empty records nothing.
    std::string acceptedHostKeysFile;
    // SFTP: asked when the host key is unknown or changed; true accepts it for this connection
    // (and records it). Empty refuses every such key. Called on the thread of the connect.
    std::function<bool(const HostKeyPrompt&)> approveHostKey;

    // Bounds the connection and login, each wait for a reply and each stalled transfer (which
    // ends a few seconds after the timeout: the speed is averaged over a few seconds). A whole
    // operation is bounded as well, so that a server sending a trickle cannot hold it for long:
    // it may last twice the timeout plus one second for each kMinAverageRate bytes it moved.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};

    static constexpr std::uint64_t kMinAverageRate = 1024;  // bytes a second
};

enum class TransferType { Ascii, Image };

// One file that FtpClient::runUploads puts on the server.
struct UploadJob {
    std::string localPath;   // the file to send (Windows-1250); empty: bytes is sent
    std::string bytes;       // the bytes to send when localPath is empty
    std::string remotePath;  // resolved as every name is; its folder must exist
    TransferType type = TransferType::Image;
    // A job starts only once every job of a lower stage has arrived, so that what pages link to
    // is in place before the pages that link to it.
    int stage = 0;
};

struct UploadProgress {
    std::size_t filesDone = 0, filesTotal = 0;
    std::uint64_t bytesDone = 0, bytesTotal = 0;
};

// What runUploads tells while it runs, on the thread that called it.
struct UploadEvents {
    std::function<void(std::size_t job)> started;  // index into the jobs; again for a retry
    std::function<void(std::size_t job)> arrived;  // complete under its own name
    std::function<void(const UploadProgress&)> progress;
    std::function<void(const std::string& line)> note;  // retries, a server's ways, for the log
};

// The temporary name a file is uploaded under beside its final one.
inline std::string temporaryUploadName(std::string_view name) { return "." + std::string(name) + ".part"; }

// One connection to a file server at a time: an FTP control connection (plain or with TLS) or an
// SFTP session. Every operation blocks until it is done and throws FtpError when it fails; after
// a failure the caller is expected to disconnect. Names and paths are bytes passed to the server
// unchanged; a remote path that does not start with "/" is resolved against the current folder,
// and the login folder (the home folder over SFTP) is where relative paths start. A name holding
// CR, LF or another control character is refused before anything is sent. SFTP has no transfer
// types: files travel byte for byte whatever the type set.
//
// Only abort() may be called from another thread, at any time.
class FtpClient {
public:
    using Event = std::function<void()>;
    using NameSink = std::function<void(const std::string&)>;
    // Bytes of the local file done and its size (uploads), bytes received and the size the
    // server announced, 0 when unknown (downloads).
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    virtual ~FtpClient() = default;

    // onConnected fires after a successful connect, onDisconnected when a connection closes
    // through disconnect() or abort(). They run on the thread of the operation.
    virtual void setEvents(Event onConnected, Event onDisconnected) = 0;

    // Connects and logs in (FTP: USER, then PASS after a 331 reply; SFTP: the host key is
    // checked, then the key or the password); closes an open connection first. The current
    // folder becomes the login folder and the transfer type ASCII.
    virtual void connect(const FtpAccount& account, const FtpOptions& options = {}) = 0;
    virtual bool isConnected() const noexcept = 0;

    // CWD: later names resolve against the folder. The folder must exist.
    virtual void changeDir(const std::string& folder) = 0;
    // The current folder, relative to the login folder or absolute, without doubled or trailing
    // "/"; empty for the login folder.
    virtual std::string currentDir() const = 0;
    // Back to the folder the login started in, against which relative names resolve again.
    virtual void changeToLoginDir() = 0;
    // MKD of one folder, resolved like every name; its parent must exist.
    virtual void makeDir(const std::string& folder) = 0;

    // NLST of the current folder: onName gets each line without its line end, in listing order,
    // as the listing arrives. Empty lines are skipped. An exception from onName stops the
    // listing and is passed on.
    virtual void listNames(const NameSink& onName) = 0;
    std::vector<std::string> listNames() {
        std::vector<std::string> names;
        listNames([&names](const std::string& name) { names.push_back(name); });
        return names;
    }

    // The size of a file as the server records it (SFTP: stat; FTP: SIZE, which many servers
    // refuse in ASCII mode); nothing when the server does not tell it.
    virtual std::optional<std::uint64_t> fileSize(const std::string& name) = 0;

    // DELE (SFTP: remove).
    virtual void deleteFile(const std::string& name) = 0;
    // RNFR and RNTO (SFTP: rename). Whether an existing file named to is replaced depends on the
    // server: many FTP servers replace it, OpenSSH's SFTP server refuses.
    virtual void rename(const std::string& from, const std::string& to) = 0;

    // STOR of the local file's bytes. In ASCII mode each line end of the file (CR LF or LF)
    // travels as one CR LF.
    virtual void upload(const std::string& localPath, const std::string& remotePath, const Progress& progress = {}) = 0;
    // STOR of bytes held in memory, sent as upload() sends a file's.
    virtual void uploadBytes(std::string_view bytes, const std::string& remotePath) = 0;
    // RETR into localPath, which is replaced only when the transfer completed. In ASCII mode
    // lines are written with CR LF line ends.
    virtual void download(const std::string& remotePath, const std::string& localPath,
                          const Progress& progress = {}) = 0;

    // Applies to the following transfers (TYPE A or TYPE I is sent before the next one that
    // needs it).
    virtual void setTransferType(TransferType type) = 0;
    virtual TransferType transferType() const noexcept = 0;

    // Sends one command line in the current folder and returns the server's reply (the lines of
    // a multi-line reply joined by "\r\n"). A reply from 400 to 599 throws. The line must not
    // change the folder or the transfer type; use the operations for those. FTP only: over SFTP
    // it throws.
    virtual std::string command(const std::string& line) = 0;

    // Puts every job on the server over up to connections connections at once: this client's
    // own, which must be connected, and as many more, each logging in on its own and closed when
    // this returns; each works on a thread of its own, and events are called on the caller's. A
    // file goes up under temporaryUploadName() in its folder and is renamed over its own name as
    // soon as it is complete, so that nobody ever fetches a part of it and a failed upload leaves
    // the old file as it was (a later upload reuses the temporary name). Where the server refuses
    // to rename onto an existing file, that connection deletes the old file first from then on
    // (one round trip without the file), and says so through note. Dropped connections and
    // transient refusals (4xx) are retried a few times after growing waits. A failure starts no
    // further job; the jobs running then end, and the first failure is thrown (arrived has told
    // which jobs are in place). abort() stops every connection.
    virtual void runUploads(const std::vector<UploadJob>& jobs, int connections, const UploadEvents& events) = 0;

    // QUIT and close; does nothing when not connected.
    virtual void disconnect() = 0;

    // Thread-safe: stops the running operation (it throws FtpError "Aborted") and closes the
    // connection, or, between operations, makes the next one close it and fail as not connected.
    virtual void abort() noexcept = 0;
};

// Splits a name listing into names as its bytes arrive in chunks of any size: a line ends with
// LF, one CR before the LF belongs to the line end, empty lines are no names. Every other byte
// is part of the name.
class NameListReader final {
public:
    static constexpr std::size_t kMaxLine = 4096;

    explicit NameListReader(FtpClient::NameSink onName) : onName_(std::move(onName)) {}

    // Throws FtpError (NameList) for a line longer than kMaxLine bytes.
    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t lf = bytes.find('\n');
            const std::string_view part = bytes.substr(0, lf);
            if (line_.size() + part.size() > kMaxLine + 1) {  // + 1: the CR of a CR LF
                line_.clear();
                throw FtpError(FtpOperation::NameList,
                               "Listing line longer than " + std::to_string(kMaxLine) + " bytes");
            }
            line_.append(part);
            if (lf == std::string_view::npos) return;
            deliver();
            bytes.remove_prefix(lf + 1);
        }
    }
    // Delivers a last line that has no line end.
    void finish() { deliver(); }

private:
    void deliver() {
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        std::string name;
        name.swap(line_);
        if (name.size() > kMaxLine) {
            throw FtpError(FtpOperation::NameList, "Listing line longer than " + std::to_string(kMaxLine) + " bytes");
        }
        if (!name.empty()) onName_(name);
    }

    FtpClient::NameSink onName_;
    std::string line_;
};

// Whether a name may be sent to the server: no CR, LF or other control character that could end
// the command line early or inject another command.
inline bool isSafeFtpName(std::string_view name) noexcept {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return false;
    }
    return true;
}

}  // namespace pm
