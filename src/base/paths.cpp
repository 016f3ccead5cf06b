/*
 * Builds and splits path strings, converts them between Windows-1250 and the file system's form,
 * and lists the plain files of a folder. Both public listing functions go through listInto, which
 * has one body for Windows and one for POSIX systems. It reports failure through an error code and
 * may leave a partial list behind; the callers decide whether that becomes an empty list or an
 * exception.
 */
#include "base/paths.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/text.h"

#include <algorithm>
#include <cerrno>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace pm {

std::string addBackslash(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() != kPathSep) out.push_back(kPathSep);
    return out;
}

std::string toNativeSeparators(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '/' || c == '\\') c = kPathSep;
    }
    return out;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    // Without a folder the name comes back untouched, leading separators included; otherwise those
    // are dropped, so "a/" and "/b" give a/b where the separator is "/".
    if (folder.empty()) return std::string(name);
    std::string out = addBackslash(folder);
    while (!name.empty() && (name.front() == '/' || name.front() == kPathSep)) name.remove_prefix(1);
    out.append(name);
    return out;
}

std::string_view baseName(std::string_view path) noexcept {
    // A path that ends with a separator gives an empty name, and C:x gives x.
    const auto pos = path.find_last_of("\\/:");
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::filesystem::path toFsPath(std::string_view cp1250Path) {
#ifdef _WIN32
    const std::string utf8 = codepage::toUtf8(cp1250Path);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(codepage::toUtf8(cp1250Path));
#endif
}

std::string fromFsPath(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return codepage::fromUtf8(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

bool isPlainFile(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    // With the error code form, an entry whose state cannot be read counts as not plain instead of
    // throwing. Links are followed.
    if (!entry.is_regular_file(ec)) return false;
    const std::string name = entry.path().filename().string();
    return !name.empty() && name.front() != '.';
}

namespace {

// The plain files of a folder; false, with the reason, when it does not exist or cannot be read
// to its end.
#ifdef _WIN32
bool listInto(std::string_view folder, std::string_view suffix, std::vector<std::string>& names, std::error_code& ec) {
    const std::filesystem::path dir = toFsPath(folder);
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return false;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        if (!isPlainFile(*it)) continue;
        std::string name = fromFsPath(it->path().filename());
        if (!suffix.empty() && !iendsWith(name, suffix)) continue;
        names.push_back(std::move(name));
    }
    // The loop can also end because increment failed, so the error is checked once more.
    return !ec;
}
#else
// The folder's entries as the system gives them: a post folder of a large blog is listed several
// times a run, and the file-system library's paths cost several times the listing itself.
bool listInto(std::string_view folder, std::string_view suffix, std::vector<std::string>& names, std::error_code& ec) {
    const std::string dirPath = toFsPath(folder).string();
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because the work on the previous entry may have set it.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            if (errno != 0) ec.assign(errno, std::generic_category());
            break;
        }
        const std::string_view raw(e->d_name);
        // This skips the entries "." and ".." along with the hidden files.
        if (raw.empty() || raw.front() == '.') continue;
        bool regular = e->d_type == DT_REG;
        // Some file systems do not report a type, so those entries are looked up as links are. A
        // link whose target is missing fails fstatat and is left out.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // A link counts as the file it leads to.
            struct stat st {};
            regular = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (!regular) continue;
        // ASCII bytes are the same in UTF-8 and Windows-1250, so only other names need the
        // conversion.
        const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; });
        std::string name = ascii ? std::string(raw) : codepage::fromUtf8(raw);
        // The suffix is compared after the conversion, so both sides are Windows-1250.
        if (!suffix.empty() && !iendsWith(name, suffix)) continue;
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    return !ec;
}
#endif

}  // namespace

std::vector<std::string> listPlainFiles(std::string_view folder, std::string_view suffix) {
    std::vector<std::string> names;
    // An empty folder setting names no folder; listing the working folder instead would treat
    // unrelated files as the project's.
    if (folder.empty()) return names;
    std::error_code ec;
    // Names read before a failure are dropped, so a caller does not take part of a folder for the
    // whole.
    if (!listInto(folder, suffix, names, ec)) names.clear();
    return names;
}

std::vector<std::string> listPlainFilesOrThrow(std::string_view folder, std::string_view suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    if (folder.empty()) throw FileError("Cannot read folder \"\". No folder is set.");
    if (!listInto(folder, suffix, names, ec)) {
        throw FileError("Cannot read folder \"" + std::string(folder) + "\". " + ec.message());
    }
    return names;
}

}  // namespace pm
