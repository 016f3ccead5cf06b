/*
 * Keeps, per page below a main folder, the hash of its bytes and the identity its file had, so
 * that an unchanged file need not be read again. load() builds the record from a checksummed text
 * file and save() writes that format back; in between, put(), markSeen() and takeUnseen() flag the
 * pages a run has met, after which forgetUnseen() drops the rest. Paths are stored relative to the
 * main folder with forward slashes, and relative() makes that key for each lookup. A shared mutex
 * guards the entries: lookups share it, changes take it alone.
 */
#include "generator/pagerecord.h"

#include "generator/folderkey.h"

#include "base/apphome.h"
#include "base/fileio.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <xxhash.h>

namespace pm {

namespace {

// load() compares this line whole, so a file with any other first line counts as damaged.
constexpr std::string_view kHeader = "postmill page record 1";
// A change this close before the save may share its clock tick with a later change.
constexpr std::int64_t kRacyNs = 100'000'000;

// The highest byte goes first, so the text reads back as an ordinary base 16 number in load().
void appendHex64(std::string& out, std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) appendHex(out, static_cast<unsigned char>(v >> shift));
}

// Succeeds only when the whole text is one number that fits T: "12" passes, while "", "12x" and an
// overflowing value fail. After a failure out may already hold a value, as "12x" stores 12.
template <class T>
bool parseNumber(std::string_view text, T& out, int base = 10) {
    if (text.empty()) return false;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && p == text.data() + text.size();
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string PageHash::hex() const {
    std::string out;
    appendHex64(out, hi);
    appendHex64(out, lo);
    return out;
}

PageHash hashPage(std::string_view bytes) noexcept {
    const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
    return PageHash{h.high64, h.low64};
}

// relative() cuts this folder off as a plain prefix, so it has to end in a separator; otherwise
// "/site" would also match "/site2/a.html".
PageRecord::PageRecord(std::string mainFolder) : mainFolder_(addBackslash(mainFolder)) {}

// The mutex cannot move, so the new record has one of its own. Neither record is locked here: no
// other thread may be using them during a move.
PageRecord::PageRecord(PageRecord&& other) noexcept
    : mainFolder_(std::move(other.mainFolder_)),
      entries_(std::move(other.entries_)),
      inputs_(other.inputs_),
      damaged_(other.damaged_),
      repeated_(other.repeated_),
      changed_(other.changed_) {}

PageRecord& PageRecord::operator=(PageRecord&& other) noexcept {
    if (this != &other) {
        mainFolder_ = std::move(other.mainFolder_);
        entries_ = std::move(other.entries_);
        inputs_ = other.inputs_;
        damaged_ = other.damaged_;
        repeated_ = other.repeated_;
        changed_ = other.changed_;
    }
    return *this;
}

std::string PageRecord::fileFor(const AppHome& home, std::string_view mainFolder) {
    return home.exeFolder() + "page-records" + kPathSep + folderFileName(mainFolder) + ".txt";
}

// The key for a path: with main folder "/site/", "/site/2024/a.html" gives "2024/a.html". The
// folder itself, or a path outside it, gives nothing. The comparison is byte for byte. The view
// points into path or into buffer, so both must outlive it.
std::optional<std::string_view> PageRecord::relative(std::string_view path, std::string& buffer) const {
    if (mainFolder_.empty() || path.size() <= mainFolder_.size() ||
        path.compare(0, mainFolder_.size(), mainFolder_) != 0) {
        return std::nullopt;
    }
    const std::string_view rel = path.substr(mainFolder_.size());
    if constexpr (kPathSep == '/') {
        (void)buffer;
        return rel;
    } else {
        buffer.assign(rel);
        for (char& c : buffer) {
            if (c == kPathSep) c = '/';
        }
        return std::string_view(buffer);
    }
}

PageRecord PageRecord::load(const std::string& file, std::string mainFolder) {
    PageRecord record(std::move(mainFolder));
    std::string text;
    if (!tryReadFile(file, text)) return record;  // none yet, or unreadable: every page is read
    // A rejected file leaves an empty record that still knows its main folder and is marked
    // damaged, so half-read entries are never used.
    auto fail = [&] {
        record.entries_.clear();
        record.inputs_.reset();
        record.damaged_ = true;
        return std::move(record);
    };
    // The end line is written last, so a file cut short lacks it or its final line break and is
    // refused.
    const std::size_t endAt = text.rfind("\nend\t");
    if (endAt == std::string::npos || text.empty() || text.back() != '\n') return fail();
    const std::string_view body(text.data(), endAt + 1);
    // Skips the five characters of the marker and drops the final line break, leaving the count, a
    // tab and the sum. The check above guarantees that line break, so the length cannot wrap below
    // zero.
    std::string_view endLine(text.data() + endAt + 5, text.size() - endAt - 6);
    const std::size_t tab = endLine.find('\t');
    std::size_t count = 0;
    std::uint64_t sum = 0;
    if (tab == std::string_view::npos || !parseNumber(endLine.substr(0, tab), count) ||
        !parseNumber(endLine.substr(tab + 1), sum, 16) || sum != XXH3_64bits(body.data(), body.size())) {
        return fail();
    }
    std::size_t at = 0;
    auto nextLine = [&](std::string_view& line) {
        const std::size_t nl = body.find('\n', at);
        if (nl == std::string_view::npos) return false;
        line = body.substr(at, nl - at);
        at = nl + 1;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) return fail();
    // The folder's key is stored in the file, so a record made for another folder is refused even
    // if it lies under this name.
    if (!nextLine(line) || line.substr(0, 7) != "folder\t" || line.substr(7) != folderKey(record.mainFolder_)) {
        return fail();
    }
    std::int64_t saved = 0;
    if (!nextLine(line) || line.substr(0, 6) != "saved\t" || !parseNumber(line.substr(6), saved)) return fail();
    record.entries_.reserve(count);
    bool first = true;
    while (nextLine(line)) {
        // The inputs line is optional and recognised only right after the saved line; anywhere
        // later it would be parsed as an entry and fail.
        if (std::exchange(first, false) && line.substr(0, 7) == "inputs\t") {
            PageHash h;
            const std::string_view hex = line.substr(7);
            if (hex.size() != 32 || !parseNumber(hex.substr(0, 16), h.hi, 16) ||
                !parseNumber(hex.substr(16), h.lo, 16)) {
                return fail();
            }
            record.inputs_ = h;
            continue;
        }
        std::string_view f[6];
        std::size_t from = 0;
        // Five tabs part six fields, and the rest of the line is the path.
        for (int k = 0; k < 5; ++k) {
            const std::size_t t = line.find('\t', from);
            if (t == std::string_view::npos) return fail();
            f[k] = line.substr(from, t - from);
            from = t + 1;
        }
        f[5] = line.substr(from);
        Entry e;
        if (f[0].size() != 32 || !parseNumber(f[0].substr(0, 16), e.hash.hi, 16) ||
            !parseNumber(f[0].substr(16), e.hash.lo, 16) || !parseNumber(f[1], e.identity.size) ||
            !parseNumber(f[2], e.identity.inode) || !parseNumber(f[3], e.identity.modifiedNs) ||
            !parseNumber(f[4], e.identity.changedNs) || f[5].empty()) {
            return fail();
        }
        // With saved at 1,000,000,000, a file changed at 950,000,000 lies above the limit of
        // 900,000,000 and is racy; one changed at 850,000,000 is not. The later of the two times
        // decides.
        e.racy = std::max(e.identity.modifiedNs, e.identity.changedNs) > saved - kRacyNs;
        record.entries_.insert_or_assign(std::string(f[5]), e);
    }
    // A path listed twice overwrites its first entry, so the size falls short of the count and the
    // file is refused.
    if (record.entries_.size() != count) return fail();
    return record;
}

// The shared lock is held until the file is written: lookups go on meanwhile, but put() and the
// other changes wait.
void PageRecord::save(const std::string& file) const {
    std::shared_lock lock(mutex_);
    std::string text;
    text.reserve(entries_.size() * 110 + 256);
    text.append(kHeader).append("\n");
    text.append("folder\t").append(folderKey(mainFolder_)).append("\n");
    text.append("saved\t").append(std::to_string(nowNs())).append("\n");
    if (inputs_) text.append("inputs\t").append(inputs_->hex()).append("\n");
    for (const auto& [path, e] : entries_) {
        text.append(e.hash.hex()).append("\t");
        text.append(std::to_string(e.identity.size)).append("\t");
        text.append(std::to_string(e.identity.inode)).append("\t");
        text.append(std::to_string(e.identity.modifiedNs)).append("\t");
        text.append(std::to_string(e.identity.changedNs)).append("\t");
        text.append(path).append("\n");
    }
    std::string sum;
    // Covers everything up to and including the line break before the end line, the same bytes
    // load() sums as its body.
    appendHex64(sum, XXH3_64bits(text.data(), text.size()));
    text.append("end\t").append(std::to_string(entries_.size())).append("\t").append(sum).append("\n");
    if (const std::size_t sep = file.find_last_of(kPathSep); sep != std::string::npos) {
        createFolder(std::string_view(file).substr(0, sep));
    }
    writeFile(file, text);
}

std::optional<PageHash> PageRecord::trustedHash(std::string_view path,
                                                const std::optional<FileIdentity>& identity) const {
    std::string buffer;
    const auto rel = relative(path, buffer);
    if (!rel) return std::nullopt;
    Entry e;
    {
        std::shared_lock lock(mutex_);
        const auto it = entries_.find(*rel);
        // A racy entry's file may have changed again without its times showing it, so a matching
        // identity proves nothing.
        if (it == entries_.end() || it->second.racy) return std::nullopt;
        e = it->second;
    }
    // The entry was copied, so the file system is asked without holding the lock. A caller that
    // already has the identity saves this lookup.
    const std::optional<FileIdentity> now = identity ? identity : fileIdentity(path);
    if (!now || *now != e.identity) return std::nullopt;
    return e.hash;
}

void PageRecord::put(std::string_view path, const PageHash& hash, const FileIdentity& identity) {
    std::string buffer;
    const auto rel = relative(path, buffer);
    // A name the record's lines cannot hold is never recorded, so it is always read back.
    if (!rel || rel->find_first_of("\t\n") != std::string_view::npos) return;
    // A new entry is not racy and counts as seen, so forgetUnseen() keeps it.
    const Entry entry{hash, identity, false, true};
    std::unique_lock lock(mutex_);
    changed_ = true;
    if (const auto it = entries_.find(*rel); it != entries_.end()) {
        // Meeting a path already seen means that two pages share one file.
        if (it->second.seen) repeated_ = true;
        it->second = entry;
    } else {
        entries_.emplace(std::string(*rel), entry);
    }
}

void PageRecord::forget(std::string_view path) {
    std::string buffer;
    const auto rel = relative(path, buffer);
    if (!rel) return;
    std::unique_lock lock(mutex_);
    if (const auto it = entries_.find(*rel); it != entries_.end()) {
        entries_.erase(it);
        changed_ = true;
    }
}

// Leaves changed_ alone, since the seen flag is not part of the saved file.
void PageRecord::markSeen(std::string_view path) {
    std::string buffer;
    const auto rel = relative(path, buffer);
    if (!rel) return;
    std::unique_lock lock(mutex_);
    if (const auto it = entries_.find(*rel); it != entries_.end()) {
        if (it->second.seen) repeated_ = true;
        it->second.seen = true;
    }
}

// Testing and setting the flag under one exclusive lock means that, of several threads asking for
// the same page, just one gets true. An unrecorded page gives false.
bool PageRecord::takeUnseen(std::string_view path) {
    std::string buffer;
    const auto rel = relative(path, buffer);
    if (!rel) return false;
    std::unique_lock lock(mutex_);
    const auto it = entries_.find(*rel);
    if (it == entries_.end() || it->second.seen) return false;
    it->second.seen = true;
    return true;
}

// Call it after the run's pages have been put or marked: an entry not yet seen is dropped, even if
// its file still exists.
void PageRecord::forgetUnseen() {
    std::unique_lock lock(mutex_);
    if (std::erase_if(entries_, [](const auto& kv) { return !kv.second.seen; }) != 0) changed_ = true;
}

// Checks the files in parallel under one exclusive lock, which keeps the pointers in all valid.
// Workers only read the entries and put new identities into slots of their own; these are applied
// once every page has passed, so a failed check changes nothing. An empty record gives false.
bool PageRecord::allPagesInPlace() {
    std::unique_lock lock(mutex_);
    if (entries_.empty()) return false;
    std::vector<std::pair<const std::string, Entry>*> all;
    all.reserve(entries_.size());
    for (auto& kv : entries_) all.push_back(&kv);
    std::vector<std::optional<FileIdentity>> renewed(all.size());
    std::atomic<bool> good{true};
    parallelFor(all.size(), [&](std::size_t i) {
        // Once one page has failed the answer is settled, so the remaining files are skipped.
        if (!good.load(std::memory_order_relaxed)) return;
        const auto& [rel, e] = *all[i];
        std::string path = mainFolder_ + rel;
        if constexpr (kPathSep != '/') std::replace(path.begin(), path.end(), '/', kPathSep);
        const std::optional<FileIdentity> now = fileIdentity(path);
        if (now && !e.racy && *now == e.identity) return;
        // Another identity or a racy entry: the bytes tell, as long as the size can match.
        std::string bytes;
        // The identity is taken again after reading, so a file altered during the read does not
        // pass with its old bytes.
        if (now && now->size == e.identity.size && tryReadFile(path, bytes) && hashPage(bytes) == e.hash &&
            fileIdentity(path) == now) {
            renewed[i] = now;
            return;
        }
        good.store(false, std::memory_order_relaxed);
    });
    if (!good.load()) return false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!renewed[i]) continue;
        changed_ = true;
        all[i]->second.identity = *renewed[i];
        // The bytes were just compared with the hash, so trustedHash() may use the entry again.
        all[i]->second.racy = false;
    }
    return true;
}

bool PageRecord::contains(std::string_view path) const {
    std::string buffer;
    const auto rel = relative(path, buffer);
    if (!rel) return false;
    std::shared_lock lock(mutex_);
    return entries_.contains(*rel);
}

std::size_t PageRecord::size() const {
    std::shared_lock lock(mutex_);
    return entries_.size();
}

// Returns a copy, which stays valid when another thread changes or erases the entry after the lock
// is released.
std::optional<PageRecord::Entry> PageRecord::find(std::string_view path) const {
    std::string buffer;
    const auto rel = relative(path, buffer);
    if (!rel) return std::nullopt;
    std::shared_lock lock(mutex_);
    const auto it = entries_.find(*rel);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

}  // namespace pm
