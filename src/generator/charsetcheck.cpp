#include "generator/charsetcheck.h"

#include "base/codepage.h"
#include "base/text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace pm {

namespace {

// The length of the well-formed UTF-8 sequence at i and its code point, or 0 when the bytes
// there are no such sequence (overlong forms, surrogates and code points past U+10FFFF
// included).
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& cp) noexcept {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char t = b(i + k);
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    return n;
}

// The first byte at or after i that is not ASCII (or the end): pages are mostly ASCII, so the
// bytes are looked at eight at a time.
std::size_t skipAscii(std::string_view s, std::size_t i) noexcept {
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        i += 8;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

// The first byte at or after i that is not ASCII and not a letter of 0xA0 and above (or the end):
// every byte a single-byte set can fault on lies below 0xA0, so the bytes are looked at eight at
// a time, and most words of Czech or Slovak text pass at once.
std::size_t skipToLowHigh(std::string_view s, std::size_t i, bool asciiOnly) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (asciiOnly) {
            if ((word & kHigh) != 0) break;
        } else {
            // A byte of 0x80 to 0x9F is one whose top three bits are 100: zero after the xor.
            const std::uint64_t v = (word & 0xE0E0E0E0E0E0E0E0ull) ^ kHigh;
            if (((v - kOnes) & ~v & kHigh) != 0) break;
        }
        i += 8;
    }
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (asciiOnly ? c >= 0x80 : (c & 0xE0) == 0x80) break;
        ++i;
    }
    return i;
}

bool undefinedInWindows1250(unsigned char c) noexcept {
    return c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98;
}

std::string hexByte(unsigned char c) {
    std::string s = "0x";
    appendHex(s, c);
    return s;
}

// ISO-8859-2 to Unicode, derived from the Windows-1250 tables: every ISO-8859-2 letter is also
// a Windows-1250 one.
const std::array<char32_t, 256>& isoTable() {
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) t[i] = i < 0xA0 ? i : 0xFFFD;
        for (unsigned b = 0x80; b < 256; ++b) {
            const unsigned char iso = codepage::iso88592Of(static_cast<unsigned char>(b));
            if (iso >= 0xA0) t[iso] = codepage::toUnicode(static_cast<unsigned char>(b));
        }
        return t;
    }();
    return table;
}

std::string_view nameOf(Charset c) noexcept {
    switch (c) {
        case Charset::Utf8:
            return "UTF-8";
        case Charset::Windows1250:
            return "windows-1250";
        case Charset::Iso88592:
            return "iso-8859-2";
        case Charset::Ascii:
            return "US-ASCII";
        case Charset::Unknown:
            break;
    }
    return "?";
}

}  // namespace

Charset charsetNamed(std::string_view name) noexcept {
    const std::string_view n = trim(name);
    for (std::string_view u : {"utf-8", "utf8"}) {
        if (iequals(n, u)) return Charset::Utf8;
    }
    for (std::string_view w : {"windows-1250", "cp1250", "x-cp1250"}) {
        if (iequals(n, w)) return Charset::Windows1250;
    }
    for (std::string_view i : {"iso-8859-2", "iso8859-2", "iso_8859-2", "latin2", "l2"}) {
        if (iequals(n, i)) return Charset::Iso88592;
    }
    for (std::string_view a : {"us-ascii", "ascii"}) {
        if (iequals(n, a)) return Charset::Ascii;
    }
    return Charset::Unknown;
}

std::optional<CharsetFault> charsetFault(std::string_view bytes, Charset charset) {
    std::optional<CharsetFault> fault;
    const auto note = [&](std::size_t at, auto&& what) {
        if (!fault) fault = CharsetFault{at, what(), 0};
        ++fault->count;
    };
    const std::string name(nameOf(charset));
    switch (charset) {
        case Charset::Unknown:
            return std::nullopt;
        case Charset::Utf8:
            for (std::size_t i = skipAscii(bytes, 0); i < bytes.size(); i = skipAscii(bytes, i)) {
                char32_t cp = 0;
                const std::size_t n = utf8At(bytes, i, cp);
                if (n != 0) {
                    i += n;
                    continue;
                }
                const auto c = static_cast<unsigned char>(bytes[i]);
                note(i, [&] { return "byte " + hexByte(c) + " is not UTF-8 text"; });
                ++i;
            }
            return fault;
        case Charset::Ascii:
        case Charset::Windows1250:
        case Charset::Iso88592:
            break;
    }
    // Text that reads as UTF-8 throughout, letters beyond ASCII included, is UTF-8: Czech or
    // Slovak text in a single-byte set never forms such sequences for long.
    std::size_t first = bytes.size(), sequences = 0;
    for (std::size_t i = skipAscii(bytes, 0); i < bytes.size(); i = skipAscii(bytes, i)) {
        char32_t cp = 0;
        const std::size_t n = utf8At(bytes, i, cp);
        if (n == 0) {
            sequences = 0;
            break;
        }
        if (sequences++ == 0) first = i;
        i += n;
    }
    if (sequences != 0) return CharsetFault{first, "the text is UTF-8, not " + name, sequences};
    const bool asciiOnly = charset == Charset::Ascii;
    for (std::size_t i = skipToLowHigh(bytes, 0, asciiOnly); i < bytes.size();
         i = skipToLowHigh(bytes, i + 1, asciiOnly)) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (charset == Charset::Ascii) {
            note(i, [&] { return "byte " + hexByte(c) + " is no US-ASCII character"; });
        } else if (charset == Charset::Windows1250 && undefinedInWindows1250(c)) {
            note(i, [&] { return "byte " + hexByte(c) + " is no windows-1250 character"; });
        } else if (charset == Charset::Iso88592 && c < 0xA0) {
            // Where Windows-1250 keeps š, ť, ž and their capitals, ISO-8859-2 has control codes.
            note(i, [&] { return "byte " + hexByte(c) + " is a control code in iso-8859-2 (windows-1250 text?)"; });
        }
    }
    return fault;
}

std::string decodeToUtf8(std::string_view bytes, Charset charset) {
    std::string out;
    out.reserve(bytes.size());
    if (charset == Charset::Utf8) {
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t cp = 0;
            const std::size_t n = utf8At(bytes, i, cp);
            if (n == 0) {
                codepage::appendCodePoint(out, 0xFFFD);
                ++i;
            } else {
                out.append(bytes.substr(i, n));
                i += n;
            }
        }
        return out;
    }
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else if (charset == Charset::Iso88592) {
            codepage::appendCodePoint(out, isoTable()[c]);
        } else if (charset == Charset::Windows1250 || charset == Charset::Unknown) {
            // An unknown set is read as the program's own: most pages of a Czech blog are.
            codepage::appendCodePoint(out, undefinedInWindows1250(c) ? 0xFFFD : codepage::toUnicode(c));
        } else {
            codepage::appendCodePoint(out, 0xFFFD);
        }
    }
    return out;
}

int lineAt(std::string_view bytes, std::size_t offset) noexcept {
    int line = 1;
    const std::size_t end = offset < bytes.size() ? offset : bytes.size();
    for (std::size_t i = 0; i < end; ++i) {
        if (bytes[i] == '\n') ++line;
    }
    return line;
}

}  // namespace pm
