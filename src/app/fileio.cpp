/*
 * Reads whole files and replaces them whole, with small helpers for testing, creating and deleting
 * paths. New content goes to a temporary file beside the target, which is then renamed over it, so
 * a failed write leaves the old file as it was. Reading, writing and copying throw FileError with
 * the system's reason, while tryReadFile and the path helpers answer with a bool. An empty path is
 * refused throughout.
 */
#include "app/fileio.h"

#include "app/errors.h"
#include "app/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pm {

namespace {

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

std::string reason(int err) { return std::string(std::strerror(err)); }

// Together with the process id this keeps temporary names apart when several threads or processes
// write the same target at once.
std::atomic<unsigned> tempCounter{0};

}  // namespace

bool tryReadFile(std::string_view path, std::string& out) {
    out.clear();
    if (path.empty()) return false;
    const int fd = ::open(toFsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // Opening a folder read-only succeeds, so it is turned down here; errno is set after the
        // close, which could change it, because readFile builds its message from it.
        errno = EISDIR;
        return false;
    }
    // The size is only a hint for the reservation: the loop reads until end of file, so a file
    // that reports size 0 or grows meanwhile is still read to its end.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string readFile(std::string_view path) {
    std::string out;
    // An empty path fails without setting errno; clearing it first keeps a stale reason out of the
    // message and lets ENOENT stand in.
    errno = 0;
    if (!tryReadFile(path, out)) {
        const int err = errno != 0 ? errno : ENOENT;
        throw FileError("Cannot open file " + quoted(path) + ". " + reason(err));
    }
    return out;
}

// Returns false only when skipIfUnchanged finds the same bytes in place, and true once the target
// has been replaced.
bool writeFile(std::string_view path, std::string_view bytes, WriteOptions options) {
    if (path.empty()) throw FileError("Cannot create file \"\". " + reason(ENOENT));
    const std::filesystem::path target = toFsPath(path);
    if (options.skipIfUnchanged) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(target, ec);
        // Comparing sizes first spares reading a file that must differ; a missing target sets ec
        // and goes on to the write.
        if (!ec && size == bytes.size()) {
            std::string existing;
            if (tryReadFile(path, existing) && existing == bytes) return false;
        }
    }
    std::filesystem::path temp = target;
    temp += ".~pm" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw FileError("Cannot create file " + quoted(path) + ". " + reason(errno));
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw FileError("Cannot write file " + quoted(path) + ". " + reason(err));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The sync comes before the rename, so the target's name is not given to data that has yet to
    // reach the disk.
    if (options.durable && ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw FileError("Cannot write file " + quoted(path) + ". " + reason(err));
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw FileError("Cannot write file " + quoted(path) + ". " + reason(err));
    }
    // A file that exists keeps its permissions across the replacement.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw FileError("Cannot create file " + quoted(path) + ". " + reason(err));
    }
    return true;
}

bool fileExists(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(toFsPath(path), ec);
}

bool folderExists(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(toFsPath(path), ec);
}

bool createFolder(std::string_view path) noexcept {
    if (path.empty()) return false;
    std::error_code ec;
    const auto p = toFsPath(path);
    std::filesystem::create_directories(p, ec);
    // Asks for the folder itself, since create_directories returns false for one that already
    // exists.
    return std::filesystem::is_directory(p, ec);
}

bool deleteFile(std::string_view path) noexcept {
    if (path.empty()) return false;
    return ::unlink(toFsPath(path).c_str()) == 0;
}

void copyFile(std::string_view from, std::string_view to) {
    writeFile(to, readFile(from), WriteOptions{.skipIfUnchanged = false, .durable = true});
}

}  // namespace pm
