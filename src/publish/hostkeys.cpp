/*
 * Looks SSH host keys up in OpenSSH known-hosts files, records them there, and derives a key's
 * type and fingerprint from its wire form. A lookup or a recording reads the type out of the blob,
 * turns it into libssh2's key bits, then feeds the file's lines into a KnownHostSet and asks
 * libssh2 for its verdict. A lookup loads a whole file into one set, while a recording gives each
 * line a set of its own, so that the verdict belongs to that line alone.
 */
#include "publish/hostkeys.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <cstdlib>
#include <libssh2.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>

namespace pm {

namespace {

// libssh2_init is not thread-safe, so call_once lets the first of several concurrent callers run
// it while the others wait.
void initLibssh2Once() {
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

// A known-hosts collection; libssh2 ties it to a session, which is never connected here.
class KnownHostSet final {
public:
    KnownHostSet() {
        initLibssh2Once();
        session_ = libssh2_session_init();
        if (session_ != nullptr) hosts_ = libssh2_knownhost_init(session_);
        if (hosts_ == nullptr) throw Error("Cannot start libssh2's known-hosts support");
    }
    // The collection allocates through its session, so it has to be freed before the session is.
    ~KnownHostSet() {
        if (hosts_ != nullptr) libssh2_knownhost_free(hosts_);
        if (session_ != nullptr) libssh2_session_free(session_);
    }
    KnownHostSet(const KnownHostSet&) = delete;
    KnownHostSet& operator=(const KnownHostSet&) = delete;

    // False for a line libssh2 does not take (a comment, a marker, a key type it does not know).
    bool addLine(std::string_view line) {
        if (line.empty() || line.front() == '#') return false;
        // A copy that ends there: libssh2 looks at the byte after the line for its line end.
        const std::string own(line);
        return libssh2_knownhost_readline(hosts_, own.c_str(), own.size(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) == 0;
    }

    int check(std::string_view host, int port, std::string_view keyBlob, int keyBits) {
        const std::string h(host);
        return libssh2_knownhost_checkp(hosts_, h.c_str(), port, keyBlob.data(), keyBlob.size(),
                                        LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | keyBits, nullptr);
    }

    // The OpenSSH line for the key, with its line end.
    std::string lineFor(std::string_view host, int port, std::string_view keyBlob, int keyBits) {
        // The check takes the port as an argument, but libssh2_knownhost_addc does not, so here
        // the port has to be part of the name, as in "[example]:2222".
        const std::string name = knownHostName(host, port);
        libssh2_knownhost* entry = nullptr;
        if (libssh2_knownhost_addc(hosts_, name.c_str(), nullptr, keyBlob.data(), keyBlob.size(), nullptr, 0,
                                   LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | keyBits,
                                   &entry) != 0) {
            throw Error("Cannot record the host key of " + name);
        }
        std::string line(8192, '\0');
        size_t length = 0;
        if (libssh2_knownhost_writeline(hosts_, entry, line.data(), line.size(), &length,
                                        LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0) {
            throw Error("Cannot record the host key of " + name);
        }
        line.resize(length);
        return line;
    }

private:
    LIBSSH2_SESSION* session_ = nullptr;
    LIBSSH2_KNOWNHOSTS* hosts_ = nullptr;
};

int keyBitsOf(std::string_view type) {
    if (type == "ssh-ed25519") return LIBSSH2_KNOWNHOST_KEY_ED25519;
    if (type == "ecdsa-sha2-nistp256") return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    if (type == "ecdsa-sha2-nistp384") return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    if (type == "ecdsa-sha2-nistp521") return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    if (type == "ssh-rsa") return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    if (type == "ssh-dss") return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
}

// The views point into text, so its owner has to outlive them. A final line end adds no empty
// line: a\r\nb\n gives "a" and "b".
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would not end.
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

}  // namespace

std::string knownHostName(std::string_view host, int port) {
    if (port == 22) return std::string(host);
    return "[" + std::string(host) + "]:" + std::to_string(port);
}

std::string hostKeyType(std::string_view keyBlob) {
    if (keyBlob.size() < 4) return {};
    // Where char is signed, a byte of 0x80 or more would be sign-extended and spoil the length,
    // hence the step through unsigned char.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(keyBlob[i])); };
    const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    // The blob opens with a big-endian length and then the name: 00 00 00 0B is 11, so
    // "ssh-ed25519" needs at least 15 bytes. The limit of 64 is tested before 4 + length is
    // formed, which keeps that sum from overflowing.
    if (length == 0 || length > 64 || keyBlob.size() < 4 + length) return {};
    return std::string(keyBlob.substr(4, length));
}

std::string hostKeyFingerprint(std::string_view keyBlob) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(keyBlob.data(), keyBlob.size(), digest, &digestLength, EVP_sha256(), nullptr) != 1) {
        throw Error("Cannot compute the fingerprint of a host key");
    }
    // The 32 digest bytes give 4 * ((32 + 2) / 3) = 44 characters, and the extra one takes the NUL
    // that EVP_EncodeBlock appends. The last of the 44 is padding, so 43 remain after the
    // trimming.
    std::string encoded(4 * ((digestLength + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(digestLength));
    encoded.resize(static_cast<std::size_t>(written));
    while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
    return "SHA256:" + encoded;
}

HostKeyMatch matchHostKey(const std::vector<std::string>& files, std::string_view host, int port,
                          std::string_view keyBlob) {
    const int bits = keyBitsOf(hostKeyType(keyBlob));
    bool changed = false;
    for (const auto& file : files) {
        if (file.empty()) continue;
        const std::optional<std::string> text = readTextFileIfPresent(file);
        if (!text) continue;
        KnownHostSet set;
        for (const auto line : linesOf(*text)) set.addLine(line);
        const int result = set.check(host, port, keyBlob, bits);
        if (result == LIBSSH2_KNOWNHOST_CHECK_MATCH) return HostKeyMatch::Known;
        // A mismatch is only remembered, since a later file may hold the very key: another key in
        // the first file and this one in the second give Known.
        if (result == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) changed = true;
    }
    return changed ? HostKeyMatch::Changed : HostKeyMatch::Unknown;
}

void recordHostKey(const std::string& file, std::string_view host, int port, std::string_view keyBlob) {
    const int bits = keyBitsOf(hostKeyType(keyBlob));
    const std::string text = readTextFileIfPresent(file).value_or(std::string());
    // Every line stays but those that hold a key of this type for the host.
    std::string out;
    for (const auto line : linesOf(text)) {
        KnownHostSet one;
        if (one.addLine(line)) {
            const int result = one.check(host, port, keyBlob, bits);
            if (result == LIBSSH2_KNOWNHOST_CHECK_MATCH || result == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) continue;
        }
        // Blank lines are dropped, and because linesOf cuts the CR of a CRLF, the kept lines are
        // written with a plain LF.
        if (line.empty()) continue;
        out.append(line);
        out.push_back('\n');
    }
    KnownHostSet fresh;
    // lineFor throws before anything is written, so a key that cannot be recorded leaves the file
    // as it was.
    out += fresh.lineFor(host, port, keyBlob, bits);
    if (out.back() != '\n') out.push_back('\n');
    const std::filesystem::path folder = toFsPath(file).parent_path();
    if (!folder.empty()) createFolder(fromFsPath(folder));
    writeFile(file, out, WriteOptions{.durable = true});
}

std::string userKnownHostsFile() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return fromFsPath(std::filesystem::path(home) / ".ssh" / "known_hosts");
}

}  // namespace pm
