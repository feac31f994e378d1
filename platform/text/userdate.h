// Dates and times as people type them in their own locale, for the import
// formats whose files carry them as text: the order of day, month and year
// comes from the user's short date pattern, parts may be separated by '/',
// '-' or '.', month names may be English or the locale's, a two-digit year
// means 1930 to 2029, and a time may follow (or stand alone) as h:mm[:ss]
// with an optional AM or PM.
#pragma once

#include <string>
#include <string_view>

namespace qrv {

// Order of the date parts in the user's short date pattern: "MDY", "DMY" or "YMD".
std::string UserDateOrder();

// The automation date of `text`: a date alone gives midnight, a time alone a
// value below one day (on day 0). False for text that is neither.
bool ParseUserDateTime(std::string_view text, double& oleDate);
// The same with an explicit order, for callers (and tests) that know it.
bool ParseDateTimeInOrder(std::string_view text, const std::string& order, double& oleDate);

}  // namespace qrv
