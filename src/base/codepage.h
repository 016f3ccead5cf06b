#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Windows-1250 code page: every text inside the core holds its bytes. These tables convert at
// the few places where another character set is needed (generated pages, the widgets, file names).
namespace pm::codepage {

// Unicode code point of a Windows-1250 byte. The five bytes that Windows-1250 leaves unassigned
// (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 control code points of the same value, so that a
// conversion to Unicode and back gives every byte unchanged.
char32_t toUnicode(unsigned char byte) noexcept;

// Windows-1250 byte of a code point, or -1 when the code page has no such character.
int fromUnicode(char32_t cp) noexcept;

// Windows-1250 to UTF-8.
std::string toUtf8(std::string_view cp1250);
void appendUtf8(std::string& out, std::string_view cp1250);
// The UTF-8 bytes of one code point.
void appendCodePoint(std::string& out, char32_t cp);

enum class Unmappable {
    Question,       // "?" in place of a character Windows-1250 cannot hold
    NumericEntity,  // "&#8364;" style, so that HTML text keeps the character
};

// UTF-8 to Windows-1250. Malformed UTF-8 sequences give "?".
std::string fromUtf8(std::string_view utf8, Unmappable mode = Unmappable::Question);

// Windows-1250 to UTF-8 for a text the user edits and that goes back through
// fromUtf8(…, NumericEntity): a reference in exactly the form that way back writes (decimal "&#N;"
// without leading zeros) to a character Windows-1250 lacks shows as that character. Any other
// reference ("&#233;", "&#x2603;", "&#09731;") and characters a text widget would not keep as
// they are (controls, line and paragraph separators, noncharacters) stay as written, so that the
// round trip gives every byte back.
std::string toUtf8ShowingReferences(std::string_view cp1250);

// Letters with diacritics to their base Latin letter; every other byte unchanged.
std::string toAscii(std::string_view cp1250);
unsigned char asciiOf(unsigned char byte) noexcept;
// The same letters to the same base letters in ISO-8859-2 and in UTF-8 text; every other
// character, and a malformed UTF-8 sequence, stays as it is.
std::string isoToAscii(std::string_view iso);
std::string utf8ToAscii(std::string_view utf8);

// Windows-1250 to ISO-8859-2, same length; characters missing from ISO-8859-2 become "#".
std::string toIso88592(std::string_view cp1250);
unsigned char iso88592Of(unsigned char byte) noexcept;

}  // namespace pm::codepage

namespace pm {

// Source text in UTF-8 to Windows-1250: lets the program's own Czech texts be written readably.
inline std::string w1250(std::string_view utf8) { return codepage::fromUtf8(utf8); }

}  // namespace pm
