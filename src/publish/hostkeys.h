#pragma once

#include "publish/ftpclient.h"

#include <string>
#include <string_view>
#include <vector>

namespace pm {

// SSH host keys against OpenSSH known-hosts files (plain and hashed host names, "[host]:port"
// for ports other than 22), read and written through libssh2's known-hosts support.

enum class HostKeyMatch {
    Known,    // a file holds this key for the host
    Unknown,  // no file holds a key of this type for the host
    Changed,  // a file holds another key of this type for the host, and none holds this one
};

// The name known-hosts files give the host: "host" at port 22, "[host]:port" elsewhere.
std::string knownHostName(std::string_view host, int port);

// The key's type as its wire form names it ("ssh-ed25519"); empty for a blob too short to say.
std::string hostKeyType(std::string_view keyBlob);

// "SHA256:" + the base64 (unpadded) of the SHA-256 of the key's wire form, as OpenSSH shows it.
std::string hostKeyFingerprint(std::string_view keyBlob);

// Looks the key (its wire form) up for host at port in each file; a missing file holds nothing.
// Throws FileError for a file that is there but cannot be read.
HostKeyMatch matchHostKey(const std::vector<std::string>& files, std::string_view host, int port,
                          std::string_view keyBlob);

// Records the key for host at port in file (created when missing), replacing the keys of the
// same type that the file held for the host. Written atomically.
void recordHostKey(const std::string& file, std::string_view host, int port, std::string_view keyBlob);

// The user's own known-hosts file, ~/.ssh/known_hosts (a Windows-1250 path); empty without a
// home folder.
std::string userKnownHostsFile();

}  // namespace pm
