/*
 * Text helpers that work on bytes, not characters: case-insensitive comparison and search,
 * trimming, replacement, and conversion of line ends. The case-insensitive tests fold both sides
 * with asciiLower, and the prefix, suffix and search functions hand slices to iequals. The replace
 * functions give the text back unchanged when the pattern is empty or does not occur. CR, LF and
 * CRLF each count as one line break on input, and CRLF is what gets written.
 */
#include "app/text.h"

#include <cstring>

namespace pm {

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

// The size test has to come first: with a longer suffix the unsigned subtraction would wrap, and
// substr would throw out of a noexcept function.
bool iendsWith(std::string_view s, std::string_view suffix) noexcept {
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

bool istartsWith(std::string_view s, std::string_view prefix) noexcept {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
    // An empty needle matches right at from, the end of hay included.
    if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
    if (hay.size() < needle.size()) return std::string_view::npos;
    const char first = asciiLower(needle[0]);
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        // Comparing one folded byte first spares the full iequals at positions that cannot match.
        if (asciiLower(hay[i]) != first) continue;
        if (iequals(hay.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

// The first differing folded byte decides; when one text is a prefix of the other, the shorter
// sorts first, so "ab" against "ABC" gives -1.
int icompare(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Plain char may be signed; as unsigned values, bytes from 0x80 up sort after ASCII
        // instead of before it.
        const auto ca = static_cast<unsigned char>(asciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(asciiLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string_view trim(std::string_view s) noexcept {
    // Bytes up to and including the space are cut, so tabs, CR and LF go too. The unsigned cast
    // keeps bytes from 0x80 up, which could otherwise be negative and be cut. The result is a view
    // into the caller's buffer.
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::size_t findFast(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
    // Must precede the subtraction below, which would wrap for a start past the end.
    if (from > hay.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    const void* p = ::memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    // The offset counts from the start of hay, not from the search start.
    return p == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(p) - hay.data());
}

// Goes left to right over matches that do not overlap and never searches the inserted text again:
// "aaa" with "aa" to "b" gives "ba".
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::size_t pos = findFast(text, from, 0);
    if (pos == std::string_view::npos) return std::string(text);
    std::string out;
    // Only a guess when the replacement is longer; the string still grows if 64 spare bytes are
    // not enough.
    out.reserve(text.size() + (to.size() > from.size() ? 64 : 0));
    std::size_t start = 0;
    while (pos != std::string_view::npos) {
        out.append(text.data() + start, pos - start);
        out.append(to);
        start = pos + from.size();
        pos = findFast(text, from, start);
    }
    out.append(text.data() + start, text.size() - start);
    return out;
}

void replaceAllInPlace(std::string& text, std::string_view from, std::string_view to) {
    // Searching first leaves the string and its buffer untouched when there is nothing to replace.
    if (from.empty() || findFast(text, from, 0) == std::string::npos) return;
    text = replaceAll(text, from, to);
}

std::string replaceFirst(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    const std::size_t pos = text.find(from);
    if (pos == std::string_view::npos) return std::string(text);
    std::string out;
    // Exact final size; the subtraction cannot wrap because from was found inside text.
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

// A break ends a line rather than starting a new one: "a\r\nb" gives "a" and "b", "a\n" gives only
// "a", and an empty text gives no lines. Empty lines between breaks are kept.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // Steps over the LF of a CRLF pair, which would otherwise count as another, empty
            // line.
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

// Converts each break to CRLF and makes sure the last line has one: "a\rb" becomes "a\r\nb\r\n".
std::string normalizeCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    // An empty text stays empty; one that already ends in a break gets no second one.
    if (!out.empty() && !(out.size() >= 2 && out[out.size() - 2] == '\r' && out.back() == '\n')) {
        out += "\r\n";
    }
    return out;
}

}  // namespace pm
