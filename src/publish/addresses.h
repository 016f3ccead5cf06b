#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// The kinds of address the comments viewer marks, each in its own colour.
enum class AddressKind {
    Web,    // http://, https://, www.
    Email,  // mailto:, name@domain.tld
    News,   // news:, snews:, nntp://
    File,   // file:
    Other,  // any other scheme followed by "://" (ftp://, telnet://, ...)
};

struct AddressSpan {
    std::size_t begin = 0;   // byte offset into the text
    std::size_t length = 0;  // bytes
    AddressKind kind = AddressKind::Web;
    std::string target;  // what to open: "www.x.cz" gives "http://www.x.cz", "a@b.cz" "mailto:a@b.cz"

    bool operator==(const AddressSpan&) const = default;
};

// The addresses in a Windows-1250 text, in text order, not overlapping. An address starts where
// no letter or digit precedes it and ends before a blank, a control character, one of < > " `
// or a no-break space; punctuation that ends a sentence (". , ; : ! ? '") and closing brackets
// without an opening one inside the address are not part of it.
std::vector<AddressSpan> findAddresses(std::string_view text);

// The address covering byte offset at, or nullptr.
const AddressSpan* addressAt(const std::vector<AddressSpan>& spans, std::size_t at) noexcept;

}  // namespace pm
