// The data link of the first-generation protocol library against a
// pseudo-terminal whose other end the test plays byte by byte.
#include "drivers/first-generation/rilo_link.h"
#include "tests/emulators/pty_pair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace qrv::rilo;

namespace {

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Open());
        ::setenv("QRV_SERIAL_COM3", pty.SlavePath().c_str(), 1);
    }
    void TearDown() override
    {
        if (link)
            dataLink.Close(link);
        ::unsetenv("QRV_SERIAL_COM3");
    }

    // What the library wrote, waiting up to `ms` for `count` bytes.
    std::vector<uint8_t> Sent(size_t count, int ms = 1000)
    {
        std::vector<uint8_t> out;
        const auto t0 = std::chrono::steady_clock::now();
        while (out.size() < count) {
            pollfd fd{pty.Master(), POLLIN, 0};
            const int left = ms - int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - t0)
                                          .count());
            if (left <= 0 || ::poll(&fd, 1, left) <= 0)
                break;
            uint8_t b[64];
            const ssize_t n = ::read(pty.Master(), b, std::min(sizeof b, count - out.size()));
            if (n > 0)
                out.insert(out.end(), b, b + n);
        }
        return out;
    }
    void Reply(std::vector<uint8_t> bytes) { ASSERT_TRUE(pty.WriteMaster(bytes.data(), bytes.size())); }
    // Polls the link until its state is `state` or the time is up.
    bool PollUntil(int16_t state, int ms = 3000)
    {
        const auto t0 = std::chrono::steady_clock::now();
        while (dataLink.Poll(link) != state) {
            if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    qrv::emu::PtyPair pty;
    TickClock clock;
    EventLog log{clock};
    PortTable ports{clock};
    DataLink dataLink{clock, log, ports};
    RiloLink* link = nullptr;
};

// A packet as the logger sends it: reply byte, data, checksum.
std::vector<uint8_t> Packet(std::vector<uint8_t> bytes)
{
    uint8_t x = 0x5A;
    for (uint8_t b : bytes)
        x ^= b;
    bytes.push_back(x);
    return bytes;
}

}  // namespace

TEST_F(LinkTest, FramesAndPacketsFollowTheWireFormat)
{
    link = dataLink.Open(3, 25);
    ASSERT_NE(link, nullptr);
    // Read 172 bytes of the configuration memory from address 13: command 1,
    // sequence 1; checksum 0x5A ^ 0x85 ^ 0x0D ^ 0x00 ^ 0xAC.
    dataLink.SendCommand(link, 1, 13, 172);
    EXPECT_EQ(Sent(5), (std::vector<uint8_t>{0x85, 0x0D, 0x00, 0xAC, 0x7E}));
    // Data packet 0: bit 7, sequence 0 in bits 4-6, the command byte's low nibble.
    Reply({0x85, 1, 2, 3, 4, 5, 6, 7, 8, 0x5A ^ 0x85 ^ 1 ^ 2 ^ 3 ^ 4 ^ 5 ^ 6 ^ 7 ^ 8});
    ASSERT_TRUE(PollUntil(kLinkPacketReceived));
    EXPECT_EQ(std::vector<uint8_t>(dataLink.GetReply(link) + 1, dataLink.GetReply(link) + 9),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The next packet of the same answer carries sequence 1.
    dataLink.StartReceive(link);
    Reply(Packet({0x95, 9, 9, 9, 9, 9, 9, 9, 9}));
    ASSERT_TRUE(PollUntil(kLinkPacketReceived));
    EXPECT_EQ(link->dataReceived, 16);

    // Write clock register 1 (minutes) with 0x31: command 6, sequence 2;
    // answered by a status packet (bit 7 clear).
    dataLink.SendCommand(link, 6, 1, 0x31);
    EXPECT_EQ(Sent(5), (std::vector<uint8_t>{0x9A, 0x01, 0x00, 0x31, 0xF0}));
    Reply(Packet({0x0A, 0x01}));
    ASSERT_TRUE(PollUntil(kLinkPacketReceived));
    EXPECT_EQ(dataLink.GetReply(link)[1], 0x01);
    // The sequence wraps after 3.
    dataLink.SendCommand(link, 0, 32, 1);
    EXPECT_EQ(Sent(5)[0], 0x83);
    dataLink.SendCommand(link, 0, 32, 1);
    EXPECT_EQ(Sent(5)[0], 0x80);
}

TEST_F(LinkTest, BadRepliesAreRefusedAndTheFrameIsSentAgain)
{
    struct Case {
        const char* what;
        int command;
        std::vector<uint8_t> reply;
    };
    // The first command of an open link carries sequence 1.
    const Case cases[] = {
        {"low nibble differs, checksum right", 1, Packet({0x84, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"status packet to a read", 1, Packet({0x05, 0x01})},
        {"data packet to a write", 5, Packet({0x85, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"bad checksum", 1, {0x85, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
        {"wrong packet number", 1, Packet({0x95, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link = dataLink.Open(3, 25);
        ASSERT_NE(link, nullptr);
        dataLink.SendCommand(link, c.command, 0, 13);
        const std::vector<uint8_t> first = Sent(5);
        ASSERT_EQ(first.size(), 5u);
        Reply(c.reply);
        // The link waits for 5 quiet ticks, then sends the same frame again.
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<uint8_t> again;
        while (again.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
            dataLink.Poll(link);
            again = Sent(5, 5);
        }
        EXPECT_EQ(again, first);
        EXPECT_EQ(link->tryCount, 2);
        dataLink.Close(link);
        link = nullptr;
    }
}

TEST_F(LinkTest, ThirteenTransmissionsThenTheLinkIsReset)
{
    link = dataLink.Open(3, 1);
    ASSERT_NE(link, nullptr);
    dataLink.SendCommand(link, 2, 0, 7);
    ASSERT_TRUE(PollUntil(kLinkReset, 10000));
    EXPECT_EQ(Sent(13 * 5, 200).size(), 13u * 5);
    // No fourteenth frame follows.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(dataLink.Poll(link), kLinkReset);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(Sent(1, 100).empty());
}

TEST_F(LinkTest, BytesWaitingBeforeASendAreReadAwayAtTheCostOfATry)
{
    link = dataLink.Open(3, 25);
    ASSERT_NE(link, nullptr);
    Reply({0x11, 0x22, 0x33});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dataLink.SendCommand(link, 1, 0, 13);
    EXPECT_EQ(link->linkState, kLinkSend);
    EXPECT_TRUE(Sent(5, 50).empty());
    EXPECT_EQ(dataLink.Poll(link), kLinkReceive);
    EXPECT_EQ(Sent(5).size(), 5u);
    EXPECT_EQ(link->tryCount, 2);
}

TEST_F(LinkTest, OnlyOneLinkAndOnlyPortsOneToEight)
{
    link = dataLink.Open(3, 25);
    ASSERT_NE(link, nullptr);
    ::setenv("QRV_SERIAL_COM4", pty.SlavePath().c_str(), 1);
    EXPECT_EQ(dataLink.Open(4, 25), nullptr);
    ::unsetenv("QRV_SERIAL_COM4");
    dataLink.Close(link);
    link = nullptr;
    EXPECT_EQ(dataLink.Open(0, 25), nullptr);
    EXPECT_EQ(dataLink.Open(9, 25), nullptr);
    link = dataLink.Open(3, 25);
    EXPECT_NE(link, nullptr);
}

TEST(PortSettings, RequestsAreClampedToWhatTheLineTakes)
{
    EXPECT_EQ(PortTable::ClampBaudRate(50), 110u);
    EXPECT_EQ(PortTable::ClampBaudRate(9600), 9600u);
    EXPECT_EQ(PortTable::ClampBaudRate(56800), 56800u);
    EXPECT_EQ(PortTable::ClampBaudRate(57600), 56800u);
    EXPECT_EQ(PortTable::ClampBaudRate(115200), 115200u);
    EXPECT_EQ(PortTable::ClampBaudRate(230400), 56800u);
    EXPECT_EQ(PortTable::ClampDataBits(4), 5);
    EXPECT_EQ(PortTable::ClampDataBits(9), 8);
    EXPECT_EQ(PortTable::ClampStopBits(3), 1);
    EXPECT_EQ(PortTable::ParityFromLetter('e'), qrv::serial::Parity::Even);
    EXPECT_EQ(PortTable::ParityFromLetter('O'), qrv::serial::Parity::Odd);
    EXPECT_EQ(PortTable::ParityFromLetter('x'), qrv::serial::Parity::None);
}
