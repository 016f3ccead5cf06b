/*
 * Turns a project's settings and upload lists into one list of local files, each with the remote
 * path it goes to, its transfer type and, where needed, the bytes that replace its own.
 * siteInventory drives the work: it walks the main folder, then adds the images, the queue, the
 * data archive, the conf files and the project file. Each source feeds the same collector, keyed
 * by remote path, so the order of these steps decides which file wins a clash. The path helpers
 * compare paths by their text alone, without resolving links on disk.
 */
#include "publish/sitefiles.h"

#include "publish/send.h"
#include "publish/uploadops.h"

#include "generator/preview.h"

#include "project/projectworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace pm {

namespace fs = std::filesystem;

namespace {

// The folder as a path without a trailing separator, so that it compares as a prefix.
fs::path normalFolder(std::string_view folder) {
    fs::path p = toFsPath(folder).lexically_normal();
    // "/site/img/" normalises with an empty last element and would not equal the "/site/img" the
    // walk yields, so its parent is taken. The has_relative_path test leaves a bare root such as
    // "/" alone.
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

std::string withSlashes(std::string path) {
    // Where the separator already is "/", a backslash is an ordinary character of a file name and
    // stays.
    if constexpr (kPathSep != '/') std::replace(path.begin(), path.end(), kPathSep, '/');
    return path;
}

// Left by a write that was interrupted (see base/fileio): never a file of the site.
bool isWriteLeftover(std::string_view name) { return name.find(".~pm") != std::string_view::npos; }

bool isHiddenName(const fs::path& name) {
    const std::string n = name.string();
    return !n.empty() && n.front() == '.';
}

[[noreturn]] void cannotList(const fs::path& folder, const std::error_code& ec) {
    throw FileError("Cannot read folder \"" + fromFsPath(folder) + "\". " + ec.message());
}

// The files collected, the later of two for the same remote path winning.
class Collector final {
public:
    void add(SiteFile file) {
        // emplace leaves an existing entry as it is and returns it, so a repeated remote path
        // finds the position of the earlier file, which is overwritten in place.
        const auto [it, added] = index_.emplace(file.remote, files_.size());
        if (added) {
            files_.push_back(std::move(file));
        } else {
            files_[it->second] = std::move(file);
        }
    }
    // Empties files_ but not index_, whose positions then point at nothing: call it last, with no
    // add after it.
    std::vector<SiteFile> take() { return std::move(files_); }

private:
    std::vector<SiteFile> files_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Every plain file below the main folder but those of the folders to skip, sorted by path. A
// folder that cannot be read stops the walk: a part of the site left out would look deleted.
std::vector<std::pair<std::string, std::string>> mainFolderFiles(const ProjectSettings& s) {
    const fs::path root = normalFolder(s.pathMAIN);
    std::vector<fs::path> skipped;
    for (const std::string* folder : {&s.pathCONF, &s.pathDATA, &s.pathIMG}) {
        // pathBelow gives nothing for a folder equal to the main folder, so a conf, data or image
        // folder set to the main folder itself does not exclude the whole site.
        if (pathBelow(s.pathMAIN, *folder)) skipped.push_back(normalFolder(*folder));
    }
    const fs::path preview = toFsPath(previewFilePath(s)).lexically_normal();

    std::vector<std::pair<std::string, std::string>> files;  // relative path, full path
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec);
    if (ec) cannotList(root, ec);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) cannotList(it->path(), ec);
        const fs::path& path = it->path();
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        if (isHiddenName(path.filename()) ||
            (isFolder && std::find(skipped.begin(), skipped.end(), path.lexically_normal()) != skipped.end())) {
            // Must come before the next increment, which would otherwise descend into the hidden
            // or skipped folder and list its files one by one.
            if (isFolder) it.disable_recursion_pending();
            continue;
        }
        if (isFolder || !it->is_regular_file(typeError)) continue;
        const std::string name = fromFsPath(path.filename());
        if (isWriteLeftover(name) || path.lexically_normal() == preview) continue;
        files.emplace_back(withSlashes(fromFsPath(path.lexically_relative(root))), fromFsPath(path));
    }
    // A failed increment turns the iterator into the end iterator, so the loop finishes as if all
    // had been read; only ec still tells the difference.
    if (ec) cannotList(root, ec);
    std::sort(files.begin(), files.end());
    return files;
}

// The plain files of one folder, sorted; a folder that cannot be read throws.
std::vector<std::string> folderFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path dir = toFsPath(folder);
    fs::directory_iterator it(dir, ec);
    if (ec) cannotList(dir, ec);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) cannotList(dir, ec);
        if (!isPlainFile(*it)) continue;
        std::string name = fromFsPath(it->path().filename());
        if (!isWriteLeftover(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::optional<std::string> pathBelow(std::string_view folder, std::string_view path) {
    if (folder.empty() || path.empty()) return std::nullopt;
    const fs::path rel = toFsPath(path).lexically_normal().lexically_relative(normalFolder(folder));
    // With the folder "/site", "/site/arch/../a.html" gives "a.html", "/site" itself gives "." and
    // "/site2/x" gives "../site2/x"; the last two are turned down. An empty result means the paths
    // have no common base, such as one relative and one absolute.
    if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
    return withSlashes(fromFsPath(rel));
}

std::string queuedRemotePath(const ProjectSettings& s, std::string_view localPath) {
    // The parts are joined without a separator, so rPATHMAIN has to bring its own trailing "/":
    // "/www/" and "arch/x.html" make "/www/arch/x.html".
    if (const auto rel = pathBelow(s.pathMAIN, localPath)) return s.rPATHMAIN + *rel;
    return s.rPATHMAIN + std::string(baseName(localPath));
}

std::string remoteFolderOf(std::string_view remotePath) {
    const std::size_t slash = remotePath.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(remotePath.substr(0, slash + 1));
}

TransferType siteFileTransferType(const ProjectSettings& s, std::string_view path) {
    // Only the bare name is searched for a dot, so "v1.2/readme" counts as having no extension and
    // goes as image.
    const std::string_view name = baseName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return TransferType::Image;
    const std::string ext = lowerAscii(name.substr(dot + 1));
    static constexpr std::string_view kText[] = {"html", "htm", "shtml", "xhtml", "php", "css", "js",  "mjs", "json",
                                                 "xml",  "rss", "rdf",   "atom",  "txt", "inc", "csv", "svg", "md"};
    if (std::find(std::begin(kText), std::end(kText), ext) != std::end(kText)) return TransferType::Ascii;
    // The setting is compared without a dot: "php5" matches "page.PHP5". The empty test keeps a
    // name ending in "." from matching an empty setting.
    return !ext.empty() && ext == lowerAscii(s.edtEXTENSION) ? TransferType::Ascii : TransferType::Image;
}

SiteInventory siteInventory(const ProjectWorkspace& ws) {
    const ProjectSettings& s = ws.settings;
    const UploadList& up = ws.uploads;
    if (s.pathMAIN.empty()) throw UserError("The main folder is not set: there is no site to synchronise.");
    if (!folderExists(s.pathMAIN)) {
        throw UserError("The main folder \"" + s.pathMAIN + "\" does not exist: generate the site first.");
    }
    SiteInventory inventory;
    Collector files;

    for (auto& [rel, full] : mainFolderFiles(s)) {
        files.add(SiteFile{full, s.rPATHMAIN + rel, siteFileTransferType(s, rel), true, std::nullopt, false});
    }
    inventory.mirroredRoots.push_back(s.rPATHMAIN);

    if (!s.pathIMG.empty() && folderExists(s.pathIMG)) {
        for (const auto& name : folderFiles(s.pathIMG)) {
            files.add(
                SiteFile{joinPath(s.pathIMG, name), s.rIMGPATH + name, TransferType::Image, true, std::nullopt, false});
        }
        inventory.mirroredRoots.push_back(s.rIMGPATH);
    }

    // The queue goes in ASCII, as the send sends it.
    for (const auto& queued : up.lstFILESFTP) {
        // Queued files below the main folder are left to the walk; adding them here would replace
        // the walk's entry with one that is ASCII and not mirrored.
        if (pathBelow(s.pathMAIN, queued) || !fileExists(queued)) continue;
        files.add(SiteFile{queued, queuedRemotePath(s, queued), TransferType::Ascii, false, std::nullopt, false});
    }

    const std::string archive = dataArchivePath(ws);
    if (up.chkALLFILES && fileExists(archive)) {
        files.add(SiteFile{archive, s.rDATAPATH + "data.zip", TransferType::Image, false, std::nullopt, false});
    }
    for (const auto& conf : up.lstOTHERFILES) {
        const std::string remote = s.rCONFPATH + std::string(baseName(conf));
        std::optional<std::string> bytes;
        // The ending is matched in any letter case. For other conf files bytes stays unset, which
        // means that the file's own content goes.
        if (iendsWith(conf, ".pmp")) bytes = withoutStoredPassword(readFile(conf));
        files.add(SiteFile{conf, remote, confFileTransferType(conf), false, std::move(bytes), false});
    }
    // Added last on purpose: if the conf list also holds a "blog.pmp" and the project is named
    // "blog", both have the same remote path, and this entry, marked as the project file, replaces
    // the listed one.
    if (ws.hasProject()) {
        const std::string original = ws.projectFile(ws.project.name);
        files.add(SiteFile{original, s.rCONFPATH + ws.project.name + ".pmp", confFileTransferType(original), false,
                           withoutStoredPassword(readFile(original)), true});
    }
    inventory.files = files.take();
    return inventory;
}

}  // namespace pm
