/*
 * Runs an sshd that offers one test user SFTP only, confined to root_, while tests look at the
 * same files directly on disk. The constructor prepares the folders, the user, two client keys and
 * authorized_keys, then calls replaceHostKey(), which makes the host key, writes the configuration
 * and starts the server. A later call to replaceHostKey() restarts the server with a new key on
 * the same port. A setup step that fails leaves its reason in startError_ and started_ false. The
 * file helpers run as root, so they hand what they create to the test user.
 */
#include "support/sshserver.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pm::test {

namespace {

// The test user, made once per machine: a login for SFTP only, with a known password. Two
// test programs may make it at the same time; the loser of that race finds it made.
bool ensureTestUser(const std::string& logPath, std::string& error) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Success is judged by whether the user exists, not by useradd's result, which is a
        // failure for the program that loses the race.
        if (::getpwnam(OpenSshServer::kUser) == nullptr) {
            std::string ignored;
            runTool({"/usr/sbin/useradd", "--create-home", "--shell", "/bin/sh", OpenSshServer::kUser}, logPath,
                    ignored);
        }
        // The password is set even when the user was there before, so it matches kPassword in each
        // run.
        if (::getpwnam(OpenSshServer::kUser) != nullptr) {
            const std::string input = logPath + ".in";
            writeFile(input, std::string(OpenSshServer::kUser) + ":" + OpenSshServer::kPassword + "\n");
            // chpasswd reads standard input, which runTool points at its log: give it the line.
            if (runTool({"/bin/sh", "-c", "/usr/sbin/chpasswd < '" + input + "'"}, logPath, error)) return true;
        }
        // /etc/passwd or /etc/shadow locked by the other program for a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Still empty when chpasswd never ran because the user never appeared; otherwise the tool's
    // own message is kept.
    if (error.empty()) error = "cannot make the test user " + std::string(OpenSshServer::kUser);
    return false;
}

// The user is looked up on each call, and false means it does not exist or the chown was refused.
bool chownToUser(const std::string& path) {
    const passwd* user = ::getpwnam(OpenSshServer::kUser);
    return user != nullptr && ::chown(path.c_str(), user->pw_uid, user->pw_gid) == 0;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

OpenSshServer::OpenSshServer() {
    if (::geteuid() != 0) {
        startError_ = "the OpenSSH test server runs only as root";
        return;
    }
    if (::access("/usr/sbin/sshd", X_OK) != 0 || ::access("/usr/bin/ssh-keygen", X_OK) != 0) {
        startError_ = "openssh-server or openssh-client is not installed";
        return;
    }
    // Every folder above a session's own must be root's and writable by nobody else: not /tmp.
    std::filesystem::create_directories("/run/sshd");
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/run/postmill-sftp-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        startError_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    // Set only once the folder exists, since the destructor removes whatever dir_ names. mkdtemp
    // creates it with mode 0700; 0755 below lets the test user's session pass through.
    dir_ = pattern;
    ::chmod(dir_.c_str(), 0755);
    // Stays root's own, as sshd demands of a ChrootDirectory. The test user therefore cannot
    // create entries at the top level, only in folders handed over by makeFolder().
    root_ = dir_ + "/root";
    std::filesystem::create_directory(root_);
    ::chmod(root_.c_str(), 0755);
    const std::string log = dir_ + "/tools.log";
    if (!ensureTestUser(log, startError_)) return;

    clientKey_ = dir_ + "/client_ed25519";
    lockedClientKey_ = dir_ + "/client_locked";
    for (const auto& [key, phrase] :
         {std::pair{clientKey_, std::string()}, std::pair{lockedClientKey_, std::string(kKeyPassphrase)}}) {
        if (!runTool({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", phrase, "-C", "postmill test", "-f", key},
                     log, startError_)) {
            return;
        }
    }
    // Read by sshd as the test user.
    const std::string authorized = dir_ + "/authorized_keys";
    // Either key opens the same account; they differ in that the second private key needs
    // kKeyPassphrase.
    writeFile(authorized, readFile(clientKey_ + ".pub") + readFile(lockedClientKey_ + ".pub"));
    ::chmod(authorized.c_str(), 0644);
    config_ = dir_ + "/sshd_config";
    // started_ is still false during this call, which makes replaceHostKey() ask for a free port.
    started_ = replaceHostKey();
}

OpenSshServer::~OpenSshServer() {
    // The server must be down before its configuration, keys and served files are removed.
    stop();
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool OpenSshServer::replaceHostKey() {
    const std::string hostKey = dir_ + "/host_ed25519";
    const std::string log = dir_ + "/tools.log";
    std::error_code ec;
    // ssh-keygen asks before it overwrites an existing key, so the old pair has to go first.
    std::filesystem::remove(hostKey, ec);
    std::filesystem::remove(hostKey + ".pub", ec);
    if (!runTool({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", hostKey}, log, startError_)) {
        return false;
    }
    const std::string fingerprintLog = dir_ + "/fingerprint.txt";
    std::filesystem::remove(fingerprintLog, ec);
    if (!runTool({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", hostKey + ".pub"}, fingerprintLog, startError_)) {
        return false;
    }
    // "256 SHA256:abc... comment (ED25519)"
    const std::string line = firstLine(readFile(fingerprintLog));
    const std::size_t from = line.find("SHA256:");
    // For "256 SHA256:abc me (ED25519)" from is 4 and the next space is at 14, which gives
    // "SHA256:abc". Without the marker the fingerprint is empty.
    fingerprint_ = from == std::string::npos ? std::string() : line.substr(from, line.find(' ', from) - from);

    // start() fills in {PORT}. internal-sftp runs inside sshd itself, so the chroot needs no
    // shell, program or library.
    const std::string config =
        "Port {PORT}\n"
        "ListenAddress 127.0.0.1\n"
        "HostKey " +
        hostKey +
        "\n"
        "PidFile " +
        dir_ +
        "/sshd.pid\n"
        "UsePAM no\n"
        "Subsystem sftp internal-sftp\n"
        "ForceCommand internal-sftp\n"
        "ChrootDirectory " +
        root_ +
        "\n"
        "AuthorizedKeysFile " +
        dir_ +
        "/authorized_keys\n"
        "StrictModes no\n"
        "PasswordAuthentication yes\n"
        "KbdInteractiveAuthentication no\n"
        "PubkeyAuthentication yes\n"
        "PermitRootLogin no\n"
        "AllowUsers " +
        std::string(kUser) +
        "\n"
        "MaxStartups 64\n"
        "MaxSessions 64\n"
        "LogLevel VERBOSE\n";
    // On a restart the old port is kept, so a client meets a different key at the same host and
    // port, as when a known server's key changes. The value 0 lets start() choose.
    const int port = started_ ? this->port() : 0;
    stop();
    return start({"/usr/sbin/sshd", "-D", "-e", "-f", config_}, dir_ + "/server.log", config_, config, port);
}

std::string OpenSshServer::knownHostsLine() const {
    const std::string pub = readFile(dir_ + "/host_ed25519.pub");
    const std::size_t typeEnd = pub.find(' ');
    const std::size_t keyEnd = pub.find_first_of(" \n", typeEnd + 1);
    return "[127.0.0.1]:" + std::to_string(port()) + " " + pub.substr(0, keyEnd);
}

void OpenSshServer::makeFolder(const std::string& rel) const {
    std::filesystem::path path = root_;
    // Goes level by level so that each folder gets its owner: "a/b" hands over "a", then "a/b".
    // root_ itself is not touched.
    for (const auto& part : std::filesystem::path(rel)) {
        path /= part;
        std::filesystem::create_directories(path);
        chownToUser(path.string());
    }
}

std::string OpenSshServer::write(const std::string& rel, const std::string& bytes) const {
    const std::filesystem::path path = file(rel);
    const std::filesystem::path parent = std::filesystem::path(rel).parent_path();
    // A bare name such as "x.txt" has no parent and goes straight into root_.
    if (!parent.empty()) makeFolder(parent.string());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing first brings out a write error, such as a full disk, before the path is returned as
    // written.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    out.close();
    chownToUser(path.string());
    return path.string();
}

std::string OpenSshServer::read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    if (!in.good()) {
        // Marks the test as failed but lets it run on with an empty result.
        ADD_FAILURE() << "cannot read " << rel << " on the SFTP server";
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool OpenSshServer::exists(const std::string& rel) const { return std::filesystem::exists(file(rel)); }

std::vector<std::string> OpenSshServer::names(const std::string& rel) const {
    std::vector<std::string> names;
    // Lists one level, folders included, and throws when rel is not a readable folder. Directory
    // order is unspecified, hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(file(rel))) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace pm::test
