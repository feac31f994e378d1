// The facade's driver selection with the suite's own driver modules, found
// through the class files of the program folder, over the emulators.
#include "drivers/facade/logger.h"
#include "platform/com/classregistry.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace qrv;
using namespace qrv::facade;
using qrv::com::ComPtr;

namespace {

constexpr int32_t kPort = 11;

class FacadeDriversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        com::useClassFolder(QRV_BIN_DIR);
        ASSERT_EQ(com::createInstance(kProgIdZLM_General, logger), S_OK);
    }
    void TearDown() override
    {
        logger.reset();
        ::unsetenv("QRV_SERIAL_COM11");
        com::useClassFolder({});
    }
    void UsePort(const std::string& path) { ::setenv("QRV_SERIAL_COM11", path.c_str(), 1); }

    ComPtr<IZLM_General3> logger;
};

TEST_F(FacadeDriversTest, BothDriverModulesAreRegisteredBesideTheFacade)
{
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
    int32_t status = -1;
    ASSERT_EQ(logger->OpenEx(ZLM_LoggerOpenAttributes(LOGGER_STYLE_PYROX | LOGGER_ENABLE_DOWNLOAD), kPort, &status),
              S_OK);
    EXPECT_EQ(status, 1);
    EXPECT_GE(logger2.CountFrames('Z'), 1u);
    // The download option reached the driver: its offload thread reads the log.
    EXPECT_TRUE(logger2.WaitForFrames('\\', 10, std::chrono::seconds(20)));
    EXPECT_EQ(logger->Close(), S_OK);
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
    EXPECT_TRUE(FAILED(hr));
}

}  // namespace
