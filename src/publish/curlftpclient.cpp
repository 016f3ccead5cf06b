#include "publish/curlftpclient.h"

#include "publish/hostkeys.h"

#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace pm {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string reason(int err) { return err != 0 ? std::string(std::strerror(err)) : std::string("Unknown error"); }

// Percent-encodes every byte but the unreserved characters of RFC 3986, so that spaces, "#",
// "%", "?" and bytes above 127 reach the server unchanged after libcurl decodes the URL.
std::string escapeSegment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (const char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            appendHex(out, byte);
        }
    }
    return out;
}

// Escapes each "/"-separated segment and keeps the separators.
std::string escapePath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        out += escapeSegment(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        out.push_back('/');
        start = slash + 1;
    }
    return out;
}

// Collapses runs of "/" and drops a trailing one; "/" alone stays.
std::string normalizePath(std::string_view path) {
    std::string out;
    for (const char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// name against folder, as the server resolves a name after "CWD folder".
std::string resolvePath(const std::string& folder, std::string_view name) {
    if (!name.empty() && name.front() == '/') return normalizePath(name);
    if (folder.empty()) return normalizePath(name);
    return normalizePath(folder + "/" + std::string(name));
}

bool isHostChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// The host as a URL wants it, or nothing when it is not a plain host name or address (a "/",
// "@" or blank in it would change what the URL means).
std::optional<std::string> urlHost(std::string_view host) {
    if (host.empty()) return std::nullopt;
    if (host.find(':') != std::string_view::npos) {
        for (const char c : host) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) {
                return std::nullopt;
            }
        }
        return "[" + std::string(host) + "]";
    }
    if (!std::all_of(host.begin(), host.end(), isHostChar)) return std::nullopt;
    return std::string(host);
}

int replyCodeOf(std::string_view line) {
    if (line.size() < 3) return 0;
    int code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// The last line of a reply: the number followed by a blank or nothing ("230-" continues).
bool isFinalReplyLine(std::string_view line) { return replyCodeOf(line) != 0 && (line.size() == 3 || line[3] == ' '); }

std::string_view trimLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

long seconds(std::chrono::milliseconds ms) {
    const auto s = (ms.count() + 999) / 1000;
    return static_cast<long>(std::max<decltype(s)>(s, 1));
}

struct SList {
    curl_slist* list = nullptr;
    SList() = default;
    explicit SList(const std::string& line) { append(line); }
    ~SList() { curl_slist_free_all(list); }
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
    void append(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
    void clear() {
        curl_slist_free_all(list);
        list = nullptr;
    }
};

// A path as libcurl's SFTP commands read it: in double quotes, with " and \ escaped.
std::string sftpQuoted(std::string_view path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// How often the transfer loop looks at its transfers when no socket woke it: libcurl 7.88 does
// not always watch the socket it waits for (a passive data connection being opened), so a long
// wait here would stall every such transfer.
constexpr int kPollMs = 5;

}  // namespace

struct CurlFtpClient::Impl {
    CURL* curl = nullptr;
    // The connection lives in the multi handle's cache between operations; each operation is
    // driven by this client's own loop, which abort() can wake.
    CURLM* multi = nullptr;
    std::mutex multiMutex;  // guards multi against abort() from another thread
    FtpAccount account;
    FtpOptions options;
    std::string baseUrl;  // "ftp://host:port" or "sftp://host:port"
    std::string loginUser;
    std::string cwd;
    TransferType type = TransferType::Ascii;
    bool connected = false;
    // The SFTP server answers statvfs (OpenSSH does): a folder is known to be there in one round
    // trip. Cleared when a listing found a folder that statvfs did not.
    bool sftpStatvfs = true;
    std::atomic<bool> abortRequested{false};
    Event onConnected;
    Event onDisconnected;
    Trace trace;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The other connections of a running runUploads, which abort() stops too.
    std::mutex poolMutex;
    std::vector<Impl*> poolSlots;

    // The sockets libcurl opened for this client and has not closed: abort() shuts them down, so
    // that nothing waits on a server that no longer answers.
    std::mutex socketsMutex;
    std::set<curl_socket_t> sockets;

    // What the running operation is about (a folder or a remote path), for its messages.
    std::string subject;
    std::chrono::steady_clock::time_point startedAt;
    std::uint64_t moved = 0;  // bytes of the running transfer so far
    bool timedOut = false;

    // The reply to the last command sent, line by line (FTP).
    std::vector<std::string> reply;
    bool replyComplete = false;
    // An exception thrown inside a libcurl callback, passed on after the transfer.
    std::exception_ptr callbackError;

    // SFTP: why the host key was refused; whether the user accepted one during this connect.
    std::string hostKeyRefusal;
    bool hostKeyAccepted = false;
    std::string acceptedKey;

    // The running transfer.
    const Progress* progress = nullptr;
    bool uploading = false;
    std::uint64_t uploadDone = 0;
    std::uint64_t uploadTotal = 0;
    std::uint64_t reportedDone = ~std::uint64_t{0};
    std::uint64_t reportedTotal = ~std::uint64_t{0};
    std::istream* source = nullptr;
    std::ofstream* sink = nullptr;
    std::string localPath;
    bool pendingCr = false;
    std::vector<char> buffer;  // file bytes read for an ASCII upload
    std::string converted;     // received bytes with CR LF restored, ASCII downloads
    NameListReader* names = nullptr;
    bool discardBody = false;  // a listing made only to see that the folder exists
    std::string caFileNative;
    std::string keyFileNative;
    std::string publicKeyNative;

    ~Impl() { closeHandle(); }

    bool sftp() const noexcept { return options.protocol == FtpProtocol::Sftp; }
    // FTP transfers convert line ends in ASCII mode; SFTP has no text mode.
    bool asciiMode() const noexcept { return type == TransferType::Ascii && !sftp(); }

    // STOR of what in holds, size bytes when known.
    void store(std::istream& in, std::optional<std::uint64_t> size, const std::string& target,
               const Progress& progress);

    void closeHandle() noexcept {
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
            curl = nullptr;
        }
        CURLM* old = nullptr;
        {
            std::lock_guard lock(multiMutex);
            std::swap(old, multi);
        }
        // Closes the cached connection: FTP sends QUIT, SFTP ends the session.
        if (old != nullptr) curl_multi_cleanup(old);
    }

    void emitTrace(const std::string& line) noexcept {
        if (!trace) return;
        try {
            trace(line);
        } catch (...) {
        }
    }

    void closeConnection() {
        const bool was = connected;
        connected = false;
        closeHandle();
        if (was && onDisconnected) onDisconnected();
    }

    void ensureConnected(FtpOperation op) {
        if (abortRequested.load()) closeConnection();
        if (!connected || curl == nullptr) throw FtpError(op, "Not connected");
    }

    void requireFtp(FtpOperation op, std::string_view what) const {
        if (sftp()) throw FtpError(op, std::string(what) + " is not available over SFTP");
    }

    static void checkName(FtpOperation op, std::string_view name, std::string_view what) {
        if (name.empty()) throw FtpError(op, "No " + std::string(what) + " given");
        if (!isSafeFtpName(name)) {
            throw FtpError(op, "The " + std::string(what) + " " + inQuotes(printable(name)) +
                                   " contains a line break or another control character");
        }
    }

    // SFTP URLs name the home folder "/~"; a relative path starts there, as it does after an
    // FTP login.
    std::string rootUrl() const { return sftp() ? baseUrl + "/~/" : baseUrl + "/"; }

    std::string folderUrl(const std::string& folder) const {
        if (folder.empty()) return rootUrl();
        if (folder == "/") return baseUrl + (sftp() ? "/" : "//");
        if (sftp() && folder.front() == '/') return baseUrl + escapePath(folder) + "/";
        return rootUrl() + escapePath(folder) + "/";
    }

    std::string fileUrl(const std::string& path) const {
        if (sftp() && !path.empty() && path.front() == '/') return baseUrl + escapePath(path);
        return rootUrl() + escapePath(path);
    }

    template <typename T>
    void set(CURLoption option, T value) {
        curl_easy_setopt(curl, option, value);
    }

    // Clean options for one operation on the connection's handle; the connection itself stays.
    void prepare(const std::string& url) {
        curl_easy_reset(curl);
        errorBuffer[0] = '\0';
        reply.clear();
        replyComplete = false;
        callbackError = nullptr;
        progress = nullptr;
        uploading = false;
        source = nullptr;
        sink = nullptr;
        names = nullptr;
        discardBody = false;
        pendingCr = false;
        reportedDone = reportedTotal = ~std::uint64_t{0};
        moved = 0;
        uploadDone = 0;
        timedOut = false;
        subject.clear();

        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PROTOCOLS_STR, sftp() ? "sftp" : "ftp");
        set(CURLOPT_PROXY, "");  // ignore ftp_proxy and all_proxy of the environment
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_USERNAME, loginUser.c_str());
        set(CURLOPT_ERRORBUFFER, errorBuffer);
        // The debug callback sees the commands and replies; without it libcurl prints nothing.
        set(CURLOPT_VERBOSE, 1L);
        set(CURLOPT_DEBUGFUNCTION, &Impl::onDebug);
        set(CURLOPT_DEBUGDATA, this);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        set(CURLOPT_XFERINFODATA, this);
        set(CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket);
        set(CURLOPT_OPENSOCKETDATA, this);
        set(CURLOPT_CLOSESOCKETFUNCTION, &Impl::onCloseSocket);
        set(CURLOPT_CLOSESOCKETDATA, this);

        const long timeoutMs = static_cast<long>(options.timeout.count());
        set(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        set(CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(options.timeout));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, seconds(options.timeout));
        set(CURLOPT_TCP_KEEPALIVE, 1L);
        // Keep the one connection however long the caller pauses between operations.
        set(CURLOPT_MAXAGE_CONN, 7L * 24 * 3600);
        set(CURLOPT_PATH_AS_IS, 1L);  // ".." goes to the server, as CWD would send it

        if (sftp()) {
            prepareSftp();
            return;
        }
        set(CURLOPT_PASSWORD, account.password.c_str());
        set(CURLOPT_ACCEPTTIMEOUT_MS, timeoutMs);
        set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        set(CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
        set(CURLOPT_TRANSFERTEXT, type == TransferType::Ascii ? 1L : 0L);
        if (options.passive) {
            set(CURLOPT_FTP_USE_EPSV, 1L);
        } else {
            set(CURLOPT_FTPPORT, "-");
            set(CURLOPT_FTP_USE_EPRT, 0L);  // PORT, which every server knows
        }
        if (options.protocol == FtpProtocol::Ftps) {
            set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            set(CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            set(CURLOPT_SSL_VERIFYPEER, options.verifyCertificate ? 1L : 0L);
            set(CURLOPT_SSL_VERIFYHOST, options.verifyCertificate ? 2L : 0L);
            if (!options.caFile.empty()) {
                caFileNative = toFsPath(options.caFile).string();
                set(CURLOPT_CAINFO, caFileNative.c_str());
            }
        }
    }

    void prepareSftp() {
        // Never reached before the operation limit of overLimit() (24 days): libcurl 7.88 waits for
        // an SFTP server's replies to a close and to the commands after an upload in a loop of its
        // own, whose wait on the socket lasts as long as the transfer's time left, and without a
        // timeout that is zero: the loop kept a core busy for every round trip to the server.
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::numeric_limits<int>::max()));
        set(CURLOPT_SSH_HOSTKEYFUNCTION, &Impl::onHostKey);
        set(CURLOPT_SSH_HOSTKEYDATA, this);
        if (options.sshKeyFile.empty()) {
            set(CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            set(CURLOPT_PASSWORD, account.password.c_str());
            return;
        }
        // The password field holds the key's passphrase, which never goes to the server.
        set(CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
        keyFileNative = toFsPath(options.sshKeyFile).string();
        std::error_code ec;
        publicKeyNative = std::filesystem::exists(keyFileNative + ".pub", ec) ? keyFileNative + ".pub" : "";
        set(CURLOPT_SSH_PRIVATE_KEYFILE, keyFileNative.c_str());
        // Empty: libssh2 derives the public key from the private one.
        set(CURLOPT_SSH_PUBLIC_KEYFILE, publicKeyNative.c_str());
        set(CURLOPT_KEYPASSWD, account.password.c_str());
    }

    CURLM* ensureMulti() {
        std::lock_guard lock(multiMutex);
        if (multi == nullptr) multi = curl_multi_init();
        return multi;
    }

    // Drives the prepared operation to its end on this client's own loop. A stop wakes the loop;
    // a handle removed before its transfer ended closes its connection without a goodbye.
    CURLcode perform() {
        CURLM* m = ensureMulti();
        if (m == nullptr) return CURLE_OUT_OF_MEMORY;
        if (curl_multi_add_handle(m, curl) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(m, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            bool done = false;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) {
                    result = msg->data.result;
                    done = true;
                }
            }
            if (done) break;
            if (abortRequested.load()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (overLimit()) {
                timedOut = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            curl_multi_poll(m, nullptr, 0, kPollMs, nullptr);
        }
        curl_multi_remove_handle(m, curl);
        return result;
    }

    bool overLimit() const { return std::chrono::steady_clock::now() - startedAt > operationLimit(); }

    // What the running operation is, as a message names it.
    std::string describe(FtpOperation op) const {
        const std::string path = subject.empty() ? std::string("(the login folder)") : inQuotes(subject);
        switch (op) {
            case FtpOperation::Connect:
                return "The connection to " + inQuotes(account.proxy.empty() ? account.server : account.proxy);
            case FtpOperation::ChangeDir:
                return "The change to the remote folder " + path;
            case FtpOperation::MakeDir:
                return "The creation of the remote folder " + path;
            case FtpOperation::Delete:
                return "The deletion of " + path;
            case FtpOperation::NameList:
                return "The name listing of the remote folder " + path;
            case FtpOperation::Upload:
                return "The upload to " + path;
            case FtpOperation::Download:
                return "The download of " + path;
            case FtpOperation::Rename:
                return "The rename of " + path;
            case FtpOperation::Command:
                return "The command " + path;
        }
        return "The operation";
    }

    // The longest the running operation may take: see FtpOptions::timeout.
    std::chrono::milliseconds operationLimit() const {
        const auto perByte = std::chrono::milliseconds(moved * 1000 / FtpOptions::kMinAverageRate);
        return 2 * options.timeout + perByte;
    }

    // Failures of the connection itself: another connection may well do better.
    static bool droppedConnection(CURLcode rc) {
        switch (rc) {
            case CURLE_COULDNT_CONNECT:
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_GOT_NOTHING:
            case CURLE_PARTIAL_FILE:
            case CURLE_OPERATION_TIMEDOUT:
            case CURLE_FTP_ACCEPT_FAILED:
            case CURLE_FTP_ACCEPT_TIMEOUT:
            case CURLE_FTP_CANT_GET_HOST:
            case CURLE_WEIRD_SERVER_REPLY:
            case CURLE_SSH:
            case CURLE_AGAIN:
                return true;
            default:
                return false;
        }
    }

    // The error an SFTP server's refusal gives: its status as libcurl names it.
    static int sftpRefusalCode(CURLcode rc) {
        switch (rc) {
            case CURLE_REMOTE_FILE_NOT_FOUND:
            case CURLE_REMOTE_ACCESS_DENIED:
            case CURLE_QUOTE_ERROR:
            case CURLE_UPLOAD_FAILED:
            case CURLE_REMOTE_FILE_EXISTS:
                return 550;
            case CURLE_REMOTE_DISK_FULL:
                return 552;
            default:
                return 0;
        }
    }

    // Turns a failed transfer into the exception the caller sees.
    [[noreturn]] void fail(FtpOperation op, CURLcode rc) {
        if (callbackError) {
            const std::exception_ptr error = callbackError;
            callbackError = nullptr;
            std::rethrow_exception(error);
        }
        // A stop shuts the sockets down, so the transfer may end with their error first.
        if (abortRequested.load()) {
            closeConnection();
            throw FtpError(op, "Aborted");
        }
        FtpError error = errorOf(op, rc);
        if (op == FtpOperation::Connect) closeHandle();
        throw error;
    }

    // The error a failed transfer stands for: the server's reply, a timeout, a refused host key,
    // libcurl's own text.
    FtpError errorOf(FtpOperation op, CURLcode rc) const {
        std::optional<FtpError> error;
        if (rc == CURLE_ABORTED_BY_CALLBACK && timedOut) {
            const auto took =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - startedAt);
            error.emplace(op, printable(describe(op) + " timed out: " + std::to_string(moved) + " bytes in " +
                                        std::to_string(took.count()) + " s"));
        }
        if (!error && rc == CURLE_PEER_FAILED_VERIFICATION && !hostKeyRefusal.empty()) {
            error.emplace(FtpOperation::Connect, printable(hostKeyRefusal));
        }
        if (!error && !sftp() && replyComplete && !reply.empty()) {
            const int code = replyCodeOf(reply.back());
            if (code >= 400) {
                std::string message = reply.back();
                if (op == FtpOperation::ChangeDir || op == FtpOperation::MakeDir) {
                    message += " (remote folder " + inQuotes(subject) + ")";
                }
                error.emplace(op, printable(message), code);
                error->setTransient(code < 500);
            }
        }
        if (!error) {
            std::string message(trimLineEnd(errorBuffer));
            // libcurl 7.88 keeps only its first error text, and every accepted active-mode data
            // connection records a harmless one first.
            if (message.empty() || message.rfind("sa_addr inet_ntop()", 0) == 0) {
                message = curl_easy_strerror(rc);
            }
            if (rc == CURLE_OPERATION_TIMEDOUT) message = describe(op) + " timed out (" + message + ")";
            const int code = sftp() ? sftpRefusalCode(rc) : 0;
            if (code != 0 && (op == FtpOperation::ChangeDir || op == FtpOperation::MakeDir)) {
                message += " (remote folder " + inQuotes(subject) + ")";
            }
            error.emplace(op, printable(message), code);
            error->setTransient(droppedConnection(rc));
        }
        return *error;
    }

    void run(FtpOperation op) {
        startedAt = std::chrono::steady_clock::now();
        const CURLcode rc = perform();
        if (rc != CURLE_OK) fail(op, rc);
        if (callbackError) fail(op, rc);
    }

    void reportProgress(std::uint64_t done, std::uint64_t total) {
        if (progress == nullptr || !*progress) return;
        if (done == reportedDone && total == reportedTotal) return;
        reportedDone = done;
        reportedTotal = total;
        (*progress)(done, total);
    }

    static curl_socket_t onOpenSocket(void* userp, curlsocktype, curl_sockaddr* address) {
        auto* self = static_cast<Impl*>(userp);
        const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd == CURL_SOCKET_BAD) return fd;
        std::lock_guard lock(self->socketsMutex);
        self->sockets.insert(fd);
        return fd;
    }

    static int onCloseSocket(void* userp, curl_socket_t fd) {
        auto* self = static_cast<Impl*>(userp);
        {
            std::lock_guard lock(self->socketsMutex);
            self->sockets.erase(fd);
        }
        return ::close(fd);
    }

    // Any thread: every open socket stops, so that neither a transfer nor a goodbye waits on it.
    void shutDownSockets() noexcept {
        std::lock_guard lock(socketsMutex);
        for (const curl_socket_t fd : sockets) ::shutdown(fd, SHUT_RDWR);
    }

    static int onHostKey(void* userp, int, const char* key, size_t length) {
        auto* self = static_cast<Impl*>(userp);
        try {
            return self->checkHostKey(std::string_view(key, length)) ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
        } catch (...) {
            self->callbackError = std::current_exception();
            return CURLKHMATCH_MISMATCH;
        }
    }

    bool checkHostKey(std::string_view key) {
        // The key the user accepted for the first connection serves the others of a send.
        if (!acceptedKey.empty() && key == acceptedKey) return true;
        const HostKeyMatch match = matchHostKey(options.knownHostsFiles, account.server, account.port, key);
        if (match == HostKeyMatch::Known) return true;
        HostKeyPrompt prompt;
        prompt.host = knownHostName(account.server, account.port);
        prompt.keyType = hostKeyType(key);
        prompt.fingerprint = hostKeyFingerprint(key);
        prompt.changed = match == HostKeyMatch::Changed;
        if (options.approveHostKey && options.approveHostKey(prompt)) {
            if (!options.acceptedHostKeysFile.empty()) {
                recordHostKey(options.acceptedHostKeysFile, account.server, account.port, key);
            }
            hostKeyAccepted = true;
            acceptedKey = std::string(key);
            return true;
        }
        hostKeyRefusal = (prompt.changed ? "The host key of " + prompt.host +
                                               " has changed: it is not the key known for this server. "
                                         : "The host key of " + prompt.host + " is not known. ") +
                         "The server offers the " + prompt.keyType + " key " + prompt.fingerprint +
                         "; it was not accepted, and nothing was sent.";
        return false;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userp) {
        auto* self = static_cast<Impl*>(userp);
        const std::string_view text(data, size);
        if (self->sftp()) return 0;  // no command lines to trace
        if (type == CURLINFO_HEADER_OUT) {
            self->reply.clear();
            self->replyComplete = false;
            if (self->trace) {
                const std::string_view line = trimLineEnd(text);
                self->emitTrace(istartsWith(line, "PASS") ? std::string("> PASS ****") : "> " + std::string(line));
            }
        } else if (type == CURLINFO_HEADER_IN) {
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t lf = text.find('\n', start);
                if (lf == std::string_view::npos) lf = text.size();
                const std::string_view line = trimLineEnd(text.substr(start, lf - start));
                start = lf + 1;
                if (line.empty()) continue;
                if (self->replyComplete) {
                    self->reply.clear();
                    self->replyComplete = false;
                }
                self->reply.emplace_back(line);
                if (isFinalReplyLine(line)) self->replyComplete = true;
                self->emitTrace("< " + std::string(line));
            }
        }
        return 0;
    }

    static int onProgress(void* userp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* self = static_cast<Impl*>(userp);
        if (self->abortRequested.load()) return 1;
        self->moved = std::max({self->uploadDone, static_cast<std::uint64_t>(std::max<curl_off_t>(dlnow, 0)),
                                static_cast<std::uint64_t>(std::max<curl_off_t>(ulnow, 0))});
        if (self->overLimit()) {
            self->timedOut = true;
            return 1;
        }
        try {
            if (self->uploading) {
                self->reportProgress(self->uploadDone, self->uploadTotal);
            } else if (self->sink != nullptr) {
                self->reportProgress(static_cast<std::uint64_t>(std::max<curl_off_t>(dlnow, 0)),
                                     static_cast<std::uint64_t>(std::max<curl_off_t>(dltotal, 0)));
            }
        } catch (...) {
            self->callbackError = std::current_exception();
            return 1;
        }
        return 0;
    }
    // ASCII uploads: libcurl turns every LF into CR LF, so a CR LF of the file goes in as LF.
    size_t readAscii(char* out, size_t capacity) {
        if (capacity < 2) return CURL_READFUNC_ABORT;
        buffer.resize(capacity - 1);
        size_t produced = 0;
        while (produced == 0) {
            source->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<size_t>(source->gcount());
            if (source->bad()) return readFailed();
            uploadDone += got;
            if (got == 0) {
                if (pendingCr) out[produced++] = '\r';
                pendingCr = false;
                return produced;
            }
            for (size_t i = 0; i < got; ++i) {
                const char c = buffer[i];
                if (pendingCr) {
                    pendingCr = false;
                    if (c == '\n') {
                        out[produced++] = '\n';
                        continue;
                    }
                    out[produced++] = '\r';
                }
                if (c == '\r') {
                    pendingCr = true;
                } else {
                    out[produced++] = c;
                }
            }
        }
        return produced;
    }

    size_t readFailed() {
        callbackError =
            std::make_exception_ptr(FileError("Cannot read file " + inQuotes(localPath) + ". " + reason(errno)));
        return CURL_READFUNC_ABORT;
    }

    static size_t onRead(char* out, size_t size, size_t count, void* userp) {
        auto* self = static_cast<Impl*>(userp);
        const size_t capacity = size * count;
        if (self->asciiMode()) return self->readAscii(out, capacity);
        self->source->read(out, static_cast<std::streamsize>(capacity));
        const auto got = static_cast<size_t>(self->source->gcount());
        if (self->source->bad()) return self->readFailed();
        self->uploadDone += got;
        return got;
    }

    // ASCII downloads: libcurl has turned each CR LF into LF; local files keep CR LF.
    static size_t onWrite(char* data, size_t size, size_t count, void* userp) {
        auto* self = static_cast<Impl*>(userp);
        const size_t n = size * count;
        if (self->asciiMode()) {
            std::string& converted = self->converted;
            converted.clear();
            for (size_t i = 0; i < n; ++i) {
                if (data[i] == '\n') converted.push_back('\r');
                converted.push_back(data[i]);
            }
            self->sink->write(converted.data(), static_cast<std::streamsize>(converted.size()));
        } else {
            self->sink->write(data, static_cast<std::streamsize>(n));
        }
        if (!self->sink->good()) {
            self->callbackError = std::make_exception_ptr(
                FileError("Cannot write file " + inQuotes(self->localPath) + ". " + reason(errno)));
            return CURL_WRITEFUNC_ERROR;
        }
        return n;
    }

    static size_t onListing(char* data, size_t size, size_t count, void* userp) {
        auto* self = static_cast<Impl*>(userp);
        const size_t n = size * count;
        if (self->discardBody) return n;
        try {
            self->names->feed(std::string_view(data, n));
        } catch (...) {
            self->callbackError = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
        return n;
    }
};

CurlFtpClient::CurlFtpClient() : impl_(std::make_unique<Impl>()) { initCurlOnce(); }

CurlFtpClient::~CurlFtpClient() = default;

void CurlFtpClient::setTrace(Trace trace) { impl_->trace = std::move(trace); }

void CurlFtpClient::setEvents(Event onConnected, Event onDisconnected) {
    impl_->onConnected = std::move(onConnected);
    impl_->onDisconnected = std::move(onDisconnected);
}

void CurlFtpClient::connect(const FtpAccount& account, const FtpOptions& options) {
    Impl& d = *impl_;
    if (d.connected || d.curl != nullptr) disconnect();
    d.abortRequested = false;

    const bool sftp = options.protocol == FtpProtocol::Sftp;
    const bool viaProxy = !account.proxy.empty() && !sftp;
    const std::optional<std::string> host = urlHost(viaProxy ? account.proxy : account.server);
    if (!host || (viaProxy && !urlHost(account.server))) {
        throw FtpError(
            FtpOperation::Connect,
            "Invalid server address " + inQuotes(viaProxy && urlHost(account.server) ? account.proxy : account.server));
    }
    if (account.port < 1 || account.port > 65535) {
        throw FtpError(FtpOperation::Connect, "Invalid port " + std::to_string(account.port));
    }
    if (!isSafeFtpName(account.user)) {
        throw FtpError(FtpOperation::Connect, "The user name contains a line break or another control character");
    }
    if (!isSafeFtpName(account.password)) {
        throw FtpError(FtpOperation::Connect, "The password contains a line break or another control character");
    }
    if (sftp && !options.sshKeyFile.empty() && !fileExists(options.sshKeyFile)) {
        throw FileError("Cannot open file " + inQuotes(options.sshKeyFile) + ". " + reason(ENOENT));
    }

    d.account = account;
    if (sftp) d.account.proxy.clear();
    d.options = options;
    if (d.options.protocol == FtpProtocol::Ftps) d.options.passive = true;  // see prepare(): active FTPS is unsafe
    if (d.options.timeout.count() <= 0) d.options.timeout = FtpOptions{}.timeout;
    d.loginUser = viaProxy ? account.user + "@" + account.server : account.user;
    d.baseUrl = (sftp ? "sftp://" : "ftp://") + *host + ":" + std::to_string(account.port);
    d.cwd.clear();
    d.type = TransferType::Ascii;
    d.hostKeyRefusal.clear();
    d.hostKeyAccepted = false;

    // A host key the user accepted may have taken longer than the connection waits: the key is
    // known now, and a second try asks nothing.
    for (int attempt = 0;; ++attempt) {
        d.curl = curl_easy_init();
        if (d.curl == nullptr) throw FtpError(FtpOperation::Connect, "Cannot start libcurl");
        d.prepare(d.folderUrl({}));
        d.set(CURLOPT_NOBODY, 1L);
        try {
            d.run(FtpOperation::Connect);
            break;
        } catch (const FtpError& e) {
            if (attempt > 0 || !d.hostKeyAccepted || !e.transient() || d.abortRequested.load()) throw;
        }
    }
    d.connected = true;
    if (d.onConnected) d.onConnected();
}

bool CurlFtpClient::isConnected() const noexcept { return impl_->connected; }

void CurlFtpClient::changeDir(const std::string& folder) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::ChangeDir);
    Impl::checkName(FtpOperation::ChangeDir, folder, "folder name");
    const std::string target = resolvePath(d.cwd, folder);
    bool statvfsFailed = false;
    if (d.sftp() && d.sftpStatvfs) {
        // SFTP has no current folder on the server: the statistics of the folder's file system
        // show in one round trip that it is there, where a listing takes as many as its size needs.
        const SList commands("statvfs " + sftpQuoted(target));
        d.prepare(d.folderUrl({}));
        d.subject = target;
        d.set(CURLOPT_NOBODY, 1L);
        d.set(CURLOPT_QUOTE, commands.list);
        try {
            d.run(FtpOperation::ChangeDir);
            d.cwd = target;
            return;
        } catch (const FtpError&) {
            if (d.abortRequested.load()) throw;
            statvfsFailed = true;  // missing, or a server without statvfs: the listing tells
        }
    }
    d.prepare(d.folderUrl(target));
    d.subject = target;
    if (d.sftp()) {
        // A listing shows that the folder is there.
        d.discardBody = true;
        d.set(CURLOPT_DIRLISTONLY, 1L);
        d.set(CURLOPT_WRITEFUNCTION, &Impl::onListing);
        d.set(CURLOPT_WRITEDATA, &d);
    } else {
        d.set(CURLOPT_NOBODY, 1L);
    }
    d.run(FtpOperation::ChangeDir);
    if (statvfsFailed) d.sftpStatvfs = false;
    d.cwd = target;
}

std::string CurlFtpClient::currentDir() const { return impl_->cwd; }

void CurlFtpClient::changeToLoginDir() {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::ChangeDir);
    // Every operation names its folder in its URL, which libcurl resolves from the login folder.
    d.cwd.clear();
}

void CurlFtpClient::makeDir(const std::string& folder) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::MakeDir);
    Impl::checkName(FtpOperation::MakeDir, folder, "folder name");
    const std::string target = resolvePath(d.cwd, folder);
    // Sent from the login folder, against which the resolved path holds.
    const SList commands(d.sftp() ? "mkdir " + sftpQuoted(target) : "MKD " + target);
    d.prepare(d.folderUrl({}));
    d.subject = target;
    d.set(CURLOPT_NOBODY, 1L);
    d.set(d.sftp() ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, commands.list);
    d.run(FtpOperation::MakeDir);
}

void CurlFtpClient::listNames(const NameSink& onName) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::NameList);
    // An SFTP listing names the folder itself and its parent too.
    const NameSink sink = !d.sftp() ? onName : NameSink([&onName](const std::string& name) {
        if (name != "." && name != "..") onName(name);
    });
    NameListReader reader(sink);
    d.prepare(d.folderUrl(d.cwd));
    d.subject = d.cwd;
    d.names = &reader;
    d.set(CURLOPT_DIRLISTONLY, 1L);
    d.set(CURLOPT_WRITEFUNCTION, &Impl::onListing);
    d.set(CURLOPT_WRITEDATA, &d);
    d.run(FtpOperation::NameList);
    d.names = nullptr;
    reader.finish();
}

namespace {

// Splits a resolved path into its folder ("" for the login folder) and its last name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::optional<std::uint64_t> CurlFtpClient::fileSize(const std::string& name) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::NameList);
    Impl::checkName(FtpOperation::NameList, name, "file name");
    const std::string target = resolvePath(d.cwd, name);
    if (splitPath(target).second.empty()) throw FtpError(FtpOperation::NameList, "No file name in " + inQuotes(name));
    // Without a body libcurl asks only for the file's record (SFTP stat, FTP SIZE).
    d.prepare(d.fileUrl(target));
    d.subject = target;
    d.set(CURLOPT_NOBODY, 1L);
    d.run(FtpOperation::NameList);
    curl_off_t size = -1;
    if (curl_easy_getinfo(d.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK || size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size);
}

void CurlFtpClient::deleteFile(const std::string& name) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::Delete);
    Impl::checkName(FtpOperation::Delete, name, "file name");
    const std::string target = resolvePath(d.cwd, name);
    const auto [folder, file] = splitPath(target);
    if (file.empty()) throw FtpError(FtpOperation::Delete, "No file name in " + inQuotes(name));
    const SList commands(d.sftp() ? "rm " + sftpQuoted(target) : "DELE " + file);
    d.prepare(d.folderUrl(d.sftp() ? std::string() : folder));
    d.subject = target;
    d.set(CURLOPT_NOBODY, 1L);
    d.set(d.sftp() ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, commands.list);
    d.run(FtpOperation::Delete);
}

void CurlFtpClient::rename(const std::string& from, const std::string& to) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::Rename);
    Impl::checkName(FtpOperation::Rename, from, "file name");
    Impl::checkName(FtpOperation::Rename, to, "file name");
    const std::string source = resolvePath(d.cwd, from);
    const std::string target = resolvePath(d.cwd, to);
    SList commands;
    if (d.sftp()) {
        commands.append("rename " + sftpQuoted(source) + " " + sftpQuoted(target));
    } else {
        commands.append("RNFR " + source);
        commands.append("RNTO " + target);
    }
    d.prepare(d.folderUrl({}));
    d.subject = source;
    d.set(CURLOPT_NOBODY, 1L);
    d.set(d.sftp() ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, commands.list);
    d.run(FtpOperation::Rename);
}

namespace {

// The remote path of an upload, resolved; throws when it names no file.
std::string uploadTarget(const std::string& cwd, const std::string& remotePath) {
    const std::string target = resolvePath(cwd, remotePath);
    if (splitPath(target).second.empty()) {
        throw FtpError(FtpOperation::Upload, "No file name in " + inQuotes(remotePath));
    }
    return target;
}

}  // namespace

void CurlFtpClient::Impl::store(std::istream& in, std::optional<std::uint64_t> size, const std::string& target,
                                const Progress& progress) {
    prepare(fileUrl(target));
    subject = target;
    this->progress = &progress;
    uploading = true;
    source = &in;
    uploadDone = 0;
    uploadTotal = size.value_or(0);
    set(CURLOPT_UPLOAD, 1L);
    set(CURLOPT_READFUNCTION, &Impl::onRead);
    set(CURLOPT_READDATA, this);
    // In ASCII mode the bytes on the wire differ from the file's size.
    if (!asciiMode() && size) set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(*size));
    run(FtpOperation::Upload);
    reportProgress(uploadTotal, uploadTotal);
    source = nullptr;
    this->progress = nullptr;
}

void CurlFtpClient::upload(const std::string& localPath, const std::string& remotePath, const Progress& progress) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::Upload);
    Impl::checkName(FtpOperation::Upload, remotePath, "remote file name");
    const std::string target = uploadTarget(d.cwd, remotePath);

    const std::filesystem::path localFs = toFsPath(localPath);
    std::error_code ec;
    if (std::filesystem::is_directory(localFs, ec)) {
        throw FileError("Cannot open file " + inQuotes(localPath) + ". " + reason(EISDIR));
    }
    errno = 0;
    std::ifstream in(localFs, std::ios::binary);
    if (!in) throw FileError("Cannot open file " + inQuotes(localPath) + ". " + reason(errno));
    const auto size = std::filesystem::file_size(localFs, ec);
    d.localPath = localPath;
    d.store(in, ec ? std::nullopt : std::optional<std::uint64_t>(size), target, progress);
}

void CurlFtpClient::uploadBytes(std::string_view bytes, const std::string& remotePath) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::Upload);
    Impl::checkName(FtpOperation::Upload, remotePath, "remote file name");
    const std::string target = uploadTarget(d.cwd, remotePath);
    std::istringstream in{std::string(bytes)};
    d.localPath = "(memory)";
    d.store(in, bytes.size(), target, {});
}

void CurlFtpClient::download(const std::string& remotePath, const std::string& localPath, const Progress& progress) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::Download);
    Impl::checkName(FtpOperation::Download, remotePath, "remote file name");
    const std::string source = resolvePath(d.cwd, remotePath);
    if (splitPath(source).second.empty()) {
        throw FtpError(FtpOperation::Download, "No file name in " + inQuotes(remotePath));
    }

    // Written beside the target and renamed over it once complete.
    const std::filesystem::path target = toFsPath(localPath);
    std::filesystem::path part = target;
    part.replace_filename("." + target.filename().string() + ".part");
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) {
        throw FileError("Cannot create file " + inQuotes(localPath) + ". " + reason(EISDIR));
    }
    errno = 0;
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError("Cannot create file " + inQuotes(localPath) + ". " + reason(errno));

    d.prepare(d.fileUrl(source));
    d.subject = source;
    d.progress = &progress;
    d.sink = &out;
    d.localPath = localPath;
    d.set(CURLOPT_WRITEFUNCTION, &Impl::onWrite);
    d.set(CURLOPT_WRITEDATA, &d);
    try {
        d.run(FtpOperation::Download);
        d.sink = nullptr;
        d.progress = nullptr;
        out.close();
        if (!out) {
            throw FileError("Cannot write file " + inQuotes(localPath) + ". " + reason(errno));
        }
        std::filesystem::rename(part, target, ec);
        if (ec) {
            throw FileError("Cannot write file " + inQuotes(localPath) + ". " + ec.message());
        }
    } catch (...) {
        d.sink = nullptr;
        d.progress = nullptr;
        out.close();
        std::filesystem::remove(part, ec);
        throw;
    }
}

namespace {

std::string joinRemote(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

}  // namespace

void CurlFtpClient::runUploads(const std::vector<UploadJob>& jobs, int connections, const UploadEvents& events) {
    using Clock = std::chrono::steady_clock;
    using Impl = CurlFtpClient::Impl;
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::Upload);
    for (const auto& job : jobs) {
        Impl::checkName(FtpOperation::Upload, job.remotePath, "remote file name");
        uploadTarget(d.cwd, job.remotePath);
    }
    // Growing waits before the tries after the first, a share of the timeout.
    const std::chrono::milliseconds waits[] = {d.options.timeout / 60, d.options.timeout / 20, d.options.timeout / 6};

    std::vector<std::uint64_t> sizes(jobs.size());
    std::uint64_t bytesTotal = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        std::error_code ec;
        sizes[i] = jobs[i].localPath.empty() ? jobs[i].bytes.size()
                                             : std::filesystem::file_size(toFsPath(jobs[i].localPath), ec);
        if (ec) sizes[i] = 0;
        bytesTotal += sizes[i];
    }
    // The jobs by stage, each stage in the order given.
    std::vector<std::size_t> order(jobs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return jobs[a].stage < jobs[b].stage; });

    // Each connection runs on a thread of its own: libcurl waits for the end of an upload and
    // the replies to the renames without returning, which would hold up every other connection
    // of one loop. What they tell goes through `shared` to this thread, which alone calls the
    // events.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t next = 0;     // into order: the first job not started
        std::size_t inStage = 0;  // jobs of the current stage started and not yet ended
        std::size_t running = 0;  // connections still working
        std::optional<FtpError> failure;
        std::exception_ptr localFailure;
        // What happened, for this thread to tell: kind, job, text.
        enum class Kind { Started, Arrived, Note };
        std::vector<std::tuple<Kind, std::size_t, std::string>> told;
    } shared;
    const auto tell = [&](Shared::Kind kind, std::size_t job, std::string text = {}) {
        std::lock_guard lock(shared.mutex);
        shared.told.emplace_back(kind, job, std::move(text));
        shared.changed.notify_all();
    };
    const auto fail = [&](std::optional<FtpError> error, std::exception_ptr local) {
        std::lock_guard lock(shared.mutex);
        if (!shared.failure)
            shared.failure = error ? std::move(error) : FtpError(FtpOperation::Upload, "Stopped by a local failure");
        if (local && !shared.localFailure) shared.localFailure = local;
        shared.changed.notify_all();
    };
    const auto stopped = [&]() { return d.abortRequested.load(); };

    struct Slot {
        Impl* impl = nullptr;
        std::unique_ptr<Impl> own;               // all but the client's own connection
        std::atomic<std::uint64_t> inFlight{0};  // bytes of the running upload sent
        // This connection's server refuses to rename onto an existing file: delete it first.
        bool deleteFirst = false;
    };
    // No more connections than files.
    std::vector<Slot> slots(std::clamp(std::min(static_cast<std::size_t>(std::max(connections, 1)), jobs.size()),
                                       std::size_t{1}, std::size_t{16}));
    slots[0].impl = &d;
    for (std::size_t i = 1; i < slots.size(); ++i) {
        auto other = std::make_unique<Impl>();
        other->account = d.account;
        other->options = d.options;
        // Several active-mode data connections at once stall on servers that connect back from
        // one port (the FTP convention): several connections use passive ones.
        other->options.passive = true;
        other->loginUser = d.loginUser;
        other->baseUrl = d.baseUrl;
        other->acceptedKey = d.acceptedKey;
        other->connected = true;  // logs in with its first transfer
        other->curl = curl_easy_init();
        if (other->curl == nullptr) throw FtpError(FtpOperation::Connect, "Cannot start libcurl");
        slots[i].impl = other.get();
        slots[i].own = std::move(other);
    }
    {
        std::lock_guard lock(d.poolMutex);
        for (std::size_t i = 1; i < slots.size(); ++i) d.poolSlots.push_back(slots[i].impl);
    }
    struct Unregister {
        Impl& d;
        bool passive;
        ~Unregister() {
            std::lock_guard lock(d.poolMutex);
            d.poolSlots.clear();
            d.options.passive = passive;
        }
    } unregister{d, d.options.passive};
    if (slots.size() > 1) d.options.passive = true;

    // Drives the prepared transfer of c to its end on its own loop, which a stop wakes.
    const auto perform = [&](Impl& c, Slot& slot) {
        c.startedAt = Clock::now();
        CURLM* m = c.ensureMulti();
        if (m == nullptr || curl_multi_add_handle(m, c.curl) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        for (;;) {
            int running = 0;
            curl_multi_perform(m, &running);
            slot.inFlight = c.uploadDone;
            std::optional<CURLcode> done;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == c.curl) done = msg->data.result;
            }
            if (done) {
                result = *done;
                break;
            }
            if (c.abortRequested.load() || stopped()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (c.overLimit()) {
                c.timedOut = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            curl_multi_poll(m, nullptr, 0, kPollMs, nullptr);
        }
        curl_multi_remove_handle(m, c.curl);
        return result;
    };

    // One file on one connection: up under its temporary name, renamed in the same transfer so
    // that it is in place as soon as it is complete; tried again after a drop or a 4xx.
    const auto upload = [&](Slot& slot, std::size_t index) {
        const UploadJob& job = jobs[index];
        Impl& c = *slot.impl;
        const std::string target = resolvePath(d.cwd, job.remotePath);
        const auto [folder, name] = splitPath(target);
        const std::string tempName = temporaryUploadName(name);
        const std::string temp = joinRemote(folder, tempName);
        SList commands;
        // The old file deleted, then the rename; or only the temporary file removed.
        const auto runCommands = [&](bool rename) {
            commands.clear();
            if (c.sftp()) {
                if (rename) {
                    commands.append("*rm " + sftpQuoted(target));
                    commands.append("rename " + sftpQuoted(temp) + " " + sftpQuoted(target));
                } else {
                    commands.append("*rm " + sftpQuoted(temp));
                }
                c.prepare(c.folderUrl({}));
                c.set(CURLOPT_QUOTE, commands.list);
            } else {
                if (rename) {
                    commands.append("*DELE " + name);
                    commands.append("RNFR " + tempName);
                    commands.append("RNTO " + name);
                } else {
                    commands.append("*DELE " + tempName);
                }
                c.prepare(c.folderUrl(folder));
                c.set(CURLOPT_POSTQUOTE, commands.list);
            }
            c.subject = target;
            c.set(CURLOPT_NOBODY, 1L);
            return perform(c, slot);
        };
        for (int tries = 0;; ++tries) {
            tell(Shared::Kind::Started, index);
            std::ifstream file;
            std::istringstream memory;
            std::istream* in = &memory;
            if (job.localPath.empty()) {
                memory.str(job.bytes);
            } else {
                errno = 0;
                file.open(toFsPath(job.localPath), std::ios::binary);
                if (!file) throw FileError("Cannot open file " + inQuotes(job.localPath) + ". " + reason(errno));
                in = &file;
            }
            c.type = job.type;
            c.prepare(c.fileUrl(temp));
            c.subject = target;
            c.uploading = true;
            c.source = in;
            c.localPath = job.localPath.empty() ? std::string("(memory)") : job.localPath;
            c.uploadTotal = sizes[index];
            c.set(CURLOPT_UPLOAD, 1L);
            c.set(CURLOPT_READFUNCTION, &Impl::onRead);
            c.set(CURLOPT_READDATA, &c);
            if (!c.asciiMode()) c.set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(sizes[index]));
            commands.clear();
            if (c.sftp()) {
                if (slot.deleteFirst) commands.append("*rm " + sftpQuoted(target));
                commands.append("rename " + sftpQuoted(temp) + " " + sftpQuoted(target));
            } else {
                // In the folder the upload changed to; a refused RNTO is told by its reply.
                if (slot.deleteFirst) commands.append("*DELE " + name);
                commands.append("RNFR " + tempName);
                commands.append("*RNTO " + name);
            }
            c.set(CURLOPT_POSTQUOTE, commands.list);
            CURLcode rc = perform(c, slot);
            slot.inFlight = 0;
            if (c.callbackError) {
                const std::exception_ptr error = c.callbackError;
                c.callbackError = nullptr;
                std::rethrow_exception(error);
            }
            bool refusedRename = false;
            if (rc == CURLE_OK) {
                refusedRename = !c.sftp() && !c.reply.empty() && replyCodeOf(c.reply.back()) >= 400;
            } else if (rc == CURLE_QUOTE_ERROR && c.sftp()) {
                refusedRename = true;  // the file is complete; its rename was refused
            }
            // A file in place counts as arrived even when a stop came meanwhile.
            if (rc == CURLE_OK && !refusedRename) {
                tell(Shared::Kind::Arrived, index);
                return;
            }
            if (stopped()) return;
            FtpOperation op = FtpOperation::Upload;
            if (refusedRename && !slot.deleteFirst) {
                slot.deleteFirst = true;
                tell(Shared::Kind::Note, index,
                     "The server refuses to rename onto an existing file: this connection deletes the old file just "
                     "before each rename");
                rc = runCommands(true);
                refusedRename = false;
                op = FtpOperation::Rename;
                if (rc == CURLE_OK) {
                    tell(Shared::Kind::Arrived, index);
                    return;
                }
                if (stopped()) return;
            }
            FtpError error =
                refusedRename
                    ? FtpError(FtpOperation::Rename,
                               printable(c.sftp() ? std::string(trimLineEnd(c.errorBuffer)) : c.reply.back()), 550)
                    : c.errorOf(rc == CURLE_QUOTE_ERROR ? FtpOperation::Rename : op, rc);
            bool failedElsewhere = false;
            {
                std::lock_guard lock(shared.mutex);
                failedElsewhere = shared.failure.has_value();
            }
            if (error.transient() && tries < static_cast<int>(std::size(waits)) && !failedElsewhere) {
                tell(Shared::Kind::Note, index, "Retrying " + printable(job.remotePath) + " (" + error.what() + ")");
                std::unique_lock lock(shared.mutex);
                shared.changed.wait_for(lock, waits[tries], [&] { return stopped() || shared.failure.has_value(); });
                if (stopped() || shared.failure) return;
                continue;
            }
            // The temporary file goes, where the connection still serves.
            if (!error.transient()) runCommands(false);
            fail(std::move(error), nullptr);
            return;
        }
    };

    // A connection takes the next jobs of the current stage; a later stage waits until every
    // job of the earlier one has ended.
    const auto work = [&](Slot& slot) {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(shared.mutex);
                shared.changed.wait(lock, [&] {
                    if (shared.failure || stopped() || shared.next == order.size()) return true;
                    return shared.inStage == 0 || jobs[order[shared.next]].stage == jobs[order[shared.next - 1]].stage;
                });
                if (shared.failure || stopped() || shared.next == order.size()) break;
                index = order[shared.next++];
                ++shared.inStage;
            }
            try {
                upload(slot, index);
            } catch (const FtpError& e) {
                fail(e, nullptr);
            } catch (...) {
                fail(std::nullopt, std::current_exception());
            }
            std::lock_guard lock(shared.mutex);
            --shared.inStage;
            shared.changed.notify_all();
        }
        std::lock_guard lock(shared.mutex);
        --shared.running;
        shared.changed.notify_all();
    };

    UploadProgress totals;
    totals.filesTotal = jobs.size();
    totals.bytesTotal = bytesTotal;
    auto lastReport = Clock::now() - std::chrono::seconds(1);
    const auto report = [&](bool force) {
        if (!events.progress) return;
        const auto now = Clock::now();
        if (!force && now - lastReport < std::chrono::milliseconds(100)) return;
        lastReport = now;
        UploadProgress p = totals;
        for (const auto& slot : slots) p.bytesDone += slot.inFlight.load();
        p.bytesDone = std::min(p.bytesDone, p.bytesTotal);
        events.progress(p);
    };
    report(true);

    shared.running = slots.size();
    std::vector<std::thread> threads;
    threads.reserve(slots.size());
    for (auto& slot : slots) threads.emplace_back(work, std::ref(slot));
    // A stop reaches the workers through the flags abort() sets; this thread wakes them too.
    bool wokenByStop = false;
    for (;;) {
        std::vector<std::tuple<Shared::Kind, std::size_t, std::string>> told;
        bool done = false;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait_for(lock, std::chrono::milliseconds(50),
                                    [&] { return !shared.told.empty() || shared.running == 0; });
            told.swap(shared.told);
            done = shared.running == 0;
        }
        if (stopped() && !wokenByStop) {
            wokenByStop = true;
            std::lock_guard lock(shared.mutex);
            shared.changed.notify_all();
        }
        for (auto& [kind, job, text] : told) {
            try {
                if (kind == Shared::Kind::Started) {
                    if (events.started) events.started(job);
                } else if (kind == Shared::Kind::Note) {
                    if (events.note) events.note(text);
                } else {
                    ++totals.filesDone;
                    totals.bytesDone += sizes[job];
                    if (events.arrived) events.arrived(job);
                    report(true);
                }
            } catch (...) {
                fail(std::nullopt, std::current_exception());
            }
        }
        report(false);
        if (done && told.empty()) break;
    }
    for (auto& thread : threads) thread.join();
    if (stopped()) {
        d.closeConnection();
        throw FtpError(FtpOperation::Upload, "Aborted");
    }
    report(true);
    if (shared.localFailure) std::rethrow_exception(shared.localFailure);
    if (shared.failure) throw *shared.failure;
}

void CurlFtpClient::setTransferType(TransferType type) { impl_->type = type; }

TransferType CurlFtpClient::transferType() const noexcept { return impl_->type; }

std::string CurlFtpClient::command(const std::string& line) {
    Impl& d = *impl_;
    d.ensureConnected(FtpOperation::Command);
    d.requireFtp(FtpOperation::Command, "A raw command");
    Impl::checkName(FtpOperation::Command, line, "command");
    // libcurl reads a leading "*" as "ignore a failure"; no FTP command starts with one.
    if (line.front() == '*') throw FtpError(FtpOperation::Command, "Invalid command " + inQuotes(line));
    const SList commands(line);
    d.prepare(d.folderUrl(d.cwd));
    d.subject = line;
    d.set(CURLOPT_NOBODY, 1L);
    d.set(CURLOPT_POSTQUOTE, commands.list);
    d.run(FtpOperation::Command);
    std::string text;
    for (const auto& replyLine : d.reply) {
        if (!text.empty()) text += "\r\n";
        text += replyLine;
    }
    return text;
}

void CurlFtpClient::disconnect() {
    Impl& d = *impl_;
    if (!d.connected && d.curl == nullptr) return;
    d.closeConnection();
}

void CurlFtpClient::abort() noexcept {
    Impl& d = *impl_;
    d.abortRequested = true;
    {
        std::lock_guard lock(d.poolMutex);
        for (Impl* slot : d.poolSlots) {
            slot->abortRequested = true;
            slot->shutDownSockets();
        }
    }
    d.shutDownSockets();
    std::lock_guard lock(d.multiMutex);
    if (d.multi != nullptr) curl_multi_wakeup(d.multi);
}

}  // namespace pm
