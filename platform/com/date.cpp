#include "platform/com/date.h"

#include <cmath>
#include <ctime>


namespace qrv::com {

bool isValidMoment(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > last)
        return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

bool makeDate(int year, int month, int day, int hour, int minute, int second, DATE& out)
{
    if (!isValidMoment(year, month, day, hour, minute, second))
        return false;
    CivilTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    out = toOleDate(t);
    return true;
}

bool splitDate(DATE date, CivilTime& out)
{
    if (!isValidOleDate(date))
        return false;
    CivilTime t = fromOleDate(date);
    if (t.millisecond >= 500) {
        // Round to the nearest second through the date itself so that 23:59:59.6
        // moves on to the next day.
        const double sign = date < 0 ? -1.0 : 1.0;
        t = fromOleDate(date + sign * (1000 - t.millisecond) / 86400000.0);
    }
    t.millisecond = 0;
    out = t;
    return true;
}

DATE nowLocal()
{
    return toOleDate(localNow());
}

}  // namespace qrv::com
