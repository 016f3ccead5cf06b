/*
 * Keeps the user's tags as four parallel string lists, moves them to and from an IniFile and turns
 * them into menu entries. Lists that were read may differ in length, so the code that indexes them
 * either aligns them first or checks each list's own size. The editing functions change the lists
 * in memory, and writeTags then carries the result into the IniFile. Hot keys stay plain text in
 * the lists and are parsed when tagMenu builds its entries.
 */
#include "posts/tags.h"

#include "project/storage.h"

#include "base/errors.h"
#include "base/inifile.h"
#include "base/text.h"

#include <array>

namespace pm {

namespace {

// parseHotKey matches these without regard to case but returns this spelling, so equal shortcuts
// compare equal.
constexpr std::array<std::string_view, 15> kNamedKeys = {"BkSp", "Tab",  "Esc", "Enter", "Space", "PgUp", "PgDn", "End",
                                                         "Home", "Left", "Up",  "Right", "Down",  "Ins",  "Del"};

}  // namespace

// Strips the modifiers from the front, then the rest must be one whole key. Each modifier is tried
// once in a fixed order: "shift+ctrl+f05" gives Shift, Ctrl and "F5", while "Alt+Ctrl+A" leaves
// "Ctrl+A", which is no key, and yields nothing.
std::optional<HotKey> parseHotKey(std::string_view text) {
    HotKey k;
    std::string_view t = text;
    auto take = [&](std::string_view prefix, bool& flag) {
        if (istartsWith(t, prefix)) {
            flag = true;
            t.remove_prefix(prefix.size());
        }
    };
    take("Shift+", k.shift);
    take("Ctrl+", k.ctrl);
    take("Alt+", k.alt);
    // Modifiers alone, such as "Ctrl+", end here; the code below reads t[0] and needs at least one
    // character.
    if (t.empty()) return std::nullopt;
    if (t.size() == 1) {
        const char c = asciiUpper(t[0]);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            k.key = std::string(1, c);
            return k;
        }
        return std::nullopt;
    }
    // A lone "F" was already taken as a letter. At most two characters follow, so n cannot
    // overflow.
    if ((t[0] == 'F' || t[0] == 'f') && t.size() <= 3) {
        int n = 0;
        bool digits = true;
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9')
                digits = false;
            else
                n = n * 10 + (t[i] - '0');
        }
        if (digits && n >= 1 && n <= 24) {
            k.key = "F" + std::to_string(n);
            return k;
        }
    }
    for (const auto name : kNamedKeys) {
        if (iequals(t, name)) {
            k.key = std::string(name);
            return k;
        }
    }
    return std::nullopt;
}

// Writes the modifiers in the order parseHotKey takes them, so the text can be parsed back.
std::string hotKeyText(const HotKey& key) {
    std::string s;
    if (key.shift) s += "Shift+";
    if (key.ctrl) s += "Ctrl+";
    if (key.alt) s += "Alt+";
    s += key.key;
    return s;
}

namespace {

std::vector<std::string> readStoredList(const IniFile& ini, std::string_view section) {
    std::vector<std::string> items;
    storage::readList(ini, section, items);
    return items;
}

}  // namespace

TagList readTags(const IniFile& ini) {
    TagList t;
    t.descriptions = readStoredList(ini, kTagDescriptionsSection);
    t.hotKeys = readStoredList(ini, kTagHotKeysSection);
    t.starts = readStoredList(ini, kTagStartsSection);
    t.ends = readStoredList(ini, kTagEndsSection);
    return t;
}

void writeTags(IniFile& ini, const TagList& tags) {
    storage::writeList(ini, kTagDescriptionsSection, tags.descriptions);
    storage::writeList(ini, kTagHotKeysSection, tags.hotKeys);
    storage::writeList(ini, kTagStartsSection, tags.starts);
    storage::writeList(ini, kTagEndsSection, tags.ends);
}

std::vector<TagMenuEntry> readTagMenu(const IniFile& ini) { return tagMenu(readTags(ini)); }

std::vector<TagMenuEntry> tagMenu(const TagList& tags) {
    std::vector<TagMenuEntry> entries;
    for (std::size_t i = 0; i < tags.descriptions.size(); ++i) {
        // A tag without a stored or recognised hot key still gets its entry, just without a
        // shortcut.
        entries.push_back(
            TagMenuEntry{tags.descriptions[i], i < tags.hotKeys.size() ? parseHotKey(tags.hotKeys[i]) : std::nullopt});
    }
    return entries;
}

// Lists only grow here: with 3 descriptions, a list of 1 gets two empty entries and a list of 5
// keeps its surplus.
void alignTagLists(TagList& tags) {
    const std::size_t n = tags.descriptions.size();
    for (auto* list : {&tags.hotKeys, &tags.starts, &tags.ends}) {
        if (list->size() < n) list->resize(n);
    }
}

void addTag(TagList& tags) {
    alignTagLists(tags);
    const std::size_t n = tags.descriptions.size();
    tags.descriptions.emplace_back(kNewTagDescription);
    // Inserted at n, not appended, because a list longer than the descriptions would otherwise put
    // the new entry out of step. The alignment above makes position n valid in each list.
    for (auto* list : {&tags.hotKeys, &tags.starts, &tags.ends})
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(n), std::string());
}

void deleteTag(TagList& tags, std::size_t i) {
    if (i >= tags.descriptions.size()) return;
    for (auto* list : {&tags.descriptions, &tags.hotKeys, &tags.starts, &tags.ends}) {
        // No alignment is needed: a list too short to hold entry i has nothing to remove.
        if (i < list->size()) list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    }
}

namespace {

// The list must be one of the four in tags, since aligning those is what makes list[i] valid.
// Resizing keeps the reference good, as the vector object itself stays in place.
void setEntry(TagList& tags, std::vector<std::string>& list, std::size_t i, std::string value) {
    if (i >= tags.descriptions.size()) return;
    alignTagLists(tags);
    list[i] = std::move(value);
}

}  // namespace

void setTagDescription(TagList& tags, std::size_t i, std::string_view description) {
    setEntry(tags, tags.descriptions, i, std::string(description));
}

void setTagHotKey(TagList& tags, std::size_t i, std::string_view hotKey) {
    setEntry(tags, tags.hotKeys, i, std::string(hotKey));
}

void setTagStart(TagList& tags, std::size_t i, std::string_view text) {
    setEntry(tags, tags.starts, i, encodeTagText(text));
}

void setTagEnd(TagList& tags, std::size_t i, std::string_view text) {
    setEntry(tags, tags.ends, i, encodeTagText(text));
}

// Shift+A becomes Shift+Alt+A; a key that already has Ctrl is left alone.
HotKey withHotKeyModifier(HotKey key) {
    if (!key.ctrl && !key.alt) key.alt = true;
    return key;
}

// Looks up the two texts directly, without loading the lists; n goes into the key as it is, so 3
// reads "Item3" in both sections.
TagTexts readTagTexts(const IniFile& ini, std::size_t n) {
    const std::string key = "Item" + std::to_string(n);
    return TagTexts{decodeTagText(ini.readString(kTagStartsSection, key)),
                    decodeTagText(ini.readString(kTagEndsSection, key))};
}

// "a b" followed by CR LF is stored as "a#32b#13#10"; a CR or LF standing alone is left unchanged.
std::string encodeTagText(std::string_view text) { return replaceAll(replaceAll(text, "\r\n", "#13#10"), " ", "#32"); }

std::string decodeTagText(std::string_view text) { return replaceAll(replaceAll(text, "#32", " "), "#13#10", "\r\n"); }

}  // namespace pm
