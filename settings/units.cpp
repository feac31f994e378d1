/*
 * Turns lengths, speeds, temperatures, readings and durations into display text, with rounding
 * decided here. Formatters take their separators from GetUnitText, which prefers the texts given
 * to SetDisplaySeparators and otherwise uses the locale's, loaded on first request. One Separators
 * object with one mutex holds this shared state and the installed date formatter. The mutex is not
 * recursive, so code holding it must not call GetUnitText. Set the display separators after
 * ResetUnitTexts, which clears them too.
 */
#include "settings/units.h"

#include "settings/settings.h"

#include <clocale>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace qrv {
namespace {

// The mutex guards the other fields. The initial decimal, date and time values double as fallbacks
// when the locale gives nothing.
struct Separators {
    std::mutex mutex;
    bool loaded = false;
    std::string decimal = ".", date = "/", time = ":";
    // Shown in place of the locale's; empty: the locale's.
    std::string shownDecimal, shownDate, shownTime;
    DateFormatter dates;
};

Separators& separators()
{
    static Separators s;
    return s;
}

// The separator in a strftime pattern: the first character that is not part
// of a conversion ("%d.%m.%Y" gives ".").
std::string separatorOf(const char* pattern, const char* fallback)
{
    if (!pattern)
        return fallback;
    for (const char* p = pattern; *p; ++p) {
        // A conversion is skipped whole, including an E or O modifier: in "%Ey/%m" the scan passes
        // "%Ey" and returns "/". A pattern such as "%T" has no literal character and yields the
        // fallback.
        if (*p == '%') {
            if (p[1])
                ++p;
            if (*p == 'E' || *p == 'O')
                ++p;
            continue;
        }
        if (*p != ' ')
            return std::string(1, *p);
    }
    return fallback;
}

// The caller must hold s.mutex, since this tests and writes shared fields.
void loadSeparators(Separators& s)
{
    if (s.loaded)
        return;
    // Set before the attempt, so a failed lookup is not repeated on each call; the defaults then
    // stand until ResetUnitTexts.
    s.loaded = true;
    // The user's locale from the environment, without touching the program's own.
    locale_t loc = newlocale(LC_ALL_MASK, "", locale_t(0));
    // A request for all categories fails if a single one is unavailable, so the second try asks
    // just for the two that are read here.
    if (!loc)
        loc = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", locale_t(0));
    if (!loc)
        return;
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    if (radix && *radix)
        s.decimal = std::string(radix).substr(0, 20);
    s.date = separatorOf(nl_langinfo_l(D_FMT, loc), "/");
    s.time = separatorOf(nl_langinfo_l(T_FMT, loc), ":");
    // The langinfo texts belong to loc and must be copied into strings before it is freed.
    freelocale(loc);
}

// A string of the language library, with the English text when none is loaded.
std::string text(int id, const char* english)
{
    std::string s = LoadResourceString(id);
    return s.empty() ? std::string(english) : s;
}

std::string formatted(const char* fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Replaces each "%s" of a pattern in turn by the given texts.
std::string fillPattern(const std::string& pattern, std::initializer_list<std::string> values)
{
    std::string out;
    auto it = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Scanning by hand leaves other percent signs in a language text as they are. A "%s" with
        // no value left is also copied unchanged.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && it != values.end()) {
            out += *it++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

std::string GetLocaleUnitText(int index)
{
    // Delegated before the lock is taken; GetUnitText locks the same mutex for indexes 1 to 3.
    if (index < 1 || index > 3)
        return GetUnitText(index);
    auto& s = separators();
    std::lock_guard lock(s.mutex);
    loadSeparators(s);
    return index == 1 ? s.decimal : index == 2 ? s.date : s.time;
}

void SetDisplaySeparators(const std::string& decimal, const std::string& date, const std::string& time)
{
    auto& s = separators();
    std::lock_guard lock(s.mutex);
    s.shownDecimal = decimal;
    s.shownDate = date;
    s.shownTime = time;
}

void SetDateFormatter(DateFormatter formatter)
{
    auto& s = separators();
    std::lock_guard lock(s.mutex);
    s.dates = std::move(formatter);
}

std::string FormatDisplayDate(const std::tm& time, const char* pattern)
{
    DateFormatter formatter;
    {
        auto& s = separators();
        std::lock_guard lock(s.mutex);
        // The formatter is copied under the lock and called after its release, so it may itself
        // ask for GetUnitText without deadlock.
        formatter = s.dates;
    }
    if (formatter)
        return formatter(time, pattern);
    locale_t loc = newlocale(LC_TIME_MASK, "", locale_t(0));
    if (!loc)
        loc = newlocale(LC_TIME_MASK, "C", locale_t(0));
    char buffer[160] = {};
    const size_t n = loc ? strftime_l(buffer, sizeof buffer, pattern, &time, loc)
                         : std::strftime(buffer, sizeof buffer, pattern, &time);
    if (loc)
        freelocale(loc);
    // strftime reports 0 when the result does not fit in the buffer, so an overlong date comes
    // back as empty text.
    return std::string(buffer, n);
}

std::string GetUnitText(int index)
{
    switch (index) {
    case 1:
    case 2:
    case 3: {
        auto& s = separators();
        std::lock_guard lock(s.mutex);
        loadSeparators(s);
        // The display text wins separately for each separator: setting just the decimal one leaves
        // date and time to the locale.
        const std::string& shown = index == 1 ? s.shownDecimal : index == 2 ? s.shownDate : s.shownTime;
        if (!shown.empty())
            return shown;
        return index == 1 ? s.decimal : index == 2 ? s.date : s.time;
    }
    case 4: return "\"";
    case 5: return "'";
    case 6: return "\xC2\xB0" "C";
    case 7: return "\xC2\xB0" "F";
    case 8: return " %";
    default: return {};
    }
}

// The fallbacks are restored as well, because a later failed load would otherwise leave the
// previous locale's separators in place. The date formatter stays installed.
void ResetUnitTexts()
{
    auto& s = separators();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    s.shownDecimal.clear();
    s.shownDate.clear();
    s.shownTime.clear();
    s.decimal = ".";
    s.date = "/";
    s.time = ":";
}

// An unknown unit leaves out untouched, so callers pass in a string that is already empty.
// Resource ids follow the unit number: feet, unit 4, is 133.
void LengthUnitText(std::string& out, int lengthUnit)
{
    static const char* kNames[6] = {"mm", "cm", "m", "inches", "feet", "feet and inches"};
    if (lengthUnit >= 0 && lengthUnit < 6)
        out = text(129 + lengthUnit, kNames[lengthUnit]);
}

// Splits the magnitude into a whole part and a fraction, then emits digits by truncation. Asking
// for fewer decimals therefore cuts rather than rounds: 1239 mm in metres with two decimals gives
// "1.23".
void FormatLength(std::string& out, int millimetres, int lengthUnit, int decimals)
{
    const bool negative = millimetres < 0;
    // Converted to double before the sign is dropped, because the smallest int has no positive
    // counterpart.
    const double length = std::fabs(double(millimetres));
    std::string digits;
    long whole = 0;
    float fraction = 0;
    int maxDecimals = 0;
    std::string trailer;
    switch (lengthUnit) {
    case 0: whole = long(length); break;
    case 1: {
        // The small addend keeps a value just under a digit boundary in binary from losing that
        // digit: 123 mm becomes 12.305 and prints "12.3". The metre and feet cases do the same
        // with 0.0005.
        const double v = length / 10.0 + 0.005;
        whole = long(v);
        fraction = float(v - double(whole));
        maxDecimals = 1;
        break;
    }
    case 2: {
        const double v = length / 1000.0 + 0.0005;
        whole = long(v);
        fraction = float(v - double(whole));
        maxDecimals = 3;
        break;
    }
    // Adding 0.1 counts an inch once about nine tenths is reached: 25 mm is 0.98 inch and shows as
    // 1, while 22 mm is 0.87 and shows as 0.
    case 3: whole = long(length / 25.4 + 0.1); trailer = GetUnitText(4); break;
    case 4: {
        const double v = length / 25.4 / 12.0 + 0.0005;
        whole = long(v);
        fraction = float(v - double(whole));
        maxDecimals = 2;
        trailer = GetUnitText(5);
        break;
    }
    case 5: {
        // Rounded to whole inches before splitting, so the inches part stays between 0 and 11:
        // 1800 mm gives 70 inches, shown as 5'10".
        const long inches = long(length / 25.4 + 0.1);
        out = std::string(negative ? "-" : "") + std::to_string(inches / 12) + GetUnitText(5) +
              std::to_string(inches % 12) + GetUnitText(4);
        return;
    }
    default: out = negative ? "-" : ""; return;
    }
    digits = std::to_string(whole);
    // The unit caps the precision; a zero or negative request prints no separator at all.
    int d = decimals < maxDecimals ? decimals : maxDecimals;
    if (d > 0) {
        digits += GetUnitText(1);
        for (; d > 0; --d) {
            fraction *= 10.0f;
            const int digit = int(fraction);
            // Narrowing to float can lift a fraction just below 1 to exactly 1, giving digit 10;
            // the clamp keeps the character a digit.
            digits += char('0' + (digit < 0 ? 0 : digit > 9 ? 9 : digit));
            fraction -= float(digit);
        }
    }
    out = (negative ? "-" : "") + digits + trailer;
}

// An unknown unit contributes nothing between the parentheses; metres per minute gives "(m /
// minute)" with the English texts.
void FormatSpeedUnitText(std::string& out, int lengthUnit, int timeUnit)
{
    static const char* kTimes[3] = {" / second", " / minute", " / hour"};
    std::string unit;
    LengthUnitText(unit, lengthUnit);
    const std::string per = timeUnit >= 0 && timeUnit < 3 ? text(200 + timeUnit, kTimes[timeUnit]) : std::string();
    out = "(" + unit + per + ")";
}

// The integer division drops part millimetres before FormatLength sees the value: 5000 mm per hour
// becomes 1 mm per second. Time units other than 0 and 1 keep the hourly figure.
void FormatSpeed(std::string& out, int millimetresPerHour, int lengthUnit, int timeUnit, int decimals)
{
    int v = millimetresPerHour;
    if (timeUnit == 0)
        v /= 3600;
    else if (timeUnit == 1)
        v /= 60;
    FormatLength(out, v, lengthUnit, decimals);
}

void TemperatureUnitText(std::string& out, int unit)
{
    if (unit == 0)
        out = text(253, "\xC2\xB0" "C");
    else if (unit == 1)
        out = text(254, "\xC2\xB0" "F");
}

double DecodeTemperatureInUnit(ReadingWord reading, int unit)
{
    // Zero and words with the top bit set carry no temperature. They give 0.0 in both units, not
    // 32 for Fahrenheit, so callers must test the word to tell them from a real zero.
    if (int32_t(reading) <= 0)
        return 0.0;
    const double c = DecodeTemperature(reading);
    return unit == 1 ? c * 9.0 / 5.0 + 32.0 : c;
}

ReadingWord EncodeTemperatureFromUnit(double value, int unit)
{
    // The inverse of the Fahrenheit conversion above: 212 becomes 100 before encoding.
    if (unit == 1)
        value = (value - 32.0) * 5.0 / 9.0;
    return EncodeTemperature(value);
}

double DecodeTemperatureDifference(ReadingWord reading, int unit)
{
    if (int32_t(reading) <= 0)
        return 0.0;
    const double c = DecodeTemperature(reading);
    // A difference scales without the 32 degree offset: 10 Celsius degrees are 18 Fahrenheit
    // degrees.
    return unit == 1 ? c * 9.0 / 5.0 : c;
}

std::string ReadingErrorMark(ReadingWord reading)
{
    // The mask removes the top byte, which holds the sign bit that marks an error. A zero word
    // ends up as "***".
    switch (reading & 0xFFFFFF) {
    case 1: return "*OC";
    case 2: return "*LO";
    case 3: return "*HI";
    case 4: return "*CJ";
    default: return "***";
    }
}

namespace {
// "%.1f" with the user's decimal separator in place of the C locale's point.
std::string oneDecimal(double v, const char* suffix = "")
{
    std::string s = formatted("%.1f", v);
    const size_t dot = s.find('.');
    // GetUnitText takes the mutex, so no caller may hold it here.
    if (dot != std::string::npos)
        s.replace(dot, 1, GetUnitText(1));
    return s + suffix;
}
}  // namespace

void FormatTemperature(std::string& out, ReadingWord reading, int unit)
{
    // The addend comes on top of printf's own rounding, so values slightly above a tenth move up:
    // 20.02 becomes 20.069 and shows "20.1".
    if (int32_t(reading) > 0)
        out = oneDecimal(DecodeTemperatureInUnit(reading, unit) + 0.049);
    else
        out = ReadingErrorMark(reading);
}

void FormatTemperatureDifference(std::string& out, ReadingWord reading, int unit)
{
    // Error words all give "***" here, without the specific mark that FormatTemperature shows.
    out = int32_t(reading) > 0 ? oneDecimal(DecodeTemperatureDifference(reading, unit) + 0.049) : "***";
}

void FormatRateUnit(std::string& out, int unit)
{
    std::string t;
    TemperatureUnitText(t, unit);
    out = fillPattern(text(1183, "%s/sec."), {t});
}

void FormatPercentReading(std::string& out, ReadingWord reading)
{
    // No addend here, unlike temperatures: 20.02 shows as "20.0%".
    out = int32_t(reading) > 0 ? oneDecimal(DecodeHumidity(reading), "%") : ReadingErrorMark(reading);
}

void FormatPlainReading(std::string& out, ReadingWord reading)
{
    out = int32_t(reading) > 0 ? oneDecimal(DecodeGloss(reading)) : ReadingErrorMark(reading);
}

// Style numbers match those of FormatDuration, so hint and value must change together. An unknown
// style leaves out untouched.
void FormatDurationHint(std::string& out, int style)
{
    const std::string dec = GetUnitText(1), tim = GetUnitText(3);
    switch (style) {
    case 0: out = fillPattern(text(1049, "MMM%sSS"), {tim}); break;
    case 1: out = fillPattern(text(1050, "MMM%sSS%sDD"), {tim, dec}); break;
    case 2: out = fillPattern(text(1051, "SSS%sDD"), {dec}); break;
    case 3: out = fillPattern(text(1052, "HHH%sMM"), {tim}); break;
    case 4: out = fillPattern(text(1300, "HHH%sMM%sSS"), {tim, tim}); break;
    default: break;
    }
}

void FormatDuration(std::string& out, int hundredths, int style)
{
    const long a = std::labs(long(hundredths));
    // For 372345 hundredths: 62 minutes, 3723 seconds, 3 seconds of the minute, 1 hour, 2 minutes
    // of the hour, 45 hundredths. Styles 0 to 4 then print 62:03, 62:03.45, 3723.45, 1:02 and
    // 1:02:03, given ":" and "." as separators. Unprinted parts are cut, not rounded.
    const long minutes = a / 6000, seconds = a / 100, secOfMin = seconds % 60, hours = a / 360000,
               minOfHour = minutes % 60, cents = a % 100;
    const std::string dec = GetUnitText(1), tim = GetUnitText(3);
    char buf[96];
    switch (style) {
    case 0: std::snprintf(buf, sizeof buf, "%ld%s%2.2ld", minutes, tim.c_str(), secOfMin); break;
    case 1:
        std::snprintf(buf, sizeof buf, "%ld%s%2.2ld%s%2.2ld", minutes, tim.c_str(), secOfMin, dec.c_str(), cents);
        break;
    case 2: std::snprintf(buf, sizeof buf, "%ld%s%2.2ld", seconds, dec.c_str(), cents); break;
    case 3: std::snprintf(buf, sizeof buf, "%ld%s%2.2ld", hours, tim.c_str(), minOfHour); break;
    case 4:
        std::snprintf(buf, sizeof buf, "%ld%s%2.2ld%s%2.2ld", hours, tim.c_str(), minOfHour, tim.c_str(), secOfMin);
        break;
    default: buf[0] = 0; break;
    }
    // The sign comes from the input because the parts were computed from the magnitude.
    out = (hundredths < 0 ? "-" : "") + std::string(buf);
}

// Division truncates toward zero: 199 gives 1 and -199 gives -1.
int HundredthsToUnits(int hundredths) { return hundredths / 100; }

int UnitsToHundredths(int seconds)
{
    // Multiplied in 64 bits so the limits can be tested before narrowing: 21474837 seconds would
    // exceed an int and is held at 2147483647. Negative input becomes 0.
    const long long v = (long long)seconds * 100;
    return v < 0 ? 0 : v > 2147483647 ? 2147483647 : int(v);
}

}  // namespace qrv
