#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

class IniFile;

// A shortcut as the tags store it: "Shift+", "Ctrl+", "Alt+" in this order, then a letter or
// digit, "F" and a number, or one of the named keys (BkSp, Tab, Esc, Enter, Space, PgUp, PgDn,
// End, Home, Left, Up, Right, Down, Ins, Del).
struct HotKey {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    std::string key;  // "A", "7", "F5", "Del" …

    bool operator==(const HotKey&) const = default;
};

// Nothing for an empty or unrecognised text.
std::optional<HotKey> parseHotKey(std::string_view text);
std::string hotKeyText(const HotKey& key);

// The user tags: four parallel lists, entry i of each belonging to tag i. Start and end texts
// are kept encoded as stored ("#13#10" for a line break, "#32" for a space).
struct TagList {
    std::vector<std::string> descriptions;
    std::vector<std::string> hotKeys;
    std::vector<std::string> starts;
    std::vector<std::string> ends;
};

inline constexpr std::string_view kTagDescriptionsSection = "ShortCuts.lstZNACKY_Items";
inline constexpr std::string_view kTagHotKeysSection = "ShortCuts.StrHOTKEYS_Strings";
inline constexpr std::string_view kTagStartsSection = "ShortCuts.StrSTART_Strings";
inline constexpr std::string_view kTagEndsSection = "ShortCuts.StrEND_Strings";

// A list whose "Count" is missing or not above 0 stays empty.
TagList readTags(const IniFile& ini);
// Each list section is erased and written again when the list is not empty.
void writeTags(IniFile& ini, const TagList& tags);

// The editing of the tags dialog. Entry i of each list belongs to tag i; an index outside the
// descriptions changes nothing.
//
// Gives the three other lists at least as many entries as the descriptions, so that adding
// and deleting keep the four in step even after a damaged file.
void alignTagLists(TagList& tags);
// "[Description]" and an empty entry in each of the other lists.
void addTag(TagList& tags);
void deleteTag(TagList& tags, std::size_t i);
void setTagDescription(TagList& tags, std::size_t i, std::string_view description);
void setTagHotKey(TagList& tags, std::size_t i, std::string_view hotKey);
// The texts as typed (CR LF line breaks); they are stored encoded.
void setTagStart(TagList& tags, std::size_t i, std::string_view text);
void setTagEnd(TagList& tags, std::size_t i, std::string_view text);
inline constexpr std::string_view kNewTagDescription = "[Description]";

// The hot-key field's rule: a key alone or with Shift alone gets Alt added.
HotKey withHotKeyModifier(HotKey key);

// The texts that tag n inserts, decoded; a missing entry is empty.
struct TagTexts {
    std::string start, end;
};
TagTexts readTagTexts(const IniFile& ini, std::size_t n);

// The menu entries of creation time: "Count" of the descriptions, each with its hot key.
struct TagMenuEntry {
    std::string caption;
    std::optional<HotKey> hotKey;
};
std::vector<TagMenuEntry> readTagMenu(const IniFile& ini);
std::vector<TagMenuEntry> tagMenu(const TagList& tags);

// Storing turns every CR LF into "#13#10", then every space into "#32"; reading undoes it in the
// opposite order.
std::string encodeTagText(std::string_view text);
std::string decodeTagText(std::string_view text);

}  // namespace pm
