#include "platform/serial/port_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace qrv::serial;
namespace fs = std::filesystem;

namespace {

class PortNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("qrv-ports-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "dev");
        fs::create_directories(root / "sys");
        for (const char* n : {"ttyUSB10", "ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS0", "ttyS1", "ttyUSBx", "tty0"})
            std::ofstream(root / "dev" / n) << "";
        fs::create_directories(root / "sys" / "ttyS1" / "device");
        fs::create_directories(root / "sys" / "ttyS0");
    }
    void TearDown() override
    {
        fs::remove_all(root);
        SetPortSettingReader({});
        ::unsetenv("QRV_SERIAL_COM7");
    }
    fs::path root;
};

TEST_F(PortNamesTest, DevicesAreListedByFamilyInNumericOrder)
{
    const auto list = ListSerialDevices((root / "dev").string(), (root / "sys").string());
    const std::string d = (root / "dev").string() + "/";
    const std::vector<std::string> want = {d + "ttyUSB0", d + "ttyUSB1", d + "ttyUSB10", d + "ttyACM0", d + "ttyS1"};
    EXPECT_EQ(list, want);
}

TEST_F(PortNamesTest, EnvironmentOverridesTheSettingWhichOverridesTheList)
{
    SetPortSettingReader([](const std::string& section, const std::string& name, const std::string& def) {
        EXPECT_EQ(section, "SerialPorts");
        return name == "COM7" ? std::string("/dev/from-setting") : def;
    });
    EXPECT_EQ(DevicePathForPort(7), "/dev/from-setting");
    ::setenv("QRV_SERIAL_COM7", "/dev/pts/42", 1);
    EXPECT_EQ(DevicePathForPort(7), "/dev/pts/42");
    EXPECT_EQ(DevicePathForPort(0), "");
    EXPECT_EQ(DevicePathForPort(-3), "");
}

TEST(PortNumber, ParsesComNames)
{
    EXPECT_EQ(PortNumberFromName("COM5"), 5);
    EXPECT_EQ(PortNumberFromName("com12"), 12);
    EXPECT_EQ(PortNumberFromName("COM"), 0);
    EXPECT_EQ(PortNumberFromName("COMX"), 0);
    EXPECT_EQ(PortNumberFromName("/dev/ttyS0"), 0);
}

}  // namespace
