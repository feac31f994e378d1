#include "drivers/facade/conversions.h"

#include "platform/com/date.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace qrv::facade {
namespace {

constexpr double kWrap = 16777216.0;  // 2^24

// The low 24 bits of trunc(x), as two's complement would leave them, for any
// finite x (no overflow on the way).
uint32_t low24OfTrunc(double x)
{
    if (!std::isfinite(x))
        return 0;
    double t = std::fmod(std::trunc(x), kWrap);
    if (t < 0)
        t += kWrap;
    return uint32_t(t) & 0xFFFFFFu;
}

// trunc toward zero, where a product within binary noise of a whole number
// counts as that number.
double truncTolerant(double x)
{
    constexpr double kNoise = 1e-6;
    return x >= 0 ? std::trunc(x + kNoise) : std::trunc(x - kNoise);
}

int32_t cut32(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}

// Reads a number as atoi does: blanks, an optional sign, digits. Saturates
// instead of overflowing.
int readNumber(std::string_view s, size_t pos)
{
    while (pos < s.size() && (s[pos] == ' ' || (s[pos] >= '\t' && s[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        negative = s[pos] == '-';
        ++pos;
    }
    int64_t v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (v < 100000000000LL)
            v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int(v);
}

// Skips the run of digits at pos and one further character (never past the
// end of the text).
size_t skipField(std::string_view s, size_t pos)
{
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
        ++pos;
    if (pos < s.size())
        ++pos;
    return pos;
}

void readThree(std::string_view text, int& a, int& b, int& c)
{
    text = com::bstrText(text);
    size_t pos = 0;
    a = readNumber(text, pos);
    pos = skipField(text, pos);
    b = readNumber(text, pos);
    pos = skipField(text, pos);
    c = readNumber(text, pos);
}

}  // namespace

uint32_t EncodeTemperatureTruncated(double celsius)
{
    const double thousandths = (celsius + 300.0) * 1000.0;
    if (!std::isfinite(thousandths))
        return kWordSensorFault;
    return low24OfTrunc(truncTolerant(thousandths)) | kKindTemperature;
}

uint32_t EncodeTemperatureRanged(double t)
{
    if (std::isnan(t) || t <= -273.0 || t <= -100.0)
        return kWordSensorFault;
    if (t < -50.0)
        return kWordUnderRange;
    if (t > 5000.0)
        return kWordSensorFault;
    if (t > 1200.0)
        return kWordOverRange;
    return EncodeTemperatureTruncated(t);
}

uint32_t EncodeTemperatureChecked(double t)
{
    if (std::isnan(t) || t <= -273.0)
        return kWordSensorFault;
    if (t <= -199.0)
        return kWordNoValue;
    if (t <= -100.0)
        return kWordSensorFault;
    if (t < -50.0)
        return kWordUnderRange;
    if (t > 1000.0)
        return kWordSensorFault;
    if (t > 500.0)
        return kWordOverRange;
    return EncodeTemperatureTruncated(t);
}

uint32_t EncodeHumidityChecked(double rh)
{
    if (std::isnan(rh) || rh < 0.0 || rh > 101.0)
        return kWordNoValue;
    return low24OfTrunc(rh * 100.0 + 0.5) | kKindHumidity;
}

uint32_t EncodeFirstGenTemperature(double value, double check)
{
    if (!(check >= 0.0 && check <= 4094.0))
        return kWordSensorFault;
    const double t = value * 0.3125;
    if (!(t >= -273.0))
        return kWordSensorFault;
    return EncodeTemperatureTruncated(std::floor(t + 0.5));
}

double DecodeTemperatureMagnitude(uint32_t word)
{
    if (word == 0 || (word & 0x80000000u))
        return 0.0;
    return double(word & 0xFFFFFFu) * 0.001 - 300.0;
}

int32_t WordToFirstGenRaw(uint32_t word)
{
    return int32_t(std::trunc(DecodeTemperatureMagnitude(word) * 3.2 + 0.5));
}

int16_t WordToTenthsOfDegree(uint32_t word)
{
    const double x = DecodeTemperatureMagnitude(word);
    const double t = x > 0 ? std::trunc(x * 10.0 + 0.5) : std::trunc(x * 10.0 - 0.5);
    return int16_t(uint16_t(uint32_t(int32_t(t))));
}

double DecodeReadingOrError(uint32_t word)
{
    if (word == 0 || (word & 0x80000000u)) {
        const uint32_t code = word & 0xFFFFFFu;
        if (code >= 1 && code <= 5)
            return -999.0 - double(code);
        return -2000.0;
    }
    const uint32_t magnitude = word & 0xFFFFFFu;
    switch ((word >> 24) & 0x7F) {
    case 1:
        return double(magnitude) * 0.001 - 300.0;
    case 3:
    case 8:
        return double(magnitude) * 0.01;
    default:
        return -3000.0;
    }
}

com::DATE ParseLoggerDateTime(std::string_view date, std::string_view time)
{
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    readThree(date, day, month, year);
    readThree(time, hour, minute, second);
    com::DATE result = 0.0;
    if (!com::makeDate(year, month, day, hour, minute, second, result))
        return 0.0;
    return result;
}

std::string FormatLoggerDate(com::DATE date)
{
    CivilTime t{0, 0, 0};
    if (!com::splitDate(date, t))
        t = CivilTime{0, 0, 0};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%2.2d-%2.2d-%d", t.day, t.month, t.year);
    return buf;
}

std::string FormatLoggerTime(com::DATE date)
{
    CivilTime t{0, 0, 0};
    if (!com::splitDate(date, t))
        t = CivilTime{0, 0, 0};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d", t.hour, t.minute, t.second);
    return buf;
}

int32_t SecondsToHundredths(int32_t seconds)
{
    return cut32(int64_t(seconds) * 100);
}

int32_t SecondsToMilliseconds(int32_t seconds)
{
    return cut32(int64_t(seconds) * 1000);
}

int32_t HundredthsToSeconds(int32_t hundredths)
{
    return hundredths / 100;
}

int CountProbeBits(uint32_t layout)
{
    return std::popcount(layout);
}

}  // namespace qrv::facade
