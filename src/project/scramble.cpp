/*
 * Turns a password into hexadecimal text and back with one chained routine. Each output byte
 * depends on the one before it and on the next key character, so both directions must walk the
 * text from the start with the same key.
 */
#include "project/scramble.h"

#include "base/text.h"

namespace pm {

namespace {

// The value of one or two hexadecimal digits, or -1.
int pairValue(std::string_view pair) {
    if (pair.empty()) return -1;
    int v = 0;
    for (const char c : pair) {
        const int h = hexDigitValue(c);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

class KeyCycle {
public:
    explicit KeyCycle(std::string_view key) : key_(key) {}
    int next() {
        // pos_ is one-based: 0 before the first call, then 1 to the key's length, then 1 again.
        // The key must not be empty.
        pos_ = pos_ < key_.size() ? pos_ + 1 : 1;
        return static_cast<unsigned char>(key_[pos_ - 1]);
    }

private:
    std::string_view key_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string scrambleWithKey(std::string_view text, std::string_view key, ScrambleDirection direction, int startValue,
                            std::string_view fallbackKey) {
    if (key.empty()) key = fallbackKey;
    if (key.empty()) return {};
    KeyCycle k(key);
    std::string out;
    if (direction == ScrambleDirection::Scramble) {
        int v = startValue & 0xFF;
        out.reserve(2 + 2 * text.size());
        appendHex(out, static_cast<unsigned char>(v));
        for (const char ch : text) {
            const int b = static_cast<unsigned char>(ch);
            // With v 90, 'A' (65) and key character '7' (0x37), (90 + 65) % 255 is 155, and 155 ^
            // 0x37 gives 0xAC, the next v.
            v = ((v + b) % 255) ^ k.next();
            appendHex(out, static_cast<unsigned char>(v & 0xFF));
        }
        return out;
    }
    if (text.size() < 3) return {};
    int p = pairValue(text.substr(0, 2));
    if (p < 0) return {};
    for (std::size_t pos = 2; pos < text.size(); pos += 2) {
        const std::string_view pair = text.substr(pos, 2);
        if (pos > 2 && pair.size() < 2) break;  // a single digit left at the end is ignored
        const int c = pairValue(pair);
        if (c < 0) return {};
        const int d = c ^ k.next();
        // Undoes the sum modulo 255: p 90 and d 155 give 65, while p 200 and d 45 have wrapped and
        // give 100.
        const int clear = p < d ? d - p : d - p + 255;
        out.push_back(static_cast<char>(clear & 0xFF));
        p = c;
    }
    return out;
}

std::string scramblePassword(std::string_view clear, const ScrambleSettings& s) {
    return scrambleWithKey(clear, s.key, ScrambleDirection::Scramble, s.startValue, s.fallbackKey);
}

std::string unscramblePassword(std::string_view stored, const ScrambleSettings& s) {
    return scrambleWithKey(stored, s.key, ScrambleDirection::Unscramble, s.startValue, s.fallbackKey);
}

}  // namespace pm
