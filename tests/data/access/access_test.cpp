#include "data/access/tablesource.h"
#include "platform/text/oledate.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace {

using namespace qrv::access;

const std::string kFixture = std::string(QRV_SOURCE_DIR) + "/../shared/fixtures/access/DateTestDatabase.mdb";

TEST(AccessDatabase, ListsAndReadsTheFixtureTable)
{
    if (!std::ifstream(kFixture).good())
        GTEST_SKIP() << "shared fixture not beside the checkout: " << kFixture;
    std::string error;
    auto db = openAccessDatabase(kFixture, error);
    ASSERT_TRUE(db) << error;
    const auto names = db->tableNames();
    ASSERT_EQ(names, std::vector<std::string>{"DateTest"});

    Table t;
    ASSERT_TRUE(db->readTable("datetest", t, error)) << error;
    EXPECT_EQ(db->fieldCount("DateTest"), int(t.fields.size()));
    ASSERT_FALSE(t.rows.empty());

    // The fixture holds an id, three date columns and two text columns, with
    // dates at the edges of the range the engine accepts.
    ASSERT_EQ(t.fields.size(), 6u);
    EXPECT_EQ(t.fields[0].name, "IDCol");
    EXPECT_EQ(t.fields[0].type, CellType::Long);
    EXPECT_EQ(t.fields[1].type, CellType::Date);
    EXPECT_EQ(t.fields[4].type, CellType::Text);
    EXPECT_EQ(t.fieldIndex("shorttextcol"), 5);
    ASSERT_EQ(t.rows.size(), 6u);
    auto date = [&](size_t row, size_t col) { return qrv::fromOleDate(t.rows[row][col].number); };
    EXPECT_EQ(t.rows[0][0].integer, 1);
    EXPECT_EQ(date(0, 1), (qrv::CivilTime{2021, 12, 2, 0, 0, 0, 0}));
    EXPECT_EQ(t.rows[0][4].text, "Hello");
    EXPECT_EQ(date(1, 1), (qrv::CivilTime{9999, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(t.rows[2][1].number, -728.0);  // before 1900 the days count down
    EXPECT_EQ(date(2, 1), (qrv::CivilTime{1898, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(date(3, 3), (qrv::CivilTime{634, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(t.rows[5][4].text, "New line\r\nin field");
    EXPECT_EQ(t.rows[5][5].text, "No new line");

    EXPECT_FALSE(db->readTable("NoSuchTable", t, error));
    EXPECT_NE(error.find("NoSuchTable"), std::string::npos);
    EXPECT_EQ(db->fieldCount("NoSuchTable"), 0);
}

TEST(AccessDatabase, MissingOrForeignFilesGiveAClearError)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(openAccessDatabase((dir / "missing.mdb").string(), error));
    EXPECT_NE(error.find("does not exist"), std::string::npos);

    std::ofstream(dir / "text.mdb") << "this is not a database, just some text long enough";
    EXPECT_FALSE(openAccessDatabase((dir / "text.mdb").string(), error));
    EXPECT_NE(error.find("not an Access database"), std::string::npos);

    EXPECT_FALSE(openAccessDatabase(dir.path().string(), error)) << "a folder";
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

std::string fixtureBytes()
{
    std::ifstream in(kFixture, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AccessDatabase, AFileCutInsideAPageIsRefusedAtOnce)
{
    const std::string bytes = fixtureBytes();
    if (bytes.empty())
        GTEST_SKIP() << "shared fixture not beside the checkout: " << kFixture;
    TempDir dir;
    const std::string cut = (dir / "cut.mdb").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2 + 1000);
    std::string error;
    EXPECT_FALSE(openAccessDatabase(cut, error));
    EXPECT_NE(error.find("ends inside a page"), std::string::npos) << error;
}

TEST(AccessDatabase, ReadingIsStoppedAtItsBudget)
{
    if (fixtureBytes().empty())
        GTEST_SKIP() << "shared fixture not beside the checkout: " << kFixture;
    std::string error;
    EXPECT_FALSE(openAccessDatabase(kFixture, error, AccessBudget{std::chrono::milliseconds(0), size_t(1) << 30}));
    EXPECT_NE(error.find("took too long"), std::string::npos) << error;
    EXPECT_FALSE(openAccessDatabase(kFixture, error, AccessBudget{std::chrono::milliseconds(60000), 1}));
    EXPECT_NE(error.find("too much memory"), std::string::npos) << error;
}

// Whole pages of garbage where the catalog and the tables should be: the read
// ends within its budget with tables or a reason, and never takes the
// program with it.
TEST(AccessDatabase, DamagedPagesNeverHangOrCrashTheReader)
{
    const std::string bytes = fixtureBytes();
    if (bytes.empty())
        GTEST_SKIP() << "shared fixture not beside the checkout: " << kFixture;
    TempDir dir;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int variant = 0; variant < 6; ++variant) {
        std::string damaged = bytes;
        const size_t page = 4096;
        for (size_t at = page; at < damaged.size(); ++at) {
            const bool wipe = variant % 2 == 0 ? (at / page) % 2 == 1 : next() % 64 == 0;
            if (wipe)
                damaged[at] = char(variant < 4 ? next() : 0xFF);
        }
        const std::string path = (dir / ("damaged" + std::to_string(variant) + ".mdb")).string();
        std::ofstream(path, std::ios::binary) << damaged;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        auto db = openAccessDatabase(path, error, AccessBudget{std::chrono::milliseconds(3000), size_t(256) << 20});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << variant;
        if (!db) {
            EXPECT_FALSE(error.empty()) << variant;
        }
    }
}

TEST(MemoryTables, ServeTheSameInterface)
{
    MemoryTableSource src;
    Table t;
    t.name = "tblSequence";
    t.fields = {{"Sequence", CellType::Long}, {"Name", CellType::Text}};
    t.rows = {{Cell::ofLong(1), Cell::ofText("Line 1")}};
    src.addTable(t);
    Table back;
    std::string error;
    ASSERT_TRUE(src.readTable("TBLSEQUENCE", back, error));
    EXPECT_EQ(back.rows[0][1].text, "Line 1");
    EXPECT_EQ(src.fieldCount("tblSequence"), 2);
    EXPECT_FALSE(src.readTable("tblData", back, error));
}

}  // namespace
