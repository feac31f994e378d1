#include "data/access/tablesource.h"
#include "platform/text/oledate.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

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
