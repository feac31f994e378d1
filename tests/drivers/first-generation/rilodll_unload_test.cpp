// Unloading rilodll while its ticker thread runs the protocol: the ticker is
// stopped and joined before the library's state goes, the logger is taken out
// of live mode and the port is released. Also built with AddressSanitizer.
#include "tests/drivers/first-generation/rilo_fixture.h"
#include "tests/drivers/first-generation/rilodll_exports.h"

#include <filesystem>

#ifndef RILODLL_FILE
#define RILODLL_FILE QRV_BIN_DIR "/rilodll.so"
#endif
#ifndef UNLOAD_SUITE
#define UNLOAD_SUITE RilodllUnload
#endif

using namespace rilo_test;

namespace {

size_t ThreadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

class UNLOAD_SUITE : public RiloStateFolder {
protected:
    void TearDown() override
    {
        if (emu)
            emu->Stop();
        ::unsetenv("QRV_SERIAL_COM5");
        RiloStateFolder::TearDown();
    }
    std::unique_ptr<qrv::emu::RiloEmulator> emu;
};

}  // namespace

TEST_F(UNLOAD_SUITE, UnloadingWhileTheTickerRunsStopsAndJoinsIt)
{
    emu = std::make_unique<qrv::emu::RiloEmulator>(qrv::emu::MakeRiloLogger());
    ASSERT_TRUE(emu->Start());
    ::setenv("QRV_SERIAL_COM5", emu->Path().c_str(), 1);
    const size_t threadsBefore = ThreadCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Rilodll dll;
        std::string why;
        ASSERT_TRUE(dll.Load(RILODLL_FILE, &why)) << why;
        // The port opens again each round: the previous unload released it.
        ASSERT_EQ(dll.OpenRiloComm(kPort, 0), 1);
        EXPECT_EQ(ThreadCount(), threadsBefore + 1);
        ASSERT_EQ(dll.StartGetRealTimeData(1), 0);
        int16_t v[12];
        ASSERT_TRUE(Eventually([&] {
            return dll.GetRealTimeData(v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8, v + 9, v + 10,
                                       v + 11) == 1;
        }));
        emu->ClearLog();
        ASSERT_EQ(dll.Unload(), 0);
        EXPECT_EQ(ThreadCount(), threadsBefore);
        // Unloading closed the protocol, which left live mode first.
        const auto writes = emu->Writes();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), (qrv::emu::RiloWrite{4, 33, 0x00}));
    }
}
