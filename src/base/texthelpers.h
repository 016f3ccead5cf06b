#pragma once

#include "base/datetime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The small text functions every page generator and several editing commands share. All of them
// are pure; text in and out is Windows-1250 unless a function says otherwise.
namespace pm {

// The file name of a post made from its title: letters without diacritics, lower case, spaces as
// "-", punctuation removed, then "." and the extension. The part before the extension holds only
// "a"-"z", "0"-"9" and "-" (any other byte, a line break or a character reference such as
// "&#9731;" separates words), is cut at a whole word to at most 100 bytes and never ends with
// "-". Never fails: an empty or all-punctuation title gives "." + extension.
std::string makeSeoName(std::string_view title, std::string_view extension);
// Whether a stored SEO identifier can name a page as it is: ASCII letters, digits, "-", "_" and
// "." only, and at most 200 bytes.
bool isSafeSeoId(std::string_view seoId) noexcept;
// A stored SEO identifier that is safe as it is; any other is remade from its words as
// makeSeoName makes a title's, ending in "." and the extension. Empty stays empty.
std::string cleanSeoId(std::string_view seoId, std::string_view extension);
// The SEO name of a post: its stored identifier (through cleanSeoId), or without one, the name
// made from its title.
std::string postSeoName(std::string_view seoId, std::string_view title, std::string_view extension);

// The output character sets of generated pages, by the project's charset index.
inline constexpr int kCharsetWindows1250 = 0;
inline constexpr int kCharsetIso88592 = 1;
inline constexpr int kCharsetUtf8 = 2;

// The text in the output character set: 1 ISO-8859-2, 2 UTF-8; 0 and every other index leave it
// unchanged.
std::string convertOutput(std::string_view text, int charsetIndex);
void convertOutputInPlace(std::string& text, int charsetIndex);
// The name pages declare for the charset index; an index without a conversion declares
// "windows-1250", which is what its bytes are.
std::string_view charsetName(int charsetIndex) noexcept;

// Bytes 33..128 other than # % * < > [ ] stay; every other byte becomes "%" and two upper-case
// hexadecimal digits.
std::string urlEscape(std::string_view text);

// Bare "&" becomes "&amp;"; an existing "&amp;" is kept once. A literal "%_%" in the input also
// comes out as "&amp;" (it is the mark the conversion is defined with).
std::string escapeAmpersands(std::string_view text);

// Text for an XML document: "&", "<", ">" and the double quote as entities, and the bytes XML
// cannot carry (control characters other than TAB, LF and CR, and the bytes Windows-1250 leaves
// unassigned) dropped. xmlText keeps a numeric character reference of a character XML allows
// ("&#9731;"), which is how the core holds a character outside the code page; xmlEscape escapes
// every "&" (markup carried as text, addresses).
std::string xmlEscape(std::string_view text);
std::string xmlText(std::string_view text);
// The text without the bytes XML cannot carry.
std::string withoutXmlForbidden(std::string_view text);

// Letters with diacritics to their base letter in a text of the output character set given by
// its index (ToAscii for Windows-1250).
std::string toAsciiIn(std::string_view text, int charsetIndex);

// A leading "0" when the text is exactly one character long.
std::string twoDigits(std::string_view number);
std::string twoDigits(int number);

// Words are maximal runs of bytes that are not in separators; runs of separators count as one and
// leading or trailing ones give no empty word. nthWord counts from 1 and gives an empty text when
// there are fewer than n words (n = 0 included). There is no limit on the number of words.
std::string nthWord(std::size_t n, std::string_view text, std::string_view separators);
std::size_t wordCountOf(std::string_view text, std::string_view separators);

// The relative web path ("/" separators, ending in "/" unless empty) from the base folder to the
// target folder. Both "\" and "/" separate folders; folder names compare without regard to ASCII
// case. A base not ending in a separator loses its last component; a target not ending in one
// keeps its last component at the end, without a separator. When the "X:" drive prefixes differ
// the target itself comes back, with "/" separators.
std::string relativeUrlPath(std::string_view base, std::string_view target);

// The plain text of a post's HTML for excerpts: tags are dropped, the text between them kept, and
// an image inserted with the image placeholder becomes IMG: "alt text". Empty or tag-only input
// gives an empty text.
std::string plainTextExcerpt(std::string_view html);

}  // namespace pm
