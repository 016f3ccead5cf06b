#include "generator/runstamp.h"

#include "generator/folderkey.h"

#include "base/apphome.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>

namespace pm {

std::string runStampPath(const AppHome& home, std::string_view mainFolder) {
    return home.exeFolder() + "site-runs" + kPathSep + folderFileName(mainFolder) + ".txt";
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
