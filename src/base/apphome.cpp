/*
 * Chooses the application home and the folders of read-only resources, and builds paths from them.
 * resolveAppHome fills an AppHome; its path methods then start from home through exeFolder, which
 * adds the separator that home is stored without. findResource tries the home first and then
 * dataDirs in their stored order.
 */
#include "base/apphome.h"

#include "base/fileio.h"
#include "base/paths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#ifndef POSTMILL_INSTALLED_DATADIR
#define POSTMILL_INSTALLED_DATADIR ""
#endif

namespace pm {

namespace {

std::string folderOf(const std::string& file) {
    const auto pos = file.find_last_of(kPathSep);
    // A bare file name has no folder part and stands for the current folder.
    return pos == std::string::npos ? std::string(".") : file.substr(0, pos);
}

std::string withoutTrailingSep(std::string p) {
    while (p.size() > 1 && p.back() == kPathSep) p.pop_back();
    return p;
}

std::string absolute(const std::string& p) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(toFsPath(p), ec);
    // Folds ".." textually, without following symbolic links; if no absolute path can be had, the
    // input is returned as it was.
    return ec ? p : fromFsPath(abs.lexically_normal());
}

bool writable(const std::string& folder) { return ::access(toFsPath(folder).c_str(), W_OK) == 0; }

}  // namespace

std::string AppHome::exeFolder() const { return addBackslash(home); }

std::string AppHome::settingsFile() const { return exeFolder() + "postmill.ini"; }

std::string AppHome::confFolder() const { return exeFolder() + "conf"; }

std::optional<std::string> AppHome::findResource(std::string_view relative) const {
    const std::string rel = toNativeSeparators(relative);
    // The first file that is there wins, readable or not: one in the home that cannot be read is
    // reported when it is read, not passed over for the installed one without a word.
    std::string candidate = exeFolder() + rel;
    if (!pathMissing(candidate)) return candidate;
    for (const auto& dir : dataDirs) {
        candidate = joinPath(dir, rel);
        if (!pathMissing(candidate)) return candidate;
    }
    return std::nullopt;
}

AppHome resolveAppHome(const std::optional<std::string>& homeArg, const std::string& exePath) {
    AppHome h;
    h.exePath = exePath;
    const std::string exeDir = folderOf(exePath);
    // The first source that applies wins. An empty argument or variable counts as not given.
    if (homeArg && !homeArg->empty()) {
        h.home = *homeArg;
    } else if (const char* env = std::getenv("POSTMILL_HOME"); env != nullptr && *env != '\0') {
        h.home = env;
    } else if ((fileExists(joinPath(exeDir, "postmill.ini")) || folderExists(joinPath(exeDir, "conf"))) &&
               writable(exeDir)) {
        h.home = exeDir;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        // A relative XDG_DATA_HOME fails the test for a leading "/" and is passed over.
        h.home = joinPath(xdg, "postmill");
    } else {
        const char* userHome = std::getenv("HOME");
        h.home = joinPath(joinPath(userHome != nullptr ? userHome : ".", ".local/share"), "postmill");
    }
    // Made absolute so that a later change of the current folder does not move the home.
    h.home = withoutTrailingSep(absolute(h.home));
    createFolder(h.home);

    // For a program in /opt/pm/bin this is /opt/pm/share/postmill.
    const std::string beside = absolute(joinPath(joinPath(exeDir, ".."), "share/postmill"));
    if (folderExists(beside)) h.dataDirs.push_back(beside);
    const std::string installed = POSTMILL_INSTALLED_DATADIR;
    // The comparison keeps the same folder from being listed and searched twice.
    if (!installed.empty() && installed != beside && folderExists(installed)) {
        h.dataDirs.push_back(installed);
    }
    return h;
}

std::string currentExecutablePath(const char* argv0) {
    std::error_code ec;
    // On Linux this link names the running binary however it was started; argv0 serves only when
    // the link cannot be read.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return fromFsPath(self);
    return absolute(argv0 != nullptr ? argv0 : "postmill");
}

}  // namespace pm
