#include "base/fileio.h"

#include "base/errors.h"
#include "base/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pm {

namespace {

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

std::string reason(int err) { return std::string(std::strerror(err)); }

std::atomic<unsigned> tempCounter{0};

// Whether the file at fd holds exactly these bytes, read in pieces rather than all at once.
bool sameContent(int fd, std::string_view bytes) {
    char buf[65536];
    std::size_t at = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return at == bytes.size();
        const auto got = static_cast<std::size_t>(n);
        if (got > bytes.size() - at || std::memcmp(buf, bytes.data() + at, got) != 0) return false;
        at += got;
    }
}

// Writes everything; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

namespace {

// Failures of readWhole that have no errno value of their own.
constexpr int kNotRegularFile = -1;
constexpr int kTooLarge = -2;

// Reads the whole file into out. Returns 0, an errno value, or one of the codes above.
int readWhole(std::string_view path, std::uint64_t limit, std::string& out) {
    out.clear();
    if (path.empty()) return ENOENT;
    // O_NONBLOCK: opening a FIFO must not wait for a writer (it is refused below all the same);
    // reads of a regular file do not heed it.
    const int fd = ::open(toFsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    auto fail = [&](int err) {
        ::close(fd);
        out.clear();
        return err;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    // A device or a pipe has no size to check and may never end (/dev/zero).
    if (!S_ISREG(st.st_mode)) return fail(kNotRegularFile);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit) return fail(kTooLarge);
    // Read straight into the text; asking for one byte more than the size tells the end of the
    // file without another call. A file that has grown meanwhile is read on, up to the limit.
    bool sized = size > 0;
    std::uint64_t want = sized ? size + 1 : 65536;
    for (;;) {
        const std::uint64_t have = out.size();
        const std::uint64_t room = limit - have;  // have never exceeds limit here
        want = std::min(want, room == UINT64_MAX ? room : room + 1);
        out.resize(static_cast<std::size_t>(have + want));
        const ssize_t n = ::read(fd, out.data() + have, static_cast<std::size_t>(want));
        if (n < 0) {
            if (errno == EINTR) {
                out.resize(static_cast<std::size_t>(have));
                continue;
            }
            return fail(errno);
        }
        out.resize(static_cast<std::size_t>(have) + static_cast<std::size_t>(n));
        if (out.size() > limit) return fail(kTooLarge);
        if (n == 0 || (sized && out.size() == size)) break;
        sized = false;
        want = 65536;
    }
    ::close(fd);
    return 0;
}

std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void throwReadError(std::string_view path, int err, std::uint64_t limit) {
    if (err == ENOENT) throw FileError("Cannot open file " + quoted(path) + ". " + reason(err));
    std::string why;
    if (err == kNotRegularFile) {
        why = "It is not a regular file";
    } else if (err == kTooLarge) {
        why = "It is larger than " + sizeText(limit);
    } else {
        why = reason(err);
    }
    throw FileError("Cannot read file " + quoted(path) + ". " + why);
}

}  // namespace

std::string readFile(std::string_view path, std::uint64_t limit) {
    std::string out;
    if (const int err = readWhole(path, limit, out); err != 0) throwReadError(path, err, limit);
    return out;
}

std::string readTextFile(std::string_view path) { return readFile(path, kTextFileLimit); }

std::optional<std::string> readTextFileIfPresent(std::string_view path) {
    std::string out;
    const int err = readWhole(path, kTextFileLimit, out);
    if (err == ENOENT) return std::nullopt;
    if (err != 0) throwReadError(path, err, kTextFileLimit);
    return out;
}

bool pathMissing(std::string_view path) {
    if (path.empty()) return true;
    struct stat st {};
    return ::stat(toFsPath(path).c_str(), &st) != 0 && errno == ENOENT;
}

bool tryReadFile(std::string_view path, std::string& out) {
    const int err = readWhole(path, UINT64_MAX, out);
    if (err > 0) errno = err;
    return err == 0;
}

namespace {

// Writes the file name inside the folder dirFd (AT_FDCWD: name is a whole path); shown is the
// file's name as the user knows it, for messages.
bool writeAt(int dirFd, const std::string& name, std::string_view shown, std::string_view bytes, WriteOptions options) {
    if (options.skipIfUnchanged && !options.durable) {
        // A generated page that is not there yet is made in place: there is no old file to keep,
        // and creating it once instead of creating and renaming halves what a folder of many new
        // pages waits for. O_EXCL never touches a file that exists; a failed write removes the
        // file again, and a page left short by a crash differs from the next run's bytes.
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const bool wrote = writeAll(fd, bytes);
            int err = errno;
            const bool closed = ::close(fd) == 0;
            if (wrote && !closed) err = errno;
            if (!wrote || !closed) {
                ::unlinkat(dirFd, name.c_str(), 0);
                throw FileError("Cannot write file " + quoted(shown) + ". " + reason(err));
            }
            return true;
        }
    }
    struct stat st {};
    const bool exists = ::fstatat(dirFd, name.c_str(), &st, 0) == 0;
    if (exists && options.skipIfUnchanged && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) == bytes.size()) {
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const bool same = sameContent(fd, bytes);
            ::close(fd);
            if (same) return false;
        }
    }
    const std::string temp = name + ".~pm" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
    const int fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw FileError("Cannot create file " + quoted(shown) + ". " + reason(errno));
    }
    if (!writeAll(fd, bytes) || (options.durable && ::fsync(fd) != 0)) {
        const int err = errno;
        ::close(fd);
        ::unlinkat(dirFd, temp.c_str(), 0);
        throw FileError("Cannot write file " + quoted(shown) + ". " + reason(err));
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(dirFd, temp.c_str(), 0);
        throw FileError("Cannot write file " + quoted(shown) + ". " + reason(err));
    }
    // A file that exists keeps its permissions across the replacement.
    if (exists) ::fchmodat(dirFd, temp.c_str(), st.st_mode & 07777, 0);
    if (::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dirFd, temp.c_str(), 0);
        throw FileError("Cannot create file " + quoted(shown) + ". " + reason(err));
    }
    return true;
}

}  // namespace

bool writeFile(std::string_view path, std::string_view bytes, WriteOptions options) {
    if (path.empty()) throw FileError("Cannot create file \"\". " + reason(ENOENT));
    return writeAt(AT_FDCWD, toFsPath(path).native(), path, bytes, options);
}

FileWriter::~FileWriter() {
    if (folderFd_ >= 0) ::close(folderFd_);
}

bool FileWriter::write(std::string_view path, std::string_view bytes, WriteOptions options) {
    const std::size_t slash = path.rfind(kPathSep);
    if (path.empty() || slash == std::string_view::npos || slash + 1 == path.size()) {
        return writeFile(path, bytes, options);
    }
    const std::string_view folder = path.substr(0, slash + 1);
    if (folderFd_ < 0 || folder != folder_) {
        if (folderFd_ >= 0) ::close(folderFd_);
        folder_.assign(folder);
        folderFd_ = ::open(toFsPath(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened gets the message of writing by the whole path.
        if (folderFd_ < 0) return writeFile(path, bytes, options);
    }
    return writeAt(folderFd_, toFsPath(path.substr(slash + 1)).native(), path, bytes, options);
}

bool fileHolds(std::string_view path, std::string_view bytes) {
    if (path.empty()) return false;
    const std::string native = toFsPath(path).native();
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) != bytes.size()) {
        return false;
    }
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool same = sameContent(fd, bytes);
    ::close(fd);
    return same;
}

bool fileExists(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(toFsPath(path), ec);
}

std::optional<FileStamp> fileStamp(std::string_view path) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(toFsPath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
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
