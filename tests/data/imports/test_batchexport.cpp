// Batch export files written line by line from the format's grammar.
#include "data/batchexport.h"
#include "data/documenttype.h"
#include "data/importcommon.h"
#include "data/srcdoc.h"
#include "tests/data/imports/importtest.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace importtest;
using qrv::BatchExportRecord;
using qrv::EncodeTemperature;
using qrv::ReadingWord;

namespace {

// Dates in these files are typed month first: the tests read them as a user
// whose locale orders dates so, whatever the machine's own locale is.
class DateOrderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("LC_ALL", "C", 1); }
};
const auto* const kDateOrder = ::testing::AddGlobalTestEnvironment(new DateOrderEnvironment);

// A two-sensor batch with one limit; CR LF line ends, blanks around lines.
const std::string kBatch =
    "SensorNr=2\r\n"
    "SensorNr=7\r\n"
    "SensorActive1=1\r\n"
    "SequenceNr=12\r\n"
    "DeviceID=3456\r\n"
    "[BeginSequenceData]\r\n"
    "Description=Line 4 \xB0 test\r\n"
    "Date=03/15/2005\r\n"
    "Time=10:30:00\r\n"
    "Sensor1=Top\r\n"
    "  Sensor2= Bottom  \r\n"
    "Location=Hall\r\n"
    "Painttype=Powder\r\n"
    "Operator=Ann\r\n"
    "LogInterval=5\r\n"
    "Loggings=3\r\n"
    "Limits=2\r\n"
    "Ovenspeed=2.5 m/min\r\n"
    "ReportTitle=Title\r\n"
    "ReportComment=Comment\r\n"
    "[EndSequenceData]\r\n"
    "[BeginLimitsData1]\r\n"
    "Limit=640\r\n"
    "LimitTime=600\r\n"
    "[EndLimitsData1]\r\n"
    "[BeginLimitsData2]\r\n"
    "Limit=-900\r\n"
    "[EndLimitsData2]\r\n"
    "[BeginData]\r\n"
    "640 641\r\n"
    "  -873 -874\r\n"
    "320\r\n"
    "999 999\r\n"
    "[EndData]\r\n";

// The application's title and version.
struct ProgramTexts : IProfileCommandUi {
    std::string ProgramTitle() override { return "Curaval"; }
    std::string ProgramVersion() override { return "4.0"; }
};

class BatchExportTest : public librarytest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        CSrcDoc::SetProfileCommandUi(&program);
    }
    void TearDown() override
    {
        CSrcDoc::SetProfileCommandUi(nullptr);
        LibraryTest::TearDown();
    }
    ProgramTexts program;
    void newProfile(CProfileDocument& profile)
    {
        ASSERT_TRUE(profile.InitNew(kDocProfile, (dir / "new.qrv").string(), 0, 0, 0));
    }
};

}  // namespace

TEST(RawToTemperatureWord, ScalesByThreePointTwoToWholeDegrees)
{
    struct Case {
        int64_t raw;
        ReadingWord word;
    } cases[] = {
        {640, EncodeTemperature(200)},
        {641, EncodeTemperature(200)},  // 200.3 rounds to 200
        {642, EncodeTemperature(201)},  // 200.6 rounds to 201
        {0, EncodeTemperature(0)},
        {-16, EncodeTemperature(-5)},
        {-873, EncodeTemperature(-273)},  // -272.8
        {-874, qrv::kReadingSensorFault},  // -273.1
        {-100000, qrv::kReadingSensorFault},
        {int64_t(16477) * 32 / 10, EncodeTemperature(16477)},
        {60000, qrv::kReadingOverRange},  // would not fit the word's 24 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(qrv::RawToTemperatureWord(c.raw), c.word) << c.raw;
}

TEST(ParseBatchExport, KeysSectionsAndRows)
{
    BatchExportRecord r;
    qrv::ParseBatchExport(kBatch, r);
    EXPECT_TRUE(r.recognised);
    EXPECT_EQ(r.sensorCount, 2);  // only the first SensorNr counts
    EXPECT_TRUE(r.sensorActive[0]);
    EXPECT_EQ(r.sequenceNr, 12);
    EXPECT_EQ(r.deviceId, 3456);
    EXPECT_EQ(r.description, "Line 4 \u00B0 test");  // code page 1252 made UTF-8
    EXPECT_DOUBLE_EQ(r.startDateTime, date(2005, 3, 15, 10, 30));
    EXPECT_EQ(r.sensorNames[0], "Top");
    EXPECT_EQ(r.sensorNames[1], "Bottom");
    EXPECT_EQ(r.paintType, "Powder");
    EXPECT_EQ(r.operatorName, "Ann");
    EXPECT_EQ(r.logInterval, 5);
    EXPECT_EQ(r.readingCount, 3);
    ASSERT_EQ(r.limits.size(), 2u);
    EXPECT_EQ(r.limits[0].raw, 640);
    EXPECT_EQ(r.limits[0].time, 600);
    EXPECT_EQ(r.limits[1].raw, -900);
    EXPECT_EQ(r.sampleCount, 3);
    ASSERT_EQ(r.rows.size(), 3u);  // the fourth data line is beyond the count
    EXPECT_EQ(r.rows[1].raw[0], -873);
    EXPECT_EQ(r.rows[2].present, 1u);  // one value of two
}

TEST(ParseBatchExport, KeyCapturedByEarlierKeyAndDatesAddUp)
{
    BatchExportRecord r;
    qrv::ParseBatchExport("Operator=Sequence two\r\nDate=1/2/2000\r\nDate=1/1/1900\r\nSensor17=x\r\nSensor=y\r\n", r);
    EXPECT_EQ(r.operatorName, "");  // taken for the ignored key "Sequence"
    EXPECT_DOUBLE_EQ(r.startDateTime, date(2000, 1, 2) + date(1900, 1, 1));
    EXPECT_EQ(r.sensorNames[0], "y");  // no digit: index 0; 17 is out of range
}

TEST(ParseBatchExport, CountsAreBoundedByTheText)
{
    BatchExportRecord r;
    const std::string text = "Loggings=2000000000\r\nLimits=2000000000\r\n[BeginLimitsData1]\r\n[BeginData]\r\n1\r\n";
    qrv::ParseBatchExport(text, r);
    EXPECT_EQ(r.readingCount, 2000000000);
    EXPECT_LE(size_t(r.sampleCount), text.size());
    EXPECT_LE(r.limits.size(), text.size());
    EXPECT_EQ(r.rows.size(), 1u);
}

TEST_F(BatchExportTest, FillsTheProfile)
{
    const auto path = dir / "run.bch";
    writeFile(path, kBatch);
    CProfileDocument profile;
    newProfile(profile);
    ASSERT_TRUE(qrv::ImportDataTextFile(path.string(), profile));

    EXPECT_EQ(profile.GetProbeCount(), 2);
    EXPECT_EQ(profile.GetSampleCount(), 3);
    EXPECT_EQ(profile.GetSampleInterval(), 5000);
    double d = 0;
    profile.GetDateTime(ZLM_START_RUN_DATE_TIME, d);
    EXPECT_DOUBLE_EQ(d, date(2005, 3, 15, 10, 30));
    profile.GetDateTime(ZLM_DOWNLOAD_DATE_TIME, d);
    EXPECT_DOUBLE_EQ(d, date(2005, 3, 15, 10, 30));

    const std::vector<ReadingWord> p0 = {EncodeTemperature(200), EncodeTemperature(-273), EncodeTemperature(100)};
    // The third line gave no second value: no value, never 0 degrees.
    const std::vector<ReadingWord> p1 = {EncodeTemperature(200), qrv::kReadingSensorFault, qrv::kReadingNoValue};
    EXPECT_EQ(readings(profile, 0), p0);
    EXPECT_EQ(readings(profile, 1), p1);
    EXPECT_EQ(probeName(profile, 0), "Top");
    EXPECT_EQ(probeName(profile, 1), "Bottom");
    EXPECT_TRUE(layoutOf(profile)->IsProbeEnabled(1));

    EXPECT_EQ(infoText(profile, ZLM_USER_NOTES),
              "Line 4 \u00B0 test\r\nLine Speed: 2.5 m/min\r\nPaint-Type: Powder\r\nTitle\r\nComment");
    EXPECT_EQ(infoText(profile, ZLM_OPERATOR_NAME), "Ann");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_SERIAL_ID), "3456");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_BATCH_ID), "12");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_TYPE), "Pyrox/215 (i)");
    EXPECT_EQ(infoText(profile, ZLM_PROGRAM_TITLE), "Curaval");
    EXPECT_EQ(infoText(profile, ZLM_PROGRAM_VERSION), "4.0");
    EXPECT_EQ(profile.GetInfo(ZLM_METHOD_OF_FILE_CREATION), 4);
    EXPECT_EQ(profile.GetInfo(ZLM_AUTOGENERATE_RESULTS_FROM_PAINT_TYPE), 1);

    // One column: the second limit is below -273 degrees.
    ASSERT_EQ(profile.GetOption(4), 1);
    CResultColumn column;
    std::string title;
    profile.GetResultColumn(0, 0, column, title);
    EXPECT_EQ(column.GetKind(), 10);
    EXPECT_EQ(column.GetZoomRange(), -2);
    EXPECT_EQ(column.GetParameter(0), int32_t(EncodeTemperature(200)));
    EXPECT_EQ(column.GetAutomatic(), 1);
    EXPECT_EQ(title, "$A1@$P1$T");
}

TEST_F(BatchExportTest, FewerDataLinesThanReadingsGiveNoValues)
{
    const auto path = dir / "short.bch";
    writeFile(path, "SensorNr=1\r\nLoggings=4\r\n[BeginData]\r\n320\r\n\r\n321\r\n");
    CProfileDocument profile;
    newProfile(profile);
    ASSERT_TRUE(qrv::ImportDataTextFile(path.string(), profile));
    const std::vector<ReadingWord> expected = {EncodeTemperature(100), EncodeTemperature(100), qrv::kReadingNoValue,
                                               qrv::kReadingNoValue};
    EXPECT_EQ(readings(profile, 0), expected);
}

TEST_F(BatchExportTest, MissingOrForeignFilesAreNotRead)
{
    writeFile(dir / "foreign.bch", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
    for (const auto& name : {"missing.bch", "foreign.bch"}) {
        CProfileDocument profile;
        newProfile(profile);
        EXPECT_FALSE(qrv::ImportDataTextFile((dir / name).string(), profile)) << name;
        EXPECT_EQ(profile.GetProbeCount(), 0);
        EXPECT_EQ(profile.GetSampleCount(), 0);
    }
    CProfileDocument profile;
    newProfile(profile);
    EXPECT_FALSE(qrv::ImportDataTextFile(dir.path().string(), profile));  // a folder
}

namespace {

// Files that parse but hold no run are refused with the reason, never
// reported as imported: cut after the header, negative counts, sensors that
// no row holds.
TEST_F(BatchExportTest, FilesWithoutARunAreRefusedWithTheReason)
{
    const std::string header = kBatch.substr(0, kBatch.find("[BeginData]"));
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"cut after the header", header, "The file holds no readings."},
        {"no data lines", header + "[BeginData]\r\n[EndData]\r\n", "The file holds no readings."},
        {"negative readings", "SensorNr=1\r\nLoggings=-3\r\n[BeginData]\r\n320\r\n", "The file holds a negative count."},
        {"negative sensors", "SensorNr=-2\r\nLoggings=1\r\n[BeginData]\r\n320\r\n", "The file holds a negative count."},
        {"negative limits", "SensorNr=1\r\nLoggings=1\r\nLimits=-1\r\n[BeginData]\r\n320\r\n",
         "The file holds a negative count."},
        {"sensors beyond every row", "SensorNr=2147483647\r\nLoggings=3\r\n[BeginData]\r\n320 321\r\n1 2\r\n3\r\n",
         "The file declares more channels than its readings hold."},
        {"three sensors, rows of two", "SensorNr=3\r\nLoggings=2\r\n[BeginData]\r\n320 321\r\n1 2\r\n",
         "The file declares more channels than its readings hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "junk.bch";
        writeFile(path, c.text);
        CProfileDocument profile;
        newProfile(profile);
        std::string reason;
        EXPECT_FALSE(qrv::ImportDataTextFile(path.string(), profile, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(profile.GetProbeCount(), 0);
    }
    // A row that holds every declared sensor makes the file good, also when
    // other rows hold fewer.
    const auto path = dir / "good.bch";
    writeFile(path, "SensorNr=2\r\nLoggings=2\r\n[BeginData]\r\n320\r\n320 321\r\n");
    CProfileDocument profile;
    newProfile(profile);
    std::string reason;
    EXPECT_TRUE(qrv::ImportDataTextFile(path.string(), profile, &reason)) << reason;
}

}  // namespace
