#include "platform/text/cp1252.h"
#include "platform/text/oledate.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    const std::string utf8 = qrv::cp1252ToUtf8(all);
    EXPECT_EQ(qrv::utf8ToCp1252(utf8), all);
    EXPECT_TRUE(qrv::fitsCp1252(utf8));
}

TEST(Cp1252, TableEntries)
{
    struct Case {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x9F", "\xC5\xB8"},      // Y with diaeresis
        {"\xB0", "\xC2\xB0"},      // degree sign
        {"\x96", "\xE2\x80\x93"},  // en dash
        {"\x81", "\xC2\x81"},      // unassigned: kept as the C1 control
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qrv::cp1252ToUtf8(c.bytes), c.utf8) << c.utf8;
        EXPECT_EQ(qrv::utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(Cp1252, UnmappableAndBrokenInput)
{
    EXPECT_EQ(qrv::utf8ToCp1252("x\xE4\xB8\xADy"), "x?y");  // a CJK character
    EXPECT_EQ(qrv::utf8ToCp1252("a\xC3"), "a?");             // sequence cut short
    EXPECT_EQ(qrv::utf8ToCp1252("\xFF\xFEz"), "??z");
    EXPECT_FALSE(qrv::fitsCp1252("\xE4\xB8\xAD"));
}

TEST(OleDate, KnownDates)
{
    struct Case {
        double date;
        qrv::CivilTime t;
    } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 0}},
        {1.0, {1899, 12, 31, 0, 0, 0, 0}},
        {2.25, {1900, 1, 1, 6, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},  // the fraction runs forwards before the epoch
        {36526.5, {2000, 1, 1, 12, 0, 0, 0}},
        {45292.0, {2024, 1, 1, 0, 0, 0, 0}},
        {45351.75, {2024, 2, 29, 18, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qrv::fromOleDate(c.date), c.t) << c.date;
        EXPECT_DOUBLE_EQ(qrv::toOleDate(c.t), c.date) << c.date;
    }
}

TEST(OleDate, MillisecondsRoundAndCarry)
{
    const qrv::CivilTime t{2023, 6, 15, 13, 45, 30, 250};
    EXPECT_EQ(qrv::fromOleDate(qrv::toOleDate(t)), t);
    // Just below midnight rounds into the next day, not to 24:00.
    const auto next = qrv::fromOleDate(45000.0 - 1e-10);
    EXPECT_EQ(next.hour, 0);
    EXPECT_EQ(next, qrv::fromOleDate(45000.0));
    // Before the epoch too: just below midnight of 29 December 1899 (day -1,
    // time 0.99999...) is midnight of the 30th.
    EXPECT_EQ(qrv::fromOleDate(-1.0 - (1.0 - 1e-10)), (qrv::CivilTime{1899, 12, 30, 0, 0, 0, 0}));
    EXPECT_EQ(qrv::fromOleDate(-3.0 - (1.0 - 1e-10)), (qrv::CivilTime{1899, 12, 28, 0, 0, 0, 0}));
    // The range takes the whole of 1 January 100 and of 31 December 9999.
    EXPECT_TRUE(qrv::isValidOleDate(-657434.0));
    EXPECT_TRUE(qrv::isValidOleDate(-657434.99));
    EXPECT_EQ(qrv::fromOleDate(-657434.5), (qrv::CivilTime{100, 1, 1, 12, 0, 0, 0}));
    EXPECT_FALSE(qrv::isValidOleDate(-657435.0));
    EXPECT_TRUE(qrv::isValidOleDate(2958465.99));
    EXPECT_FALSE(qrv::isValidOleDate(2958466.0));
    EXPECT_DOUBLE_EQ(qrv::oleDateFromUnixSeconds(0), 25569.0);
    EXPECT_DOUBLE_EQ(qrv::unixSecondsFromOleDate(25569.5), 43200.0);
}

}  // namespace

#include "platform/text/userdate.h"
#include "tests/support/locales.h"

namespace {

TEST(UserDate, PartsInEachOrder)
{
    struct Case {
        const char* text;
        const char* order;
        qrv::CivilTime t;
    } cases[] = {
        {"12/2/2021", "MDY", {2021, 12, 2, 0, 0, 0, 0}},
        {"12/2/2021 10:30:15 PM", "MDY", {2021, 12, 2, 22, 30, 15, 0}},
        {"02.12.2021 22:30", "DMY", {2021, 12, 2, 22, 30, 0, 0}},
        {"2021-12-02 06:05:04", "DMY", {2021, 12, 2, 6, 5, 4, 0}},  // a long first part is the year
        {"2 Dec 2021", "MDY", {2021, 12, 2, 0, 0, 0, 0}},
        {"December 2, 2021 12:00 AM", "MDY", {2021, 12, 2, 0, 0, 0, 0}},
        {"1/2/29", "DMY", {2029, 2, 1, 0, 0, 0, 0}},
        {"1/2/30", "DMY", {1930, 2, 1, 0, 0, 0, 0}},
        {"1/1/1898", "DMY", {1898, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        double d = -1;
        ASSERT_TRUE(qrv::ParseDateTimeInOrder(c.text, c.order, d)) << c.text;
        EXPECT_EQ(qrv::fromOleDate(d), c.t) << c.text;
    }
}

TEST(UserDate, TimeAloneAndRefusals)
{
    double d = -1;
    ASSERT_TRUE(qrv::ParseDateTimeInOrder("14:05", "MDY", d));
    EXPECT_NEAR(d, (14 * 60 + 5) / 1440.0, 1e-12);
    EXPECT_LT(d, 1.0);
    for (const char* bad : {"", "31/02/2021", "13/13/2021", "25:00", "hello", "1/2", "12:61", "Monday 12/2/2021",
                            "13:00 PM", "1/2/3/4"})
        EXPECT_FALSE(qrv::ParseDateTimeInOrder(bad, "DMY", d)) << bad;
}

TEST(UserDate, OrderFollowsTheUserLocale)
{
    testlocales::use("C");
    EXPECT_EQ(qrv::UserDateOrder(), "MDY");
    if (!testlocales::ensure("de_DE"))
        GTEST_SKIP() << "no German locale sources";
    testlocales::use("de_DE.UTF-8");
    EXPECT_EQ(qrv::UserDateOrder(), "DMY");
    double d = 0;
    ASSERT_TRUE(qrv::ParseUserDateTime("3. Mai 2024 08:15", d));
    EXPECT_EQ(qrv::fromOleDate(d), (qrv::CivilTime{2024, 5, 3, 8, 15, 0, 0}));
    ASSERT_TRUE(qrv::ParseUserDateTime("03.05.2024", d));
    EXPECT_EQ(qrv::fromOleDate(d).month, 5);
    testlocales::reset();
}

}  // namespace

#include "platform/text/pathtext.h"

// File names are bytes: through UTF-16 and back they stay the same bytes,
// also where they are no UTF-8, and are shown with the replacement character.
TEST(PathText, BytesSurviveTheWayThroughUtf16AndShowAsReplacements)
{
    const std::string cases[] = {
        "/tmp/Caf\xE9 run.qrv",              // Latin-1
        "/tmp/Caf\xC3\xA9 run.qrv",          // UTF-8
        "/tmp/\xF0\x9F\x94\xA5.qrv",         // beyond 16 bits
        "/tmp/\xC3",                         // a sequence cut short at the end
        "/tmp/\xED\xA0\x80\xC0\xAF\xFF.qrv",  // a surrogate, an overlong form, a byte never used
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(qrv::pathFromUtf16(qrv::pathToUtf16(bytes)), bytes);
    EXPECT_EQ(qrv::pathToUtf16("Caf\xE9"), u"Caf\xDCE9");
    EXPECT_EQ(qrv::pathToUtf16("Caf\xC3\xA9"), u"Caf\u00E9");
    EXPECT_EQ(qrv::displayPath("/tmp/Caf\xE9 run.qrv"), "/tmp/Caf\xEF\xBF\xBD run.qrv");
    EXPECT_EQ(qrv::displayPath("/tmp/Caf\xC3\xA9"), "/tmp/Caf\xC3\xA9");
}

#include "tests/support/tempdir.h"

#include <fstream>

// A folder listing by bytes finds the names the toolkit leaves out, and a
// name shown with the replacement character leads back to every file that
// shows that way.
TEST(PathText, FolderNamesThatAreNotUtf8AreFoundByTheirShownName)
{
    TempDir dir;
    for (const char* name : {"Caf\xE9 run.qrv", "Caf\xE8 run.qrv", "Caf\xC3\xA9 run.qrv", "plain.qrv", "\xFF"})
        std::ofstream(dir.path() / name) << "x";
    const std::string folder = dir.path().string();
    EXPECT_EQ(qrv::namesNotUtf8(folder), (std::vector<std::string>{"Caf\xE8 run.qrv", "Caf\xE9 run.qrv", "\xFF"}));
    EXPECT_EQ(qrv::namesShownAs(folder, "Caf\xEF\xBF\xBD run.qrv"),
              (std::vector<std::string>{"Caf\xE8 run.qrv", "Caf\xE9 run.qrv"}));
    EXPECT_EQ(qrv::namesShownAs(folder, "\xEF\xBF\xBD"), (std::vector<std::string>{"\xFF"}));
    EXPECT_EQ(qrv::namesShownAs(folder, "Caf\xC3\xA9 run.qrv"), (std::vector<std::string>{"Caf\xC3\xA9 run.qrv"}));
    EXPECT_TRUE(qrv::namesShownAs(folder, "Cafe run.qrv").empty());
    EXPECT_TRUE(qrv::namesNotUtf8(folder + "/missing").empty());
    EXPECT_TRUE(qrv::namesNotUtf8(folder + "/plain.qrv").empty());
}
