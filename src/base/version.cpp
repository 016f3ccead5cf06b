/*
 * Builds the version texts from macros fixed at compile time, with fallbacks where the build
 * defines none. The path does not select a version: it is only tested for existence and, for the
 * date text, asked for its modification time.
 */
#include "base/version.h"

#include "base/fileio.h"
#include "base/paths.h"

#include <ctime>
#include <sys/stat.h>

#ifndef POSTMILL_VERSION
#define POSTMILL_VERSION "0.0.0"
#endif
#ifndef POSTMILL_BUILD_NUMBER
#define POSTMILL_BUILD_NUMBER "0"
#endif
#ifndef POSTMILL_HOMEPAGE
#define POSTMILL_HOMEPAGE ""
#endif

namespace pm {

std::string fileVersionText(const std::string& exePath) {
    if (!fileExists(exePath)) return {};
    return std::string(POSTMILL_VERSION) + "." + POSTMILL_BUILD_NUMBER;
}

std::string productVersionText(const std::string& exePath) {
    if (!fileExists(exePath)) return {};
    return POSTMILL_VERSION;
}

std::string fileDateTimeText(const std::string& exePath) {
    struct stat st {};
    if (exePath.empty() || ::stat(toFsPath(exePath).c_str(), &st) != 0) return {};
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    ::localtime_r(&t, &tm);
    char buf[128];
    // The format follows the process's current locale. strftime returns 0 when the text does not
    // fit in buf, which gives an empty result.
    const std::size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
    return std::string(buf, n);
}

VersionInfo VersionInfo::ofExecutable(const std::string& exePath) {
    return VersionInfo{fileVersionText(exePath), productVersionText(exePath), fileDateTimeText(exePath)};
}

std::string productHomepage() { return POSTMILL_HOMEPAGE; }

}  // namespace pm
