#include "base/texthelpers.h"

#include "base/codepage.h"
#include "base/text.h"

#include <array>
#include <cstdint>
#include <utility>

namespace pm {

namespace {

constexpr std::size_t npos = std::string_view::npos;

inline unsigned char ub(char c) noexcept { return static_cast<unsigned char>(c); }

// Membership test for a set of separator bytes.
class ByteSet {
public:
    explicit ByteSet(std::string_view bytes) noexcept {
        for (const char c : bytes) has_[ub(c)] = true;
    }
    bool operator()(char c) const noexcept { return has_[ub(c)]; }

private:
    std::array<bool, 256> has_{};
};

// Calls f(word) for each word in order until f returns false.
template <typename F>
void forEachWord(std::string_view text, const ByteSet& isSep, F&& f) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && isSep(text[i])) ++i;
        if (i == n) return;
        const std::size_t start = i;
        while (i < n && !isSep(text[i])) ++i;
        if (!f(text.substr(start, i - start))) return;
    }
}

constexpr std::array<bool, 256> makeUrlKeep() {
    std::array<bool, 256> keep{};
    for (int b = 33; b <= 128; ++b) keep[b] = true;
    for (const char c : std::string_view("#%*<>[]")) keep[static_cast<unsigned char>(c)] = false;
    return keep;
}
constexpr std::array<bool, 256> kUrlKeep = makeUrlKeep();

inline bool isPathSep(char c) noexcept { return c == '\\' || c == '/'; }

// The "X:" prefix of a path, or empty.
std::string_view driveOf(std::string_view path) noexcept {
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return path.substr(0, 2);
    }
    return {};
}

// The path after one pass replacing "/./" and then one pass replacing "\.\" with a separator; buf
// holds the text only when something was replaced.
std::string_view withoutDotFolders(std::string_view path, std::string& buf) {
    if (path.find("/./") == npos && path.find("\\.\\") == npos) return path;
    buf = replaceAll(path, "/./", "\\");
    replaceAllInPlace(buf, "\\.\\", "\\");
    return buf;
}

void appendWithSlashes(std::string& out, std::string_view path) {
    for (const char c : path) out.push_back(c == '\\' ? '/' : c);
}

// Hands out the folder names of a folder path that ends in a separator.
class FolderNames {
public:
    explicit FolderNames(std::string_view folderPath) noexcept : rest_(folderPath) {}
    bool next(std::string_view& name) noexcept {
        if (rest_.empty()) return false;
        std::size_t i = 0;
        while (!isPathSep(rest_[i])) ++i;
        name = rest_.substr(0, i);
        rest_.remove_prefix(i + 1);
        return true;
    }

private:
    std::string_view rest_;
};

// Splits a path into its folder part (up to and including the last separator) and the rest.
std::pair<std::string_view, std::string_view> splitFolder(std::string_view path) noexcept {
    std::size_t cut = path.size();
    while (cut > 0 && !isPathSep(path[cut - 1])) --cut;
    return {path.substr(0, cut), path.substr(cut)};
}

// Replaces the "%_%" mark with "&amp;" in a stream of bytes, matching left to right without
// overlap as a search-and-replace over the whole text would.
class MarkToAmpersand {
public:
    explicit MarkToAmpersand(std::string& out) noexcept : out_(out) {}
    void put(char c) {
        switch (state_) {
            case 0:
                if (c == '%') {
                    state_ = 1;
                } else {
                    out_.push_back(c);
                }
                return;
            case 1:  // "%" pending
                if (c == '_') {
                    state_ = 2;
                } else if (c == '%') {
                    out_.push_back('%');
                } else {
                    out_.push_back('%');
                    out_.push_back(c);
                    state_ = 0;
                }
                return;
            default:  // "%_" pending
                if (c == '%') {
                    out_.append("&amp;");
                } else {
                    out_.append("%_");
                    out_.push_back(c);
                }
                state_ = 0;
                return;
        }
    }
    void put(std::string_view s) {
        for (const char c : s) put(c);
    }
    void finish() {
        if (state_ == 1) out_.push_back('%');
        if (state_ == 2) out_.append("%_");
        state_ = 0;
    }

private:
    std::string& out_;
    int state_ = 0;
};

bool hasHighByte(std::string_view text) noexcept {
    for (const char c : text) {
        if (ub(c) >= 0x80) return true;
    }
    return false;
}

}  // namespace

namespace {

// The words of a name are cut to this many bytes, so that a post page ("1049328060-" + name +
// extension) stays well under the 255 bytes a file name can have, with room for the temporary
// name a write uses.
constexpr std::size_t kSeoWordsMax = 100;
// A stored identifier longer than this is remade: its page name would come too near the limit.
constexpr std::size_t kStoredSeoMax = 200;

inline bool isSeoByte(unsigned char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Apostrophes and quotation marks vanish inside a word ("Tom's" gives "toms").
bool isQuoteMark(unsigned char c) noexcept {
    switch (c) {
        case '\'':
        case '`':
        case 0x82:  // low single quote
        case 0x8B:  // single guillemets
        case 0x9B:
        case 0x91:  // single quotes
        case 0x92:
        case 0x94:  // right double quote
        case 0xAB:  // guillemets
        case 0xBB:
        case 0xB4:  // acute accent, typed as an apostrophe
            return true;
        default:
            return false;
    }
}

// The length of an HTML character reference ("&#9731;", "&#x263A;", "&amp;") at the start of
// text, or 0. Characters that Windows-1250 cannot hold are stored that way.
std::size_t characterReferenceAt(std::string_view text) noexcept {
    if (text.size() < 3 || text[0] != '&') return 0;
    std::size_t i = 1;
    if (text[1] == '#') {
        i = 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < text.size() && (hex ? hexDigitValue(text[i]) >= 0 : (text[i] >= '0' && text[i] <= '9'))) ++i;
        if (i == digits) return 0;
    } else {
        while (i < text.size() && isAsciiAlnum(text[i])) ++i;
        if (i == 1) return 0;
    }
    return i < text.size() && text[i] == ';' ? i + 1 : 0;
}

// Cuts the words of a name at a whole word so that they fit kSeoWordsMax, and drops the hyphens
// at the end.
void finishSeoWords(std::string& words) {
    if (words.size() > kSeoWordsMax) {
        const std::size_t cut = words.rfind('-', kSeoWordsMax);
        words.resize(cut == std::string::npos || cut == 0 ? kSeoWordsMax : cut);
    }
    while (!words.empty() && words.back() == '-') words.pop_back();
}

}  // namespace

std::string makeSeoName(std::string_view title, std::string_view extension) {
    std::string out;
    out.reserve(title.size() + 1 + extension.size());
    // Diacritics, lower case, deleted hyphens, the en dash as a hyphen and the deleted punctuation
    // each concern one byte, and none creates a byte another one acts on: one pass does them all.
    // Every other byte that cannot stand in a file name or a clean address separates words, as a
    // space does; so does a character reference, which a title holds for a character outside
    // the code page.
    for (std::size_t i = 0; i < title.size(); ++i) {
        char a = asciiLower(static_cast<char>(codepage::asciiOf(ub(title[i]))));
        switch (ub(a)) {
            case '-':
            case '.':
            case '/':
            case ':':
            case ';':
            case '"':
            case 0x84:
            case 0x93:
            case '#':
            case '%':
            case ',':
            case '!':
            case '?':
            case '(':
            case ')':
                continue;
            case 0x96:
                a = '-';
                break;
            case ' ':
                break;
            case '&':
                if (const std::size_t n = characterReferenceAt(title.substr(i))) i += n - 1;
                a = ' ';
                break;
            default:
                if (isQuoteMark(ub(a))) continue;
                if (!isSeoByte(ub(a))) a = ' ';
                break;
        }
        out.push_back(a);
    }
    // Halving runs of spaces twice, spaces to hyphens and halving runs of hyphens twice leave a run
    // of k spaces as ceil(k/4) hyphens, and then a run of m hyphens as ceil(m/4).
    std::size_t w = 0;
    std::size_t i = 0;
    const std::size_t n = out.size();
    while (i < n) {
        if (out[i] != ' ' && out[i] != '-') {
            out[w++] = out[i++];
            continue;
        }
        std::size_t hyphens = 0;
        while (i < n && (out[i] == ' ' || out[i] == '-')) {
            if (out[i] == '-') {
                ++hyphens;
                ++i;
                continue;
            }
            std::size_t spaces = 0;
            while (i < n && out[i] == ' ') {
                ++spaces;
                ++i;
            }
            hyphens += (spaces + 3) / 4;
        }
        for (std::size_t k = (hyphens + 3) / 4; k > 0; --k) out[w++] = '-';
    }
    out.resize(w);
    finishSeoWords(out);
    out.push_back('.');
    out.append(extension);
    return out;
}

bool isSafeSeoId(std::string_view seoId) noexcept {
    if (seoId.empty() || seoId.size() > kStoredSeoMax) return false;
    for (const char c : seoId) {
        if (!isAsciiAlnum(c) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

std::string cleanSeoId(std::string_view seoId, std::string_view extension) {
    if (seoId.empty() || isSafeSeoId(seoId)) return std::string(seoId);
    std::string_view words = seoId;
    const std::string dotExtension = "." + std::string(extension);
    if (iendsWith(words, dotExtension)) words.remove_suffix(dotExtension.size());
    // Here hyphens, dots and every other byte that is no letter or digit separate words.
    std::string out;
    out.reserve(words.size() + dotExtension.size());
    bool gap = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const unsigned char a = ub(asciiLower(static_cast<char>(codepage::asciiOf(ub(words[i])))));
        if (isQuoteMark(a)) continue;
        if (!isSeoByte(a)) {
            if (a == '&') {
                if (const std::size_t n = characterReferenceAt(words.substr(i))) i += n - 1;
            }
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out.push_back('-');
        gap = false;
        out.push_back(static_cast<char>(a));
    }
    finishSeoWords(out);
    out.append(dotExtension);
    return out;
}

std::string postSeoName(std::string_view seoId, std::string_view title, std::string_view extension) {
    return seoId.empty() ? makeSeoName(title, extension) : cleanSeoId(seoId, extension);
}

std::string convertOutput(std::string_view text, int charsetIndex) {
    switch (charsetIndex) {
        case kCharsetIso88592:
            return codepage::toIso88592(text);
        case kCharsetUtf8:
            return codepage::toUtf8(text);
        default:
            return std::string(text);
    }
}

void convertOutputInPlace(std::string& text, int charsetIndex) {
    if (charsetIndex == kCharsetIso88592) {
        for (char& c : text) c = static_cast<char>(codepage::iso88592Of(ub(c)));
    } else if (charsetIndex == kCharsetUtf8 && hasHighByte(text)) {
        text = codepage::toUtf8(text);
    }
}

std::string_view charsetName(int charsetIndex) noexcept {
    switch (charsetIndex) {
        case kCharsetIso88592:
            return "iso-8859-2";
        case kCharsetUtf8:
            return "UTF-8";
        default:
            return "windows-1250";
    }
}

std::string urlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        const unsigned char b = ub(c);
        if (kUrlKeep[b]) {
            out.push_back(c);
        } else {
            out.push_back('%');
            appendHex(out, b);
        }
    }
    return out;
}

std::string escapeAmpersands(std::string_view text) {
    if (text.find_first_of("&%") == npos) return std::string(text);
    static constexpr std::string_view kAmp = "&amp;";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // "&amp;" to the mark and bare "&" to "&amp;" fused (neither creates the other), fed through
    // the mark-to-"&amp;" pass, which also sees marks formed across the pieces.
    MarkToAmpersand marks(out);
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, kAmp.size(), kAmp) == 0) {
            marks.put("%_%");
            i += kAmp.size();
        } else if (text[i] == '&') {
            marks.put(kAmp);
            ++i;
        } else {
            marks.put(text[i]);
            ++i;
        }
    }
    marks.finish();
    return out;
}

namespace {

// Bytes of Windows-1250 text that XML 1.0 cannot carry, not even as a character reference: the
// control characters other than TAB, LF and CR, and the five bytes the code page leaves
// unassigned (no conversion can name them).
bool isXmlForbidden(unsigned char c) noexcept {
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    return c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98;
}

// Whether a numeric character reference at the start of text names a character XML allows.
bool isXmlCharReference(std::string_view text, std::size_t length) noexcept {
    if (length < 4 || text[1] != '#') return false;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::uint32_t value = 0;
    for (std::size_t i = hex ? 3 : 2; i + 1 < length; ++i) {
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? hexDigitValue(text[i]) : text[i] - '0');
        if (value > 0x10FFFF) return false;
    }
    return value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
           (value >= 0xE000 && value <= 0xFFFD) || value >= 0x10000;
}

std::string xmlEscaped(std::string_view text, bool keepCharacterReferences) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                if (keepCharacterReferences) {
                    const std::size_t n = characterReferenceAt(text.substr(i));
                    if (n != 0 && isXmlCharReference(text.substr(i), n)) {
                        out.append(text, i, n);
                        i += n - 1;
                        break;
                    }
                }
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            default:
                if (!isXmlForbidden(ub(c))) out.push_back(c);
                break;
        }
    }
    return out;
}

}  // namespace

std::string xmlEscape(std::string_view text) { return xmlEscaped(text, false); }

std::string xmlText(std::string_view text) { return xmlEscaped(text, true); }

std::string withoutXmlForbidden(std::string_view text) {
    std::string out(text);
    std::erase_if(out, [](char c) { return isXmlForbidden(ub(c)); });
    return out;
}

std::string toAsciiIn(std::string_view text, int charsetIndex) {
    switch (charsetIndex) {
        case kCharsetIso88592:
            return codepage::isoToAscii(text);
        case kCharsetUtf8:
            return codepage::utf8ToAscii(text);
        default:
            return codepage::toAscii(text);
    }
}

std::string twoDigits(std::string_view number) {
    std::string out;
    if (number.size() == 1) out.push_back('0');
    out.append(number);
    return out;
}

std::string twoDigits(int number) { return twoDigits(std::to_string(number)); }

std::string nthWord(std::size_t n, std::string_view text, std::string_view separators) {
    std::string result;
    if (n == 0) return result;
    std::size_t count = 0;
    forEachWord(text, ByteSet(separators), [&](std::string_view word) {
        if (++count < n) return true;
        result.assign(word);
        return false;
    });
    return result;
}

std::size_t wordCountOf(std::string_view text, std::string_view separators) {
    std::size_t count = 0;
    forEachWord(text, ByteSet(separators), [&](std::string_view) {
        ++count;
        return true;
    });
    return count;
}

std::string relativeUrlPath(std::string_view base, std::string_view target) {
    std::string baseBuf;
    std::string targetBuf;
    base = withoutDotFolders(base, baseBuf);
    target = withoutDotFolders(target, targetBuf);

    std::string out;
    const std::string_view baseDrive = driveOf(base);
    const std::string_view targetDrive = driveOf(target);
    if (!iequals(baseDrive, targetDrive)) {
        out.reserve(target.size());
        appendWithSlashes(out, target);
        return out;
    }
    base.remove_prefix(baseDrive.size());
    target.remove_prefix(targetDrive.size());

    const auto [targetFolder, targetName] = splitFolder(target);
    FolderNames baseNames(splitFolder(base).first);
    FolderNames targetNames(targetFolder);
    std::string_view b;
    std::string_view t;
    bool haveB = baseNames.next(b);
    bool haveT = targetNames.next(t);
    while (haveB && haveT && iequals(b, t)) {
        haveB = baseNames.next(b);
        haveT = targetNames.next(t);
    }
    out.reserve(target.size() + 12);
    for (; haveB; haveB = baseNames.next(b)) out.append("../");
    for (; haveT; haveT = targetNames.next(t)) {
        out.append(t);
        out.push_back('/');
    }
    out.append(targetName);
    return out;
}

std::string plainTextExcerpt(std::string_view html) {
    static constexpr std::string_view kImg = "<!-- %IMG% -->";
    static constexpr std::string_view kMark = "_img: ";
    static constexpr std::string_view kAlt = " alt=\"";

    std::string marked;
    std::string_view text = html;
    // Every replacement of the image placeholder shortens the text, so something changes exactly
    // when the placeholder occurs.
    if (html.find(kImg) != npos) {
        marked = replaceAll(html, "src=\"<!-- %IMG% -->", ">_img: <");
        replaceAllInPlace(marked, kImg, "><");
        const std::size_t mark = marked.find(kMark);
        const std::size_t alt = mark == npos ? npos : marked.find(kAlt, mark + kMark.size());
        if (alt != npos) {
            const std::size_t start = alt + kAlt.size();
            const std::size_t end = marked.find('"', start);
            std::string note = "IMG: \"";
            note.append(marked, start, end == npos ? npos : end - start);
            note.push_back('"');
            replaceAllInPlace(marked, kMark, note);
        }
        text = marked;
    }

    // Leading tags go, including one left open at the end.
    while (!text.empty() && text.front() == '<') {
        const std::size_t close = text.find('>');
        if (close == npos) return {};
        text.remove_prefix(close + 1);
    }
    if (text.empty()) return {};

    // The text up to the first "<", then of every further "<" segment its second ">" word: the
    // text between a tag's ">" and the next "<".
    std::string out;
    out.reserve(text.size());
    std::size_t i = text.find('<');
    out.append(text.substr(0, i));
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && text[i] == '<') ++i;
        while (i < n && text[i] == '>') ++i;
        while (i < n && text[i] != '<' && text[i] != '>') ++i;  // the tag itself
        while (i < n && text[i] == '>') ++i;
        const std::size_t start = i;
        while (i < n && text[i] != '<' && text[i] != '>') ++i;
        out.append(text.substr(start, i - start));
        while (i < n && text[i] != '<') ++i;  // anything after a further ">" in the segment
    }
    return out;
}

}  // namespace pm
