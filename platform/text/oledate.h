// Automation dates: a double counting days since 30 December 1899, the time of
// day as the fraction. Before that day the whole part counts backwards while
// the fraction still runs forwards: -1.25 is 29 December 1899, 06:00.
#pragma once

#include <cstdint>

namespace qrv {

struct CivilTime {
    int year = 1899;
    int month = 12;  // 1..12
    int day = 30;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(int64_t days, int& year, int& month, int& day);

// The OLE date of a civil time (milliseconds included).
double toOleDate(const CivilTime& t);

// The civil time of an OLE date, rounded to the nearest millisecond.
CivilTime fromOleDate(double date);

// Valid range of automation dates: years 100 to 9999.
bool isValidOleDate(double date);

// The local wall-clock time now, to the millisecond.
CivilTime localNow();

// Seconds since the Unix epoch (UTC, no zone applied) and back.
double oleDateFromUnixSeconds(double seconds);
double unixSecondsFromOleDate(double date);

}  // namespace qrv
