#include "publish/addresses.h"

#include "base/text.h"

#include <algorithm>
#include <optional>

namespace pm {

namespace {

// A letter or digit of Windows-1250 text: ASCII ones and the letters above 127.
bool isWordChar(char c) noexcept {
    // char may be signed, and a letter above 127 would then be negative and fail the comparisons;
    // the unsigned copy prevents that.
    const auto b = static_cast<unsigned char>(c);
    return isAsciiAlnum(c) || (b >= 0xC0) || b == 0x8A || b == 0x8C || b == 0x8D || b == 0x8E || b == 0x8F ||
           b == 0x9A || b == 0x9C || b == 0x9D || b == 0x9E || b == 0x9F || b == 0xA3 || b == 0xA5 || b == 0xAA ||
           b == 0xAF || b == 0xB3 || b == 0xB9 || b == 0xBA || b == 0xBC || b == 0xBE || b == 0xBF;
}

bool isAddressChar(char c) noexcept {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b != 0x7F && b != 0xA0 && c != '<' && c != '>' && c != '"' && c != '`';
}

// "@" is left out, so the scan in emailAt stops exactly at it.
bool isLocalPartChar(char c) noexcept {
    return isAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

bool isDomainChar(char c) noexcept { return isAsciiAlnum(c) || c == '.' || c == '-'; }

// The end of an address starting at begin, after trailing punctuation is given back.
std::size_t addressEnd(std::string_view text, std::size_t begin) {
    std::size_t end = begin;
    while (end < text.size() && isAddressChar(text[end])) ++end;
    while (end > begin) {
        const char c = text[end - 1];
        if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '\'') {
            --end;
            continue;
        }
        const char open = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : '\0';
        if (open != '\0') {
            const std::string_view body = text.substr(begin, end - begin);
            if (std::count(body.begin(), body.end(), open) < std::count(body.begin(), body.end(), c)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

struct Prefix {
    AddressKind kind;
    std::size_t length;    // the scheme with ":" or "://", or "www."
    std::string_view add;  // put before the text to make the target
};

// A scheme or "www." at pos.
std::optional<Prefix> prefixAt(std::string_view text, std::size_t pos) {
    if (istartsWith(text.substr(pos), "www.")) return Prefix{AddressKind::Web, 4, "http://"};
    std::size_t i = pos;
    if (i >= text.size() || !((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) {
        return std::nullopt;
    }
    // A scheme may have at most 16 characters, which also limits the work done at each position of
    // a long word.
    while (i < text.size() && i - pos < 16 &&
           (isAsciiAlnum(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    const std::string scheme = lowerAscii(text.substr(pos, i - pos));
    const bool slashes = text.substr(i).rfind("://", 0) == 0;
    const std::size_t withColon = i - pos + 1;
    const std::size_t withSlashes = i - pos + 3;
    if (scheme == "http" || scheme == "https") {
        if (slashes) return Prefix{AddressKind::Web, withSlashes, {}};
        return std::nullopt;
    }
    if (scheme == "mailto") return Prefix{AddressKind::Email, withColon, {}};
    if (scheme == "news" || scheme == "snews") return Prefix{AddressKind::News, withColon, {}};
    if (scheme == "nntp") {
        if (slashes) return Prefix{AddressKind::News, withSlashes, {}};
        return std::nullopt;
    }
    if (scheme == "file") return Prefix{AddressKind::File, withColon, {}};
    // An unknown scheme needs "://", otherwise ordinary text such as "Note:this" would be marked.
    if (slashes) return Prefix{AddressKind::Other, withSlashes, {}};
    return std::nullopt;
}

std::optional<AddressSpan> prefixedAt(std::string_view text, std::size_t pos) {
    const std::optional<Prefix> prefix = prefixAt(text, pos);
    if (!prefix) return std::nullopt;
    const std::size_t end = addressEnd(text, pos);
    if (end <= pos + prefix->length) return std::nullopt;
    if (prefix->kind == AddressKind::Web && prefix->add == "http://" && text[pos + prefix->length] == '.') {
        return std::nullopt;  // "www.." is no host
    }
    AddressSpan span;
    span.begin = pos;
    span.length = end - pos;
    span.kind = prefix->kind;
    span.target = std::string(prefix->add) + std::string(text.substr(pos, end - pos));
    return span;
}

// name@domain.tld starting at pos.
std::optional<AddressSpan> emailAt(std::string_view text, std::size_t pos) {
    // The caller must pass a pos inside the text, as it is read without a check.
    if (text[pos] == '.' || !isLocalPartChar(text[pos])) return std::nullopt;
    std::size_t at = pos;
    while (at < text.size() && isLocalPartChar(text[at])) ++at;
    if (at >= text.size() || text[at] != '@') return std::nullopt;
    std::size_t end = at + 1;
    while (end < text.size() && isDomainChar(text[end])) ++end;
    while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-')) --end;
    const std::string_view domain = text.substr(at + 1, end - at - 1);
    const std::size_t lastDot = domain.rfind('.');
    // The test for an empty domain has to stay first, since front() may not be called on an empty
    // view.
    if (domain.empty() || domain.front() == '.' || domain.front() == '-' || lastDot == std::string_view::npos ||
        domain.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view tld = domain.substr(lastDot + 1);
    if (tld.size() < 2 ||
        !std::all_of(tld.begin(), tld.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })) {
        return std::nullopt;
    }
    AddressSpan span;
    span.begin = pos;
    span.length = end - pos;
    span.kind = AddressKind::Email;
    span.target = "mailto:" + std::string(text.substr(pos, end - pos));
    return span;
}

}  // namespace

std::vector<AddressSpan> findAddresses(std::string_view text) {
    std::vector<AddressSpan> spans;
    std::size_t i = 0;
    while (i < text.size()) {
        const char prev = i > 0 ? text[i - 1] : ' ';
        if (!isWordChar(prev)) {
            std::optional<AddressSpan> span = prefixedAt(text, i);
            if (!span && !isLocalPartChar(prev) && prev != '@') span = emailAt(text, i);
            if (span) {
                i = span->begin + span->length;
                spans.push_back(std::move(*span));
                continue;
            }
        }
        ++i;
    }
    return spans;
}

const AddressSpan* addressAt(const std::vector<AddressSpan>& spans, std::size_t at) noexcept {
    for (const auto& s : spans) {
        // The end is exclusive: a span at 0 of length 6 covers offsets 0 to 5. The returned
        // pointer refers into the caller's vector and is valid only while that is unchanged.
        if (at >= s.begin && at < s.begin + s.length) return &s;
    }
    return nullptr;
}

}  // namespace pm
