// Automation dates (DATE): days since 30 December 1899 as a double, the time of
// day as the fraction (see platform/text/oledate.h for the conversions).
// These helpers add the checks the components make on a moment given as parts.
#pragma once

#include "platform/com/variant.h"
#include "platform/text/oledate.h"

namespace qrv::com {

// True when the parts form a moment automation accepts: year 100 to 9999,
// month 1 to 12, day within the month, hours 0 to 23, minutes and seconds 0
// to 59.
bool isValidMoment(int year, int month, int day, int hour, int minute, int second);

// The DATE of the moment, or false (out unchanged) when the parts are no
// valid moment.
bool makeDate(int year, int month, int day, int hour, int minute, int second, DATE& out);

// The parts of a DATE rounded to the second; false for a date outside the
// years 100 to 9999 or not a number.
bool splitDate(DATE date, CivilTime& out);

// The current local date and time.
DATE nowLocal();

}  // namespace qrv::com
