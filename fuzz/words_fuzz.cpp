#include "posts/textwords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Any post text must scan without a crash or a hang; the words lie inside the text, in order and
// apart, and a scan line by line through the packed state finds what the whole text holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = pm::utf16OfCp1250(bytes);
    pm::MarkupState whole;
    std::string expected;
    std::size_t end = 0;
    for (const auto& w : pm::findWords(text, whole)) {
        if (w.start < end || w.length == 0 || w.start + w.length > text.size() || w.word.empty()) std::abort();
        end = w.start + w.length;
        expected += w.word + '\n';
    }
    int packed = pm::MarkupState{}.pack();
    std::string byLine;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t stop = text.find(u'\n', from);
        if (stop == std::u16string::npos) stop = text.size();
        pm::MarkupState state = pm::MarkupState::unpack(packed);
        for (const auto& w : pm::findWords(std::u16string_view(text).substr(from, stop - from), state)) {
            byLine += w.word + '\n';
        }
        packed = state.pack();
        if (packed < 0 || packed > 255) std::abort();
        from = stop + 1;
    }
    // A word never spans a line break, so only the split changes: the words must be the same.
    if (byLine != expected) std::abort();
    return 0;
}
