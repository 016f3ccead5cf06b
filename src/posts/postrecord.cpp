/*
 * Translates between post files and their fields, and between file names and time stamps.
 * parsePost takes the name through parsePostName and the first line through parsePostHeader, then
 * cuts the body and the find-keywords out of the same bytes. makePostFileText writes the layout
 * that parsePost reads, and both use the same comment markers. Nothing is escaped, so a header
 * value must hold no TAB and no CR LF.
 */
#include "posts/postrecord.h"

#include "base/datetime.h"
#include "base/errors.h"

#include <array>
#include <cstdio>

namespace pm {

namespace {

constexpr std::string_view kFindStart = "<!-- FINDKEYWORDS [";
constexpr std::string_view kFindEnd = "] -->";

std::string stripName(std::string_view fileName) {
    std::string s(fileName);
    if (const auto pos = s.find(".txt"); pos != std::string::npos) s.erase(pos, 4);
    return s;
}

}  // namespace

// Makes the same removals as parsePostName but checks nothing, so a name that is no number gives
// its text back instead of an error.
std::string postNameDigits(std::string_view fileName) {
    std::string s = stripName(fileName);
    if (const auto pos = s.find('-'); pos != std::string::npos) s.erase(pos, 1);
    return s;
}

PostName parsePostName(std::string_view fileName) {
    std::string s = stripName(fileName);
    PostName n;
    // Read before the "-" is removed, as the sign is the mark of an unpublished post.
    n.published = s.empty() || s.front() != '-';
    if (const auto pos = s.find('-'); pos != std::string::npos) s.erase(pos, 1);
    // Ten digits are the most a 32-bit number needs, and they keep v far below the 64-bit limit in
    // the loop.
    if (s.empty() || s.size() > 10) throw ConversionError(s);
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') throw ConversionError(s);
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // 4294967295 still passes, 4294967296 throws.
    if (v > 0xFFFFFFFFull) throw ConversionError(s);
    n.unixTime = static_cast<std::uint32_t>(v);
    return n;
}

std::string postFileName(std::uint32_t unixTime, bool published) {
    std::string s = published ? "" : "-";
    s += std::to_string(unixTime);
    s += ".txt";
    return s;
}

PostHeader parsePostHeader(std::string_view bytes) {
    PostHeader h;
    const auto crlf = bytes.find("\r\n");
    // Without a CR LF all the bytes are the header, and parsePost leaves the body empty.
    const std::string_view line = crlf == std::string_view::npos ? bytes : bytes.substr(0, crlf);
    std::array<std::string*, 6> fields = {&h.title, &h.author, &h.email, &h.category, &h.seoId, &h.keywords};
    std::size_t start = 0;
    // Missing fields stay empty and fields after the sixth are ignored. For "T\tA", of size 3,
    // start goes 0, 2, 4 and the loop ends; after a trailing TAB start equals the size and yields
    // one last empty field.
    for (std::size_t i = 0; i < fields.size() && start <= line.size(); ++i) {
        auto tab = line.find('\t', start);
        if (tab == std::string_view::npos) tab = line.size();
        *fields[i] = std::string(line.substr(start, tab - start));
        start = tab + 1;
    }
    // A lone "-" in the file stands for no category.
    if (h.category == "-") h.category.clear();
    return h;
}

PostRecord parsePost(std::string_view fileName, std::string_view bytes, PostDefaults defaults, bool withEditorBody) {
    PostRecord r;
    r.fileName = std::string(fileName);
    if (!fileName.empty()) {
        const PostName n = parsePostName(fileName);
        r.unixTime = n.unixTime;
        r.published = n.published;
    }
    PostHeader h = parsePostHeader(bytes);
    r.title = std::move(h.title);
    r.author = h.author.empty() ? std::string(defaults.author) : std::move(h.author);
    r.email = h.email.empty() ? std::string(defaults.email) : std::move(h.email);
    r.category = std::move(h.category);
    r.seoId = std::move(h.seoId);
    r.keywords = std::move(h.keywords);

    const auto crlf = bytes.find("\r\n");
    r.body = crlf == std::string_view::npos ? std::string() : std::string(bytes.substr(crlf + 2));

    // Searches the whole file and takes the first comment; one without its end marker leaves
    // findKeywords empty.
    if (const auto fs = bytes.find(kFindStart); fs != std::string_view::npos) {
        const std::size_t from = fs + kFindStart.size();
        const auto fe = bytes.find(kFindEnd, from);
        if (fe != std::string_view::npos) r.findKeywords = std::string(bytes.substr(from, fe - from));
    }

    if (!withEditorBody) return r;
    // The editor text: the whole file without the first CR LF + comment, then without its header.
    std::string whole(bytes);
    // Rebuilt from the parsed value, so it is found only where the bytes are the same and a CR LF
    // stands in front. Otherwise the editor text keeps the comment.
    std::string comment = "\r\n";
    comment += kFindStart;
    comment += r.findKeywords;
    comment += kFindEnd;
    if (const auto pos = whole.find(comment); pos != std::string::npos) whole.erase(pos, comment.size());
    const auto headerEnd = whole.find("\r\n");
    r.editorBody = headerEnd == std::string::npos ? std::string() : whole.substr(headerEnd + 2);
    return r;
}

std::string makePostFileText(const PostFileFields& f) {
    std::string s;
    s.reserve(f.title.size() + f.body.size() + 64);
    s += f.title;
    s += '\t';
    s += f.author;
    s += '\t';
    s += f.email;
    s += '\t';
    s += f.category;
    s += '\t';
    s += f.seoId;
    // Without keywords the header ends after the SEO id, with four TABs instead of five.
    if (!f.keywords.empty()) {
        s += '\t';
        s += f.keywords;
    }
    s += "\r\n";
    s += f.body;
    if (!f.findKeywords.empty()) {
        // This CR LF belongs to the comment: parsePost removes both for the editor, so saving the
        // editor text again does not add a blank line each time.
        s += "\r\n";
        s += kFindStart;
        s += f.findKeywords;
        s += kFindEnd;
    }
    return s;
}

std::string postKey(std::string_view fileName) {
    std::string key;
    // "1049328060.txt" has 14 characters and gets six "_"; a name of 20 or more stays as it is.
    if (fileName.size() < 20) key.assign(20 - fileName.size(), '_');
    key += fileName;
    return key;
}

// Undoes postKey for names that have no "_" of their own, since those would go as well.
std::string fileNameOfKey(std::string_view key) {
    std::string s;
    s.reserve(key.size());
    for (const char c : key) {
        if (c != '_') s.push_back(c);
    }
    return s;
}

std::string monthKey(std::uint32_t unixTime) {
    const DateTime dt = dateTimeFromUnix(unixTime);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", dt.year, dt.month);
    return buf;
}

}  // namespace pm
