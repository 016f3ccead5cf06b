#pragma once

#include <string>
#include <string_view>

// The one way files are read and written. Writes go to a temporary file beside the target and are
// renamed into place, so a failure or a crash midway never leaves a half-written file where the
// old one was. Errors throw FileError with a message that names the file.
namespace pm {

// The whole file, byte for byte.
std::string readFile(std::string_view path);
// As readFile, but an absent or unreadable file gives false instead of throwing.
bool tryReadFile(std::string_view path, std::string& out);

struct WriteOptions {
    // Leave the file alone when it already holds exactly these bytes (generated pages: a re-run
    // then costs almost no disk writes).
    bool skipIfUnchanged = false;
    // Flush the data to the disk before the rename (posts and settings, which the user cannot
    // regenerate).
    bool durable = false;
};

// Returns false when skipIfUnchanged left an identical file alone.
bool writeFile(std::string_view path, std::string_view bytes, WriteOptions options = {});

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

private:
    std::string folder_;
    int folderFd_ = -1;
};

// Whether the file holds exactly these bytes; it is read in pieces, never whole.
bool fileHolds(std::string_view path, std::string_view bytes);

bool fileExists(std::string_view path);
bool folderExists(std::string_view path);
// Creates the folder and its parents; an existing folder is no error. Returns false on failure.
bool createFolder(std::string_view path) noexcept;
// Deletes a file; returns false when it was not there or could not be deleted.
bool deleteFile(std::string_view path) noexcept;
// Copies a file byte for byte (written beside and renamed, like every write).
void copyFile(std::string_view from, std::string_view to);

}  // namespace pm
