#pragma once

#include <string>
#include <vector>

namespace pm {

class LogPane;

// data.zip: the post files under their bare names, compressed at the highest level. A name listed
// twice goes in once. Throws FileError when the archive cannot be written.
void writeDataArchive(const std::vector<std::string>& files, const std::string& zipPath, LogPane& log);

// Unpacks every entry into folder under its bare name, replacing existing files. An entry whose
// name is not a plain file name (a path, "." or "..", control characters) is skipped with a log
// line, so an archive cannot write outside the folder. Throws FileError when the archive cannot
// be read.
void extractDataArchive(const std::string& zipPath, const std::string& folder, LogPane& log);

// A name that may be used as a file name inside one of our folders: not empty, no path
// separators, not "." or "..", no control characters.
bool isPlainName(const std::string& name) noexcept;

}  // namespace pm
