// Every cell of the results table on generated profiles against the plain
// reference: every column kind, both temperature units, oven starts, probe
// shifts, gaps and error words, asynchronous blocks of several probes,
// interval changes, and tables made again on an unchanged and on a changed
// profile. One case per seed; a disagreement names its cell.
#include "tests/data/results/resultstest.h"
#include "tests/data/results/tablecase.h"
#include "tests/support/tempdir.h"

#include <random>

namespace {

class TableAgainstReference : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { resultstest::installEnglishStrings(); }
    TempDir dir;
};

TEST_P(TableAgainstReference, EveryCellAgrees)
{
    std::mt19937 random(GetParam());
    std::vector<uint8_t> choices(4096);
    for (auto& b : choices)
        b = uint8_t(random());
    EXPECT_EQ(tablecase::check(choices.data(), choices.size(), dir.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, TableAgainstReference, ::testing::Range(uint32_t(1), uint32_t(151)));

// The reference itself on a worked case: the time above of a probe between
// another probe's asynchronous rows, and its cell.
TEST(PlainReference, WorkedTimeAboveBetweenAnotherProbesRows)
{
    resultstest::installEnglishStrings();
    CProfileDocument doc;
    resultstest::ProfileSpec spec;
    spec.probes = {std::vector<qrv::ReadingWord>(10, resultstest::T(200)), std::vector<qrv::ReadingWord>(10, resultstest::T(100))};
    resultstest::build(doc, spec);
    const qrv::AsynchSample other[] = {{2500, resultstest::T(100)}, {2600, resultstest::T(100)}};
    doc.AddAsynchBlock(1, 0, 9, 2, other);
    const plainresults::PlainResults reference(doc);
    ASSERT_EQ(reference.rows(), 12);
    int64_t t = 0;
    ASSERT_TRUE(reference.timeAbove(0, 10, 0, resultstest::T(150), true, t));
    EXPECT_EQ(t, 9000);
    ASSERT_TRUE(reference.timeAbove(0, 10, 1, resultstest::T(50), true, t));
    EXPECT_EQ(t, 9000);
}

}  // namespace
