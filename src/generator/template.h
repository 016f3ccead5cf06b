#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pm {

struct ProjectSettings;

// The placeholders of the template language: "<!-- %" + name + "% -->".
namespace ph {
inline constexpr std::string_view TITLE = "<!-- %TITLE% -->";
inline constexpr std::string_view TITLEX = "<!-- %TITLEX% -->";
inline constexpr std::string_view TITLE10 = "<!-- %TITLE10% -->";
inline constexpr std::string_view AUTHOR = "<!-- %AUTHOR% -->";
inline constexpr std::string_view AUTHOR_MAIL = "<!-- %AUTHOR_MAIL% -->";
inline constexpr std::string_view DATE = "<!-- %DATE% -->";
inline constexpr std::string_view DAY = "<!-- %DAY% -->";
inline constexpr std::string_view MONTH = "<!-- %MONTH% -->";
inline constexpr std::string_view YEAR = "<!-- %YEAR% -->";
inline constexpr std::string_view DATEX = "<!-- %DATEX% -->";
inline constexpr std::string_view TIME = "<!-- %TIME% -->";
inline constexpr std::string_view ANCHOR = "<!-- %ANCHOR% -->";
inline constexpr std::string_view SEOID = "<!-- %SEOID% -->";
inline constexpr std::string_view ARCHLINK = "<!-- %ARCHLINK% -->";
inline constexpr std::string_view PERMALINK = "<!-- %PERMALINK% -->";
inline constexpr std::string_view SEOPERMALINK = "<!-- %SEOPERMALINK% -->";
inline constexpr std::string_view CATEGORY = "<!-- %CATEGORY% -->";
inline constexpr std::string_view PEREX = "<!-- %PEREX% -->";
inline constexpr std::string_view CONTENT = "<!-- %CONTENT% -->";
inline constexpr std::string_view IMG = "<!-- %IMG% -->";
inline constexpr std::string_view CHARSET = "<!-- %CHARSET% -->";
inline constexpr std::string_view KEYWORDS = "<!-- %KEYWORDS% -->";
inline constexpr std::string_view ARCHIVE = "<!-- %ARCHIVE% -->";
inline constexpr std::string_view CATEGORY_LIST = "<!-- %CATEGORY_LIST% -->";
inline constexpr std::string_view BUILD = "<!-- %BUILD% -->";
inline constexpr std::string_view POST_COUNT = "<!-- %POST_COUNT% -->";
inline constexpr std::string_view CALENDAR = "<!-- %CALENDAR% -->";
inline constexpr std::string_view ARCHIVE_NAME = "<!-- %ARCHIVE_NAME% -->";
inline constexpr std::string_view ARCHIVES = "<!-- %ARCHIVES% -->";
inline constexpr std::string_view ALL_ARCHIVES = "<!-- %ALL_ARCHIVES% -->";
inline constexpr std::string_view ITEMS = "<!-- %ITEMS% -->";
inline constexpr std::string_view SEOITEMS = "<!-- %SEOITEMS% -->";
inline constexpr std::string_view LIST_ITEMS = "<!-- %LIST_ITEMS% -->";
inline constexpr std::string_view ATOM_ITEMS = "<!-- %ATOM_ITEMS% -->";
inline constexpr std::string_view BUILD_DATE_TIME = "<!-- %BUILD_DATE_TIME% -->";
inline constexpr std::string_view MAIN_URL = "<!-- %MAIN_URL% -->";
inline constexpr std::string_view WEBLOG_TITLE = "<!-- %WEBLOG_TITLE% -->";
inline constexpr std::string_view PREVIOUS_POST = "<!-- %PREVIOUS_POST% -->";
inline constexpr std::string_view NEXT_POST = "<!-- %NEXT_POST% -->";
inline constexpr std::string_view POST_TITLE = "<!-- %POST_TITLE% -->";
inline constexpr std::string_view FINDKEYWORDS = "<!-- %FINDKEYWORDS% -->";
inline constexpr std::string_view LIST = "<!-- %LIST% -->";
inline constexpr std::string_view COMP_CONTENT = "<!-- %COMP_CONTENT% -->";
inline constexpr std::string_view COMP_COUNT = "<!-- %COMP_COUNT% -->";
inline constexpr std::string_view SEOID_LINK = "<!-- %SEOID_LINK% -->";
inline constexpr std::string_view TITLE_LINK = "<!-- %TITLE_LINK% -->";
inline constexpr std::string_view BACKLINK_LINK = "<!-- %BACKLINK_LINK% -->";
inline constexpr std::string_view CONTENT_START = "<!-- %CONTENT_START%";
inline constexpr std::string_view CONTENT_END = "<!-- %CONTENT_END% -->";
inline constexpr std::string_view MORE = "<!--more-->";
inline constexpr std::string_view INSERTION_MARK = "<!--%___DOSADIT_OBSAH___%-->";
}  // namespace ph

// Replacement on the text being built: every occurrence, or the first only.
void replaceIn(std::string& text, std::string_view placeholder, std::string_view value);
void replaceFirstIn(std::string& text, std::string_view placeholder, std::string_view value);

// A page being filled one placeholder after another, with the same result as replaceIn and
// replaceFirstIn on the plain text. Every placeholder of the template language starts with
// "<!-- %"; the page keeps where that text occurs, so a replacement looks only there instead of
// searching the whole page, and builds the new text in one pass. Other search texts are searched
// for in the whole page.
class PageText final {
public:
    // One replacement of a sequence: every occurrence, or the first only.
    struct Step {
        std::string_view find;
        std::string_view value;
        bool all = true;
    };

    PageText() = default;
    explicit PageText(std::string text);
    // The text and marks of another page, reusing this one's buffers.
    void assign(const PageText& other);

    void replaceAll(std::string_view find, std::string_view value) { replace(find, value, true); }
    void replaceFirst(std::string_view find, std::string_view value) { replace(find, value, false); }
    // The steps one after another. Runs of placeholder steps whose values hold no placeholder
    // are made in one pass over the text when that gives the same result, which it does unless
    // a placeholder forms where a value meets the text; then they are made one by one.
    void apply(const Step* steps, std::size_t n);
    void apply(std::initializer_list<Step> steps) { apply(steps.begin(), steps.size()); }
    const std::string& str() const noexcept { return text_; }
    std::string take() && { return std::move(text_); }
    // Hands the text over to other and keeps other's buffer for the next text (assign).
    void handOver(std::string& other) noexcept {
        text_.swap(other);
        text_.clear();
        marks_.clear();
    }
    // Whether a replacement of find would change anything.
    bool contains(std::string_view find) const;

private:
    void replace(std::string_view find, std::string_view value, bool all);
    bool replaceTogether(const Step* steps, std::size_t n);
    // Builds the new text from the hits (position, step) and takes it unless a mark formed at a
    // join and together is set; gives false then.
    bool rebuild(const Step* steps, bool together);
    std::string text_;
    std::vector<std::size_t> marks_;  // where "<!-- %" starts, ascending
    // Reused from one replacement to the next, so filling a page allocates almost nothing.
    std::string spare_;
    std::vector<std::size_t> spareMarks_, valueMarks_, joins_;
    std::vector<std::pair<std::size_t, std::size_t>> hits_;  // (position, step)
};

// The content block of a page template, as the main page uses it.
struct ContentBlock {
    std::string templateText;  // the whole template, lines ended by CR LF
    std::string block;         // from the line break after the start marker to the end marker
    int count = 0;             // the count attribute, 0 when there is none
    std::string countText;     // ' count="N"' when N is not 0, else empty
};

// Throws Error naming templatePath when a marker is missing or the block is empty, and
// ConversionError for a count that is no number.
ContentBlock splitContentBlock(std::string_view text, std::string_view templatePath);

// The include files of a run: "<!-- %INCLUDEn% -->" replaced by the text of include file n. The
// files are read once when the list is loaded (their content cannot change within a run); a file
// that cannot be read is reported where the list is first applied.
class IncludeList final {
public:
    // Reads section "includes", keys INCLUDE1, INCLUDE2 … until the first missing or empty one;
    // a missing includes file gives an empty list, one that cannot be read throws FileError.
    // Names are relative to exeFolder.
    void load(std::string_view includesFile, std::string_view exeFolder);
    // Throws FileError when an include file could not be read.
    void apply(std::string& text) const;
    void apply(PageText& text) const;
    // The same as steps at the end of a list, for PageText::apply; throws as apply does.
    void appendSteps(std::vector<PageText::Step>& steps) const;
    const std::vector<std::string>& files() const noexcept { return files_; }
    const std::vector<std::string>& texts() const noexcept { return texts_; }
    // Why an include file could not be read; empty when every one was.
    const std::string& error() const noexcept { return error_; }

private:
    std::vector<std::string> files_;  // full paths
    std::vector<std::string> placeholders_;
    std::vector<std::string> texts_;
    std::string error_;
};

// The replace list: each entry "find^replacement", split by words at "^" (a leading blank of the
// find part is kept; an entry "^text" has only one word and deletes "text").
class ReplaceList final {
public:
    explicit ReplaceList(const std::vector<std::string>& entries);
    void apply(std::string& text) const;
    // The same as steps at the end of a list, for PageText::apply.
    void appendSteps(std::vector<PageText::Step>& steps) const;
    bool empty() const noexcept { return pairs_.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// The template's text as it is read: every line ended by CR LF. Throws FileError (also for a file
// above kTextFileLimit); an empty path is a file that cannot be read.
std::string loadTemplateLines(std::string_view path);
// The path, when a template is set; otherwise the run stops with a message that says what the
// template is for ("post pages (Template for Posts)").
const std::string& requireTemplate(const std::string& path, std::string_view purpose);

}  // namespace pm
