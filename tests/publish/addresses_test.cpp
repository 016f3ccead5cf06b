/*
 * Checks the search for addresses in a text and the lookup of the one at a position. findAddresses
 * gives spans with a start, a length, a kind and the target to open; addressAt then picks from
 * those spans.
 */
#include "publish/addresses.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::cp;

// Holds the matched text instead of offsets, so that expectations can be read. gtest compares
// whole vectors of it with operator== and prints them with PrintTo.
struct Found {
    std::string text;
    AddressKind kind;
    std::string target;
    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
    *os << "{" << f.text << ", " << static_cast<int>(f.kind) << ", " << f.target << "}";
}

std::vector<Found> found(const std::string& text) {
    std::vector<Found> out;
    for (const auto& s : findAddresses(text)) out.push_back({text.substr(s.begin, s.length), s.kind, s.target});
    return out;
}

TEST(Addresses, eachKindWithWhatItOpens) {
    using K = AddressKind;
    struct Row {
        const char* name;
        std::string text;
        std::vector<Found> expected;
    };
    const std::vector<Row> rows = {
        {"web",
         "see http://example.org/a?b=1&c=2#x now",
         {{"http://example.org/a?b=1&c=2#x", K::Web, "http://example.org/a?b=1&c=2#x"}}},
        {"https in capitals", "HTTPS://Example.org", {{"HTTPS://Example.org", K::Web, "HTTPS://Example.org"}}},
        {"www without scheme", "na www.seznam.cz.", {{"www.seznam.cz", K::Web, "http://www.seznam.cz"}}},
        {"e-mail",
         "psi na jan.novak@mail.example.cz, díky",
         {{"jan.novak@mail.example.cz", K::Email, "mailto:jan.novak@mail.example.cz"}}},
        {"mailto", "mailto:a@b.cz", {{"mailto:a@b.cz", K::Email, "mailto:a@b.cz"}}},
        {"news",
         "news:cz.comp.lang and nntp://news.example.org/cz.test",
         {{"news:cz.comp.lang", K::News, "news:cz.comp.lang"},
          {"nntp://news.example.org/cz.test", K::News, "nntp://news.example.org/cz.test"}}},
        {"file", "file:///home/a/b.txt", {{"file:///home/a/b.txt", K::File, "file:///home/a/b.txt"}}},
        {"other scheme",
         "ftp://ftp.example.org/pub",
         {{"ftp://ftp.example.org/pub", K::Other, "ftp://ftp.example.org/pub"}}},
        {"sentence punctuation is not part of it",
         "(viz http://a.cz/x_(y)), http://b.cz/!",
         {{"http://a.cz/x_(y)", K::Web, "http://a.cz/x_(y)"}, {"http://b.cz/", K::Web, "http://b.cz/"}}},
        {"ends at markup and quotes", "<a href=\"http://a.cz\">x</a>", {{"http://a.cz", K::Web, "http://a.cz"}}},
        {"Czech letters around", cp("čhttp://a.cz žwww.b.cz"), {}},
        {"not addresses", "note: http:// www. a@b @b.cz a@b.c x@-y.cz", {}},
        {"several on lines",
         "a@b.cz\r\nwww.c.cz",
         {{"a@b.cz", K::Email, "mailto:a@b.cz"}, {"www.c.cz", K::Web, "http://www.c.cz"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(found(row.text), row.expected);
    }
}

TEST(Addresses, addressAtCoversExactlyTheAddress) {
    const auto spans = findAddresses("ab www.x.cz cd");
    ASSERT_EQ(spans.size(), 1u);
    // The address starts at 3 and is 8 long, so it covers positions 3 to 10; the spaces at 2 and
    // 11 lie outside.
    EXPECT_EQ(addressAt(spans, 2), nullptr);
    EXPECT_NE(addressAt(spans, 3), nullptr);
    EXPECT_NE(addressAt(spans, 10), nullptr);
    EXPECT_EQ(addressAt(spans, 11), nullptr);
}

}  // namespace
}  // namespace pm
