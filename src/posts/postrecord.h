#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pm {

// One post as read from its file. The file is Windows-1250 text: a header line of TAB-separated
// fields (title, author, e-mail, category, SEO id, and keywords when present), CR LF, the body,
// and optionally CR LF + "<!-- FINDKEYWORDS [" … "] -->" at the very end.
struct PostRecord {
    std::string fileName;
    std::uint32_t unixTime = 0;
    bool published = true;
    std::string title;
    std::string author;  // the project's default author when the field is empty
    std::string email;   // the project's default e-mail when the field is empty
    std::string category;
    std::string seoId;
    std::string keywords;
    std::string findKeywords;
    std::string body;        // everything after the header line, find-keywords comment included
    std::string editorBody;  // what the editor shows: without header and find-keywords comment
};

// The parts of a post file name: "1049328060.txt" or "-1049328060.txt".
struct PostName {
    bool published = true;
    std::uint32_t unixTime = 0;
};

// Removes the first ".txt", then a leading "-"; the rest must be a decimal number, else
// ConversionError "'<rest>' is not a valid integer value".
PostName parsePostName(std::string_view fileName);
// The name part that parsePostName converts (after the removals), for ordering.
std::string postNameDigits(std::string_view fileName);

// "1049328060.txt", with "-" in front for an unpublished post.
std::string postFileName(std::uint32_t unixTime, bool published);

struct PostDefaults {
    std::string_view author;
    std::string_view email;
};

// Parses the bytes of a post file. fileName gives unixTime and published (ConversionError when
// it is no post name); an empty fileName leaves both at their defaults.
// Without withEditorBody the editor text is left empty (the generator never shows it).
PostRecord parsePost(std::string_view fileName, std::string_view bytes, PostDefaults defaults,
                     bool withEditorBody = true);

// The header line's fields and where it ends; used where only the header is needed.
struct PostHeader {
    std::string title, author, email, category, seoId, keywords;
};
PostHeader parsePostHeader(std::string_view bytes);

// The file text of a post as Save writes it.
struct PostFileFields {
    std::string_view title, author, email, category, seoId, keywords, body, findKeywords;
};
std::string makePostFileText(const PostFileFields& f);

// The file name left-padded with "_" to 20 characters.
std::string postKey(std::string_view fileName);
// The key with every "_" removed.
std::string fileNameOfKey(std::string_view key);
// "2003-04": four-digit year, "-", two-digit month of the time stamp.
std::string monthKey(std::uint32_t unixTime);

}  // namespace pm
