// The logger link over a scripted facade: the ready wait, the identity and
// the batch list.
#include "logger/dataloggercom.h"
#include "tests/logger/scripted_facade.h"

#include "platform/com/server.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "platform/com/date.h"

using namespace qrv;
using namespace qrv::logger;
using qrv::logger_test::ScriptedFacade;

// The test program is the module of the scripted facades.
QRV_COM_MODULE()

namespace {

struct Fixture {
    // The link's initializer reads `facade`, so that member must stay declared before `link`. The
    // raw pointer is valid only as long as the link holds its reference.
    Fixture() : facade(new ScriptedFacade), link(com::ComPtr<facade::IZLM_General3>(facade), facade::LOGGER_STYLE_PYROX)
    {
        facade->Release();  // the link holds the only reference besides `facade`
        // Without a pause the twelve polls of a stuck logger cost no waiting time.
        link.SetPollPause(std::chrono::milliseconds(0));
    }
    ScriptedFacade* facade;
    CDataloggerComLink link;
};

struct OpenCase {
    const char* name;
    // The statuses are handed out in order and the last one repeats: the single 250 is read twelve
    // times.
    std::deque<int16_t> statuses;
    bool statusFails;
    int32_t openStatus;
    int32_t result;
    bool open;
    bool busy;
    int reads;
};

// The result alone does not tell whether the link is open: kNoLoggerAnswered comes both with an
// open link whose status fails and with one that never opened. Busy is true once a status could be
// read, even when it is 1000.
TEST(DataloggerComLinkTest, OpenWaitsForTheLoggerAndReadsItsIdentity)
{
    const OpenCase cases[] = {
        {"counts up to ready without repeats", {1, 2, 500, 999, 1000}, false, 1, 0, true, true, 5},
        {"stuck at 250 gives up after twelve equal reads", {250}, false, 1, 1, true, true, 12},
        {"a status above 1000 ends the wait unready", {1001}, false, 1, 1, true, true, 1},
        {"no status can be read: no logger answered", {1}, true, 1, kNoLoggerAnswered, true, false, 1},
        {"nothing answered", {1000}, false, 0, kNoLoggerAnswered, false, false, 0},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the read count and the link state afresh.
        Fixture f;
        f.facade->statuses = c.statuses;
        f.facade->statusFails = c.statusFails;
        f.facade->openStatus = c.openStatus;
        EXPECT_EQ(f.link.Open(0, true, false), c.result);
        EXPECT_EQ(f.link.IsOpen(), c.open);
        EXPECT_EQ(f.link.IsBusy(), c.busy);
        EXPECT_EQ(f.facade->statusReads, c.reads);
        EXPECT_EQ(f.facade->openPort, 1);  // index 0 is COM1
        // The top bit makes the style negative as a signed number, hence the cast before
        // comparing.
        EXPECT_EQ(uint32_t(f.facade->openStyle), facade::LOGGER_STYLE_PYROX | 0x80000000u);
        // The serial number is filled in only when the ready wait ends with 0; after other results
        // it stays 0.
        EXPECT_EQ(f.link.GetSerialNumber(), c.result == 0 ? 4711 : 0);
        EXPECT_EQ(f.link.GetLastResult(), c.result);
    }
}

TEST(DataloggerComLinkTest, LiveOpenWithoutWaitingWhenTheLoggerSaysSo)
{
    Fixture f;
    f.facade->features = {11, 8};
    // Polling this status would end in result 1 after twelve reads, so result 0 with no reads
    // proves that the wait was skipped.
    f.facade->statuses = {250};
    EXPECT_EQ(f.link.Open(2, false, true), 0);
    EXPECT_EQ(f.facade->statusReads, 0);
    EXPECT_EQ(f.facade->openPort, 3);
    // These arguments set 0x40000000 in the style, where Open(0, true, false) sets 0x80000000.
    EXPECT_EQ(uint32_t(f.facade->openStyle), facade::LOGGER_STYLE_PYROX | 0x40000000u);
    EXPECT_EQ(f.link.GetLoggerKind(), kKindSecondGen);
    EXPECT_EQ(f.link.GetLoggerName(), "Oven line 3");
}

// The more specific feature decides the kind: 12 wins over 8, and 16 over 7. Generic value 0 is
// the battery percentage, where 9 is too low and 10 is enough. If it is absent the percentage is
// -1 and still counts as ok. Value 2 supplies the calibration date.
TEST(DataloggerComLinkTest, IdentityKindBatteryAndCalibration)
{
    struct Case {
        std::set<int32_t> features;
        std::map<int32_t, int32_t> generic;
        int32_t kind;
        int16_t battery;
        bool batteryOk;
        bool calibrated;
    } cases[] = {
        {{7}, {{0, 80}}, kKindFirstGen, 80, true, false},
        {{9}, {{0, 9}, {2, 45000}}, kKindSecondGen, 9, false, true},
        {{8, 12}, {}, kKindDewPoint, -1, true, false},
        {{7, 16}, {{0, 10}}, kKindFourth, 10, true, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.facade->statuses = {1000};
        f.facade->features = c.features;
        f.facade->generic = c.generic;
        ASSERT_EQ(f.link.Open(0, true, false), 0);
        EXPECT_EQ(f.link.GetLoggerKind(), c.kind);
        EXPECT_EQ(f.link.GetBatteryPercent(), c.battery);
        EXPECT_EQ(f.link.IsBatteryOk(), c.batteryOk);
        EXPECT_EQ(f.link.GetCalibrationDate().asDate() != nullptr, c.calibrated);
    }
}

TEST(DataloggerComLinkTest, OpenClosesFirstAndCloseOnlyWhenOpen)
{
    Fixture f;
    f.facade->statuses = {1000};
    // Closing a link that is not open returns 1 and does not reach the facade.
    EXPECT_EQ(f.link.Close(), 1);
    EXPECT_EQ(f.facade->closes, 0);
    ASSERT_EQ(f.link.Open(0, true, false), 0);
    ASSERT_EQ(f.link.Open(0, true, false), 0);
    // The second Open closed the first connection itself, so one close is counted before any
    // explicit one succeeds.
    EXPECT_EQ(f.facade->closes, 1);
    EXPECT_EQ(f.link.Close(), S_OK);
    EXPECT_EQ(f.link.Close(), 1);
    EXPECT_EQ(f.facade->closes, 2);
    EXPECT_EQ(f.link.GetSerialNumber(), 4711);  // identity stays readable
}

TEST(DataloggerComLinkTest, ListsTheBatchesAndFindsThem)
{
    Fixture f;
    f.facade->statuses = {1000};
    ASSERT_EQ(f.link.Open(0, true, false), 0);
    EXPECT_EQ(f.link.ReadBatches(), 0);
    // A search that finds nothing accepts a null result pointer.
    EXPECT_FALSE(f.link.FindBatch(1, nullptr));

    f.facade->batches = {{3, 100, 0x9, "first"}, {7, 1, 0, ""}};
    ASSERT_EQ(f.link.ReadBatches(), 2);
    const CLoggerBatch* b = nullptr;
    ASSERT_TRUE(f.link.FindBatch(7, &b));
    EXPECT_EQ(b->m_nSamples, 1);
    EXPECT_EQ(b->m_strName, "Run 7");
    // Each batch also carries the logger's status and the serial number read by Open, which is why
    // Open must succeed before the list is read.
    EXPECT_EQ(b->m_nReady, 1000);
    EXPECT_EQ(b->m_nSerial, 4711);
    EXPECT_EQ(f.link.Batches()[0].GetDescription(), "first");
    EXPECT_EQ(f.link.Batches()[0].m_nProbeMask, 0x9);
    EXPECT_EQ(f.link.Batches()[0].FormatBatchId(), "4711-3");
}

// The default kind gives only serial and batch number, even with a start time set. The fourth kind
// appends the date as year, month, day and the time with dots, each padded to two digits: 9 March
// 2024, 14:05:07 becomes 240309 # 14.05.07.
TEST(DataloggerComLinkTest, FourthKindStemCarriesTheStartTime)
{
    CLoggerBatch b;
    b.m_nSerial = 12;
    b.m_nBatchId = 5;
    ASSERT_TRUE(com::makeDate(2024, 3, 9, 14, 5, 7, b.m_StartTime));
    EXPECT_EQ(b.FormatBatchId(), "12-5");
    b.m_nKind = kKindFourth;
    EXPECT_EQ(b.FormatBatchId(), "12-5 @ 240309 # 14.05.07");
}

TEST(DataloggerComLinkTest, WithoutAFacadeNothingOpens)
{
    CDataloggerComLink link(nullptr, 1);
    EXPECT_FALSE(link.IsLoaded());
    // The result is negative here, unlike the positive 1 of a logger that did not become ready.
    EXPECT_LT(link.Open(0, true, false), 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.HasFeature(7));
}

// The flag is already set when Open starts, so the wait ends before its first status read. The
// result is 1, the same as for a logger that never gets ready, and busy stays false.
TEST(DataloggerComLinkTest, CancelEndsTheReadyWait)
{
    Fixture f;
    std::atomic<bool> cancel{true};
    f.link.SetCancelFlag(&cancel);
    f.facade->statuses = {250};
    EXPECT_EQ(f.link.Open(0, true, false), 1);
    EXPECT_EQ(f.facade->statusReads, 0);
    EXPECT_FALSE(f.link.IsBusy());
}

}  // namespace
