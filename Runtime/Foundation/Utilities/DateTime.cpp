/*
 * Converts calendar dates, Unix times and text into the split 48-bit second count of DateTime, and
 * back into a signed number. Calendar input, including parsed text and the build stamp, goes
 * through the date constructor, which counts days from 1970 and hands the seconds to
 * UnixTimeToOstraTime. SetSeconds does the splitting for all of them.
 */
#include "Runtime/Foundation/Utilities/DateTime.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
// Row 0 is for common years and row 1 for leap years; they differ from March on.
const int kDaysBeforeMonth[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                     {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division rounds toward zero, so -1 / 4 is 0 where the floor is -1; the correction
    // applies only to inexact results with differing signs.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Leap days in years 1 to n (floor arithmetic keeps it right for years before year 1 too).
int64_t LeapDaysThrough(int64_t n)
{
    return FloorDiv(n, 4) - FloorDiv(n, 100) + FloorDiv(n, 400);
}

void SetSeconds(DateTime& d, int64_t seconds)
{
    // Keeps the low 48 bits in two's complement: -1 is stored as 0xFFFF and 0xFFFFFFFF. The
    // fraction is left to the caller.
    uint64_t s = uint64_t(seconds) & 0xFFFFFFFFFFFFULL;
    d.highSeconds = uint16_t(s >> 32);
    d.lowSeconds = uint32_t(s);
}

inline uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
inline uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) : highSeconds(0), fraction(0), lowSeconds(0)
{
    // The month indexes a table: keep it in range rather than read outside it.
    if (month < 1)
        month = 1;
    if (month > 12)
        month = 12;
    int64_t y = year;
    // Leap days are counted through the previous year, as the table row adds this year's own. For
    // 2000-03-01 that is 10950 + 7 + 60 + 0 = 11017 days. Day and time are not range-checked but
    // simply carry over, so January 32 becomes February 1.
    int64_t days = 365 * (y - 1970) + (LeapDaysThrough(y - 1) - LeapDaysThrough(1969)) +
                   kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1] + (day - 1);
    int64_t seconds = days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    UnixTimeToOstraTime(seconds, *this);
}

DateTime DateTime::FromSecondsSinceEpoch(int64_t seconds)
{
    DateTime d;
    SetSeconds(d, seconds);
    return d;
}

DateTime DateTime::FromMicrosecondsSinceEpoch(int64_t microseconds)
{
    DateTime d;
    SetSeconds(d, microseconds / 1000000);
    d.fraction = uint16_t((microseconds % 1000000) * 10);
    return d;
}

DateTime DateTime::FromISO8601DateTimeString(const char* text)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Parsing stops at the first mismatch and later fields keep their zeros, so "2021-03" becomes
    // March 1, 2021 at midnight.
    sscanf(text, "%4u-%2u-%2uT%2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second);
    if (month == 0)
        month = 1;
    if (day == 0)
        day = 1;
    return DateTime(int(year), int(month), int(day), int(hour), int(minute), int(second));
}

int64_t DateTime::GetSecondsSinceEpoch() const
{
    uint64_t s = (uint64_t(highSeconds) << 32) | lowSeconds;
    // Bit 47 is the sign of the stored count; copying it into the top 16 bits restores negative
    // times.
    if (s & 0x800000000000ULL)
        s |= 0xFFFF000000000000ULL;
    return int64_t(s);
}

bool DateTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::GetDaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DateTime::GetDaysInMonth(int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return -1;
    return kDays[month - 1];
}

bool DateTime::operator<(const DateTime& o) const
{
    if (highSeconds != o.highSeconds)
        return highSeconds < o.highSeconds;
    if (lowSeconds != o.lowSeconds)
        return lowSeconds < o.lowSeconds;
    return fraction < o.fraction;
}

bool DateTime::operator==(const DateTime& o) const
{
    return highSeconds == o.highSeconds && lowSeconds == o.lowSeconds && fraction == o.fraction;
}

void UnixTimeToOstraTime(int64_t time, DateTime& result)
{
    SetSeconds(result, time);
    // Clears any fraction left in a reused result, which would otherwise affect comparisons.
    result.fraction = 0;
}

DateTime GetCurrentTimeAsDateTime()
{
    DateTime d;
    UnixTimeToOstraTime(int64_t(time(nullptr)), d);
    return d;
}

DateTime GetBuildTimestamp()
{
    // __DATE__ is "Mmm dd yyyy" and __TIME__ "hh:mm:ss" of this unit's compilation.
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;
    char monthName[4] = {date[0], date[1], date[2], 0};
    const char* found = strstr(kMonths, monthName);
    // Each name takes three letters, so "Mar" at offset 6 gives 6 / 3 + 1 = 3.
    int month = found ? int(found - kMonths) / 3 + 1 : 1;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    sscanf(date + 4, "%d %d", &day, &year);
    sscanf(__TIME__, "%d:%d:%d", &hour, &minute, &second);
    return DateTime(year, month, day, hour, minute, second);
}

int64_t SecondsBetween(const DateTime& a, const DateTime& b)
{
    // Positive when b is the later time; fractions are ignored.
    return b.GetSecondsSinceEpoch() - a.GetSecondsSinceEpoch();
}

void ByteSwapDateTime(DateTime& value)
{
    // Each field is swapped in place without changing the field order, so a second call restores
    // the value.
    value.highSeconds = Swap16(value.highSeconds);
    value.fraction = Swap16(value.fraction);
    value.lowSeconds = Swap32(value.lowSeconds);
}
