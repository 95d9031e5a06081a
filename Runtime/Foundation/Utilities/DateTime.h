#pragma once
// A point in time as seconds since 1970-01-01 00:00:00 UTC in 48 bits (a 16-bit high part and a
// 32-bit low part) and a 16-bit fraction. The field order is part of stored data.
#include <cstdint>

struct DateTime
{
    uint16_t highSeconds;
    uint16_t fraction; // 100 ns units kept in 16 bits; set only by FromMicrosecondsSinceEpoch
    uint32_t lowSeconds;

    DateTime() : highSeconds(0), fraction(0), lowSeconds(0) {}
    // Calendar date (proleptic Gregorian, UTC). Computed in 64 bits, so dates from 2038 on are right.
    DateTime(int year, int month, int day, int hour, int minute, int second);

    static DateTime FromSecondsSinceEpoch(int64_t seconds);
    static DateTime FromMicrosecondsSinceEpoch(int64_t microseconds);
    // "%4u-%2u-%2uT%2u:%2u:%2u"; a missing or zero month or day gives 1, missing time fields 0.
    static DateTime FromISO8601DateTimeString(const char* text);

    // The 48-bit count, read as signed so that times before 1970 stay negative.
    int64_t GetSecondsSinceEpoch() const;

    static bool IsLeapYear(int year);
    static int GetDaysInYear(int year);
    // 28 for February (no year given); -1 outside 1 to 12.
    static int GetDaysInMonth(int month);

    bool operator<(const DateTime& o) const;
    bool operator==(const DateTime& o) const;
    bool operator!=(const DateTime& o) const { return !(*this == o); }
};

// Takes a 64-bit time so values after 2038 convert too; every 32-bit value converts as before.
void UnixTimeToOstraTime(int64_t time, DateTime& result);
DateTime GetCurrentTimeAsDateTime();
DateTime GetBuildTimestamp();
int64_t SecondsBetween(const DateTime& a, const DateTime& b);
void ByteSwapDateTime(DateTime& value);
