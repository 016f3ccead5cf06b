/*
 * Both conversions share one parser that reports failure through its result, so toInt can throw
 * where toIntOr returns its fallback.
 */
#include "base/errors.h"

#include <charconv>
#include <cstdint>

namespace pm {

ConversionError::ConversionError(std::string_view text)
    : Error("'" + std::string(text) + "' is not a valid integer value") {}

namespace {

bool parseInt(std::string_view text, int& out) noexcept {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text, blanks alone or a lone sign end here; the digit loop would otherwise accept them
    // as 0.
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value from overflowing on long input. 2147483648 may
        // pass, as "-2147483648" needs it; without the minus the range check below refuses it.
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int toInt(std::string_view text) {
    int value = 0;
    if (!parseInt(text, value)) throw ConversionError(text);
    return value;
}

int toIntOr(std::string_view text, int fallback) noexcept {
    int value = 0;
    return parseInt(text, value) ? value : fallback;
}

}  // namespace pm
