/*
 * Gives every spelling of a folder one text key and a fixed-width file name: folderFileName hashes
 * what folderKey trims from canonicalFolder's path.
 */
#include "generator/folderkey.h"

#include "base/paths.h"
#include "base/text.h"

#include <cstdint>
#include <xxhash.h>

namespace pm {

std::filesystem::path canonicalFolder(std::string_view folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(toFsPath(folder), ec);
    if (ec) p = toFsPath(folder);
    // Resolves links in the part that exists and keeps the rest, so a folder not made yet still
    // gets a key.
    const fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? p : c).lexically_normal();
}

std::string folderKey(std::string_view folder) {
    std::string key = canonicalFolder(folder).generic_string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

std::string folderFileName(std::string_view folder) {
    const std::string key = folderKey(folder);
    const std::uint64_t h = XXH3_64bits(key.data(), key.size());
    std::string out;
    for (int shift = 56; shift >= 0; shift -= 8) appendHex(out, static_cast<unsigned char>(h >> shift));
    return out;
}

}  // namespace pm
