#include "publish/sitefiles.h"

#include "project/projectsettings.h"

#include "base/paths.h"

#include <algorithm>
#include <filesystem>

namespace pm {

namespace fs = std::filesystem;

namespace {

// The folder as a path without a trailing separator, so that it compares as a prefix.
fs::path normalFolder(std::string_view folder) {
    fs::path p = toFsPath(folder).lexically_normal();
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

std::string withSlashes(std::string path) {
    if constexpr (kPathSep != '/') std::replace(path.begin(), path.end(), kPathSep, '/');
    return path;
}

}  // namespace

std::optional<std::string> pathBelow(std::string_view folder, std::string_view path) {
    if (folder.empty() || path.empty()) return std::nullopt;
    const fs::path rel = toFsPath(path).lexically_normal().lexically_relative(normalFolder(folder));
    if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
    return withSlashes(fromFsPath(rel));
}

std::string queuedRemotePath(const ProjectSettings& s, std::string_view localPath) {
    if (const auto rel = pathBelow(s.pathMAIN, localPath)) return s.rPATHMAIN + *rel;
    return s.rPATHMAIN + std::string(baseName(localPath));
}

std::string remoteFolderOf(std::string_view remotePath) {
    const std::size_t slash = remotePath.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(remotePath.substr(0, slash + 1));
}

}  // namespace pm
