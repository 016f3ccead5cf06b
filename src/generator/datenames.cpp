#include "generator/datenames.h"

#include "app/apphome.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/text.h"
#include "generator/texthelpers.h"
#include "project/inifile.h"

namespace pm {

namespace {

// Replaces every occurrence of token with value(), computing the value only when the token occurs.
template <typename F>
void fill(std::string& text, std::string_view token, F&& value) {
    if (text.find(token) != std::string::npos) text = replaceAll(text, token, value());
}

std::string firstChars(const std::string& s, std::size_t n) { return s.substr(0, n); }

std::string shortMonthOf(int month, const std::string& name) {
    if (month != 7) return firstChars(name, 3);
    std::string s = firstChars(name, 2);
    if (!name.empty()) s.push_back(name.back());
    return s;
}

void fillMonthAndYear(std::string& text, const DateTime& dt, const DateNames& names) {
    fill(text, "<month>", [&] { return std::to_string(dt.month); });
    fill(text, "<0month>", [&] { return TwoDigits(dt.month); });
    fill(text, "<nmonth>", [&] { return ShortMonthName(dt, names); });
    fill(text, "<namemonth>", [&] { return MonthName(dt, names); });
    fill(text, "<year>", [&] {
        const std::string y = std::to_string(dt.year);
        return y.size() > 2 ? y.substr(2, 2) : std::string();
    });
    fill(text, "<fullyear>", [&] { return std::to_string(dt.year); });
}

}  // namespace

DateNames DateNames::fromIni(const IniFile& ini) {
    DateNames n;
    if (auto v = ini.read("date", "datemask")) n.dateMask = std::move(*v);
    if (auto v = ini.read("date", "archmask")) n.archMask = std::move(*v);
    if (auto v = ini.read("names", "days")) n.days = std::move(*v);
    if (auto v = ini.read("names", "months")) n.months = std::move(*v);
    return n;
}

DateNames DateNames::load(std::string_view path) {
    if (path.empty()) return DateNames();
    return fromIni(IniFile::load(path));
}

std::string resolveConfFile(std::string_view fileSetting, std::string_view pathCONF, const AppHome& home) {
    if (fileSetting.empty()) return {};
    if (baseName(fileSetting).size() != fileSetting.size()) {
        std::string path = toNativeSeparators(fileSetting);
        return fileExists(path) ? path : std::string();
    }
    if (!pathCONF.empty()) {
        std::string path = joinPath(toNativeSeparators(pathCONF), fileSetting);
        if (fileExists(path)) return path;
    }
    return home.findResource(fileSetting).value_or(std::string());
}

std::string DayName(const DateTime& date, const DateNames& names) {
    const int weekday = dayOfWeekSundayFirst(date.year, date.month, date.day);
    return NthWord(static_cast<std::size_t>(weekday), names.days, ",");
}

std::string MonthName(const DateTime& date, const DateNames& names) {
    if (date.month < 1) return {};
    return NthWord(static_cast<std::size_t>(date.month), names.months, ",");
}

std::string ShortMonthName(const DateTime& date, const DateNames& names) {
    return shortMonthOf(date.month, MonthName(date, names));
}

std::string FormatDateMask(const DateTime& dateTime, const DateNames& names) {
    return FormatDateMask(names.dateMask, dateTime, names);
}

std::string FormatDateMask(std::string_view mask, const DateTime& dt, const DateNames& names) {
    std::string text(mask);
    if (text.find('<') == std::string::npos) return text;
    fill(text, "<day>", [&] { return std::to_string(dt.day); });
    fill(text, "<0day>", [&] { return TwoDigits(dt.day); });
    fill(text, "<nday>", [&] { return firstChars(DayName(dt, names), 2); });
    fill(text, "<nameday>", [&] { return DayName(dt, names); });
    fillMonthAndYear(text, dt, names);
    fill(text, "<hour>", [&] { return std::to_string(dt.hour); });
    fill(text, "<0hour>", [&] { return TwoDigits(dt.hour); });
    fill(text, "<minute>", [&] { return std::to_string(dt.minute); });
    fill(text, "<0minute>", [&] { return TwoDigits(dt.minute); });
    fill(text, "<second>", [&] { return std::to_string(dt.second); });
    fill(text, "<0second>", [&] { return TwoDigits(dt.second); });
    return text;
}

std::string FormatArchiveMask(int year, int month, const DateNames& names) {
    return FormatArchiveMask(names.archMask, year, month, names);
}

std::string FormatArchiveMask(std::string_view mask, int year, int month, const DateNames& names) {
    std::string text(mask);
    if (text.find('<') == std::string::npos) return text;
    DateTime dt;
    dt.year = year;
    dt.month = month;
    fillMonthAndYear(text, dt, names);
    return text;
}

}  // namespace pm
