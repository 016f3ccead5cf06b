#pragma once

#include <string>
#include <string_view>

namespace pm {

// The key material of the stored FTP password form. They are settings with built-in defaults so
// that an installation can choose its own; a stored form can only be read back with the values
// that wrote it, so they are written back to postmill.ini once they are in use.
struct ScrambleSettings {
    std::string key = "7306914825360718";  // sixteen decimal digits
    std::string fallbackKey = "qvmzk";     // used when the key is empty
    int startValue = 0x5A;                 // 0 to 255, written in clear in every stored form
};

enum class ScrambleDirection { Scramble, Unscramble };

// The reversible stored form of the FTP password: two hexadecimal digits of the start value,
// then two per character. It is an obfuscation keyed by an application-wide key, not encryption.
// The key is used cyclically; an empty key is replaced by the fallback key. A stored form that
// cannot be read gives an empty text.
std::string scrambleWithKey(std::string_view text, std::string_view key, ScrambleDirection direction, int startValue,
                            std::string_view fallbackKey);

std::string scramblePassword(std::string_view clear, const ScrambleSettings& s);
std::string unscramblePassword(std::string_view stored, const ScrambleSettings& s);

// "---": no password is stored.
inline constexpr std::string_view kNoStoredPassword = "---";

}  // namespace pm
