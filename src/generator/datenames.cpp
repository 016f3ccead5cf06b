/*
 * Turns dates into localized text by replacing the tokens of a mask, with masks and names that
 * come from an INI file or the built-in defaults. A caller finds the file with resolveConfFile,
 * loads it once into a DateNames and passes that to the formatting functions, which keep no state
 * of their own. The date mask and the archive mask share one helper for the month and year tokens,
 * so these read alike in both.
 */
#include "generator/datenames.h"

#include "base/apphome.h"
#include "base/fileio.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

namespace {

// Replaces every occurrence of token with value(), computing the value only when the token occurs.
template <typename F>
void fill(std::string& text, std::string_view token, F&& value) {
    if (text.find(token) != std::string::npos) text = replaceAll(text, token, value());
}

// Counts bytes, which are characters in the Windows-1250 names; a shorter name comes back whole.
std::string firstChars(const std::string& s, std::size_t n) { return s.substr(0, n); }

// June and July, "červen" and "červenec", begin alike, so July takes its last letter as the third:
// "čec" beside "čer". An empty name must not reach back(), which is undefined on an empty string.
std::string shortMonthOf(int month, const std::string& name) {
    if (month != 7) return firstChars(name, 3);
    std::string s = firstChars(name, 2);
    if (!name.empty()) s.push_back(name.back());
    return s;
}

// The brackets belong to the token, so "<month>" does not match inside "<0month>".
void fillMonthAndYear(std::string& text, const DateTime& dt, const DateNames& names) {
    fill(text, "<month>", [&] { return std::to_string(dt.month); });
    fill(text, "<0month>", [&] { return twoDigits(dt.month); });
    fill(text, "<nmonth>", [&] { return shortMonthName(dt, names); });
    fill(text, "<namemonth>", [&] { return monthName(dt, names); });
    fill(text, "<year>", [&] {
        // 2024 gives "24"; a year of one or two digits gives an empty text, as substr(2, 2) would
        // throw on a single digit.
        const std::string y = std::to_string(dt.year);
        return y.size() > 2 ? y.substr(2, 2) : std::string();
    });
    fill(text, "<fullyear>", [&] { return std::to_string(dt.year); });
}

}  // namespace

// Each key is taken on its own: a file with only "months" keeps the default masks and day names.
DateNames DateNames::fromIni(const IniFile& ini) {
    DateNames n;
    if (auto v = ini.read("date", "datemask")) n.dateMask = std::move(*v);
    if (auto v = ini.read("date", "archmask")) n.archMask = std::move(*v);
    if (auto v = ini.read("names", "days")) n.days = std::move(*v);
    if (auto v = ini.read("names", "months")) n.months = std::move(*v);
    return n;
}

// The empty path is what resolveConfFile gives when it finds nothing, so its result can be passed
// in directly.
DateNames DateNames::load(std::string_view path) {
    if (path.empty()) return DateNames();
    return fromIni(IniFile::load(path));
}

std::string resolveConfFile(std::string_view fileSetting, std::string_view pathCONF, const AppHome& home) {
    if (fileSetting.empty()) return {};
    // baseName is shorter than the setting only when there is a folder: "conf/datum.dat" has 14
    // characters, its base name 9. Such a path is tried alone, with no fallback to the conf folder
    // or the application home.
    if (baseName(fileSetting).size() != fileSetting.size()) {
        std::string path = toNativeSeparators(fileSetting);
        return pathMissing(path) ? std::string() : path;
    }
    if (!pathCONF.empty()) {
        std::string path = joinPath(toNativeSeparators(pathCONF), fileSetting);
        if (!pathMissing(path)) return path;
    }
    return home.findResource(fileSetting).value_or(std::string());
}

std::string dayName(const DateTime& date, const DateNames& names) {
    const int weekday = dayOfWeekSundayFirst(date.year, date.month, date.day);
    return nthWord(static_cast<std::size_t>(weekday), names.days, ",");
}

std::string monthName(const DateTime& date, const DateNames& names) {
    // Checked before the cast, which would turn a negative month into a huge position.
    if (date.month < 1) return {};
    return nthWord(static_cast<std::size_t>(date.month), names.months, ",");
}

std::string shortMonthName(const DateTime& date, const DateNames& names) {
    return shortMonthOf(date.month, monthName(date, names));
}

std::string formatDateMask(const DateTime& dateTime, const DateNames& names) {
    return formatDateMask(names.dateMask, dateTime, names);
}

// With the default mask, 5 March 2024 gives "05. 03. 2024". A mask without "<" returns at once, as
// it can hold no token.
std::string formatDateMask(std::string_view mask, const DateTime& dt, const DateNames& names) {
    std::string text(mask);
    if (text.find('<') == std::string::npos) return text;
    fill(text, "<day>", [&] { return std::to_string(dt.day); });
    fill(text, "<0day>", [&] { return twoDigits(dt.day); });
    fill(text, "<nday>", [&] { return firstChars(dayName(dt, names), 2); });
    fill(text, "<nameday>", [&] { return dayName(dt, names); });
    fillMonthAndYear(text, dt, names);
    fill(text, "<hour>", [&] { return std::to_string(dt.hour); });
    fill(text, "<0hour>", [&] { return twoDigits(dt.hour); });
    fill(text, "<minute>", [&] { return std::to_string(dt.minute); });
    fill(text, "<0minute>", [&] { return twoDigits(dt.minute); });
    fill(text, "<second>", [&] { return std::to_string(dt.second); });
    fill(text, "<0second>", [&] { return twoDigits(dt.second); });
    return text;
}

std::string formatArchiveMask(int year, int month, const DateNames& names) {
    return formatArchiveMask(names.archMask, year, month, names);
}

std::string formatArchiveMask(std::string_view mask, int year, int month, const DateNames& names) {
    std::string text(mask);
    if (text.find('<') == std::string::npos) return text;
    // Only year and month are set, because fillMonthAndYear reads nothing else. Day and time
    // tokens in an archive mask stay in the text as they are.
    DateTime dt;
    dt.year = year;
    dt.month = month;
    fillMonthAndYear(text, dt, names);
    return text;
}

}  // namespace pm
