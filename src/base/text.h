#pragma once

#include <string>
#include <string_view>
#include <vector>

// Byte-string helpers shared by every module. Case rules are ASCII-only, as the file formats
// compare names that way.
namespace pm {

inline char asciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline bool isAsciiAlnum(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
inline char asciiUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string lowerAscii(std::string_view s);
std::string upperAscii(std::string_view s);
bool iequals(std::string_view a, std::string_view b) noexcept;
bool iendsWith(std::string_view s, std::string_view suffix) noexcept;
bool istartsWith(std::string_view s, std::string_view prefix) noexcept;
// Position of the first occurrence of needle at or after from, ignoring ASCII case.
std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from = 0) noexcept;
// Negative, zero or positive, comparing without regard to ASCII case.
int icompare(std::string_view a, std::string_view b) noexcept;

// Hexadecimal digits, upper case: the byte as two digits appended to out, and the value of one
// digit of either case, or -1.
void appendHex(std::string& out, unsigned char byte);
int hexDigitValue(char c) noexcept;

// Outside text (names a server lists, its reply lines, readers' comments) as a terminal or a log
// line may show it: every control character, also those that Windows-1250 bytes 0x81, 0x83, 0x88,
// 0x90 and 0x98 become in Unicode, as \xNN; everything else unchanged.
std::string printable(std::string_view text);

// Removes blanks (space and control characters up to 32) at both ends.
std::string_view trim(std::string_view s) noexcept;

// Position of needle at or after from, or npos; a fast search for long texts.
std::size_t findFast(std::string_view hay, std::string_view needle, std::size_t from = 0) noexcept;

// Replaces every non-overlapping occurrence, scanning left to right, in one pass.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
void replaceAllInPlace(std::string& text, std::string_view from, std::string_view to);
// Replaces the first occurrence only.
std::string replaceFirst(std::string_view text, std::string_view from, std::string_view to);
void replaceFirstInPlace(std::string& text, std::string_view from, std::string_view to);

// Splits a text into lines at CR LF, lone CR or lone LF. A final line break does not start an
// empty line.
std::vector<std::string> splitLines(std::string_view text);
// Every line followed by CR LF: the form in which text files are written.
std::string joinLinesCrlf(const std::vector<std::string>& lines);
// The text re-broken so that every line, the last one included, ends with CR LF.
std::string normalizeCrlf(std::string_view text);
// The same in place; a text already so broken is left as it is, without a copy.
void normalizeCrlfInPlace(std::string& text);

}  // namespace pm
