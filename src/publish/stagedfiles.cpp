/*
 * Callers get a temporary path from add(), write the file there and then call commit(). The entry
 * list holds what is still staged: commit() drops each entry once its file is renamed, and the
 * destructor deletes the files of those left.
 */
#include "publish/stagedfiles.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace pm {

namespace {

// Shared by the whole process, so two objects staging the same name in one folder get different
// temporary files.
std::atomic<unsigned> stageCounter{0};

// Forces a written file to the disk before it replaces one the user cannot make again.
bool flushToDisk(const std::string& path) {
    const int fd = ::open(toFsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

StagedFiles::StagedFiles(std::string folder) : folder_(std::move(folder)) {}

StagedFiles::StagedFiles(StagedFiles&& other) noexcept
    : folder_(std::move(other.folder_)), entries_(std::move(other.entries_)) {
    // The source must own nothing now, or its destructor would delete the files taken over here.
    other.entries_.clear();
}

StagedFiles::~StagedFiles() {
    for (const auto& e : entries_) deleteFile(joinPath(folder_, e.temp));
}

std::string StagedFiles::add(const std::string& name) {
    for (const auto& e : entries_) {
        if (e.name == name) return joinPath(folder_, e.temp);
    }
    // In process 812 with the count at 3, "a.html" is staged as "a.html.~pm812-3".
    entries_.push_back({name, name + ".~pm" + std::to_string(::getpid()) + "-" + std::to_string(stageCounter++)});
    return joinPath(folder_, entries_.back().temp);
}

// Empty after a complete commit(), so ask before it.
std::vector<std::string> StagedFiles::names() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

std::vector<std::string> StagedFiles::tempNames() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.temp);
    return out;
}

void StagedFiles::commit() {
    // Every file is flushed before the first rename, so a failed flush leaves all final files
    // untouched.
    for (const auto& e : entries_) {
        const std::string temp = joinPath(folder_, e.temp);
        const std::string target = joinPath(folder_, e.name);
        if (!flushToDisk(temp)) {
            throw FileError("Cannot write file \"" + target + "\". " + std::strerror(errno));
        }
    }
    while (!entries_.empty()) {
        const Entry& e = entries_.front();
        const std::string target = joinPath(folder_, e.name);
        std::error_code ec;
        std::filesystem::rename(toFsPath(joinPath(folder_, e.temp)), toFsPath(target), ec);
        if (ec) throw FileError("Cannot create file \"" + target + "\". " + ec.message());
        // Erased only after its rename: when one fails, it and those behind it stay listed for the
        // destructor.
        entries_.erase(entries_.begin());
    }
}

}  // namespace pm
