#pragma once

#include "base/codepage.h"
#include "base/datetime.h"

#include <string>
#include <string_view>

namespace pm {

struct AppHome;
class IniFile;

// The date-names file: the date mask of a post's date, the mask of a monthly archive's name and
// the localized day and month names. Every key is optional and has a built-in Czech default:
//
//   [date]   datemask = <0day>. <0month>. <fullyear>
//            archmask = <namemonth> <fullyear>
//   [names]  days     = comma-separated, Sunday first
//            months   = comma-separated, January first
//
// A key that is present but empty gives an empty value, not the default. A generation run loads
// the file once and passes it on: its content cannot change within a run.
struct DateNames {
    std::string dateMask = "<0day>. <0month>. <fullyear>";
    std::string archMask = "<namemonth> <fullyear>";
    std::string days = w1250("neděle,pondělí,úterý,středa,čtvrtek,pátek,sobota");
    std::string months = w1250("leden,únor,březen,duben,květen,červen,červenec,srpen,září,říjen,listopad,prosinec");

    // A missing file or an empty path gives the defaults; a damaged file is read as far as the INI
    // layer reads it. A file that is there but cannot be read throws FileError naming it, so a
    // run never writes pages with the built-in names in place of the author's.
    static DateNames load(std::string_view path);
    static DateNames fromIni(const IniFile& ini);
};

// Where a file the project names lies (the date names "datum.dat", the include list
// "includes.dat"). A name without a folder is looked for in the project's conf folder, then in
// the application home, then in the installed data folders; a name with a folder is used as it
// stands. Gives the first path where something is, readable or not, or an empty text when there
// is nothing at any of them.
std::string resolveConfFile(std::string_view fileSetting, std::string_view pathCONF, const AppHome& home);

// Names by position in the comma-separated lists (1 = Sunday for days); a list with too few
// entries gives an empty name.
std::string dayName(const DateTime& date, const DateNames& names);
std::string monthName(const DateTime& date, const DateNames& names);
// The first three characters of the month name; for July the first two and the last one.
std::string shortMonthName(const DateTime& date, const DateNames& names);

// The date mask with its 16 tokens filled in from date and time: <day> <0day> <nday> <nameday>
// <month> <0month> <nmonth> <namemonth> <year> <fullyear> <hour> <0hour> <minute> <0minute>
// <second> <0second>, replaced in that order, each at every occurrence, so a token formed by an
// earlier replacement is filled in too when its turn comes. Other text is copied unchanged.
std::string formatDateMask(const DateTime& dateTime, const DateNames& names);
// The same with another mask.
std::string formatDateMask(std::string_view mask, const DateTime& dateTime, const DateNames& names);
// The archive mask of a month: only the month and year tokens, in the same order.
std::string formatArchiveMask(int year, int month, const DateNames& names);
std::string formatArchiveMask(std::string_view mask, int year, int month, const DateNames& names);

}  // namespace pm
