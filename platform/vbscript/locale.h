// The number and date conventions that conversions follow: decimal and group
// separators, date order, names of months and days. The engine takes them from
// the user's locale the way scripts on the original platform follow the
// system's settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qrv::vbs {

struct Locale {
    int32_t lcid = 1033;
    std::string decimal = ".";
    std::string thousands = ",";
    // Short and long date patterns: d dd ddd dddd M MM MMM MMMM yy yyyy, other text literal.
    std::string shortDate = "M/d/yyyy";
    std::string longDate = "dddd, MMMM d, yyyy";
    bool time24 = false;   // h:mm:ss tt when false, HH:mm:ss when true
    std::string am = "AM";
    std::string pm = "PM";
    std::string timeSep = ":";
    std::string currency = "$";
    bool currencyBefore = true;
    std::array<std::string, 12> months{"January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December"};
    std::array<std::string, 12> monthsShort{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
        "Oct", "Nov", "Dec"};
    std::array<std::string, 7> days{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
        "Saturday"};
    std::array<std::string, 7> daysShort{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

    // Order of day, month and year in the short date pattern: "MDY", "DMY" or "YMD".
    std::string dateOrder() const;

    static Locale usEnglish() { return Locale{}; }
    // The locale of the process environment (LC_ALL, LC_TIME, LC_NUMERIC, LANG).
    static Locale fromEnvironment();
    // A locale by Windows locale id or tag ("en-gb", "de-de", ...); false when unknown.
    static bool byId(int32_t lcid, Locale& out);
    static bool byName(const std::string& tag, Locale& out);
};

}  // namespace qrv::vbs
