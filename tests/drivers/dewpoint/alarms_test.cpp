// Event records of the dew-point logger to alarm data, from records packed
// bit by bit as the record layout gives them.
#include "drivers/dewpoint/alarms.h"
#include "platform/com/date.h"

#include <gtest/gtest.h>

using namespace qrv;
using namespace qrv::hygrel;

namespace {

// Packs second, minute, hour, day, month and the year field least
// significant bit first across five bytes; `add64` sets byte 4 bit 0.
std::array<uint8_t, 5> Moment(int second, int minute, int hour, int day, int month, int yearField, bool add64 = false)
{
    // The shifts give six bits each to second and minute, five each to hour and day, four to month
    // and six to the year field. Nothing is masked, so a value too large for its field spills into
    // the next one. The 64-bit casts are needed because the last flag is bit 32.
    const uint64_t v = uint64_t(second) | uint64_t(minute) << 6 | uint64_t(hour) << 12 | uint64_t(day) << 17 |
                       uint64_t(month) << 22 | uint64_t(yearField) << 26 | uint64_t(add64 ? 1 : 0) << 32;
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), uint8_t(v >> 32)};
}

// Eleven bytes: the start moment in bytes 0 to 4, the end moment in 5 to 9 and the alarm id in
// byte 10.
std::array<uint8_t, 11> Record(const std::array<uint8_t, 5>& start, const std::array<uint8_t, 5>& end, uint8_t id)
{
    std::array<uint8_t, 11> r{};
    std::copy(start.begin(), start.end(), r.begin());
    std::copy(end.begin(), end.end(), r.begin() + 5);
    r[10] = id;
    return r;
}

// Gives the expected values for the comparisons. An impossible date fails the test, but the
// function still returns.
double Date(int y, int mo, int d, int h, int mi, int s)
{
    double v = 0;
    EXPECT_TRUE(com::makeDate(y, mo, d, h, mi, s, v));
    return v;
}

TEST(DewPointAlarms, BitFieldsOfTheMoment)
{
    // 2 June 2025 08:15:42 is day 2, month 6, year field 25.
    const auto m = Moment(42, 15, 8, 2, 6, 25);
    // Byte 0: second (6 bits) and the low two minute bits.
    EXPECT_EQ(m[0], uint8_t(42 | (15 & 3) << 6));
    // Here byte 0 is 42 + 3 * 64 = 234, as the low two bits of minute 15 are both set.
    double d = 0;
    ASSERT_TRUE(DecodeAlarmMoment(m.data(), d));
    EXPECT_NEAR(d, Date(2025, 6, 2, 8, 15, 42), 1e-9);
    // The year field counts from 2000. With the extra bit it gains 64, so 16 becomes 80 and the
    // year 2080. The temporary array lives until the end of the full expression, so its data() is
    // valid during the call.
    ASSERT_TRUE(DecodeAlarmMoment(Moment(0, 0, 0, 1, 1, 16).data(), d));
    EXPECT_NEAR(d, Date(2016, 1, 1, 0, 0, 0), 1e-9);
    ASSERT_TRUE(DecodeAlarmMoment(Moment(0, 0, 0, 1, 1, 16, true).data(), d));
    EXPECT_NEAR(d, Date(2080, 1, 1, 0, 0, 0), 1e-9);
    // Day 0 and month 0 make no date, so decoding has to report failure.
    EXPECT_FALSE(DecodeAlarmMoment(Moment(0, 0, 0, 0, 0, 0).data(), d));
}

TEST(DewPointAlarms, TimesFromTheBatchStart)
{
    const double start = Date(2025, 6, 2, 8, 0, 0);
    const AlarmLimits limits;
    // The record starts at 08:00:00, exactly at the batch start, and ends at 08:01:30. The times
    // come out as seconds from that start, 0 and 90.
    const auto at0 = DecodeAlarm(Record(Moment(0, 0, 8, 2, 6, 25), Moment(30, 1, 8, 2, 6, 25), 3).data(), start,
                                 limits, false);
    EXPECT_EQ(at0.m_StartTime, 0.0);
    EXPECT_EQ(at0.m_EndTime, 90.0);
    // An empty record has no valid moments; both times are then 0 and the type is ignore.
    const std::array<uint8_t, 11> zeros{};
    const auto none = DecodeAlarm(zeros.data(), start, limits, false);
    EXPECT_EQ(none.m_StartTime, 0.0);
    EXPECT_EQ(none.m_EndTime, 0.0);
    EXPECT_EQ(none.m_AlarmId, 0);
    EXPECT_EQ(none.m_Type, drivers::HY1_ALARM_IGNORE);
}

TEST(DewPointAlarms, TypesChannelsAndTexts)
{
    // Limits are in tenths. The texts cut towards zero, so -25 becomes -2 and not -3, and -1
    // becomes 0 without a minus sign. In Fahrenheit -2 gives -2 * 1.8 + 32 = 28.4, and 1200 gives
    // 120 and then 248.
    AlarmLimits l;
    l.airLower = -25;  // -2.5 degrees
    l.airUpper = 355;
    l.rhLower = 355;   // 35.5 %
    l.rhUpper = 905;
    l.tc1Lower = 0;
    l.tc1Upper = 1200;
    l.tc2Lower = -1;
    l.tc2Upper = 999;
    l.deltaT = 30;
    struct Case {
        uint8_t id;
        bool fahrenheit;
        drivers::HY1_ALARM_TYPE type;
        // 0 is for Tair, 1 for RH, 2 for Ttc1 and Delta T1, 3 for Ttc2 and Delta T2; -1 means the
        // alarm has no channel.
        int32_t channel;
        const char* text;
    };
    const Case cases[] = {
        {3, false, drivers::HY1_ALARM_WARNING, -1, "Battery is running low"},
        {4, false, drivers::HY1_ALARM_WARNING, -1, "Memory is almost full"},
        {5, false, drivers::HY1_ALARM_WARNING, 2, "Delta T1 < 3.0\u00B0C"},
        {6, false, drivers::HY1_ALARM_WARNING, -1, "Value almost out of boundary"},
        {7, false, drivers::HY1_ALARM_WARNING, 1, "RH < 35%"},
        {8, false, drivers::HY1_ALARM_WARNING, 1, "RH > 90%"},
        // Whole degrees: the tenth is dropped before the conversion.
        {9, false, drivers::HY1_ALARM_WARNING, 0, "Tair < -2.0\u00B0C"},
        {9, true, drivers::HY1_ALARM_WARNING, 0, "Tair < 28.4\u00B0F"},
        {10, false, drivers::HY1_ALARM_WARNING, 0, "Tair > 35.0\u00B0C"},
        {11, false, drivers::HY1_ALARM_WARNING, 2, "Ttc1 < 0.0\u00B0C"},
        {12, true, drivers::HY1_ALARM_WARNING, 2, "Ttc1 > 248.0\u00B0F"},
        {13, false, drivers::HY1_ALARM_WARNING, 3, "Ttc2 < 0.0\u00B0C"},
        {14, false, drivers::HY1_ALARM_WARNING, 3, "Ttc2 > 99.0\u00B0C"},
        {15, false, drivers::HY1_ALARM_WARNING, 3, "Delta T2 < 3.0\u00B0C"},
        {18, false, drivers::HY1_ALARM_ERROR, -1, "Battery is empty"},
        {19, false, drivers::HY1_ALARM_ERROR, -1, "Memory is full"},
        {20, false, drivers::HY1_ALARM_ERROR, -1, "Value out of boundary"},
        {16, false, drivers::HY1_ALARM_IGNORE, -1, "N/A"},
        {17, false, drivers::HY1_ALARM_IGNORE, -1, "N/A"},
        {200, false, drivers::HY1_ALARM_IGNORE, -1, "N/A"},
    };
    const auto moment = Moment(0, 0, 8, 2, 6, 25);
    for (const Case& c : cases) {
        // Start and end are the same moment and the batch start is 0, since the times play no part
        // in this test.
        const auto a = DecodeAlarm(Record(moment, moment, c.id).data(), 0, l, c.fahrenheit);
        EXPECT_EQ(a.m_AlarmId, c.id);
        // The cast makes the message show the id as a number; a uint8_t would be printed as a
        // character.
        EXPECT_EQ(a.m_Type, c.type) << int(c.id);
        EXPECT_EQ(a.m_RelatedProbeId, c.channel) << int(c.id);
        EXPECT_EQ(a.m_AlarmText, c.text) << int(c.id);
    }
}

TEST(DewPointAlarms, LimitsFromTheHeader)
{
    std::vector<uint8_t> h(88, 0);
    // Together the two bytes are 0xFFE7, which is 65511 unsigned and -25 as a signed 16-bit value.
    // This catches a decoder that loses the sign. The other pair, 0x0163, is 256 + 99 = 355.
    h[68] = 0xE7;  // -25, low byte first
    h[69] = 0xFF;
    h[72] = 0x63;  // 355
    h[73] = 0x01;
    h[76] = 30;
    const AlarmLimits l = LimitsFromHeader(h);
    EXPECT_EQ(l.airLower, -25);
    EXPECT_EQ(l.rhLower, 355);
    EXPECT_EQ(l.deltaT, 30);
}

}  // namespace
