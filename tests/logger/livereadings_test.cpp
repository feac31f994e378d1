// Live readings through the link on its thread, paced by a fake clock: at
// most one read every 1.5 s, each new sample appended once to the live
// profile, the profile saved at the first sample and then after more than
// 60 s of readings, and a failing or silent logger stopping the readings
// with every reading taken so far saved.
#include "data/profiledocument.h"
#include "data/templatedocument.h"
#include "logger/livereadings.h"
#include "logger/loggerthread.h"
#include "platform/com/server.h"
#include "tests/data/live/livetest.h"
#include "tests/data/profile/libraryfiles.h"
#include "tests/logger/scripted_facade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

using namespace qrv;
using namespace qrv::logger;

// The test program is the module of the scripted facade.
QRV_COM_MODULE()

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kStart = 46000.25;  // the first reading's time

uint32_t Temperature(double celsius) { return qrv::EncodeTemperature(celsius); }

// One answer of the facade's live read: values with a time stamp, or a
// failing result.
struct LiveAnswer {
    DATE time = 0;
    std::vector<int32_t> values;
    HRESULT result = S_OK;
};

// A logger that answers the link's open, identity and live reads from a
// script; the test thread writes the script, the logger thread reads it.
class LiveFacade : public logger_test::ScriptedFacade {
public:
    LiveFacade()
    {
        statuses = {1000};
        features = {8, 11};
        generic = {{1001, 1500}, {0, 80}};
    }
    HRESULT GetNumberOfProbes(int32_t* n) override
    {
        *n = 3;
        return S_OK;
    }
    HRESULT StartRealTimeReadings() override
    {
        ++starts;
        return S_OK;
    }
    HRESULT StopRealTimeReadings() override
    {
        ++stops;
        return S_OK;
    }
    HRESULT Close() override
    {
        ++closed;
        return S_OK;
    }
    // Without a scripted answer the logger has no new reading.
    HRESULT ReadProbeValuesEx(uint32_t, int32_t* values, DATE* time) override
    {
        ++reads;
        std::lock_guard lock(mutex);
        if (script.empty())
            return S_OK;
        LiveAnswer a = script.front();
        script.pop_front();
        if (FAILED(a.result))
            return a.result;
        std::copy(a.values.begin(), a.values.end(), values);
        *time = a.time;
        return S_OK;
    }
    void Push(LiveAnswer answer)
    {
        std::lock_guard lock(mutex);
        script.push_back(std::move(answer));
    }

    std::atomic<int> starts{0}, stops{0}, closed{0}, reads{0};
    std::mutex mutex;
    std::deque<LiveAnswer> script;
};

class LiveReadingsTest : public livetest::LiveTest {
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        facade = new LiveFacade;
        facade->AddRef();
        thread = std::make_unique<CLoggerThread>([this] {
            facade->AddRef();
            return std::make_unique<CDataloggerComLink>(com::ComPtr<facade::IZLM_General3>::attach(facade),
                                                        facade::LOGGER_STYLE_PYROX);
        });
        live = std::make_unique<CLiveReadings>(*thread);
        live->SetClock([this] { return now; });
        live->SetDocumentSource([this] { return &doc; });
        live->SetActivitySink([this](int state) { activity.push_back(state); });
    }
    void TearDown() override
    {
        live.reset();
        thread.reset();
        facade->Release();
        LiveTest::TearDown();
    }

    // Waits until everything queued on the logger thread so far has run and
    // its answers have been handled here.
    void Settle()
    {
        std::atomic<bool> done{false};
        QObject context;
        thread->CallThen([](CDataloggerComLink&) { return 0; }, &context, [&](int) { done = true; });
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done);
    }

    // Starts live readings; with `feed` a live profile of the document is
    // made from what the start brought and fed.
    void Start(bool feed)
    {
        CLiveReadings::StartResult started;
        bool answered = false;
        QObject context;
        ASSERT_TRUE(live->Start(0, &context, [&](const CLiveReadings::StartResult& r) {
            started = r;
            answered = true;
        }));
        Settle();
        ASSERT_TRUE(answered);
        ASSERT_EQ(started.result, 0);
        ASSERT_TRUE(started.logger);
        EXPECT_EQ(started.logger->GetSerialNumber(), 4711);
        EXPECT_EQ(started.logger->GetGenericValue1001(), 1500);
        if (feed) {
            ASSERT_TRUE(doc.StartLiveProfile(*started.logger));
            live->FeedLiveProfile(doc.GetPathName());
        }
    }

    // One idle pass at the fake time `at` (milliseconds), its read answered.
    void PassAt(int64_t at)
    {
        now = at;
        live->ReadProbeValuesEx();
        Settle();
    }

    // The sample count of the profile as its file holds it now.
    int32_t SamplesOnDisk()
    {
        CProfileDocument onDisk;
        if (!onDisk.Open(doc.GetPathName(), kDocProfile))
            return -1;
        return onDisk.GetSampleCount();
    }

    LiveFacade* facade = nullptr;
    std::unique_ptr<CLoggerThread> thread;
    std::unique_ptr<CLiveReadings> live;
    int64_t now = 100000;
    std::vector<int> activity;
};

}  // namespace

TEST_F(LiveReadingsTest, StartOpensForRealTimeAndStopStopsAndCloses)
{
    Start(false);
    EXPECT_TRUE(live->IsRealTimeActive());
    EXPECT_FALSE(live->IsRealTimeValueReady());
    EXPECT_EQ(facade->openStyle & facade::LOGGER_ENABLE_REALTIME, facade::LOGGER_ENABLE_REALTIME);
    EXPECT_EQ(facade->openStyle & facade::LOGGER_ENABLE_DOWNLOAD, 0);
    EXPECT_EQ(facade->openPort, 1);  // index 0 is COM1
    EXPECT_EQ(facade->starts, 1);
    // Nothing read before the first 1.5 s are over.
    EXPECT_EQ(live->GetLiveValue(0), int32_t(0x80000005u));

    live->Stop();
    EXPECT_FALSE(live->IsRealTimeActive());
    Settle();
    EXPECT_EQ(facade->stops, 1);
    EXPECT_EQ(facade->closed, 1);
}

TEST_F(LiveReadingsTest, ALoggerThatDoesNotAnswerLeavesNothingRunning)
{
    facade->openStatus = 0;  // the port opened, nothing answered
    CLiveReadings::StartResult started;
    QObject context;
    ASSERT_TRUE(live->Start(0, &context, [&](const CLiveReadings::StartResult& r) { started = r; }));
    Settle();
    EXPECT_NE(started.result, 0);
    EXPECT_FALSE(live->IsRealTimeActive());
    EXPECT_EQ(facade->starts, 0);
}

TEST_F(LiveReadingsTest, AtMostOneReadEveryOneAndAHalfSeconds)
{
    const int64_t t0 = now;
    Start(false);
    const int reads0 = facade->reads;
    PassAt(t0 + 1499);
    EXPECT_EQ(facade->reads, reads0);
    PassAt(t0 + 1500);
    EXPECT_EQ(facade->reads, reads0 + 1);
    EXPECT_TRUE(live->IsRealTimeValueReady());
    PassAt(t0 + 2900);  // within 1.5 s of that read
    EXPECT_EQ(facade->reads, reads0 + 1);
    PassAt(t0 + 3000);
    EXPECT_EQ(facade->reads, reads0 + 2);
    // The indicator: on with each read, off on a pass that reads nothing.
    EXPECT_EQ(activity, (std::vector<int>{0, 1, 0, 1}));

    // A read still on its way is not followed by another.
    now = t0 + 4500;
    live->ReadProbeValuesEx();
    now = t0 + 6000;
    live->ReadProbeValuesEx();
    Settle();
    EXPECT_EQ(facade->reads, reads0 + 3);
}

TEST_F(LiveReadingsTest, EverySampleOnceInOrderSavedAtTheFirstAndAfterSixtySeconds)
{
    Start(true);
    const std::string path = doc.GetPathName();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(SamplesOnDisk(), 0);

    // Five minutes of readings, one every 1.5 s, probe 0 counting up; the
    // logger repeats one reading (same time stamp) and once has none.
    std::vector<DATE> times;
    for (int k = 0; k < 200; ++k) {
        const DATE t = kStart + k * 1.5 * kSecond;
        times.push_back(t);
        facade->Push({t, {int32_t(Temperature(20 + k * 0.1)), int32_t(Temperature(50)), int32_t(Temperature(60))}});
        if (k == 10)
            facade->Push({t, {int32_t(Temperature(99)), 0, 0}});  // same time stamp: kept, not appended
        if (k == 20)
            facade->Push({0, {int32_t(Temperature(98)), 0, 0}});  // a zero time stamp: nothing appended
    }
    std::vector<int> savedAt;  // sample counts at which the file changed
    int32_t onDisk = 0;
    int64_t at = now;
    for (size_t pass = 0; pass < 202; ++pass) {
        at += 1500;
        PassAt(at);
        const int32_t n = SamplesOnDisk();
        if (n != onDisk) {
            savedAt.push_back(n);
            onDisk = n;
        }
    }
    EXPECT_EQ(facade->reads, 202);
    EXPECT_EQ(live->GetLiveTime(), times.back());
    // Saved with the first sample, then each time the readings since the
    // last save span more than 60 whole seconds (41 readings, 61.5 s).
    EXPECT_EQ(savedAt, (std::vector<int>{1, 42, 83, 124, 165}));
    EXPECT_EQ(live->GetLastSaveTime(), times[164]);

    CProfileDocument* profile = doc.GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->GetSampleCount(), 200);

    // Stopping saves the rest; the file opens with the same readings.
    live->Stop();
    Settle();
    CProfileDocument saved;
    ASSERT_TRUE(saved.Open(path, kDocProfile));
    ASSERT_EQ(saved.GetSampleCount(), 200);
    for (int probe = 0; probe < 3; ++probe) {
        size_t words = 0;
        const ReadingWord* r = saved.PeekProbeReadings(probe, words);
        ASSERT_GE(words, 200u);
        for (int k = 0; k < 200; ++k) {
            const uint32_t expected = probe == 0 ? Temperature(20 + k * 0.1) : Temperature(probe == 1 ? 50 : 60);
            ASSERT_EQ(r[k], expected) << "probe " << probe << " sample " << k;
        }
    }
    double first = 0;
    ASSERT_TRUE(saved.GetSampleDateTime(0, first, true));
}

TEST_F(LiveReadingsTest, AFailingReadStopsTheReadingsAndKeepsWhatWasTaken)
{
    Start(true);
    QSignalSpy failed(live.get(), &CLiveReadings::Failed);
    for (int k = 0; k < 3; ++k)
        facade->Push({kStart + k * 1.5 * kSecond, {int32_t(Temperature(20 + k)), 0, 0}});
    facade->Push({0, {}, E_FAIL});
    int64_t at = now;
    for (int pass = 0; pass < 4; ++pass)
        PassAt(at += 1500);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toInt(), int(CLiveReadings::kReadFailed));
    EXPECT_EQ(failed[0][1].toLongLong(), int64_t(E_FAIL));
    EXPECT_FALSE(live->IsRealTimeActive());
    EXPECT_FALSE(live->IsRealTimeValueReady());
    Settle();
    EXPECT_EQ(facade->stops, 1);
    EXPECT_EQ(facade->closed, 1);
    // Every reading taken so far is in the file at once.
    EXPECT_EQ(SamplesOnDisk(), 3);
    // No more reads once stopped.
    const int reads = facade->reads;
    PassAt(at += 1500);
    EXPECT_EQ(facade->reads, reads);
}

// A live profile that takes no more readings (it is full) stops the live
// readings as a failing read does, and what it holds is saved.
TEST_F(LiveReadingsTest, AProfileThatTakesNoMoreReadingsStopsTheReadings)
{
    // An oven passed at once: the profile holds the shortest run.
    const std::string setup = libraryfiles::writeOvenAndSetup(folder(4) / "oven", {1}, 3600000);
    CTemplateDocument t;
    const std::string path = (folder(4) / "short.tem").string();
    ASSERT_TRUE(t.InitNew(kDocTemplate, path, 0, 0, 0));
    ASSERT_TRUE(t.SetLink(CTemplateDocument::kLinkOvenSetup, setup));
    ASSERT_TRUE(t.SaveAs(path));
    qrv::WriteSettingString("ExpressDownload", "TemplateToUse", path);
    Start(true);
    const int32_t capacity = doc.GetProfileDocument()->GetSampleCapacity();
    ASSERT_GT(capacity, 0);
    ASSERT_LT(capacity, 5000);
    QSignalSpy failed(live.get(), &CLiveReadings::Failed);
    for (int k = 0; k <= capacity; ++k)
        facade->Push({kStart + k * 1.5 * kSecond, {int32_t(Temperature(20 + k % 50)), 0, 0}});
    int64_t at = now;
    for (int pass = 0; pass <= capacity + 1 && failed.count() == 0; ++pass)
        PassAt(at += 1500);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toInt(), int(CLiveReadings::kAppendFailed));
    EXPECT_FALSE(live->IsRealTimeActive());
    Settle();
    EXPECT_EQ(facade->stops, 1);
    EXPECT_EQ(doc.GetProfileDocument()->GetSampleCount(), capacity);
    EXPECT_EQ(SamplesOnDisk(), capacity);
}

TEST_F(LiveReadingsTest, ALoggerThatSendsNothingNewIsStoppedAndReported)
{
    live->SetSilenceLimit(10000);
    Start(true);
    QSignalSpy failed(live.get(), &CLiveReadings::Failed);
    facade->Push({kStart, {int32_t(Temperature(20)), 0, 0}});
    facade->Push({kStart + 1.5 * kSecond, {int32_t(Temperature(21)), 0, 0}});
    int64_t at = now;
    for (int pass = 0; pass < 12 && failed.isEmpty(); ++pass)
        PassAt(at += 1500);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toInt(), int(CLiveReadings::kNoNewReading));
    EXPECT_GE(failed[0][1].toLongLong(), 10);
    EXPECT_FALSE(live->IsRealTimeActive());
    EXPECT_EQ(SamplesOnDisk(), 2);
}

TEST_F(LiveReadingsTest, PassesHeldUpByAModalDialogAreNoSilence)
{
    live->SetSilenceLimit(10000);
    Start(false);
    QSignalSpy failed(live.get(), &CLiveReadings::Failed);
    facade->Push({kStart, {int32_t(Temperature(20)), 0, 0}});
    int64_t at = now;
    PassAt(at += 1500);
    // A minute without idle passes, then a reading that brings nothing new.
    PassAt(at += 60000);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(live->IsRealTimeActive());
}

TEST_F(LiveReadingsTest, AnAnswerArrivingAfterStopChangesNothing)
{
    Start(true);
    facade->Push({kStart, {int32_t(Temperature(20)), 0, 0}});
    now += 1500;
    live->ReadProbeValuesEx();  // read posted
    live->Stop();               // before its answer is handled
    Settle();
    EXPECT_EQ(doc.GetProfileDocument()->GetSampleCount(), 0);
    EXPECT_FALSE(live->IsRealTimeValueReady());
}

TEST_F(LiveReadingsTest, ReadingsNeverGoIntoOrSaveAnotherDocument)
{
    Start(true);
    const std::string livePath = doc.GetPathName();
    // The user opens another profile while live readings run.
    const std::string other = (dir / "other.qrv").string();
    {
        CProfileDocument p;
        ASSERT_TRUE(p.InitNew(kDocProfile, other, 0, 0, 0));
        ASSERT_TRUE(p.SaveAs(other));
    }
    const auto stamp = std::filesystem::last_write_time(other);
    ASSERT_TRUE(doc.OpenDocumentOfType(other, kDocProfile));
    for (int k = 0; k < 3; ++k)
        facade->Push({kStart + k * 100 * kSecond, {int32_t(Temperature(20)), 0, 0}});
    int64_t at = now;
    for (int pass = 0; pass < 3; ++pass)
        PassAt(at += 1500);
    live->Stop();
    Settle();
    EXPECT_EQ(std::filesystem::last_write_time(other), stamp);
    EXPECT_EQ(doc.GetProfileDocument()->GetSampleCount(), 0);
    CProfileDocument onDisk;
    ASSERT_TRUE(onDisk.Open(livePath, kDocProfile));
    EXPECT_EQ(onDisk.GetSampleCount(), 0);
}
