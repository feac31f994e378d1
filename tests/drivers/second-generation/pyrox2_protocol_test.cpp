#include "pyrox2_fixture.h"

#include "platform/serial/serial_port.h"
#include "tests/emulators/pty_pair.h"

#include <cmath>

using namespace qrv;
using namespace qrv::pyrox2;
using namespace qrv::emu;
using namespace pyrox2_test;

namespace {

struct FirmwarePath {
    int major;
    int minor;
    int probes;
};

std::string Name(const ::testing::TestParamInfo<FirmwarePath>& info)
{
    return "V" + std::to_string(info.param.major) + "_" + std::to_string(info.param.minor) + "_" +
           std::to_string(info.param.probes) + "probes";
}

class Pyrox2FirmwareTest : public Pyrox2Fixture, public ::testing::WithParamInterface<FirmwarePath> {
protected:
    void SetUp() override
    {
        model = MakePyrox2(GetParam().major, GetParam().minor, GetParam().probes);
        CalibrationSpec cal;
        cal.text0 = "Cal 0";
        cal.text1 = "Lab 7";
        cal.gainInteger = 1;
        cal.gainMillionths = 12345;
        cal.offsetInteger = -3;
        cal.offsetMillionths = 500000;
        cal.coldJunctionOffset = -4;
        SetCalibration(model, 0, cal);
        cal.text0 = "Cal 1";
        cal.gainInteger = 0;
        cal.gainMillionths = 998000;
        SetCalibration(model, 1, cal);
        SetPaintTypes(model, {{"Powder 180", {180, 190, 0, 0}, {600, 1200, 0, 0}, 2},
                              {"Exactly twenty-one ch", {200, 0, 0, 0}, {300, 0, 0, 0}, 1}});
        StartEmulator(model);
    }
    Pyrox2Model model;
};

TEST_P(Pyrox2FirmwareTest, IdentityAtOpen)
{
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(app.LoggerName(), "Line 3 logger");
    EXPECT_EQ(app.FirmwareMajor(), GetParam().major);
    EXPECT_EQ(app.FirmwareMinor(), GetParam().minor);
    EXPECT_EQ(app.ProbePacks(), GetParam().probes == 6 ? 1 : 2);
    long interval = 0;
    EXPECT_EQ(app.GetGenericValue(1001, interval), S_OK);
    EXPECT_EQ(interval, 2000);  // 2 s sample interval
    std::string version;
    ASSERT_EQ(app.ReadVersion(version), S_OK);
    EXPECT_EQ(version, "V: " + std::to_string(GetParam().major) + "." + std::to_string(GetParam().minor));
    EXPECT_FALSE(app.WorkersRunning());
}

TEST_P(Pyrox2FirmwareTest, ClockReadAndWrite)
{
    ASSERT_EQ(Open(), S_OK);
    ClockValue c;
    ASSERT_EQ(app.ReadClock(c), S_OK);
    EXPECT_EQ(c, (ClockValue{14, 30, 15, 24, 12, 2025}));
    const ClockValue set{7, 5, 59, 29, 2, 2028};
    ASSERT_EQ(app.SetClock(set), S_OK);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.clock.year * 100 + m.clock.month; }), 202802);
    ASSERT_EQ(app.ReadClock(c), S_OK);
    EXPECT_EQ(c, set);
    // The frame carries century and year in century.
    const auto frames = emu->Frames();
    const auto y = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f[0] == 'Y'; });
    ASSERT_NE(y, frames.end());
    EXPECT_EQ(*y, (std::vector<uint8_t>{'Y', 7, 5, 59, 29, 2, 20, 28, Pyrox2Checksum(y->data(), 8)}));
    // A clock the logger refuses (month 13) is S_FALSE, and not retried.
    const size_t before = emu->CountFrames('Y');
    EXPECT_EQ(app.SetClock({1, 2, 3, 4, 13, 2030}), S_FALSE);
    EXPECT_EQ(emu->CountFrames('Y'), before + 1);
}

TEST_P(Pyrox2FirmwareTest, CalibrationRecords)
{
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(app.LoadCalibration(), S_OK);
    ASSERT_TRUE(app.CalibrationLoaded());
    const CalibrationRecord& c0 = app.Calibration(0);
    EXPECT_EQ(c0.Text0(), "Cal 0");
    EXPECT_EQ(c0.Text1(), "Lab 7");
    EXPECT_DOUBLE_EQ(c0.gain, 1.012345);
    EXPECT_DOUBLE_EQ(c0.offset, -2.5);
    EXPECT_EQ(c0.ColdJunctionOffset(), -4);
    EXPECT_DOUBLE_EQ(std::floor(c0.Date()), 39508.0);  // 1 March 2008
    EXPECT_DOUBLE_EQ(app.Calibration(1).gain, 0.998);
    long day = 0;
    EXPECT_EQ(app.GetGenericValue(2, day), S_OK);
    EXPECT_EQ(day, 39508);
    // Loaded once: a second call sends nothing.
    const size_t frames = emu->CountFrames(-1);
    EXPECT_EQ(app.LoadCalibration(), S_OK);
    EXPECT_EQ(emu->CountFrames(-1), frames);
    EXPECT_EQ(emu->CountFrames('T'), 77u);
    EXPECT_EQ(emu->CountFrames('V'), 77u);
}

TEST_P(Pyrox2FirmwareTest, ConfigurationMemory)
{
    ASSERT_EQ(Open(), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(app.ReadConfigRange(600, 1, bytes), S_OK);
    EXPECT_EQ(bytes, std::vector<uint8_t>{2});
    ASSERT_EQ(app.ReadConfigRange(40, 40, bytes), S_OK);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 21), "Exactly twenty-one ch");
    EXPECT_EQ(bytes[21] << 8 | bytes[22], 200);
    EXPECT_EQ(bytes[29] << 8 | bytes[30], 300);
    EXPECT_EQ(bytes[37], 1);
    ASSERT_EQ(app.ReadConfigRange(623, 10, bytes), S_OK);
    EXPECT_EQ(bytes[0] * 256 + bytes[1], 4711);

    const uint8_t record[4] = {'N', 'e', 'w', 0};
    ASSERT_EQ(app.WriteConfigRange(record, 0, 4), S_OK);
    ASSERT_EQ(app.ReadConfigRange(0, 4, bytes), S_OK);
    EXPECT_EQ(bytes, std::vector<uint8_t>(record, record + 4));
}

TEST_P(Pyrox2FirmwareTest, SampleRateAndUnits)
{
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(app.PutSampleRate(500), S_OK);
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.parameters[0]; }), 5);
    long rate = 0;
    ASSERT_EQ(app.GetSampleRate(rate), S_OK);
    EXPECT_EQ(rate, 500);
    long units = -1;
    const size_t frames = emu->CountFrames(-1);
    if (GetParam().major < 5) {
        EXPECT_EQ(app.GetTemperatureUnits(units), E_FAIL);
        EXPECT_EQ(app.PutTemperatureUnits(1), E_FAIL);
        EXPECT_EQ(app.GetGenericValue(0, units), E_FAIL);
        EXPECT_EQ(emu->CountFrames(-1), frames);  // nothing sent
    } else {
        ASSERT_EQ(app.PutTemperatureUnits(1), S_OK);
        ASSERT_EQ(app.GetTemperatureUnits(units), S_OK);
        EXPECT_EQ(units, 1);
        long battery = 0;
        EXPECT_EQ(app.GetGenericValue(0, battery), S_OK);
        EXPECT_EQ(battery, 87);
        EXPECT_EQ(app.SetGenericValue(1, 3), S_OK);
        long g1 = 0;
        EXPECT_EQ(app.GetGenericValue(1, g1), S_OK);
        EXPECT_EQ(g1, 3);
    }
    EXPECT_EQ(app.SetGenericValue(0, 1), E_FAIL);
}

TEST_P(Pyrox2FirmwareTest, RefusedSettingWritesAreFailures)
{
    ASSERT_EQ(Open(), S_OK);
    emu->WithModel([](Pyrox2Model& m) { m.refuseParameterWrites = true; });
    EXPECT_TRUE(FAILED(app.PutSampleRate(1000)));
    if (GetParam().major >= 5) {
        EXPECT_TRUE(FAILED(app.PutTemperatureUnits(1)));
    }
    EXPECT_EQ(emu->WithModel([](Pyrox2Model& m) { return m.parameters[0]; }), 2);
    EXPECT_EQ(app.PutSampleRate(-100), E_INVALIDARG);
}

TEST_P(Pyrox2FirmwareTest, ProbeCountFromTheAdc)
{
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(app.ProbeCountFromAdc(), GetParam().probes);
    // A twelve-probe logger on the same port sets two packs again at the next open.
    emu->WithModel([](Pyrox2Model& m) { m.adc[12] = 7; });
    app.ClosePort();
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(app.ProbePacks(), 2);
}

INSTANTIATE_TEST_SUITE_P(Firmware, Pyrox2FirmwareTest,
                         ::testing::Values(FirmwarePath{4, 0, 12}, FirmwarePath{5, 6, 12}, FirmwarePath{5, 7, 6},
                                           FirmwarePath{10, 2, 12}),
                         Name);

// ---- single commands and their exceptions --------------------------------------

class Pyrox2CommandTest : public Pyrox2Fixture {
protected:
    void SetUp() override
    {
        model = MakePyrox2(5, 7);
        SetCalibration(model, 0, {});
        SetCalibration(model, 1, {});
        StartEmulator(model);
        ASSERT_EQ(Open(), S_OK);
        emu->ClearLog();
    }
    Pyrox2Model model;
};

TEST(Pyrox2Version, TextForms)
{
    struct Case {
        const char* text;
        int major, minor;
    } cases[] = {{"PX2 57", 5, 7}, {"PX2 40", 4, 0}, {"PX2 0 :V10.2", 10, 2}, {"X 0 :V11", 11, 0},
                 {"nonumber", 0, 0}, {"PX2 105", 10, 5}};
    for (const auto& c : cases) {
        int major = -1, minor = -1;
        CPyrox2App::ParseVersionText(c.text, major, minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST_F(Pyrox2CommandTest, VersionReplyShorterThanItsLengthByteFails)
{
    // The length byte says more than arrived: a damaged reply, never a
    // version. The logger keeps giving it, so the line cannot be found again
    // either (the marker is this very request).
    struct Case {
        int lengthByte;
        HRESULT expected;
    };
    std::string text;
    ASSERT_EQ(app.ReadVersion(text), S_OK);
    for (const Case& c : {Case{-1, S_OK}, Case{7, E_ACCESSDENIED}, Case{250, E_ACCESSDENIED}}) {
        emu->ClearLog();
        emu->WithModel([&](Pyrox2Model& m) { m.versionLengthOverride = c.lengthByte; });
        const std::string before = text;
        EXPECT_EQ(app.ReadVersion(text), c.expected) << c.lengthByte;
        EXPECT_GE(emu->CountFrames('Z'), c.expected == S_OK ? 1u : 2u) << c.lengthByte;
        EXPECT_EQ(text, before);
    }
}

TEST_F(Pyrox2CommandTest, TruncatedVersionReplyIsRetried)
{
    std::string text;
    ASSERT_EQ(app.ReadVersion(text), S_OK);
    emu->ClearLog();
    emu->InjectFault({Fault::ShortReply, 'Z', 1, 5});
    std::string again;
    ASSERT_EQ(app.ReadVersion(again), S_OK);
    EXPECT_EQ(again, text);
    // The cut try, the marker that found the line again, the second try.
    EXPECT_EQ(emu->CountFrames('Z'), 3u);
}

TEST_F(Pyrox2CommandTest, DamagedVersionTextIsNotTakenForTheVersion)
{
    // The version reply has no checksum: once the logger's version is known,
    // a reply that differs from it is read again, and only a version that
    // two replies agree on is taken.
    std::string text;
    ASSERT_EQ(app.ReadVersion(text), S_OK);
    emu->InjectFault({Fault::BadChecksum, 'Z', 1});  // spoils the last text byte
    std::string again;
    ASSERT_EQ(app.ReadVersion(again), S_OK);
    EXPECT_EQ(again, text);
    EXPECT_EQ(app.FirmwareMajor(), 5);
    EXPECT_EQ(app.FirmwareMinor(), 7);
}

TEST_F(Pyrox2CommandTest, ConfigWriteStatusRules)
{
    emu->WithModel([](Pyrox2Model& m) { m.configWriteStatus = 0; });
    EXPECT_EQ(app.WriteConfigByte(10, 0), S_OK);
    EXPECT_EQ(app.WriteConfigByte(10, 5), S_FALSE);
    // S_FALSE ends the tries: one frame each.
    EXPECT_EQ(emu->CountFrames('S'), 2u);
    const uint8_t bytes[3] = {0, 5, 6};
    EXPECT_EQ(app.WriteConfigRange(bytes, 20, 3), S_FALSE);
    EXPECT_EQ(emu->CountFrames('S'), 4u);  // stopped at the byte that did not succeed
}

TEST_F(Pyrox2CommandTest, MemoryZeroAcceptsTheOtherSpacesHeader)
{
    emu->WithModel([](Pyrox2Model& m) {
        m.memory0RepliesWithSpace1Header = true;
        m.calibration[0][3] = 0x42;
    });
    uint8_t v = 0;
    ASSERT_EQ(app.ReadMemoryByte(0, 3, v), S_OK);
    EXPECT_EQ(v, 0x42);
}

TEST_F(Pyrox2CommandTest, LogBlocks)
{
    BatchSpec batch;
    batch.slot = 1;
    batch.batchId = 0x1234;
    batch.description = "Run 1";
    for (int i = 0; i < 30; ++i)
        batch.samples.push_back(int16_t(-5 + 100 * i));
    emu->WithModel([&](Pyrox2Model& m) { AddBatch(m, batch); });
    uint8_t block[32];
    ASSERT_EQ(app.ReadLogBlock(51200, block), S_OK);
    EXPECT_EQ(block[6] | block[7] << 8, 0x1234);
    ASSERT_EQ(app.ReadLogBlock(51200 + 600, block), S_OK);
    EXPECT_EQ(int16_t(block[0] << 8 | block[1]), -5);
    EXPECT_EQ(int16_t(block[2] << 8 | block[3]), 95);
    const auto frames = emu->Frames();
    EXPECT_EQ(frames.back(), (std::vector<uint8_t>{'\\', 0x00, 0xCA, 0x58, Pyrox2Checksum(frames.back().data(), 4)}));
}

TEST_F(Pyrox2CommandTest, RealTimeModeAndAdc)
{
    uint16_t v = 99;
    ASSERT_EQ(app.RealTimeMode(0, v), S_OK);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(app.RealTimeMode(2, v), S_OK);
    ASSERT_EQ(app.RealTimeMode(0, v), S_OK);
    EXPECT_EQ(v, 1);
    emu->WithModel([](Pyrox2Model& m) { m.adc[5] = 0xBEEF; });
    ASSERT_EQ(app.ReadAdc(5, v), S_OK);
    EXPECT_EQ(v, 0xBEEF);
    const auto frames = emu->Frames();
    EXPECT_EQ(frames.back()[1], 0x00);
    EXPECT_EQ(frames.back()[2], 4);
    ASSERT_EQ(app.ReadAdc(0, v), S_OK);
    EXPECT_EQ(emu->Frames().back()[1], 0xFF);
}

// ---- injected faults --------------------------------------------------------------

struct FaultCase {
    const char* name;
    Fault kind;
    HRESULT expected;
};

class Pyrox2FaultTest : public Pyrox2CommandTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Pyrox2FaultTest, BothTriesSpoiltGiveTheStatusAndTheNextCommandWorks)
{
    FaultSpec f;
    f.kind = GetParam().kind;
    f.command = 'X';
    f.count = 2;
    emu->InjectFault(f);
    ClockValue c;
    EXPECT_EQ(app.ReadClock(c), GetParam().expected);
    EXPECT_EQ(emu->CountFrames('X'), 2u);
    ASSERT_TRUE(emu->WaitLateRepliesSent(std::chrono::seconds(20)));
    ASSERT_EQ(app.ReadClock(c), S_OK);
    EXPECT_EQ(c, (ClockValue{14, 30, 15, 24, 12, 2025}));
    EXPECT_EQ(emu->CountFrames('X'), 3u);
}

TEST_P(Pyrox2FaultTest, OneSpoiltTryIsRecoveredByTheSecond)
{
    FaultSpec f;
    f.kind = GetParam().kind;
    f.command = 'X';
    f.count = 1;
    emu->InjectFault(f);
    ClockValue c;
    emu->ClearLog();
    EXPECT_EQ(app.ReadClock(c), S_OK);
    EXPECT_EQ(c.year, 2025);
    EXPECT_EQ(emu->CountFrames('X'), 2u);
    // Between the tries the line was found again: the version request (the
    // marker) went out after the first try and was answered before the
    // second.
    std::vector<uint8_t> order;
    for (const auto& frame : emu->Frames())
        order.push_back(frame[0]);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order.front(), 'X');
    EXPECT_EQ(order.back(), 'X');
    EXPECT_EQ(order[order.size() - 2], 'Z');
    ASSERT_TRUE(emu->WaitLateRepliesSent(std::chrono::seconds(20)));
}

INSTANTIATE_TEST_SUITE_P(Faults, Pyrox2FaultTest,
                         ::testing::Values(FaultCase{"NoReply", Fault::NoReply, E_ACCESSDENIED},
                                           FaultCase{"ShortReply", Fault::ShortReply, E_ACCESSDENIED},
                                           FaultCase{"BadChecksum", Fault::BadChecksum, E_FAIL},
                                           FaultCase{"Noise", Fault::Noise, E_POINTER},
                                           FaultCase{"LateReply", Fault::LateReply, E_ACCESSDENIED},
                                           FaultCase{"WrongReplyByte", Fault::WrongReplyByte, E_POINTER}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pyrox2CommandTest, LogBlockRetryRecovers)
{
    emu->InjectFault({Fault::BadChecksum, '\\', 1});
    uint8_t block[32];
    EXPECT_EQ(app.ReadLogBlock(0, block), S_OK);
    EXPECT_EQ(emu->CountFrames('\\'), 2u);
    emu->InjectFault({Fault::ShortReply, '\\', 2, 30});
    EXPECT_EQ(app.ReadLogBlock(0, block), E_ACCESSDENIED);
    EXPECT_EQ(app.ReadLogBlock(32, block), S_OK);
}

TEST_F(Pyrox2CommandTest, ConfigWriteIgnoresTheReplyChecksum)
{
    FaultSpec f{Fault::BadChecksum, 'S', 1};
    emu->InjectFault(f);
    EXPECT_EQ(app.WriteConfigByte(5, 9), S_OK);
    EXPECT_EQ(emu->CountFrames('S'), 1u);
}

TEST_F(Pyrox2CommandTest, RefusedParameterIsRetriedAndFails)
{
    uint16_t value = 0;
    EXPECT_EQ(app.ReadSetupParameter(9, value), E_FAIL);  // no parameter 9
    EXPECT_EQ(emu->CountFrames('['), 2u);
}

TEST_F(Pyrox2CommandTest, ClosedPortGivesInvalidHandle)
{
    app.ClosePort();
    ClockValue c;
    EXPECT_EQ(app.ReadClock(c), E_HANDLE);
    app.ClosePort();  // twice is harmless
}

// ---- open failures -------------------------------------------------------------------

TEST(Pyrox2Open, MissingPortGivesTheSystemErrorAndNoWorkers)
{
    ::setenv("QRV_SERIAL_COM7", "/dev/qrv-no-such-port", 1);
    CPyrox2App app;
    long status = 0;
    EXPECT_EQ(app.OpenPort(kPort, status, false), E_FAIL);
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(app.WorkersRunning());
    EXPECT_FALSE(app.IsPortOpen());
    ::unsetenv("QRV_SERIAL_COM7");
}

TEST(Pyrox2Open, SilentLoggerGivesInvalidHandleWithinTheTimeouts)
{
    PtyPair pty;  // nobody answers on the far end
    ASSERT_TRUE(pty.Open());
    ::setenv("QRV_SERIAL_COM7", pty.SlavePath().c_str(), 1);
    CPyrox2App app;
    long status = -1;
    const auto t0 = Clock::now();
    EXPECT_EQ(app.OpenPort(kPort, status, false), E_HANDLE);
    const auto ms = MsSince(t0);
    EXPECT_EQ(status, 0);
    // Two tries of one 5-byte reply: 2 × (10 × 5 + 750) ms plus the pauses.
    EXPECT_GE(ms, 1600);
    EXPECT_LT(ms, 10000);
    EXPECT_FALSE(app.IsPortOpen());
    EXPECT_FALSE(app.WorkersRunning());
    // The first name byte went out once; the line never answered, so the
    // markers that were to find it again went unanswered and no second try
    // followed.
    uint8_t buf[256];
    const ssize_t n = ::read(pty.Master(), buf, sizeof buf);
    ASSERT_GE(n, 8);
    ASSERT_EQ(n % 4, 0);
    EXPECT_EQ(buf[0], 'R');
    EXPECT_EQ(buf[1], 0x02);
    EXPECT_EQ(buf[2], 0x59);  // address 601
    EXPECT_EQ(buf[3], uint8_t(0x5A ^ 'R' ^ 0x02 ^ 0x59));
    for (ssize_t i = 4; i < n; i += 4)
        EXPECT_EQ(buf[i], 'Z') << i;
    ::unsetenv("QRV_SERIAL_COM7");
}

// ---- the emulator itself ----------------------------------------------------------------

TEST(Pyrox2EmulatorWire, NoiseBeforeAFrameIsSkipped)
{
    Pyrox2Emulator emu(MakePyrox2(5, 7));
    ASSERT_TRUE(emu.Start());
    serial::SerialPort port;
    ASSERT_EQ(port.Open(emu.Path()), 0u);
    port.SetTimeouts({250, 10, 2000, 0, 0});
    const uint8_t bytes[] = {0x00, 'R', 0x13, 'X', 0, 0, uint8_t(0x5A ^ 'X')};
    size_t n = 0;
    ASSERT_TRUE(port.Write(bytes, sizeof bytes, n));
    uint8_t reply[9];
    ASSERT_TRUE(port.Read(reply, sizeof reply, n));
    ASSERT_EQ(n, 9u);
    EXPECT_EQ(reply[0], 0xA7);
    EXPECT_EQ(reply[8], Pyrox2Checksum(reply, 8));
    EXPECT_EQ(emu.CountFrames(-1), 1u);
}

}  // namespace
