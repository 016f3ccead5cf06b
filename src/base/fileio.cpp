#include "base/fileio.h"

#include "base/errors.h"
#include "base/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace pm {

namespace {

std::int64_t nanoseconds(const timespec& t) noexcept {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileIdentity identityOf(const struct stat& st) noexcept {
    return FileIdentity{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino),
                        nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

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

// Reads the whole file into out, and its size and time as it was opened into stamp when given.
// Returns 0, an errno value, or one of the codes above.
// Out is a std::string or a ReadBuffer: anything with clear, size, resize and data.
template <class Out>
int readWhole(std::string_view path, std::uint64_t limit, Out& out, FileStamp* stamp = nullptr) {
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
    if (stamp != nullptr) {
        *stamp = FileStamp{size, nanoseconds(st.st_mtim)};
    }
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

namespace {

// readWhole without a bound, its failure in errno.
template <class Out>
bool readAll(std::string_view path, Out& out, FileStamp* stamp) {
    const int err = readWhole(path, UINT64_MAX, out, stamp);
    if (err > 0) errno = err;
    return err == 0;
}

}  // namespace

bool tryReadFile(std::string_view path, std::string& out) { return readAll(path, out, nullptr); }

bool tryReadFile(std::string_view path, std::string& out, FileStamp& stamp) { return readAll(path, out, &stamp); }

void ReadBuffer::resize(std::size_t n) {
    if (n > capacity_) {
        const std::size_t room = std::max(n, capacity_ * 2);
        auto grown = std::make_unique_for_overwrite<char[]>(room);
        if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = room;
    }
    size_ = n;
}

bool tryReadFile(std::string_view path, ReadBuffer& out, FileStamp& stamp) { return readAll(path, out, &stamp); }

namespace {

// A write goes to NAME + kTempMark + process id + "-" + a counter beside its target.
constexpr std::string_view kTempMark = ".~pm";

std::string tempNameFor(const std::string& name) {
    return name + std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
}

// Whether a name in a folder is a temporary file that a writer no longer running left there (a
// program killed between writing it and renaming it into place).
bool isStaleTempName(std::string_view name) {
    const std::size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view rest = name.substr(mark + kTempMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() || dash > 10) return false;
    long pid = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i == dash) continue;
        if (rest[i] < '0' || rest[i] > '9') return false;
        if (i < dash) pid = pid * 10 + (rest[i] - '0');
    }
    if (pid <= 0 || pid == ::getpid()) return false;
    // A process that exists, even one this user may not signal, may still rename its file.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Deletes the stale temporary files of a folder; errors are ignored, as the files are only litter.
void sweepStaleTemps(int dirFd) {
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strstr(e->d_name, ".~pm") != nullptr && isStaleTempName(e->d_name)) stale.emplace_back(e->d_name);
    }
    for (const auto& name : stale) ::unlinkat(dirFd, name.c_str(), 0);
    ::closedir(dir);
}

// Folders whose stale temporary files this process has removed; writeFile sweeps a folder once.
std::mutex sweptMutex;
std::unordered_set<std::string> sweptFolders;

bool firstWriteInto(std::string_view folder) {
    std::lock_guard lock(sweptMutex);
    return sweptFolders.emplace(folder).second;
}

#ifdef O_TMPFILE
// Links a file made with O_TMPFILE under its name: false, with errno, when that cannot be done.
bool linkAnonymous(int fd, int dirFd, const std::string& name) {
    // Without the capability the kernel asks for, AT_EMPTY_PATH gives ENOENT; the link through
    // /proc needs none.
    static std::atomic<bool> emptyPathWorks{true};
    if (emptyPathWorks.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT) return false;
    }
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
    emptyPathWorks.store(false, std::memory_order_relaxed);
    return true;
}
#endif

enum class Created { Yes, Exists, NotThisWay };

// A file that is not there yet is written as a file without a name and given its name once it is
// complete: a crash midway leaves nothing under the name, at little more than the cost of creating
// the file in place (a temporary name and a rename would cost a folder change more for each of
// many new pages). Exists: a file is there (or came meanwhile), to be compared or replaced.
Created createComplete(int dirFd, const std::string& name, std::string_view shown, std::string_view bytes) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Created::Exists;
    if (errno != ENOENT) return Created::NotThisWay;
#ifdef O_TMPFILE
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    const int fd = ::openat(dirFd, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return Created::NotThisWay;  // a file system without unnamed files
    if (!writeAll(fd, bytes)) {
        const int err = errno;
        ::close(fd);
        throw FileError("Cannot write file " + quoted(shown) + ". " + reason(err));
    }
    if (!linkAnonymous(fd, dirFd, name)) {
        const int err = errno;
        ::close(fd);
        if (err == EEXIST) return Created::Exists;
        return Created::NotThisWay;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(dirFd, name.c_str(), 0);
        throw FileError("Cannot write file " + quoted(shown) + ". " + reason(err));
    }
    return Created::Yes;
#else
    (void)shown;
    (void)bytes;
    return Created::NotThisWay;
#endif
}

// Writes the file name inside the folder dirFd (AT_FDCWD: name is a whole path); shown is the
// file's name as the user knows it, for messages.
bool writeAt(int dirFd, const std::string& name, std::string_view shown, std::string_view bytes, WriteOptions options) {
    if (options.skipIfUnchanged && !options.durable) {
        if (createComplete(dirFd, name, shown, bytes) == Created::Yes) return true;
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
    const std::string temp = tempNameFor(name);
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
    const std::filesystem::path native = toFsPath(path);
    // The first write into a folder also clears what a killed write left there.
    const std::filesystem::path folder = native.has_parent_path() ? native.parent_path() : ".";
    if (firstWriteInto(folder.native())) {
        const int dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            sweepStaleTemps(dirFd);
            ::close(dirFd);
        }
    }
    return writeAt(AT_FDCWD, native.native(), path, bytes, options);
}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

UnnamedFile::~UnnamedFile() {
    if (fd_ >= 0) ::close(fd_);
}

UnnamedFile UnnamedFile::withBytes(std::string_view path, std::string_view bytes) {
    UnnamedFile file;
#ifdef O_TMPFILE
    if (path.empty()) return file;
    const std::filesystem::path native = toFsPath(path);
    const std::filesystem::path folder = native.has_parent_path() ? native.parent_path() : ".";
    file.fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd_ >= 0 && !writeAll(file.fd_, bytes)) {
        throw FileError("Cannot write file " + quoted(path) + ". " + reason(errno));
    }
#else
    (void)path;
    (void)bytes;
#endif
    return file;
}

FileWriter::~FileWriter() {
    if (folderFd_ >= 0) ::close(folderFd_);
}

int FileWriter::folderOf(std::string_view path, std::string& name) {
    const std::size_t slash = path.rfind(kPathSep);
    if (path.empty() || slash == std::string_view::npos || slash + 1 == path.size()) return -1;
    const std::string_view folder = path.substr(0, slash + 1);
    if (folderFd_ < 0 || folder != folder_) {
        if (folderFd_ >= 0) ::close(folderFd_);
        folder_.assign(folder);
        folderFd_ = ::open(toFsPath(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd_ < 0) return -1;
        // Each writer clears what a killed write left in a folder, the first time it writes there.
        if (std::find(swept_.begin(), swept_.end(), folder_) == swept_.end()) {
            swept_.push_back(folder_);
            sweepStaleTemps(folderFd_);
        }
    }
    name = toFsPath(path.substr(slash + 1)).native();
    return folderFd_;
}

bool FileWriter::write(std::string_view path, std::string_view bytes, WriteOptions options) {
    std::string name;
    const int dirFd = folderOf(path, name);
    // A folder that cannot be opened gets the message of writing by the whole path.
    if (dirFd < 0) return writeFile(path, bytes, options);
    return writeAt(dirFd, name, path, bytes, options);
}

namespace {

// The identity of the file or folder at path, when it is of that kind.
std::optional<FileIdentity> identityAt(std::string_view path, bool folder) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(toFsPath(path).c_str(), &st) != 0 || !(folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
        return std::nullopt;
    }
    return identityOf(st);
}

}  // namespace

std::optional<FileIdentity> fileIdentity(std::string_view path) { return identityAt(path, false); }

std::optional<FileIdentity> folderIdentity(std::string_view path) { return identityAt(path, true); }

bool FileWriter::place(UnnamedFile& file, std::string_view path, std::optional<FileIdentity>* placed) {
    if (placed != nullptr) placed->reset();
#ifdef O_TMPFILE
    if (!file.ready()) return false;
    std::string name;
    const int dirFd = folderOf(path, name);
    if (dirFd < 0 || !linkAnonymous(file.fd_, dirFd, name)) {
        file = UnnamedFile();
        return false;
    }
    // The link has set the change time already; the open file spares a second walk of the path.
    struct stat st {};
    if (placed != nullptr && ::fstat(file.fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        *placed = identityOf(st);
    }
    const bool closed = ::close(file.fd_) == 0;
    const int err = errno;
    file.fd_ = -1;
    if (!closed) {
        ::unlinkat(dirFd, name.c_str(), 0);
        throw FileError("Cannot write file " + quoted(path) + ". " + reason(err));
    }
    return true;
#else
    (void)file;
    (void)path;
    (void)placed;
    return false;
#endif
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
    return FileStamp{static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim)};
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
