#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pm {

// One INI file held in memory: every INI file of the program (application settings, project
// files, tags, language files, the date-names and includes files) goes through it.
//
// Reading rules: section and key names match without regard to case; the blanks around a value
// are removed, then one pair of enclosing quotes (' or ") if the value begins and ends with the
// same one; at most kMaxValue characters of a value are returned. Lines end with CR LF, a lone CR
// or a lone LF; bytes are kept unchanged. Lines outside a section, lines without "=" and
// duplicate keys are kept when the file is written back; lookups take the first match.
class IniFile final {
public:
    static constexpr std::size_t kMaxValue = 2047;
    // A list whose "Count" is above this is read as the items actually present, so an absurd
    // count in a damaged file cannot make a huge allocation.
    static constexpr int kMaxListCount = 100000;

    IniFile() = default;
    static IniFile parse(std::string_view bytes);
    // A missing file gives an empty IniFile whose path is set. A file that is there but cannot be
    // read throws FileError "Cannot read file …" with the reason: taking it for an empty file
    // would let the next save write defaults over every setting it holds.
    static IniFile load(std::string_view path);

    const std::string& path() const noexcept { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    // The value by the reading rules, or nothing when the section or key is missing.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    // The raw value, without trimming, unquoting or the length limit.
    std::optional<std::string> readRaw(std::string_view section, std::string_view key) const;

    // Writes the value unchanged (no quote protection), replacing the first key of that name or
    // appending it to the section, which is appended to the file when missing.
    void write(std::string_view section, std::string_view key, std::string_view value);
    void eraseSection(std::string_view section);
    void eraseKey(std::string_view section, std::string_view key);

    // Key names of a section in file order (first occurrences only).
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::string> sections() const;

    // The file as bytes, lines ended by CR LF.
    std::string serialize() const;
    // Writes the file to path() beside-and-rename; throws FileError.
    void save() const;
    // As save, but a failure throws UserError "Unable to write to <path>".
    void saveOrReport() const;

private:
    struct Line {
        std::string key;  // empty for a line without "="
        std::string value;
        std::string raw;  // the line as read, for lines that are not key=value
        bool isPair = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
        std::unordered_map<std::string, std::size_t> index;  // lower-case key -> first line
        bool headerless = false;                             // lines before the first section header
        void reindex();
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;

    std::string path_;
    std::vector<Section> sections_;
};

// The storage form of a value: one more pair of double quotes around a value that begins and
// ends with the same quote character, so that reading gives it back unchanged.
std::string protectValue(std::string_view value);

}  // namespace pm
