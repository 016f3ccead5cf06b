/*
 * Runs one list of replacements three ways and demands the same text from them. The reference is a
 * plain string changed with replaceIn and replaceFirstIn; against it stand a PageText changed step
 * by step and a PageText that gets the whole list in one apply call. A table covers named
 * situations in which search texts appear, vanish or join while the steps run, and a random test
 * builds many more from fragments. The order of the steps matters throughout, since a later step
 * must see what an earlier one left.
 */
#include "generator/template.h"

#include "base/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pm {
namespace {

// One replacement step: every occurrence, or the first only.
struct Step {
    std::string find, value;
    // Defaults to true, so a table row with just two strings means every occurrence; a third
    // element of false limits the step to the first.
    bool all = true;
};

// The plain-text result the page must equal.
std::string plain(std::string text, const std::vector<Step>& steps) {
    for (const auto& st : steps) {
        if (st.all) {
            replaceIn(text, st.find, st.value);
        } else {
            replaceFirstIn(text, st.find, st.value);
        }
    }
    return text;
}

// Takes the text by value because PageText is given ownership of it; take() is called on an rvalue
// and ends the use of page.
std::string paged(std::string text, const std::vector<Step>& steps) {
    PageText page(std::move(text));
    for (const auto& st : steps) {
        if (st.all) {
            page.replaceAll(st.find, st.value);
        } else {
            page.replaceFirst(st.find, st.value);
        }
    }
    return std::move(page).take();
}

// The same steps handed over at once.
std::string together(std::string text, const std::vector<Step>& steps) {
    std::vector<PageText::Step> list;
    // Built from the strings in steps and not from temporaries: steps outlives both list and page,
    // so the entries stay valid until take() has returned.
    for (const auto& st : steps) list.push_back(PageText::Step{st.find, st.value, st.all});
    PageText page(std::move(text));
    page.apply(list.data(), list.size());
    return std::move(page).take();
}

struct Case {
    const char* name;
    std::string text;
    std::vector<Step> steps;
};

TEST(PageTextTest, givesWhatReplacingInThePlainTextGives) {
    // The expected text is computed by plain() and not written down. In the row about a join
    // before a value, replacing %X% by Y leaves exactly the placeholder %Y%, half old text and
    // half value, and the second step must find it. In the last row the value holds its own search
    // text twice: a step must not search what it has just inserted, or it would never end.
    const std::vector<Case> cases = {
        {"every occurrence", "a<!-- %X% -->b<!-- %X% -->c", {{"<!-- %X% -->", "1"}}},
        {"first occurrence only", "a<!-- %X% -->b<!-- %X% -->c", {{"<!-- %X% -->", "1", false}}},
        {"a value holding a later placeholder",
         "<!-- %A% -->|<!-- %B% -->",
         {{"<!-- %A% -->", "x<!-- %B% -->y"}, {"<!-- %B% -->", "2"}}},
        {"a value holding an earlier placeholder stays",
         "<!-- %A% -->|<!-- %B% -->",
         {{"<!-- %B% -->", "<!-- %A% -->"}, {"<!-- %A% -->", "1"}, {"<!-- %B% -->", "2"}}},
        {"a placeholder formed across the join before a value",
         "<!-- %<!-- %X% -->% -->",
         {{"<!-- %X% -->", "Y"}, {"<!-- %Y% -->", "found"}}},
        {"a mark formed across the join after a value",
         "<!-- %X% -->- %Y% -->",
         {{"<!-- %X% -->", "<!-"}, {"<!-- %Y% -->", "found"}}},
        {"a mark split over two values",
         "<!-- %A% --><!-- %B% -->Z% -->",
         {{"<!-- %A% -->", "<!-"}, {"<!-- %B% -->", "- %"}, {"<!-- %Z% -->", "found"}}},
        {"an empty value joins its neighbours",
         "<!-- %<!-- %X% -->Q% -->",
         {{"<!-- %X% -->", ""}, {"<!-- %Q% -->", "found"}}},
        {"a search text that is no placeholder",
         "a CRLF\r\nb<!-- %X% -->",
         {{"\r\n", "<br />"}, {"<!-- %X% -->", "<!-- %Y% -->"}, {"<!-- %Y% -->", "y"}}},
        {"a replacement list entry that makes a placeholder",
         "<!-- %PEREX -- >",
         {{" -- >", "% -->"}, {"<!-- %PEREX% -->", "p"}}},
        {"nothing to find", "plain text", {{"<!-- %X% -->", "1"}, {"<!-- %Y% -->", "2", false}}},
        {"marks next to one another", "<!-- %<!-- %<!-- %X% -->", {{"<!-- %X% -->", "x"}, {"<!-- %<!-- %x", "z"}}},
        {"a first-only step after an every-step of the same text",
         "<!-- %X% --><!-- %X% -->",
         {{"<!-- %X% -->", "a"}, {"<!-- %X% -->", "b", false}}},
        {"an every-step after a first-only step of the same text",
         "<!-- %X% --><!-- %X% --><!-- %X% -->",
         {{"<!-- %X% -->", "a", false}, {"<!-- %X% -->", "b"}}},
        {"two first-only steps of the same text",
         "<!-- %X% -->.<!-- %X% -->.<!-- %X% -->",
         {{"<!-- %X% -->", "a", false}, {"<!-- %X% -->", "b", false}, {"<!-- %Y% -->", "c"}}},
        {"values that join into a placeholder",
         "<!-- %A% --><!-- %B% -->",
         {{"<!-- %A% -->", "<!-- "}, {"<!-- %B% -->", "%C% -->"}, {"<!-- %C% -->", "c"}}},
        {"the value is the text searched for",
         "<!-- %X% -->",
         {{"<!-- %X% -->", "<!-- %X% --><!-- %X% -->"}, {"<!-- %X% -->", "1", false}}},
    };
    // Both PageText routes start from a fresh copy of the text, so neither can profit from what
    // the other found.
    for (const auto& c : cases) {
        EXPECT_EQ(paged(c.text, c.steps), plain(c.text, c.steps)) << c.name;
        EXPECT_EQ(together(c.text, c.steps), plain(c.text, c.steps)) << c.name << " (together)";
    }
}

TEST(PageTextTest, containsTellsWhetherAReplacementWouldChangeTheText) {
    PageText page(std::string("a<!-- %X% -->b"));
    EXPECT_TRUE(page.contains("<!-- %X% -->"));
    EXPECT_FALSE(page.contains("<!-- %Y% -->"));
    EXPECT_TRUE(page.contains("b"));
    // After the replacement contains must answer for the changed text: the old placeholder is gone
    // and the one brought in by the value is found.
    page.replaceAll("<!-- %X% -->", "<!-- %Y% -->");
    EXPECT_FALSE(page.contains("<!-- %X% -->"));
    EXPECT_TRUE(page.contains("<!-- %Y% -->"));
}

// Texts and values built from pieces of placeholders, so that marks form, split and join in
// every way; each sequence of steps must give exactly what the plain replacements give.
TEST(PageTextTest, randomStepsGiveWhatReplacingInThePlainTextGives) {
    // The empty piece lets a value or a start text come out empty even when pieces were drawn for
    // it.
    const std::vector<std::string> pieces = {
        "<!-- %",       "<!-",          "- %",     "<", "% -->", "A% -->", "B% -->", "-->",
        "<!-- %A% -->", "<!-- %B% -->", "<!-- %C", "x", "\r\n",  "",       "AB"};
    // The repeated entries make several steps for one search text likely; the last three are no
    // whole placeholders and can match across the edge of a mark.
    const std::vector<std::string> finds = {
        "<!-- %A% -->", "<!-- %B% -->", "<!-- %C% -->", "<!-- %AB% -->", "<!-- %A% -->",
        "<!-- %B% -->", "<!-- %C% -->", "<!-- %<!-- %", "\r\n",          "x<"};
    // A fixed seed gives the same rounds on each run, so the round number in a failure is enough
    // to find it again.
    std::mt19937 rng(20240501);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    auto text = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += pick(pieces);
        return s;
    };
    for (int round = 0; round < 50000; ++round) {
        const std::string start = text(static_cast<int>(rng() % 12));
        std::vector<Step> steps;
        // Counts down to and including 0, so a draw of 0 to 5 gives one to six steps.
        for (int k = static_cast<int>(rng() % 6); k >= 0; --k) {
            // The braces fix the evaluation order from left to right, which keeps the random draws
            // reproducible. One step in four on average is first-only.
            steps.push_back(Step{pick(finds), text(static_cast<int>(rng() % 4)), rng() % 4 != 0});
        }
        const std::string want = plain(start, steps);
        // ASSERT ends the test at the first difference; the rounds after it would only repeat the
        // message.
        ASSERT_EQ(paged(start, steps), want) << "round " << round << ": " << start;
        ASSERT_EQ(together(start, steps), want) << "round " << round << " (together): " << start;
    }
}

}  // namespace
}  // namespace pm
