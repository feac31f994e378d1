// Downloads through the facade from loggers whose line misbehaves: a logger
// that stalls and then answers everything it was sent meanwhile, replies cut
// short, damaged or late. Whatever the line does, no reading that the logger
// did not hold is handed out as good: a batch either comes out exactly as the
// logger holds it, or its failure is reported.
#include "drivers/facade/logger.h"
#include "platform/com/classregistry.h"
#include "platform/com/taskmem.h"
#include "platform/com/variant.h"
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

// The first-generation library knows ports 1 to 8 only.
constexpr int32_t kPort = 5;

uint32_t TempWord(int tenths)
{
    return 0x01000000u | uint32_t((tenths + 3000) * 100);
}
uint32_t HumidityWord(int tenths)
{
    return 0x03000000u | uint32_t(tenths * 10);
}

// Polls until the batch is read: S_OK at 1000, a failure as reported, or
// S_FALSE when it did not finish in time.
HRESULT WaitForBatch(IZLM_General3& l, uint32_t batch, int limitMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        int16_t v = 0;
        const HRESULT hr = l.IsOffloadBatchReady(batch, &v);
        if (FAILED(hr))
            return hr;
        if (v == LOGGER_FINISHED_OFFLOADING)
            return S_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return S_FALSE;
}

HRESULT WaitForHeaders(IZLM_General3& l, int limitMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        int16_t v = 0;
        const HRESULT hr = l.GetStatus(&v);
        if (FAILED(hr))
            return hr;
        if (v == 1000)
            return S_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return S_FALSE;
}

// The batch chunk after chunk; the first failure ends it and is returned.
HRESULT Download(IZLM_General3& l, uint32_t batch, std::vector<uint32_t>& words)
{
    int16_t more = 1;
    for (bool first = true; more == 1; first = false) {
        uint32_t n = 0;
        int32_t* a = nullptr;
        const HRESULT hr = first ? l.GetFirstValueChunck(batch, &n, &a, &more) : l.GetNextValueChunck(batch, &n, &a, &more);
        if (hr != S_OK) {
            com::taskFree(a);
            return hr;
        }
        words.insert(words.end(), a, a + n);
        com::taskFree(a);
    }
    return S_OK;
}

// The first batch the facade lists: isOK and its id.
int16_t FirstListed(IZLM_General3& l, uint32_t& id)
{
    int16_t ok = 0;
    com::DATE start = 0;
    uint32_t st = 0, n = 0, p = 0, layout = 0;
    com::BStr text;
    int32_t lim = 0, t[8] = {};
    const HRESULT hr = l.GetFirstOffloadFileDetails(&start, &id, &st, &n, &p, &layout, &text, &lim, &t[0], &t[1], &t[2],
                                                    &t[3], &t[4], &t[5], &t[6], &t[7], &ok);
    return hr == S_OK ? ok : -1;
}

struct LineCase {
    const char* name;
    emu::LineFaults faults;
};

// Every mode on the block (or memory) reads, and one on every reply from the
// very first (identification and markers included).
std::vector<LineCase> Modes(int blockCommand)
{
    std::vector<LineCase> cases;
    emu::LineFaults f;
    f.command = blockCommand;
    f.stallAfter = 30;
    f.stallMs = 2000;
    cases.push_back({"stall then backlog", f});
    f = {};
    f.command = blockCommand;
    f.truncateEvery = 7;
    cases.push_back({"every 7th cut short", f});
    f = {};
    f.command = blockCommand;
    f.corruptEvery = 3;
    cases.push_back({"every 3rd damaged", f});
    f = {};
    f.command = blockCommand;
    f.lateEvery = 11;
    f.lateMs = 1300;
    cases.push_back({"every 11th late", f});
    f = {};
    f.corruptEvery = 9;
    cases.push_back({"every 9th reply of any kind damaged", f});
    return cases;
}

class LineFaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        com::useClassFolder(QRV_BIN_DIR);
        ASSERT_EQ(com::createInstance(kProgIdZLM_General, logger), S_OK);
    }
    void TearDown() override
    {
        if (logger)
            logger->Close();
        logger.reset();
        ::unsetenv("QRV_SERIAL_COM5");
        com::useClassFolder({});
    }
    HRESULT Open(const std::string& path, int32_t style)
    {
        ::setenv("QRV_SERIAL_COM5", path.c_str(), 1);
        int32_t status = -1;
        return logger->OpenEx(ZLM_LoggerOpenAttributes(style | LOGGER_ENABLE_DOWNLOAD), kPort, &status);
    }

    // Every mode of the line: the batch comes out exactly as the logger
    // holds it, the firmware version is the logger's own, and `more` checks
    // what else the logger family hands out.
    template <class Emulator, class Model>
    void ExpectWholeInEveryMode(int blockCommand, const Model& model, int32_t style, uint32_t batch,
                                const std::vector<uint32_t>& expected, const char* version,
                                const std::function<void()>& more = {})
    {
        for (const LineCase& c : Modes(blockCommand)) {
            SCOPED_TRACE(c.name);
            Emulator dev(model);
            dev.SetLineFaults(c.faults);
            ASSERT_TRUE(dev.Start());
            ASSERT_EQ(Open(dev.Path(), style), S_OK);
            ASSERT_EQ(WaitForHeaders(*logger), S_OK);
            ASSERT_EQ(WaitForBatch(*logger, batch), S_OK);
            std::vector<uint32_t> words;
            EXPECT_EQ(Download(*logger, batch, words), S_OK);
            EXPECT_EQ(words, expected);
            if (more)
                more();
            // Never another request's answer.
            com::BStr text;
            EXPECT_EQ(logger->get_strFirmwareVersion(&text), S_OK);
            EXPECT_EQ(com::bstrText(text), version);
            EXPECT_GT(dev.LineFaultsInjected(), 0);
            EXPECT_EQ(logger->Close(), S_OK);
        }
    }

    // A header whose every block reply is spoilt is a failure, not a logger
    // with no batches.
    template <class Emulator, class Model>
    void ExpectHeaderFailure(const Model& model, int32_t style, const emu::LineFaults& faults)
    {
        Emulator dev(model);
        dev.SetLineFaults(faults);
        ASSERT_TRUE(dev.Start());
        ASSERT_EQ(Open(dev.Path(), style), S_OK);
        EXPECT_TRUE(FAILED(WaitForHeaders(*logger)));
        uint32_t id = 0;
        EXPECT_EQ(FirstListed(*logger, id), 0);
    }

    ComPtr<IZLM_General3> logger;
};

// ---- second generation ---------------------------------------------------------

emu::Pyrox2Model SecondGenerationLogger(std::vector<uint32_t>& expected)
{
    emu::Pyrox2Model m = emu::MakePyrox2(5, 7);
    emu::BatchSpec b;
    b.batchId = 7;
    b.probeMask = 0x0003;
    for (int r = 0; r < 400; ++r) {
        // Every block differs from its neighbours, so a shifted one shows.
        b.samples.push_back(int16_t(100 + r));
        b.samples.push_back(int16_t(-r));
    }
    emu::AddBatch(m, b);
    for (int16_t s : b.samples)
        expected.push_back(TempWord(s));
    return m;
}

TEST_F(LineFaultsTest, SecondGenerationBatchComesOutWhole)
{
    std::vector<uint32_t> expected;
    const emu::Pyrox2Model model = SecondGenerationLogger(expected);
    ExpectWholeInEveryMode<emu::Pyrox2Emulator>('\\', model, LOGGER_STYLE_PYROX, 7, expected, "V: 5.7");
}

TEST_F(LineFaultsTest, SecondGenerationHeaderThatCannotBeReadFails)
{
    std::vector<uint32_t> expected;
    emu::LineFaults f;
    f.command = '\\';
    f.corruptEvery = 1;
    ExpectHeaderFailure<emu::Pyrox2Emulator>(SecondGenerationLogger(expected), LOGGER_STYLE_PYROX, f);
}

TEST_F(LineFaultsTest, SecondGenerationBatchThatCannotBeReadFailsWithNoReadings)
{
    std::vector<uint32_t> expected;
    emu::Pyrox2Emulator dev(SecondGenerationLogger(expected));
    // Once the header is read (ten one-byte reads and the header's eight
    // blocks), every block reply is damaged.
    emu::LineFaults f;
    f.command = '\\';
    f.corruptEvery = 1;
    f.startAfter = 18;
    dev.SetLineFaults(f);
    ASSERT_TRUE(dev.Start());
    ASSERT_EQ(Open(dev.Path(), LOGGER_STYLE_PYROX), S_OK);
    ASSERT_EQ(WaitForHeaders(*logger), S_OK);
    EXPECT_TRUE(FAILED(WaitForBatch(*logger, 7)));
    std::vector<uint32_t> words;
    EXPECT_TRUE(FAILED(Download(*logger, 7, words)));
    EXPECT_TRUE(words.empty());
}

// ---- dew point -------------------------------------------------------------------

emu::HygrelModel DewPointLogger(std::vector<uint32_t>& expected)
{
    emu::HygrelModel m = emu::MakeHygrel();
    emu::SetHygrelCalibration(m, {});
    emu::HygrelBatchSpec b;
    b.batchId = 4;
    b.thermocouples = 3;
    for (int r = 0; r < 200; ++r)
        b.rows.push_back({int16_t(200 + r), int16_t(300 + r), int16_t(-40 - r), int16_t(50 + 2 * r)});
    b.events.push_back(emu::HygrelEventRecord({2025, 6, 2, 8, 1, 30}, {2025, 6, 2, 8, 2, 0}, 10));
    emu::AddHygrelBatch(m, b);
    for (const auto& row : b.rows)
        for (size_t i = 0; i < row.size(); ++i)
            expected.push_back(i == 1 ? HumidityWord(row[i]) : TempWord(row[i]));
    return m;
}

TEST_F(LineFaultsTest, DewPointBatchComesOutWhole)
{
    std::vector<uint32_t> expected;
    const emu::HygrelModel model = DewPointLogger(expected);
    ExpectWholeInEveryMode<emu::HygrelEmulator>(0x58, model, LOGGER_STYLE_HYGRANT, 4, expected, "V2.3", [&] {
        uint32_t n = 0;
        _AlarmData* alarms = nullptr;
        EXPECT_EQ(logger->GetAlarmData(4, &n, &alarms), S_OK);
        EXPECT_EQ(n, 1u);
        com::taskDeleteArray(alarms, n);
    });
}

TEST_F(LineFaultsTest, DewPointHeaderThatCannotBeReadFails)
{
    std::vector<uint32_t> expected;
    emu::LineFaults f;
    f.command = 0x58;
    f.truncateEvery = 1;
    ExpectHeaderFailure<emu::HygrelEmulator>(DewPointLogger(expected), LOGGER_STYLE_HYGRANT, f);
}

TEST_F(LineFaultsTest, DewPointBatchWhoseEventsCannotBeReadFails)
{
    // The header (five slots of three blocks) and the samples (50 blocks)
    // come through; every read of the event records is damaged. The samples
    // are not read again and again: the batch fails within its budget.
    std::vector<uint32_t> expected;
    emu::HygrelEmulator dev(DewPointLogger(expected));
    emu::LineFaults f;
    f.command = 0x58;
    f.corruptEvery = 1;
    f.startAfter = 15 + 50;
    dev.SetLineFaults(f);
    ASSERT_TRUE(dev.Start());
    ASSERT_EQ(Open(dev.Path(), LOGGER_STYLE_HYGRANT), S_OK);
    ASSERT_EQ(WaitForHeaders(*logger), S_OK);
    EXPECT_TRUE(FAILED(WaitForBatch(*logger, 4)));
    EXPECT_LT(dev.CountFrames(0x58), size_t(15 + 2 * 50 + 30));
    std::vector<uint32_t> words;
    EXPECT_TRUE(FAILED(Download(*logger, 4, words)));
    EXPECT_TRUE(words.empty());
}

// ---- first generation ----------------------------------------------------------

class FirstGenerationLineFaultsTest : public LineFaultsTest {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qrv-rilo-faults-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        stateHome = pattern;
        ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        LineFaultsTest::SetUp();
    }
    void TearDown() override
    {
        LineFaultsTest::TearDown();
        ::unsetenv("XDG_STATE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(stateHome, ec);
    }
    std::filesystem::path stateHome;
};

TEST_F(FirstGenerationLineFaultsTest, FirstGenerationSeriesComesOutWhole)
{
    emu::RiloModel model = emu::MakeRiloLogger();
    emu::SeriesSpec series;
    series.number = 2;
    series.sensorBits = 0x03;
    std::vector<uint32_t> expected;
    // The calibration points read 0, 300, 600, 900 and 1200 degrees.
    const uint16_t points[] = {980, 1940, 2900, 3777};
    const int degrees[] = {3000, 6000, 9000, 12000};
    for (int r = 0; r < 300; ++r) {
        series.values.push_back(points[r % 4]);
        series.values.push_back(points[(r + 1) % 4]);
        expected.push_back(TempWord(degrees[r % 4]));
        expected.push_back(TempWord(degrees[(r + 1) % 4]));
    }
    emu::AddSeries(model, series);

    emu::LineFaults stall;
    stall.command = 1;
    stall.stallAfter = 12;  // the header takes ten reads, the series four
    stall.stallMs = 2000;
    emu::LineFaults cut;
    cut.command = 1;
    cut.truncateEvery = 5;
    emu::LineFaults damaged;
    damaged.corruptEvery = 4;
    emu::LineFaults late;
    late.command = 1;
    late.lateEvery = 6;
    late.lateMs = 1500;
    for (const LineCase& c : {LineCase{"stall then backlog", stall}, LineCase{"every 5th cut short", cut},
                              LineCase{"every 4th damaged", damaged}, LineCase{"every 6th late", late}}) {
        SCOPED_TRACE(c.name);
        emu::RiloEmulator dev(model);
        dev.SetLineFaults(c.faults);
        ASSERT_TRUE(dev.Start());
        ASSERT_EQ(Open(dev.Path(), LOGGER_STYLE_PYROX), S_OK);
        ASSERT_EQ(WaitForHeaders(*logger), S_OK);
        uint32_t id = 0;
        ASSERT_EQ(FirstListed(*logger, id), 1);
        ASSERT_EQ(id, 2u);
        // The wrapper answers S_FALSE while it reads and at the end.
        HRESULT hr = S_FALSE;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        int16_t v = 0;
        while (std::chrono::steady_clock::now() < end) {
            hr = logger->IsOffloadBatchReady(2, &v);
            if (FAILED(hr) || v == 1000)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(hr, S_FALSE);
        ASSERT_EQ(v, 1000);
        std::vector<uint32_t> words;
        EXPECT_EQ(Download(*logger, 2, words), S_OK);
        EXPECT_EQ(words, expected);
        EXPECT_GT(dev.LineFaultsInjected(), 0);
        EXPECT_EQ(logger->Close(), S_OK);
    }
}

}  // namespace
