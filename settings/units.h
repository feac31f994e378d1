// The program's internal quantities as text in the user's units: lengths in
// whole millimetres, line speeds in millimetres per hour, temperatures and
// their differences as reading words, humidity and gloss readings, durations
// in hundredths of a second. Every view, table, report and edit control
// formats through these, so they fix the rounding and the error marks.
#pragma once

#include "data/readingword.h"

#include <ctime>
#include <functional>
#include <string>

namespace qrv {

// Length units: 0 mm, 1 cm, 2 m, 3 inches, 4 feet, 5 feet and inches.
// Temperature units: 0 Celsius, 1 Fahrenheit. Speed time units: 0 per second,
// 1 per minute, 2 per hour.

// 1 decimal separator, 2 date separator, 3 time separator (the user's locale,
// read once), 4 inch mark, 5 foot mark, 6 "°C", 7 "°F", 8 " %"; else empty.
std::string GetUnitText(int index);
// Forgets the separators read from the locale, so the next use reads them
// again (the program reads them once per run; tests switch locales).
void ResetUnitTexts();
// The separators shown to the user (GetUnitText 1 to 3) in the language the
// program was set to; empty texts keep the locale's. Files keep the locale's
// own separators (GetLocaleUnitText), whatever language is shown.
void SetDisplaySeparators(const std::string& decimal, const std::string& date, const std::string& time);
// 1 decimal separator, 2 date separator, 3 time separator of the user's
// locale, untouched by SetDisplaySeparators; else as GetUnitText.
std::string GetLocaleUnitText(int index);

// Dates shown to the user: a strftime pattern (%a %A %b %B %d %e %H %m %M %S
// %y %Y %x %X %c) filled in by the formatter the program installed for its
// language, else by strftime in the user's locale.
using DateFormatter = std::function<std::string(const std::tm& time, const std::string& pattern)>;
void SetDateFormatter(DateFormatter formatter);
std::string FormatDisplayDate(const std::tm& time, const char* pattern);

void LengthUnitText(std::string& text, int lengthUnit);
void FormatLength(std::string& text, int millimetres, int lengthUnit, int decimals);
void FormatSpeedUnitText(std::string& text, int lengthUnit, int timeUnit);
void FormatSpeed(std::string& text, int millimetresPerHour, int lengthUnit, int timeUnit, int decimals);

void TemperatureUnitText(std::string& text, int unit);
double DecodeTemperatureInUnit(ReadingWord reading, int unit);
ReadingWord EncodeTemperatureFromUnit(double value, int unit);
double DecodeTemperatureDifference(ReadingWord reading, int unit);
void FormatTemperature(std::string& text, ReadingWord reading, int unit);
void FormatTemperatureDifference(std::string& text, ReadingWord reading, int unit);
void FormatRateUnit(std::string& text, int unit);
void FormatPercentReading(std::string& text, ReadingWord reading);
void FormatPlainReading(std::string& text, ReadingWord reading);
// "*OC", "*LO", "*HI", "*CJ" or "***" by the low 24 bits of an error word.
std::string ReadingErrorMark(ReadingWord reading);

void FormatDurationHint(std::string& text, int style);
void FormatDuration(std::string& text, int hundredths, int style);
int HundredthsToUnits(int hundredths);
int UnitsToHundredths(int seconds);

// Convenience forms returning the text.
inline std::string FormatTemperature(ReadingWord reading, int unit)
{
    std::string t;
    FormatTemperature(t, reading, unit);
    return t;
}
inline std::string FormatDuration(int hundredths, int style)
{
    std::string t;
    FormatDuration(t, hundredths, style);
    return t;
}

}  // namespace qrv
