#include "generator/template.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <cstdint>

namespace pm {

void replaceIn(std::string& text, std::string_view placeholder, std::string_view value) {
    replaceAllInPlace(text, placeholder, value);
}

void replaceFirstIn(std::string& text, std::string_view placeholder, std::string_view value) {
    const std::size_t pos = findFast(text, placeholder, 0);
    if (pos != std::string::npos) text.replace(pos, placeholder.size(), value);
}

namespace {

constexpr std::string_view kMark = "<!-- %";

// Where the mark starts in text, ascending, each position offset by base.
void findMarks(std::string_view text, std::size_t base, std::vector<std::size_t>& out) {
    for (std::size_t at = findFast(text, kMark); at != std::string_view::npos; at = findFast(text, kMark, at + 1)) {
        out.push_back(base + at);
    }
}

// "<!-- %" + letters, digits or "_" + "% -->": such texts never overlap one another, and none
// begins another, which is what making several steps in one pass relies on.
bool isPlaceholder(std::string_view find) noexcept {
    constexpr std::string_view kEnd = "% -->";
    if (find.size() <= kMark.size() + kEnd.size() || find.substr(0, kMark.size()) != kMark ||
        find.substr(find.size() - kEnd.size()) != kEnd) {
        return false;
    }
    for (const char c : find.substr(kMark.size(), find.size() - kMark.size() - kEnd.size())) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace

PageText::PageText(std::string text) : text_(std::move(text)) { findMarks(text_, 0, marks_); }

void PageText::assign(const PageText& other) {
    text_.assign(other.text_);
    marks_.assign(other.marks_.begin(), other.marks_.end());
}

bool PageText::contains(std::string_view find) const {
    if (find.empty()) return false;
    if (find.substr(0, kMark.size()) != kMark) return findFast(text_, find) != std::string::npos;
    return std::any_of(marks_.begin(), marks_.end(),
                       [&](std::size_t m) { return text_.compare(m, find.size(), find) == 0; });
}

void PageText::replace(std::string_view find, std::string_view value, bool all) {
    if (find.empty()) return;
    if (find.substr(0, kMark.size()) != kMark) {
        // Not a placeholder: search the whole text, then find the marks again.
        if (all) {
            replaceAllInPlace(text_, find, value);
        } else {
            replaceFirstInPlace(text_, find, value);
        }
        marks_.clear();
        findMarks(text_, 0, marks_);
        return;
    }
    // Every occurrence starts at a mark; taken left to right without overlap, as a search would.
    hits_.clear();
    std::size_t free = 0;
    for (const std::size_t m : marks_) {
        if (m < free || text_.compare(m, find.size(), find) != 0) continue;
        hits_.emplace_back(m, 0);
        free = m + find.size();
        if (!all) break;
    }
    if (hits_.empty()) return;
    const Step step{find, value, all};
    rebuild(&step, false);
}

bool PageText::rebuild(const Step* steps, bool together) {
    std::string& out = spare_;
    out.clear();
    out.reserve(text_.size() + 64);
    std::vector<std::size_t>& marks = spareMarks_;
    marks.clear();
    joins_.clear();  // where copied and inserted text meet in the new text
    std::size_t from = 0;
    auto next = marks_.begin();
    for (const auto& [h, k] : hits_) {
        const Step& st = steps[k];
        // The text before the hit keeps its marks; a mark never overlaps a hit.
        for (; next != marks_.end() && *next < h; ++next) marks.push_back(*next - from + out.size());
        out.append(text_, from, h - from);
        joins_.push_back(out.size());
        if (!together) {
            valueMarks_.clear();
            if (st.value.size() >= kMark.size()) findMarks(st.value, 0, valueMarks_);
            for (const std::size_t v : valueMarks_) marks.push_back(out.size() + v);
        }
        out.append(st.value);
        joins_.push_back(out.size());
        from = h + st.find.size();
        while (next != marks_.end() && *next < from) ++next;  // the hit's own mark
    }
    for (; next != marks_.end(); ++next) marks.push_back(*next - from + out.size());
    out.append(text_, from, std::string::npos);
    // A mark can also form where the pieces meet.
    bool added = false;
    for (const std::size_t j : joins_) {
        for (std::size_t q = j >= kMark.size() - 1 ? j - (kMark.size() - 1) : 0; q < j; ++q) {
            if (out.compare(q, kMark.size(), kMark) == 0) {
                if (together) return false;  // a later step might have found it: one by one
                marks.push_back(q);
                added = true;
            }
        }
    }
    if (added) {
        std::sort(marks.begin(), marks.end());
        marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    }
    text_.swap(out);
    marks_.swap(marks);
    return true;
}

// The steps all have placeholders and values without marks. Then a later step can only find
// what was in the text before the first step, so each mark goes to the first step that finds
// it there (a first-only step takes one), and one pass makes them all. That fails when marks
// overlap, when a mark no step took lies so close before a hit that a later step might find it
// running into the value, or when a mark forms where a value meets the text.
bool PageText::replaceTogether(const Step* steps, std::size_t n) {
    hits_.clear();
    std::size_t longest = 0;
    for (std::size_t k = 0; k < n; ++k) longest = std::max(longest, steps[k].find.size());
    std::uint64_t taken = 0;  // first-only steps that have their hit
    std::size_t free = 0;
    std::size_t untaken = std::string::npos;  // the last mark no step took
    for (const std::size_t m : marks_) {
        if (m < free) return false;
        bool hit = false;
        for (std::size_t k = 0; k < n && !hit; ++k) {
            const Step& st = steps[k];
            if ((!st.all && (taken >> k & 1u) != 0) || text_.compare(m, st.find.size(), st.find) != 0) continue;
            if (untaken != std::string::npos && m - untaken < longest) return false;
            hits_.emplace_back(m, k);
            if (!st.all) taken |= std::uint64_t{1} << k;
            free = m + st.find.size();
            hit = true;
        }
        if (!hit) untaken = m;
    }
    return hits_.empty() || rebuild(steps, true);
}

void PageText::apply(const Step* const begin, const std::size_t n) {
    auto together = [](const Step& st) {
        return isPlaceholder(st.find) &&
               (st.value.size() < kMark.size() || findFast(st.value, kMark) == std::string_view::npos);
    };
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j < n && j - i < 64 && together(begin[j])) ++j;
        if (j - i >= 2 && replaceTogether(begin + i, j - i)) {
            i = j;
            continue;
        }
        const std::size_t end = j == i ? i + 1 : j;
        for (; i < end; ++i) replace(begin[i].find, begin[i].value, begin[i].all);
    }
}

const std::string& requireTemplate(const std::string& path, std::string_view purpose) {
    if (path.empty()) throw FileError("No template is set for " + std::string(purpose) + ".");
    return path;
}

std::string loadTemplateLines(std::string_view path) {
    if (path.empty()) throw FileError("Cannot open file \"\". No such file or directory");
    return normalizeCrlf(readTextFile(path));
}

ContentBlock splitContentBlock(std::string_view text, std::string_view templatePath) {
    const std::string where = "\"" + std::string(templatePath) + "\"";
    const std::size_t start = ifind(text, ph::CONTENT_START);
    if (start == std::string_view::npos) {
        throw Error("The template " + where + " has no content block: the marker <!-- %CONTENT_START% --> is missing.");
    }
    const std::size_t afterName = start + ph::CONTENT_START.size();
    ContentBlock cb;
    std::size_t blockStart = std::string_view::npos;
    const std::size_t countAt = ifind(text, "count=", start);
    if (countAt != std::string_view::npos) {
        const std::size_t open = text.find('"', countAt);
        const std::size_t close = open == std::string_view::npos ? open : text.find("\" -->", open + 1);
        if (open != std::string_view::npos && close != std::string_view::npos) {
            const std::string_view n = text.substr(open + 1, close - open - 1);
            cb.count = toInt(n);
            if (cb.count != 0) {
                cb.countText = " count=\"" + std::string(n) + "\"";
                blockStart = close + 5;
            }
        }
    }
    if (cb.count == 0) {
        const std::size_t close = text.find(" -->", afterName);
        if (close != std::string_view::npos) blockStart = close + 4;
    }
    const std::size_t end = ifind(text, ph::CONTENT_END);
    if (blockStart == std::string_view::npos || end == std::string_view::npos || end < blockStart) {
        throw Error("The template " + where +
                    " has no content block: the marker <!-- %CONTENT_END% --> is missing or comes before the start.");
    }
    cb.block = normalizeCrlf(text.substr(blockStart, end - blockStart));
    if (trim(cb.block).empty()) throw Error("The content block of the template " + where + " is empty.");
    cb.templateText = normalizeCrlf(text);
    return cb;
}

void IncludeList::load(std::string_view includesFile, std::string_view exeFolder) {
    files_.clear();
    placeholders_.clear();
    texts_.clear();
    error_.clear();
    // Only an includes file that is not there empties the list; one that cannot be read stops.
    if (pathMissing(includesFile)) return;
    const IniFile ini = IniFile::load(includesFile);
    for (int n = 1;; ++n) {
        const auto name = ini.read("includes", "INCLUDE" + std::to_string(n));
        if (!name || name->empty()) break;
        // An absolute name is used as it stands; appending it to the folder could never work.
        const std::string native = toNativeSeparators(*name);
        files_.push_back(!native.empty() && native.front() == kPathSep ? native : std::string(exeFolder) + native);
        placeholders_.push_back("<!-- %INCLUDE" + std::to_string(n) + "% -->");
    }
    for (const auto& f : files_) {
        try {
            texts_.push_back(loadTemplateLines(f));
        } catch (const FileError& e) {
            error_ = e.what();
            break;
        }
    }
}

void IncludeList::apply(std::string& text) const {
    if (!error_.empty()) throw FileError(error_);
    for (std::size_t i = 0; i < files_.size(); ++i) replaceIn(text, placeholders_[i], texts_[i]);
}

void IncludeList::appendSteps(std::vector<PageText::Step>& steps) const {
    if (!error_.empty()) throw FileError(error_);
    for (std::size_t i = 0; i < files_.size(); ++i) steps.push_back({placeholders_[i], texts_[i]});
}

void IncludeList::apply(PageText& text) const {
    if (!error_.empty()) throw FileError(error_);
    for (std::size_t i = 0; i < files_.size(); ++i) text.replaceAll(placeholders_[i], texts_[i]);
}

ReplaceList::ReplaceList(const std::vector<std::string>& entries) {
    for (const auto& e : entries) {
        std::string find = nthWord(1, e, "^");
        if (find.empty()) continue;
        pairs_.emplace_back(std::move(find), nthWord(2, e, "^"));
    }
}

void ReplaceList::appendSteps(std::vector<PageText::Step>& steps) const {
    for (const auto& [find, repl] : pairs_) steps.push_back({find, repl});
}

void ReplaceList::apply(std::string& text) const {
    for (const auto& [find, repl] : pairs_) replaceIn(text, find, repl);
}

}  // namespace pm
