// The port list: settings entries first, new devices numbered into the
// settings, names completed, busy ports left out on request.
#include "logger/comports.h"
#include "tests/emulators/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>

using namespace qrv::logger;

namespace {

// The settings held in a map. The functions that Access returns capture `this`, so the object must
// outlive them.
struct FakeSettings {
    std::map<int, std::string> entries;
    PortSettings Access()
    {
        // count() is asked first because entries[n] would insert an empty entry for a number
        // merely read, and the size check after the second listing would fail.
        return {[this](int n) { return entries.count(n) ? entries[n] : std::string(); },
                [this](int n, const std::string& path) {
                    entries[n] = path;
                    return true;
                }};
    }
};

// Numbers 1 and 3 are taken, so the first unknown device gets 2 and the next one 4. /dev/ttyS0 is
// already entry 1 and only gains its description.
TEST(ComPortsTest, DevicesWithoutANumberGetTheNextFreeEntry)
{
    FakeSettings settings;
    settings.entries = {{1, "/dev/ttyS0"}, {3, "/dev/pts/7"}};
    const std::vector<SerialDevice> devices = {
        {"/dev/ttyUSB0", "USB serial", true}, {"/dev/ttyS0", "Built-in", false}, {"/dev/ttyACM0", "", false}};
    std::vector<CComPortInfo> ports;
    ASSERT_EQ(BuildComPortList(ports, devices, settings.Access(), false), 4);

    // Settings entries come first by number, then new devices in the order found. The index is the
    // port number less one: COM3 has index 2. Without a description the path serves as the name.
    struct Row {
        const char* path;
        const char* port;
        const char* friendly;
        int index;
        int usb;
    } expected[] = {
        {"/dev/ttyS0", "COM1", "Built-in (COM1)", 0, 0},
        {"/dev/pts/7", "COM3", "/dev/pts/7 (COM3)", 2, 0},
        {"/dev/ttyUSB0", "COM2", "USB serial (COM2)", 1, 1},
        {"/dev/ttyACM0", "COM4", "/dev/ttyACM0 (COM4)", 3, 0},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ports[i].m_strDevicePath, expected[i].path);
        EXPECT_EQ(ports[i].m_strPortName, expected[i].port);
        EXPECT_EQ(ports[i].m_strFriendlyName, expected[i].friendly);
        EXPECT_EQ(ports[i].m_nIndex, expected[i].index);
        EXPECT_EQ(ports[i].m_bUsb, expected[i].usb);
    }
    EXPECT_EQ(settings.entries[2], "/dev/ttyUSB0");
    EXPECT_EQ(settings.entries[4], "/dev/ttyACM0");

    // A second listing keeps the numbers.
    ASSERT_EQ(BuildComPortList(ports, devices, settings.Access(), false), 4);
    EXPECT_EQ(settings.entries.size(), 4u);
    // The USB device is now entry 2 of the settings, so it moves from the third row to the second
    // while keeping COM2.
    EXPECT_EQ(ports[1].m_strDevicePath, "/dev/ttyUSB0");
    EXPECT_EQ(ports[1].m_strPortName, "COM2");
}

TEST(ComPortsTest, NamesCompletedFromTheFriendlyName)
{
    // "(COM5)" yields the port, index 4 and a description without the brackets. "(LPT1)" is cut
    // off too but gives no port, hence -1. With no friendly name, the port name becomes the
    // description.
    struct Case {
        CComPortInfo in;
        const char* port;
        const char* description;
        int index;
    } cases[] = {
        {{"p", "", "Modem line (COM5)", 0, "", 0}, "COM5", "Modem line", 4},
        {{"p", "", "Modem line", 0, "", 0}, "", "Modem line", -1},
        {{"p", "COM2", "", 0, "", 0}, "COM2", "COM2", 1},
        {{"p", "", "Adapter (LPT1)", 0, "", 0}, "", "Adapter", -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.in.m_strFriendlyName);
        CompleteComPortInfo(c.in);
        EXPECT_EQ(c.in.m_strPortName, c.port);
        EXPECT_EQ(c.in.m_strDescription, c.description);
        EXPECT_EQ(c.in.m_nIndex, c.index);
    }
}

TEST(ComPortsTest, TestOpenLeavesOutPortsHeldOrMissing)
{
    qrv::emu::PtyPair held;
    qrv::emu::PtyPair free;
    ASSERT_TRUE(held.Open());
    ASSERT_TRUE(free.Open());
    const int fd = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file, so this lock also conflicts with a second open of the same
    // device within this process. It lasts until fd is closed.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    FakeSettings settings;
    settings.entries = {{1, held.SlavePath()}, {2, free.SlavePath()}, {3, "/dev/qrv-no-such-port"}};
    std::vector<CComPortInfo> ports;
    // Without the test open, the held port and even the missing path are listed.
    EXPECT_EQ(BuildComPortList(ports, {}, settings.Access(), false), 3);
    ASSERT_EQ(BuildComPortList(ports, {}, settings.Access(), true), 1);
    EXPECT_EQ(ports[0].m_strDevicePath, free.SlavePath());
    // The remaining port keeps index 1 from its entry 2; leaving out others does not renumber it.
    EXPECT_EQ(ports[0].m_nIndex, 1);
    ::close(fd);
}

}  // namespace
