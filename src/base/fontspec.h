#pragma once

#include <cstdint>
#include <string>

namespace pm {

// The editor font as the settings files keep it: seven values that come back unchanged after a
// write and a read, and after a read and a write. Height (pixels, negative for the character
// height) and size (points) are two views of one value at 96 pixels per inch, so setting one
// recomputes the other; a file that holds both keeps both as written (they may come from another
// resolution), and the size is the one the editor uses.
struct FontSpec {
    enum Style : unsigned { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    enum class Pitch { Default, Variable, Fixed };

    int charset = 238;               // East European
    std::int32_t color = -16777208;  // the system's window text colour
    int height = -13;
    std::string name = "Arial";
    Pitch pitch = Pitch::Default;
    int size = 10;
    unsigned style = 0;

    static constexpr int kPixelsPerInch = 96;

    void setHeight(int h) noexcept;
    void setSize(int s) noexcept;

    bool operator==(const FontSpec&) const = default;
};

}  // namespace pm
