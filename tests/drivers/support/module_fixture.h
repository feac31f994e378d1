// What the driver tests share: waiting for a condition, and a driver module
// created through the class files of the program folder, opened on an
// emulated logger reached as port `Port`.
#pragma once

#include "platform/com/classregistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qrv::drivertest {

// Polls until `done` holds; false when the limit passed first.
inline bool Eventually(const std::function<bool()>& done, int limitMs = 20000)
{
    const auto t0 = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(limitMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Makes port `port` name the emulator's terminal for the test's lifetime.
class PortName {
public:
    explicit PortName(int port) : m_variable("QRV_SERIAL_COM" + std::to_string(port)) {}
    ~PortName() { ::unsetenv(m_variable.c_str()); }
    void Set(const std::string& path) { ::setenv(m_variable.c_str(), path.c_str(), 1); }

private:
    std::string m_variable;
};

template <class Interface, class Emulator, int Port>
class ModuleFixture : public ::testing::Test {
protected:
    explicit ModuleFixture(const com::CLSID& clsid) : m_clsid(clsid) {}

    void SetUp() override
    {
        com::useClassFolder(QRV_BIN_DIR);
        ASSERT_EQ(com::createInstance(m_clsid, driver), S_OK);
    }
    void TearDown() override
    {
        if (driver)
            driver->Close();
        driver.reset();
        if (emu)
            emu->Stop();
        com::useClassFolder({});
    }
    // Starts the emulator on `model` and opens the driver on it with the
    // worker threads as asked.
    template <class Model>
    void Start(Model model, bool offload = false, bool realTime = false)
    {
        emu = std::make_unique<Emulator>(std::move(model));
        ASSERT_TRUE(emu->Start());
        port.Set(emu->Path());
        driver->SetGenericValue(1000, realTime ? 1 : 0);
        driver->SetGenericValue(1002, offload ? 1 : 0);
        int32_t status = -1;
        ASSERT_EQ(driver->Open(Port, &status), S_OK);
        EXPECT_EQ(status, 1);
    }

    com::ComPtr<Interface> driver;
    std::unique_ptr<Emulator> emu;
    PortName port{Port};

private:
    com::CLSID m_clsid;
};

}  // namespace qrv::drivertest
