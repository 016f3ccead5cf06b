/*
 * Checks how dates turn into text and where the names and masks for that come from. A DateNames
 * starts with built-in Czech lists and masks; load replaces the values that its file gives, and
 * resolveConfFile picks the file from several folders. The formatting functions take the finished
 * DateNames and fill in the tokens of a mask, either the stored one or one passed in. The file
 * tests work in a temporary folder, so they depend on nothing installed on the machine.
 */
#include "generator/datenames.h"

#include "support/testsupport.h"

#include "base/apphome.h"
#include "base/errors.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::cp;
using test::messageOf;

// Saturday 3 April 2004, 09:05:07.
const DateTime kSaturday{2004, 4, 3, 9, 5, 7};

TEST(FormatDateMask, defaultMask) { EXPECT_EQ(formatDateMask(kSaturday, DateNames()), "03. 04. 2004"); }

TEST(FormatDateMask, tokens) {
    struct Row {
        const char* name;
        std::string mask;
        std::string expected;
    };
    // The leading 0 in a token asks for two digits. The short day name is the first two letters of
    // the full one, "so" from "sobota", and the short month name usually the first three. Tokens
    // are case-sensitive and need their closing bracket, so <DAY> and <fullyear! come out
    // unchanged.
    const Row rows[] = {
        {"short date and time", "<nday> <0day>.<0month>.<year> <0hour>:<0minute>", "so 03.04.04 09:05"},
        {"day tokens side by side", "<day>|<0day>|<nday>|<nameday>", "3|03|so|sobota"},
        {"month tokens", "<month>|<0month>|<nmonth>|<namemonth>", "4|04|dub|duben"},
        {"year tokens", "<year>|<fullyear>", "04|2004"},
        {"time tokens", "<hour>|<0hour>|<minute>|<0minute>|<second>|<0second>", "9|09|5|05|7|07"},
        {"every occurrence", "<day><day>", "33"},
        {"text that is no token is copied", "Date: <DAY> <fullyear! <>", "Date: <DAY> <fullyear! <>"},
        {"empty mask", "", ""},
    };
    const DateNames names;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(formatDateMask(r.mask, kSaturday, names), r.expected);
    }
}

TEST(FormatDateMask, namesAreFilledInBeforeTheLaterTokens) {
    DateNames names;
    // The list starts with Sunday, so Saturday takes the seventh entry. <nameday> becomes
    // <fullyear>, and because the year tokens are replaced after the names, that text turns into
    // 2004.
    names.days = "1,2,3,4,5,6,<fullyear>";
    names.dateMask = "<nameday> <0hour>";
    EXPECT_EQ(formatDateMask(kSaturday, names), "2004 09");
}

TEST(DateNames, namesByPosition) {
    DateNames names;
    EXPECT_EQ(dayName(kSaturday, names), "sobota");
    EXPECT_EQ(dayName({2004, 4, 4}, names), cp("neděle"));
    EXPECT_EQ(monthName(kSaturday, names), "duben");
    EXPECT_EQ(shortMonthName({2004, 6, 1}, names), cp("čer"));
    // The July name begins with the same three letters as the June name. July therefore takes its
    // first two letters and its last one, which keeps the two short names apart.
    EXPECT_EQ(shortMonthName({2004, 7, 1}, names), cp("čec"));
    EXPECT_EQ(shortMonthName({2004, 12, 1}, names), "pro");

    names.months = "January,February,March,April,May,June,July";
    // The July rule goes by the month number and not by the Czech word: "Ju" plus the last letter
    // "y".
    EXPECT_EQ(shortMonthName({2004, 7, 1}, names), "Juy");
    EXPECT_EQ(formatDateMask("<nmonth>", {2004, 7, 1}, names), "Juy");
    // Too few entries: empty names and short names.
    EXPECT_EQ(monthName({2004, 8, 1}, names), "");
    EXPECT_EQ(formatDateMask("[<nmonth>|<namemonth>]", {2004, 8, 1}, names), "[|]");
    names.days = "Sun,,Mon";
    // Empty entries are skipped when counting, so "Sun,,Mon" holds two words and Monday, the
    // second day, gets "Mon". Saturday would need a seventh word and gets an empty name.
    EXPECT_EQ(dayName({2004, 4, 5}, names), "Mon");  // a Monday; the empty entry is no word
    EXPECT_EQ(formatDateMask("[<nday>]", kSaturday, names), "[]");
}

TEST(FormatArchiveMask, monthAndYearTokensOnly) {
    DateNames names;
    EXPECT_EQ(formatArchiveMask(2003, 4, names), "duben 2003");
    names.archMask = "<nmonth> <year> <0month> <day>";
    // An archive mask has a year and a month to work with but no day, so <day> is copied as plain
    // text.
    EXPECT_EQ(formatArchiveMask(2003, 7, names), cp("čec 03 07 <day>"));
}

TEST(DateNames, loadReadsEveryKey) {
    test::TempDir dir;
    // Section and key names match in any case, blanks around the equals sign and quotes around a
    // value are dropped, and both kinds of line end are accepted.
    const std::string path = dir.write("datum.dat",
                                       "[Date]\r\n"
                                       "DateMask = <day>.<month>.\r\n"
                                       "archmask=\"<namemonth>\"\r\n"
                                       "[names]\n"
                                       "days=Su,Mo,Tu,We,Th,Fr,Sa\n"
                                       "months=" +
                                           cp("leden,únor") + "\n");
    const DateNames names = DateNames::load(path);
    EXPECT_EQ(names.dateMask, "<day>.<month>.");
    EXPECT_EQ(names.archMask, "<namemonth>");
    EXPECT_EQ(names.days, "Su,Mo,Tu,We,Th,Fr,Sa");
    EXPECT_EQ(names.months, cp("leden,únor"));
    EXPECT_EQ(dayName(kSaturday, names), "Sa");
}

TEST(DateNames, missingFileOrKeysGiveDefaults) {
    test::TempDir dir;
    const DateNames defaults;
    struct Row {
        const char* name;
        std::string path;
    };
    const Row rows[] = {
        {"empty path", ""},
        {"missing file", dir.file("none.dat")},
        {"no sections", dir.write("flat.dat", "datemask=x\r\ndays=a,b\r\n")},
        {"binary garbage", dir.write("bin.dat", std::string("\0\xff[\x01=\r\r\n[date\n=\n\0", 16))},
        {"unclosed section with long line", dir.write("long.dat", "[date\n" + std::string(100000, '=') + "\n")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DateNames names;
        // A path that is empty, leads nowhere or holds no usable keys is no error: load has to
        // return the built-in values without throwing.
        ASSERT_NO_THROW(names = DateNames::load(r.path));
        EXPECT_EQ(names.dateMask, defaults.dateMask);
        EXPECT_EQ(names.archMask, defaults.archMask);
        EXPECT_EQ(names.days, defaults.days);
        EXPECT_EQ(names.months, defaults.months);
    }

    const DateNames partial = DateNames::load(dir.write("part.dat", "[names]\r\ndays=\r\n"));
    EXPECT_EQ(partial.days, "");  // present but empty is not missing
    EXPECT_EQ(partial.months, defaults.months);
    EXPECT_EQ(partial.dateMask, defaults.dateMask);
    // The empty list given in the file is kept, so there is no word for any day and the name is
    // empty, not the built-in one.
    EXPECT_EQ(dayName(kSaturday, partial), "");
}

// Regression: a date-names file that was there but could not be read gave the built-in names,
// and a run wrote every page with them in place of the author's.
TEST(DateNames, aFileThatCannotBeReadStopsWithItsName) {
    test::TempDir dir;
    // A folder exists but cannot be read as a file, even by root, so it tells the unreadable case
    // from the missing one. The message carries the path and the system's reason.
    EXPECT_EQ(messageOf<FileError>([&] { DateNames::load(dir.path()); }),
              "Cannot read file \"" + dir.path() + "\". Is a directory");
}

TEST(ResolveDateNamesPath, confFolderThenHomeThenDataFolders) {
    test::TempDir dir;
    AppHome home;
    home.home = dir.file("home");
    home.dataDirs = {dir.file("share1"), dir.file("share2")};
    const std::string conf = dir.file("project/conf");

    // The files are created from the lowest rank to the highest, and the earlier ones stay in
    // place. Each new file must therefore win over those already there: second data folder, first
    // data folder, home, conf.
    EXPECT_EQ(resolveConfFile("datum.dat", conf, home), "") << "nothing anywhere";
    const std::string inData2 = dir.write("share2/datum.dat", "");
    EXPECT_EQ(resolveConfFile("datum.dat", conf, home), inData2);
    const std::string inData1 = dir.write("share1/datum.dat", "");
    EXPECT_EQ(resolveConfFile("datum.dat", conf, home), inData1);
    const std::string inHome = dir.write("home/datum.dat", "");
    EXPECT_EQ(resolveConfFile("datum.dat", conf, home), inHome);
    const std::string inConf = dir.write("project/conf/datum.dat", "");
    EXPECT_EQ(resolveConfFile("datum.dat", conf, home), inConf);
    // A trailing slash on the conf folder must not change the path that is returned.
    EXPECT_EQ(resolveConfFile("datum.dat", conf + "/", home), inConf);
    EXPECT_EQ(resolveConfFile("datum.dat", "", home), inHome) << "no conf folder set";

    // A name with a folder is taken as it stands, even when a bare name would be found.
    const std::string elsewhere = dir.write("other/datum.dat", "");
    EXPECT_EQ(resolveConfFile(elsewhere, conf, home), elsewhere);
    // A path with a folder that leads to no file gives an empty result and does not fall back to
    // the search, although datum.dat exists in four of the searched places.
    EXPECT_EQ(resolveConfFile(dir.file("missing/datum.dat"), conf, home), "");
    EXPECT_EQ(resolveConfFile("", conf, home), "");
}

}  // namespace
}  // namespace pm
