#include "generator/sitecheckcache.h"

#include "generator/folderkey.h"

#include "project/projectsettings.h"

#include "base/apphome.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "base/text.h"

#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <utility>
#include <xxhash.h>

namespace pm {

// ---- the texts --------------------------------------------------------------------------------

TextTable::Entry TextTable::intern(std::string_view text) {
    const std::size_t h = std::hash<std::string_view>{}(text);
    const auto shard = static_cast<std::uint32_t>((h >> 7) & ((1u << kShardBits) - 1));
    Shard& s = shards_[shard];
    {
        const std::shared_lock lock(s.mutex);
        if (const auto it = s.ids.find(text); it != s.ids.end()) return Entry{it->second, it->first};
    }
    const std::lock_guard lock(s.mutex);
    if (const auto it = s.ids.find(text); it != s.ids.end()) return Entry{it->second, it->first};
    const auto id = static_cast<std::uint32_t>(s.texts.size() << kShardBits) | shard;
    const std::string& kept = s.texts.emplace_back(text);
    s.ids.emplace(kept, id);
    return Entry{id, kept};
}

std::string_view TextTable::text(std::uint32_t id) const {
    const Shard& s = shards_[id & ((1u << kShardBits) - 1)];
    const std::shared_lock lock(s.mutex);
    return s.texts.at(id >> kShardBits);
}

std::size_t TextTable::bound() const {
    std::size_t most = 0;
    for (const Shard& s : shards_) {
        const std::shared_lock lock(s.mutex);
        most = std::max(most, s.texts.size());
    }
    return most << kShardBits;
}

bool TextTable::has(std::uint32_t id) const {
    const Shard& s = shards_[id & ((1u << kShardBits) - 1)];
    const std::shared_lock lock(s.mutex);
    return (id >> kShardBits) < s.texts.size();
}

ContentHash contentHash(std::string_view bytes) noexcept {
    const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
    return ContentHash{h.low64, h.high64};
}

// ---- the encoding -----------------------------------------------------------------------------

namespace {

// Numbers as LEB128 varints, texts as their length and bytes; all of it little-endian.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void number(std::uint64_t v) {
        while (v >= 0x80) {
            out_.push_back(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<char>(v));
    }
    void signedNumber(std::int64_t v) {
        number((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    void text(std::string_view s) {
        number(s.size());
        out_.append(s);
    }

private:
    std::string& out_;
};

// Every read checks its bounds: a damaged file makes good() false, never a wild read.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool good() const noexcept { return good_; }
    bool atEnd() const noexcept { return pos_ >= in_.size(); }
    std::uint64_t number() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= in_.size()) break;
            const auto b = static_cast<unsigned char>(in_[pos_++]);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        good_ = false;
        return 0;
    }
    std::int64_t signedNumber() {
        const std::uint64_t v = number();
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
    // A count of things that each take at least one byte: more than the bytes left is damage.
    std::size_t count() {
        const std::uint64_t n = number();
        if (n > in_.size() - std::min(pos_, in_.size())) {
            good_ = false;
            return 0;
        }
        return static_cast<std::size_t>(n);
    }
    std::string_view text() {
        const std::size_t n = count();
        if (!good_) return {};
        const std::string_view s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    std::size_t position() const noexcept { return pos_; }
    int smallInt() {
        const std::uint64_t v = number();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) good_ = false;
        return good_ ? static_cast<int>(v) : 0;
    }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
    bool good_ = true;
};

// A new file format, or a program or libxml2 that reads pages otherwise, makes every kept fact
// void.
constexpr std::string_view kMagic = "postmill site check 2\n";

std::string versionLine(std::string_view version) { return std::string(version) + " libxml2 " + xmlParserVersion; }

void writeStored(Writer& w, const CachedPage& p, std::string_view facts) {
    w.number(p.stamp.size);
    w.signedNumber(p.stamp.modifiedNs);
    w.number(p.hash.low);
    w.number(p.hash.high);
    w.number(p.recent ? 1 : 0);
    w.number(static_cast<std::uint64_t>(p.reading.kind));
    w.text(p.reading.fragmentCharset);
    w.text(facts);
}

// Encoded facts: the character set, the findings, the anchors and the base, then the references
// last, so that the references alone can be written anew (see PageFactsCache::save). Each
// reference is its text's number shifted left by one with the picture mark below, and its line as
// the step from the reference before.
class RefsWriter {
public:
    RefsWriter(Writer& w, std::size_t count) : w_(w) { w_.number(count); }
    void add(std::uint32_t text, bool image, std::int64_t line) {
        w_.number((static_cast<std::uint64_t>(text) << 1) | (image ? 1 : 0));
        w_.signedNumber(line - last_);
        last_ = line;
    }

private:
    Writer& w_;
    std::int64_t last_ = 0;
};

void encodeFactsInto(const PageFacts& f, std::string& out) {
    out.clear();
    Writer w(out);
    w.number(static_cast<std::uint64_t>(f.charset));
    w.number(f.findings.size());
    for (const auto& x : f.findings) {
        w.text(x.keyHead);
        w.text(x.keyTail);
        w.number(x.severity == Severity::Error ? 0 : 1);
        w.number(static_cast<std::uint64_t>(std::max(0, x.line)));
        w.text(x.what);
    }
    w.number(f.ids.size());
    for (const auto& id : f.ids) w.text(id);
    w.text(f.base);
    RefsWriter refs(w, f.refs.size());
    for (const auto& r : f.refs) refs.add(r.text, r.image, r.line);
}

// What comes before the references, into f, or only read past when f is null. False when it
// names an unknown character set; other damage shows in r.good().
bool readHead(Reader& r, PageFacts* f) {
    const std::uint64_t charset = r.number();
    if (charset > static_cast<std::uint64_t>(Charset::Unknown)) return false;
    const std::size_t findings = r.count();
    if (f != nullptr) {
        f->charset = static_cast<Charset>(charset);
        f->findings.resize(findings);
    }
    for (std::size_t i = 0; i < findings && r.good(); ++i) {
        const std::string_view keyHead = r.text();
        const std::string_view keyTail = r.text();
        const Severity severity = r.number() == 0 ? Severity::Error : Severity::Warning;
        const int line = r.smallInt();
        const std::string_view what = r.text();
        if (f != nullptr) {
            f->findings[i] = PageFinding{std::string(keyHead), std::string(keyTail), severity, line, std::string(what)};
        }
    }
    const std::size_t ids = r.count();
    if (f != nullptr) f->ids.resize(ids);
    for (std::size_t i = 0; i < ids && r.good(); ++i) {
        const std::string_view id = r.text();
        if (f != nullptr) f->ids[i] = id;
    }
    const std::string_view base = r.text();
    if (f != nullptr) f->base = base;
    return true;
}

// The references, fn(text, image, line) for each, the text in the table's numbers (numbers) or
// as stored, below bound. False when a line or a text is out of range or the bytes are damaged.
template <class F>
bool readRefs(Reader& r, std::size_t bound, const std::vector<std::uint32_t>* numbers, F&& fn) {
    std::int64_t line = 0;
    for (std::size_t i = 0, n = r.count(); i < n && r.good(); ++i) {
        const std::uint64_t v = r.number();
        line += r.signedNumber();
        if (line < 0 || line > std::numeric_limits<std::uint32_t>::max()) return false;
        const std::uint64_t k = v >> 1;
        std::uint32_t text = 0;
        if (numbers != nullptr) {
            if (k >= numbers->size()) return false;
            text = (*numbers)[k];
        } else {
            if (k >= bound) return false;
            text = static_cast<std::uint32_t>(k);
        }
        fn(text, (v & 1) != 0, line);
    }
    return r.good();
}

}  // namespace

std::string encodeFacts(const PageFacts& f, std::string& scratch) {
    encodeFactsInto(f, scratch);
    return scratch;  // of its exact size: kept for every page until the check ends
}

void clearFacts(PageFacts& f) noexcept {
    f.charset = Charset::Unknown;
    f.findings.clear();
    f.ids.clear();
    f.base.clear();
    f.refs.clear();
}

bool decodeFacts(std::string_view bytes, std::size_t bound, const std::vector<std::uint32_t>* numbers, PageFacts& f) {
    Reader r(bytes);
    clearFacts(f);
    if (!readHead(r, &f)) return false;
    const bool refs = readRefs(r, bound, numbers, [&f](std::uint32_t text, bool image, std::int64_t line) {
        f.refs.push_back(PageRef{text, static_cast<std::uint32_t>(line), image});
    });
    return refs && r.atEnd();
}

// ---- the file ---------------------------------------------------------------------------------

namespace {

// Where the references of encoded facts begin; npos when the bytes are damaged.
std::size_t refsOffset(std::string_view bytes) {
    Reader r(bytes);
    return readHead(r, nullptr) && r.good() ? r.position() : std::string_view::npos;
}

// The references of encoded facts from their offset, as readRefs gives them; false as
// decodeFacts is.
template <class F>
bool forEachRef(std::string_view bytes, std::size_t offset, std::size_t bound,
                const std::vector<std::uint32_t>* numbers, F&& fn) {
    Reader r(bytes.substr(offset));
    return readRefs(r, bound, numbers, std::forward<F>(fn)) && r.atEnd();
}

bool within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

std::string folderOf(const AppHome& home) { return home.exeFolder() + "site-checks"; }

}  // namespace

std::string PageFactsCache::pathFor(const AppHome& home, const ProjectSettings& s) {
    if (home.home.empty() || s.pathMAIN.empty()) return {};
    const std::string path = joinPath(folderOf(home), folderFileName(s.pathMAIN) + ".dat");
    const auto at = canonicalFolder(path);
    for (const std::string* folder : {&s.pathMAIN, &s.pathCONF, &s.pathDATA, &s.pathIMG}) {
        if (!folder->empty() && within(at, canonicalFolder(*folder))) return {};
    }
    return path;
}

void PageFactsCache::load(const std::string& path, std::string_view version, TextTable& texts) {
    pages_.clear();
    std::string bytes;
    if (path.empty() || !tryReadFile(path, bytes)) return;
    std::string_view in = bytes;
    if (in.substr(0, kMagic.size()) != kMagic) return;
    Reader r(in.substr(kMagic.size()));
    if (r.text() != versionLine(version) || !r.good()) return;
    std::unordered_map<std::string, CachedPage> pages;
    const std::size_t count = r.count();
    pages.reserve(count);
    for (std::size_t i = 0; i < count && r.good(); ++i) {
        std::string rel(r.text());
        CachedPage p;
        p.stamp.size = r.number();
        p.stamp.modifiedNs = r.signedNumber();
        p.hash.low = r.number();
        p.hash.high = r.number();
        p.recent = r.number() != 0;
        p.reading.kind = r.smallInt();
        p.reading.fragmentCharset = r.text();
        p.facts = r.text();
        pages.insert_or_assign(std::move(rel), std::move(p));
    }
    const std::size_t n = r.count();
    std::vector<std::string_view> table(n);
    for (auto& t : table) t = r.text();
    if (!r.good() || !r.atEnd()) return;
    numbers_.clear();
    numbers_.reserve(n);
    for (const auto t : table) numbers_.push_back(texts.intern(t).id);
    pages_ = std::move(pages);
}

const CachedPage* PageFactsCache::find(std::string_view rel) const {
    const auto it = pages_.find(std::string(rel));
    return it == pages_.end() ? nullptr : &it->second;
}

void PageFactsCache::save(const std::string& path, std::string_view version, const TextTable& texts,
                          const std::vector<Saved>& pages) const noexcept {
    if (path.empty()) return;
    try {
        // Only the texts the pages use, numbered afresh: texts of pages gone or changed since
        // would otherwise pile up from check to check.
        constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
        const std::size_t bound = texts.bound();
        std::vector<std::uint32_t> renumbered(bound, kUnused);
        std::vector<std::uint32_t> used;
        // The pages first, then the texts they use: the facts stay encoded until a page is
        // looked at, so the reader needs the texts only at the end.
        std::string bytes(kMagic);
        Writer w(bytes);
        w.text(versionLine(version));
        w.number(pages.size());
        // Decoding and encoding again on every core, the numbering in page order between: the
        // check waits for this file before it ends.
        constexpr std::size_t kBlocks = 64;
        const std::size_t n = pages.size();
        std::vector<std::string> encoded(n);
        std::vector<std::vector<std::uint32_t>> pageTexts(n);  // each page's texts, in the table's numbers
        std::vector<std::size_t> refsAt(n);
        std::atomic<bool> damaged{false};
        // Only the references change: what comes before them is copied as it is.
        parallelFor(kBlocks, [&](std::size_t b) {
            for (std::size_t i = n * b / kBlocks; i < n * (b + 1) / kBlocks && !damaged; ++i) {
                const std::string_view facts = pages[i].page->facts;
                refsAt[i] = refsOffset(facts);
                auto& texts = pageTexts[i];
                if (refsAt[i] == std::string_view::npos ||
                    !forEachRef(facts, refsAt[i], bound, pages[i].asFound ? &numbers_ : nullptr,
                                [&](std::uint32_t text, bool, std::int64_t) { texts.push_back(text); })) {
                    damaged = true;  // a record that cannot be read: none at all
                    return;
                }
            }
        });
        if (damaged) return;
        for (auto& page : pageTexts) {
            for (std::uint32_t& text : page) {
                std::uint32_t& to = renumbered[text];
                if (to == kUnused) {
                    to = static_cast<std::uint32_t>(used.size());
                    used.push_back(text);
                }
                text = to;
            }
        }
        parallelFor(kBlocks, [&](std::size_t b) {
            for (std::size_t i = n * b / kBlocks; i < n * (b + 1) / kBlocks; ++i) {
                const std::string_view facts = pages[i].page->facts;
                std::string& out = encoded[i];
                out.reserve(facts.size() + facts.size() / 4);
                out.assign(facts.substr(0, refsAt[i]));
                Writer w(out);
                const auto& texts = pageTexts[i];
                RefsWriter refs(w, texts.size());
                std::size_t k = 0;
                forEachRef(facts, refsAt[i], bound, pages[i].asFound ? &numbers_ : nullptr,
                           [&](std::uint32_t, bool image, std::int64_t line) { refs.add(texts[k++], image, line); });
            }
        });
        for (std::size_t i = 0; i < n; ++i) {
            w.text(*pages[i].rel);
            writeStored(w, *pages[i].page, encoded[i]);
        }
        w.number(used.size());
        for (const std::uint32_t id : used) w.text(texts.text(id));
        createFolder(fromFsPath(toFsPath(path).parent_path()));
        writeFile(path, bytes);
    } catch (...) {
        // The next check reads every page again.
    }
}

}  // namespace pm
