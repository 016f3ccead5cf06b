#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The words of a post's HTML source that a spelling dictionary should see: the text between the
// tags, never the markup. The scan works on UTF-16, the widgets' own form, so that the editor can
// hand it a line without a copy; Windows-1250 text converts one byte to one code unit, so that
// positions stay byte offsets.
namespace pm {

// Where a scan stopped inside the markup. It carries from one piece of text to the next, so that
// a comment, a tag or a script element may span several lines and the editor can scan one line
// at a time.
struct MarkupState {
    enum class Mode : std::uint8_t { Text, Tag, Comment, Server, Script, Style };
    // What the start tag being read opens once it closes.
    enum class Opens : std::uint8_t { Nothing, Script, Style };

    Mode mode = Mode::Text;
    Opens opens = Opens::Nothing;
    char16_t quote = 0;      // inside a tag: the quotation mark of an attribute value still open
    bool valueNext = false;  // inside a tag: after "=", where a quotation mark opens a value

    // A small non-negative number (below 256) holding the whole state, and back.
    int pack() const noexcept;
    static MarkupState unpack(int packed) noexcept;
    bool operator==(const MarkupState&) const = default;
};

struct TextWord {
    std::size_t start = 0;   // in UTF-16 code units of the scanned text
    std::size_t length = 0;  // the same, entities included
    std::string word;        // UTF-8, as a dictionary sees it: character references decoded
};

// The words of the text, in order. Skipped are tags with their attributes, comments, server-side
// blocks ("<?...?>", "<%...%>"), the contents of script and style elements, web and e-mail
// addresses, and words that a dictionary cannot judge: with digits ("mp3"), in capitals only
// (abbreviations such as "HTML"), of one letter, or holding a named entity other than "&shy;".
// Numeric character references are decoded ("p&#345;&#237;klad" is one word); an apostrophe or
// hyphen between two letters belongs to the word ("don't", "e-mail").
std::vector<TextWord> findWords(std::u16string_view text, MarkupState& state);

// Windows-1250 text as UTF-16, one code unit for each byte.
std::u16string utf16OfCp1250(std::string_view cp1250);

}  // namespace pm
