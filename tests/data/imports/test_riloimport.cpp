// The older database's import over tables held in memory, shaped as the
// older software lays them out.
#include "data/batchexport.h"
#include "data/documenttype.h"
#include "data/importcommon.h"
#include "data/productdocument.h"
#include "data/riloimport.h"
#include "tests/data/imports/importtest.h"

#include <gtest/gtest.h>

#include <map>

using namespace importtest;
using qrv::EncodeTemperature;
using qrv::ReadingWord;
using qrv::access::AccessBudget;
using qrv::access::Cell;
using qrv::access::CellType;
using qrv::access::Field;
using qrv::access::MemoryTableSource;
using qrv::access::Table;

namespace {

Table makeTable(const std::string& name, std::vector<std::string> fieldNames)
{
    Table t;
    t.name = name;
    for (auto& f : fieldNames)
        t.fields.push_back(Field{f, CellType::Null});
    return t;
}

// tblSequence: 41 columns, the ones the import reads filled in.
std::vector<Cell> sequenceRow(int16_t key, Cell first, Cell second, int16_t samples)
{
    std::vector<Cell> row(41);
    row[0] = Cell::ofInteger(key);
    row[1] = first;
    row[2] = second;
    row[3] = Cell::ofText("Batch " + std::to_string(key));
    row[4] = Cell::ofDate(date(2005, 3, 15));
    row[5] = Cell::ofDate(10.5 / 24);
    row[10] = Cell::ofText("Bob");
    row[11] = Cell::ofInteger(2);
    row[12] = Cell::ofInteger(samples);
    for (int p = 0; p < 6; ++p) {
        row[size_t(13 + p)] = Cell::ofText("P" + std::to_string(p + 1));
        row[size_t(19 + p)] = Cell::ofBool(p != 2);  // probe 3 disabled
    }
    row[35] = Cell::ofText("3 m/min");
    row[36] = Cell::ofText("");
    row[39] = Cell::ofText("Extra");
    return row;
}

Table sequenceTable()
{
    std::vector<std::string> names{"Sequence"};
    for (int i = 1; i < 41; ++i)
        names.push_back("c" + std::to_string(i));
    Table t = makeTable("tblSequence", names);
    t.rows.push_back(sequenceRow(1, Cell::ofLong(100), Cell::ofLong(7), 4));
    t.rows.push_back(sequenceRow(2, Cell::ofInteger(100), Cell::ofLong(9), 4));  // not a batch row
    t.rows.push_back(sequenceRow(3, Cell::ofLong(100), Cell::ofLong(8), 1));
    return t;
}

// Nine fields: the readings start at column 3 and follow "meting".
Table dataTable()
{
    Table t = makeTable("tblData", {"ID", "Sequence", "meting", "T1", "T2", "T3", "T4", "T5", "T6"});
    auto row = [&](int16_t seq, int16_t meting, int32_t raw) {
        std::vector<Cell> r{Cell::ofLong(int32_t(t.rows.size())), Cell::ofInteger(seq), Cell::ofInteger(meting)};
        for (int p = 0; p < 6; ++p)
            r.push_back(Cell::ofInteger(int16_t(raw + p * 32)));
        t.rows.push_back(r);
    };
    row(1, 2, 960);  // 300 degrees on probe 1
    row(3, 0, 0);
    row(1, 0, 320);  // 100 degrees
    row(1, 1, 640);  // 200 degrees
    return t;
}

Table limitTable()
{
    Table t = makeTable("tblLimits", {"Sequence", "Limit", "LimitTime"});
    t.rows.push_back({Cell::ofInteger(1), Cell::ofInteger(704), Cell::ofLong(600)});
    t.rows.push_back({Cell::ofInteger(1), Cell::ofInteger(640), Cell::ofLong(300)});
    t.rows.push_back({Cell::ofInteger(3), Cell::ofInteger(-900), Cell::ofLong(10)});
    return t;
}

class RiloImportTest : public librarytest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        target = (dir / "profiles").string() + "/";
        paints = (dir / "paints").string() + "/";
        std::filesystem::create_directories(target);
        std::filesystem::create_directories(paints);
        options.targetFolder = target;
        options.paintTypeFolder = paints;
    }
    // A template in library 4 whose paint type (library 3) has a first cure
    // point of `firstTime` hundredths at 50 degrees.
    std::string linkedTemplate(int32_t firstTime)
    {
        const std::string prd = (library(3) / "linked.prd").string();
        CProductDocument paint;
        paint.InitNew(kDocProduct, prd, 0, 0, 0);
        paint.SetCurePoint(0, firstTime, EncodeTemperature(50));
        EXPECT_TRUE(paint.SaveAs(prd));
        const std::string tem = (library(4) / "linked.tem").string();
        CTemplateDocument t;
        t.InitNew(kDocTemplate, tem, 0, 0, 0);
        t.SetLink(CTemplateDocument::kLinkProduct, "$3$linked.prd");
        EXPECT_TRUE(t.SaveAs(tem));
        return tem;
    }
    void open(CProfileDocument& profile, const std::string& name)
    {
        ASSERT_TRUE(profile.Open(target + name, kDocProfile)) << name;
    }

    std::string target, paints;
    qrv::RiloImportOptions options;
};

struct Progress : qrv::IImportProgress {
    std::vector<std::string> texts;
    void ShowProgress(const std::string& text) override { texts.push_back(text); }
};

// The databases written page by page beside their generation script.
std::string writtenDatabase(const char* name) { return std::string(QRV_FIXTURE_DIR) + "/access/" + name; }

std::unique_ptr<qrv::access::TableSource> openDatabase(const std::string& path)
{
    std::string error;
    auto db = qrv::access::openAccessDatabase(path, error);
    EXPECT_TRUE(db) << error;
    return db;
}

// Records the messages and answers questions with a chosen button.
struct AnsweringUi : qrv::UiServices {
    int answer = qrv::IDNO;
    std::vector<std::string> questions, messages;
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override
    {
        if ((flags & 0xF) == qrv::MB_YESNO) {
            questions.push_back(text);
            return answer;
        }
        messages.push_back(text);
        return qrv::IDOK;
    }
};

ReadingWord celsius(int c) { return EncodeTemperature(c); }

// A batch as the database holds it, and so as its profile must read back.
struct WrittenBatch {
    const char* database;
    const char* file;
    int32_t samples;
    int32_t intervalMs;
    double start;
    const char* notes;
    const char* operatorName;  // null: none, and so shown as the user's name
    const char* serial;
    const char* batch;
    std::vector<std::string> probeNames;
    std::vector<bool> enabled;
    std::vector<std::vector<ReadingWord>> readings;  // by probe
    std::vector<std::pair<ReadingWord, std::string>> limits;  // result columns of table 0
};

// Batch 1 of the nine-field database: probe p at sample m reads 20 + 40 m +
// 5 p degrees, probe 3 is off, probe 6 of sample 2 reads a sensor fault.
std::vector<std::vector<ReadingWord>> firstBatchReadings()
{
    std::vector<std::vector<ReadingWord>> probes(6);
    for (int p = 0; p < 6; ++p)
        for (int m = 0; m < 5; ++m)
            probes[size_t(p)].push_back(p == 2 ? 0 : celsius(20 + 40 * m + 5 * p));
    probes[5][2] = qrv::RawToTemperatureWord(-900);
    return probes;
}

// Samples of the listed temperatures per probe; `step` degrees between probes.
std::vector<std::vector<ReadingWord>> rampReadings(std::vector<int> firstProbe, int step, size_t zeros)
{
    std::vector<std::vector<ReadingWord>> probes(6);
    for (int p = 0; p < 6; ++p) {
        for (int t : firstProbe)
            probes[size_t(p)].push_back(celsius(t + step * p));
        probes[size_t(p)].resize(firstProbe.size() + zeros, 0);
    }
    return probes;
}

}  // namespace

TEST_F(RiloImportTest, BatchesBecomeProfiles)
{
    MemoryTableSource db;
    db.addTable(sequenceTable());
    db.addTable(dataTable());
    db.addTable(limitTable());
    // A file of the second batch's name is already there and stays.
    writeFile(target + "100-8.qrv", "keep");
    options.importPaintTypes = false;
    Progress progress;
    const auto report = qrv::ImportRiloSoftDatabase(db, options, &progress);

    ASSERT_EQ(report.profiles.size(), 2u);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(std::filesystem::file_size(target + "100-8.qrv"), 4u);
    EXPECT_TRUE(std::filesystem::exists(target + "100-8 (2).qrv"));
    EXPECT_FALSE(std::filesystem::exists(target + "100-9.qrv"));
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts[0], "100-7.qrv\nBatch 1. Line Speed: 3 m/min. Extra");

    CProfileDocument profile;
    open(profile, "100-7.qrv");
    EXPECT_EQ(profile.GetProbeCount(), 6);
    EXPECT_EQ(profile.GetSampleCount(), 4);
    EXPECT_EQ(profile.GetSampleInterval(), 2000);
    double d = 0;
    profile.GetDateTime(ZLM_START_RUN_DATE_TIME, d);
    EXPECT_NEAR(d, date(2005, 3, 15, 10, 30), 1e-9);
    // Ordered by "meting"; the fourth sample has no row: 0, no value.
    EXPECT_EQ(readings(profile, 0),
              (std::vector<ReadingWord>{EncodeTemperature(100), EncodeTemperature(200), EncodeTemperature(300), 0}));
    EXPECT_EQ(readings(profile, 1)[0], EncodeTemperature(110));
    EXPECT_EQ(readings(profile, 2), (std::vector<ReadingWord>(4, 0)));  // disabled
    EXPECT_FALSE(layoutOf(profile)->IsProbeEnabled(2));
    EXPECT_TRUE(layoutOf(profile)->IsProbeEnabled(1));
    EXPECT_EQ(probeName(profile, 5), "P6");
    EXPECT_EQ(infoText(profile, ZLM_USER_NOTES), "Batch 1\r\nLine Speed: 3 m/min\r\nExtra");
    EXPECT_EQ(infoText(profile, ZLM_OPERATOR_NAME), "Bob");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_SERIAL_ID), "100");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_BATCH_ID), "7");
    EXPECT_EQ(infoText(profile, ZLM_LOGGER_TYPE), "Pyrox/215 (i*)");
    EXPECT_EQ(profile.GetInfo(ZLM_METHOD_OF_FILE_CREATION), 4);

    // Limits ordered by value: 200 then 220 degrees.
    ASSERT_EQ(profile.GetOption(4), 2);
    CResultColumn column;
    std::string title;
    profile.GetResultColumn(0, 0, column, title);
    EXPECT_EQ(column.GetParameter(0), int32_t(EncodeTemperature(200)));
    EXPECT_EQ(title, "$A1@$P1$T");
    profile.GetResultColumn(0, 1, column, title);
    EXPECT_EQ(column.GetParameter(0), int32_t(EncodeTemperature(220)));
    EXPECT_EQ(title, "$P1");

    CProfileDocument faulty;
    open(faulty, "100-8 (2).qrv");
    EXPECT_EQ(faulty.GetOption(4), 0);  // its only limit is below -273 degrees
    EXPECT_EQ(readings(faulty, 0), (std::vector<ReadingWord>{EncodeTemperature(0)}));
}

TEST_F(RiloImportTest, LimitsSetTheLinkedPaintTypesCurePoints)
{
    options.templatePath = linkedTemplate(111);
    Table limits = makeTable("tblLimits", {"Sequence", "Limit"});  // no time field
    limits.rows.push_back({Cell::ofInteger(1), Cell::ofInteger(640)});
    MemoryTableSource db;
    db.addTable(sequenceTable());
    db.addTable(dataTable());
    db.addTable(limits);
    options.importPaintTypes = false;
    qrv::ImportRiloSoftDatabase(db, options, nullptr);

    CProfileDocument profile;
    open(profile, "100-7.qrv");
    CProductDocument* paint = paintOf(profile);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->GetValue(CProductDocument::kCurePointCount), 2);  // one limit row; read as at least 2
    int32_t time = 0, temperature = 0;
    paint->GetCurePoint(0, &time, &temperature);
    EXPECT_EQ(temperature, int32_t(EncodeTemperature(200)));
    EXPECT_EQ(time, 111);  // no time field: the paint type's own time stays, never 640 * 100
    // Lowest and highest reading of all probes over the run.
    EXPECT_EQ(paint->GetValue(CProductDocument::kMinTemperature), int32_t(EncodeTemperature(100)));
    EXPECT_EQ(paint->GetValue(CProductDocument::kMaxTemperature), int32_t(EncodeTemperature(350)));  // probe 6
}

TEST_F(RiloImportTest, LimitTimesComeFromTheTimeField)
{
    options.templatePath = linkedTemplate(0);
    MemoryTableSource db;
    db.addTable(sequenceTable());
    db.addTable(dataTable());
    db.addTable(limitTable());
    options.importPaintTypes = false;
    qrv::ImportRiloSoftDatabase(db, options, nullptr);
    CProfileDocument profile;
    open(profile, "100-7.qrv");
    CProductDocument* paint = paintOf(profile);
    ASSERT_NE(paint, nullptr);
    int32_t time = 0, temperature = 0;
    paint->GetCurePoint(1, &time, &temperature);
    EXPECT_EQ(time, 60000);
    EXPECT_EQ(temperature, int32_t(EncodeTemperature(220)));
}

TEST_F(RiloImportTest, AMissingTemplateLeavesTheProfilesWithoutOne)
{
    options.templatePath = (library(4) / "missing.tem").string();
    MemoryTableSource db;
    db.addTable(sequenceTable());
    db.addTable(dataTable());
    options.importPaintTypes = false;
    const auto report = qrv::ImportRiloSoftDatabase(db, options, nullptr);
    EXPECT_EQ(report.profiles.size(), 2u);
}

TEST_F(RiloImportTest, ReadingsOfOtherDataTablesStartAtColumnTwoInTableOrder)
{
    Table data = makeTable("tblData", {"Sequence", "X", "T1", "T2", "T3", "T4", "T5", "T6"});
    for (int16_t raw : {640, 320}) {
        std::vector<Cell> r{Cell::ofInteger(1), Cell::ofInteger(int16_t(99 - raw))};
        for (int p = 0; p < 6; ++p)
            r.push_back(Cell::ofInteger(raw));
        data.rows.push_back(r);
    }
    MemoryTableSource db;
    db.addTable(sequenceTable());
    db.addTable(data);
    options.importPaintTypes = false;
    options.databaseSize = 4096;
    qrv::ImportRiloSoftDatabase(db, options, nullptr);
    CProfileDocument profile;
    open(profile, "100-7.qrv");
    EXPECT_EQ(readings(profile, 0),
              (std::vector<ReadingWord>{EncodeTemperature(200), EncodeTemperature(100), 0, 0}));
}

TEST_F(RiloImportTest, ClaimedSampleCountsAreBoundedByTheFile)
{
    Table sequences = sequenceTable();
    sequences.rows[0][12] = Cell::ofLong(2000000000);
    MemoryTableSource db;
    db.addTable(sequences);
    db.addTable(dataTable());
    options.importPaintTypes = false;
    options.databaseSize = 100;
    qrv::ImportRiloSoftDatabase(db, options, nullptr);
    CProfileDocument profile;
    open(profile, "100-7.qrv");
    EXPECT_EQ(profile.GetSampleCount(), 100);
}

TEST_F(RiloImportTest, PaintTypesOfElevenAndTenColumns)
{
    Table eleven = makeTable("tblPainttype", {"Name", "N", "Max", "T1", "S1", "T2", "S2", "T3", "S3", "T4", "S4"});
    auto pointRow = [](std::string name, std::vector<Cell> rest) {
        std::vector<Cell> r{Cell::ofText(std::move(name))};
        r.insert(r.end(), rest.begin(), rest.end());
        r.resize(11);
        return r;
    };
    eleven.rows.push_back(pointRow("Powder A", {Cell::ofLong(2), Cell::ofLong(640), Cell::ofLong(576), Cell::ofLong(600),
                                                Cell::ofLong(640), Cell::ofInteger(300)}));
    eleven.rows.push_back(pointRow("../Bad/Name", {Cell::ofLong(99), Cell::ofLong(640)}));
    eleven.rows.push_back({Cell::ofLong(5)});  // no name: skipped
    writeFile(paints + "Powder A.prd", "keep");
    MemoryTableSource db;
    db.addTable(eleven);
    options.importBatches = false;
    Progress progress;
    const auto report = qrv::ImportRiloSoftDatabase(db, options, &progress);
    ASSERT_EQ(report.paintTypes.size(), 2u);
    EXPECT_EQ(std::filesystem::file_size(paints + "Powder A.prd"), 4u);
    EXPECT_EQ(progress.texts.size(), 2u);

    CProductDocument a;
    ASSERT_TRUE(a.Open(paints + "Powder A (2).prd", kDocProduct));
    EXPECT_EQ(a.GetValue(CProductDocument::kCurePointCount), 2);
    EXPECT_EQ(a.GetValue(CProductDocument::kMaxTemperature), int32_t(EncodeTemperature(200)));
    int32_t time = 0, temperature = 0;
    a.GetCurePoint(0, &time, &temperature);
    EXPECT_EQ(time, 60000);
    EXPECT_EQ(temperature, int32_t(EncodeTemperature(180)));
    time = temperature = 0;
    a.GetCurePoint(1, &time, &temperature);  // its time column is no long integer
    EXPECT_EQ(time, 0);

    // The name stays one file inside the folder.
    CProductDocument bad;
    ASSERT_TRUE(bad.Open(paints + "_Bad_Name.prd", kDocProduct));
    EXPECT_EQ(bad.GetValue(CProductDocument::kCurePointCount), 4);  // 99 claimed, 4 in the row

    Table ten = makeTable("tblPainttype", {"Name", "N", "T1", "S1", "T2", "S2", "T3", "S3", "T4", "S4"});
    std::vector<Cell> row{Cell::ofText("Ten"), Cell::ofLong(1), Cell::ofLong(480), Cell::ofLong(60)};
    row.resize(10);
    ten.rows.push_back(row);
    MemoryTableSource db10;
    db10.addTable(ten);
    qrv::ImportRiloSoftDatabase(db10, options, nullptr);
    CProductDocument t;
    ASSERT_TRUE(t.Open(paints + "Ten.prd", kDocProduct));
    EXPECT_EQ(t.GetValue(CProductDocument::kMaxTemperature), int32_t(EncodeTemperature(200)));
    t.GetCurePoint(0, &time, &temperature);
    EXPECT_EQ(time, 6000);
    EXPECT_EQ(temperature, int32_t(EncodeTemperature(150)));
}

TEST_F(RiloImportTest, MissingTablesAreReportedAndSkipped)
{
    MemoryTableSource db;
    db.addTable(sequenceTable());
    const auto report = qrv::ImportRiloSoftDatabase(db, options, nullptr);
    // tblPainttype, tblData and tblLimits are missing.
    EXPECT_EQ(report.problems.size(), 3u);
    ASSERT_EQ(report.profiles.size(), 2u);
    CProfileDocument profile;
    open(profile, "100-7.qrv");
    EXPECT_EQ(profile.GetSampleCount(), 0);  // no readings to hold

    MemoryTableSource empty;
    const auto none = qrv::ImportRiloSoftDatabase(empty, options, nullptr);
    EXPECT_TRUE(none.profiles.empty());
    EXPECT_EQ(none.problems.size(), 2u);  // tblPainttype and tblSequence
}

TEST_F(RiloImportTest, AnUnwritableTargetIsAFailure)
{
    MemoryTableSource db;
    db.addTable(sequenceTable());
    db.addTable(dataTable());
    writeFile(dir / "file", "x");
    options.targetFolder = (dir / "file").string() + "/";  // a file, no folder
    options.importPaintTypes = false;
    const auto report = qrv::ImportRiloSoftDatabase(db, options, nullptr);
    EXPECT_TRUE(report.profiles.empty());
    EXPECT_EQ(report.failed.size(), 2u);
}

// Every batch row of the written databases becomes a profile that reads back
// as its rows say; rows of other shapes are passed over.
TEST_F(RiloImportTest, TheWrittenDatabasesImportAsTheirRowsSay)
{
    const std::vector<std::string> sixNames{"Top", "Bottom", "Spare", "Left", "Right", "Core"};
    const std::vector<WrittenBatch> batches = {
        {"rilosoft.mdb", "215-1001.qrv", 5, 2000, date(2004, 3, 15, 10, 30),
         "Linie 1 \u2013 Pulver\r\nLine Speed: 3 m/min\r\nPaint-Type: Polyester 180\r\nCold start", "Anna", "215",
         "1001", sixNames, {true, true, false, true, true, true}, firstBatchReadings(),
         {{celsius(180), "$A1@$P1$T"}, {celsius(220), "$P1"}}},
        // Six samples claimed, three held; its first limit (below -273
        // degrees) adds no column.
        {"rilosoft.mdb", "215-1003.qrv", 6, 10000, date(2004, 3, 17, 23, 59, 58), "Short run\r\nSecond", nullptr, "215",
         "1003", {"A", "B", "C", "D", "E", "F"}, std::vector<bool>(6, true), rampReadings({90, 100, 110}, 10, 3),
         {{celsius(200), "$P1"}}},
        // Eight fields: the readings in table order, from the third field on.
        {"rilosoft-8.mdb", "216-2001.qrv", 3, 5000, date(1999, 12, 31, 23, 0), "Old layout\r\nLine Speed: 2 m/min",
         "Carl", "216", "2001", sixNames, std::vector<bool>(6, true), rampReadings({200, 100, 0}, 5, 0),
         {{celsius(150), "$A1@$P1$T"}}},
    };
    std::map<std::string, qrv::RiloImportReport> reports;
    for (const char* database : {"rilosoft.mdb", "rilosoft-8.mdb"}) {
        auto db = openDatabase(writtenDatabase(database));
        ASSERT_TRUE(db);
        options.databaseSize = std::filesystem::file_size(writtenDatabase(database));
        reports[database] = qrv::ImportRiloSoftDatabase(*db, options, nullptr);
        EXPECT_TRUE(reports[database].problems.empty()) << database;
    }
    EXPECT_EQ(reports["rilosoft.mdb"].profiles,
              (std::vector<std::string>{target + "215-1001.qrv", target + "215-1003.qrv"}));
    EXPECT_EQ(reports["rilosoft-8.mdb"].profiles, (std::vector<std::string>{target + "216-2001.qrv"}));

    for (const WrittenBatch& b : batches) {
        SCOPED_TRACE(b.file);
        CProfileDocument profile;
        open(profile, b.file);
        EXPECT_EQ(profile.GetProbeCount(), 6);
        EXPECT_EQ(profile.GetSampleCount(), b.samples);
        EXPECT_EQ(profile.GetSampleInterval(), b.intervalMs);
        for (int which : {ZLM_START_RUN_DATE_TIME, ZLM_DOWNLOAD_DATE_TIME}) {
            double d = 0;
            profile.GetDateTime(which, d);
            EXPECT_NEAR(d, b.start, 0.5 / 86400);
        }
        EXPECT_EQ(infoText(profile, ZLM_USER_NOTES), b.notes);
        std::string operatorName;
        if (b.operatorName)
            operatorName = b.operatorName;
        else
            GetComputerUserName(operatorName);
        EXPECT_EQ(infoText(profile, ZLM_OPERATOR_NAME), operatorName);
        EXPECT_EQ(infoText(profile, ZLM_LOGGER_SERIAL_ID), b.serial);
        EXPECT_EQ(infoText(profile, ZLM_LOGGER_BATCH_ID), b.batch);
        EXPECT_EQ(infoText(profile, ZLM_LOGGER_TYPE), "Pyrox/215 (i*)");
        for (int p = 0; p < 6; ++p) {
            EXPECT_EQ(probeName(profile, p), b.probeNames[size_t(p)]) << p;
            EXPECT_EQ(layoutOf(profile)->IsProbeEnabled(p), b.enabled[size_t(p)]) << p;
            EXPECT_EQ(readings(profile, p), b.readings[size_t(p)]) << "probe " << p + 1;
        }
        ASSERT_EQ(profile.GetOption(4), int(b.limits.size()));
        for (size_t j = 0; j < b.limits.size(); ++j) {
            CResultColumn column;
            std::string title;
            profile.GetResultColumn(0, int(j), column, title);
            EXPECT_EQ(column.GetParameter(0), int32_t(b.limits[j].first)) << j;
            EXPECT_EQ(title, b.limits[j].second) << j;
        }
    }
    // Nothing else: the rows without a logger or a batch number are no batches.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 3);
}

TEST_F(RiloImportTest, TheWrittenPaintTypesCarryTheirCurePoints)
{
    struct CurePoint {
        int index;
        int32_t time;
        ReadingWord temperature;
    };
    struct WrittenPaint {
        const char* file;
        int32_t points;
        ReadingWord highest;
        std::vector<CurePoint> cure;
    };
    // Eleven columns give the highest temperature, ten leave it at 200
    // degrees; a point whose temperature is empty is not set.
    const std::vector<WrittenPaint> paintTypes = {
        {"Polyester 180.prd", 2, celsius(200), {{0, 60000, celsius(180)}, {1, 30000, celsius(200)}}},
        {"Epoxy.prd", 3, celsius(220), {{0, 90000, celsius(160)}, {2, 120000, celsius(190)}}},
        {"Acrylic.prd", 2, celsius(200), {{0, 6000, celsius(150)}}},  // one point, read as at least 2
    };
    options.importBatches = false;
    for (const char* database : {"rilosoft.mdb", "rilosoft-8.mdb"}) {
        auto db = openDatabase(writtenDatabase(database));
        ASSERT_TRUE(db);
        qrv::ImportRiloSoftDatabase(*db, options, nullptr);
    }
    for (const WrittenPaint& w : paintTypes) {
        SCOPED_TRACE(w.file);
        CProductDocument paint;
        ASSERT_TRUE(paint.Open(paints + w.file, kDocProduct));
        EXPECT_EQ(paint.GetValue(CProductDocument::kCurePointCount), w.points);
        EXPECT_EQ(paint.GetValue(CProductDocument::kMaxTemperature), int32_t(w.highest));
        for (const CurePoint& c : w.cure) {
            int32_t time = 0, temperature = 0;
            paint.GetCurePoint(c.index, &time, &temperature);
            EXPECT_EQ(time, c.time) << c.index;
            EXPECT_EQ(temperature, int32_t(c.temperature)) << c.index;
        }
    }
    CProductDocument epoxy;
    ASSERT_TRUE(epoxy.Open(paints + "Epoxy.prd", kDocProduct));
    int32_t time = 0, temperature = 0;
    epoxy.GetCurePoint(1, &time, &temperature);
    EXPECT_NE(time, 30000);  // the time column of a point without temperature is not taken
    // The row without a name is no paint type.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(paints), {}), 3);
}

// Importing the same database again asks once; with nobody to ask, or when
// the answer is no, the earlier files stay and the new ones go beside them;
// a yes replaces them in place. The summary names what happened to each.
TEST_F(RiloImportTest, ImportingTheSameDatabaseAgainAsksOnceWhetherToReplace)
{
    auto db = openDatabase(writtenDatabase("rilosoft.mdb"));
    ASSERT_TRUE(db);
    AnsweringUi ui;
    qrv::SetUiServices(&ui);
    const auto first = qrv::ImportRiloSoftDatabase(*db, options, nullptr);
    EXPECT_TRUE(ui.questions.empty()) << "nothing to replace the first time";
    EXPECT_TRUE(first.replaced.empty());
    EXPECT_TRUE(first.kept.empty());
    EXPECT_EQ(qrv::RiloImportSummary(first),
              "The import is finished.\n\nWritten: Polyester 180.prd, Epoxy.prd, 215-1001.qrv, 215-1003.qrv");

    ui.answer = qrv::IDNO;
    const auto kept = qrv::ImportRiloSoftDatabase(*db, options, nullptr);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("Polyester 180.prd, Epoxy.prd, 215-1001.qrv, 215-1003.qrv"), std::string::npos)
        << ui.questions[0];
    EXPECT_EQ(kept.profiles, (std::vector<std::string>{target + "215-1001 (2).qrv", target + "215-1003 (2).qrv"}));
    EXPECT_EQ(kept.kept.size(), 4u);
    EXPECT_EQ(qrv::RiloImportSummary(kept),
              "The import is finished.\n\nWritten: Polyester 180 (2).prd, Epoxy (2).prd, 215-1001 (2).qrv, "
              "215-1003 (2).qrv\nKept as they were, the imported files written beside them: Polyester 180.prd, "
              "Epoxy.prd, 215-1001.qrv, 215-1003.qrv");

    // Yes: the files of the first import are replaced where they are, those
    // of the second stay; nothing else is written.
    writeFile(target + "215-1001.qrv", "older");
    ui.answer = qrv::IDYES;
    const auto replaced = qrv::ImportRiloSoftDatabase(*db, options, nullptr);
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(replaced.profiles, (std::vector<std::string>{target + "215-1001.qrv", target + "215-1003.qrv"}));
    EXPECT_EQ(replaced.replaced.size(), 4u);
    EXPECT_TRUE(replaced.kept.empty());
    EXPECT_EQ(qrv::RiloImportSummary(replaced),
              "The import is finished.\n\nReplaced: Polyester 180.prd, Epoxy.prd, 215-1001.qrv, 215-1003.qrv");
    CProfileDocument profile;
    open(profile, "215-1001.qrv");
    EXPECT_EQ(readings(profile, 0), firstBatchReadings()[0]);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 4);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(paints), {}), 4);
    qrv::SetUiServices(nullptr);

    // With nobody to ask, both are kept, as when the answer is no.
    const auto quiet = qrv::ImportRiloSoftDatabase(*db, options, nullptr);
    EXPECT_TRUE(quiet.replaced.empty());
    EXPECT_EQ(quiet.profiles, (std::vector<std::string>{target + "215-1001 (3).qrv", target + "215-1003 (3).qrv"}));
}

// Two rows of one database with the same numbers are both kept, even when
// older files are replaced: a file this import wrote is never replaced by it.
TEST_F(RiloImportTest, RowsOfTheSameNameInOneImportAreAllKept)
{
    Table sequences = sequenceTable();
    sequences.rows[2][2] = Cell::ofLong(7);  // the third row now also names 100-7
    MemoryTableSource db;
    db.addTable(sequences);
    db.addTable(dataTable());
    options.importPaintTypes = false;
    writeFile(target + "100-7.qrv", "older");
    AnsweringUi ui;
    ui.answer = qrv::IDYES;
    qrv::SetUiServices(&ui);
    const auto report = qrv::ImportRiloSoftDatabase(db, options, nullptr);
    qrv::SetUiServices(nullptr);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(report.profiles, (std::vector<std::string>{target + "100-7.qrv", target + "100-7 (2).qrv"}));
    EXPECT_EQ(report.replaced, (std::vector<std::string>{target + "100-7.qrv"}));
}

TEST_F(RiloImportTest, ASummaryNamesAFewFilesOfALongList)
{
    qrv::RiloImportReport report;
    for (int i = 1; i <= 15; ++i)
        report.profiles.push_back(target + "215-" + std::to_string(i) + ".qrv");
    report.failed.push_back(target + "215-99.qrv");
    EXPECT_EQ(qrv::RiloImportSummary(report),
              "The import is finished.\n\nWritten: 215-1.qrv, 215-2.qrv, 215-3.qrv, 215-4.qrv, 215-5.qrv, 215-6.qrv, "
              "215-7.qrv, 215-8.qrv, 215-9.qrv, 215-10.qrv, 215-11.qrv, 215-12.qrv and 3 more\nNot saved: 215-99.qrv");
    EXPECT_EQ(qrv::RiloImportSummary({}), "The import is finished.\n\nNothing was written.");
}
