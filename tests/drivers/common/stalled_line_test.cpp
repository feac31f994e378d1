// A logger that stops answering in the middle of the log memory: a cancel on
// the caller's thread and a stop of the workers end the range read and its
// retries within a few seconds, for each logger family that reads its log
// memory in blocks with retries.
#include "drivers/common/stop_event.h"
#include "drivers/dewpoint/hygrel_app.h"
#include "drivers/second-generation/pyrox2_app.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace {

using namespace qrv;
using Clock = std::chrono::steady_clock;

constexpr long kPort = 7;
// From the cancel or the stop to the return. A byte read still has its own
// short time-out; the bound leaves room for a loaded machine.
constexpr long long kBoundMs = 3000;
// The silent logger would answer again only after this long.
constexpr int kStallMs = 120000;

long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// One logger family: its emulator on a pseudo-terminal and its driver.
struct Rig {
    std::unique_ptr<emu::LoggerEmulator> logger;
    std::unique_ptr<drivers::COffloadDriverApp> app;
};

struct Family {
    const char* name;  // the test's name for it
    std::function<Rig()> make;
};

Rig SecondGeneration()
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::AddBatch(model, emu::LongTwoProbeBatch(5, 3000));
    Rig rig;
    rig.logger = std::make_unique<emu::Pyrox2Emulator>(model);
    rig.app = std::make_unique<pyrox2::CPyrox2App>();
    return rig;
}

Rig DewPoint()
{
    emu::HygrelModel model = emu::MakeHygrel();
    emu::AddHygrelBatch(model, emu::SteppedHygrelBatch(3000, 50));
    Rig rig;
    rig.logger = std::make_unique<emu::HygrelEmulator>(model);
    rig.app = std::make_unique<hygrel::CHygrelApp>();
    return rig;
}

// Shown by its name in the tests' names.
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

const Family kFamilies[] = {{"SecondGeneration", SecondGeneration}, {"DewPoint", DewPoint}};

class StalledLineTest : public ::testing::TestWithParam<Family> {
protected:
    // Opens the family's driver on its emulator, the offload thread as asked.
    void Open(Rig& rig, bool offload)
    {
        // A line as slow as a real one, so that a batch is still coming
        // when the logger stops answering.
        rig.logger->SetBaudRate(38400);
        ASSERT_TRUE(rig.logger->Start());
        ::setenv("QRV_SERIAL_COM7", rig.logger->Path().c_str(), 1);
        rig.app->SetGenericValue(1000, 0);
        rig.app->SetGenericValue(1002, offload ? 1 : 0);
        long status = 0;
        ASSERT_EQ(rig.app->OpenPort(kPort, status, false), S_OK);
    }
    // From its next reply on the logger says nothing for two minutes.
    static void Stall(Rig& rig)
    {
        emu::LineFaults faults;
        faults.stallAfter = 1;
        faults.stallMs = kStallMs;
        rig.logger->SetLineFaults(faults);
    }
    static void Close(Rig& rig)
    {
        rig.app->ClosePort();
        rig.logger->Stop();
        ::unsetenv("QRV_SERIAL_COM7");
    }
};

// The caller reads the log memory itself and cancels while the logger is
// silent: the read, its tries and the resynchronisation between them end.
TEST_P(StalledLineTest, CancelEndsARangeReadOnTheCallersThread)
{
    Rig rig = GetParam().make();
    Open(rig, false);
    drivers::StopEvent cancel(false);
    ASSERT_EQ(rig.app->SetGenericValue(1003, cancel.Fd()), S_OK);
    // Blocks read cleanly until the stall.
    std::vector<uint8_t> bytes;
    ASSERT_EQ(rig.app->ReadLogRange(bytes, 0, 64), S_OK);
    Stall(rig);
    Clock::time_point cancelledAt{};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        cancelledAt = Clock::now();
        cancel.Set();
    });
    const auto t0 = Clock::now();
    const HRESULT hr = rig.app->ReadLogRange(bytes, 0, 32 * 400);
    const auto returned = Clock::now();
    canceller.join();
    EXPECT_NE(hr, S_OK);
    EXPECT_GE(returned, cancelledAt) << "ended before the cancel, after " << MsSince(t0) << " ms";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - cancelledAt).count(), kBoundMs);
    Close(rig);
}

// The offload thread reads a batch in the background when the logger stops
// answering; closing the port stops it in the middle of its retries.
TEST_P(StalledLineTest, StopEndsTheOffloadRetriesOfAStalledBatch)
{
    Rig rig = GetParam().make();
    Open(rig, true);
    const auto headers = Clock::now();
    while (rig.app->ReadHeaderFileStatus() != 1000 && MsSince(headers) < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(rig.app->ReadHeaderFileStatus(), 1000);
    Stall(rig);
    // Well into a failed try and the line's resynchronisation.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(rig.app->OffloadState(), drivers::kOffloadReadingData);
    const auto t0 = Clock::now();
    rig.app->ClosePort();
    EXPECT_LT(MsSince(t0), kBoundMs);
    EXPECT_FALSE(rig.app->WorkersRunning());
    Close(rig);
}

// A cancel reaches only the caller's own waits: once it is cleared, the same
// driver talks to the logger as before.
TEST_P(StalledLineTest, AClearedCancelLeavesTheLinkUsable)
{
    Rig rig = GetParam().make();
    Open(rig, false);
    drivers::StopEvent cancel(false);
    ASSERT_EQ(rig.app->SetGenericValue(1003, cancel.Fd()), S_OK);
    cancel.Set();
    std::vector<uint8_t> bytes;
    EXPECT_NE(rig.app->ReadLogRange(bytes, 0, 64), S_OK);
    cancel.Reset();
    std::vector<uint8_t> again;
    EXPECT_EQ(rig.app->ReadLogRange(again, 0, 64), S_OK);
    EXPECT_EQ(again.size(), 64u);
    Close(rig);
}

INSTANTIATE_TEST_SUITE_P(Families, StalledLineTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
