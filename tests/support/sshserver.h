#pragma once

#include "support/ftpserver.h"

#include <string>
#include <vector>

namespace pm::test {

// Debian's OpenSSH server on 127.0.0.1 at a free port with a host key of its own, serving SFTP
// only to one test user, who logs in with a key (clientKey(), or the passphrase-protected
// lockedClientKey()) or with kPassword. Every session is shut in a folder of its own, which SFTP
// clients see as "/" and which also is the login folder; root() is that folder here. Needs root
// (the server authenticates another user and shuts sessions in); when it cannot start,
// started() is false and skipReason() says why.
class OpenSshServer final : public ServerProcess {
public:
    static constexpr const char* kUser = "postmill-sftp";
    static constexpr const char* kPassword = "Sftp-pass 4#q";
    static constexpr const char* kKeyPassphrase = "key phrase 9";

    OpenSshServer();
    ~OpenSshServer();
    OpenSshServer(const OpenSshServer&) = delete;
    OpenSshServer& operator=(const OpenSshServer&) = delete;

    bool started() const noexcept { return started_; }
    const std::string& skipReason() const noexcept { return startError_; }

    const std::string& root() const noexcept { return root_; }
    std::string file(const std::string& rel) const { return root_ + "/" + rel; }
    // A folder below the root that the test user may write into, with its parents.
    void makeFolder(const std::string& rel) const;
    // Writes bytes to rel as the test user's file, creating its folders; returns the path.
    std::string write(const std::string& rel, const std::string& bytes) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    std::vector<std::string> names(const std::string& rel) const;

    const std::string& clientKey() const noexcept { return clientKey_; }
    const std::string& lockedClientKey() const noexcept { return lockedClientKey_; }
    // The server's host key as a known-hosts line ("[127.0.0.1]:PORT ssh-ed25519 AAAA...").
    std::string knownHostsLine() const;
    // The host key's fingerprint as ssh-keygen shows it ("SHA256:...").
    const std::string& fingerprint() const noexcept { return fingerprint_; }
    // Gives the server a new host key (a restart on the same port): a changed key.
    bool replaceHostKey();

private:
    bool launch();

    std::string dir_;  // root-owned and readable by the test user, as sshd wants
    std::string root_;
    std::string clientKey_;
    std::string lockedClientKey_;
    std::string fingerprint_;
    std::string config_;
    bool started_ = false;
};

}  // namespace pm::test
