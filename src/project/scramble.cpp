#include "project/scramble.h"

#include "app/appsettings.h"

namespace pm {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of one or two hexadecimal digits, or -1.
int pairValue(std::string_view pair) {
    if (pair.empty()) return -1;
    int v = 0;
    for (const char c : pair) {
        const int h = hexValue(c);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

class KeyCycle {
public:
    explicit KeyCycle(std::string_view key) : key_(key) {}
    int next() {
        pos_ = pos_ < key_.size() ? pos_ + 1 : 1;
        return static_cast<unsigned char>(key_[pos_ - 1]);
    }

private:
    std::string_view key_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string ScramblePassword(std::string_view text, std::string_view key, ScrambleDirection direction,
                             int startValue, std::string_view fallbackKey) {
    if (key.empty()) key = fallbackKey;
    if (key.empty()) return {};
    KeyCycle k(key);
    std::string out;
    if (direction == ScrambleDirection::Scramble) {
        int v = startValue & 0xFF;
        out.reserve(2 + 2 * text.size());
        out.push_back(kHex[v >> 4]);
        out.push_back(kHex[v & 15]);
        for (const char ch : text) {
            const int b = static_cast<unsigned char>(ch);
            v = ((v + b) % 255) ^ k.next();
            out.push_back(kHex[(v >> 4) & 15]);
            out.push_back(kHex[v & 15]);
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
        const int clear = p < d ? d - p : d - p + 255;
        out.push_back(static_cast<char>(clear & 0xFF));
        p = c;
    }
    return out;
}

std::string scramblePassword(std::string_view clear, const ScrambleSettings& s) {
    return ScramblePassword(clear, s.key, ScrambleDirection::Scramble, s.startValue, s.fallbackKey);
}

std::string unscramblePassword(std::string_view stored, const ScrambleSettings& s) {
    return ScramblePassword(stored, s.key, ScrambleDirection::Unscramble, s.startValue, s.fallbackKey);
}

}  // namespace pm
