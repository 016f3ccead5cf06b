/*
 * Checks the stored form of a password: a start value followed by one chained value per character,
 * each written as two hexadecimal digits. Length, round trip, key use and the handling of
 * malformed input are covered, mostly with the default settings.
 */
#include "project/scramble.h"

#include "project/appsettings.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

const ScrambleSettings kSettings;

// Two digits for the start value and two per character: 2 + 2 * 20 = 42.
TEST(ScramblePassword, lengthOfTheStoredForm) {
    EXPECT_EQ(scramblePassword("a", kSettings).size(), 4u);
    EXPECT_EQ(scramblePassword(std::string(20, 'x'), kSettings).size(), 42u);
    EXPECT_EQ(scramblePassword("", kSettings), "5A");  // just the start value
}

TEST(ScramblePassword, roundTripOfEveryByteFrom1To254) {
    std::string all;
    // 0 and 255 are left out: the sum is taken modulo 255, so both would give the same stored
    // digits and could not be told apart.
    for (int b = 1; b <= 254; ++b) all.push_back(static_cast<char>(b));
    const std::string stored = scramblePassword(all, kSettings);
    EXPECT_EQ(unscramblePassword(stored, kSettings), all);
    for (const char c : stored) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
}

TEST(ScramblePassword, keyIsUsedCyclicallyFromItsFirstCharacter) {
    // With 17 equal characters the 17th must be scrambled with the key's first character again.
    const std::string clear(17, 'q');
    const std::string stored = scramblePassword(clear, kSettings);
    int v = kSettings.startValue;
    std::string expected = "5A";
    char buf[3];
    for (int i = 0; i < 17; ++i) {
        // Each value feeds the next. The first step is 0x5A + 'q' = 90 + 113 = 203, then XOR with
        // key[0]; at i = 16 the index is 0 again.
        v = ((v + 'q') % 255) ^ static_cast<unsigned char>(kSettings.key[static_cast<std::size_t>(i % 16)]);
        std::snprintf(buf, sizeof buf, "%02X", v);
        expected += buf;
    }
    EXPECT_EQ(stored, expected);
}

TEST(ScramblePassword, lowerCaseDigitsAndBadForms) {
    const std::string stored = scramblePassword("secret", kSettings);
    std::string lower = stored;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(unscramblePassword(lower, kSettings), "secret");
    EXPECT_EQ(unscramblePassword("", kSettings), "");
    EXPECT_EQ(unscramblePassword("5A", kSettings), "");                // fewer than three characters
    EXPECT_EQ(unscramblePassword("5AZZ", kSettings), "");              // not hexadecimal
    EXPECT_EQ(unscramblePassword(stored + "7", kSettings), "secret");  // a lone digit at the end is ignored
}

TEST(ScramblePassword, emptyKeyUsesTheFallbackKey) {
    ScrambleSettings noKey;
    noKey.key.clear();
    ScrambleSettings fallbackAsKey;
    // Both settings now lead to the same key, one by falling back and one directly, so the stored
    // forms must match.
    fallbackAsKey.key = noKey.fallbackKey;
    EXPECT_EQ(scramblePassword("pw", noKey), scramblePassword("pw", fallbackAsKey));
    EXPECT_EQ(unscramblePassword(scramblePassword("pw", noKey), noKey), "pw");
}

}  // namespace
}  // namespace pm
