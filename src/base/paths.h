#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Paths inside the core are Windows-1250 strings, as the settings hold them; the file system is
// reached only through toFsPath, which converts them to the platform's own file names.
namespace pm {

#ifdef _WIN32
inline constexpr char kPathSep = '\\';
#else
inline constexpr char kPathSep = '/';
#endif

// The path with the separator appended when it is not empty and does not already end with one;
// an empty path stays empty.
std::string addBackslash(std::string_view path);

// Turns every "/" into the platform separator (archive folders are written with "/").
std::string toNativeSeparators(std::string_view path);

// Joins a folder and a name with exactly one separator between them.
std::string joinPath(std::string_view folder, std::string_view name);

// The part after the last separator ("\", "/" or ":").
std::string_view baseName(std::string_view path) noexcept;

std::filesystem::path toFsPath(std::string_view cp1250Path);
std::string fromFsPath(const std::filesystem::path& path);

// A file that is neither a folder nor hidden (a name starting with "." on this platform).
bool isPlainFile(const std::filesystem::directory_entry& entry);

// Plain files of a folder whose names end with suffix (compared without regard to case; an empty
// suffix matches every name), in the order the folder listing returns them. A missing folder, or
// an empty folder setting, gives an empty list.
std::vector<std::string> listPlainFiles(std::string_view folder, std::string_view suffix = {});
// The same where an empty list must mean an empty folder: a folder that does not exist or cannot
// be read (no permission, a loop of links), and an empty folder setting, throw FileError naming
// the folder.
std::vector<std::string> listPlainFilesOrThrow(std::string_view folder, std::string_view suffix = {});

}  // namespace pm
