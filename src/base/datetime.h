#pragma once

#include <cstdint>

namespace pm {

// A calendar date and wall-clock time with no time zone: post time stamps are read and written
// as local clock time, without any conversion.
struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const DateTime&) const = default;
};

// Days from 1970-01-01 to the date (negative before it), exact for every Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day) noexcept;
DateTime civilFromDays(std::int64_t days) noexcept;

// 1970-01-01 00:00:00 plus seconds.
DateTime dateTimeFromUnix(std::int64_t seconds) noexcept;
// Whole seconds from 1970-01-01 00:00:00, computed from the calendar fields.
std::int64_t unixFromDateTime(const DateTime& dt) noexcept;

bool isLeapYear(int year) noexcept;
int daysInMonth(int year, int month) noexcept;
// 1 = Sunday … 7 = Saturday.
int dayOfWeekSundayFirst(int year, int month, int day) noexcept;
// 1 = Monday … 7 = Sunday.
int dayOfWeekMondayFirst(int year, int month, int day) noexcept;

// The current local date and time.
DateTime nowLocal();

}  // namespace pm
