#include "base/text.h"

#include <cstring>

namespace pm {

void appendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control =
            byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
        if (control) {
            out += "\\x";
            appendHex(out, byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int hexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

bool iequals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

bool iendsWith(std::string_view s, std::string_view suffix) noexcept {
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

bool istartsWith(std::string_view s, std::string_view prefix) noexcept {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
    if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
    if (hay.size() < needle.size()) return std::string_view::npos;
    const char first = asciiLower(needle[0]);
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (asciiLower(hay[i]) != first) continue;
        if (iequals(hay.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

int icompare(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(asciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(asciiLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string_view trim(std::string_view s) noexcept {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

namespace {

// Bytes that are rare in the texts searched here (HTML and prose): not letters, digits, blanks,
// line breaks or the characters of tags and attributes.
constexpr bool isRareByte(unsigned char c) noexcept {
    if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return false;
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '<':
        case '>':
        case '/':
        case '=':
        case '"':
        case '\'':
        case '.':
        case ',':
        case '-':
        case '_':
            return false;
        default:
            return c > ' ';
    }
}

}  // namespace

std::size_t findFast(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
    if (from > hay.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    const std::size_t n = needle.size();
    if (hay.size() - from < n) return std::string_view::npos;
    // Most search texts here hold a rare byte ("%" of a placeholder, "!" of a comment): looking
    // for that byte with memchr and comparing around it is several times faster than a general
    // search. When the byte turns out common in this text, the general search takes over.
    std::size_t rare = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (isRareByte(static_cast<unsigned char>(needle[i]))) {
            rare = i;
            break;
        }
    }
    const char* const base = hay.data();
    std::size_t at = from;
    if (rare < n) {
        const char key = needle[rare];
        const char* const last = base + hay.size() - (n - rare - 1);  // the key can lie before this
        const char* p = base + from + rare;
        for (int misses = 0; p < last && misses < 32; ++misses) {
            p = static_cast<const char*>(std::memchr(p, key, static_cast<std::size_t>(last - p)));
            if (p == nullptr) return std::string_view::npos;
            const char* const start = p - rare;
            if (std::memcmp(start, needle.data(), n) == 0) return static_cast<std::size_t>(start - base);
            ++p;
        }
        if (p >= last) return std::string_view::npos;
        at = static_cast<std::size_t>(p - base) - rare;
    }
    const void* p = ::memmem(base + at, hay.size() - at, needle.data(), n);
    return p == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(p) - base);
}

namespace {

// Appends text to out with every from after firstHit (a hit) replaced; the search goes on from
// each hit, so the text before the first one is copied, not searched again.
void appendReplaced(std::string& out, std::string_view text, std::string_view from, std::string_view to,
                    std::size_t firstHit) {
    out.reserve(out.size() + text.size() + (to.size() > from.size() ? 64 : 0));
    std::size_t start = 0;
    for (std::size_t pos = firstHit; pos != std::string_view::npos; pos = findFast(text, from, start)) {
        out.append(text.data() + start, pos - start);
        out.append(to);
        start = pos + from.size();
    }
    out.append(text.data() + start, text.size() - start);
}

}  // namespace

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    const std::size_t pos = findFast(text, from, 0);
    if (pos == std::string_view::npos) return std::string(text);
    std::string out;
    appendReplaced(out, text, from, to, pos);
    return out;
}

void replaceAllInPlace(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    const std::size_t pos = findFast(text, from, 0);
    if (pos == std::string::npos) return;
    // The result is built in a buffer the thread keeps, which afterwards holds the room of the
    // old text for the next call: a page filled by many replacements allocates once.
    thread_local std::string spare;
    spare.clear();
    appendReplaced(spare, text, from, to, pos);
    text.swap(spare);
    constexpr std::size_t kKeep = std::size_t{1} << 20;  // larger texts are rare; their room is let go
    if (spare.capacity() > kKeep) std::string().swap(spare);
}

std::string replaceFirst(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    const std::size_t pos = text.find(from);
    if (pos == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() - from.size() + to.size());
    out.append(text.substr(0, pos));
    out.append(to);
    out.append(text.substr(pos + from.size()));
    return out;
}

void replaceFirstInPlace(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    const std::size_t pos = text.find(from);
    if (pos != std::string::npos) text.replace(pos, from.size(), to);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLinesCrlf(const std::vector<std::string>& lines) {
    std::size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

namespace {

// Whether every line of the text, the last one included, already ends with CR LF: each CR is
// followed by an LF and each LF follows a CR. Written without branches so that it is compiled
// into vector instructions.
bool isCrlfText(std::string_view text) noexcept {
    const std::size_t n = text.size();
    if (n == 0) return true;
    if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n' || text[0] == '\n') return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char bad = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) bad |= static_cast<unsigned char>((p[i] == '\r') ^ (p[i + 1] == '\n'));
    return bad == 0;
}

}  // namespace

void normalizeCrlfInPlace(std::string& text) {
    if (!isCrlfText(text)) text = normalizeCrlf(text);
}

std::string normalizeCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    // Whole runs between line breaks are copied at once; the next LF is looked for only once.
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', text.size()));
    while (p < end) {
        if (lf != nullptr && lf < p)
            lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* const lineEnd = lf != nullptr ? lf : end;
        const char* const cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(lineEnd - p)));
        if (cr == nullptr) {
            out.append(p, static_cast<std::size_t>(lineEnd - p));
            if (lf == nullptr) break;
            out += "\r\n";
            p = lf + 1;
        } else {
            out.append(p, static_cast<std::size_t>(cr - p));
            out += "\r\n";
            p = (cr + 1 < end && cr[1] == '\n') ? cr + 2 : cr + 1;
        }
    }
    if (!out.empty() && !(out.size() >= 2 && out[out.size() - 2] == '\r' && out.back() == '\n')) {
        out += "\r\n";
    }
    return out;
}

}  // namespace pm
