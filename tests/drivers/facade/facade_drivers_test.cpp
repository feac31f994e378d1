// The facade's driver selection with the suite's own driver modules, found
// through the class files of the program folder, over the emulators.
#include "drivers/facade/logger.h"
#include "platform/com/classregistry.h"
#include "drivers/facade/conversions.h"
#include "platform/com/date.h"
#include "platform/com/taskmem.h"
#include "tests/emulators/first-generation/rilo_emulator.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace qrv;
using namespace qrv::facade;
using qrv::com::ComPtr;

namespace {

// The number must match the COM11 in the environment variable that UsePort sets and TearDown
// clears; the emulator's path is found through it.
constexpr int32_t kPort = 11;

namespace fs = std::filesystem;

// Polls every 20 ms on the steady clock, so a change of the system time does not alter the limit.
// The condition is tried once more after the deadline, so a result that arrives during the last
// sleep still counts.
bool Eventually(const std::function<bool()>& done, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The word of a temperature in whole tenths of a degree, and of a humidity in
// tenths of a percent.
uint32_t TempWord(int tenths)
{
    // 200.0 degrees is passed as 2000: (2000 + 3000) * 100 is 500000 thousandths, giving
    // 0x0107A120. Below -3000 the sum turns negative and its upper bits would overwrite the kind
    // byte.
    return 0x01000000u | uint32_t((tenths + 3000) * 100);
}
uint32_t HumidityWord(int tenths)
{
    // 45.0 percent is passed as 450 and becomes 4500 hundredths, giving 0x03001194. The argument
    // must not be negative, for the same reason as above.
    return 0x03000000u | uint32_t(tenths * 10);
}

// Holds what one call of the batch listing fills in. The members start at zero, so a value the
// facade does not write shows up as 0.
struct Listed {
    com::DATE start = 0;
    uint32_t id = 0, sampleTime = 0, samples = 0, probes = 0, layout = 0;
    com::BStr description;
    int32_t limits = 0, temp[4] = {}, time[4] = {};
};

// Walks the facade's list with the First call once and the Next call from then on. Both take the
// same arguments, so one member pointer serves for either.
std::vector<Listed> ListBatches(IZLM_General3& l)
{
    std::vector<Listed> out;
    for (bool first = true;; first = false) {
        // A fresh entry each round, so that nothing from the previous batch can pass for a value
        // of this one.
        Listed b;
        int16_t ok = 0;
        auto call = first ? &IZLM_General3::GetFirstOffloadFileDetails : &IZLM_General3::GetNextOffloadFileDetails;
        const HRESULT hr = (l.*call)(&b.start, &b.id, &b.sampleTime, &b.samples, &b.probes, &b.layout,
                                     &b.description, &b.limits, &b.temp[0], &b.temp[1], &b.temp[2], &b.temp[3],
                                     &b.time[0], &b.time[1], &b.time[2], &b.time[3], &ok);
        EXPECT_EQ(hr, S_OK);
        // The end of the list comes as S_OK with ok other than 1. The entry of that last call
        // holds no batch and is dropped.
        if (hr != S_OK || ok != 1)
            return out;
        out.push_back(b);
    }
}

// The whole batch as reading words, chunk after chunk.
std::vector<uint32_t> Download(IZLM_General3& l, uint32_t batch)
{
    std::vector<uint32_t> words;
    int16_t more = 1;
    // The loop condition is tested after the chunk has been appended, so readings that come with
    // the closing value of more are kept. Each array belongs to the caller and is freed with
    // taskFree once its words are copied.
    for (bool first = true; more == 1; first = false) {
        uint32_t n = 0;
        int32_t* a = nullptr;
        const HRESULT hr = first ? l.GetFirstValueChunck(batch, &n, &a, &more) : l.GetNextValueChunck(batch, &n, &a, &more);
        EXPECT_EQ(hr, S_OK);
        // After a failure the count and the array are not used, and more may still be 1, so the
        // loop has to be left here.
        if (hr != S_OK)
            break;
        words.insert(words.end(), a, a + n);
        com::taskFree(a);
    }
    return words;
}

// Drives the facade against the built driver modules. The emulators are locals of the test bodies
// and are gone before TearDown runs, so a test that has opened the logger closes it itself while
// the device still answers.
class FacadeDriversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before createInstance, which looks the facade's class up in this folder.
        com::useClassFolder(QRV_BIN_DIR);
        ASSERT_EQ(com::createInstance(kProgIdZLM_General, logger), S_OK);
    }
    void TearDown() override
    {
        // The facade is released while the class folder and the port variable it was used with are
        // still in place.
        logger.reset();
        ::unsetenv("QRV_SERIAL_COM11");
        com::useClassFolder({});
    }
    void UsePort(const std::string& path) { ::setenv("QRV_SERIAL_COM11", path.c_str(), 1); }
    // Opens the facade on the emulated logger for download and live values.
    void OpenFor(const std::string& path, int32_t style)
    {
        // The port variable must be set before OpenEx looks for the device. A failed ASSERT only
        // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
        // well.
        UsePort(path);
        int32_t status = -1;
        ASSERT_EQ(logger->OpenEx(ZLM_LoggerOpenAttributes(style | LOGGER_ENABLE_DOWNLOAD | LOGGER_ENABLE_REALTIME),
                                 kPort, &status),
                  S_OK);
    }

    ComPtr<IZLM_General3> logger;
};

TEST_F(FacadeDriversTest, BothDriverModulesAreRegisteredBesideTheFacade)
{
    // Each driver is looked up by its plain and its versioned name. EXPECT rather than ASSERT lets
    // one run report every name that is missing.
    for (const char* progId : {"Pyrox2.PX2", "Pyrox2.PX2.1", "HygrelLogger_1.Hygrel1", "HygrelLogger_1.Hygrel1.1"}) {
        com::CLSID clsid;
        EXPECT_EQ(com::currentRegistry().classIdFrom(progId, clsid), S_OK) << progId;
    }
}

TEST_F(FacadeDriversTest, SecondGenerationStyleOpensThePyrox2Driver)
{
    emu::Pyrox2Emulator logger2(emu::MakePyrox2(5, 7));
    ASSERT_TRUE(logger2.Start());
    UsePort(logger2.Path());
    // -1 is not the status of a successful opening, so the check for 1 shows that OpenEx really
    // wrote it.
    int32_t status = -1;
    ASSERT_EQ(logger->OpenEx(ZLM_LoggerOpenAttributes(LOGGER_STYLE_PYROX | LOGGER_ENABLE_DOWNLOAD), kPort, &status),
              S_OK);
    EXPECT_EQ(status, 1);
    EXPECT_GE(logger2.CountFrames('Z'), 1u);
    // The download option reached the driver: its offload thread reads the log.
    EXPECT_TRUE(logger2.WaitForFrames('\\', 10, std::chrono::seconds(20)));
    EXPECT_EQ(logger->Close(), S_OK);
    // Closing is not repeatable: with no driver open any more, the second call fails.
    EXPECT_EQ(logger->Close(), E_FAIL);
}

TEST_F(FacadeDriversTest, DewPointStyleOpensTheHygrelDriver)
{
    emu::HygrelEmulator dew(emu::MakeHygrel());
    ASSERT_TRUE(dew.Start());
    UsePort(dew.Path());
    int32_t status = -1;
    ASSERT_EQ(logger->OpenEx(LOGGER_STYLE_HYGRANT, kPort, &status), S_OK);
    EXPECT_EQ(status, 1);
    EXPECT_GE(dew.CountFrames(0x50), 4u);  // name, version, units
    // Without the download option no log memory is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The pause before this gives an offload thread, had one been started, time to send its first
    // memory read.
    EXPECT_EQ(dew.CountFrames(0x58), 0u);
    EXPECT_EQ(logger->Close(), S_OK);
}

TEST_F(FacadeDriversTest, SecondGenerationDriverDoesNotTakeADewPointLogger)
{
    emu::HygrelEmulator dew(emu::MakeHygrel());
    ASSERT_TRUE(dew.Start());
    UsePort(dew.Path());
    int32_t status = -1;
    // The second-generation driver finds no logger it knows: its no-answer
    // status comes back unless another driver of the style opens.
    const HRESULT hr = logger->OpenEx(LOGGER_STYLE_PYROX, kPort, &status);
    // Any failure code is accepted, since the code depends on which driver of the style is tried
    // last.
    EXPECT_TRUE(FAILED(hr));
}

TEST_F(FacadeDriversTest, SecondGenerationLoggerEndToEnd)
{
    emu::Pyrox2Model m = emu::MakePyrox2(5, 7);
    emu::SetSerialNumber(m, 3141);
    emu::SetLoggerType(m, 0);
    emu::SetPaintTypes(m, {{"Powder", {180, 160, 0, 0}, {600, 300, 0, 0}, 2}});
    emu::BatchSpec b;
    b.batchId = 21;
    // Bits 0 and 2 are set, so each sample row holds two values and the 30 rows below make 60
    // words. The same mask comes back as the batch's layout.
    b.probeMask = 0x0005;
    b.sampleTime = 2;
    b.day = 3, b.month = 4, b.year = 2024, b.hour = 9, b.minute = 15;
    // One channel rises from 180.5 and the other falls from -12.3, so swapped channels or a
    // shifted row would not match the expected words. The negative values also exercise the offset
    // of the word.
    for (int r = 0; r < 30; ++r) {
        b.samples.push_back(int16_t(1805 + r));
        b.samples.push_back(int16_t(-123 - r));
    }
    emu::AddBatch(m, b);
    // The live value of the first probe, 150.5 degrees. It is checked below both as a word and as
    // a double.
    m.probeTenths[0] = 1505;
    emu::Pyrox2Emulator dev(m);
    ASSERT_TRUE(dev.Start());
    ASSERT_NO_FATAL_FAILURE(OpenFor(dev.Path(), LOGGER_STYLE_PYROX));

    // Identity
    int32_t serial = 0;
    uint32_t error = 9;
    EXPECT_EQ(logger->GetSerialNumber(&serial, &error), S_OK);
    EXPECT_EQ(serial, 3141);
    int32_t second = 0;
    // The number asked about tells the logger families apart: 8 is answered with 1 here, 12 for
    // the dew-point logger and 7 for the first generation.
    EXPECT_EQ(logger->bIsSupported(8, &second), S_OK);
    EXPECT_EQ(second, 1);
    com::BStr version;
    EXPECT_EQ(logger->get_strFirmwareVersion(&version), S_OK);
    EXPECT_FALSE(version.empty());

    // Settings and clock, written then read back.
    com::DATE when = 0;
    ASSERT_TRUE(com::makeDate(2024, 5, 6, 7, 8, 9, when));
    // The first four entries are times and the last four temperature words. Only the first two of
    // each group are in use.
    int32_t limits[8] = {60000, 30000, 0, 0, int32_t(TempWord(1800)), int32_t(TempWord(1600)), 0, 0};
    ASSERT_EQ(logger->WriteLoggerSetup(1, when, 400, 2, 8, limits), S_OK);
    int32_t id = 0, interval = 0, size = 0, back[8] = {};
    com::DATE rtc = 0;
    ASSERT_EQ(logger->ReadLoggerSetup(&id, &rtc, &interval, &size, 8, back), S_OK);
    // The 1 passed as id to WriteLoggerSetup does not come back: the id read is the serial number.
    EXPECT_EQ(id, 3141);
    // A DATE counts days, so 5.0 / 86400 allows five seconds between writing the clock and reading
    // it.
    EXPECT_NEAR(rtc, when, 5.0 / 86400);
    EXPECT_EQ(interval, 400);
    EXPECT_EQ(size, 2);
    // The zeros written for these two are not temperature words; reading gives the word of 0
    // degrees, 0x010493E0, so the expectation is changed before comparing.
    limits[6] = limits[7] = int32_t(TempWord(0));  // unused limits come back as 0 degrees
    EXPECT_EQ(std::vector<int32_t>(back, back + 8), std::vector<int32_t>(limits, limits + 8));
    EXPECT_EQ(logger->SetRTC(1, 2, 2025, 3, 4, 5), S_OK);

    // Batches
    ASSERT_TRUE(Eventually([&] {
        int16_t v = 0;
        return logger->IsOffloadBatchReady(21, &v) == S_OK && v == LOGGER_FINISHED_OFFLOADING;
    }));
    const auto batches = ListBatches(*logger);
    // ASSERT, because the lines below index the first batch.
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].id, 21u);
    // The logger's 2 s interval is listed in milliseconds, while the setup calls above use
    // hundredths of a second.
    EXPECT_EQ(batches[0].sampleTime, 2000u);
    EXPECT_EQ(batches[0].layout, 0x5u);
    std::vector<uint32_t> expected;
    for (int16_t s : b.samples)
        expected.push_back(TempWord(s));
    EXPECT_EQ(Download(*logger, 21), expected);
    int32_t synch = 0;
    EXPECT_EQ(logger->GetRunInformation(21, OFFLOAD_FILE_IS_SYNCH, &synch), S_OK);
    EXPECT_EQ(synch, 1);

    // Live values
    int32_t live[12] = {};
    com::DATE t = 0;
    // S_OK alone does not end the wait: the time must also have become nonzero, which shows that a
    // reading was delivered.
    ASSERT_TRUE(Eventually([&] { return logger->ReadProbeValuesEx(12, live, &t) == S_OK && t != 0; }));
    EXPECT_EQ(uint32_t(live[0]), TempWord(1505));
    com::Variant at, value;
    // Probes are counted from 1 here, so probe 1 is the reading at live[0].
    ASSERT_EQ(logger->GetProbeValue(1, FORMAT_DATA_DOUBLE, &at, &value), S_OK);
    EXPECT_EQ(value, com::Variant::r8(150.5));
    EXPECT_EQ(logger->Close(), S_OK);
}

TEST_F(FacadeDriversTest, DewPointLoggerEndToEnd)
{
    emu::HygrelModel m = emu::MakeHygrel();
    emu::HygrelBatchSpec b = emu::SteppedHygrelBatch(12);
    // The event runs from 08:01:30 to 08:02:00. It is added to the batch before the batch goes
    // into the model.
    b.events.push_back(emu::HygrelEventRecord({2025, 6, 2, 8, 1, 30}, {2025, 6, 2, 8, 2, 0}, 9));
    emu::AddHygrelBatch(m, b);
    emu::HygrelEmulator dev(m);
    ASSERT_TRUE(dev.Start());
    ASSERT_NO_FATAL_FAILURE(OpenFor(dev.Path(), LOGGER_STYLE_HYGRANT));

    int32_t serial = 0;
    uint32_t error = 9;
    EXPECT_EQ(logger->GetSerialNumber(&serial, &error), S_OK);
    EXPECT_EQ(serial, 40917);
    com::BStr name;
    EXPECT_EQ(logger->get_strLoggerName(&name), S_OK);
    EXPECT_EQ(name, "Dew logger north");
    int32_t dew = 0;
    EXPECT_EQ(logger->bIsSupported(12, &dew), S_OK);
    EXPECT_EQ(dew, 1);

    com::DATE when = 0;
    ASSERT_TRUE(com::makeDate(2025, 7, 8, 9, 10, 11, when));
    int32_t none[8] = {};
    ASSERT_EQ(logger->WriteLoggerSetup(1, when, 1000, 0, 8, none), S_OK);
    // The size starts at an odd value on purpose. The read succeeds and must leave it alone, which
    // the check for -3 proves.
    int32_t id = 0, interval = 0, size = -3;
    com::DATE rtc = 0;
    ASSERT_EQ(logger->ReadLoggerSetup(&id, &rtc, &interval, &size, 8, none), S_OK);
    EXPECT_NEAR(rtc, when, 5.0 / 86400);
    EXPECT_EQ(interval, 1000);
    EXPECT_EQ(size, -3);  // not this logger's
    EXPECT_EQ(logger->WriteLoggerExtra("", "", 1), S_OK);
    int16_t units = 0;
    // Null is passed for the two texts that are not wanted; the call still succeeds and fills in
    // the units. They are set back to 0 before any readings are compared.
    EXPECT_EQ(logger->ReadLoggerExtra(nullptr, nullptr, &units), S_OK);
    EXPECT_EQ(units, 1);
    EXPECT_EQ(logger->WriteLoggerExtra("", "", 0), S_OK);

    ASSERT_TRUE(Eventually([&] {
        int16_t v = 0;
        return logger->IsOffloadBatchReady(515, &v) == S_OK && v == LOGGER_FINISHED_OFFLOADING;
    }));
    const auto batches = ListBatches(*logger);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].probes, 3u);
    std::vector<uint32_t> expected;
    // Each row is temperature, humidity, temperature, so only the middle value takes the humidity
    // kind. That makes the three probes listed above.
    for (const auto& row : b.rows)
        expected.insert(expected.end(), {TempWord(row[0]), HumidityWord(row[1]), TempWord(row[2])});
    EXPECT_EQ(Download(*logger, 515), expected);

    uint32_t n = 0;
    _AlarmData* alarms = nullptr;
    ASSERT_EQ(logger->GetAlarmData(515, &n, &alarms), S_OK);
    // The count must be checked before the first alarm is read. The array belongs to the caller
    // and is released with taskDeleteArray and the same count.
    ASSERT_EQ(n, 1u);
    // Alarm times are seconds from the start of the batch: 90 and 120 for an event from 08:01:30
    // to 08:02:00, which puts the start at 08:00:00.
    EXPECT_EQ(alarms[0].m_StartTime, 90.0);
    EXPECT_EQ(alarms[0].m_EndTime, 120.0);
    com::taskDeleteArray(alarms, n);
    int32_t synch = 0;
    EXPECT_EQ(logger->GetRunInformation(515, OFFLOAD_FILE_IS_SYNCH, &synch), S_OK);
    EXPECT_EQ(synch, 1);

    // Live values: air 21.5, humidity 45.0 %.
    int32_t live[12] = {};
    com::DATE t = 0;
    ASSERT_TRUE(Eventually([&] { return logger->ReadProbeValuesEx(12, live, &t) == S_OK && t != 0; }));
    EXPECT_EQ(uint32_t(live[0]), TempWord(215));
    EXPECT_EQ(uint32_t(live[1]), HumidityWord(450));
    EXPECT_EQ(logger->Close(), S_OK);
}

// Builds a private class folder and state directory for each test. The emulator is a member here
// and outlives the test body, while the facade is a local of the test and is released before
// TearDown removes the folder.
class FacadeFirstGenerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name into this buffer, so it has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qrv-facade-rilo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directory(dir / "state");
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        // The facade and the wrapper only: the second-generation driver is
        // not tried on this logger.
        for (const char* module : {"Logger", "PX_RiloSoft"}) {
            fs::create_symlink(fs::path(QRV_BIN_DIR) / (std::string(module) + ".so"), dir / (std::string(module) + ".so"));
            fs::copy_file(fs::path(QRV_BIN_DIR) / (std::string(module) + ".classes"),
                          dir / (std::string(module) + ".classes"));
        }
        com::useClassFolder(dir);
    }
    void TearDown() override
    {
        com::useClassFolder({});
        // The pointer is still null when SetUp or the start of the test failed.
        if (emu)
            emu->Stop();
        ::unsetenv("QRV_SERIAL_COM5");
        ::unsetenv("XDG_STATE_HOME");
        // The overload with an error code does not throw, so a failed cleanup cannot end the test
        // run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::unique_ptr<emu::RiloEmulator> emu;
};

TEST_F(FacadeFirstGenerationTest, FirstGenerationLoggerEndToEnd)
{
    emu::RiloModel model = emu::MakeRiloLogger();
    emu::SeriesSpec series;
    series.number = 3;
    series.interval = 10;
    // Two sensors, so the six values are three samples of two readings, the count that
    // FileOffloadedDetails gives below.
    series.sensorBits = 0x05;
    // Calibration points of every sensor: 980 is 300 degrees, 1940 600, 2900 900, 52 zero.
    series.values = {980, 1940, 2900, 52, 1940, 980};
    emu::AddSeries(model, series);
    emu = std::make_unique<emu::RiloEmulator>(model);
    ASSERT_TRUE(emu->Start());
    ::setenv("QRV_SERIAL_COM5", emu->Path().c_str(), 1);

    ComPtr<IZLM_General3> logger;
    ASSERT_EQ(com::createInstance(kProgIdZLM_General, logger), S_OK);
    int32_t status = -1;
    // Opened with the style alone. Batches are read all the same, but live values have to be
    // started by StartRealTimeReadings further down.
    ASSERT_EQ(logger->OpenEx(LOGGER_STYLE_PYROX, 5, &status), S_OK);
    int32_t first = 0;
    EXPECT_EQ(logger->bIsSupported(7, &first), S_OK);
    EXPECT_EQ(first, 1);
    // Listing has to wait until the status reaches 1000.
    ASSERT_TRUE(Eventually([&] {
        int16_t p = 0;
        return logger->GetStatus(&p) == S_OK && p == 1000;
    }));
    int32_t serial = 0;
    uint32_t error = 9;
    EXPECT_EQ(logger->GetSerialNumber(&serial, &error), S_OK);
    EXPECT_EQ(serial, 1234);

    // Settings as the logger holds them, then the texts that came with them.
    int32_t id = 0, interval = 0, size = 0, limits[8] = {};
    com::DATE rtc = 0;
    ASSERT_EQ(logger->ReadLoggerSetup(&id, &rtc, &interval, &size, 8, limits), S_OK);
    EXPECT_EQ(id, 1234);
    EXPECT_EQ(interval, 1000);  // 10 s
    com::DATE clock = 0;
    ASSERT_TRUE(com::makeDate(2025, 12, 24, 14, 30, 15, clock));
    EXPECT_NEAR(rtc, clock, 1.0 / 86400);
    com::BStr user, paint;
    int16_t mode = -1;
    EXPECT_EQ(logger->ReadLoggerExtra(&user, &paint, &mode), S_OK);
    // Only the 25 characters of the known text are compared; whatever follows them in the field is
    // left out.
    EXPECT_EQ(com::bstrText(user).substr(0, 25), "Line 2 oven, weekly check");

    // Batches and their readings.
    const auto batches = ListBatches(*logger);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].id, 3u);
    // The same 10 s interval appears as 10000 milliseconds here and as 1000 hundredths in the
    // setup above.
    EXPECT_EQ(batches[0].sampleTime, 10000u);
    EXPECT_EQ(batches[0].layout, 0x05u);
    // This driver reports a finished batch with S_FALSE, where the other two give S_OK, so the
    // value and not the result tells that it is done.
    ASSERT_TRUE(Eventually([&] {
        int16_t v = 0;
        return logger->IsOffloadBatchReady(3, &v) == S_FALSE && v == LOGGER_FINISHED_OFFLOADING;
    }));
    std::vector<uint32_t> words;
    int16_t more = 1;
    for (bool f = true; more == 1; f = false) {
        uint32_t n = 0;
        int32_t* a = nullptr;
        ASSERT_EQ(f ? logger->GetFirstValueChunck(3, &n, &a, &more) : logger->GetNextValueChunck(3, &n, &a, &more),
                  S_OK);
        // All six readings must arrive in chunks that leave more at 1. The call that ends the loop
        // adds nothing, but its array is freed like the others.
        if (more == 1)
            words.insert(words.end(), a, a + n);
        com::taskFree(a);
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{TempWord(3000), TempWord(6000), TempWord(9000), TempWord(0),
                                            TempWord(6000), TempWord(3000)}));
    com::Variant v;
    EXPECT_EQ(logger->FileOffloadedDetails(3, OFFLOAD_FILE_NUMBER_OF_SAMPLES, &v), S_OK);
    EXPECT_EQ(v, com::Variant::i4(3));

    // Live values: 200 degrees on the first sensor.
    ASSERT_EQ(logger->StartRealTimeReadings(), S_OK);
    int32_t live[12] = {};
    com::DATE t = 0;
    ASSERT_TRUE(Eventually([&] { return logger->ReadProbeValuesEx(12, live, &t) == S_OK && t != 0; }));
    EXPECT_EQ(uint32_t(live[0]), TempWord(2000));
    EXPECT_EQ(logger->StopRealTimeReadings(), S_OK);
    EXPECT_EQ(logger->Close(), S_OK);
}

}  // namespace
