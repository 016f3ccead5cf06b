#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Whether the bytes of a generated file are text in the character set the file declares, and
// the texts of such a file in Unicode.
namespace pm {

enum class Charset { Utf8, Windows1250, Iso88592, Ascii, Unknown };

// The character set of a declared name ("UTF-8", "windows-1250", "iso-8859-2", …), compared
// without regard to case; Unknown for a name the check has no table for.
Charset charsetNamed(std::string_view name) noexcept;

struct CharsetFault {
    std::size_t offset = 0;  // of the first byte that is wrong
    std::string what;        // "byte 0x81 is no windows-1250 character"
    std::size_t count = 0;   // how many places are wrong
};

// The first place where the bytes are not text in the set, or nothing. A single-byte set also
// fails when the bytes are UTF-8 text with letters beyond ASCII: the page then shows each such
// letter as two. Unknown is never checked.
std::optional<CharsetFault> charsetFault(std::string_view bytes, Charset charset);

// Bytes of the set as UTF-8. Bytes a set leaves undefined, and malformed UTF-8, become U+FFFD.
std::string decodeToUtf8(std::string_view bytes, Charset charset);

// The 1-based line of a byte offset.
int lineAt(std::string_view bytes, std::size_t offset) noexcept;

}  // namespace pm
