#include "posts/tags.h"

#include "app/errors.h"
#include "app/text.h"
#include "project/inifile.h"
#include "project/storage.h"

#include <array>

namespace pm {

namespace {

constexpr std::array<std::string_view, 15> kNamedKeys = {"BkSp", "Tab",  "Esc",  "Enter", "Space",
                                                          "PgUp", "PgDn", "End",  "Home",  "Left",
                                                          "Up",   "Right", "Down", "Ins",   "Del"};

}  // namespace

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
    if (t.empty()) return std::nullopt;
    if (t.size() == 1) {
        const char c = asciiUpper(t[0]);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            k.key = std::string(1, c);
            return k;
        }
        return std::nullopt;
    }
    if ((t[0] == 'F' || t[0] == 'f') && t.size() <= 3) {
        int n = 0;
        bool digits = true;
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9') digits = false;
            else n = n * 10 + (t[i] - '0');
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

std::vector<TagMenuEntry> readTagMenu(const IniFile& ini) {
    const TagList tags = readTags(ini);
    std::vector<TagMenuEntry> entries;
    for (std::size_t i = 0; i < tags.descriptions.size(); ++i) {
        entries.push_back(TagMenuEntry{tags.descriptions[i],
                                       i < tags.hotKeys.size() ? parseHotKey(tags.hotKeys[i]) : std::nullopt});
    }
    return entries;
}

std::string encodeTagText(std::string_view text) {
    return replaceAll(replaceAll(text, "\r\n", "#13#10"), " ", "#32");
}

std::string decodeTagText(std::string_view text) {
    return replaceAll(replaceAll(text, "#32", " "), "#13#10", "\r\n");
}

}  // namespace pm
