// The driver skeleton with a minimal driver: one command 'P' (argument byte,
// reply: complement, the argument, checksum) answered by a small responder on
// a pseudo-terminal.
#include "drivers/common/logger_driver.h"
#include "tests/emulators/pty_pair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

using namespace qrv;
using namespace qrv::drivers;
using Clock = std::chrono::steady_clock;
using qrv::emu::PtyPair;

namespace {

// Based on the steady clock, so a change of the system time can't disturb the bounds the tests
// check. Fractions of a millisecond are cut off.
long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Polls the condition every 5 ms and gives up once more than limitMs have passed. The condition is
// tested at least once. It runs on the test's thread while other threads change what it looks at,
// so it should read atomics or locked state.
template <typename F>
bool Eventually(F done, int limitMs = 20000)
{
    const auto t0 = Clock::now();
    while (!done()) {
        if (MsSince(t0) > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Answers 3-byte frames on the master side of a pseudo-terminal.
class Responder {
public:
    // The pseudo-terminal has to be open before the thread starts, because Run polls its master
    // side at once. A constructor can't use ASSERT_TRUE, which returns from the function, hence
    // EXPECT_TRUE.
    Responder()
    {
        EXPECT_TRUE(pty.Open());
        thread = std::thread([this] { Run(); });
    }
    // The join has to come before the members go away, since Run uses them until it returns. An
    // idle thread notices the flag within one 20 ms poll; a delayed reply is slept out first.
    ~Responder()
    {
        stop = true;
        thread.join();
    }
    // Returns a copy taken under the lock, so a test can look through it while Run appends further
    // frames.
    std::vector<std::vector<uint8_t>> Frames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    PtyPair pty;
    std::atomic<bool> silent{false};
    std::atomic<int> lateMs{0};  // > 0: replies go out this late

private:
    void Run()
    {
        std::vector<uint8_t> in;
        while (!stop) {
            pollfd fd{pty.Master(), POLLIN, 0};
            // The short time-out is what lets the loop look at the stop flag while the line is
            // quiet.
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            uint8_t buf[64];
            const ssize_t n = ::read(pty.Master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            in.insert(in.end(), buf, buf + n);
            // Reads needn't match frames: two bytes followed by four give two frames, and a rest
            // of one or two bytes waits for the next read.
            while (in.size() >= 3) {
                std::vector<uint8_t> frame(in.begin(), in.begin() + 3);
                in.erase(in.begin(), in.begin() + 3);
                {
                    // Recorded before the silent check, so tries that get no answer are counted
                    // too. The lock ends with this block, so Frames() never waits for a delayed
                    // reply.
                    std::lock_guard lock(mutex);
                    frames.push_back(frame);
                }
                if (silent)
                    continue;
                // For 'P' (0x50) with argument 0x01 the reply is 0xAF, 0x01, 0xF4, the last being
                // 0x5A ^ 0xAF ^ 0x01. The checksum of the request itself is not verified here,
                // only recorded.
                uint8_t reply[3] = {uint8_t(~frame[0]), frame[1], 0};
                reply[2] = uint8_t(0x5A ^ reply[0] ^ reply[1]);
                if (lateMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(lateMs.load()));
                pty.WriteMaster(reply, 3);
            }
        }
    }
    // Started in the constructor's body and not in the initialiser list: the members declared
    // below it must exist before Run uses them.
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> frames;
};

class TestDriver : public CLoggerDriverApp {
public:
    // The 50 is the polling interval in milliseconds that option 1001 reports until it is set.
    TestDriver() : CLoggerDriverApp(1, 50) {}
    // Called here and not left to a base class: once this destructor has finished, virtual calls
    // no longer reach the overrides below and the counters they use are gone.
    ~TestDriver() override { ExitInstance(); }

    // Passes only the command and its argument; the exchange adds the checksum, so Ping(0x42) puts
    // 0x50, 0x42, 0x48 on the line. On failure echoed keeps its old value, and reply[1] is not
    // touched because the reply may be too short.
    HRESULT Ping(uint8_t arg, uint8_t& echoed)
    {
        std::vector<uint8_t> reply;
        const HRESULT hr = ExchangeCommand({'P', arg}, ReplySpec{3}, [](const std::vector<uint8_t>& r) {
            return CheckReply('P', r);
        }, reply);
        if (SUCCEEDED(hr))
            echoed = reply[1];
        return hr;
    }
    serial::SerialPort& Port() { return m_hPort; }

    // The counters and switches are atomic because the workers and the test's thread use them at
    // the same time.
    std::atomic<int> identifications{0};
    std::atomic<int> headerScans{0};
    std::atomic<int> passes{0};
    std::atomic<int> cycles{0};
    std::atomic<int> batchTableClears{0};
    std::atomic<bool> cycleBlocks{false};
    std::atomic<bool> cycleReadsNothing{false};
    std::atomic<bool> offloadBusy{false};
    std::atomic<int> workerUse{0};  // set while a worker uses driver state

protected:
    // Does a real exchange, so a silent responder makes opening fail. It also leaves one frame in
    // the responder ahead of those the test sends.
    HRESULT Identify() override
    {
        ++identifications;
        uint8_t v = 0;
        return Ping(0x11, v);
    }
    void ClearLoggerState() override {}
    void ClearBatchTable() override
    {
        // The batch table must never be emptied under a running worker.
        EXPECT_EQ(workerUse.load(), 0);
        ++batchTableClears;
    }
    void ReadHeaders() override { ++headerScans; }
    bool OffloadPass() override
    {
        ++passes;
        if (offloadBusy) {
            ++workerUse;
            // Far longer than the tests allow for closing, so a stop has to cut it short. The
            // counter drops only after the wait has returned; a value of 0 therefore means the
            // worker is out of this block.
            Pause(60000);
            --workerUse;
        }
        // True asks for another pass. Passes one and two return true and the third false, unless
        // offloadBusy keeps the scan going.
        return passes < 3 || offloadBusy;
    }
    bool ReadLiveValues() override
    {
        ++workerUse;
        // Counted before the reading is set, so a count of 1 doesn't yet mean that a value is
        // there.
        ++cycles;
        SetReading(1, 21.5);
        if (cycleBlocks)
            Pause(60000);
        --workerUse;
        // False reports a cycle without new values, although slot 1 was written above; the time of
        // the last reading must then stay as it is.
        return !cycleReadsNothing;
    }
    // The return value says whether the id belongs to this driver, and hr carries the result. For
    // other ids both value and hr are left alone.
    bool GetDriverGenericValue(long id, long& value, HRESULT& hr) override
    {
        if (id != 0)
            return false;
        value = 77;
        hr = S_OK;
        return true;
    }
};

class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("QRV_SERIAL_COM3", responder.pty.SlavePath().c_str(), 1); }
    void TearDown() override
    {
        driver.ClosePort();
        ::unsetenv("QRV_SERIAL_COM3");
    }
    HRESULT Open(bool realTime, bool offload)
    {
        driver.SetGenericValue(1000, realTime);
        driver.SetGenericValue(1002, offload);
        return driver.OpenPort(3, status, false);
    }
    // Declared before the driver and so destroyed after it: the other end of the line still exists
    // while the driver shuts down.
    Responder responder;
    TestDriver driver;
    // A start value that none of the tests expects, so a status that was never written shows up.
    long status = -1;
};

TEST(SkeletonValues, GenericValuesRouteToOptions)
{
    TestDriver d;
    // A marker value: finding it again later proves that a call left the variable alone.
    long v = 12345;
    EXPECT_EQ(d.GetGenericValue(1001, v), S_OK);
    EXPECT_EQ(v, 50);
    EXPECT_EQ(d.SetGenericValue(1001, 750), S_OK);
    EXPECT_EQ(d.GetGenericValue(1001, v), S_OK);
    EXPECT_EQ(v, 750);
    EXPECT_EQ(d.SetGenericValue(1000, 0), S_OK);
    // Any value other than zero switches the option on, and it reads back as 1.
    EXPECT_EQ(d.SetGenericValue(1002, 5), S_OK);
    EXPECT_EQ(d.GetGenericValue(1002, v), S_OK);
    EXPECT_EQ(v, 1);
    v = 12345;
    EXPECT_EQ(d.GetGenericValue(1005, v), S_OK);  // unknown option: value as passed in
    EXPECT_EQ(v, 12345);
    EXPECT_EQ(d.GetGenericValue(1000, v), E_FAIL);
    EXPECT_EQ(d.GetGenericValue(2500, v), E_FAIL);
    EXPECT_EQ(v, 12345);
    EXPECT_EQ(d.SetGenericValue(2500, 1), E_FAIL);
    EXPECT_EQ(d.SetGenericValue(999, 1), E_FAIL);
    EXPECT_EQ(d.GetGenericValue(0, v), S_OK);  // driver-specific
    EXPECT_EQ(v, 77);
    EXPECT_EQ(d.SetGenericValue(0, 1), E_FAIL);
}

TEST(SkeletonValues, ReplyChecks)
{
    EXPECT_EQ(FrameChecksum(nullptr, 0), 0x5A);
    const std::vector<uint8_t> good = {0xAF, 0x01, uint8_t(0x5A ^ 0xAF ^ 0x01)};
    EXPECT_EQ(CLoggerDriverApp::CheckReply(0x50, good), S_OK);
    // Command 0x51 would need 0xAE as the first byte. A wrong first byte and an empty reply give
    // E_POINTER, while a wrong checksum behind the right first byte gives E_FAIL.
    EXPECT_EQ(CLoggerDriverApp::CheckReply(0x51, good), E_POINTER);
    std::vector<uint8_t> bad = good;
    bad[2] ^= 1;
    EXPECT_EQ(CLoggerDriverApp::CheckReply(0x50, bad), E_FAIL);
    EXPECT_EQ(CLoggerDriverApp::CheckReply(0x50, {}), E_POINTER);
}

TEST(SkeletonValues, CloseBeforeOpenAndTwice)
{
    TestDriver d;
    EXPECT_EQ(d.ClosePort(), 0);
    EXPECT_EQ(d.ClosePort(), 0);
    uint8_t v;
    EXPECT_EQ(d.Ping(1, v), E_HANDLE);
}

TEST_F(SkeletonTest, ExchangeAppendsTheChecksumAndDiscardsStaleInput)
{
    ASSERT_EQ(Open(false, false), S_OK);
    EXPECT_EQ(status, 1);
    // Stale bytes from the logger must not be taken for the reply.
    const uint8_t junk[] = {1, 2, 3, 4};
    responder.pty.WriteMaster(junk, sizeof junk);
    // All four bytes must have arrived before the ping. Otherwise some could come in after the
    // driver's discard and the test would check something else.
    ASSERT_TRUE(Eventually([&] { return driver.Port().BytesWaiting() == 4; }));
    uint8_t v = 0;
    ASSERT_EQ(driver.Ping(0x42, v), S_OK);
    EXPECT_EQ(v, 0x42);
    const auto frames = responder.Frames();
    ASSERT_EQ(frames.size(), 2u);  // identification, ping
    EXPECT_EQ(frames[1], (std::vector<uint8_t>{'P', 0x42, uint8_t(0x5A ^ 'P' ^ 0x42)}));
    serial::LineSettings line;
    ASSERT_TRUE(driver.Port().GetLineSettings(line));
    EXPECT_EQ(line.baudRate, 115200u);
    serial::Timeouts t;
    ASSERT_TRUE(driver.Port().GetTimeouts(t));
    EXPECT_EQ(t, (serial::Timeouts{250, 10, 750, 10, 250}));
}

TEST_F(SkeletonTest, SilentPeerCostsTwoTriesThenTheShortReplyStatus)
{
    ASSERT_EQ(Open(false, false), S_OK);
    responder.silent = true;
    uint8_t v = 0;
    const auto t0 = Clock::now();
    EXPECT_EQ(driver.Ping(1, v), E_ACCESSDENIED);
    // A three-byte reply times out after 750 + 3 * 10 = 780 ms. Two tries make 1560 ms, and with
    // the 100 ms on top the call must take at least 1660 ms.
    EXPECT_GE(MsSince(t0), 2 * 780 + 100);
    // One frame from the identification at opening and two from the tries.
    EXPECT_EQ(responder.Frames().size(), 3u);
    responder.silent = false;
    EXPECT_EQ(driver.Ping(2, v), S_OK);
}

TEST_F(SkeletonTest, NoAnswerAtOpenClosesThePort)
{
    responder.silent = true;
    EXPECT_EQ(Open(true, true), E_HANDLE);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(driver.IsPortOpen());
    EXPECT_FALSE(driver.WorkersRunning());
}

TEST_F(SkeletonTest, MissingPortGivesTheSystemError)
{
    ::setenv("QRV_SERIAL_COM3", "/dev/qrv-missing", 1);
    EXPECT_EQ(Open(true, true), E_FAIL);
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(driver.WorkersRunning());
    // Opening fails before any exchange, so the identification is never reached.
    EXPECT_EQ(driver.identifications.load(), 0);
}

TEST_F(SkeletonTest, BothThreadsOffStartsNothing)
{
    ASSERT_EQ(Open(false, false), S_OK);
    EXPECT_FALSE(driver.WorkersRunning());
    EXPECT_EQ(driver.OffloadState(), kOffloadIdle);
}

TEST_F(SkeletonTest, OffloadThreadRunsTheScanToTheEnd)
{
    ASSERT_EQ(Open(false, true), S_OK);
    ASSERT_TRUE(Eventually([&] { return driver.OffloadState() == kOffloadFinished; }));
    EXPECT_EQ(driver.headerScans.load(), 1);
    EXPECT_EQ(driver.passes.load(), 3);
}

TEST_F(SkeletonTest, RealTimeThreadPollsOnlyOnceValuesAreWanted)
{
    ASSERT_EQ(Open(true, false), S_OK);
    const auto first = driver.TakeReadings();
    EXPECT_EQ(first.slots[1], kNoReading);
    // The second cycle begins after the first has ended, so by then the reading and its time are
    // stored.
    ASSERT_TRUE(Eventually([&] { return driver.cycles.load() >= 2; }));
    const auto later = driver.TakeReadings();
    EXPECT_EQ(later.slots[1], 21.5);
    EXPECT_NE(driver.LastReadingTime(), 0.0);
}

TEST_F(SkeletonTest, CloseStopsWorkersThatWaitAndJoinsThem)
{
    driver.cycleBlocks = true;
    driver.offloadBusy = true;
    ASSERT_EQ(Open(true, true), S_OK);
    // Asks for values; without this the real-time worker would not enter a cycle and the count
    // below would stay at 1.
    driver.TakeReadings();
    ASSERT_TRUE(Eventually([&] { return driver.workerUse.load() == 2; }));
    const auto t0 = Clock::now();
    driver.ClosePort();
    EXPECT_LT(MsSince(t0), 10000);
    EXPECT_EQ(driver.workerUse.load(), 0);
    EXPECT_FALSE(driver.WorkersRunning());
}

TEST_F(SkeletonTest, OpenAgainReplacesTheRunningSession)
{
    driver.cycleBlocks = true;
    ASSERT_EQ(Open(true, false), S_OK);
    driver.TakeReadings();
    ASSERT_TRUE(Eventually([&] { return driver.workerUse.load() == 1; }));
    // The batch table is cleared only after the worker has ended.
    ASSERT_EQ(driver.OpenPort(3, status, false), S_OK);
    EXPECT_TRUE(driver.WorkersRunning());
    EXPECT_GE(driver.batchTableClears.load(), 2);
}

TEST_F(SkeletonTest, ReopenKeepsTheWorkersAndThePortWorks)
{
    ASSERT_EQ(Open(true, false), S_OK);
    EXPECT_EQ(driver.ReopenPort(), 1);
    EXPECT_TRUE(driver.WorkersRunning());
    // Once for opening and once more for reopening.
    EXPECT_EQ(driver.identifications.load(), 2);
    uint8_t v = 0;
    EXPECT_EQ(driver.Ping(9, v), S_OK);
}

TEST_F(SkeletonTest, PollingIntervalOfZeroOrBelowUsesTheDefault)
{
    for (long interval : {0L, -5L}) {
        // Ends the worker of the previous round first, so that it can't add to the count after the
        // reset.
        driver.ClosePort();
        driver.cycles = 0;
        driver.SetGenericValue(1001, interval);
        ASSERT_EQ(Open(true, false), S_OK);
        driver.TakeReadings();
        // The default of this driver is 50 ms: some cycles, never a busy loop
        // and never a wait for ever.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int cycles = driver.cycles.load();
        // At 50 ms about ten cycles fit into the 500 ms; the limits leave room for a loaded
        // machine.
        EXPECT_GE(cycles, 2) << interval;
        EXPECT_LE(cycles, 20) << interval;
    }
}

TEST_F(SkeletonTest, CycleWithoutNewValuesKeepsTheTimeOfTheLastReading)
{
    ASSERT_EQ(Open(true, false), S_OK);
    driver.TakeReadings();
    ASSERT_TRUE(Eventually([&] { return driver.LastReadingTime() != 0.0; }));
    driver.cycleReadsNothing = true;
    const int cycles = driver.cycles.load();
    // A cycle that had already read the switch may still set the time. Two counts later it is
    // over, and the stamp taken next is final.
    ASSERT_TRUE(Eventually([&] { return driver.cycles.load() >= cycles + 2; }));
    const double stamp = driver.LastReadingTime();
    ASSERT_TRUE(Eventually([&] { return driver.cycles.load() >= cycles + 30; }));
    EXPECT_EQ(driver.LastReadingTime(), stamp);
}

TEST_F(SkeletonTest, LateReplyIsNeverTakenForTheNextFramesReply)
{
    ASSERT_EQ(Open(false, false), S_OK);
    // Replies come after the read's time-out (750 ms + 10 ms per byte).
    responder.lateMs = 950;
    uint8_t v = 0;
    EXPECT_TRUE(FAILED(driver.Ping(1, v)));
    responder.lateMs = 0;
    // The next frame's reply is its own, not the late one of argument 1.
    ASSERT_EQ(driver.Ping(2, v), S_OK);
    // The late reply has the right first byte and a valid checksum, so CheckReply would accept it.
    // Only the echoed argument tells the two apart.
    EXPECT_EQ(v, 2);
    ASSERT_EQ(driver.Ping(3, v), S_OK);
    EXPECT_EQ(v, 3);
}

}  // namespace
