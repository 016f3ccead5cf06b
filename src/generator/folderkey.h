#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What the application home keeps for one site (the run stamp, the page record, the record of the
// last check) is found by its main folder, whichever way a process spells that folder.
namespace pm {

// The folder absolute, links resolved, normalised.
std::filesystem::path canonicalFolder(std::string_view folder);

// The same as text without a trailing separator, so that "site", "./site/" and a link to it are
// one folder.
std::string folderKey(std::string_view folder);

// A stable file name for that folder: the XXH3 hash of its key in 16 hex digits, the same in every
// build and process.
std::string folderFileName(std::string_view folder);

}  // namespace pm
