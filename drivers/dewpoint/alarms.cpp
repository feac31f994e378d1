/*
 * Decodes logger events into alarm data that can be shown to a user. LimitsFromHeader takes the
 * configured limits out of the batch header; DecodeAlarm then unpacks a record's two moments,
 * turns them into seconds from the batch start, and lets the alarm id choose type, channel and
 * text. Limits stay in tenths until a text is built, and are cut to whole units there.
 */
#include "drivers/dewpoint/alarms.h"

#include "platform/com/date.h"

#include <cmath>
#include <cstdio>

namespace qrv::hygrel {
namespace {

int16_t LowSigned(const std::vector<uint8_t>& h, size_t at)
{
    // The low byte comes first, and the cast to 16 bits restores the sign: bytes 38 FF make
    // 0xFF38, which is -200.
    return int16_t(uint16_t(h[at] | (h[at + 1] << 8)));
}

// Seconds from the batch start to a moment; 0 when the moment is not valid.
double SecondsFromStart(const uint8_t* bytes, double batchStart)
{
    double date = 0;
    if (!DecodeAlarmMoment(bytes, date))
        return 0;
    // Dates are fractions of a day, so a whole minute can come out as 59.9999995 seconds; the tiny
    // addition lifts it past 60 before the fraction is cut.
    return std::trunc((date - batchStart) * 86400.0 + 5.787037037037037e-6);
}

std::string Format(const char* pattern, const std::string& value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

std::string Humidity(const char* pattern, int16_t tenths)
{
    char text[64];
    // The word is taken as unsigned, so 655 tenths print as 65; the cast to long matches the %ld
    // of the pattern.
    std::snprintf(text, sizeof text, pattern, long(uint16_t(tenths) / 10));
    return text;
}

}  // namespace

AlarmLimits LimitsFromHeader(const std::vector<uint8_t>& h)
{
    AlarmLimits l;
    // A short header gives limits of zero rather than a read past its end.
    if (h.size() < 88)
        return l;
    l.tc1Lower = LowSigned(h, 56);
    l.tc1Upper = LowSigned(h, 58);
    l.tc2Lower = LowSigned(h, 60);
    l.tc2Upper = LowSigned(h, 62);
    l.airLower = LowSigned(h, 68);
    l.airUpper = LowSigned(h, 70);
    l.rhLower = LowSigned(h, 72);
    l.rhUpper = LowSigned(h, 74);
    l.deltaT = LowSigned(h, 76);
    return l;
}

std::string FormatLimit(int16_t tenths, bool fahrenheit)
{
    // Whole degrees: the tenth is dropped (-25 gives -2.0).
    double value = tenths / 10;
    // The literal is in two pieces because C and F are hex digits and would otherwise be read as
    // part of the escape.
    const char* unit = "\xC2\xB0" "C";
    if (fahrenheit) {
        // For 25 degrees Celsius this is 25 * 9 * 0.2 + 32 = 77.
        value = value * 9 * 0.2 + 32;
        unit = "\xC2\xB0" "F";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%s", value, unit);
    return text;
}

bool DecodeAlarmMoment(const uint8_t* b, double& date)
{
    // Five bytes, low byte first, form one number that is split from the bottom up: 6 bits of
    // seconds, 6 of minutes, 5 of hours, 5 for the day, 4 for the month and 7 for the year. The
    // year is taken in two pieces, so 2070 arrives as 6 plus 64.
    uint64_t v = 0;
    for (int i = 0; i < 5; ++i)
        v |= uint64_t(b[i]) << (8 * i);
    const int second = int(v & 63);
    const int minute = int(v >> 6 & 63);
    const int hour = int(v >> 12 & 31);
    const int day = int(v >> 17 & 31);
    const int month = int(v >> 22 & 15);
    const int year = 2000 + int(v >> 26 & 63) + 64 * int(v >> 32 & 1);
    return com::makeDate(year, month, day, hour, minute, second, date);
}

drivers::_HY1_AlarmData DecodeAlarm(const uint8_t* record, double batchStart, const AlarmLimits& l, bool fahrenheit)
{
    using drivers::HY1_ALARM_ERROR;
    using drivers::HY1_ALARM_IGNORE;
    using drivers::HY1_ALARM_WARNING;
    drivers::_HY1_AlarmData a;
    a.m_StartTime = SecondsFromStart(record, batchStart);
    a.m_EndTime = SecondsFromStart(record + 5, batchStart);
    a.m_AlarmId = record[10];
    a.m_Type = HY1_ALARM_WARNING;
    a.m_RelatedProbeId = -1;
    const auto limit = [&](int16_t tenths) { return FormatLimit(tenths, fahrenheit); };
    // The related channel is 0 for air, 1 for humidity, 2 and 3 for the thermocouples; texts that
    // name no channel keep -1. An id without a case becomes an alarm to ignore.
    switch (a.m_AlarmId) {
    case 3: a.m_AlarmText = "Battery is running low"; break;
    case 4: a.m_AlarmText = "Memory is almost full"; break;
    case 5: a.m_RelatedProbeId = 2; a.m_AlarmText = Format("Delta T1 < %s", limit(l.deltaT)); break;
    case 6: a.m_AlarmText = "Value almost out of boundary"; break;
    case 7: a.m_RelatedProbeId = 1; a.m_AlarmText = Humidity("RH < %ld%%", l.rhLower); break;
    case 8: a.m_RelatedProbeId = 1; a.m_AlarmText = Humidity("RH > %ld%%", l.rhUpper); break;
    case 9: a.m_RelatedProbeId = 0; a.m_AlarmText = Format("Tair < %s", limit(l.airLower)); break;
    case 10: a.m_RelatedProbeId = 0; a.m_AlarmText = Format("Tair > %s", limit(l.airUpper)); break;
    case 11: a.m_RelatedProbeId = 2; a.m_AlarmText = Format("Ttc1 < %s", limit(l.tc1Lower)); break;
    case 12: a.m_RelatedProbeId = 2; a.m_AlarmText = Format("Ttc1 > %s", limit(l.tc1Upper)); break;
    case 13: a.m_RelatedProbeId = 3; a.m_AlarmText = Format("Ttc2 < %s", limit(l.tc2Lower)); break;
    case 14: a.m_RelatedProbeId = 3; a.m_AlarmText = Format("Ttc2 > %s", limit(l.tc2Upper)); break;
    case 15: a.m_RelatedProbeId = 3; a.m_AlarmText = Format("Delta T2 < %s", limit(l.deltaT)); break;
    case 18: a.m_Type = HY1_ALARM_ERROR; a.m_AlarmText = "Battery is empty"; break;
    case 19: a.m_Type = HY1_ALARM_ERROR; a.m_AlarmText = "Memory is full"; break;
    case 20: a.m_Type = HY1_ALARM_ERROR; a.m_AlarmText = "Value out of boundary"; break;
    default: a.m_Type = HY1_ALARM_IGNORE; a.m_AlarmText = "N/A"; break;
    }
    return a;
}

}  // namespace qrv::hygrel
