#include "platform/serial/serial_port.h"
#include "tests/emulators/pty_pair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

using namespace qrv::serial;
using qrv::emu::PtyPair;
using Clock = std::chrono::steady_clock;

namespace {

long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Open());
        ASSERT_EQ(port.Open(pty.SlavePath()), 0u);
    }

    // Sends bytes from the far end and waits until the port has them all.
    void Send(const std::vector<uint8_t>& bytes)
    {
        const long before = port.BytesWaiting();
        ASSERT_TRUE(pty.WriteMaster(bytes.data(), bytes.size()));
        const auto t0 = Clock::now();
        while (port.BytesWaiting() < before + long(bytes.size()))
            ASSERT_LT(MsSince(t0), 10000) << "bytes never arrived";
    }

    std::vector<uint8_t> ReadMaster(size_t n)
    {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            uint8_t buf[64];
            const ssize_t got = ::read(pty.Master(), buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }

    PtyPair pty;
    SerialPort port;
};

TEST(SerialPortOpen, MissingDeviceGivesFileNotFound)
{
    SerialPort port;
    EXPECT_EQ(port.Open("/dev/does-not-exist-qrv"), kErrorFileNotFound);
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortOpen, NonTerminalIsRefused)
{
    SerialPort port;
    EXPECT_NE(port.Open("/dev/null"), 0u);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, SecondOpenIsDeniedEvenForRootAndFreedByClose)
{
    SerialPort second;
    EXPECT_EQ(second.Open(pty.SlavePath()), kErrorAccessDenied);
    port.Close();
    EXPECT_EQ(second.Open(pty.SlavePath()), 0u);
}

TEST_F(SerialPortTest, LineSettingsApplyAndCloseRestoresTheOldOnes)
{
    port.Close();
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &before), 0);
    ASSERT_EQ(port.Open(pty.SlavePath()), 0u);
    // A pseudo-terminal keeps 8 data bits and no parity whatever is asked.
    LineSettings s{115200, 8, Parity::None, 2};
    ASSERT_TRUE(port.SetLineSettings(s));
    LineSettings back;
    ASSERT_TRUE(port.GetLineSettings(back));
    EXPECT_EQ(back, s);
    EXPECT_FALSE(port.SetLineSettings({12345, 8, Parity::None, 1}));
    EXPECT_EQ(port.LastError(), kErrorInvalidParameter);
    port.Close();
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(SerialPortTest, TotalTimeoutEndsASilentRead)
{
    ASSERT_TRUE(port.SetTimeouts({250, 10, 300, 0, 0}));
    uint8_t buf[5];
    size_t got = 99;
    const auto t0 = Clock::now();
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    const auto ms = MsSince(t0);
    EXPECT_EQ(got, 0u);
    EXPECT_GE(ms, 350);  // 10 ms × 5 bytes + 300 ms
    EXPECT_LT(ms, 10000);
}

TEST_F(SerialPortTest, IntervalTimeoutEndsAReadAfterTheLastByte)
{
    ASSERT_TRUE(port.SetTimeouts({100, 0, 0, 0, 0}));
    Send({1, 2, 3});
    uint8_t buf[10];
    size_t got = 0;
    const auto t0 = Clock::now();
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 3u);
    EXPECT_GE(MsSince(t0), 100);
    EXPECT_EQ(buf[2], 3);
}

TEST_F(SerialPortTest, FullLengthEndsTheReadWithoutWaiting)
{
    ASSERT_TRUE(port.SetTimeouts({5000, 0, 20000, 0, 0}));
    Send({9, 8, 7, 6});
    uint8_t buf[4];
    size_t got = 0;
    const auto t0 = Clock::now();
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 4u);
    EXPECT_LT(MsSince(t0), 5000);
}

TEST_F(SerialPortTest, ImmediateModeReturnsWhatIsWaiting)
{
    ASSERT_TRUE(port.SetTimeouts({kMaxTimeout, 0, 0, 0, 0}));
    uint8_t buf[8];
    size_t got = 99;
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 0u);
    Send({5, 6});
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 2u);
}

TEST_F(SerialPortTest, ReadWaitsForBytesThatArriveLater)
{
    ASSERT_TRUE(port.SetTimeouts({0, 0, 30000, 0, 0}));
    std::thread writer([&] {
        // The writer starts whenever the scheduler lets it; the read waits.
        const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
        for (uint8_t b : data)
            pty.WriteMaster(&b, 1);
    });
    uint8_t buf[6];
    size_t got = 0;
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    writer.join();
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(buf[5], 6);
}

TEST_F(SerialPortTest, CancelEndsAWaitWithNoTimeouts)
{
    ASSERT_TRUE(port.SetTimeouts({}));
    const int efd = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(efd, 0);
    std::thread canceller([&] {
        const uint64_t one = 1;
        (void)::write(efd, &one, sizeof one);
    });
    uint8_t buf[4];
    size_t got = 99;
    EXPECT_TRUE(port.Read(buf, sizeof buf, got, efd));
    EXPECT_EQ(got, 0u);
    canceller.join();
    ::close(efd);
}

TEST_F(SerialPortTest, WriteReachesTheFarEnd)
{
    ASSERT_TRUE(port.SetTimeouts({0, 0, 0, 10, 250}));
    const uint8_t frame[] = {0x52, 0x02, 0x59, 0x51};
    size_t written = 0;
    ASSERT_TRUE(port.Write(frame, sizeof frame, written));
    EXPECT_EQ(written, sizeof frame);
    EXPECT_EQ(ReadMaster(4), std::vector<uint8_t>(frame, frame + 4));
}

TEST_F(SerialPortTest, WriteTimeoutEndsAWriteNobodyTakes)
{
    // Nobody reads the far end, so the queue fills and the write stops at
    // its time-out with a short count.
    ASSERT_TRUE(port.SetTimeouts({0, 0, 0, 0, 300}));
    std::vector<uint8_t> big(4 << 20, 0x55);
    size_t written = 0;
    const auto t0 = Clock::now();
    ASSERT_TRUE(port.Write(big.data(), big.size(), written));
    EXPECT_LT(written, big.size());
    EXPECT_GT(written, 0u);
    EXPECT_GE(MsSince(t0), 300);
    EXPECT_LT(MsSince(t0), 10000);
}

TEST(SerialPortHangUp, ReadFailsWhenTheFarEndIsGone)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.SlavePath()), 0u);
    ASSERT_TRUE(port.SetTimeouts({0, 0, 5000, 0, 0}));
    pty.Close();  // the adapter is unplugged
    uint8_t buf[4];
    size_t got = 0;
    const auto t0 = Clock::now();
    EXPECT_FALSE(port.Read(buf, sizeof buf, got));
    EXPECT_LT(MsSince(t0), 4000);
}

TEST_F(SerialPortTest, PurgeDiscardsReceivedBytes)
{
    Send({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(port.BytesWaiting(), 7);
    ASSERT_TRUE(port.Purge(true, true));
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_EQ(port.BytesToSend(), 0);
}

TEST_F(SerialPortTest, ModemLinesAndErrorCountsOnAPseudoTerminal)
{
    EXPECT_TRUE(port.SetDtr(true));
    EXPECT_TRUE(port.SetRts(false));
    const LineErrors e = port.ClearErrors();
    EXPECT_EQ(e.framing + e.overrun + e.parity + e.breaks, 0u);
}

TEST(SerialPortClosed, OperationsFailWithInvalidHandle)
{
    SerialPort port;
    uint8_t b = 0;
    size_t n = 0;
    EXPECT_FALSE(port.Read(&b, 1, n));
    EXPECT_EQ(port.LastError(), kErrorInvalidHandle);
    EXPECT_FALSE(port.Write(&b, 1, n));
    EXPECT_FALSE(port.Purge(true, true));
    EXPECT_EQ(port.BytesWaiting(), -1);
}

}  // namespace
