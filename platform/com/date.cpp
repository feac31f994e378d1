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
        // On to the next second; 23:59:59.6 moves on to the next day.
        int64_t days = daysFromCivil(t.year, t.month, t.day);
        int seconds = (t.hour * 60 + t.minute) * 60 + t.second + 1;
        if (seconds == 86400) {
            ++days;
            seconds = 0;
        }
        civilFromDays(days, t.year, t.month, t.day);
        t.hour = seconds / 3600;
        t.minute = seconds / 60 % 60;
        t.second = seconds % 60;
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
