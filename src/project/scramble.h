#pragma once

#include <string>
#include <string_view>

namespace pm {

struct ScrambleSettings;

enum class ScrambleDirection { Scramble, Unscramble };

// The reversible stored form of the FTP password: two hexadecimal digits of the start value,
// then two per character. It is an obfuscation keyed by an application-wide key, not encryption.
// The key is used cyclically; an empty key is replaced by the fallback key. A stored form that
// cannot be read gives an empty text.
std::string ScramblePassword(std::string_view text, std::string_view key, ScrambleDirection direction,
                             int startValue, std::string_view fallbackKey);

std::string scramblePassword(std::string_view clear, const ScrambleSettings& s);
std::string unscramblePassword(std::string_view stored, const ScrambleSettings& s);

// "---": no password is stored.
inline constexpr std::string_view kNoStoredPassword = "---";

}  // namespace pm
