#pragma once

#include "generator/charsetcheck.h"
#include "generator/sitecheck.h"

#include "base/fileio.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the site check reads out of each page, and the record of it that the next check of the
// same site reuses for the pages that did not change.
namespace pm {

struct AppHome;
struct ProjectSettings;

// Every reference text of one check, once, by number: the pages of a site name the same
// addresses thousands of times. Safe to use from several threads, which seldom wait for each
// other: the texts lie in shards of their own.
class TextTable final {
public:
    struct Entry {
        std::uint32_t id = 0;
        std::string_view text;  // stays where it is until the table goes
    };
    Entry intern(std::string_view text);
    std::string_view text(std::uint32_t id) const;
    bool has(std::uint32_t id) const;
    // Above every number given so far.
    std::size_t bound() const;

private:
    static constexpr unsigned kShardBits = 6;
    // Each on cache lines of its own: a lock taken on one core must not slow the shards beside it.
    struct alignas(64) Shard {
        mutable std::shared_mutex mutex;
        std::deque<std::string> texts;
        std::unordered_map<std::string_view, std::uint32_t> ids;
    };
    std::array<Shard, 1u << kShardBits> shards_;
};

// A problem that a page has whatever the rest of the site holds: its character set. Problems
// of one key on several pages are one; the key is keyHead, the page's role and keyTail.
struct PageFinding {
    std::string keyHead;  // empty: the page's own problem, joined with no other
    std::string keyTail;
    Severity severity = Severity::Error;
    int line = 0;
    std::string what;
    bool operator==(const PageFinding&) const = default;
};

struct PageRef {
    std::uint32_t text = 0;  // in the TextTable, as the page writes it
    std::uint32_t line = 0;
    bool image = false;
    bool operator==(const PageRef&) const = default;
};

// What the check reads out of a page's bytes alone, before it looks at the rest of the site.
struct PageFacts {
    Charset charset = Charset::Unknown;  // the set its references and anchors are read in
    std::vector<PageFinding> findings;
    std::vector<std::string> ids;  // UTF-8, sorted, each once
    std::string base;              // <base href> in UTF-8; empty when none
    std::vector<PageRef> refs;     // each text once as a link and once as a picture, as first met
    bool operator==(const PageFacts&) const = default;
};

struct ContentHash {
    std::uint64_t low = 0, high = 0;
    bool operator==(const ContentHash&) const = default;
};

ContentHash contentHash(std::string_view bytes) noexcept;

// How a page is read: the same bytes read as a fragment, or in another character set, give
// other facts.
struct PageReading {
    int kind = 0;
    std::string fragmentCharset;
    bool operator==(const PageReading&) const = default;
};

// One page as the cache keeps it.
struct CachedPage {
    FileStamp stamp;
    ContentHash hash;
    // Changed so shortly before it was read that a change right after would leave its size and
    // time alike: such a page is known by its bytes only.
    bool recent = false;
    PageReading reading;
    std::string facts;  // encoded, with the numbers of the check's TextTable
};

// Encoded in scratch, whose room is kept for the next page; the result is of its exact size.
std::string encodeFacts(const PageFacts& facts, std::string& scratch);
// False when the bytes are damaged or name a text of no number below bound. Facts read from
// the file number their texts as the file does: numbers gives the table's number of each. Into
// out, whose room is kept for the next page.
bool decodeFacts(std::string_view bytes, std::size_t bound, const std::vector<std::uint32_t>* numbers, PageFacts& out);
// Empties the facts, keeping their room.
void clearFacts(PageFacts& facts) noexcept;

// The facts of each page at the last check of a site, in one file of the application home per
// main folder (site-checks/), never in the site or in a folder that an upload list sends.
class PageFactsCache final {
public:
    // Where the cache of the project's main folder lives; empty when there is no home, or when
    // that place lies in the site or in a folder that an upload list sends.
    static std::string pathFor(const AppHome& home, const ProjectSettings& settings);

    // Reads the file, its texts into the table; one that is missing, of another version or
    // damaged leaves the cache empty.
    void load(const std::string& path, std::string_view version, TextTable& texts);
    // A page as the file has it: its facts number their texts as the file does.
    const CachedPage* find(std::string_view rel) const;
    std::size_t size() const noexcept { return pages_.size(); }
    // The table's number of each text of the file.
    const std::vector<std::uint32_t>& numbers() const noexcept { return numbers_; }

    struct Saved {
        const std::string* rel = nullptr;
        const CachedPage* page = nullptr;
        bool asFound = false;  // taken from the file unchanged: its texts numbered as the file's
    };
    // Writes the pages with the texts they use; a file that cannot be written costs only the
    // next check's time, so nothing is thrown.
    void save(const std::string& path, std::string_view version, const TextTable& texts,
              const std::vector<Saved>& pages) const noexcept;

private:
    std::unordered_map<std::string, CachedPage> pages_;
    std::vector<std::uint32_t> numbers_;
};

}  // namespace pm
