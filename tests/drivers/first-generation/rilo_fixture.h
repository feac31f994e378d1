// An emulated first-generation logger on a pseudo-terminal, reached as port 5,
// and a private state folder for the library's files.
#pragma once

#include "drivers/first-generation/rilo_api.h"
#include "tests/emulators/first-generation/rilo_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace rilo_test {

constexpr int kPort = 5;
using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Waits, polling every millisecond, until done() holds.
template <typename F>
bool Eventually(F done, int limitMs = 20000)
{
    const auto t0 = Clock::now();
    while (!done()) {
        if (MsSince(t0) > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RiloStateFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qrv-rilo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        stateHome = pattern;
        ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_STATE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(stateHome, ec);
    }
    std::filesystem::path stateHome;
};

class RiloFixture : public RiloStateFolder {
protected:
    void StartEmulator(const qrv::emu::RiloModel& model, const qrv::emu::LineFaults& faults = {})
    {
        emu = std::make_unique<qrv::emu::RiloEmulator>(model);
        emu->SetLineFaults(faults);
        ASSERT_TRUE(emu->Start());
        ::setenv("QRV_SERIAL_COM5", emu->Path().c_str(), 1);
    }
    void TearDown() override
    {
        api.reset();
        if (emu)
            emu->Stop();
        ::unsetenv("QRV_SERIAL_COM5");
        RiloStateFolder::TearDown();
    }
    // Runs the dispatcher (as the library's ticker does) until done() holds.
    template <typename F>
    bool Pump(F done, int limitMs = 20000)
    {
        return Eventually(
            [&] {
                api->DoComm();
                return done();
            },
            limitMs);
    }
    // Opens the library on the emulator and reads the logger completely.
    void OpenAndReadAll(uint32_t responseTimeout = 25)
    {
        ASSERT_EQ(api->Open(kPort, 0, responseTimeout), 1);
        ASSERT_TRUE(Pump([&] { return api->HeaderStatus() == 1000 && !(api->Protocol().ActiveBits() & qrv::rilo::kActData); }));
    }

    std::unique_ptr<qrv::emu::RiloEmulator> emu;
    std::unique_ptr<qrv::rilo::RiloApi> api = std::make_unique<qrv::rilo::RiloApi>();
};

}  // namespace rilo_test
