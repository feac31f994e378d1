// The results table and run information that every output shares: each cell
// equals the results engine's text, in the C and the German locale.
#include "views/results/resultstable.h"

#include "data/profileresults.h"
#include "settings/units.h"
#include "tests/support/locales.h"
#include "tests/views/sheet/sheettest.h"
#include "views/results/viewservices.h"

#include <gtest/gtest.h>

using namespace qrv::views;
using namespace sheettest;

namespace {

// Builds results tables and run information from small profile documents and compares them with
// texts formatted by the results engine or written out here. The fixture gives its tests a fresh
// document with four result columns, and afterwards resets the locale and the unit texts. In a
// built table, row 0 holds the titles and column 0 the probe names, so probe p and result column j
// meet at cell (p + 1, j + 1), and the peak row comes last. The marker test works on plain strings
// and needs no document.
class ResultsTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resultstest::installEnglishStrings();
        buildProfile(doc);
        addColumn(doc, 0);
        addColumn(doc, 2);
        // This becomes table column 3, the one with the peak difference; without it the table has
        // no peak row.
        addColumn(doc, 9);
        addColumn(doc, 10, 100.0);
    }
    void TearDown() override
    {
        // Undone here so that a test that ends early in the German pass does not hand its locale
        // to the next one.
        testlocales::reset();
        qrv::ResetUnitTexts();
    }
    CProfileDocument doc;
};

}  // namespace

TEST_F(ResultsTableTest, CellsAreTheEnginesInBothLocales)
{
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // The C pass has already run when the German one is skipped.
        if (std::string(locale) != "C" && !testlocales::ensure("de_DE"))
            GTEST_SKIP() << "no German locale sources";
        testlocales::use(locale);
        qrv::ResetUnitTexts();
        ResultsTable table;
        BuildResultsTable(&doc, table, 0, 0);
        // One name column plus four results; one title row, three probes and the peak row.
        ASSERT_EQ(table.columns, 5);
        ASSERT_EQ(table.rows, 5);
        EXPECT_EQ(table.probeRows, 3);
        EXPECT_TRUE(table.hasPeakRow);
        EXPECT_EQ(table.At(0, 0), "Name");
        EXPECT_EQ(table.At(0, 1), "Max.");
        EXPECT_EQ(table.At(0, 4), "Abv");
        EXPECT_EQ(table.At(1, 0), "Probe #1");
        EXPECT_EQ(table.At(3, 0), "Probe #3");
        CProfileResults engine(doc);
        for (int p = 0; p < 3; ++p) {
            std::string name;
            doc.GetProbeName(p, name);
            EXPECT_EQ(table.At(p + 1, 0), name);
            // Column 2 is left out because the table fills it just for the two probes that make up
            // the peak difference; it is checked by hand below.
            for (int j : {0, 1, 3}) {
                CResultColumn column;
                std::string title;
                doc.GetResultColumn(0, j, column, title);
                std::string expected;
                engine.FormatColumnValue(column, p, expected, 0);
                EXPECT_EQ(table.At(p + 1, j + 1), expected) << locale << " probe " << p << " column " << j;
            }
        }
        const std::string comma = std::string(locale) == "C" ? "." : ",";
        EXPECT_EQ(table.At(1, 1), "220" + comma + "0");
        EXPECT_EQ(table.At(3, 1), "110" + comma + "0");
        // The largest spread is between probe 1 (220) and probe 3 (110) on the plateau.
        EXPECT_EQ(table.At(1, 3), "220" + comma + "0");
        EXPECT_EQ(table.At(3, 3), "110" + comma + "0");
        EXPECT_EQ(table.At(2, 3), "");
        EXPECT_EQ(table.At(4, 0), "Peak Difference");
        // Tests for a prefix: 220 - 110 = 110, and what follows the @ is left open.
        EXPECT_EQ(table.At(4, 3).rfind("110" + comma + "0 @ ", 0), 0u) << table.At(4, 3);
        EXPECT_EQ(table.At(4, 1), "");
    }
}

TEST_F(ResultsTableTest, HiddenProbesHaveNoRowAndNoPeakColumnNoPeakRow)
{
    // Indexes start at 0, so this hides the second probe; the third moves up to row 2 and the peak
    // row to row 3.
    doc.GetProbeDocument()->SetResultProbe(1, false);
    ResultsTable table;
    BuildResultsTable(&doc, table, 0, 0);
    EXPECT_EQ(table.probeRows, 2);
    std::string first, third;
    doc.GetProbeName(0, first);
    doc.GetProbeName(2, third);
    EXPECT_EQ(table.At(1, 0), first);
    EXPECT_EQ(table.At(2, 0), third);
    EXPECT_EQ(table.At(3, 0), "Peak Difference");

    CProfileDocument plain;
    buildProfile(plain);
    addColumn(plain, 0);
    // The table from above is used again, so a rebuild has to clear its peak row.
    BuildResultsTable(&plain, table, 0, 0);
    EXPECT_FALSE(table.hasPeakRow);
    EXPECT_EQ(table.At(4, 0), "");
}

TEST_F(ResultsTableTest, DroppedDatesMoveTheLaterLabelsUp)
{
    struct Case {
        bool calibration, download, start;
        size_t rows;
    };
    // One more date is dropped per case, taking the row count from 11 down to 8.
    for (const Case& c : {Case{true, true, true, 11}, Case{false, true, true, 10}, Case{false, false, true, 9},
                          Case{false, false, false, 8}}) {
        CProfileDocument p;
        buildProfile(p);
        // A value of 0.0 means no date, and its row is left out.
        p.SetDateTime(8, c.calibration ? 46000.0 : 0.0);
        p.SetDateTime(5, c.download ? 46001.5 : 0.0);
        p.SetDateTime(6, c.start ? 46001.25 : 0.0);
        p.SetInfoText(ZLM_LOGGER_BATCH_ID, "B-7");
        std::vector<std::string> labels, values;
        EXPECT_EQ(GetRunInformation(&p, labels, values), int(c.rows));
        ASSERT_EQ(labels.size(), c.rows);
        // Counted from the end: the batch row sits at index 9 with all dates and at 6 with none.
        EXPECT_EQ(labels[c.rows - 2], "Batch Id:");
        EXPECT_EQ(values[c.rows - 2], "B-7");
        EXPECT_EQ(labels.back(), "Cure Calculation:");
        EXPECT_EQ(values.back(), "");
    }
    // A humidity logger has no cure row; the program row and enabled custom fields follow.
    CProfileDocument humid;
    buildProfile(humid);
    humid.SetInfo(ZLM_LOGGER_KIND, 1);
    humid.SetInfoText(ZLM_PROGRAM_TITLE, "Recorder");
    humid.SetInfoText(ZLM_PROGRAM_VERSION, "2.1");
    humid.SetDetailText(2, "Line 4");
    Services().customFields = [] {
        // Both fields have names, but the false flag keeps "Shift" out of the rows. Index 2 pairs
        // with detail text 2 set above.
        std::vector<CustomFieldInfo> f(10);
        f[2] = {"Line", true, false, {}};
        f[3] = {"Shift", false, false, {}};
        return f;
    };
    std::vector<std::string> labels, values;
    GetRunInformation(&humid, labels, values);
    // Cleared before the checks, since a failing ASSERT returns at once and would leave the hook
    // set for other tests.
    Services().customFields = nullptr;
    // No dates and no cure row: 7 rows, then the program and one custom field.
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(labels[0], "Number of probes:");
    EXPECT_EQ(values[0], "3");
    EXPECT_EQ(values[1], "1.0 second");
    EXPECT_EQ(values[2], "300");
    EXPECT_EQ(labels[6], "Batch Id:");
    EXPECT_EQ(labels[7], "Product:");
    EXPECT_EQ(values[7], "Recorder 2.1");
    EXPECT_EQ(labels[8], "Line:");
    EXPECT_EQ(values[8], "Line 4");
}

TEST(ResultsTableMarker, SplitsTheColourOff)
{
    std::string shown;
    uint32_t colour = 0;
    EXPECT_TRUE(SplitColourMarker("@255@12.5", shown, colour));
    EXPECT_EQ(shown, "12.5");
    EXPECT_EQ(colour, 255u);
    // Without a marker the text passes through unchanged and the result is false.
    EXPECT_FALSE(SplitColourMarker("12.5", shown, colour));
    EXPECT_EQ(shown, "12.5");
    // A colour with no closing @ still counts as a marker and leaves no text to show.
    EXPECT_TRUE(SplitColourMarker("@127", shown, colour));
    EXPECT_EQ(shown, "");
}
