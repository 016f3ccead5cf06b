/*
 * Picks out of a piece of HTML source the words that a spelling dictionary can judge, and tracks
 * where in the markup the scan stands. findWords() runs one Scanner over the piece: run() chooses
 * a step by the mode in the caller's MarkupState, and the step moves i_ forward or changes that
 * mode. In plain text, text() hands possible words to word(), which reads them through unitAt()
 * and drops the unsuitable ones. The state outlives the call, so pieces must come in order with
 * the same state, cut where no word, reference or end marker is split, such as at line ends.
 */
#include "posts/textwords.h"

#include "base/codepage.h"

#include <algorithm>
#include <array>

namespace pm {

namespace {

using Mode = MarkupState::Mode;
using Opens = MarkupState::Opens;

// Letters of the scripts that spelling dictionaries cover: Latin with its extensions, Greek,
// Cyrillic, Armenian, Hebrew, Arabic. Anything else ends a word.
bool isLetter(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    struct Range {
        char32_t from, to;
    };
    // Both bounds are inclusive. The gaps matter: U+00D7 and U+00F7 are the multiplication and
    // division signs, and U+0483 to U+0489 are left to isMark().
    static constexpr std::array<Range, 22> ranges{
        {{0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02AF},
         {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386}, {0x0388, 0x03FF}, {0x0400, 0x0481},
         {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x1E00, 0x1FFF},
         {0x2C60, 0x2C7F}, {0xA720, 0xA7FF}, {0xFB00, 0xFB06}, {0xFF21, 0xFF5A}}};
    return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.from && c <= r.to; });
}

// Combining accents: they belong to the letter before them.
bool isMark(char32_t c) noexcept { return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489); }

// Capital letters of Latin-1, Latin Extended-A, Greek and Cyrillic: enough to tell an
// abbreviation from a word. A letter of a script without case counts as small.
bool isCapital(char32_t c) noexcept {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    if (c >= 0x00C0 && c <= 0x00DE) return c != 0x00D7;
    // Capital and small letters alternate in Latin Extended-A, but the parity of the capitals
    // changes along the way, hence the separate ranges. U+0158 is even and a capital; U+0159 is
    // its small letter.
    if (c >= 0x0100 && c <= 0x0137) return c % 2 == 0;
    if (c >= 0x0139 && c <= 0x0148) return c % 2 == 1;
    if (c >= 0x014A && c <= 0x0177) return c % 2 == 0;
    if (c == 0x0178) return true;
    if (c >= 0x0179 && c <= 0x017E) return c % 2 == 1;
    if (c >= 0x0391 && c <= 0x03AB) return true;
    if (c >= 0x0400 && c <= 0x042F) return true;
    return false;
}

bool isBlank(char16_t c) noexcept {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == 0x00A0 || c == 0x2028;
}

bool isAsciiLetter(char16_t c) noexcept { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

char16_t lowerAscii16(char16_t c) noexcept { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Only the text is lowered, so what must be given in lower case. The caller keeps at within the
// text: beyond its end the unsigned subtraction would wrap to a huge number and pass the length
// test.
bool startsWithIgnoringCase(std::u16string_view text, std::size_t at, std::u16string_view what) noexcept {
    if (text.size() - at < what.size()) return false;
    for (std::size_t k = 0; k < what.size(); ++k) {
        if (lowerAscii16(text[at + k]) != what[k]) return false;
    }
    return true;
}

std::size_t findIgnoringCase(std::u16string_view text, std::size_t from, std::u16string_view what) noexcept {
    // Written as a sum, the bound ends the loop at once when the text is shorter than what; a
    // subtraction would wrap.
    for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
        if (startsWithIgnoringCase(text, i, what)) return i;
    }
    return std::u16string_view::npos;
}

// One character of the text, or one character reference, as the word scan sees it.
struct Unit {
    // Invisible may stand inside a word but leaves no trace in the result, Opaque makes the whole
    // word unusable, and Other ends it.
    enum class Kind { Letter, Mark, Digit, Apostrophe, Hyphen, Invisible, Opaque, Other };
    Kind kind = Kind::Other;
    char32_t cp = 0;
    // Counted in source code units, so that adding it to a position steps over a whole reference:
    // 6 for "&#345;", 1 for a plain letter.
    std::size_t length = 1;
};

Unit::Kind kindOf(char32_t c) noexcept {
    using K = Unit::Kind;
    if (c >= '0' && c <= '9') return K::Digit;
    if (isLetter(c)) return K::Letter;
    if (isMark(c)) return K::Mark;
    if (c == u'\'' || c == 0x2019 || c == 0x02BC) return K::Apostrophe;
    if (c == u'-' || c == 0x2010 || c == 0x2011) return K::Hyphen;
    if (c == 0x00AD || c == 0x200D) return K::Invisible;  // soft hyphen, zero-width joiner
    return K::Other;
}

// Named entities that stand between words (spaces, dashes, quotation marks, signs) and those that
// belong inside one. Any other name is a character the scan cannot judge.
Unit::Kind namedEntityKind(std::u16string_view name) noexcept {
    using K = Unit::Kind;
    static constexpr std::array<std::u16string_view, 44> between{
        u"nbsp",   u"ensp",   u"emsp",   u"thinsp", u"zwnj",  u"amp",    u"lt",     u"gt",    u"quot",
        u"ndash",  u"mdash",  u"hellip", u"laquo",  u"raquo", u"lsaquo", u"rsaquo", u"bdquo", u"ldquo",
        u"rdquo",  u"lsquo",  u"sbquo",  u"copy",   u"reg",   u"trade",  u"deg",    u"times", u"divide",
        u"middot", u"bull",   u"euro",   u"cent",   u"pound", u"yen",    u"sect",   u"para",  u"plusmn",
        u"frac12", u"frac14", u"frac34", u"sup1",   u"sup2",  u"sup3",   u"dagger", u"iexcl"};
    if (name == u"shy") return K::Invisible;
    if (name == u"apos" || name == u"rsquo") return K::Apostrophe;
    // The comparison is case-sensitive, as entity names are.
    if (std::find(between.begin(), between.end(), name) != between.end()) return K::Other;
    return K::Opaque;
}

// Classifies what stands at i, which must lie inside the text. A "&" that begins no complete
// reference ending in ";" stays an Other of length 1, so the scan resumes with the character right
// after it.
Unit unitAt(std::u16string_view t, std::size_t i) noexcept {
    Unit u;
    const char16_t c = t[i];
    if (c == u'&') {
        std::size_t j = i + 1;
        if (j < t.size() && t[j] == u'#') {
            ++j;
            const bool hex = j < t.size() && (t[j] == u'x' || t[j] == u'X');
            if (hex) ++j;
            char32_t value = 0;
            const std::size_t digits = j;
            // Eight digits at most keep value within 32 bits, even for ffffffff. After a longer
            // run no ";" is found at j, and the "&" counts as a plain sign.
            while (j < t.size() && j - digits < 8) {
                const char16_t d = t[j];
                int v = -1;
                if (d >= u'0' && d <= u'9') v = d - u'0';
                if (hex && d >= u'a' && d <= u'f') v = d - u'a' + 10;
                if (hex && d >= u'A' && d <= u'F') v = d - u'A' + 10;
                if (v < 0) break;
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(v);
                ++j;
            }
            if (j > digits && j < t.size() && t[j] == u';') {
                // Zero, surrogates and values above U+10FFFF are no characters; such a reference
                // is still consumed whole, but it ends a word. For "&#345;" at position 0, digits
                // is 2, j stops at 5, value is 345 and length is 6.
                const bool valid = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
                u.cp = value;
                u.kind = valid ? kindOf(value) : Unit::Kind::Other;
                u.length = j + 1 - i;
            }
            return u;
        }
        const std::size_t name = j;
        // A name starts with a letter and may go on with digits, as in "frac12". The limit of 32
        // keeps a stray "&" from causing a long search.
        while (j < t.size() && j - name < 32 && (isAsciiLetter(t[j]) || (j > name && t[j] >= u'0' && t[j] <= u'9'))) {
            ++j;
        }
        if (j > name && j < t.size() && t[j] == u';') {
            u.kind = namedEntityKind(t.substr(name, j - name));
            u.cp = u.kind == Unit::Kind::Apostrophe ? char32_t{'\''} : 0;
            u.length = j + 1 - i;
        }
        return u;
    }
    char32_t cp = c;
    // A surrogate pair is one character of two code units: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. A surrogate without its partner keeps its own value and ends a word as
    // Other.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (t[i + 1] - 0xDC00);
        u.length = 2;
    }
    u.cp = cp;
    u.kind = kindOf(cp);
    return u;
}

// Digits and opaque entities begin a word although word() will drop it, because word() then
// consumes the whole run. Without this, "3rd" would leave "rd" behind to be reported as a word.
bool beginsWord(Unit::Kind k) noexcept {
    return k == Unit::Kind::Letter || k == Unit::Kind::Digit || k == Unit::Kind::Opaque;
}

// A web or e-mail address: the blank-delimited run holds "://" or "@", or begins with "www.".
bool isAddress(std::u16string_view chunk) noexcept {
    return chunk.find(u"://") != std::u16string_view::npos || chunk.find(u'@') != std::u16string_view::npos ||
           startsWithIgnoringCase(chunk, 0, u"www.");
}

// Makes one pass over one piece of text and is good for a single run(), which moves the words out
// at the end. It holds a view of the text and a reference to the state, so both must outlive it.
class Scanner {
public:
    Scanner(std::u16string_view text, MarkupState& state) : t_(text), s_(state) {}

    std::vector<TextWord> run() {
        while (i_ < t_.size()) {
            switch (s_.mode) {
                case Mode::Text:
                    text();
                    break;
                case Mode::Tag:
                    tag();
                    break;
                case Mode::Comment:
                    skipTo(u"-->", Mode::Text);
                    break;
                case Mode::Server: {
                    const std::size_t a = t_.find(u"?>", i_);
                    const std::size_t b = t_.find(u"%>", i_);
                    // npos is the largest value of its type, so min() gives the nearer marker, and
                    // npos just when neither is found. The mode does not record which sign opened
                    // the block, so either marker closes it.
                    const std::size_t end = std::min(a, b);
                    i_ = end == std::u16string_view::npos ? t_.size() : end + 2;
                    if (end != std::u16string_view::npos) s_.mode = Mode::Text;
                    break;
                }
                case Mode::Script:
                    rawContent(u"</script");
                    break;
                case Mode::Style:
                    rawContent(u"</style");
                    break;
            }
        }
        return std::move(words_);
    }

private:
    // When the end marker is not in this piece the mode stays as it is, and the next piece goes on
    // searching.
    void skipTo(std::u16string_view end, Mode next) {
        const std::size_t k = t_.find(end, i_);
        if (k == std::u16string_view::npos) {
            i_ = t_.size();
            return;
        }
        i_ = k + end.size();
        s_.mode = next;
    }

    // Up to the end tag, which is then read as a tag.
    void rawContent(std::u16string_view endTag) {
        const std::size_t k = findIgnoringCase(t_, i_, endTag);
        if (k == std::u16string_view::npos) {
            i_ = t_.size();
            return;
        }
        i_ = k + endTag.size();
        s_.mode = Mode::Tag;
        // With anything but Nothing here, the ">" of the end tag would make tag() enter raw
        // content again.
        s_.opens = Opens::Nothing;
        s_.quote = 0;
        s_.valueNext = false;
    }

    // A quoted value is skipped as a whole, so a ">" inside it does not end the tag. In
    // title="a>b" the "=" sets valueNext, the first mark sets quote, and the search jumps past the
    // second. A value still open at the end of the piece leaves quote set for the next one.
    void tag() {
        while (i_ < t_.size()) {
            if (s_.quote != 0) {
                const std::size_t k = t_.find(s_.quote, i_);
                i_ = k == std::u16string_view::npos ? t_.size() : k + 1;
                if (k != std::u16string_view::npos) s_.quote = 0;
                continue;
            }
            const char16_t c = t_[i_++];
            if (c == u'>') {
                s_.mode = s_.opens == Opens::Script  ? Mode::Script
                          : s_.opens == Opens::Style ? Mode::Style
                                                     : Mode::Text;
                s_.opens = Opens::Nothing;
                s_.valueNext = false;
                return;
            }
            // A quotation mark counts only after "=", with blanks allowed between. Otherwise a
            // stray apostrophe in a tag would swallow everything up to the next one.
            if ((c == u'"' || c == u'\'') && s_.valueNext) {
                s_.quote = c;
                s_.valueNext = false;
            } else if (c == u'/' && i_ < t_.size() && t_[i_] == u'>') {
                s_.opens = Opens::Nothing;  // "<script ... />" has no content
            } else if (c == u'=') {
                s_.valueNext = true;
            } else if (!isBlank(c)) {
                s_.valueNext = false;
            }
        }
    }

    // A "<" that starts markup: a comment, a server-side block, or a tag whose name is read here.
    bool markup() {
        const std::size_t j = i_ + 1;
        if (j >= t_.size()) return false;
        const char16_t next = t_[j];
        // This test must come before the general one for "!" below, or a comment would be read as
        // a tag and end at its first ">".
        if (next == u'!' && t_.substr(i_, 4) == u"<!--") {
            i_ += 4;
            s_.mode = Mode::Comment;
            return true;
        }
        if (next == u'?' || next == u'%') {
            i_ += 2;
            s_.mode = Mode::Server;
            return true;
        }
        // The "<" in "a < b" or "1<2" fails here and stays text.
        if (!isAsciiLetter(next) && next != u'/' && next != u'!') return false;
        std::size_t k = j;
        const bool closing = next == u'/';
        if (closing || next == u'!') ++k;
        const std::size_t name = k;
        while (k < t_.size() && (isAsciiLetter(t_[k]) || (k > name && t_[k] >= u'0' && t_[k] <= u'9'))) ++k;
        const std::u16string_view tagName = t_.substr(name, k - name);
        s_.opens = Opens::Nothing;
        // The size test turns the prefix match into an exact one: "scripts" has seven letters and
        // opens nothing.
        if (!closing && tagName.size() == 6 && startsWithIgnoringCase(tagName, 0, u"script")) s_.opens = Opens::Script;
        if (!closing && tagName.size() == 5 && startsWithIgnoringCase(tagName, 0, u"style")) s_.opens = Opens::Style;
        s_.mode = Mode::Tag;
        s_.quote = 0;
        s_.valueNext = false;
        i_ = k;
        return true;
    }

    void text() {
        chunkStart_ = i_;  // markup ends an address as a blank does
        while (i_ < t_.size() && s_.mode == Mode::Text) {
            const char16_t c = t_[i_];
            if (c == u'<') {
                if (markup()) return;
                // A "<" that opens no markup is text, but an address does not run across it.
                ++i_;
                chunkStart_ = i_;
                continue;
            }
            if (isBlank(c)) {
                ++i_;
                chunkStart_ = i_;
                continue;
            }
            const Unit u = unitAt(t_, i_);
            if (!beginsWord(u.kind)) {
                i_ += u.length;
                continue;
            }
            // The address test runs once for each run between blanks; a later word of the same
            // run, as in "and/or", reuses the answer. Jumping to chunkEnd_ always moves forward,
            // since the character at i_ is neither a blank nor "<".
            if (chunkStart_ != checkedChunk_) {
                checkedChunk_ = chunkStart_;
                std::size_t end = i_;
                while (end < t_.size() && !isBlank(t_[end]) && t_[end] != u'<') ++end;
                chunkEnd_ = end;
                chunkIsAddress_ = isAddress(t_.substr(chunkStart_, end - chunkStart_));
            }
            if (chunkIsAddress_) {
                i_ = chunkEnd_;
                continue;
            }
            word();
        }
    }

    // Expects i_ where beginsWord() holds, and moves past the word even when it is dropped. The
    // decoded text gathers in w while i_ counts source units: "p&#345;&#237;klad" puts 7 letters
    // in w and has a length of 1 + 6 + 6 + 4 = 17.
    void word() {
        const std::size_t start = i_;
        std::string w;
        int letters = 0;
        bool digit = false, opaque = false, small = false;
        while (i_ < t_.size()) {
            const Unit u = unitAt(t_, i_);
            using K = Unit::Kind;
            if (u.kind == K::Letter || u.kind == K::Mark || u.kind == K::Digit) {
                codepage::appendCodePoint(w, u.cp);
                if (u.kind == K::Letter) {
                    ++letters;
                    if (!isCapital(u.cp)) small = true;
                }
                digit = digit || u.kind == K::Digit;
                i_ += u.length;
                continue;
            }
            // Reading goes on so that the rest is dropped too: stopping in "caf&eacute;s" would
            // report "caf".
            if (u.kind == K::Opaque) {
                opaque = true;
                i_ += u.length;
                continue;
            }
            const bool joins = u.kind == K::Apostrophe || u.kind == K::Hyphen || u.kind == K::Invisible;
            // The test against the size also keeps unitAt() from reading beyond the end of the
            // text.
            if (!joins || i_ == start || i_ + u.length >= t_.size()) break;
            const Unit after = unitAt(t_, i_ + u.length);
            // A joiner needs a letter or an opaque entity after it. "covid-19" therefore gives
            // "covid", and "19" is read as a word of its own and dropped; a closing quotation mark
            // stays outside the word.
            if (after.kind != K::Letter && after.kind != K::Opaque) break;
            // The different forms of apostrophe and hyphen become the plain ASCII ones, so the
            // dictionary sees one spelling. A soft hyphen adds nothing: "foo&shy;bar" gives
            // "foobar" with a length of 11.
            if (u.kind == K::Apostrophe) w += '\'';
            if (u.kind == K::Hyphen) w += '-';
            i_ += u.length;
        }
        // One letter that is not a capital is enough to set small, so "PCs" is kept while "PC" is
        // dropped.
        if (digit || opaque || letters < 2 || !small) return;
        words_.push_back(TextWord{start, i_ - start, std::move(w)});
    }

    std::u16string_view t_;
    MarkupState& s_;
    std::size_t i_ = 0;
    std::size_t chunkStart_ = 0;
    // npos equals no real chunk start, so the first word always triggers the address test.
    std::size_t checkedChunk_ = std::u16string_view::npos;
    std::size_t chunkEnd_ = 0;
    bool chunkIsAddress_ = false;
    std::vector<TextWord> words_;
};

}  // namespace

int MarkupState::pack() const noexcept {
    const int q = quote == u'"' ? 1 : quote == u'\'' ? 2 : 0;
    // Bits 0 to 2 hold mode, 3 and 4 opens, 5 and 6 the quotation mark, 7 valueNext. Inside a
    // double-quoted attribute value of a script start tag this gives 1 + 8 + 32 = 41. The order of
    // the enumerators is thus part of the packed form, and a mode above 7 would spill into opens.
    return static_cast<int>(mode) | (static_cast<int>(opens) << 3) | (q << 5) | (valueNext ? 1 << 7 : 0);
}

MarkupState MarkupState::unpack(int packed) noexcept {
    MarkupState s;
    const int mode = packed & 7;
    // Field values that pack() does not produce fall back to defaults: for -1 the low three bits
    // are 7, beyond Style, so the mode becomes Text.
    s.mode = mode <= static_cast<int>(Mode::Style) ? static_cast<Mode>(mode) : Mode::Text;
    const int opens = (packed >> 3) & 3;
    s.opens = opens <= static_cast<int>(Opens::Style) ? static_cast<Opens>(opens) : Opens::Nothing;
    const int q = (packed >> 5) & 3;
    s.quote = q == 1 ? u'"' : q == 2 ? u'\'' : char16_t{0};
    s.valueNext = (packed >> 7) & 1;
    return s;
}

// Positions in the result count from the start of this piece, not from that of earlier ones.
std::vector<TextWord> findWords(std::u16string_view text, MarkupState& state) { return Scanner(text, state).run(); }

std::u16string utf16OfCp1250(std::string_view cp1250) {
    std::u16string out;
    out.reserve(cp1250.size());
    // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
    // signed. Every Windows-1250 character fits in one UTF-16 code unit.
    for (const char c : cp1250) out += static_cast<char16_t>(codepage::toUnicode(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace pm
