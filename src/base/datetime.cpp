/*
 * Calendar arithmetic on the Gregorian calendar, based on a count of days from 1970-01-01.
 * daysFromCivil and civilFromDays are inverses for valid dates, and the Unix time and weekday
 * functions build on them. No time zone is applied except in nowLocal, which takes the system's
 * local time.
 */
#include "base/datetime.h"

#include <ctime>

namespace pm {

std::int64_t daysFromCivil(int year, int month, int day) noexcept {
    // Howard Hinnant's days_from_civil.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too, so the year within the 400-year era stays in 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Counts months from March as 0, which puts the leap day at the end of the year.
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

DateTime civilFromDays(std::int64_t z) noexcept {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days so that dividing by 365 gives the year of the era.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    DateTime dt;
    // January and February belong to the previous March-based year, so one is added back.
    dt.year = static_cast<int>(y + (m <= 2 ? 1 : 0));
    dt.month = static_cast<int>(m);
    dt.day = static_cast<int>(d);
    return dt;
}

DateTime dateTimeFromUnix(std::int64_t seconds) noexcept {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1,
    // second 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime dt = civilFromDays(days);
    dt.hour = static_cast<int>(rest / 3600);
    dt.minute = static_cast<int>(rest / 60 % 60);
    dt.second = static_cast<int>(rest % 60);
    return dt;
}

std::int64_t unixFromDateTime(const DateTime& dt) noexcept {
    return daysFromCivil(dt.year, dt.month, dt.day) * 86400 + dt.hour * 3600LL + dt.minute * 60LL + dt.second;
}

bool isLeapYear(int year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) noexcept {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month gives 0 and never reaches the table.
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int dayOfWeekSundayFirst(int year, int month, int day) noexcept {
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    const std::int64_t d = daysFromCivil(year, month, day);
    std::int64_t w = (d + 4) % 7;  // 0 = Sunday
    // The remainder is negative for dates early enough before 1970; this brings it back to 0 to 6.
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

int dayOfWeekMondayFirst(int year, int month, int day) noexcept {
    const int s = dayOfWeekSundayFirst(year, month, day);
    // Sunday moves from 1 to 7 and the other days shift down, so Monday is 1.
    return s == 1 ? 7 : s - 1;
}

DateTime nowLocal() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0.
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace pm
