#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one way files are read and written. Writes go to a temporary file beside the target and are
// renamed into place, so a failure or a crash midway never leaves a half-written file where the
// old one was. Errors throw FileError with a message that names the file.
namespace pm {

// Posts, templates, include files and settings files are text that a person writes; a file above
// this size is none of them (a wrong name, a device, a disk image), and reading it whole would only
// exhaust the memory.
inline constexpr std::uint64_t kTextFileLimit = 64ull * 1024 * 1024;

// The whole file, byte for byte. Throws FileError naming the file: "Cannot open file" when it is
// not there, "Cannot read file" with the reason when it is there but cannot be read (no
// permission, an I/O error, a folder in its place, not a regular file, larger than limit bytes).
// The size is checked before anything is allocated, and devices and pipes are never read, so
// /dev/zero or a FIFO neither hangs nor exhausts the memory.
std::string readFile(std::string_view path, std::uint64_t limit = UINT64_MAX);
// readFile bounded by kTextFileLimit: every post, template, include and settings file.
std::string readTextFile(std::string_view path);
// As readTextFile, but a file that is not there gives nothing; every other failure still throws,
// so a file that exists but cannot be read is never taken for an absent or empty one.
std::optional<std::string> readTextFileIfPresent(std::string_view path);
// Whether there is nothing at all at path (no such file or folder). A file that is there but
// cannot be reached or read (a folder in its place, a path through a file, no permission) is not
// missing: reading it reports why.
bool pathMissing(std::string_view path);
// As readFile, but any failure gives false. Only for reads whose failure loses nothing (a log to
// show, a picture's EXIF data); never for a file that is read to be written back.
bool tryReadFile(std::string_view path, std::string& out);

struct WriteOptions {
    // Leave the file alone when it already holds exactly these bytes (generated pages: a re-run
    // then costs almost no disk writes). A file that is not there yet is then written without a
    // name and named when complete, which costs less than a rename.
    bool skipIfUnchanged = false;
    // Flush the data to the disk before the rename (posts and settings, which the user cannot
    // regenerate).
    bool durable = false;
};

// Returns false when skipIfUnchanged left an identical file alone.
bool writeFile(std::string_view path, std::string_view bytes, WriteOptions options = {});

// What the file system tells of a file without reading it. A file rewritten in any way gets a
// new change time (and, written beside and renamed, a new inode), even when its size and
// modification time are set back.
struct FileIdentity {
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Nothing when there is no regular file at path.
std::optional<FileIdentity> fileIdentity(std::string_view path);

// A new file written ahead, on any thread, without a name, so that a crash leaves nothing:
// FileWriter::place gives it its name. Destroyed unplaced, it vanishes.
class UnnamedFile final {
public:
    UnnamedFile() = default;
    UnnamedFile(UnnamedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UnnamedFile& operator=(UnnamedFile&& other) noexcept;
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;
    ~UnnamedFile();
    bool ready() const noexcept { return fd_ >= 0; }

    // The bytes of a page that is not there yet, written in the folder of path. Not ready when a
    // file has that name already or the file system has no unnamed files: FileWriter::write
    // then does it all. Throws FileError when the bytes cannot be written.
    static UnnamedFile withBytes(std::string_view path, std::string_view bytes);

private:
    friend class FileWriter;
    int fd_ = -1;
};

// A write that a kill interrupts can leave its temporary file (NAME.~pmPID-N) beside the target;
// the first write of a process into a folder removes those whose process is gone (a FileWriter
// does so in every folder it writes, so each generation run does).
//
// Writes many files as writeFile does, keeping the folder of the last one open: a file in the
// same folder is then made relative to it, without walking its whole path again. For one
// thread; the folders must not be moved while it is in use.
class FileWriter final {
public:
    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter();
    bool write(std::string_view path, std::string_view bytes, WriteOptions options = {});
    // Names a file made by UnnamedFile::withBytes for path: false, leaving the file to vanish,
    // when that cannot be done (a file of that name came meanwhile); write() is then the way.
    // placed, when given, receives the named file's identity, taken from the open file rather
    // than by looking its path up again (nothing when that fails).
    bool place(UnnamedFile& file, std::string_view path, std::optional<FileIdentity>* placed = nullptr);

private:
    // The open folder of path, with the name inside it; -1 when path has no folder or the folder
    // cannot be opened.
    int folderOf(std::string_view path, std::string& name);
    std::string folder_;
    int folderFd_ = -1;
    std::vector<std::string> swept_;  // folders cleared of stale temporary files
};

// Whether the file holds exactly these bytes; it is read in pieces, never whole.
bool fileHolds(std::string_view path, std::string_view bytes);

bool fileExists(std::string_view path);

// The size and modification time of a file, which tell a changed file without reading it.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// Nothing when the file is missing, is a folder or cannot be looked at.
std::optional<FileStamp> fileStamp(std::string_view path);
// As tryReadFile, with the file's size and time as it was opened: a file changed while it is
// read then differs from its stamp next time.
bool tryReadFile(std::string_view path, std::string& out, FileStamp& stamp);

// Room for the bytes of one file after another: unlike a std::string, it neither clears what it
// grows by nor gives back its room, so reading many files costs no more than the reads.
class ReadBuffer final {
public:
    void clear() noexcept { size_ = 0; }
    std::size_t size() const noexcept { return size_; }
    // Keeps the first size() bytes; the rest of the new size is left as it was.
    void resize(std::size_t n);
    char* data() noexcept { return data_.get(); }
    std::string_view view() const noexcept { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

bool tryReadFile(std::string_view path, ReadBuffer& out, FileStamp& stamp);
bool folderExists(std::string_view path);
// The identity of a folder (its size field, inode and times): an entry made, deleted or renamed
// in it changes its modification and change times. Nothing when it is no folder or cannot be
// looked at.
std::optional<FileIdentity> folderIdentity(std::string_view path);
// Creates the folder and its parents; an existing folder is no error. Returns false on failure.
bool createFolder(std::string_view path) noexcept;
// Deletes a file; returns false when it was not there or could not be deleted.
bool deleteFile(std::string_view path) noexcept;
// Copies a file byte for byte (written beside and renamed, like every write).
void copyFile(std::string_view from, std::string_view to);

}  // namespace pm
