#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pm {

struct ProjectSettings;

// The path of a file below a folder with "/" between its parts ("arch/2003-04.html"); nothing
// when it does not lie below the folder or the folder setting is empty.
std::optional<std::string> pathBelow(std::string_view folder, std::string_view path);

// Where the send puts a queued file: at its place below the local main folder, below the remote
// main folder (rPATHMAIN + "arch/2003-04.html"), so that the links between the pages hold on the
// server; a file outside the local main folder directly in the remote main folder under its bare
// name.
std::string queuedRemotePath(const ProjectSettings& s, std::string_view localPath);

// The folder part of a remote path, with its "/": "/www/arch/" for "/www/arch/x.html", "" for a
// bare name.
std::string remoteFolderOf(std::string_view remotePath);

}  // namespace pm
