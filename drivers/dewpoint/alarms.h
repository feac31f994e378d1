// The dew-point logger's event records: packed start and end moments and an
// alarm id, turned into alarm data with times from the batch start, a type,
// the related channel and a text.
#pragma once

#include "drivers/facade/driverinterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::hygrel {

// What an alarm text needs of the batch header.
struct AlarmLimits {
    int16_t airLower = 0, airUpper = 0;
    int16_t rhLower = 0, rhUpper = 0;
    int16_t tc1Lower = 0, tc1Upper = 0;
    int16_t tc2Lower = 0, tc2Upper = 0;
    int16_t deltaT = 0;
};

// The limits of a batch header (88 bytes, low byte first).
AlarmLimits LimitsFromHeader(const std::vector<uint8_t>& header);

// A limit in tenths as text: "%.1f" of the degrees and the unit, in
// Fahrenheit when `fahrenheit`.
std::string FormatLimit(int16_t tenths, bool fahrenheit);

// The moment packed in five bytes as an automation date; false when the
// fields are no valid moment.
bool DecodeAlarmMoment(const uint8_t* bytes, double& date);

// One 11-byte record to alarm data, times relative to the batch start.
drivers::_HY1_AlarmData DecodeAlarm(const uint8_t* record, double batchStart, const AlarmLimits& limits,
                                    bool fahrenheit);

}  // namespace qrv::hygrel
