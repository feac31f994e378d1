#include "data/access/tablesource.h"
#include "platform/text/oledate.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>

namespace {

using namespace qrv::access;

const std::string kFixture = std::string(QRV_SOURCE_DIR) + "/../shared/fixtures/access/DateTestDatabase.mdb";
// The older software's tables, written page by page (see the script beside it).
const std::string kBatches = std::string(QRV_FIXTURE_DIR) + "/access/rilosoft.mdb";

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

// Every cell comes typed as the database declares its column: what tells a
// batch row from another is the type of its numbers, not their text.
TEST(AccessDatabase, ReadsTheBatchTablesWithTheirColumnTypes)
{
    std::string error;
    auto db = openAccessDatabase(kBatches, error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->tableNames(), (std::vector<std::string>{"tblSequence", "tblData", "tblLimits", "tblPainttype"}));
    Table sequences, data, paints;
    ASSERT_TRUE(db->readTable("tblSequence", sequences, error)) << error;
    ASSERT_TRUE(db->readTable("tblData", data, error)) << error;
    ASSERT_TRUE(db->readTable("tblPainttype", paints, error)) << error;
    ASSERT_EQ(sequences.fields.size(), 41u);
    ASSERT_EQ(sequences.rows.size(), 4u);
    ASSERT_EQ(data.fields.size(), 9u);
    ASSERT_EQ(data.rows.size(), 10u);
    ASSERT_EQ(paints.fields.size(), 11u);

    struct Case {
        const Table* table;
        size_t row, column;
        CellType type;
        double number;    // integral, floating and date cells
        std::string text;  // text cells
    };
    const double march15 = 38061, halfPastTen = 10.5 / 24;
    const std::vector<Case> cases = {
        {&sequences, 0, 0, CellType::Integer, 1, {}},
        {&sequences, 0, 1, CellType::Long, 215, {}},
        {&sequences, 0, 2, CellType::Long, 1001, {}},
        {&sequences, 1, 2, CellType::Null, 0, {}},  // no batch number
        {&sequences, 3, 1, CellType::Null, 0, {}},  // no logger number
        {&sequences, 0, 3, CellType::Text, 0, "Linie 1 \u2013 Pulver"},
        {&sequences, 0, 4, CellType::Date, march15, {}},
        {&sequences, 0, 5, CellType::Date, halfPastTen, {}},
        {&sequences, 2, 10, CellType::Null, 0, {}},  // no operator
        {&sequences, 0, 12, CellType::Long, 5, {}},
        {&sequences, 0, 21, CellType::Bool, 0, {}},  // probe 3 off
        {&sequences, 0, 22, CellType::Bool, -1, {}},
        {&sequences, 0, 27, CellType::Double, -0.25, {}},
        {&sequences, 2, 40, CellType::Text, 0, "Second"},
        {&data, 7, 8, CellType::Integer, -900, {}},
        {&data, 1, 2, CellType::Integer, 0, {}},
        {&paints, 1, 5, CellType::Null, 0, {}},
        {&paints, 2, 0, CellType::Null, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->name + " row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        const Cell& cell = c.table->rows[c.row][c.column];
        EXPECT_EQ(cell.type, c.type);
        if (cell.isText()) {
            EXPECT_EQ(cell.text, c.text);
        } else if (!cell.isNull()) {
            EXPECT_EQ(cell.asDouble(), c.number);
        }
    }
    EXPECT_EQ(sequences.fields[19].type, CellType::Bool);
    EXPECT_EQ(data.fieldIndex("METING"), 2);
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Damaged copies of the batch database are refused whole, with what is
// wrong, within the budget: the library alone would pass over the pages it
// cannot use and hand on tables with rows missing.
TEST(AccessDatabase, DamagedCopiesAreRefusedWithTheReason)
{
    const std::string bytes = fileBytes(kBatches);
    ASSERT_EQ(bytes.size(), 12u * 4096u);
    // Pages of the fixture: 1 the usage maps, 3 the catalog's rows, 6 and 7
    // the definition and the rows of tblData, 10 and 11 those of tblPainttype.
    auto page = [](std::string& b, int n) -> char* { return b.data() + size_t(n) * 4096; };
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"last page cut", [](std::string& b) { b.resize(11 * 4096); },
         "The table \"tblPainttype\" holds 3 rows by its definition, but 0 were read."},
        {"last two pages cut", [](std::string& b) { b.resize(10 * 4096); },
         "The definition of the table \"tblPainttype\" cannot be read."},
        {"rows of tblData zeroed", [&](std::string& b) { std::memset(page(b, 7), 0, 4096); },
         "The table \"tblData\" holds 10 rows by its definition, but 0 were read."},
        {"catalog rows zeroed", [&](std::string& b) { std::memset(page(b, 3), 0, 4096); },
         "Its table catalog cannot be read."},
        {"usage maps zeroed", [&](std::string& b) { std::memset(page(b, 1), 0, 4096); },
         "Its table catalog cannot be read."},
        {"definition of tblData points past the end",
         [&](std::string& b) {
             const uint32_t row = 400u << 8;  // its usage map on page 400, row 0
             std::memcpy(page(b, 6) + 55, &row, 4);
         },
         "The definition of the table \"tblData\" cannot be read."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = bytes;
        c.damage(damaged);
        const std::string path = (dir / "damaged.mdb").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        auto db = openAccessDatabase(path, error, AccessBudget{std::chrono::milliseconds(5000), size_t(256) << 20});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        EXPECT_FALSE(db);
        EXPECT_EQ(error.rfind("The database \"" + path + "\" is damaged. ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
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
