/*
 * Converts settings values to and from the text kept in an IniFile. The write functions only fill
 * the IniFile passed in, and saving it is up to the caller. The read functions treat the target's
 * current value as the default, so the caller sets defaults first and a missing key leaves them.
 * Malformed values are treated differently: readIndex turns them into 0, while readFlag, readInt
 * and parseFour leave the old value. Lists, fonts and placements each add their own rule for which
 * key wins.
 */
#include "project/storage.h"

#include "base/errors.h"
#include "base/inifile.h"
#include "base/text.h"

#include <algorithm>
#include <array>

namespace pm {

void FontSpec::setHeight(int h) noexcept {
    height = h;
    // Rounded as the platform's MulDiv does: -height * 72 / 96.
    const long long num = -static_cast<long long>(h) * 72;
    // Half the divisor is added to the magnitude before the truncating division, so that both
    // signs round away from zero at a half. Height -15 gives 1080, and (1080 + 48) / 96 is 11
    // points.
    size = static_cast<int>(num >= 0 ? (num + kPixelsPerInch / 2) / kPixelsPerInch
                                     : -((-num + kPixelsPerInch / 2) / kPixelsPerInch));
}

void FontSpec::setSize(int s) noexcept {
    size = s;
    const long long num = static_cast<long long>(s) * kPixelsPerInch;
    // 11 points give 1056, and (1056 + 36) / 72 is 15, stored as height -15. Since -14 and -15
    // both give 11 points in setHeight, the two conversions are not exact inverses.
    const int px = static_cast<int>(num >= 0 ? (num + 36) / 72 : -((-num + 36) / 72));
    height = -px;
}

namespace storage {

void writeText(IniFile& ini, std::string_view section, std::string_view key, std::string_view value) {
    ini.write(section, key, protectValue(trim(value)));
}

void readText(const IniFile& ini, std::string_view section, std::string_view key, std::string& target) {
    if (auto v = ini.read(section, key)) target = std::move(*v);
}

void writeFlag(IniFile& ini, std::string_view section, std::string_view key, bool value) {
    ini.write(section, key, value ? "True" : "False");
}

void readFlag(const IniFile& ini, std::string_view section, std::string_view key, bool& target) {
    const auto v = ini.read(section, key);
    if (!v) return;
    if (iequals(*v, "true")) {
        target = true;
    } else if (iequals(*v, "false")) {
        target = false;
    }
}

void writeIndex(IniFile& ini, std::string_view section, std::string_view key, int value) {
    ini.write(section, key, std::to_string(value));
}

void readIndex(const IniFile& ini, std::string_view section, std::string_view key, int& target) {
    if (const auto v = ini.read(section, key)) target = toIntOr(*v, 0);
}

void writeList(IniFile& ini, std::string_view section, const std::vector<std::string>& items, bool protect) {
    // Without the erase, a list that shrank from five items to two would leave Item2 to Item4
    // behind in the section.
    ini.eraseSection(section);
    if (items.empty()) return;
    ini.write(section, "Count", std::to_string(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        ini.write(section, "Item" + std::to_string(i), protect ? protectValue(items[i]) : items[i]);
    }
}

void readList(const IniFile& ini, std::string_view section, std::vector<std::string>& target) {
    const auto countText = ini.read(section, "Count");
    if (!countText) return;
    int count = toIntOr(*countText, 0);
    if (count <= 0) return;
    if (count > IniFile::kMaxListCount) {
        // A damaged count: take the items that are really there.
        int highest = -1;
        // Only Item keys numbered from 0 to below the stated count matter, and the highest one
        // sets the new count. With just Item0 and Item4 present, count becomes 5 and items 1 to 3
        // read as empty; with none it becomes 0 and the target ends up empty.
        for (const auto& key : ini.keys(section)) {
            if (istartsWith(key, "Item")) {
                const int n = toIntOr(std::string_view(key).substr(4), -1);
                if (n >= 0 && n < count) highest = std::max(highest, n);
            }
        }
        count = highest + 1;
    }
    // The list is built aside and moved in at the end, so the early returns above and a throw
    // while reading leave target as it was.
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items.push_back(ini.readString(section, "Item" + std::to_string(i)));
    target = std::move(items);
}

namespace {

constexpr std::array<std::pair<unsigned, std::string_view>, 4> kStyles = {{
    {FontSpec::Bold, "fsBold"},
    {FontSpec::Italic, "fsItalic"},
    {FontSpec::Underline, "fsUnderline"},
    {FontSpec::StrikeOut, "fsStrikeOut"},
}};

std::string key(std::string_view prefix, std::string_view name) {
    std::string k(prefix);
    k += name;
    return k;
}

void readInt(const IniFile& ini, std::string_view section, const std::string& k, int& target) {
    if (const auto v = ini.read(section, k)) {
        int n = 0;
        // Unlike in readIndex, a value that is no integer keeps the target, so a damaged Charset
        // or Color does not become 0.
        try {
            n = toInt(*v);
        } catch (const ConversionError&) {
            return;
        }
        target = n;
    }
}

}  // namespace

std::string fontStyleText(unsigned style) {
    std::string out = "[";
    bool first = true;
    // Names appear in table order: bold with underline gives "[fsBold,fsUnderline]", and no style
    // gives "[]".
    for (const auto& [bit, name] : kStyles) {
        if ((style & bit) == 0) continue;
        if (!first) out += ',';
        out += name;
        first = false;
    }
    out += ']';
    return out;
}

std::string fontPitchText(FontSpec::Pitch pitch) {
    switch (pitch) {
        case FontSpec::Pitch::Variable:
            return "fpVariable";
        case FontSpec::Pitch::Fixed:
            return "fpFixed";
        case FontSpec::Pitch::Default:
            break;
    }
    return "fpDefault";
}

void writeFont(IniFile& ini, std::string_view section, std::string_view prefix, const FontSpec& font) {
    ini.write(section, key(prefix, "Charset"), std::to_string(font.charset));
    ini.write(section, key(prefix, "Color"), std::to_string(font.color));
    ini.write(section, key(prefix, "Height"), std::to_string(font.height));
    ini.write(section, key(prefix, "Name"), protectValue(trim(font.name)));
    ini.write(section, key(prefix, "Pitch"), fontPitchText(font.pitch));
    ini.write(section, key(prefix, "Size"), std::to_string(font.size));
    ini.write(section, key(prefix, "Style"), fontStyleText(font.style));
}

void readFont(const IniFile& ini, std::string_view section, std::string_view prefix, FontSpec& font) {
    readInt(ini, section, key(prefix, "Charset"), font.charset);
    int color = font.color;
    readInt(ini, section, key(prefix, "Color"), color);
    font.color = color;
    // Height is applied before Size because setHeight also computes a size. That size stays when
    // Size is missing, 0 or not a number.
    const auto h = ini.read(section, key(prefix, "Height"));
    const int height = h ? toIntOr(*h, 0) : 0;
    if (height != 0) font.setHeight(height);
    if (auto v = ini.read(section, key(prefix, "Name"))) font.name = std::move(*v);
    if (const auto v = ini.read(section, key(prefix, "Pitch"))) {
        if (iequals(*v, "fpDefault")) font.pitch = FontSpec::Pitch::Default;
        if (iequals(*v, "fpVariable")) font.pitch = FontSpec::Pitch::Variable;
        if (iequals(*v, "fpFixed")) font.pitch = FontSpec::Pitch::Fixed;
    }
    if (const auto sz = ini.read(section, key(prefix, "Size")); sz && toIntOr(*sz, 0) != 0) {
        // The size wins over the height, but a height read with it stays as it was written: a
        // file written at another screen resolution holds a pair that this one would compute
        // otherwise (-14 with 11 points, where 11 points give -15 here), and reading then writing
        // must give the file's own values back.
        font.setSize(toIntOr(*sz, 0));
        if (height != 0) font.height = height;
    }
    if (const auto v = ini.read(section, key(prefix, "Style"))) {
        // The style is rebuilt from nothing, so "[]" clears all styles, and a word that is not in
        // kStyles adds nothing.
        unsigned style = 0;
        std::size_t i = 0;
        const std::string& s = *v;
        // Each turn skips separators, then takes a word up to the next one. The closing bracket
        // gives a last empty word, which matches no name.
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '[' || s[i] == ']')) ++i;
            std::size_t j = i;
            while (j < s.size() && !(s[j] == ' ' || s[j] == ',' || s[j] == '[' || s[j] == ']')) ++j;
            const std::string_view word(s.data() + i, j - i);
            for (const auto& [bit, name] : kStyles) {
                if (iequals(word, name)) style |= bit;
            }
            i = j;
        }
        font.style = style;
    }
}

namespace {

std::string four(int a, int b, int c, int d) {
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

bool parseFour(std::string_view text, int (&out)[4]) {
    int vals[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last number takes the rest of the text, so in "1,2,3,4,5" it would be "4,5" and must
        // still pass toInt.
        const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string_view::npos) return false;
        int n = 0;
        try {
            n = toInt(trim(text.substr(start, comma - start)));
        } catch (const ConversionError&) {
            return false;
        }
        vals[i] = n;
        start = comma + 1;
    }
    // out is filled only after all four numbers were read, so a partly valid text never changes
    // it.
    std::copy(std::begin(vals), std::end(vals), std::begin(out));
    return true;
}

}  // namespace

void writePlacement(IniFile& ini, std::string_view section, const WindowPlacement& p) {
    const std::string screen = "(" + std::to_string(p.screenWidth) + "x" + std::to_string(p.screenHeight) + ")";
    ini.write(section, "Flags", std::to_string(p.flags));
    ini.write(section, "ShowCmd", std::to_string(p.showCmd));
    ini.write(section, "PixelsPerInch", std::to_string(p.pixelsPerInch));
    const std::string minMax = four(p.minX, p.minY, p.maxX, p.maxY);
    const std::string norm = four(p.left, p.top, p.right, p.bottom);
    ini.write(section, "MinMaxPos", minMax);
    // With a 1920 by 1080 screen this key is "MinMaxPos(1920x1080)", so each screen size keeps its
    // own position and the plain key holds the last one written.
    ini.write(section, "MinMaxPos" + screen, minMax);
    ini.write(section, "NormPos", norm);
    ini.write(section, "NormPos" + screen, norm);
    ini.write(section, "Visible", p.visible ? "1" : "0");
}

void readPlacement(const IniFile& ini, std::string_view section, WindowPlacement& p) {
    readIndex(ini, section, "Flags", p.flags);
    readIndex(ini, section, "ShowCmd", p.showCmd);
    readIndex(ini, section, "PixelsPerInch", p.pixelsPerInch);
    // The screen size is not read from the file: p must already hold the current one, or the wrong
    // key is looked up.
    const std::string screen = "(" + std::to_string(p.screenWidth) + "x" + std::to_string(p.screenHeight) + ")";
    int v[4];
    // The position saved for this screen size wins over the general one.
    auto mm = ini.read(section, "MinMaxPos" + screen);
    // The general key is tried only when the key for this screen is missing, not when its text is
    // malformed.
    if (!mm) mm = ini.read(section, "MinMaxPos");
    if (mm && parseFour(*mm, v)) {
        p.minX = v[0];
        p.minY = v[1];
        p.maxX = v[2];
        p.maxY = v[3];
    }
    auto np = ini.read(section, "NormPos" + screen);
    if (!np) np = ini.read(section, "NormPos");
    if (np && parseFour(*np, v)) {
        p.left = v[0];
        p.top = v[1];
        p.right = v[2];
        p.bottom = v[3];
    }
    // Any text but "0" counts as visible.
    if (const auto vis = ini.read(section, "Visible")) p.visible = *vis != "0";
}

}  // namespace storage
}  // namespace pm
