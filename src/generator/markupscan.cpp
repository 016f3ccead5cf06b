#include "generator/markupscan.h"

#include "base/text.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <xxhash.h>

namespace pm {

namespace {

// Every byte is a character in ISO-8859-1, so libxml2 reads any file to its end, and each text
// it gives back turns into the file's bytes again (rawBytes). The character set a file declares
// is the caller's to check and apply.
constexpr const char* kByteEncoding = "ISO-8859-1";
constexpr int kHtmlOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                             HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC;
// No entity substitution and no DTD loading: a feed cannot make the check read other files.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOWARNING;

constexpr const char* kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kRss10Ns = "http://purl.org/rss/1.0/";
constexpr const char* kRss09Ns = "http://my.netscape.com/rdf/simple/0.9/";
constexpr const char* kAtom10Ns = "http://www.w3.org/2005/Atom";
constexpr const char* kAtom03Ns = "http://purl.org/atom/ns#";

std::string_view skipBom(std::string_view bytes) {
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

// The errors libxml2 reports on this thread go to one sink while it lives; the thread's own
// handler comes back afterwards. Without it libxml2 would print them on standard error.
struct ErrorSink {
    bool any = false;
    int line = 0;
    int code = 0;
    std::string message;
    std::string str1;
    std::vector<std::pair<int, std::string>> namespaceErrors;

    static void collect(void* data, xmlErrorPtr e) {
        auto* sink = static_cast<ErrorSink*>(data);
        if (sink == nullptr || e == nullptr || e->level < XML_ERR_ERROR) return;
        std::string text = e->message != nullptr ? e->message : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (e->domain == XML_FROM_NAMESPACE) {
            sink->namespaceErrors.emplace_back(e->line, std::move(text));
            return;
        }
        if (sink->any) return;
        sink->any = true;
        sink->line = e->line;
        sink->code = e->code;
        sink->message = std::move(text);
        if (e->str1 != nullptr) sink->str1 = e->str1;
    }
};

class ErrorScope final {
public:
    explicit ErrorScope(ErrorSink* sink) : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(sink, &ErrorSink::collect);
    }
    ~ErrorScope() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void* previousContext_;
};

void appendPercent(std::string& out, unsigned char c) {
    out.push_back('%');
    appendHex(out, c);
}

// A text of libxml2 as the bytes of the file, appended to out. A character written as a
// reference beyond ISO-8859-1 ("&#269;") has no byte of its own: in an address it becomes its
// UTF-8 bytes percent-escaped, as a browser sends it; elsewhere its UTF-8 bytes.
void appendRaw(std::string& out, const xmlChar* text, bool inAddress) {
    if (text == nullptr) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* ascii = p;
    while (*ascii != 0 && *ascii < 0x80) ++ascii;
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(ascii - p));
    p = ascii;
    while (*p != 0) {
        const unsigned char c = *p;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++p;
            continue;
        }
        std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        std::size_t have = 1;
        while (have < n && p[have] != 0) ++have;
        if (n == 2 && have == 2 && c < 0xC4) {
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (p[1] & 0x3F)));
        } else {
            for (std::size_t k = 0; k < have; ++k) {
                if (inAddress) {
                    appendPercent(out, p[k]);
                } else {
                    out.push_back(static_cast<char>(p[k]));
                }
            }
        }
        p += have;
    }
}

std::string rawBytes(const xmlChar* text, bool inAddress) {
    std::string out;
    appendRaw(out, text, inAddress);
    return out;
}

// A text appended to the markup's texts, as a reference found on a line.
MarkupRef addText(MarkupTexts& m, const xmlChar* text, bool inAddress, int line, bool image) {
    const std::size_t start = m.text.size();
    appendRaw(m.text, text, inAddress);
    return MarkupRef{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(m.text.size() - start), line, image};
}

bool named(const xmlNode* n, const char* name) {
    return std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

bool inNamespace(const xmlNode* n, const char* ns) {
    if (ns == nullptr) return n->ns == nullptr;
    return n->ns != nullptr && n->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0;
}

// The attribute's value, or nothing when the element has no such attribute (any namespace).
std::optional<std::string> attribute(const xmlNode* n, const char* name, bool inAddress) {
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
        const xmlNode* c = a->children;
        if (c == nullptr) return std::string();
        if (c->next == nullptr && c->type == XML_TEXT_NODE) return rawBytes(c->content, inAddress);
        xmlChar* v = xmlNodeListGetString(n->doc, c, 1);
        std::string s = rawBytes(v, inAddress);
        xmlFree(v);
        return s;
    }
    return std::nullopt;
}

std::optional<std::string> nsAttribute(const xmlNode* n, const char* name, const char* ns) {
    xmlChar* v = xmlGetNsProp(n, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(ns));
    if (v == nullptr) return std::nullopt;
    std::string s = rawBytes(v, true);
    xmlFree(v);
    return s;
}

int lineOf(const xmlNode* n) { return static_cast<int>(xmlGetLineNo(n)); }

// Calls visit for every element below node, in document order, without recursion: a page
// nested thousands deep must not overflow the stack.
template <class F>
void forEachElement(xmlNode* top, F&& visit) {
    xmlNode* n = top->children;
    while (n != nullptr) {
        if (n->type == XML_ELEMENT_NODE) {
            visit(n);
            if (n->children != nullptr) {
                n = n->children;
                continue;
            }
        }
        while (n != nullptr && n->next == nullptr) {
            n = n->parent;
            if (n == top) return;
        }
        if (n != nullptr) n = n->next;
    }
}

// The addresses of a srcset: candidates separated by commas, each an address and descriptors.
void addSrcset(PageMarkup& out, const xmlChar* attr, int line) {
    const std::string value = rawBytes(attr, true);
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    while (i < value.size()) {
        while (i < value.size() && (blank(value[i]) || value[i] == ',')) ++i;
        const std::size_t start = i;
        while (i < value.size() && !blank(value[i])) ++i;
        std::size_t end = i;
        while (end > start && value[end - 1] == ',') --end;
        if (end > start) {
            out.refs.push_back(MarkupRef{static_cast<std::uint32_t>(out.text.size()),
                                         static_cast<std::uint32_t>(end - start), line, true});
            out.text.append(value, start, end - start);
        }
        // The descriptors ("2x", "480w") end at the next comma.
        if (start < value.size() && value[i - 1] != ',') {
            while (i < value.size() && value[i] != ',') ++i;
        }
    }
}

// "text/html; charset=windows-1250" → "windows-1250".
std::string charsetParameter(std::string_view contentType) {
    const std::size_t at = ifind(contentType, "charset=");
    if (at == std::string_view::npos) return {};
    std::string_view v = contentType.substr(at + 8);
    v = trim(v);
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
    const std::size_t end = v.find_first_of(";\"' \t");
    return std::string(trim(v.substr(0, end)));
}

// An element as the HTML parser reports it: its name (lower case) and its attributes as pairs.
struct StartTag {
    const char* name;
    const xmlChar** atts;
    int line;

    // The attribute's value as libxml2 gives it, or null when the element has none.
    const xmlChar* value(const char* attr) const {
        for (const xmlChar** a = atts; a[0] != nullptr; a += 2) {
            if (std::strcmp(reinterpret_cast<const char*>(a[0]), attr) == 0) {
                return a[1] != nullptr ? a[1] : reinterpret_cast<const xmlChar*>("");
            }
        }
        return nullptr;
    }
    std::optional<std::string> attribute(const char* attr) const {
        const xmlChar* v = value(attr);
        return v == nullptr ? std::nullopt : std::optional<std::string>(rawBytes(v, false));
    }
};

// The elements whose attributes matter beyond their id.
enum class Tag { Other, A, Href, Media, Src, Video, Input, Object, Base, Meta };

Tag tagOf(const char* n) {
    const auto eq = [n](const char* t) { return std::strcmp(n, t) == 0; };
    switch (n[0]) {
        case 'a':
            return n[1] == 0 ? Tag::A : eq("area") ? Tag::Href : eq("audio") ? Tag::Src : Tag::Other;
        case 'b':
            return eq("base") ? Tag::Base : Tag::Other;
        case 'e':
            return eq("embed") ? Tag::Src : Tag::Other;
        case 'f':
            return eq("frame") ? Tag::Src : Tag::Other;
        case 'i':
            return eq("img") ? Tag::Media : eq("iframe") ? Tag::Src : eq("input") ? Tag::Input : Tag::Other;
        case 'l':
            return eq("link") ? Tag::Href : Tag::Other;
        case 'm':
            return eq("meta") ? Tag::Meta : Tag::Other;
        case 'o':
            return eq("object") ? Tag::Object : Tag::Other;
        case 's':
            return eq("source") ? Tag::Media : eq("script") ? Tag::Src : Tag::Other;
        case 't':
            return eq("track") ? Tag::Src : Tag::Other;
        case 'v':
            return eq("video") ? Tag::Video : Tag::Other;
        default:
            return Tag::Other;
    }
}

void addId(PageMarkup& out, const xmlChar* v) {
    if (v != nullptr && v[0] != 0) out.ids.push_back(addText(out, v, false, 0, false));
}

void visitPageElement(const StartTag& e, Tag tag, PageMarkup& out) {
    const int line = e.line;
    addId(out, e.value("id"));
    const auto ref = [&](const char* attr, bool image) {
        if (const xmlChar* v = e.value(attr)) out.refs.push_back(addText(out, v, true, line, image));
    };
    const auto srcset = [&] {
        if (const xmlChar* v = e.value("srcset")) addSrcset(out, v, line);
    };
    switch (tag) {
        case Tag::A:
            addId(out, e.value("name"));
            ref("href", false);
            break;
        case Tag::Href:
            ref("href", false);
            break;
        case Tag::Media:
            ref("src", true);
            srcset();
            break;
        case Tag::Src:
            ref("src", false);
            break;
        case Tag::Video:
            ref("src", false);
            ref("poster", true);
            break;
        case Tag::Input:
            if (auto type = e.attribute("type"); type && iequals(*type, "image")) ref("src", true);
            break;
        case Tag::Object:
            ref("data", false);
            break;
        case Tag::Base:
            if (const xmlChar* v = e.value("href"); v != nullptr && out.base.empty()) out.base = rawBytes(v, true);
            break;
        case Tag::Meta:
            if (!out.charset.empty()) break;
            if (auto c = e.attribute("charset")) {
                out.charset = std::string(trim(*c));
                out.charsetLine = line;
            } else if (auto equiv = e.attribute("http-equiv"); equiv && iequals(trim(*equiv), "content-type")) {
                if (auto content = e.attribute("content")) {
                    out.charset = charsetParameter(*content);
                    if (!out.charset.empty()) out.charsetLine = line;
                }
            }
            break;
        case Tag::Other:
            break;
    }
}

void startTag(const xmlChar* name, Tag tag, const xmlChar** atts, int line, PageMarkup& out) {
    if (tag == Tag::Other) {
        for (const xmlChar** a = atts; a[0] != nullptr; a += 2) {
            if (a[0][0] == 'i' && a[0][1] == 'd' && a[0][2] == 0) addId(out, a[1]);
        }
        return;
    }
    visitPageElement(StartTag{reinterpret_cast<const char*>(name), atts, line}, tag, out);
}

// The page being read, hung on the parser's context.
struct PageParse {
    PageMarkup* out = nullptr;
    // The piece gave a <base> or a <meta>, whose effect depends on the page before it: it is
    // not kept, and read again wherever it comes.
    bool pageBound = false;
};

// The parser's callback for each start tag.
void onStartTag(void* ctx, const xmlChar* name, const xmlChar** atts) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* parse = static_cast<PageParse*>(ctxt->_private);
    // Most elements have no attribute, or only an id or a class.
    if (parse == nullptr || name == nullptr || atts == nullptr) return;
    const Tag tag = tagOf(reinterpret_cast<const char*>(name));
    if (tag == Tag::Base || tag == Tag::Meta) parse->pageBound = true;
    startTag(name, tag, atts, xmlSAX2GetLineNumber(ctx), *parse->out);
}

// ---- feeds -----------------------------------------------------------------------------------

std::vector<xmlNode*> childElements(xmlNode* n, const char* local, const char* ns) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = n->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && named(c, local) && inNamespace(c, ns)) out.push_back(c);
    }
    return out;
}

xmlNode* childElement(xmlNode* n, const char* local, const char* ns) {
    for (xmlNode* c = n->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && named(c, local) && inNamespace(c, ns)) return c;
    }
    return nullptr;
}

std::string textOf(const xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    std::string s(trim(rawBytes(v, true)));
    xmlFree(v);
    return s;
}

std::string shownName(const xmlNode* n) {
    std::string s;
    if (n->ns != nullptr && n->ns->prefix != nullptr) {
        s = reinterpret_cast<const char*>(n->ns->prefix);
        s += ':';
    }
    s += reinterpret_cast<const char*>(n->name);
    return s;
}

class FeedReader {
public:
    explicit FeedReader(FeedMarkup& out) : out_(out) {}

    void read(xmlNode* root) {
        out_.root = shownName(root);
        out_.rootLine = lineOf(root);
        if (named(root, "rss") && inNamespace(root, nullptr)) {
            out_.kind = FeedKind::Rss;
            rss(root);
        } else if (named(root, "RDF") && inNamespace(root, kRdfNs)) {
            out_.kind = FeedKind::Rdf;
            rdf(root);
        } else if (named(root, "feed") && inNamespace(root, kAtom10Ns)) {
            out_.kind = FeedKind::Atom10;
            atom(root, kAtom10Ns, false);
        } else if (named(root, "feed") && inNamespace(root, kAtom03Ns)) {
            out_.kind = FeedKind::Atom03;
            atom(root, kAtom03Ns, true);
        } else if (named(root, "feed")) {
            fault(root,
                  "<feed> is in no Atom namespace (xmlns=\"" + std::string(kAtom10Ns) + "\" or \"" + kAtom03Ns + "\")");
        }
    }

private:
    void fault(const xmlNode* n, std::string what, bool error = true) {
        out_.faults.push_back(FeedFault{lineOf(n), std::move(what), error});
    }
    // A fault for each part the element lacks.
    void require(xmlNode* n, std::initializer_list<const char*> parts, const char* ns, bool error = true) {
        for (const char* p : parts) {
            if (childElement(n, p, ns) == nullptr) {
                fault(n, "<" + shownName(n) + "> has no <" + p + ">", error);
            }
        }
    }
    void ref(const xmlNode* n, const std::string& value, bool image = false) {
        if (value.empty()) return;
        out_.refs.push_back(MarkupRef{static_cast<std::uint32_t>(out_.text.size()),
                                      static_cast<std::uint32_t>(value.size()), lineOf(n), image});
        out_.text += value;
    }
    void linkText(xmlNode* parent, const char* ns) {
        if (xmlNode* l = childElement(parent, "link", ns)) ref(l, textOf(l));
    }

    void rss(xmlNode* root) {
        if (!attribute(root, "version", false)) fault(root, "<rss> has no version attribute");
        xmlNode* channel = childElement(root, "channel", nullptr);
        if (channel == nullptr) {
            fault(root, "<rss> has no <channel>");
            return;
        }
        require(channel, {"title", "link", "description"}, nullptr);
        linkText(channel, nullptr);
        if (xmlNode* image = childElement(channel, "image", nullptr)) {
            if (xmlNode* url = childElement(image, "url", nullptr)) ref(url, textOf(url), true);
        }
        for (xmlNode* item : childElements(channel, "item", nullptr)) {
            if (childElement(item, "title", nullptr) == nullptr &&
                childElement(item, "description", nullptr) == nullptr) {
                fault(item, "<item> has neither <title> nor <description>");
            }
            linkText(item, nullptr);
            if (xmlNode* enclosure = childElement(item, "enclosure", nullptr)) {
                if (auto url = attribute(enclosure, "url", true)) ref(enclosure, *url);
            }
        }
    }

    void rdf(xmlNode* root) {
        const char* ns = kRss10Ns;
        xmlNode* channel = childElement(root, "channel", kRss10Ns);
        if (channel == nullptr && (channel = childElement(root, "channel", kRss09Ns)) != nullptr) ns = kRss09Ns;
        if (channel == nullptr) {
            for (xmlNode* c = root->children; c != nullptr; c = c->next) {
                if (c->type == XML_ELEMENT_NODE && named(c, "channel")) {
                    fault(c, "<" + shownName(c) + "> is not in the RSS 1.0 namespace (xmlns=\"" + kRss10Ns + "\")");
                    return;
                }
            }
            fault(root, "<" + shownName(root) + "> has no <channel>");
            return;
        }
        const bool v10 = ns == kRss10Ns;
        if (v10) {
            if (auto about = nsAttribute(channel, "about", kRdfNs)) {
                ref(channel, *about);
            } else {
                fault(channel, "<channel> has no rdf:about");
            }
            require(channel, {"title", "link", "description", "items"}, ns);
        } else {
            require(channel, {"title", "link", "description"}, ns);
        }
        linkText(channel, ns);
        if (xmlNode* items = childElement(channel, "items", ns)) {
            forEachElement(items, [&](xmlNode* e) {
                if (named(e, "li") && inNamespace(e, kRdfNs)) {
                    if (auto resource = nsAttribute(e, "resource", kRdfNs)) ref(e, *resource);
                }
            });
        }
        for (xmlNode* c = root->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || !named(c, "item")) continue;
            if (!inNamespace(c, ns)) {
                fault(c, "<" + shownName(c) + "> is not in the namespace of <channel>");
                continue;
            }
            require(c, {"title", "link"}, ns);
            if (v10) {
                if (auto about = nsAttribute(c, "about", kRdfNs)) {
                    ref(c, *about);
                } else {
                    fault(c, "<item> has no rdf:about");
                }
            }
            linkText(c, ns);
        }
    }

    void atomLinks(xmlNode* n, const char* ns) {
        for (xmlNode* l : childElements(n, "link", ns)) {
            if (auto href = attribute(l, "href", true)) ref(l, *href);
        }
    }

    void atom(xmlNode* feed, const char* ns, bool v03) {
        if (v03) {
            if (!attribute(feed, "version", false)) fault(feed, "<feed> has no version attribute", false);
            require(feed, {"title", "link", "modified"}, ns);
        } else {
            require(feed, {"id", "title", "updated"}, ns);
        }
        atomLinks(feed, ns);
        for (xmlNode* entry : childElements(feed, "entry", ns)) {
            if (v03) {
                require(entry, {"title", "link", "issued", "modified"}, ns);
                // The entries the generator writes have none; readers then tell them apart by
                // their links, so this is worth a warning rather than an error.
                if (childElement(entry, "id", ns) == nullptr) {
                    fault(entry, "<entry> has no <id>, which Atom 0.3 asks for", false);
                }
            } else {
                require(entry, {"id", "title", "updated"}, ns);
            }
            atomLinks(entry, ns);
        }
    }

    FeedMarkup& out_;
};

}  // namespace

namespace {

struct ChunkKey {
    std::uint64_t low = 0, high = 0;
    bool operator==(const ChunkKey&) const = default;
};

// A piece as kept, in an arena's block: what its elements gave, followed by the references
// (their lines from the piece's start, their texts within the piece's text, their numbers), the
// anchors and the text.
struct Chunk {
    ChunkKey key;
    int lines = 0;  // how far the parser's line moves over the piece
    std::uint32_t refs = 0, ids = 0, text = 0;
    // The piece that came next where this one was first followed by a kept one: pages made from
    // the same template go on alike, and the next piece is then found without the table, whose
    // slots lie all over memory. Set once, so that threads do not write to pieces they share.
    mutable std::atomic<const Chunk*> next{nullptr};
    const MarkupRef* marks() const noexcept { return reinterpret_cast<const MarkupRef*>(this + 1); }
    const char* textData() const noexcept { return reinterpret_cast<const char*>(marks() + refs + ids); }
    static std::size_t room(std::size_t marks, std::size_t text) noexcept {
        return sizeof(Chunk) + marks * sizeof(MarkupRef) + text;
    }
};
static_assert(alignof(MarkupRef) <= alignof(Chunk) && sizeof(Chunk) % alignof(MarkupRef) == 0);
static_assert(std::is_trivially_copyable_v<MarkupRef>);

// The room of the pieces a scanner keeps, in blocks that stay until the check ends: pieces are
// read by every thread, and freed all at once.
class Arena {
public:
    void* take(std::size_t n) {
        n = (n + 7) & ~std::size_t{7};
        if (blocks_.empty() || used_ + n > kBlock) {
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(std::max(n, kBlock)));
            used_ = 0;
        }
        void* p = blocks_.back().get() + used_;
        last_ = used_;
        used_ += n;
        return p;
    }
    // Gives back what the last take() gave.
    void undo() noexcept { used_ = last_; }
    std::vector<std::unique_ptr<std::byte[]>> release() {
        used_ = kBlock;
        return std::move(blocks_);
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t used_ = 0, last_ = 0;
};

// Between two pieces of content, with all that was given read: what follows is read alike
// wherever the parser is in the same state.
bool settled(const htmlParserCtxtPtr c) noexcept {
    return c->instate == XML_PARSER_CONTENT && c->token == 0 && c->disableSAX == 0 && c->input != nullptr &&
           c->input->cur == c->input->end;
}

// What decides how the parser reads on: the open elements and the marks it keeps of the <html>,
// <head> and <body> it has met. Within one page the names lie in the page's dictionary, so
// their addresses tell them apart; across pages their texts do.
struct ParserState {
    long marks[4] = {};
    std::vector<const xmlChar*> names;

    void take(const htmlParserCtxtPtr c) {
        marks[0] = c->depth;
        marks[1] = c->html;
        marks[2] = c->checkIndex;
        marks[3] = c->nameNr;
        names.assign(c->nameTab, c->nameTab + std::max(0, c->nameNr));
    }
    bool sameAs(const htmlParserCtxtPtr c) const {
        if (marks[0] != c->depth || marks[1] != c->html || marks[2] != c->checkIndex || marks[3] != c->nameNr) {
            return false;
        }
        return std::equal(names.begin(), names.end(), c->nameTab);
    }
    std::uint64_t hash(std::uint64_t seed) const {
        std::uint64_t h = XXH3_64bits_withSeed(marks, sizeof marks, seed);
        for (const xmlChar* n : names) {
            const char* t = n != nullptr ? reinterpret_cast<const char*>(n) : "";
            h = XXH3_64bits_withSeed(t, std::strlen(t) + 1, h);
        }
        return h;
    }
};

}  // namespace

// The pieces in an open-addressed table of fixed size: threads look pieces up without a lock
// or a write, as every thread looks up the same pieces all the time. A full table keeps no
// more pieces; they are read again then.
struct SharedMarkup::Impl {
    std::uint64_t seed = std::random_device{}();
    std::size_t mask = 0, limit = 0;
    std::unique_ptr<std::atomic<const Chunk*>[]> slots;
    std::atomic<std::size_t> used{0};
    std::mutex mutex;
    std::vector<std::unique_ptr<std::byte[]>> blocks;  // of the scanners gone

    static constexpr std::size_t kProbes = 32;

    explicit Impl(std::size_t pages) {
        std::size_t n = 1 << 12;
        while (n < pages * 32 && n < (std::size_t{1} << 23)) n <<= 1;
        mask = n - 1;
        limit = n / 4 * 3;
        slots = std::make_unique<std::atomic<const Chunk*>[]>(n);
        for (std::size_t i = 0; i < n; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
    }
    const Chunk* find(const ChunkKey& k) const noexcept {
        for (std::size_t i = k.low & mask, probe = 0; probe < kProbes; i = (i + 1) & mask, ++probe) {
            const Chunk* c = slots[i].load(std::memory_order_acquire);
            if (c == nullptr) return nullptr;
            if (c->key == k) return c;
        }
        return nullptr;
    }
    // False when the table holds the piece already or has no room.
    bool add(const Chunk* chunk) noexcept {
        if (used.load(std::memory_order_relaxed) >= limit) return false;
        for (std::size_t i = chunk->key.low & mask, probe = 0; probe < kProbes; i = (i + 1) & mask, ++probe) {
            const Chunk* expected = nullptr;
            if (slots[i].compare_exchange_strong(expected, chunk, std::memory_order_acq_rel)) {
                used.fetch_add(1, std::memory_order_relaxed);
                return true;
            }
            if (expected->key == chunk->key) return false;
        }
        return false;
    }
};

SharedMarkup::SharedMarkup(std::size_t pages) : impl_(std::make_unique<Impl>(pages)) {}
SharedMarkup::~SharedMarkup() = default;

struct MarkupScanner::Impl {
    SharedMarkup::Impl* shared = nullptr;
    RefNumbering* numbering = nullptr;
    htmlParserCtxtPtr push = nullptr;  // pages in pieces
    htmlParserCtxtPtr html = nullptr;  // the whole page at once, when reading in pieces fails
    xmlParserCtxtPtr xml = nullptr;
    ParserState state;  // where the piece being read began
    // The hash of state, while it holds for the page being read: most pieces begin where the
    // one before began (between two items of the same list), and hashing the open elements
    // for each would cost more than looking the piece up.
    std::uint64_t stateHash = 0;
    bool stateHashed = false;
    const Chunk* last = nullptr;  // the piece just replayed or kept, while the next may follow it
    Arena arena;

    ChunkKey keyOf(std::string_view piece) const {
        const XXH128_hash_t h = XXH3_128bits_withSeed(piece.data(), piece.size(), shared->seed);
        const std::uint64_t s = stateHash;
        return ChunkKey{h.low64 ^ s, h.high64 ^ (s * 0x9E3779B97F4A7C15ull)};
    }

    // The piece gives again what its elements gave when it was read.
    static void replay(const Chunk& chunk, int fromLine, PageMarkup& out) {
        if (chunk.refs + chunk.ids == 0) return;
        const auto base = static_cast<std::uint32_t>(out.text.size());
        out.text.append(chunk.textData(), chunk.text);
        const MarkupRef* m = chunk.marks();
        for (std::uint32_t i = 0; i < chunk.refs; ++i, ++m) {
            out.refs.push_back(MarkupRef{base + m->start, m->size, fromLine + m->line, m->image, m->number});
        }
        for (std::uint32_t i = 0; i < chunk.ids; ++i, ++m) {
            out.ids.push_back(MarkupRef{base + m->start, m->size, m->line, m->image, m->number});
        }
    }

    // What the piece just read gave, from textFrom, refsFrom and idsFrom of out, kept; null when
    // the table has it already or has no room.
    const Chunk* keep(const ChunkKey& key, int lines, int fromLine, const PageMarkup& out, std::size_t textFrom,
                      std::size_t refsFrom, std::size_t idsFrom) {
        const std::size_t refs = out.refs.size() - refsFrom, ids = out.ids.size() - idsFrom;
        const std::size_t text = out.text.size() - textFrom;
        auto* chunk = new (arena.take(Chunk::room(refs + ids, text)))
            Chunk{key, lines, static_cast<std::uint32_t>(refs), static_cast<std::uint32_t>(ids),
                  static_cast<std::uint32_t>(text)};
        auto* m = reinterpret_cast<MarkupRef*>(chunk + 1);
        const auto rebased = [&](MarkupRef r, int lineFrom) {
            r.start -= static_cast<std::uint32_t>(textFrom);
            r.line -= lineFrom;
            return r;
        };
        for (std::size_t i = refsFrom; i < out.refs.size(); ++i) *m++ = rebased(out.refs[i], fromLine);
        for (std::size_t i = idsFrom; i < out.ids.size(); ++i) *m++ = rebased(out.ids[i], 0);
        if (text != 0) std::memcpy(m, out.text.data() + textFrom, text);
        if (shared->add(chunk)) return chunk;
        arena.undo();
        return nullptr;
    }

    // A piece of the page: replayed when it was read before in the same state, else read, and
    // kept when the parser ends it where it began.
    void feed(htmlParserCtxtPtr ctxt, PageParse& parse, std::string_view piece) {
        if (piece.empty()) return;
        const bool shareable = shared != nullptr && settled(ctxt);
        ChunkKey key;
        if (!shareable) last = nullptr;
        if (shareable) {
            if (!stateHashed || !state.sameAs(ctxt)) {
                state.take(ctxt);
                stateHash = state.hash(shared->seed);
                stateHashed = true;
            }
            key = keyOf(piece);
            const Chunk* chunk = last != nullptr ? last->next.load(std::memory_order_acquire) : nullptr;
            if (chunk == nullptr || !(chunk->key == key)) {
                chunk = shared->find(key);
                if (chunk != nullptr) follow(chunk);
            }
            if (chunk != nullptr) {
                replay(*chunk, ctxt->input->line, *parse.out);
                ctxt->input->line += chunk->lines;
                last = chunk;
                return;
            }
        }
        PageMarkup& out = *parse.out;
        const std::size_t textFrom = out.text.size(), refsFrom = out.refs.size(), idsFrom = out.ids.size();
        const int fromLine = ctxt->input->line;
        parse.pageBound = false;
        htmlParseChunk(ctxt, piece.data(), static_cast<int>(piece.size()), 0);
        if (shareable && !parse.pageBound && settled(ctxt) && state.sameAs(ctxt)) {
            if (numbering != nullptr) {
                for (std::size_t i = refsFrom; i < out.refs.size(); ++i) {
                    out.refs[i].number = numbering->number(out.raw(out.refs[i]));
                }
            }
            if (const Chunk* chunk =
                    keep(key, ctxt->input->line - fromLine, fromLine, out, textFrom, refsFrom, idsFrom)) {
                follow(chunk);
                last = chunk;
                return;
            }
        }
        last = nullptr;
    }

    // Notes chunk as the piece after the last one, unless that has a next piece already.
    void follow(const Chunk* chunk) const noexcept {
        if (last == nullptr || last->next.load(std::memory_order_relaxed) != nullptr) return;
        const Chunk* none = nullptr;
        last->next.compare_exchange_strong(none, chunk, std::memory_order_acq_rel);
    }

    // The page through libxml2's push parser, in pieces; false when the parser stopped before
    // the end (as it does at content after the root element), which the whole-page parser reads.
    bool readInPieces(std::string_view bytes, PageMarkup& out) {
        // One context for every page: making one takes a lock that all threads share.
        if (push != nullptr && xmlCtxtResetPush(push, nullptr, 0, nullptr, kByteEncoding) != 0) {
            htmlFreeParserCtxt(push);
            push = nullptr;
        }
        if (push == nullptr) {
            htmlSAXHandler sax;
            std::memset(&sax, 0, sizeof sax);
            sax.startElement = &onStartTag;
            sax.initialized = 1;
            push = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1);
            if (push == nullptr) return false;
        } else {
            push->html = 1;  // as a new context has it; the reset is the XML parser's
        }
        htmlParserCtxtPtr ctxt = push;
        htmlCtxtUseOptions(ctxt, kHtmlOptions);
        stateHashed = false;  // the names of another page may lie where this page's lay
        last = nullptr;
        PageParse parse{&out};
        ctxt->_private = &parse;
        // A piece ends with every line that ends with a tag: generated pages are made of such
        // lines, and the pieces of the same text then begin and end alike on every page.
        std::size_t pieceStart = 0;
        if (shared != nullptr) {
            const char* const data = bytes.data();
            for (std::size_t lineStart = 0; lineStart < bytes.size();) {
                const void* at = std::memchr(data + lineStart, '\n', bytes.size() - lineStart);
                if (at == nullptr) break;
                const auto nl = static_cast<std::size_t>(static_cast<const char*>(at) - data);
                std::size_t end = nl;
                if (end > lineStart && data[end - 1] == '\r') --end;
                if (end > lineStart && data[end - 1] == '>') {
                    feed(ctxt, parse, bytes.substr(pieceStart, end - pieceStart));
                    pieceStart = end;
                }
                lineStart = nl + 1;
            }
        }
        if (pieceStart < bytes.size()) {
            // Read, never replayed: the last piece is read to the end of the page.
            htmlParseChunk(ctxt, bytes.data() + pieceStart, static_cast<int>(bytes.size() - pieceStart), 0);
        }
        htmlParseChunk(ctxt, nullptr, 0, 1);
        const bool whole = ctxt->input != nullptr && ctxt->input->cur >= ctxt->input->end;
        ctxt->_private = nullptr;
        return whole;
    }
};

void initMarkupScanning() { xmlInitParser(); }

MarkupScanner::MarkupScanner(SharedMarkup* shared, RefNumbering* numbering) : impl_(std::make_unique<Impl>()) {
    if (shared != nullptr) impl_->shared = shared->impl_.get();
    impl_->numbering = numbering;
}

MarkupScanner::~MarkupScanner() {
    if (impl_->shared != nullptr) {
        // Other scanners may still replay this one's pieces.
        auto blocks = impl_->arena.release();
        const std::lock_guard lock(impl_->shared->mutex);
        for (auto& b : blocks) impl_->shared->blocks.push_back(std::move(b));
    }
    if (impl_->push != nullptr) htmlFreeParserCtxt(impl_->push);
    if (impl_->html != nullptr) htmlFreeParserCtxt(impl_->html);
    if (impl_->xml != nullptr) xmlFreeParserCtxt(impl_->xml);
}

void PageMarkup::clear() {
    text.clear();
    refs.clear();
    ids.clear();
    charset.clear();
    charsetLine = 0;
    base.clear();
}

void MarkupScanner::scanPage(std::string_view bytes, PageMarkup& out) {
    out.clear();
    bytes = skipBom(bytes);
    ErrorSink ignored;
    const ErrorScope scope(&ignored);
    if (impl_->readInPieces(bytes, out)) return;
    out.clear();
    if (impl_->html == nullptr) {
        impl_->html = htmlNewParserCtxt();
        if (impl_->html == nullptr) return;
        // Only the start tags are wanted: no tree is built, and text is passed over.
        std::memset(impl_->html->sax, 0, sizeof(*impl_->html->sax));
        impl_->html->sax->startElement = &onStartTag;
        impl_->html->sax->initialized = 1;
    }
    PageParse parse{&out};
    impl_->html->_private = &parse;
    htmlDocPtr doc = htmlCtxtReadMemory(impl_->html, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                        kByteEncoding, kHtmlOptions);
    impl_->html->_private = nullptr;
    if (doc != nullptr) xmlFreeDoc(doc);
}

FeedMarkup MarkupScanner::scanFeed(std::string_view bytes) {
    FeedMarkup out;
    const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    bytes = skipBom(bytes);
    if (impl_->xml == nullptr) impl_->xml = xmlNewParserCtxt();
    if (impl_->xml == nullptr) return out;

    // The declared encoding, from libxml2's reading of the XML declaration alone.
    if (bytes.substr(0, 5) == "<?xml") {
        const std::size_t end = bytes.find("?>");
        if (end != std::string_view::npos && end < 1024) {
            const std::string prolog = std::string(bytes.substr(0, end + 2)) + "<x/>";
            ErrorSink sink;
            const ErrorScope scope(&sink);
            // A context of its own: the reused one keeps the options of the last file.
            xmlDocPtr doc =
                xmlReadMemory(prolog.data(), static_cast<int>(prolog.size()), nullptr, nullptr, kXmlOptions);
            if (doc != nullptr) {
                if (doc->encoding != nullptr) out.encoding = reinterpret_cast<const char*>(doc->encoding);
                xmlFreeDoc(doc);
            } else if (sink.code == XML_ERR_UNSUPPORTED_ENCODING) {
                out.encodingKnown = false;
                out.encoding = sink.str1;
            }
        }
    }
    if (bom && !out.encoding) out.encoding = "UTF-8";

    ErrorSink sink;
    const ErrorScope scope(&sink);
    xmlDocPtr doc = xmlCtxtReadMemory(impl_->xml, bytes.data(), static_cast<int>(bytes.size()), nullptr, kByteEncoding,
                                      kXmlOptions | XML_PARSE_IGNORE_ENC);
    out.wellFormed = doc != nullptr && impl_->xml->wellFormed != 0;
    if (!out.wellFormed) {
        out.errorLine = sink.line;
        out.errorText = sink.any ? sink.message : "not well-formed";
        if (doc != nullptr) xmlFreeDoc(doc);
        return out;
    }
    for (auto& [line, text] : sink.namespaceErrors) out.faults.push_back(FeedFault{line, std::move(text), true});
    // A stylesheet of the feed: <?xml-stylesheet href="atom.css" type="text/css"?>. Its data
    // are pseudo-attributes, which libxml2 leaves as text.
    for (xmlNode* n = doc->children; n != nullptr; n = n->next) {
        if (n->type != XML_PI_NODE || !named(n, "xml-stylesheet") || n->content == nullptr) continue;
        const std::string data = rawBytes(n->content, true);
        const std::size_t at = data.find("href=");
        if (at == std::string::npos || at + 5 >= data.size()) continue;
        const char quote = data[at + 5];
        const std::size_t end = data.find(quote, at + 6);
        if ((quote == '"' || quote == '\'') && end != std::string::npos && end > at + 6) {
            out.refs.push_back(MarkupRef{static_cast<std::uint32_t>(out.text.size()),
                                         static_cast<std::uint32_t>(end - at - 6), lineOf(n), false});
            out.text.append(data, at + 6, end - at - 6);
        }
    }
    if (xmlNode* root = xmlDocGetRootElement(doc)) FeedReader(out).read(root);
    xmlFreeDoc(doc);
    return out;
}

}  // namespace pm
