#pragma once

#include "publish/stagedfiles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

class LogPane;

// How far an archive from the server may expand. A post file is text: 64 MiB is generous.
struct ArchiveLimits {
    std::uint64_t maxEntrySize = std::uint64_t{64} << 20;
    std::uint64_t maxTotalSize = std::uint64_t{1} << 30;
};

// data.zip: the post files under their bare names, compressed at the highest level. A name listed
// twice goes in once. Throws FileError when the archive cannot be written.
void writeDataArchive(const std::vector<std::string>& files, const std::string& zipPath, LogPane& log);

// Unpacks every post file of the archive into folder under a temporary name: the entries are
// streamed to disk in pieces and counted as they come, whatever their headers claim. The caller
// commits the result to move the posts into place. An entry whose name is not a plain file name
// (a path, "." or "..", control characters) or no post file name is skipped with a log line, so
// an archive can neither write outside the folder nor leave a file that stops Read. Throws
// FileError, with every temporary file removed, when the archive cannot be opened, an entry
// cannot be read in full (damaged, truncated) or written, or an entry or the whole would expand
// beyond the limits.
StagedFiles unpackDataArchive(const std::string& zipPath, const std::string& folder, LogPane& log,
                              const ArchiveLimits& limits = {});

// A name that may be used as a file name inside one of our folders: not empty, no path
// separators, not "." or "..", no control characters.
bool isPlainName(const std::string& name) noexcept;

// A name that Read takes for a post file: a plain name ending with ".txt" whose number part is a
// time stamp ("1049328060.txt", "-1049328060.txt").
bool isPostFileName(const std::string& name) noexcept;

}  // namespace pm
