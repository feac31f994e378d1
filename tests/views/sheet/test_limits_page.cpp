// The Limits page: one row per probe with readings, the limit values in the
// page's unit, and the check box that shows or hides a limit in the graph.
#include "views/pages/listpages.h"

#include "data/srcdoc.h"
#include "tests/views/sheet/sheettest.h"
#include "ui/controls/resultslistctrl.h"

#include <gtest/gtest.h>

using namespace sheettest;

namespace {

class LimitsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resultstest::installEnglishStrings();
        buildProfile(doc);
        addColumn(doc, 0);
        addColumn(doc, 2);
        doc.SetInfo(ZLM_SHOW_LOGGER_LIMITS, 1);
        qrv::CLoggerLimit limit;
        limit.m_Probe = 0;
        limit.m_Low = 0;
        limit.m_High = qrv::EncodeTemperature(25.0);
        limit.m_Enabled = true;
        limit.m_ShowOnGraph = true;
        doc.GetLoggerLimits() = {limit};
        // The last probe stands for Delta T: its limit comes from the profile.
        doc.SetInfo(ZLM_DELTA_T_LIMIT, int32_t(qrv::EncodeTemperature(5.0)));
        doc.SetInfo(ZLM_DELTA_T_CHECKED, 1);
        doc.SetInfo(ZLM_HIDE_DELTA_T_LINE, 0);
    }
    CProfileDocument doc;
};

}  // namespace

TEST_F(LimitsPageTest, ValuesInThePagesUnitAndThreeValueColumnsAlways)
{
    struct Case {
        int unit;
        const char* high;
    };
    for (const Case& c : {Case{0, "25.0"}, Case{1, "77.0"}}) {
        doc.SetTemperatureUnit(c.unit);
        CProfileLimitsPage page;
        page.HandOver(&doc);
        CLimitsListCtrl& list = *page.GetList();
        ASSERT_EQ(list.columnCount(), 4);
        ASSERT_EQ(list.rowCount(), 3);
        EXPECT_EQ(list.item(0, 1)->text(), "Yes");
        EXPECT_EQ(list.item(0, 2)->text(), "");  // a limit of 0 shows nothing
        EXPECT_EQ(list.item(0, 3)->text(), c.high);
        EXPECT_EQ(list.item(1, 1)->text(), "N/A");
        EXPECT_EQ(list.item(2, 0)->text(), "Delta T");
        EXPECT_EQ(list.GetStateImage(0), 2);
        EXPECT_EQ(list.GetStateImage(1), 0);
        EXPECT_FALSE(list.HasContextMenu());
    }
    CProfileLimitsPage page;
    EXPECT_EQ(page.FormatLimit(false, qrv::EncodeTemperature(25.0)), "------");
    EXPECT_EQ(page.FormatLimit(true, 0x05000000u | 10), "??");
}

TEST_F(LimitsPageTest, TheDeltaTCheckFlipsTheProfilesWordAndBack)
{
    CProfileLimitsPage page;
    page.HandOver(&doc);
    page.ToggleLimitDisplay(2);
    EXPECT_EQ(doc.GetInfo(ZLM_HIDE_DELTA_T_LINE), 1);
    EXPECT_EQ(page.GetList()->GetStateImage(2), 1);
    page.ToggleLimitDisplay(2);
    EXPECT_EQ(doc.GetInfo(ZLM_HIDE_DELTA_T_LINE), 0);
    page.ToggleLimitDisplay(0);
    EXPECT_FALSE(doc.GetLoggerLimits()[0].m_ShowOnGraph);
    EXPECT_EQ(page.GetList()->GetStateImage(0), 1);
    // A probe without a limit record changes nothing.
    page.ToggleLimitDisplay(1);
    EXPECT_EQ(page.GetList()->GetStateImage(1), 0);
}

TEST_F(LimitsPageTest, WithoutLoggerLimitsOnlyTheTitles)
{
    doc.SetInfo(ZLM_SHOW_LOGGER_LIMITS, 0);
    CProfileLimitsPage page;
    page.HandOver(&doc);
    EXPECT_EQ(page.GetList()->columnCount(), 4);
    EXPECT_EQ(page.GetList()->rowCount(), 0);
}
