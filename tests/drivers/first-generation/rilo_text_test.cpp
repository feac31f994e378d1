// Dates, times and calibration of the first-generation protocol library.
#include "drivers/first-generation/rilo_api.h"

#include <gtest/gtest.h>

using namespace qrv::rilo;

TEST(RiloText, DatesFromBcdWithCenturyAndValidity)
{
    struct Case {
        uint8_t day, month, year;
        const char* text;
    } cases[] = {
        {0x15, 0x03, 0x95, "15-03-1995"},  // tens digit 9: 19xx
        {0x15, 0x03, 0x05, "15-03-2005"},
        {0x29, 0x02, 0x00, "29-02-2000"},  // 2000 is a leap year
        {0x29, 0x02, 0x01, "08-05-1968"},
        {0x31, 0x02, 0x24, "08-05-1968"},
        {0x31, 0x04, 0x24, "08-05-1968"},
        {0x31, 0x12, 0x24, "31-12-2024"},
        {0x00, 0x01, 0x24, "08-05-1968"},
        {0x01, 0x13, 0x24, "08-05-1968"},
        {0x1A, 0x01, 0x24, "08-05-1968"},  // no BCD digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateText(c.day, c.month, c.year), c.text) << std::hex << int(c.day) << " " << int(c.month);
}

TEST(RiloText, TimesShowFieldsOutOfRangeAsZeros)
{
    EXPECT_EQ(TimeText(0x14, 0x30, 0x15), "14:30:15");
    EXPECT_EQ(TimeText(0x24, 0x30, 0x15), "00:30:15");
    EXPECT_EQ(TimeText(0x00, 0x00, 0x00), "00:00:00");
    EXPECT_EQ(TimeText(0x12, 0x60, 0x59), "12:00:59");
    EXPECT_EQ(TimeText(0x23, 0x59, 0x5A), "23:59:00");
}

TEST(RiloText, TextsBackToBcd)
{
    uint8_t d[3], t[3];
    DateFromText("24-12-2025", d);
    EXPECT_EQ(d[0], 0x24);
    EXPECT_EQ(d[1], 0x12);
    EXPECT_EQ(d[2], 0x25);
    TimeFromText("07:05:59", t);
    EXPECT_EQ(t[0], 0x07);
    EXPECT_EQ(t[1], 0x05);
    EXPECT_EQ(t[2], 0x59);
    // A short text is read no further than its end.
    DateFromText("1", d);
    EXPECT_EQ(d[0], 0x10);
    EXPECT_EQ(d[1], 0x00);
    EXPECT_EQ(d[2], 0x00);
}

TEST(RiloText, CalibrationMapsThePointsAndInterpolates)
{
    const int16_t points[5] = {52, 980, 1940, 2900, 3777};
    struct Case {
        int raw, value;
    } cases[] = {
        // c + trunc(x) with x = 960 (i + f) + 0.5 - c: where x is negative
        // (the value lies below the raw reading) it is truncated upward.
        {0, 0},       {52, 0},      {980, 961},  {1940, 1921}, {2900, 2881}, {3777, 3840},
        {516, 481},   // half way up the first segment: x = 480.5 - 516
        {100, 51},    // 960 × 48 / 928 = 49.66, x = 50.16 - 100
        {60, 9},      // x = 8.78 - 60: truncated upward
        {3000, 2990}, // x = 2989.5 - 3000
        {4095, 4188}, // past the last point along the last segment: 3840 + 960 × 318 / 877, x positive
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calibrate(c.raw, points), c.value) << c.raw;
}

TEST(RiloText, CalibrationWithEqualPointsStaysDefined)
{
    const int16_t flat[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(Calibrate(100, flat), 2980);
    const int16_t twice[5] = {52, 980, 980, 2900, 3777};
    EXPECT_EQ(Calibrate(980, twice), 1920);
}
