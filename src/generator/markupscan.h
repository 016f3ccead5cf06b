#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the site check needs of a page or a feed, read with libxml2: its references to other
// files, the anchors it offers, the character set it declares and, for a feed, whether it is
// well-formed and which kind it is. Texts are the file's own bytes, not decoded: the caller
// reads them in the character set the file declares.
namespace pm {

inline constexpr std::uint32_t kUnnumbered = static_cast<std::uint32_t>(-1);

// A reference to another file: a link, a picture, a stylesheet, a feed item's address. Its
// text lies in the text of the markup it was found in (a page has thousands: one buffer).
struct MarkupRef {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    int line = 0;  // 1-based
    bool image = false;
    // The text's number from the scanner's RefNumbering, when the reference came in a shared
    // piece; kUnnumbered otherwise.
    std::uint32_t number = kUnnumbered;
};

// Numbers the reference texts of shared pieces once, when a piece is first read: a replayed
// piece then hands its references over already numbered. The numbers must mean the same text
// on every thread that shares the pieces.
class RefNumbering {
public:
    virtual std::uint32_t number(std::string_view raw) = 0;

protected:
    ~RefNumbering() = default;
};

// The texts found in a page or feed, one after another.
struct MarkupTexts {
    std::string text;
    std::vector<MarkupRef> refs;
    std::string_view raw(const MarkupRef& r) const { return std::string_view(text).substr(r.start, r.size); }
};

struct PageMarkup : MarkupTexts {
    std::string charset;  // from <meta charset> or <meta http-equiv="Content-Type">; empty when none
    int charsetLine = 0;
    std::string base;            // <base href>, when the page has one
    std::vector<MarkupRef> ids;  // every id attribute and <a name>
    // Empties it, keeping its room for the next page.
    void clear();
};

enum class FeedKind { Unknown, Rss, Rdf, Atom10, Atom03 };

// A required part a feed lacks, or a part of the wrong kind.
struct FeedFault {
    int line = 0;
    std::string what;
    bool error = true;  // false: worth a warning only
};

struct FeedMarkup : MarkupTexts {
    // The encoding named in the XML declaration; none means UTF-8.
    std::optional<std::string> encoding;
    bool encodingKnown = true;  // libxml2 can read the named encoding
    bool wellFormed = false;
    int errorLine = 0;
    std::string errorText;  // the parser's message for the first error
    FeedKind kind = FeedKind::Unknown;
    std::string root;  // the root element's name as written
    int rootLine = 0;
    std::vector<FeedFault> faults;
};

// Prepares libxml2 once; call before scanning on several threads.
void initMarkupScanning();

// Markup that many pages of a site share, read once: the archive list and the category list of
// every page, the calendar of a month, a post on its own page and on its month's. A piece of a
// page that the parser meets again in the same state (the same open elements, between two
// tags) gives the same elements again, so they are replayed instead of read. Scanners on
// several threads share one.
class SharedMarkup final {
public:
    // Room for the pieces of about this many pages.
    explicit SharedMarkup(std::size_t pages);
    ~SharedMarkup();
    SharedMarkup(const SharedMarkup&) = delete;
    SharedMarkup& operator=(const SharedMarkup&) = delete;

    struct Impl;

private:
    friend class MarkupScanner;
    std::unique_ptr<Impl> impl_;
};

// Reads pages and feeds; one per thread, as it keeps libxml2's parser contexts between files.
class MarkupScanner final {
public:
    // With shared, pages are read in pieces and a piece already read elsewhere is not read again;
    // with numbering too, the references of shared pieces come numbered.
    explicit MarkupScanner(SharedMarkup* shared = nullptr, RefNumbering* numbering = nullptr);
    ~MarkupScanner();
    MarkupScanner(const MarkupScanner&) = delete;
    MarkupScanner& operator=(const MarkupScanner&) = delete;

    // An HTML page or a fragment of one (libxml2's HTML parser, which reads any page).
    void scanPage(std::string_view bytes, PageMarkup& out);
    // An RSS, RDF or Atom feed (libxml2's XML parser: a feed must be well-formed).
    FeedMarkup scanFeed(std::string_view bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pm
