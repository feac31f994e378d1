// Run file pairs written line by line from the format's grammar.
#include "data/documenttype.h"
#include "data/importcommon.h"
#include "data/runfile.h"
#include "tests/data/imports/importtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace importtest;
using qrv::CRunFileReader;
using qrv::EncodeTemperature;
using qrv::ReadingWord;

namespace {

const std::string kHeader =
    "Run name\t\"Oven 3 [2]\"\r\n"
    "Record interval\t00:00:10\r\n"
    "Channel\tA\t\"B\"\tC\r\n"
    "Who loaded run\tAnn\r\n"
    "Serial number\t  4711 \r\n"
    "Logger type\tT-Logger \xE9\r\n"
    "Number of Analogue channels\t2\r\n"
    "Number of readings\t3\r\n"
    "When loaded\t03/15/2005 11:00:00\r\n"
    "Analysis Start time\t03/15/2005 10:30:00\r\n";

const std::string kReadings =
    "03/15/2005 10:30:00\tInterval reading\t20.5\t21\r\n"
    "\r\n"
    "03/15/2005 10:30:05\tEvent\t99\t99\r\n"
    "03/15/2005 10:30:10\t\"Interval reading\"\t-271\t-270.9\r\n"
    "03/15/2005 10:30:20\tInterval reading\t--\t30\r\n"
    "03/15/2005 10:30:30\tInterval reading\t40\t41\r\n";

class RunFileTest : public librarytest::LibraryTest {
protected:
    void newProfile(CProfileDocument& profile)
    {
        ASSERT_TRUE(profile.InitNew(kDocProfile, (dir / "new.qrv").string(), 0, 0, 0));
    }
    std::string writePair(const std::string& header, const std::string& readings, const std::string& name = "run")
    {
        writeFile(dir / (name + ".#00"), header);
        writeFile(dir / (name + ".#01"), readings);
        return (dir / (name + ".#00")).string();
    }
};

double today()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

}  // namespace

TEST(RunFileReader, ValuesNamesNumbersAndDates)
{
    CRunFileReader r;
    r.LoadFromMemory(kHeader + "Extra\tno line end");
    std::string v;
    ASSERT_TRUE(r.GetValue(CRunFileReader::kRunName, v));
    EXPECT_EQ(v, "Oven 3 [2]");
    ASSERT_TRUE(r.GetValue(CRunFileReader::kRunName, v, false));
    EXPECT_EQ(v, "\"Oven 3 [2]\"");
    EXPECT_TRUE(r.GetRunName(v));
    EXPECT_EQ(v, "Oven 3");
    EXPECT_EQ(r.GetChannelName(0), "B");
    EXPECT_EQ(r.GetChannelName(1), "C");
    EXPECT_EQ(r.GetChannelName(2), "");
    EXPECT_EQ(r.GetNumber(CRunFileReader::kSerialNumber), 4711);
    EXPECT_EQ(r.GetNumber(CRunFileReader::kSampleCount), 3);
    EXPECT_EQ(r.GetNumber(4), 0);  // names no key
    EXPECT_EQ(r.GetRecordInterval(), 10000);
    EXPECT_DOUBLE_EQ(r.GetDateTime(CRunFileReader::kStartTime), date(2005, 3, 15, 10, 30));
    EXPECT_FALSE(r.GetValue(CRunFileReader::kWhoLoaded + 100, v));
}

TEST(RunFileReader, MissingKeysAndTimesWithoutDate)
{
    CRunFileReader r;
    r.LoadFromMemory("When loaded\t14:15:16\r\nRun name\r\nRecord interval\t0:1:30\r\n");
    std::string v;
    EXPECT_FALSE(r.GetValue(CRunFileReader::kRunName, v));  // no tab on its line
    EXPECT_EQ(r.GetNumber(CRunFileReader::kSampleCount), 0);
    EXPECT_EQ(r.GetDateTime(CRunFileReader::kStartTime), 0.0);
    const double loaded = r.GetDateTime(CRunFileReader::kWhenLoaded);
    EXPECT_NEAR(loaded, today() + (14 * 3600 + 15 * 60 + 16) / 86400.0, 1e-6);
    EXPECT_EQ(r.GetRecordInterval(), 90000);
}

TEST(ParseReadingLine, ReadingLinesAndOthers)
{
    struct Case {
        std::string line;
        bool reading;
        std::vector<ReadingWord> words;
    } cases[] = {
        {"x\tInterval reading\t20.5\t21", true, {EncodeTemperature(20.5), EncodeTemperature(21)}},
        {"x\t\"\"Interval reading\"\t-271\t-270.9", true, {qrv::kReadingNoValue, EncodeTemperature(-270.9)}},
        {"x\tInterval reading\t--\t.", true, {qrv::kReadingNoValue, qrv::kReadingNoValue}},
        {"x\tInterval reading\t7", true, {EncodeTemperature(7), qrv::kReadingNoValue}},
        {"x\tInterval reading\t99999\t1e9", true, {qrv::kReadingOverRange, EncodeTemperature(1)}},
        {"x\tEvent\t1\t2", false, {}},
        {"Interval reading\t1\t2", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<ReadingWord> words(2, 0);
        EXPECT_EQ(qrv::ParseReadingLine(c.line, 2, words.data()), c.reading) << c.line;
        if (c.reading) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

TEST_F(RunFileTest, ImportsThePair)
{
    const std::string path = writePair(kHeader, kReadings);
    CProfileDocument profile;
    newProfile(profile);
    ASSERT_TRUE(qrv::ImportRunFile(path, profile));
    EXPECT_EQ(profile.GetProbeCount(), 2);
    EXPECT_EQ(profile.GetSampleCount(), 3);
    EXPECT_EQ(profile.GetSampleInterval(), 10000);
    const std::vector<ReadingWord> p0 = {EncodeTemperature(20.5), qrv::kReadingNoValue, qrv::kReadingNoValue};
    const std::vector<ReadingWord> p1 = {EncodeTemperature(21), EncodeTemperature(-270.9), EncodeTemperature(30)};
    EXPECT_EQ(readings(profile, 0), p0);
    EXPECT_EQ(readings(profile, 1), p1);
    EXPECT_EQ(probeName(profile, 0), "B");
    EXPECT_EQ(probeName(profile, 1), "C");
    EXPECT_EQ(infoText(profile, ZLM_OPERATOR_NAME), "Ann");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_SERIAL_ID), "4711");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_TYPE), "T-Logger \u00E9");
    EXPECT_EQ(profile.GetInfo(ZLM_METHOD_OF_FILE_CREATION), 2);
    EXPECT_EQ(profile.GetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE), 1);
    double d = 0;
    profile.GetDateTime(ZLM_DOWNLOAD_DATE_TIME, d);
    EXPECT_DOUBLE_EQ(d, date(2005, 3, 15, 11, 0));
    profile.GetDateTime(ZLM_START_RUN_DATE_TIME, d);
    EXPECT_DOUBLE_EQ(d, date(2005, 3, 15, 10, 30));

    std::string name;
    EXPECT_EQ(qrv::GetRunName(path, name), CRunFileReader::kLoaded);
    EXPECT_EQ(name, "Oven 3");
}

TEST_F(RunFileTest, FewerLinesGiveNoValuesAndAMissingCountIsCounted)
{
    std::string header = kHeader;
    header.replace(header.find("Number of readings\t3"), 20, "Number of readings\t5");
    const std::string path = writePair(header, "t\tInterval reading\t1\t2\r\n");
    CProfileDocument profile;
    newProfile(profile);
    ASSERT_TRUE(qrv::ImportRunFile(path, profile));
    // One reading line cannot hold five samples: the count is bounded by the file.
    EXPECT_EQ(profile.GetSampleCount(), 1);

    std::string noCount = kHeader;
    noCount.replace(noCount.find("Number of readings\t3"), 20, "Number of readings\t0");
    const std::string path2 = writePair(noCount, kReadings + kReadings, "run2");
    CProfileDocument counted;
    newProfile(counted);
    ASSERT_TRUE(qrv::ImportRunFile(path2, counted));
    EXPECT_EQ(counted.GetSampleCount(), 8);
}

// The channels need one reading line that holds them all; lines with fewer
// values keep no value in the channels they lack.
TEST_F(RunFileTest, OneReadingLineHoldingEveryChannelIsEnough)
{
    std::string header = kHeader;
    header.replace(header.find("Number of Analogue channels\t2"), 29, "Number of Analogue channels\t3");
    header.replace(header.find("Number of readings\t3"), 20, "Number of readings\t2");
    const std::string path = writePair(header, "t\tInterval reading\t1\t2\r\nt\tInterval reading\t3\t4\t5\r\n");
    CProfileDocument profile;
    newProfile(profile);
    std::string reason;
    ASSERT_TRUE(qrv::ImportRunFile(path, profile, &reason)) << reason;
    EXPECT_EQ(profile.GetProbeCount(), 3);
    EXPECT_EQ(readings(profile, 2), (std::vector<ReadingWord>{qrv::kReadingNoValue, EncodeTemperature(5)}));
}

TEST_F(RunFileTest, HeaderOrReadingsMissingIsAFailure)
{
    writeFile(dir / "lone.#00", kHeader);
    CProfileDocument profile;
    newProfile(profile);
    EXPECT_FALSE(qrv::ImportRunFile((dir / "lone.#00").string(), profile));
    EXPECT_FALSE(qrv::ImportRunFile((dir / "none.#00").string(), profile));
    EXPECT_EQ(profile.GetProbeCount(), 0);
    std::string name;
    EXPECT_EQ(qrv::GetRunName((dir / "none.#00").string(), name), CRunFileReader::kNotOpened);
}

namespace {

// Counts the readings cannot hold are refused with the reason, not cut down
// to 255 probes and imported.
TEST_F(RunFileTest, CountsTheReadingsCannotHoldAreRefused)
{
    const struct {
        const char* from;
        const char* to;
        std::string reason;
    } cases[] = {
        {"Number of Analogue channels\t2", "Number of Analogue channels\t2147483647",
         "The file declares more channels than its readings hold."},
        {"Number of Analogue channels\t2", "Number of Analogue channels\t300",
         "The file declares more channels than its readings hold."},
        {"Number of Analogue channels\t2", "Number of Analogue channels\t-2", "The file holds a negative count."},
        {"Number of readings\t3", "Number of readings\t-3", "The file holds a negative count."},
        // Five channels declared, two values in every reading line: refused,
        // no probes made up with no readings.
        {"Number of Analogue channels\t2", "Number of Analogue channels\t5",
         "The file declares more channels than its readings hold."},
        {"Number of Analogue channels\t2", "Number of Analogue channels\t3",
         "The file declares more channels than its readings hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string header = kHeader;
        header.replace(header.find(c.from), std::string(c.from).size(), c.to);
        const std::string path = writePair(header, kReadings);
        CProfileDocument profile;
        newProfile(profile);
        std::string reason;
        EXPECT_FALSE(qrv::ImportRunFile(path, profile, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(profile.GetProbeCount(), 0);
    }
}

}  // namespace
