#include "generator/template.h"

#include "app/errors.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/text.h"
#include "generator/texthelpers.h"
#include "project/inifile.h"

namespace pm {

void replaceIn(std::string& text, std::string_view placeholder, std::string_view value) {
    replaceAllInPlace(text, placeholder, value);
}

void replaceFirstIn(std::string& text, std::string_view placeholder, std::string_view value) {
    const std::size_t pos = findFast(text, placeholder, 0);
    if (pos != std::string::npos) text.replace(pos, placeholder.size(), value);
}

std::string loadTemplateLines(std::string_view path) {
    if (path.empty()) throw FileError("Cannot open file \"\". No such file or directory");
    return normalizeCrlf(readFile(path));
}

ContentBlock SplitContentBlock(std::string_view text, std::string_view templatePath) {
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
    if (!fileExists(includesFile)) return;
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

ReplaceList::ReplaceList(const std::vector<std::string>& entries) {
    for (const auto& e : entries) {
        std::string find = NthWord(1, e, "^");
        if (find.empty()) continue;
        pairs_.emplace_back(std::move(find), NthWord(2, e, "^"));
    }
}

void ReplaceList::apply(std::string& text) const {
    for (const auto& [find, repl] : pairs_) replaceIn(text, find, repl);
}

}  // namespace pm
