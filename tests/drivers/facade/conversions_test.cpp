// Conversions between driver units and reading words, and the first-generation
// logger's date and time texts.
#include "drivers/facade/conversions.h"

#include "platform/com/date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qrv;
using namespace qrv::facade;

namespace {

// NaN compares false with every bound, so a plain range test can let it through. The tables below
// give it rows of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rounding encoder of the data model, for comparison.
uint32_t roundingWord(double t)
{
    // The offset of 300 keeps the sum at or above zero from -300 degrees up, so adding 0.5 and
    // truncating rounds half up. 20 degrees gives 320000 thousandths, 0x04E200, and the word
    // 0x0104E200.
    return (uint32_t(int64_t(std::trunc((t + 300) * 1000 + 0.5))) & 0xFFFFFF) | 0x01000000;
}

struct WordCase {
    double in;
    uint32_t word;
};

TEST(LoggerConversions, EveryTemperatureEncoderGivesTheSameWordInRange)
{
    // These values are whole degrees that all three encoders accept, so truncating and rounding
    // cannot differ. -50 and 500 are also the outermost values that the checked encoder's own
    // table below shows as encoded.
    for (double t : {200.0, 0.0, 20.0, -50.0, 500.0})
        for (auto enc : {EncodeTemperatureTruncated, EncodeTemperatureRanged, EncodeTemperatureChecked})
            EXPECT_EQ(enc(t), roundingWord(t)) << t;
    EXPECT_EQ(EncodeTemperatureTruncated(200), 0x0107A120u);
    // -300 is the zero of the scale: no thousandths remain and only the kind byte is left. The
    // ranged encoder answers an error word for the same input.
    EXPECT_EQ(EncodeTemperatureTruncated(-300), 0x01000000u);
}

TEST(LoggerConversions, TruncatedEncoderDropsFractionsOfAThousandth)
{
    // 312.3456 * 1000 is 312345.6: truncation keeps 312345 (0x4C419), rounding gives 312346
    // (0x4C41A).
    EXPECT_EQ(EncodeTemperatureTruncated(12.3456), 0x0104C419u);
    EXPECT_EQ(roundingWord(12.3456), 0x0104C41Au);
    EXPECT_EQ(EncodeTemperatureTruncated(-0.0004), 0x010493DFu);  // 299999.6 -> 299999
}

TEST(LoggerConversions, WholeTenthsEncodeExactlyDespiteBinaryFractions)
{
    // 212.3 degrees is 512299.99999999994 thousandths in double arithmetic.
    for (int tenths = -500; tenths <= 12000; ++tenths) {
        // The product carries the binary error of 0.1, which a plain cast would turn into a word
        // one thousandth too low. The loop covers -50.0 to 1200.0 degrees and stops at the first
        // tenth that differs.
        const double t = tenths * 0.1;
        ASSERT_EQ(EncodeTemperatureTruncated(t), roundingWord(t)) << tenths;
    }
}

TEST(LoggerConversions, RangedEncoderOfTheSecondGeneration)
{
    // The rows sit on both sides of each limit. -50 to 1200 is encoded, above that up to 5000
    // gives ...03, and between -100 and -50 gives ...02. -100 and below, above 5000 and NaN give
    // ...01.
    const WordCase cases[] = {
        {-300, 0x80000001}, {-273, 0x80000001}, {-150, 0x80000001}, {-100, 0x80000001},
        {-99.9, 0x80000002}, {-60, 0x80000002},  {-50, roundingWord(-50)}, {1200, roundingWord(1200)},
        {1200.1, 0x80000003}, {1250, 0x80000003}, {5000, 0x80000003}, {5000.5, 0x80000001},
        {6000, 0x80000001},  {kNaN, 0x80000001},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeTemperatureRanged(c.in), c.word) << c.in;
}

TEST(LoggerConversions, CheckedEncoderOfTheDewPointFamily)
{
    // The limits differ from the ranged encoder's: encoding ends at 500, and 1001 already falls
    // back to ...01. Cold values are not monotonic: -273 gives ...01, -250 to -199 give ...05, and
    // -198.9 to -100 give ...01 again.
    const WordCase cases[] = {
        {-280, 0x80000001}, {-273, 0x80000001}, {-250, 0x80000005}, {-199, 0x80000005},
        {-198.9, 0x80000001}, {-150, 0x80000001}, {-100, 0x80000001}, {-60, 0x80000002},
        {-50, roundingWord(-50)}, {500, roundingWord(500)}, {600, 0x80000003}, {1000, 0x80000003},
        {1001, 0x80000001}, {kNaN, 0x80000001},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeTemperatureChecked(c.in), c.word) << c.in;
}

TEST(LoggerConversions, CheckedHumidity)
{
    // Humidity is stored in hundredths of a percent with no offset: 55.5 becomes 5550, 0x15AE. 101
    // still passes although it is above 100 percent, while 101.5 and anything negative are refused
    // with ...05.
    const WordCase cases[] = {
        {101, 0x03002774}, {55.5, 0x030015AE}, {0, 0x03000000}, {100, 0x03002710},
        {101.5, 0x80000005}, {-0.1, 0x80000005}, {kNaN, 0x80000005},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeHumidityChecked(c.in), c.word) << c.in;
}

TEST(LoggerConversions, FirstGenerationValues)
{
    // One raw unit is 0.3125 degrees (640 gives 200), and the result is rounded to whole degrees,
    // halves not being covered. The second argument only decides whether the value counts: 0 and
    // 4094 pass, -1 and 4095 give the error word whatever the value is.
    struct Case {
        double value, check;
        uint32_t word;
    } const cases[] = {
        {640, 0, 0x0107A120},          // 200 degrees
        {640, 4095, 0x80000001},       // converter reading out of range
        {640, 4094, 0x0107A120},
        {640, -1, 0x80000001},
        {-900, 0, 0x80000001},         // -281.25 is below -273
        {-873, 0, roundingWord(-273)}, // -272.8125 rounds to -273
        {1, 0, roundingWord(0)},       // 0.3125 rounds to 0
        {2, 0, roundingWord(1)},       // 0.625 rounds up
        {3840, 0, roundingWord(1200)},
        {-2, 0, roundingWord(-1)},     // -0.625 rounds to -1
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeFirstGenTemperature(c.value, c.check), c.word) << c.value << " " << c.check;
}

TEST(LoggerConversions, WordsBackToDriverUnits)
{
    // The inverse scale: 200 / 0.3125 is 640 and 180 / 0.3125 is 576, so a limit in whole degrees
    // survives the trip to raw units and back.
    EXPECT_EQ(WordToFirstGenRaw(0x0107A120), 640);
    EXPECT_EQ(EncodeFirstGenTemperature(WordToFirstGenRaw(0x0107A120), 0), 0x0107A120u);
    EXPECT_EQ(WordToFirstGenRaw(roundingWord(180)), 576);
    EXPECT_EQ(WordToFirstGenRaw(0), 0);           // no value decodes as 0 degrees
    EXPECT_EQ(WordToFirstGenRaw(0x80000003), 0);
    // Tenths are rounded with halves away from zero: 1800.5 becomes 1801 and -0.5 becomes -1.
    // Dividing by 10 afterwards truncates, which brings 1801 back to 180 degrees.
    EXPECT_EQ(WordToTenthsOfDegree(roundingWord(12.34)), 123);
    EXPECT_EQ(WordToTenthsOfDegree(roundingWord(-12.34)), -123);
    EXPECT_EQ(WordToTenthsOfDegree(roundingWord(180.05)), 1801);
    EXPECT_EQ(WordToTenthsOfDegree(roundingWord(180.05)) / 10, 180);
    EXPECT_EQ(WordToTenthsOfDegree(roundingWord(-0.05)), -1);
    // Magnitudes beyond 16 bits of tenths wrap as the 16-bit value they become.
    EXPECT_EQ(WordToTenthsOfDegree(roundingWord(3500)), int16_t(35000 - 65536));
    // The low 24 bits are read as thousandths with the temperature offset even though the kind
    // byte is 03: 10100 gives 10.1 - 300, or -289.9. An error word gives 0.0 instead.
    EXPECT_DOUBLE_EQ(DecodeTemperatureMagnitude(0x03002774), 10100 * 0.001 - 300);  // kind ignored
    EXPECT_EQ(DecodeTemperatureMagnitude(0x80000001), 0.0);
}

TEST(LoggerConversions, DecodeReadingOrError)
{
    // Error words 1 to 5 map to -1000 down to -1004, zero and other error words to -2000, and
    // unknown kinds to -3000. None of these can be mistaken for a reading, since the lowest
    // temperature a word can hold is -300. Kinds 03 and 08 are both hundredths.
    struct Case {
        uint32_t word;
        double value;
    } const cases[] = {
        {0x80000001, -1000}, {0x80000002, -1001}, {0x80000003, -1002}, {0x80000004, -1003},
        {0x80000005, -1004}, {0, -2000},         {0x80000009, -2000}, {0x80000000, -2000},
        {0x02000123, -3000}, {0x09000123, -3000}, {0x03002774, 101.0}, {0x080004D2, 12.34},
        {0x0107A120, 200.0}, {0x01000000, -300.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DecodeReadingOrError(c.word), c.value, 1e-9) << std::hex << c.word;
}

TEST(LoggerConversions, LoggerDateAndTimeTexts)
{
    // 0.0 is the parser's answer for a text it refuses, so the expected moment must not be zero
    // itself. Values are compared exactly, so the parser has to arrive at the same double as
    // makeDate.
    com::DATE expected = 0;
    ASSERT_TRUE(com::makeDate(1968, 5, 8, 13, 7, 0, expected));
    struct Case {
        const char* date;
        const char* time;
        double value;
    } const cases[] = {
        {"08-05-1968", "13:07:00", expected},
        {"8-5-1968", "13:07:00", expected},
        {"08/05/1968", "13.07.00", expected},   // any single separator
        {"31-02-2005", "10:00:00", 0.0},        // no such day
        {"29-02-2004", "00:00:00", 38046.0},    // a leap day
        {"08-05-1968", "24:00:00", 0.0},
        {"08-05-1968", "13:60:00", 0.0},
        {"08-05-0099", "13:07:00", 0.0},        // before the year 100
        {"", "", 0.0},
        {"08-05-", "13:07:00", 0.0},            // no year
        {"99999999999999-05-1968", "13:07:00", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLoggerDateTime(c.date, c.time), c.value) << c.date << " " << c.time;
    // Texts are read up to their first zero character, as the fixed-length
    // buffers of the first-generation logger deliver them.
    std::string date("08-05-1968\0\0\0\0", 14);
    // The explicit length keeps the embedded zero and the digits after it in the string: 8 + 1 + 2
    // characters. If the parser read past the zero, the 99 would take part in the time.
    std::string time("13:07:00\0" "99", 11);
    EXPECT_EQ(ParseLoggerDateTime(date, time), expected);
    // The cut falls before the year, so only day and month are left and the text is refused.
    std::string cut("08-05\0-1968", 11);
    EXPECT_EQ(ParseLoggerDateTime(cut, "13:07:00"), 0.0);
}

TEST(LoggerConversions, TextsWrittenToTheLogger)
{
    com::DATE d = 0;
    ASSERT_TRUE(com::makeDate(2024, 3, 7, 9, 5, 4, d));
    EXPECT_EQ(FormatLoggerDate(d), "07-03-2024");
    EXPECT_EQ(FormatLoggerTime(d), "09:05:04");
    EXPECT_EQ(ParseLoggerDateTime(FormatLoggerDate(d), FormatLoggerTime(d)), d);
    ASSERT_TRUE(com::makeDate(2024, 12, 31, 23, 59, 59, d));
    // Four tenths of a second past the last second of the year must not carry into the next minute
    // or day.
    EXPECT_EQ(FormatLoggerTime(d + 0.4 / 86400), "23:59:59");  // rounds to the second
    // The first day of year 100 is a moment like any other: its texts read back.
    d = ParseLoggerDateTime("+1\xe3" "100", ".51\x8a");
    // 0.0 would mean that the text was refused, and the round trip below would then test the wrong
    // moment.
    ASSERT_NE(d, 0.0);
    // The year is written without padding to four digits, and the parser has to take that short
    // form back.
    EXPECT_EQ(FormatLoggerDate(d), "01-01-100");
    EXPECT_EQ(FormatLoggerTime(d), "00:51:00");
    EXPECT_EQ(ParseLoggerDateTime(FormatLoggerDate(d), FormatLoggerTime(d)), d);
}

TEST(LoggerConversions, TimeScales)
{
    EXPECT_EQ(SecondsToHundredths(6000), 600000);
    EXPECT_EQ(SecondsToMilliseconds(2), 2000);
    EXPECT_EQ(HundredthsToSeconds(600000), 6000);
    // Whole seconds only: 30050 hundredths lose their half second and give 300.
    EXPECT_EQ(HundredthsToSeconds(30050), 300);
    EXPECT_EQ(HundredthsToSeconds(-150), -1);  // toward zero
    EXPECT_EQ(CountProbeBits(0x05), 2);
    EXPECT_EQ(CountProbeBits(0xFFFFFFFF), 32);
}

}  // namespace
