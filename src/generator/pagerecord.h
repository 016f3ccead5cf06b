#pragma once

#include "base/fileio.h"

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pm {

struct AppHome;

// The 128-bit XXH3 hash of a page's bytes.
struct PageHash {
    std::uint64_t hi = 0, lo = 0;
    bool operator==(const PageHash&) const = default;
    std::string hex() const;  // 32 lower-case hex digits, hi first
};
PageHash hashPage(std::string_view bytes) noexcept;

// The page record of one main folder: for every page a generation run wrote or found in place,
// its path, its identity on disk and the hash of its bytes. It lets a run (and a sync of the site
// to a server) know what a page holds without reading it: as long as the file's identity is the
// one recorded, its bytes are the ones hashed, as git trusts its index. The record lives in one
// small file in the application home, outside the site and every folder a send or a sync reads
// (page-records/<checksum of the main folder>.txt). A record that is missing, damaged or made for
// another folder is empty; a page whose file does not match its entry is read, never trusted.
//
// The file: a line "postmill page record 1", a line "folder<TAB>" + the main folder, a line
// "saved<TAB>" + nanoseconds since 1970, optionally a line "inputs<TAB>" + the hash of the run's
// inputs (see below) in hex, then one line per page
// "HASH<TAB>SIZE<TAB>INODE<TAB>MTIME_NS<TAB>CTIME_NS<TAB>PATH" (PATH relative to the main folder,
// with "/"), and last "end<TAB>" + the number of pages + "<TAB>" + the XXH3-64 of everything
// before that line in hex. Entries whose file changed within 100 ms before the record was saved
// are not trusted: a later change in the same tick of the file system's clock would not show.
//
// The inputs line is kept only after a run over every page that went through, and then the
// record holds exactly the pages that run wrote or found in place: a later run from the same
// inputs would make the same bytes for each of them, so while every one of them is still on disk
// as recorded it need not make them at all.
//
// find() and trustedHash() may be called from several threads while one thread put()s.
class PageRecord final {
public:
    PageRecord() = default;
    explicit PageRecord(std::string mainFolder);

    static std::string fileFor(const AppHome& home, std::string_view mainFolder);
    // The record kept in file for mainFolder; an empty one (damaged() telling why, when it was
    // there) when the file is missing or does not hold a whole record of that folder.
    static PageRecord load(const std::string& file, std::string mainFolder);
    // Writes the record to file (atomically). Throws FileError.
    void save(const std::string& file) const;

    // The hash of the page at path (a full path inside the main folder) when its file is exactly
    // as recorded; nothing when it is not recorded, changed since, racy or missing. identity,
    // when given, is the file's identity already looked up.
    std::optional<PageHash> trustedHash(std::string_view path,
                                        const std::optional<FileIdentity>& identity = std::nullopt) const;
    // Records that the file at path now has this identity and these bytes.
    void put(std::string_view path, const PageHash& hash, const FileIdentity& identity);
    void forget(std::string_view path);

    bool contains(std::string_view path) const;

    // The hash of the inputs of the run the whole record stands for; nothing when it stands for
    // no single run.
    const std::optional<PageHash>& inputs() const noexcept { return inputs_; }
    void setInputs(const std::optional<PageHash>& inputs) noexcept {
        if (inputs_ != inputs) changed_ = true;
        inputs_ = inputs;
    }
    // Whether every page recorded is on disk with the bytes recorded: a file whose identity is
    // not the one recorded, or whose entry is racy, is read and hashed (and its entry renewed
    // when the bytes match). False for an empty record. Reads on several threads.
    bool allPagesInPlace();
    // The pages of this run: a page put or marked is seen; a page seen twice in a run (two pages
    // of one path) makes the run repeat a path, and such a run's record stands for no inputs.
    void markSeen(std::string_view path);
    // Marks path seen and returns true when it is recorded and not seen yet in this run.
    bool takeUnseen(std::string_view path);
    bool repeatedPath() const noexcept { return repeated_; }
    // Forgets every page not seen in this run.
    void forgetUnseen();
    std::size_t size() const;
    bool damaged() const noexcept { return damaged_; }
    // Whether the record differs from the file it was loaded from (a damaged file counts): one
    // that does not is not saved again.
    bool changed() const noexcept { return changed_ || damaged_; }
    const std::string& mainFolder() const noexcept { return mainFolder_; }

    struct Entry {
        PageHash hash;
        FileIdentity identity;
        bool racy = false;
        bool seen = false;  // in this run; not saved
    };
    // The entry of path as recorded, trusted or not (for tests and diagnostics).
    std::optional<Entry> find(std::string_view path) const;

    PageRecord(PageRecord&& other) noexcept;
    PageRecord& operator=(PageRecord&& other) noexcept;

private:
    // The path's key: below the main folder, with "/"; a view into path where that needs no
    // change, else into buffer.
    std::optional<std::string_view> relative(std::string_view path, std::string& buffer) const;
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>{}(v); }
    };
    std::string mainFolder_;  // with a trailing separator
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> entries_;
    mutable std::shared_mutex mutex_;
    std::optional<PageHash> inputs_;
    bool damaged_ = false;
    bool repeated_ = false;
    bool changed_ = false;
};

}  // namespace pm
