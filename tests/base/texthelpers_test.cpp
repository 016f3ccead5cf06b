/*
 * Checks the text helpers that turn Windows-1250 text into page names, other character sets,
 * escaped markup, relative addresses and plain excerpts, along with word, digit and time stamp
 * helpers. Most tests walk a table of named rows, and SCOPED_TRACE puts the row into the message
 * of a failed check. Literals with accents pass through cp first, since the helpers expect one
 * byte per character. Where a helper must equal a chain of simple replacements, that chain is
 * written out here and compared over exhaustive or random input.
 */
#include "base/texthelpers.h"

#include "support/testsupport.h"

#include "base/codepage.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <vector>

namespace pm {
namespace {

using test::cp;

// Every string over alphabet up to maxLength bytes long, the empty one included.
template <typename F>
void forAllStrings(std::string_view alphabet, std::size_t maxLength, F&& f) {
    // One buffer is shared by the whole recursion: a letter is pushed, everything that starts with
    // the new prefix is visited, and the letter is popped again. The callback sees that buffer, so
    // it must copy the string if it wants to keep it.
    std::string s;
    // A lambda cannot call itself by name, so it receives itself as an argument.
    auto rec = [&](auto&& self) -> void {
        f(s);
        // The check comes after the callback, so strings of full length are visited but not
        // extended.
        if (s.size() == maxLength) return;
        for (const char c : alphabet) {
            s.push_back(c);
            self(self);
            s.pop_back();
        }
    };
    rec(rec);
}

// The position equals the byte value, so a conversion that yields one byte per byte can be checked
// by index.
std::string allBytes() {
    std::string s(256, '\0');
    for (int b = 0; b < 256; ++b) s[b] = static_cast<char>(b);
    return s;
}

// ---- makeSeoName ---------------------------------------------------------------------------

TEST(MakeSeoName, examples) {
    struct Row {
        const char* name;
        std::string title;
        std::string expected;
    };
    // Runs are shortened by a fixed number of passes, not until they are gone. The 17 spaces
    // become 9, then 5; these turn into 5 hyphens, which become 3, then 2, hence a--b. Three
    // spaces end as one, since 3 gives 2 and 2 gives 1.
    const Row rows[] = {
        {"czech sentence", cp("Žluťoučký kůň – úpěl: ďábelské ódy!"), "zlutoucky-kun-upel-dabelske-ody.html"},
        {"hyphen and low-high quotes", cp("E-mail a „uvozovky“ (test)?"), "email-a-uvozovky-test.html"},
        {"empty title", "", ".html"},
        {"hyphens deleted before spaces collapse", "Ready...   steady -- go", "ready-steady-go.html"},
        {"all punctuation", ".:;\"#%,!?()/-", ".html"},
        {"en dash without spaces", cp("A–B"), "a-b.html"},
        {"run of 17 spaces is only quartered", "a                 b", "a--b.html"},
        {"digits stay", "Top 10 of 2024", "top-10-of-2024.html"},
        // Names that could not be file names or clean addresses (they used to keep these bytes,
        // and a line break or a reference such as &9731 broke the page's file and its links).
        {"quotes and apostrophes vanish", cp("say ”hi”, Tom's «friend»"), "say-hi-toms-friend.html"},
        {"ampersand and star separate words", "Tom & Jerry*", "tom-jerry.html"},
        {"url characters separate words", "a+b=c?d&e<f>g[h]i@j~k", "a-b-cd-e-f-g-h-i-j-k.html"},
        {"line break and tab",
         "Line\r\nbreak\tand\x01"
         "bell",
         "line-break-and-bell.html"},
        {"character reference of a snowman", "Snow &#9731; day", "snow-day.html"},
        {"named and hex references", "Fish &amp; chips&#x263A;", "fish-chips.html"},
        {"upper half non-letters", cp("a ß × ÷"), "a.html"},
        {"never ends with a hyphen", "Ready, steady -", "ready-steady.html"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(makeSeoName(r.title, "html"), r.expected);
    }
    EXPECT_EQ(makeSeoName("Post", "php"), "post.php");
}

// The steps as written, one search-and-replace each.
std::string seoNameStepByStep(std::string_view title, std::string_view extension) {
    // Diacritics must go before lowercasing, because asciiLower handles ASCII letters: Ž first
    // becomes Z, then z.
    std::string s = codepage::toAscii(title);
    for (char& c : s) c = asciiLower(c);
    // Typed hyphens are deleted before the en dash, byte 0x96, becomes a hyphen. In the other
    // order the dashes would be deleted too.
    s = replaceAll(s, "-", "");
    s = replaceAll(s, "\x96", "-");
    // Bytes 0x84 and 0x93 are the low and high double quotes of Windows-1250.
    for (const char* d : {".", "/", ":", ";", "\"", "\x84", "\x93", "#", "%", ",", "!", "?", "(", ")"}) {
        s = replaceAll(s, d, "");
    }
    // Each pass roughly halves a run, so two passes bring up to four spaces down to one; longer
    // runs leave more. The hyphen passes below work the same way.
    for (int pass = 0; pass < 2; ++pass) s = replaceAll(s, "  ", " ");
    s = replaceAll(s, " ", "-");
    for (int pass = 0; pass < 2; ++pass) s = replaceAll(s, "--", "-");
    while (!s.empty() && s.back() == '-') s.pop_back();
    return s + "." + std::string(extension);
}

// Six letters and lengths 0 to 6 give 55987 strings. The step-by-step version has no length limit
// and no rule for characters such as &, so the alphabet and the length stay where both must agree.
TEST(MakeSeoName, equalsTheStepsOnEveryShortMixOfSpacesAndDashes) {
    forAllStrings(cp(" -–a.Ž"), 6, [](const std::string& s) {
        ASSERT_EQ(makeSeoName(s, "htm"), seoNameStepByStep(s, "htm")) << '[' << s << ']';
    });
}

// A title of ~240 characters used to give a page name above 255 bytes, which stopped the run.
TEST(MakeSeoName, longTitlesAreCutAtAWholeWord) {
    // The title has 40 words and 270 characters. The first 16 words joined by hyphens take 94
    // characters and a 17th would make 101, so 94 is the one whole-word length that fits the
    // bounds below.
    std::string title, allWords;
    for (int i = 0; i < 40; ++i) {
        title += "Word" + std::to_string(i) + " ";
        allWords += (i == 0 ? "word" : "-word") + std::to_string(i);
    }
    const std::string name = makeSeoName(title, "html");
    ASSERT_EQ(name.substr(name.size() - 5), ".html");
    const std::string words = name.substr(0, name.size() - 5);
    EXPECT_GT(words.size(), 90u);
    EXPECT_LE(words.size(), 100u);
    // The name must be a prefix of the full joined title, which proves that the cut dropped words
    // from the end and changed nothing before it.
    EXPECT_EQ(allWords.substr(0, words.size()), words);
    EXPECT_EQ(allWords[words.size()], '-');  // the cut is between words
    // One word longer than the limit is cut inside it.
    EXPECT_EQ(makeSeoName(std::string(300, 'x'), "html"), std::string(100, 'x') + ".html");
}

TEST(CleanSeoId, keepsSafeIdentifiersAndRemakesTheOthers) {
    struct Row {
        const char* name;
        std::string id;
        std::string expected;
    };
    // An identifier that is already usable stays as typed, with its capitals, its own extension or
    // a final hyphen, so existing page addresses do not change. The others are rebuilt like a
    // title, and a final .html is not doubled. In the last row the first word alone has 150
    // characters, so it is cut inside at 100.
    const Row rows[] = {
        {"empty stays empty", "", ""},
        {"made from a title", "zlutoucky-kun.html", "zlutoucky-kun.html"},
        {"typed with capitals, underscores and another extension", "My_Post.HTM", "My_Post.HTM"},
        {"the empty title's", ".html", ".html"},
        {"ends with a hyphen, as older names could", "hello-.html", "hello-.html"},
        {"accents and blanks", cp("Můj první článek!.html"), "muj-prvni-clanek.html"},
        {"without the extension", "a b", "a-b.html"},
        {"a reference and an ampersand", "x&#9731;y & z.html", "x-y-z.html"},
        {"a line break", "one\r\ntwo.html", "one-two.html"},
        {"too long", std::string(150, 'a') + "-" + std::string(60, 'b') + ".html", std::string(100, 'a') + ".html"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(cleanSeoId(r.id, "html"), r.expected);
    }
    // A stored name wins over the title; the title is used when the stored name is empty.
    EXPECT_EQ(postSeoName("", cp("Žluťoučký kůň"), "html"), "zlutoucky-kun.html");
    EXPECT_EQ(postSeoName("old.html", cp("Žluťoučký kůň"), "html"), "old.html");
}

// ---- Code pages ----------------------------------------------------------------------------

TEST(ToAscii, changesExactlyTheEightyLettersWithDiacritics) {
    const struct {
        char base;
        const char* letters;
    } groups[] = {
        {'A', "ĄÁÂĂÄ"}, {'a', "ąáâăä"}, {'C', "ĆÇČ"},  {'c', "ćçč"}, {'D', "ĎĐ"},  {'d', "ďđ"},  {'E', "ÉĘËĚ"},
        {'e', "éęëě"},  {'I', "ÍÎ"},    {'i', "íî"},   {'L', "ŁĽĹ"}, {'l', "łľĺ"}, {'N', "ŃŇ"},  {'n', "ńň"},
        {'O', "ÓÔŐÖ"},  {'o', "óôőö"},  {'R', "ŔŘ"},   {'r', "ŕř"},  {'S', "ŠŚŞ"}, {'s', "šśş"}, {'T', "ŤŢ"},
        {'t', "ťţ"},    {'U', "ŮÚŰÜ"},  {'u', "ůúűü"}, {'Y', "Ý"},   {'y', "ý"},   {'Z', "ŽŹŻ"}, {'z', "žźż"},
    };
    // The expectation starts as the identity, and the listed letters are then overwritten with
    // their base letter. Every other byte must therefore come out of toAscii unchanged.
    std::string expected = allBytes();
    int mapped = 0;
    for (const auto& g : groups) {
        for (const char c : cp(g.letters)) {
            // The cast is needed because char may be signed, and a letter above 0x7F would then
            // give a negative index.
            auto& slot = expected[static_cast<unsigned char>(c)];
            // A slot that no longer holds its own byte was already overwritten by an earlier
            // group.
            ASSERT_EQ(slot, c) << "letter listed twice";
            slot = g.base;
            ++mapped;
        }
    }
    // The total also guards the table itself: a letter left out, or one that cp turned into
    // several bytes, would change it.
    ASSERT_EQ(mapped, 80);

    const std::string out = codepage::toAscii(allBytes());
    ASSERT_EQ(out.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(out[b], expected[b]) << "byte " << b;
    }
}

TEST(ToIso88592, recodesWhatIsoHasAndHashesTheRest) {
    // H marks a byte without a counterpart, which must come out as a hash sign.
    constexpr char H = '#';
    // The upper half of Windows-1250 in ISO-8859-2, from a standard codec.
    constexpr std::array<unsigned char, 128> kHigh = {
        H,    H,    H,    H,    H,    H,    H,    H,     // 80
        H,    H,    0xA9, H,    0xA6, 0xAB, 0xAE, 0xAC,  // 88
        H,    H,    H,    H,    H,    H,    H,    H,     // 90
        H,    H,    0xB9, H,    0xB6, 0xBB, 0xBE, 0xBC,  // 98
        0xA0, 0xB7, 0xA2, 0xA3, 0xA4, 0xA1, H,    0xA7,  // A0
        0xA8, H,    0xAA, H,    H,    0xAD, H,    0xAF,  // A8
        0xB0, H,    0xB2, 0xB3, 0xB4, H,    H,    H,     // B0
        0xB8, 0xB1, 0xBA, H,    0xA5, 0xBD, 0xB5, 0xBF,  // B8
        0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,  // C0
        0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,  // C8
        0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7,  // D0
        0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // D8
        0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,  // E0
        0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // E8
        0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,  // F0
        0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,  // F8
    };
    // What has no ISO-8859-2 byte: DEL, the five unassigned bytes and these characters.
    std::set<unsigned char> hashed = {0x7F, 0x81, 0x83, 0x88, 0x90, 0x98};
    for (const char c : cp("€‚„…†‡‰‹‘’“”•–—™›¦©«¬®±µ¶·»")) hashed.insert(static_cast<unsigned char>(c));
    // Six bytes are listed directly and 27 come from the string, so 33 confirms that no character
    // is missing or repeated.
    ASSERT_EQ(hashed.size(), 33u);

    const std::string out = codepage::toIso88592(allBytes());
    ASSERT_EQ(out.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const unsigned char got = static_cast<unsigned char>(out[b]);
        // The set is asked first because DEL lies below 0x80 yet is replaced, so it must not reach
        // the identity check.
        if (hashed.count(static_cast<unsigned char>(b))) {
            EXPECT_EQ(got, '#');
        } else if (b < 0x80) {
            EXPECT_EQ(got, b);
        } else {
            // The table starts at 0x80: byte 0x8A, the letter Š, reads entry 10 and must become
            // 0xA9.
            EXPECT_EQ(got, kHigh[b - 0x80]);
            // This catches a disagreement between the two lists: an H in the table for a byte
            // absent from the set would pass the line above.
            EXPECT_NE(got, '#');
        }
    }
    EXPECT_EQ(codepage::toIso88592(cp("Příliš žluťoučký kůň")), "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2");
}

TEST(ToUtf8, everyByteRoundTripsAndUnassignedBytesAreC1Controls) {
    const std::string bytes = allBytes();
    EXPECT_EQ(codepage::fromUtf8(codepage::toUtf8(bytes)), bytes);
    // Single bytes are converted again on their own, so that a failure names the byte and no
    // neighbour can influence the result.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(codepage::fromUtf8(codepage::toUtf8(one)), one) << "byte " << b;
    }
    for (const unsigned char b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
        // In UTF-8 the code points U+0080 to U+00BF are written as 0xC2 followed by the code
        // point's own value, so byte 0x81 becomes C2 81.
        const std::string c1 = {'\xC2', static_cast<char>(b)};
        EXPECT_EQ(codepage::toUtf8(std::string(1, static_cast<char>(b))), c1) << "byte " << int(b);
    }
    EXPECT_EQ(codepage::toUtf8(cp("é€ž")), "\xC3\xA9\xE2\x82\xAC\xC5\xBE");
    EXPECT_EQ(codepage::toUtf8("plain"), "plain");
}

// Fields and the editor show the characters the window once turned into references; the way
// back must write the file's bytes exactly as they were.
TEST(ToUtf8ShowingReferences, showsOnlyTheWrittenFormOfMissingCharacters) {
    struct Row {
        const char* name;
        std::string cp1250;
        std::string utf8;
    };
    // A reference is shown as a character only if writing that character back gives the same
    // digits. &#233; must stay text, since é exists in Windows-1250 and would return as the single
    // byte 0xE9; &#09731; must stay because its leading zero would be lost. Surrogates, controls,
    // noncharacters and the paragraph separator stay text as well.
    const Row rows[] = {
        {"snowman", "a&#9731;b", "a\u2603b"},
        {"two in a row, astral", "&#9731;&#128512;", "\u2603\U0001F600"},
        {"Czech letters around", cp("č&#9731;ř"), "\u010D\u2603\u0159"},
        {"a character Windows-1250 has", "&#233;", "&#233;"},
        {"hexadecimal", "&#x2603;", "&#x2603;"},
        {"leading zero", "&#09731;", "&#09731;"},
        {"no semicolon", "&#9731 x", "&#9731 x"},
        {"at the very end", "x&#9731", "x&#9731"},
        {"past the last code point", "&#1114112;", "&#1114112;"},
        {"eight digits", "&#10009731;", "&#10009731;"},
        {"surrogate", "&#55357;", "&#55357;"},
        {"C1 control", "&#128;", "&#128;"},
        {"paragraph separator", "&#8233;", "&#8233;"},
        {"noncharacter", "&#65535;", "&#65535;"},
        {"an escaped reference", "&amp;#9731;", "&amp;#9731;"},
        {"a reference after a lone ampersand", "&&#9731;", "&\u2603"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(codepage::toUtf8ShowingReferences(r.cp1250), r.utf8);
        // The way back needs NumericEntity, which writes a character outside the code page as a
        // decimal reference.
        EXPECT_EQ(codepage::fromUtf8(codepage::toUtf8ShowingReferences(r.cp1250), codepage::Unmappable::NumericEntity),
                  r.cp1250);
    }
}

TEST(ToUtf8ShowingReferences, randomTextsComeBackByteForByte) {
    std::mt19937 rng(7);
    // The pieces are fragments of references, so joining them at random produces complete, broken
    // and adjoining ones. Raw high bytes, an unassigned byte and a line break are mixed in.
    const std::vector<std::string> pieces = {"&#",     "9731", ";",    "0", "233",  "&",    "#",    "x",
                                             "128512", "\xE8", "\x81", "a", "\r\n", "8232", "65279"};
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
        const std::string back =
            codepage::fromUtf8(codepage::toUtf8ShowingReferences(text), codepage::Unmappable::NumericEntity);
        ASSERT_EQ(back, text);
    }
}

TEST(ConvertOutput, dispatchesOnTheCharsetIndex) {
    const std::string text = cp("čaj – „ok“");
    struct Row {
        int index;
        std::string expected;
        std::string_view name;
    };
    // Indexes outside the known ones, here 3 and -1, fall back to Windows-1250 and leave the text
    // unchanged.
    const Row rows[] = {
        {0, text, "windows-1250"},
        {1, codepage::toIso88592(text), "iso-8859-2"},
        {2, codepage::toUtf8(text), "UTF-8"},
        {3, text, "windows-1250"},
        {-1, text, "windows-1250"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(convertOutput(text, r.index), r.expected);
        // The in-place form gets a fresh copy, because text is the input of every row.
        std::string inPlace = text;
        convertOutputInPlace(inPlace, r.index);
        EXPECT_EQ(inPlace, r.expected);
        EXPECT_EQ(charsetName(r.index), r.name);
    }
}

// The ASCII step of the text export used the Windows-1250 table on converted text: with
// ISO-8859-2 "žš" became "la", with UTF-8 multi-byte characters were broken.
TEST(ToAsciiIn, dropsDiacriticsInTheTextsOwnCharacterSet) {
    const std::string letters = cp("Příliš žluťoučký kůň ŁĄŚŹ");
    const std::string plain = "Prilis zlutoucky kun LASZ";
    // The text is converted first and stripped afterwards, so toAsciiIn has to recognise the
    // letters by the bytes of that character set.
    for (const int charset : {kCharsetWindows1250, kCharsetIso88592, kCharsetUtf8}) {
        SCOPED_TRACE(charset);
        EXPECT_EQ(toAsciiIn(convertOutput(letters, charset), charset), plain);
        // What is no letter stays, in that character set.
        const std::string other = convertOutput(cp("– € ß ×"), charset);
        // In ISO-8859-2 the dash and the euro sign have already become hash signs here, and those
        // must stay too.
        EXPECT_EQ(toAsciiIn(other, charset), other);
    }
    // In ISO-8859-2 these bytes are ž and š; Windows-1250 reads the same two as ľ and ą.
    EXPECT_EQ(toAsciiIn("\xBE\xB9", kCharsetIso88592), "zs");
    EXPECT_EQ(toAsciiIn("\xE2\x98\x83 \xC5\xBE \xC5", kCharsetUtf8),
              "\xE2\x98\x83 z \xC5");  // a snowman, ž, a cut-off sequence
}

// ---- Escaping ------------------------------------------------------------------------------

TEST(XmlEscape, escapesMarkupAndDropsWhatXmlCannotCarry) {
    struct Row {
        const char* name;
        std::string in;
        std::string escaped;  // xmlEscape
        std::string text;     // xmlText
    };
    // The two functions differ only for numeric references: xmlEscape escapes each ampersand,
    // while xmlText keeps a complete reference to a character that XML allows. The control
    // character row passes its length of 11 because it contains a NUL, and its literal is split so
    // that the c is not read as part of the hex escape.
    const Row rows[] = {
        {"markup", "a & b < c > \"d\"", "a &amp; b &lt; c &gt; &quot;d&quot;", "a &amp; b &lt; c &gt; &quot;d&quot;"},
        {"a character outside the code page", "snow &#9731; &#x263A;", "snow &amp;#9731; &amp;#x263A;",
         "snow &#9731; &#x263A;"},
        {"named HTML entities are text", "&nbsp;&amp;", "&amp;nbsp;&amp;amp;", "&amp;nbsp;&amp;amp;"},
        {"references XML forbids", "&#1;&#xFFFE;&#55296;&#1114112;", "&amp;#1;&amp;#xFFFE;&amp;#55296;&amp;#1114112;",
         "&amp;#1;&amp;#xFFFE;&amp;#55296;&amp;#1114112;"},
        {"control characters",
         std::string("a\0b\x01"
                     "c\td\r\ne\x1F",
                     11),
         "abc\td\r\ne", "abc\td\r\ne"},
        {"unassigned bytes", "x\x81\x83\x88\x90\x98y" + cp("ž"), "xy" + cp("ž"), "xy" + cp("ž")},
        {"unfinished reference", "&#9731 and &", "&amp;#9731 and &amp;", "&amp;#9731 and &amp;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(xmlEscape(r.in), r.escaped);
        EXPECT_EQ(xmlText(r.in), r.text);
    }
    // The literal has six characters, so length 7 takes in the terminating NUL, which must be
    // dropped like the other two forbidden bytes.
    EXPECT_EQ(withoutXmlForbidden(std::string("a\x02<b>\x90", 7)), "a<b>");
}

TEST(UrlEscape, keeps33To128ExceptSevenCharacters) {
    struct Row {
        const char* name;
        std::string in;
        std::string expected;
    };
    // The percent sign is itself escaped, so text that already holds escapes is escaped a second
    // time: %20 becomes %2520. Query characters such as & and = pass through, which allows whole
    // addresses as input.
    const Row rows[] = {
        {"space", "a b", "a%20b"},
        {"e acute", cp("é"), "%E9"},
        {"query characters kept", "a&b?c=d/e+f", "a&b?c=d/e+f"},
        {"byte 128 kept", "\x80", "\x80"},
        {"byte 127 kept", "\x7F", "\x7F"},
        {"first kept byte", "!", "!"},
        {"seven escaped", "#%*<>[]", "%23%25%2A%3C%3E%5B%5D"},
        {"bytes from 129", "\x81\xFF", "%81%FF"},
        {"control bytes", std::string("\0\t\x1F", 3), "%00%09%1F"},
        {"empty", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(urlEscape(r.in), r.expected);
    }
}

// The three replacements as written.
std::string ampersandsStepByStep(std::string_view text) {
    // The mark %_% shields existing &amp; from the second step, which would otherwise make
    // &amp;amp; of it. A mark already in the text cannot be told apart and also ends as &amp;.
    std::string s = replaceAll(text, "&amp;", "%_%");
    s = replaceAll(s, "&", "&amp;");
    return replaceAll(s, "%_%", "&amp;");
}

TEST(EscapeAmpersands, examples) {
    struct Row {
        const char* name;
        const char* in;
        const char* expected;
    };
    // In the row with the formed mark, %_&amp; becomes %_%_% after the first step. The last step
    // replaces from the left, takes the first three characters and leaves _%, which gives &amp;_%.
    const Row rows[] = {
        {"bare and escaped", "Tom & Jerry &amp; co", "Tom &amp; Jerry &amp; co"},
        {"entity of another name", "&lt;", "&amp;lt;"},
        {"literal mark", "50%_%", "50&amp;"},
        {"mark formed across an escaped ampersand", "%_&amp;", "&amp;_%"},
        {"no ampersand", "100% sure", "100% sure"},
        {"empty", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(escapeAmpersands(r.in), r.expected);
    }
}

TEST(EscapeAmpersands, equalsTheThreeReplacementsOnRandomText) {
    std::mt19937 rng(1250);
    // The alphabet is little more than the letters of &amp; and the mark, so that whole, partial
    // and overlapping forms turn up in strings of at most 16 characters.
    const std::string_view alphabet = "&amp;%_x";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 16);
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        for (int n = length(rng); n > 0; --n) s.push_back(alphabet[pick(rng)]);
        ASSERT_EQ(escapeAmpersands(s), ampersandsStepByStep(s)) << '[' << s << ']';
    }
}

// ---- Numbers and words ---------------------------------------------------------------------

TEST(TwoDigits, padsOnlyOneCharacterTexts) {
    // The text form looks at the length and not at the content, so x is padded as well. Longer
    // texts are not cut and an empty one stays empty.
    EXPECT_EQ(twoDigits("5"), "05");
    EXPECT_EQ(twoDigits("x"), "0x");
    EXPECT_EQ(twoDigits("12"), "12");
    EXPECT_EQ(twoDigits("123"), "123");
    EXPECT_EQ(twoDigits(""), "");
    EXPECT_EQ(twoDigits(0), "00");
    EXPECT_EQ(twoDigits(9), "09");
    EXPECT_EQ(twoDigits(2004), "2004");
}

TEST(Words, separatorRunsCountOnce) {
    struct Row {
        const char* name;
        const char* text;
        const char* separators;
        std::size_t count;
        std::vector<std::string> words;
    };
    // Words are the stretches between separators, so leading, trailing and repeated separators add
    // none. Each character of the separator text counts on its own, and with an empty set the
    // whole text is one word. Blanks are kept unless they are separators.
    const Row rows[] = {
        {"double separator", "a,,b", ",", 2, {"a", "b"}},
        {"lone separator", ",", ",", 0, {}},
        {"empty text", "", ",", 0, {}},
        {"leading and trailing", ",,a,", ",", 1, {"a"}},
        {"several separators", "one two;three", " ;", 3, {"one", "two", "three"}},
        {"no separator in text", "word", ",", 1, {"word"}},
        {"empty separator set", "a,b", "", 1, {"a,b"}},
        {"empty find part of a replace entry", "^text", "^", 1, {"text"}},
        {"space after caret kept", "Make^ Canon", "^", 2, {"Make", " Canon"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(wordCountOf(r.text, r.separators), r.count);
        for (std::size_t i = 0; i < r.words.size(); ++i) {
            // Word numbers start at 1, hence i + 1. Number 0 and numbers past the last word give
            // an empty text, as the checks after the loop require.
            EXPECT_EQ(nthWord(i + 1, r.text, r.separators), r.words[i]);
        }
        EXPECT_EQ(nthWord(r.count + 1, r.text, r.separators), "");
        EXPECT_EQ(nthWord(0, r.text, r.separators), "");
    }
}

TEST(Words, noLimitOnTheNumberOfWords) {
    std::string text;
    // The text ends with a comma, which must not count as a 301st word.
    for (int i = 1; i <= 300; ++i) text += std::to_string(i) + ",";
    EXPECT_EQ(wordCountOf(text, ","), 300u);
    EXPECT_EQ(nthWord(300, text, ","), "300");
}

// ---- Paths ---------------------------------------------------------------------------------

TEST(RelativeUrlPath, fromFolderToFolder) {
    struct Row {
        const char* name;
        const char* base;
        const char* target;
        const char* expected;
    };
    // The shared leading folders are dropped, each remaining base folder becomes ../ and the rest
    // of the target follows: from /a/b/c/ to /a/x/y/ that is two steps up, then x/y/. Without a
    // shared drive the target is returned whole with forward slashes. In the row with repeated dot
    // folders one dot survives the single pass and counts as a folder, hence two steps up.
    const Row rows[] = {
        {"sibling", "C:\\blog\\archiv\\", "C:\\blog\\img\\", "../img/"},
        {"child", "C:\\blog\\", "C:\\blog\\img\\", "img/"},
        {"same folder", "C:\\blog\\img\\", "C:\\blog\\img\\", ""},
        {"other drive", "C:\\blog\\", "D:\\pics\\img\\", "D:/pics/img/"},
        {"drive letters ignore case", "c:\\blog\\", "C:\\blog\\img\\", "img/"},
        {"folder names ignore case", "/home/u/Blog/", "/home/u/blog/img/", "img/"},
        {"slashes", "/home/u/blog/archiv/", "/home/u/blog/img/", "../img/"},
        {"mixed separators", "/home/u/blog/archiv\\old/", "/home/u/blog/img/", "../../img/"},
        {"two levels up and down", "/a/b/c/", "/a/x/y/", "../../x/y/"},
        {"base without separator loses its last part", "/home/u/blog/index.html", "/home/u/blog/img/", "img/"},
        {"dot folder in both", "/blog/./archiv/", "/blog/img/", "../img/"},
        {"one pass only over repeated dot folders", "/blog/././a/", "/blog/b/", "../../b/"},
        {"target file name kept", "/blog/archiv/", "/blog/img/pic.jpg", "../img/pic.jpg"},
        {"empty base", "", "img/", "img/"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(relativeUrlPath(r.base, r.target), r.expected);
    }
}

// ---- Plain text ----------------------------------------------------------------------------

TEST(PlainTextExcerpt, dropsTagsAndNamesImages) {
    struct Row {
        const char* name;
        const char* html;
        const char* expected;
    };
    // Each image leaves the mark _img: in the text, and the first alt text found after an image
    // turns every mark into IMG: with that text in quotes. This is why both images in one row are
    // called A. Without such an alt text the mark stays, and an alt before the image does not
    // count.
    const Row rows[] = {
        {"image with alt text", "<p>Hello <img src=\"<!-- %IMG% -->sunset.jpg\" alt=\"Sunset\" /> world</p>",
         "Hello IMG: \"Sunset\" world"},
        {"plain text unchanged", "Just words & more", "Just words & more"},
        {"empty", "", ""},
        {"only tags", "<p><br /></p>", ""},
        {"unclosed leading tag", "<p class=\"x", ""},
        {"paragraphs", "<p>One</p>\r\n<p>Two</p>", "One\r\nTwo"},
        {"text after a second > in one tag is dropped", "a<b>c>d", "ac"},
        {"empty tag", "a<>b", "a"},
        {"image without alt keeps the mark", "Hi <img src=\"<!-- %IMG% -->a.jpg\"> there", "Hi _img:  there"},
        {"every image gets the first alt text",
         "<img src=\"<!-- %IMG% -->a.jpg\" alt=\"A\">x<img src=\"<!-- %IMG% -->b.jpg\" alt=\"B\">",
         "IMG: \"A\"xIMG: \"A\""},
        {"link to an image keeps its text", "<a href=\"<!-- %IMG% -->big.jpg\">link</a>", "link"},
        {"alt before the image is not used", "<i alt=\"no\">a</i><img src=\"<!-- %IMG% -->a.jpg\">", "a_img: "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(plainTextExcerpt(r.html), r.expected);
    }
}

// ---- Time stamps ---------------------------------------------------------------------------

TEST(TimeStamps, convertBothWaysExactly) {
    struct Row {
        const char* name;
        std::uint32_t stamp;
        DateTime dt;
    };
    // The post example is 12145 days of 86400 seconds plus 60, which gives 3 April 2003, 00:01:00.
    const Row rows[] = {
        {"epoch", 0, {1970, 1, 1, 0, 0, 0}},
        {"post example", 1049328060, {2003, 4, 3, 0, 1, 0}},
        {"leap day", 1078056000, {2004, 2, 29, 12, 0, 0}},
        {"last 32-bit second", 4294967295u, {2106, 2, 7, 6, 28, 15}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(dateTimeFromUnix(r.stamp), r.dt);
        EXPECT_EQ(unixFromDateTime(r.dt), static_cast<std::int64_t>(r.stamp));
    }
    // One second past the 32-bit range must give 4294967296 and not wrap to 0, so the result has
    // to be wider than the stamp type.
    EXPECT_EQ(unixFromDateTime({2106, 2, 7, 6, 28, 16}), 4294967296LL);
}

}  // namespace
}  // namespace pm
