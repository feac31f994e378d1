#include "platform/text/oledate.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace qrv {
namespace {
constexpr int64_t kOleEpochFromUnix = -25569;  // 1899-12-30 is 25569 days before 1970-01-01
constexpr double kMsPerDay = 86400000.0;
}  // namespace

int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

double toOleDate(const CivilTime& t)
{
    const int64_t days = daysFromCivil(t.year, t.month, t.day) - kOleEpochFromUnix;
    const double frac = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond;
    const double f = frac / kMsPerDay;
    // Before the epoch the day counts down while the time of day counts up.
    return days >= 0 ? double(days) + f : double(days) - f;
}

CivilTime fromOleDate(double date)
{
    // Split into a signed whole day and a positive time of day.
    double whole = std::trunc(date);
    double frac = std::fabs(date - whole);
    int64_t ms = std::llround(frac * kMsPerDay);
    if (ms >= int64_t(kMsPerDay)) {
        // Midnight of the next day: one day on, before the epoch as after it.
        ms -= int64_t(kMsPerDay);
        whole += 1.0;
    }
    int64_t day = int64_t(whole);
    // Day -0.x belongs to 1899-12-30 as well; the sign only matters below 0.
    CivilTime t;
    civilFromDays(day + kOleEpochFromUnix, t.year, t.month, t.day);
    t.hour = int(ms / 3600000);
    t.minute = int(ms / 60000 % 60);
    t.second = int(ms / 1000 % 60);
    t.millisecond = int(ms % 1000);
    return t;
}

bool isValidOleDate(double date)
{
    // 1 January 100 runs from -657434 down to just above -657435.
    return std::isfinite(date) && date > -657435.0 && date < 2958466.0;
}

CivilTime localNow()
{
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = std::time_t(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                     int(ms % 1000)};
}

double oleDateFromUnixSeconds(double seconds)
{
    const double days = std::floor(seconds / 86400.0);
    const double frac = (seconds - days * 86400.0) / 86400.0;
    const double whole = days - double(kOleEpochFromUnix);
    return whole >= 0 ? whole + frac : whole - frac;
}

double unixSecondsFromOleDate(double date)
{
    const double whole = std::trunc(date);
    const double frac = std::fabs(date - whole);
    return (whole + double(kOleEpochFromUnix)) * 86400.0 + frac * 86400.0;
}

}  // namespace qrv
