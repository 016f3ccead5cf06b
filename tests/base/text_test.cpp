#include "base/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace pm {
namespace {

// The rule written out plainly, byte by byte: CR LF, a lone CR and a lone LF each become CR LF,
// and a text that does not end with a line break gets one.
std::string referenceCrlf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out.push_back(text[i]);
        }
    }
    if (!out.empty() && !(out.size() >= 2 && out[out.size() - 2] == '\r' && out.back() == '\n')) out += "\r\n";
    return out;
}

TEST(NormalizeCrlfTest, namedCases) {
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"empty", "", ""},
        {"one line without a break", "abc", "abc\r\n"},
        {"crlf kept", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"lone lf", "a\nb", "a\r\nb\r\n"},
        {"lone cr", "a\rb\r", "a\r\nb\r\n"},
        {"cr cr lf", "a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"lf cr", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"only breaks", "\n\r\r\n", "\r\n\r\n\r\n"},
        {"cr at the very end", "x\r", "x\r\n"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(normalizeCrlf(r.in), r.out) << r.name;
        std::string inPlace = r.in;
        normalizeCrlfInPlace(inPlace);
        EXPECT_EQ(inPlace, r.out) << r.name;
    }
}

TEST(NormalizeCrlfTest, randomTextsFollowTheRule) {
    std::mt19937 rng(7);
    const std::string alphabet = "ab\r\n";
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (int i = static_cast<int>(rng() % 24); i > 0; --i) s.push_back(alphabet[rng() % alphabet.size()]);
        const std::string want = referenceCrlf(s);
        ASSERT_EQ(normalizeCrlf(s), want) << round;
        normalizeCrlfInPlace(s);
        ASSERT_EQ(s, want) << round;
    }
}

TEST(FindFastTest, findsWhatASimpleSearchFinds) {
    std::mt19937 rng(11);
    // Few letters, so that rare bytes of the needles occur often and the general search takes
    // over in the middle of a text.
    const std::string alphabet = "ab%(<!- ";
    for (int round = 0; round < 50000; ++round) {
        std::string hay, needle;
        for (int i = static_cast<int>(rng() % 200); i > 0; --i) hay.push_back(alphabet[rng() % alphabet.size()]);
        for (int i = 1 + static_cast<int>(rng() % 6); i > 0; --i) needle.push_back(alphabet[rng() % alphabet.size()]);
        const std::size_t from = rng() % (hay.size() + 2);
        ASSERT_EQ(findFast(hay, needle, from), std::string_view(hay).find(needle, from))
            << round << ": '" << needle << "' in '" << hay << "' from " << from;
    }
    EXPECT_EQ(findFast("abc", "", 1), 1u);
    EXPECT_EQ(findFast("abc", "", 4), std::string_view::npos);
    EXPECT_EQ(findFast("x<!-- %A% -->", "<!-- %A% -->"), 1u);
}

TEST(ReplaceAllInPlaceTest, replacesLeftToRightWithoutOverlap) {
    struct Case {
        const char *text, *from, *to, *expected;
    };
    for (const Case& c : {Case{"aaaa-aaa", "aa", "b", "bb-ba"}, Case{"xyz", "q", "r", "xyz"},
                          Case{"abcabc", "abc", "", ""}, Case{"a.b.c", ".", "..", "a..b..c"}}) {
        std::string s = c.text;
        replaceAllInPlace(s, c.from, c.to);
        EXPECT_EQ(s, c.expected) << c.text;
    }
    // The buffer kept between calls never shows through: a long text, then a short one.
    std::string big(3u << 20, 'x');
    replaceAllInPlace(big, "x", "yy");
    EXPECT_EQ(big.size(), 6u << 20);
    std::string small = "x";
    replaceAllInPlace(small, "x", "z");
    EXPECT_EQ(small, "z");
}

TEST(PrintableTest, controlCharactersAreEscapedAndTextStays) {
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } rows[] = {
        {"plain", "1049328060.txt", "1049328060.txt"},
        {"terminal title sequence",
         "a\x1b]2;x\x07"
         "b",
         "a\\x1B]2;x\\x07b"},
        {"line ends and tab", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        // Windows-1250 bytes without a character of their own become C1 controls in Unicode.
        {"C1 in Unicode", "\x81\x83\x88\x90\x98", "\\x81\\x83\\x88\\x90\\x98"},
        {"Czech letters", "\x9E\x9A\xE8\xBE", "\x9E\x9A\xE8\xBE"},
        {"a backslash stays", "a\\x07", "a\\x07"},
    };
    for (const auto& row : rows) EXPECT_EQ(printable(row.text), row.shown) << row.name;
}

}  // namespace
}  // namespace pm
