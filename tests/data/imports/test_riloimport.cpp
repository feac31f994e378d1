// The older database's import over tables held in memory, shaped as the
// older software lays them out.
#include "data/documenttype.h"
#include "data/importcommon.h"
#include "data/productdocument.h"
#include "data/riloimport.h"
#include "tests/data/imports/importtest.h"

#include <gtest/gtest.h>

using namespace importtest;
using qrv::EncodeTemperature;
using qrv::ReadingWord;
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
