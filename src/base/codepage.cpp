/*
 * Converts between Windows-1250, Unicode, UTF-8 and ISO-8859-2, and strips diacritics to base
 * Latin letters. Two tables with the upper halves of the code pages are the source for the rest:
 * makeTables derives the byte-to-byte maps from them at compile time, toUnicode indexes kHigh and
 * fromUnicode searches it backwards. The UTF-8 functions are built on these and on
 * appendCodePoint. toUtf8ShowingReferences and fromUtf8 with NumericEntity form a pair, so a
 * change to the reference form in one needs the same change in the other.
 */
#include "base/codepage.h"

#include <array>

namespace pm::codepage {

namespace {

// Upper half of Windows-1250, 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Upper half of ISO-8859-2, 0xA0 to 0xFF (0x80 to 0x9F are control codes there).
constexpr std::array<char16_t, 96> kIsoHigh = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// One line per letter reads as the table it is.
// clang-format off
constexpr char kAsciiFor(char16_t cp) {
    switch (cp) {
        case 0x0104: case 0x00C1: case 0x00C2: case 0x0102: case 0x00C4: return 'A';
        case 0x0105: case 0x00E1: case 0x00E2: case 0x0103: case 0x00E4: return 'a';
        case 0x0106: case 0x00C7: case 0x010C: return 'C';
        case 0x0107: case 0x00E7: case 0x010D: return 'c';
        case 0x010E: case 0x0110: return 'D';
        case 0x010F: case 0x0111: return 'd';
        case 0x00C9: case 0x0118: case 0x00CB: case 0x011A: return 'E';
        case 0x00E9: case 0x0119: case 0x00EB: case 0x011B: return 'e';
        case 0x00CD: case 0x00CE: return 'I';
        case 0x00ED: case 0x00EE: return 'i';
        case 0x0141: case 0x013D: case 0x0139: return 'L';
        case 0x0142: case 0x013E: case 0x013A: return 'l';
        case 0x0143: case 0x0147: return 'N';
        case 0x0144: case 0x0148: return 'n';
        case 0x00D3: case 0x00D4: case 0x0150: case 0x00D6: return 'O';
        case 0x00F3: case 0x00F4: case 0x0151: case 0x00F6: return 'o';
        case 0x0154: case 0x0158: return 'R';
        case 0x0155: case 0x0159: return 'r';
        case 0x0160: case 0x015A: case 0x015E: return 'S';
        case 0x0161: case 0x015B: case 0x015F: return 's';
        case 0x0164: case 0x0162: return 'T';
        case 0x0165: case 0x0163: return 't';
        case 0x016E: case 0x00DA: case 0x0170: case 0x00DC: return 'U';
        case 0x016F: case 0x00FA: case 0x0171: case 0x00FC: return 'u';
        case 0x00DD: return 'Y';
        case 0x00FD: return 'y';
        case 0x017D: case 0x0179: case 0x017B: return 'Z';
        case 0x017E: case 0x017A: case 0x017C: return 'z';
        // Zero means "no base letter"; callers test for it and keep the original. The sharp s,
        // 0x00DF, ends up here.
        default: return 0;
    }
}
// clang-format on

struct Tables {
    // Both maps are indexed by a Windows-1250 byte; this one gives the base letter, or the byte
    // itself where there is none.
    std::array<unsigned char, 256> ascii{};
    // The ISO-8859-2 byte for the same character, or "#" where there is none.
    std::array<unsigned char, 256> iso{};
};

// Starts from identity maps and then overrides the upper half. Byte 0x8A, for example, is U+0160:
// kAsciiFor gives "S", and the code point stands at index 9 of kIsoHigh, so the ISO byte is 0xA9.
constexpr Tables makeTables() {
    Tables t{};
    for (int b = 0; b < 256; ++b) {
        t.ascii[b] = static_cast<unsigned char>(b);
        t.iso[b] = static_cast<unsigned char>(b);
    }
    // The DEL control byte is replaced too, although it lies in the ASCII half.
    t.iso[0x7F] = '#';
    for (int b = 0x80; b < 0x100; ++b) {
        const char16_t cp = kHigh[b - 0x80];
        if (const char a = kAsciiFor(cp)) t.ascii[b] = static_cast<unsigned char>(a);
        // Stays "#" unless the search finds the code point, as for the euro sign at 0x80. The
        // control codes 0x80 to 0x9F are not in kIsoHigh, so unassigned bytes such as 0x81 also
        // become "#".
        unsigned char iso = '#';
        for (int i = 0; i < 96; ++i) {
            if (kIsoHigh[i] == cp) iso = static_cast<unsigned char>(0xA0 + i);
        }
        t.iso[b] = iso;
    }
    return t;
}

constexpr Tables kTables = makeTables();

}  // namespace

// The size of the code point picks one to four bytes; the first byte carries the length mark and
// each later one six bits. U+0160 becomes C5 A0 and U+20AC becomes E2 82 AC. Nothing is checked
// here, so the caller must not pass surrogates or values above 0x10FFFF.
void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t toUnicode(unsigned char byte) noexcept { return byte < 0x80 ? byte : kHigh[byte - 0x80]; }

int fromUnicode(char32_t cp) noexcept {
    if (cp < 0x80) return static_cast<int>(cp);
    // A linear search of the upper half; the index found plus 0x80 is the byte, so U+20AC at index
    // 0 gives 0x80.
    for (int i = 0; i < 128; ++i) {
        if (kHigh[i] == cp) return 0x80 + i;
    }
    return -1;
}

void appendUtf8(std::string& out, std::string_view cp1250) {
    for (const char c : cp1250) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            appendCodePoint(out, kHigh[b - 0x80]);
        }
    }
}

std::string toUtf8(std::string_view cp1250) {
    std::string out;
    // Room for one extra byte per eight, a guess; text with more letters above ASCII makes the
    // string grow.
    out.reserve(cp1250.size() + cp1250.size() / 8);
    appendUtf8(out, cp1250);
    return out;
}

namespace {

// Whether a character that Windows-1250 lacks may be shown in place of its reference.
bool showable(char32_t cp) noexcept {
    // Below 0xA0 lie ASCII and the C1 controls, which Windows-1250 bytes already cover.
    if (cp < 0xA0 || cp > 0x10FFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // surrogates are no characters
    if (cp == 0x2028 || cp == 0x2029) return false;  // a text document turns them into line breaks
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;  // noncharacters
    // The mask ignores the lowest bit and the plane, so one test catches the last two code points
    // of each plane, such as U+1FFFF.
    if ((cp & 0xFFFE) == 0xFFFE) return false;       // U+xFFFE and U+xFFFF
    if (cp == 0xFFFC) return false;                  // a text document's object marker
    // A character the code page has would come back from fromUtf8 as a single byte, not as its
    // reference, and the round trip would change the text.
    return fromUnicode(cp) < 0;
}

}  // namespace

std::string toUtf8ShowingReferences(std::string_view cp1250) {
    std::string out;
    out.reserve(cp1250.size() + cp1250.size() / 8);
    // End of the input already written; text from here on is still to be copied.
    std::size_t done = 0;
    // After a rejected "&#" the search moves on by one byte, so in "&#&#9731;" the second start is
    // still found.
    for (std::size_t at = cp1250.find("&#"); at != std::string_view::npos; at = cp1250.find("&#", at + 1)) {
        std::size_t i = at + 2;
        char32_t cp = 0;
        // Seven digits reach past the last code point; a leading zero is not the written form.
        while (i < cp1250.size() && i - at - 2 < 8 && cp1250[i] >= '0' && cp1250[i] <= '9') {
            // At most eight digits are read, so the value stays below 100,000,000 and cannot
            // overflow 32 bits. Reading the eighth lets the test below reject numbers that are too
            // long.
            cp = cp * 10 + static_cast<char32_t>(cp1250[i] - '0');
            ++i;
        }
        const std::size_t digits = i - at - 2;
        if (digits == 0 || digits > 7 || cp1250[at + 2] == '0' || i >= cp1250.size() || cp1250[i] != ';' ||
            !showable(cp)) {
            // The rejected reference stays part of the pending text and is copied as written later
            // on.
            continue;
        }
        // In "a&#9731;b" the match is at 1 and the semicolon at 7: "a" is copied, U+2603 is
        // appended as E2 98 83, and done becomes 8, the position of "b".
        appendUtf8(out, cp1250.substr(done, at - done));
        appendCodePoint(out, cp);
        done = i + 1;
        // Leaves at on the semicolon, so the loop's step resumes the search just after it.
        at = i;
    }
    appendUtf8(out, cp1250.substr(done));
    return out;
}

// Decodes one sequence at a time and looks up its byte: C5 A0 gives U+0160 and so 0x8A. The mode
// matters only for well-formed characters the code page lacks; malformed input gives "?" in both
// modes.
std::string fromUtf8(std::string_view utf8, Unmappable mode) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0));
            ++i;
            continue;
        }
        // A length of 0 remains for bytes that cannot start a sequence: stray continuation bytes
        // and 0xF8 and above.
        int len = 0;
        char32_t cp = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
        }
        // Checked before the loop so that a sequence cut off by the end of the text is never read
        // past it.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            const auto bk = static_cast<unsigned char>(utf8[i + k]);
            if ((bk & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (bk & 0x3F);
            }
        }
        if (!ok) {
            out.push_back('?');
            // Only the first byte is dropped and the next is looked at afresh, so a valid
            // character after a broken sequence survives: E2 41 gives "?A".
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(len);
        const int byte = fromUnicode(cp);
        if (byte >= 0) {
            out.push_back(static_cast<char>(byte));
        } else if (mode == Unmappable::NumericEntity) {
            // Decimal without leading zeros, the one form toUtf8ShowingReferences turns back into
            // a character.
            out += "&#";
            out += std::to_string(static_cast<std::uint32_t>(cp));
            out.push_back(';');
        } else {
            out.push_back('?');
        }
    }
    return out;
}

unsigned char asciiOf(unsigned char byte) noexcept { return kTables.ascii[byte]; }

unsigned char iso88592Of(unsigned char byte) noexcept { return kTables.iso[byte]; }

// One byte in, one byte out, so positions and length stay the same.
std::string toAscii(std::string_view cp1250) {
    std::string out(cp1250);
    for (char& c : out) c = static_cast<char>(kTables.ascii[static_cast<unsigned char>(c)]);
    return out;
}

std::string isoToAscii(std::string_view iso) {
    std::string out(iso);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // kIsoHigh starts at 0xA0; a lower byte would index before its start.
        if (b < 0xA0) continue;
        if (const char a = kAsciiFor(kIsoHigh[b - 0xA0])) c = a;
    }
    return out;
}

// Replaces a two-byte sequence by its base letter, for example C5 99, which is U+0159, by "r". The
// largest code point in kAsciiFor is 0x017E, well below the 0x800 where three bytes begin.
std::string utf8ToAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Every letter concerned is a two-byte sequence.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if ((b0 & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
            if ((b1 & 0xC0) == 0x80) {
                const auto cp = static_cast<char16_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
                if (const char a = kAsciiFor(cp)) {
                    out.push_back(a);
                    // Skips the second byte; the loop's own step skips the first.
                    ++i;
                    continue;
                }
            }
        }
        // Other bytes are copied singly, so longer sequences and malformed ones pass through
        // unchanged.
        out.push_back(utf8[i]);
    }
    return out;
}

std::string toIso88592(std::string_view cp1250) {
    std::string out(cp1250);
    for (char& c : out) c = static_cast<char>(kTables.iso[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace pm::codepage
