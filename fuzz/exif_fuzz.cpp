#include "posts/exif.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any input must give a result without a crash, a hang or a large allocation; the result's own
// contract is checked as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pm::ExifResult result = pm::readExifList(bytes);
    if (result.ok != result.failure.empty()) std::abort();
    for (const auto& line : result.lines) {
        if (line.find('=') == std::string::npos) std::abort();
    }
    (void)pm::shortExifList(result.lines, ",");
    return 0;
}
