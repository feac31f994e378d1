// An emulated logger on a pseudo-terminal, reached by the driver as port 7.
#pragma once

#include "drivers/second-generation/pyrox2_app.h"
#include "tests/emulators/pyrox2_emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace pyrox2_test {

constexpr long kPort = 7;
using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class Pyrox2Fixture : public ::testing::Test {
protected:
    void StartEmulator(const qrv::emu::Pyrox2Model& model)
    {
        emu = std::make_unique<qrv::emu::Pyrox2Emulator>(model);
        ASSERT_TRUE(emu->Start());
        ::setenv("QRV_SERIAL_COM7", emu->Path().c_str(), 1);
    }

    // Opens the driver with the worker threads as asked.
    qrv::HRESULT Open(bool realTime = false, bool offload = false)
    {
        app.SetGenericValue(1000, realTime ? 1 : 0);
        app.SetGenericValue(1002, offload ? 1 : 0);
        return app.OpenPort(kPort, status, false);
    }

    void TearDown() override
    {
        app.ClosePort();
        if (emu)
            emu->Stop();
        ::unsetenv("QRV_SERIAL_COM7");
    }

    // Waits (polling, with a generous limit) until `done` holds.
    template <typename F>
    static bool Eventually(F done, int limitMs = 20000)
    {
        const auto t0 = Clock::now();
        while (!done()) {
            if (MsSince(t0) > limitMs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::unique_ptr<qrv::emu::Pyrox2Emulator> emu;
    qrv::pyrox2::CPyrox2App app;
    long status = -1;
};

}  // namespace pyrox2_test
