// The real-time thread over the emulator: live values for each firmware path,
// recovery from a failed cycle, and closing while the thread waits.
#include "pyrox2_fixture.h"

using namespace qrv;
using namespace qrv::pyrox2;
using namespace qrv::emu;
using namespace pyrox2_test;

namespace {

class Pyrox2LiveTest : public Pyrox2Fixture {
protected:
    void Start(Pyrox2Model model)
    {
        SetSampleInterval(model, 1);  // one cycle a second
        StartEmulator(model);
        ASSERT_EQ(Open(true, false), S_OK);
        ASSERT_TRUE(app.WorkersRunning());
    }

    // Asks for values and waits until a cycle has completed since.
    drivers::ReadingsSnapshot NextCycle()
    {
        const double before = app.LastReadingTime();
        app.TakeReadings();
        EXPECT_TRUE(Eventually([&] { return app.LastReadingTime() != before && app.LastReadingTime() != 0; }));
        const double seen = app.LastReadingTime();
        EXPECT_TRUE(Eventually([&] { return app.LastReadingTime() != seen; }));
        return app.TakeReadings();
    }
};

TEST_F(Pyrox2LiveTest, FirstCallGivesNoReadingsThenProbeValues)
{
    Start(MakePyrox2(5, 7));
    const auto first = app.TakeReadings();
    EXPECT_EQ(first.lastError, S_OK);
    for (double v : first.slots)
        EXPECT_EQ(v, drivers::kNoReading);
    const auto r = NextCycle();
    EXPECT_EQ(r.lastError, S_OK);
    for (int p = 1; p <= 12; ++p)
        EXPECT_NEAR(r.slots[size_t(p)], 20.0 + (p - 1), 1e-9) << p;
    EXPECT_EQ(r.slots[0], drivers::kNoReading);
    // Firmware 5.7 is woken once per open, and kept alive.
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.wakeUps; }), 1);
    EXPECT_GE(emu->WithModel([](Pyrox2Model& m) { return m.keepAlives; }), 2);
}

TEST_F(Pyrox2LiveTest, SixProbeLoggerReadsOnePack)
{
    Start(MakePyrox2(5, 7, 6));
    const auto r = NextCycle();
    for (int p = 1; p <= 6; ++p)
        EXPECT_NEAR(r.slots[size_t(p)], 20.0 + (p - 1), 1e-9);
    for (int p = 7; p <= 12; ++p)
        EXPECT_EQ(r.slots[size_t(p)], drivers::kNoReading);
}

TEST_F(Pyrox2LiveTest, Firmware10EntersAndLeavesLiveMode)
{
    Start(MakePyrox2(10, 2));
    const auto r = NextCycle();
    EXPECT_NEAR(r.slots[3], 22.0, 1e-9);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.realTimeMode; }), 1);
    app.ClosePort();
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.realTimeMode; }), 0);
    std::vector<int> modes;
    for (const auto& f : emu->Frames())
        if (f[0] == '_')
            modes.push_back(f[1]);
    EXPECT_EQ(modes, (std::vector<int>{0, 2, 3}));
}

TEST_F(Pyrox2LiveTest, RawValuesAreConvertedWithTheCalibration)
{
    Pyrox2Model m = MakePyrox2(4, 1);
    SetCalibration(m, 0, {});  // gain 1, offset 0, no cold-junction offset
    SetCalibration(m, 1, {});
    m.adc[0] = 32099;          // cold junction at 0 °C
    m.adc[1] = 32768 + 1753;   // 4096 µV: 100 °C
    m.adc[2] = 32768;          // 0 µV: 0 °C
    m.adc[3] = 60000;          // over range: left out
    m.adc[4] = 0;              // no probe: rest of the pack skipped
    m.adc[5] = m.adc[6] = 32768 + 1753;
    for (size_t c = 7; c <= 12; ++c)
        m.adc[c] = 32768 + 1753;
    Start(m);
    const auto r = NextCycle();
    EXPECT_NEAR(r.slots[0], 0.0, 0.01);
    EXPECT_NEAR(r.slots[1], 100.0, 0.05);
    EXPECT_NEAR(r.slots[2], 0.0, 0.05);
    EXPECT_EQ(r.slots[3], drivers::kNoReading);
    for (int s = 4; s <= 6; ++s)
        EXPECT_EQ(r.slots[size_t(s)], drivers::kNoReading) << s;
    for (int s = 7; s <= 12; ++s)
        EXPECT_NEAR(r.slots[size_t(s)], 100.0, 0.05) << s;
    // No probe parameter or wake-up goes to a logger before firmware 5.
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.wakeUps; }), 0);
}

TEST_F(Pyrox2LiveTest, FailedProbeReadIsReportedOnceAndThePortReopened)
{
    Start(MakePyrox2(5, 7));
    NextCycle();
    const size_t nameReads = emu->CountFrames('R');
    emu->InjectFault({Fault::NoReply, '[', 2});
    drivers::ReadingsSnapshot r;
    ASSERT_TRUE(Eventually([&] {
        r = app.TakeReadings();
        return r.lastError != S_OK;
    }));
    EXPECT_EQ(r.lastError, E_ACCESSDENIED);
    // The next call reports no error; the port was opened again and the
    // logger identified anew.
    EXPECT_EQ(app.TakeReadings().lastError, S_OK);
    EXPECT_TRUE(emu->WaitForFrames('R', nameReads + 21, std::chrono::seconds(20)));
    const auto later = NextCycle();
    EXPECT_EQ(later.lastError, S_OK);
    EXPECT_NEAR(later.slots[12], 31.0, 1e-9);
}

TEST_F(Pyrox2LiveTest, CyclesAfterAFailureKeepTheirReadingsWhileTheClientIsAway)
{
    Start(MakePyrox2(5, 7));
    NextCycle();
    const size_t versions = emu->CountFrames('Z');
    emu->InjectFault({Fault::NoReply, '[', 2});
    // One reopen identifies the logger again (one version read); the error
    // then waits for the client, who does not ask for a while.
    ASSERT_TRUE(emu->WaitForFrames('Z', versions + 1, std::chrono::seconds(20)));
    const size_t probeReads = emu->CountFrames('[');
    ASSERT_TRUE(emu->WaitForFrames('[', probeReads + 12, std::chrono::seconds(20)));
    const size_t identified = emu->CountFrames('Z');
    ASSERT_TRUE(emu->WaitForFrames('[', probeReads + 4 * 12, std::chrono::seconds(20)));
    // Later cycles judged themselves good: no further reopen (nor marker).
    EXPECT_EQ(emu->CountFrames('Z'), identified);
    const auto failed = app.TakeReadings();
    EXPECT_EQ(failed.lastError, E_ACCESSDENIED);
    const auto good = app.TakeReadings();
    EXPECT_EQ(good.lastError, S_OK);
    for (int p = 1; p <= 12; ++p)
        EXPECT_NEAR(good.slots[size_t(p)], 20.0 + (p - 1), 1e-9) << p;
}

struct CloseCase {
    int major, minor;
};

class Pyrox2CloseTest : public Pyrox2LiveTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Pyrox2CloseTest, CloseWhileTheWorkerWaitsOnASilentLoggerReturnsPromptly)
{
    Start(MakePyrox2(GetParam().major, GetParam().minor));
    NextCycle();
    emu->InjectFault({Fault::NoReply, -1, 1000000});
    const size_t before = emu->CountFrames(-1);
    // The worker is now inside an exchange that gets no reply.
    ASSERT_TRUE(emu->WaitForFrames(-1, before + 2, std::chrono::seconds(20)));
    const auto t0 = Clock::now();
    app.ClosePort();
    const auto ms = MsSince(t0);
    RecordProperty("close_ms", int(ms));
    EXPECT_LT(ms, 10000);
    EXPECT_FALSE(app.WorkersRunning());
    EXPECT_FALSE(app.IsPortOpen());
}

INSTANTIATE_TEST_SUITE_P(Firmware, Pyrox2CloseTest, ::testing::Values(CloseCase{4, 0}, CloseCase{5, 6}, CloseCase{10, 0}),
                         [](const auto& info) {
                             return "V" + std::to_string(info.param.major) + "_" + std::to_string(info.param.minor);
                         });

// Wake-up rules by firmware, with the driver's clock under the test's control.
struct WakeCase {
    int major, minor;
    int wakesAfter10s;  // wake-ups after reads at 0 s, 5 s and 10 s
};

class Pyrox2WakeTest : public Pyrox2Fixture, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(Pyrox2WakeTest, WakeUpRepeatsOnlyWhereTheFirmwareNeedsIt)
{
    StartEmulator(MakePyrox2(GetParam().major, GetParam().minor));
    uint64_t now = 1000;
    app.SetTickSource([&now] { return now; });
    ASSERT_EQ(Open(), S_OK);
    long v = 0;
    ASSERT_EQ(app.ReadProbeParameter(1, v), S_OK);
    EXPECT_EQ(v, 200);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.wakeUps; }), 1);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.keepAlives; }), 2);
    now += 5000;
    ASSERT_EQ(app.ReadProbeParameter(2, v), S_OK);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.wakeUps; }), 1);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.keepAlives; }), 2);
    now += 5000;
    ASSERT_EQ(app.ReadProbeParameter(3, v), S_OK);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.wakeUps; }), GetParam().wakesAfter10s);
    now += 15000;
    ASSERT_EQ(app.ReadProbeParameter(4, v), S_OK);
    EXPECT_GE(emu->WithModel([](Pyrox2Model& m) { return m.keepAlives; }), 4);
    // A new open wakes every firmware again.
    app.ClosePort();
    ASSERT_EQ(Open(), S_OK);
    const int wakes = emu->WithModel([](Pyrox2Model& m) { return m.wakeUps; });
    ASSERT_EQ(app.ReadProbeParameter(1, v), S_OK);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.wakeUps; }), wakes + 1);
}

TEST(Pyrox2Wake, OldFirmwareHasNoProbeParameter)
{
    CPyrox2App app;
    long v = 0;
    EXPECT_EQ(app.ReadProbeParameter(1, v), E_FAIL);
    EXPECT_EQ(app.WakeLogger(), E_FAIL);
    EXPECT_EQ(app.KeepAlive(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Firmware, Pyrox2WakeTest,
                         ::testing::Values(WakeCase{5, 6, 2}, WakeCase{5, 7, 1}, WakeCase{9, 9, 1}, WakeCase{10, 0, 2}),
                         [](const auto& info) {
                             return "V" + std::to_string(info.param.major) + "_" + std::to_string(info.param.minor);
                         });

}  // namespace
