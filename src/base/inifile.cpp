/*
 * Turns INI text into ordered sections of lines, finds values through a per-section hash of
 * lower-case keys, and turns the sections back into text. parse collects the lines first and
 * builds the indexes last. Lookups rely on those indexes, so code that adds, removes or moves
 * pairs must keep them in step, as write does by hand and eraseKey by a rebuild. Lines that are
 * not pairs keep their raw text and survive a load and save. Changes stay in memory until save or
 * saveOrReport writes them to path_.
 */
#include "base/inifile.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/text.h"

namespace pm {

namespace {

std::string keyOf(std::string_view name) { return lowerAscii(trim(name)); }

// The size check keeps a lone quote from serving as both ends of a pair. Blanks inside the quotes
// stay: " x " in quotes gives x with a blank on each side.
std::string_view unquote(std::string_view v) {
    v = trim(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

}  // namespace

void IniFile::Section::reindex() {
    index.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isPair) index.emplace(lowerAscii(lines[i].key), i);
    }
}

IniFile IniFile::parse(std::string_view bytes) {
    IniFile ini;
    Section* current = nullptr;
    std::size_t pos = 0;
    const std::size_t n = bytes.size();
    while (pos < n) {
        std::size_t end = pos;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        if (pos < n) {
            pos += (bytes[pos] == '\r' && pos + 1 < n && bytes[pos + 1] == '\n') ? 2 : 1;
        }

        const std::string_view t = trim(line);
        if (!t.empty() && t.front() == '[') {
            // An unterminated header names the rest of the line.
            std::string_view name = t.substr(1);
            const auto close = name.find(']');
            if (close != std::string_view::npos) name = name.substr(0, close);
            // A repeated header makes a second section of the same name: lookups reach only the
            // first, serialize writes both. current is taken anew after each push_back, since
            // growth of the vector moves the sections.
            ini.sections_.push_back(Section{std::string(trim(name)), {}, {}, false});
            current = &ini.sections_.back();
            continue;
        }
        // This can happen only before the first header, so there is at most one headerless section
        // and parse puts it first.
        if (current == nullptr) {
            ini.sections_.push_back(Section{std::string(), {}, {}, true});
            current = &ini.sections_.back();
        }
        Line l;
        const auto eq = line.find('=');
        // The split is at the first "=", so url=a=b has the key url and the value a=b. A line with
        // only blanks before "=" is kept raw.
        if (eq != std::string_view::npos && !trim(line.substr(0, eq)).empty()) {
            l.isPair = true;
            l.key = std::string(trim(line.substr(0, eq)));
            // The blanks around the value are kept for readRaw and serialize; read trims them on
            // its own copy of the view.
            l.value = std::string(line.substr(eq + 1));
        } else {
            l.raw = std::string(line);
        }
        current->lines.push_back(std::move(l));
    }
    for (auto& s : ini.sections_) s.reindex();
    return ini;
}

IniFile IniFile::load(std::string_view path) {
    const std::optional<std::string> bytes = readTextFileIfPresent(path);
    IniFile ini = bytes ? parse(*bytes) : IniFile();
    ini.path_ = std::string(path);
    return ini;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    const std::string_view want = trim(name);
    for (auto& s : sections_) {
        // The headerless section has an empty name, so without this test a lookup of an empty name
        // would find it.
        if (!s.headerless && iequals(s.name, want)) return &s;
    }
    return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::hasKey(std::string_view section, std::string_view key) const { return readRaw(section, key).has_value(); }

std::optional<std::string> IniFile::readRaw(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) return std::nullopt;
    const auto it = s->index.find(keyOf(key));
    if (it == s->index.end()) return std::nullopt;
    return s->lines[it->second].value;
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) return std::nullopt;
    const auto it = s->index.find(keyOf(key));
    if (it == s->index.end()) return std::nullopt;
    std::string_view v = unquote(s->lines[it->second].value);
    // The cut comes after unquoting, so the enclosing quotes do not count towards the limit.
    if (v.size() > kMaxValue) v = v.substr(0, kMaxValue);
    return std::string(v);
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto v = read(section, key);
    return v ? std::move(*v) : std::string(fallback);
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = findSection(section);
    if (s == nullptr) {
        sections_.push_back(Section{std::string(trim(section)), {}, {}, false});
        // push_back can move all sections, so the pointer is taken only afterwards.
        s = &sections_.back();
    }
    const std::string k = keyOf(key);
    const auto it = s->index.find(k);
    if (it != s->index.end()) {
        // The line keeps its place and the spelling of its key; only the value changes.
        s->lines[it->second].value = std::string(value);
        return;
    }
    Line l;
    l.isPair = true;
    l.key = std::string(trim(key));
    l.value = std::string(value);
    // New keys go after the last key of the section, before any trailing blank lines. Only
    // those blank lines move, and the index holds keys only, so it stays right without a rebuild
    // and a list of many thousand items is written in linear time.
    std::size_t at = s->lines.size();
    while (at > 0 && !s->lines[at - 1].isPair && trim(s->lines[at - 1].raw).empty()) --at;
    // With a=1, b=2 and one blank line, at is 2: the new pair takes slot 2, the blank moves to 3,
    // and the index entries 0 and 1 stay right.
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    s->index.emplace(k, at);
}

void IniFile::eraseSection(std::string_view section) {
    const std::string_view want = trim(section);
    // Sections that repeat the name go too; otherwise the next one would come into view for
    // lookups.
    std::erase_if(sections_, [&](const Section& s) { return !s.headerless && iequals(s.name, want); });
}

void IniFile::eraseKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (s == nullptr) return;
    const std::string k = keyOf(key);
    // All duplicates go, or an older value hidden behind the first would reappear. The removal
    // shifts later lines, hence the rebuild of the index.
    std::erase_if(s->lines, [&](const Line& l) { return l.isPair && iequals(l.key, k); });
    s->reindex();
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = findSection(section);
    if (s == nullptr) return out;
    for (std::size_t i = 0; i < s->lines.size(); ++i) {
        const Line& l = s->lines[i];
        if (!l.isPair) continue;
        const auto it = s->index.find(lowerAscii(l.key));
        // The index points at the first line of a key, so a later duplicate fails this test.
        if (it != s->index.end() && it->second == i) out.push_back(l.key);
    }
    return out;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_) {
        if (!s.headerless) out.push_back(s.name);
    }
    return out;
}

std::string IniFile::serialize() const {
    std::string out;
    bool first = true;
    for (const auto& s : sections_) {
        if (!s.headerless) {
            // A blank line is put before a header unless the output already ends with one, so
            // repeated loads and saves do not pile up blank lines.
            if (!first && !(out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0)) {
                out += "\r\n";
            }
            out += '[';
            out += s.name;
            out += "]\r\n";
        }
        first = false;
        for (const auto& l : s.lines) {
            if (l.isPair) {
                out += l.key;
                out += '=';
                out += l.value;
            } else {
                out += l.raw;
            }
            out += "\r\n";
        }
    }
    return out;
}

void IniFile::save() const { writeFile(path_, serialize(), WriteOptions{.durable = true}); }

void IniFile::saveOrReport() const {
    try {
        save();
    } catch (const FileError&) {
        throw UserError("Unable to write to " + path_);
    }
}

// For example "a" becomes ""a"", from which read strips the outer pair and returns "a". A lone
// quote needs no extra pair, because unquote leaves it alone.
std::string protectValue(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        std::string out;
        out.reserve(value.size() + 2);
        out += '"';
        out += value;
        out += '"';
        return out;
    }
    return std::string(value);
}

}  // namespace pm
