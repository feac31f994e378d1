/*
 * Checks the unit formatters by comparing exact texts for lengths, speeds, temperatures, durations
 * and dates. Separators come from locale texts cached for the whole process, so the fixture
 * switches the locale and then resets the cache, both before and after a test. Separators or a
 * date formatter installed inside a test are taken back at its end.
 */
#include "tests/support/locales.h"
#include "settings/units.h"

#include <gtest/gtest.h>

namespace {

using namespace qrv;

class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale comes first: a reset before the switch could let the old separators be cached
        // again.
        testlocales::use("C");
        ResetUnitTexts();
    }
    void TearDown() override
    {
        testlocales::reset();
        ResetUnitTexts();
    }
};

std::string length(int mm, int unit, int decimals)
{
    std::string t;
    FormatLength(t, mm, unit, decimals);
    return t;
}

TEST_F(UnitsTest, Lengths)
{
    // Digits are cut, not rounded: 1234 mm is 48.58 inches and shows as 48", and 999 mm shows as
    // 0.9. Asking for five decimals in unit 2 still gives three, and unit 9 gives an empty text.
    struct Case {
        int mm, unit, decimals;
        const char* text;
    } cases[] = {
        {1234, 0, 2, "1234"}, {1234, 1, 1, "123.4"}, {1234, 2, 3, "1.234"}, {1234, 2, 5, "1.234"},
        {1234, 3, 0, "48\""},  {1234, 5, 0, "4'0\""},  {-25, 1, 1, "-2.5"},  {1234, 4, 2, "4.04'"},
        {999, 2, 1, "0.9"},    {1000, 2, 0, "1"},      {5, 9, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(length(c.mm, c.unit, c.decimals), c.text) << c.mm << " mm in unit " << c.unit;
}

TEST_F(UnitsTest, Speeds)
{
    std::string t;
    // The values fit a speed in millimetres per hour: 210000 is 210 m/h, so 3.5 m per minute or
    // 0.058 m per second.
    FormatSpeed(t, 210000, 2, 1, 3);
    EXPECT_EQ(t, "3.500");
    FormatSpeed(t, 210000, 2, 0, 3);
    EXPECT_EQ(t, "0.058");
    FormatSpeedUnitText(t, 2, 1);
    EXPECT_EQ(t, "(m / minute)");
}

TEST_F(UnitsTest, TemperaturesAndErrorMarks)
{
    EXPECT_EQ(FormatTemperature(EncodeTemperature(20.0), 0), "20.0");
    EXPECT_EQ(FormatTemperature(EncodeTemperature(20.0), 1), "68.0");
    EXPECT_EQ(FormatTemperature(EncodeTemperature(20.04), 0), "20.1");
    EXPECT_EQ(FormatTemperature(EncodeTemperature(-12.3), 0), "-12.3");
    const struct {
        ReadingWord w;
        const char* mark;
    } marks[] = {{0x80000001, "*OC"}, {0x80000002, "*LO"}, {0x80000003, "*HI"},
                 {0x80000004, "*CJ"}, {0x80000005, "***"}, {0, "***"}};
    for (const auto& m : marks)
        EXPECT_EQ(FormatTemperature(m.w, 0), m.mark);

    std::string t;
    // A difference scales by 9/5 without the offset of 32, so 10.0 becomes 18.0, not 50.0. An
    // error word gets plain stars here, not its own mark.
    FormatTemperatureDifference(t, EncodeTemperature(10.0), 1);
    EXPECT_EQ(t, "18.0");
    FormatTemperatureDifference(t, 0x80000002, 0);
    EXPECT_EQ(t, "***");
    FormatPercentReading(t, EncodeHumidity(55.5));
    EXPECT_EQ(t, "55.5%");
    FormatPercentReading(t, 0x80000003);
    EXPECT_EQ(t, "*HI");
    FormatRateUnit(t, 0);
    EXPECT_EQ(t, "\xC2\xB0" "C/sec.");
    EXPECT_NEAR(DecodeTemperature(EncodeTemperatureFromUnit(212.0, 1)), 100.0, 1e-3);
    // An error word decodes to 0.0, so the number alone does not tell it from a real zero.
    EXPECT_EQ(DecodeTemperatureInUnit(0x80000001, 1), 0.0);
}

TEST_F(UnitsTest, Durations)
{
    // Durations are hundredths of a second: 12345 is 123.45 s, or 2:03 with the rest dropped, and
    // 370000 is 3700 s, or 1:01:40.
    const struct {
        int h, style;
        const char* text;
    } cases[] = {
        {12345, 0, "2:03"},  {12345, 1, "2:03.45"}, {12345, 2, "123.45"}, {-12345, 0, "-2:03"},
        {-12345, 2, "-123.45"}, {370000, 3, "1:01"},   {370000, 4, "1:01:40"}, {0, 1, "0:00.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.h, c.style), c.text) << c.h << " style " << c.style;
    std::string hint;
    FormatDurationHint(hint, 1);
    EXPECT_EQ(hint, "MMM:SS.DD");
    FormatDurationHint(hint, 4);
    EXPECT_EQ(hint, "HHH:MM:SS");
    // Whole units are cut toward zero, -1.5 to -1, while a negative count of units becomes 0
    // hundredths.
    EXPECT_EQ(HundredthsToUnits(-150), -1);
    EXPECT_EQ(UnitsToHundredths(-3), 0);
}

TEST_F(UnitsTest, SeparatorsFollowTheUserLocale)
{
    if (!testlocales::ensure("de_DE"))
        GTEST_SKIP() << "no German locale sources on this machine";
    testlocales::use("de_DE.UTF-8");
    ResetUnitTexts();
    EXPECT_EQ(GetUnitText(1), ",");
    EXPECT_EQ(GetUnitText(2), ".");
    EXPECT_EQ(GetUnitText(3), ":");
    EXPECT_EQ(length(1234, 2, 3), "1,234");
    EXPECT_EQ(FormatTemperature(EncodeTemperature(20.04), 0), "20,1");
    EXPECT_EQ(FormatDuration(12345, 1), "2:03,45");

    // Read once per run: a change of the environment is seen only after a reset.
    testlocales::use("C");
    EXPECT_EQ(GetUnitText(1), ",");
}

// The separators shown follow the language the program was set to; files
// keep the locale's own (the exchange format is read by the user's
// spreadsheet, which follows the locale).
TEST_F(UnitsTest, ShownSeparatorsFollowTheChosenLanguageFilesKeepTheLocales)
{
    SetDisplaySeparators(",", ".", ":");
    EXPECT_EQ(GetUnitText(1), ",");
    EXPECT_EQ(GetUnitText(2), ".");
    EXPECT_EQ(GetLocaleUnitText(1), ".");
    EXPECT_EQ(GetLocaleUnitText(2), "/");
    EXPECT_EQ(length(1234, 2, 3), "1,234");
    EXPECT_EQ(FormatDuration(12345, 1), "2:03,45");
    // Empty texts: the locale's again.
    SetDisplaySeparators({}, {}, {});
    EXPECT_EQ(GetUnitText(1), ".");
    EXPECT_EQ(length(1234, 2, 3), "1.234");
}

TEST_F(UnitsTest, ShownDatesGoThroughTheInstalledFormatter)
{
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 11 is December.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 17;
    EXPECT_EQ(FormatDisplayDate(tm, "%d %B %Y"), "17 December 2026") << "the C locale's strftime";
    SetDateFormatter([](const std::tm& t, const std::string& pattern) {
        return pattern + "|" + std::to_string(t.tm_mday);
    });
    EXPECT_EQ(FormatDisplayDate(tm, "%d %B %Y"), "%d %B %Y|17");
    SetDateFormatter(nullptr);
}

}  // namespace
