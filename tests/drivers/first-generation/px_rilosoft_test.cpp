// The PX_RiloSoft component over the logger emulator, created through the
// class registry, and the logger facade choosing it.
#include "drivers/facade/driverinterfaces.h"
#include "drivers/facade/logger.h"
#include "platform/com/classregistry.h"
#include "tests/drivers/first-generation/rilo_fixture.h"
#include "tests/emulators/pty_pair.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace qrv;
using namespace rilo_test;
using qrv::com::BStr;
using qrv::com::ComPtr;

namespace {

class WrapperTest : public RiloStateFolder {
protected:
    void SetUp() override
    {
        RiloStateFolder::SetUp();
        // A class folder with the facade and the wrapper only.
        char pattern[] = "/tmp/qrv-rilosoft-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char* module : {"Logger", "PX_RiloSoft"}) {
            fs::create_symlink(fs::path(QRV_BIN_DIR) / (std::string(module) + ".so"),
                               dir / (std::string(module) + ".so"));
            fs::copy_file(fs::path(QRV_BIN_DIR) / (std::string(module) + ".classes"),
                          dir / (std::string(module) + ".classes"));
        }
        com::useClassFolder(dir);
    }
    void TearDown() override
    {
        com::useClassFolder({});
        if (emu)
            emu->Stop();
        ::unsetenv("QRV_SERIAL_COM5");
        std::error_code ec;
        fs::remove_all(dir, ec);
        RiloStateFolder::TearDown();
    }
    void StartEmulator()
    {
        qrv::emu::RiloModel model = qrv::emu::MakeRiloLogger();
        qrv::emu::SeriesSpec series;
        series.number = 3;
        series.description = "Polyester white 180";
        series.sensorBits = 0x03;
        series.values = {1000, 1100, 1200, 1300};
        qrv::emu::AddSeries(model, series);
        emu = std::make_unique<qrv::emu::RiloEmulator>(model);
        ASSERT_TRUE(emu->Start());
        ::setenv("QRV_SERIAL_COM5", emu->Path().c_str(), 1);
    }

    fs::path dir;
    std::unique_ptr<qrv::emu::RiloEmulator> emu;
};

// The text of a fixed-length buffer: up to its first zero character.
std::string TextOf(const BStr& b)
{
    return b.substr(0, b.find('\0'));
}

}  // namespace

TEST_F(WrapperTest, MethodsCallTheLibraryAndHandBackFixedLengthTexts)
{
    StartEmulator();
    ComPtr<drivers::_PX_RiloSoft> rilo;
    std::string why;
    ASSERT_EQ(com::createInstance(drivers::kProgIdPX_RiloSoft, rilo, &why), S_OK) << why;
    int16_t r = -1;
    ASSERT_EQ(rilo->PX_OpenRiloComm(5, 0, &r), S_OK);
    EXPECT_EQ(r, 1);
    ASSERT_TRUE(Eventually([&] { return rilo->PX_GetMeetreeksStatus(&r) == S_OK && r == 1000; }));

    BStr datum, tijd, descr;
    int32_t l[3 + 4 + 24];
    int16_t s[2 + 1 + 4 + 6];
    int32_t* c = l + 7;
    ASSERT_EQ(rilo->PX_GetFirstMeetreeks(&datum, &tijd, &l[0], &l[1], &l[2], &s[0], &s[1], &descr, &s[2], &s[3], &s[4],
                                         &s[5], &s[6], &l[3], &l[4], &l[5], &l[6], c, c + 1, c + 2, c + 3, c + 4,
                                         c + 5, c + 6, c + 7, c + 8, c + 9, c + 10, c + 11, c + 12, c + 13, c + 14,
                                         c + 15, c + 16, c + 17, c + 18, c + 19, c + 20, c + 21, c + 22, c + 23,
                                         &s[7], &s[8], &s[9], &s[10], &s[11], &s[12], &r),
              S_OK);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(datum.size(), 80u);
    EXPECT_EQ(TextOf(datum), "15-03-2024");
    EXPECT_EQ(tijd.size(), 80u);
    EXPECT_EQ(TextOf(tijd), "08:30:00");
    EXPECT_EQ(descr.size(), 1024u);
    EXPECT_EQ(TextOf(descr), "Polyester white 180     ");
    EXPECT_EQ(l[0], 3);
    EXPECT_EQ(l[2], 2);

    BStr user, paint;
    int16_t t[7];
    int32_t u[6];
    ASSERT_EQ(rilo->PX_ReadUsrSettings(&datum, &tijd, &t[0], &t[1], &u[0], &u[1], &t[2], &t[3], &t[4], &t[5], &t[6],
                                       &u[2], &u[3], &u[4], &u[5], &user, &paint, &r),
              S_OK);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(user.size(), 80u);
    EXPECT_EQ(TextOf(user), "Line 2 oven, weekly check" + std::string(72 - 25, ' '));
    EXPECT_EQ(paint.size(), 80u);
    EXPECT_EQ(u[0], 1234);

    // Live readings: the start and stop report 1 whatever the library says.
    ASSERT_EQ(rilo->PX_StartRealTimeData(0, &r), S_OK);
    EXPECT_EQ(r, 1);
    int16_t v[12];
    ASSERT_TRUE(Eventually([&] {
        return rilo->PX_GetRealTimeData(v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8, v + 9, v + 10,
                                        v + 11, &r) == S_OK &&
            r == 1;
    }));
    EXPECT_EQ(v[6], 640);
    ASSERT_EQ(rilo->PX_StopRealTimeData(&r), S_OK);
    EXPECT_EQ(r, 1);

    BStr version;
    ASSERT_EQ(rilo->PX_RiloInfoVersion(&version), S_OK);
    EXPECT_EQ(version, "3.0.0.13");
    EXPECT_EQ(rilo->PX_CloseRiloComm(), S_OK);
}

TEST_F(WrapperTest, TheFacadeChoosesTheWrapperOnlyOnceALoggerAnswered)
{
    StartEmulator();
    ComPtr<facade::IZLM_General3> logger;
    ASSERT_EQ(com::createInstance(facade::kProgIdZLM_General, logger), S_OK);
    int32_t status = -1;
    ASSERT_EQ(logger->OpenEx(facade::LOGGER_STYLE_PYROX, 5, &status), S_OK);
    EXPECT_EQ(status, 1);
    int32_t serial = 0;
    uint32_t error = 99;
    ASSERT_TRUE(Eventually([&] { return logger->GetSerialNumber(&serial, &error) == S_OK && serial == 1234; }));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(logger->Close(), S_OK);
    emu->Stop();
    emu.reset();

    // A port with nothing on the other end opens, but no logger answers.
    qrv::emu::PtyPair silent;
    ASSERT_TRUE(silent.Open());
    ::setenv("QRV_SERIAL_COM5", silent.SlavePath().c_str(), 1);
    status = -1;
    EXPECT_EQ(logger->OpenEx(facade::LOGGER_STYLE_PYROX, 5, &status), E_FAIL);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(logger->GetSerialNumber(&serial, &error), E_FAIL);
    EXPECT_EQ(logger->Close(), E_FAIL);
}
