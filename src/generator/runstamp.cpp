#include "generator/runstamp.h"

#include "base/apphome.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>

namespace pm {

namespace {

// The folder as every process names it: absolute, links resolved, without a trailing separator,
// so that "site", "./site/" and a link to it share one stamp.
std::string folderKey(std::string_view mainFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(toFsPath(mainFolder), ec);
    if (ec) p = toFsPath(mainFolder);
    const fs::path canonical = fs::weakly_canonical(p, ec);
    std::string key = (ec ? p.lexically_normal() : canonical).generic_string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// FNV-1a: a stable name for the folder, the same in every build.
std::string hashName(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    std::string out;
    for (int shift = 56; shift >= 0; shift -= 8) appendHex(out, static_cast<unsigned char>(h >> shift));
    return out;
}

}  // namespace

std::string runStampPath(const AppHome& home, std::string_view mainFolder) {
    return home.exeFolder() + "site-runs" + kPathSep + hashName(folderKey(mainFolder)) + ".txt";
}

void stampGenerationRun(const AppHome& home, std::string_view mainFolder) noexcept {
    if (home.home.empty()) return;  // no home: nowhere to leave it
    try {
        // Unique across processes and quick runs alike: the time and a random number.
        static thread_local std::mt19937_64 random{std::random_device{}()};
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const std::string token = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) +
                                  "-" + std::to_string(random());
        const std::string path = runStampPath(home, mainFolder);
        createFolder(home.exeFolder() + "site-runs");
        writeFile(path, token + "\r\n" + folderKey(mainFolder) + "\r\n");
    } catch (...) {
        // No stamp: an open preview just does not reload.
    }
}

}  // namespace pm
