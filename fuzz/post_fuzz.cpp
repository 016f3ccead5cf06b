#include "posts/postrecord.h"

#include "base/texthelpers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any post file reads without failing, and the text helpers the generator applies to a post
// body take any bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pm::PostRecord r = pm::parsePost({}, bytes, pm::PostDefaults{"a", "e"});
    (void)pm::plainTextExcerpt(r.body);
    (void)pm::makeSeoName(r.title, "html");
    (void)pm::urlEscape(r.findKeywords);
    (void)pm::relativeUrlPath(r.title, r.category);
    return 0;
}
