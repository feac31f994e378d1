// The logger facade created through the class registry, with the fake
// drivers registered in a private class folder.
#pragma once

#include "drivers/facade/conversions.h"
#include "drivers/facade/driverinterfaces.h"
#include "drivers/facade/logger.h"
#include "platform/com/classregistry.h"
#include "tests/drivers/facade/fakedrivers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <dlfcn.h>

namespace fs = std::filesystem;
using namespace qrv;
using namespace qrv::facade;
using qrv::com::ComPtr;
using qrv::fakes::FakeDriverBench;
using Calls = std::vector<std::string>;

namespace qrv::facadetest {

constexpr HRESULT kNoAnswer = HRESULT(0x80070006u);
// Preset for output values, so a test can tell one that was never written from one set to 0 or to
// an error.
constexpr int32_t kUntouched = -77;

// Indexed by the driver kind. The order must agree with the kind constants of the fake drivers and
// with the styles table in openOn.
const char* const kClassIds[] = {
    "{CD6C937F-C753-4466-80F0-FCC89DD991FE}",  // fourth driver
    "{D4A17739-A14E-400E-A61D-A44C962ACC76}",  // second generation
    "{1095E578-6AE1-11D4-A0CB-000000000000}",  // first-generation wrapper
    "{6A8BAFDE-328F-4014-9F97-FE5612D4A56B}",  // dew point
};

// Sets up a folder with the real facade and the fake driver module. A test first registers the
// drivers it wants, then opens the facade and looks at the bench for the calls that arrived.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qrv-facade-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_symlink(fs::path(QRV_BIN_DIR) / "Logger.so", dir_ / "Logger.so");
        fs::copy_file(fs::path(QRV_BIN_DIR) / "Logger.classes", dir_ / "Logger.classes");
        fs::create_symlink(QRV_FAKE_DRIVERS, dir_ / "fakedrivers.so");
        // Loading the same file that the class file names gives the module the registry will use,
        // so test and drivers share one bench. The handle is never closed, which keeps the bench
        // pointer valid.
        void* h = dlopen((dir_ / "fakedrivers.so").c_str(), RTLD_NOW);
        ASSERT_NE(h, nullptr) << dlerror();
        auto get = reinterpret_cast<QrvFakeDriverBenchFunction>(dlsym(h, "qrvFakeDriverBench"));
        ASSERT_NE(get, nullptr);
        bench_ = get();
        // The bench lives in the module and keeps its state from one test to the next unless it is
        // reset.
        bench_->reset();
        com::useClassFolder(dir_);
    }

    void TearDown() override
    {
        // The facade must let go of its driver before the folder is removed.
        logger_.reset();
        com::useClassFolder({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Registers the fake drivers of the given kinds; extra lines go into
    // every section.
    void registerDrivers(std::set<int> kinds, const std::string& moduleFile = "fakedrivers.so",
                         const std::string& factory = "QrvCreateObject")
    {
        // Opening the stream empties the file, so each call replaces the earlier registrations. An
        // empty set leaves no driver registered.
        std::ofstream out(dir_ / "fakedrivers.classes");
        for (int k : kinds) {
            out << "[" << kClassIds[k] << "]\nModule=" << moduleFile << "\nFactory=" << factory << "\n";
            if (k == fakes::kRiloSoft)
                out << "ProgID=Pyrox.PX_RiloSoft\n";
        }
        // The text must be on disk before the registry reads the file again.
        out.close();
        com::currentRegistry().reload();
    }

    ComPtr<IZLM_General3> createFacade()
    {
        ComPtr<IZLM_General3> p;
        std::string why;
        EXPECT_EQ(com::createInstance(kProgIdZLM_General, p, &why), S_OK) << why;
        return p;
    }

    void open(int32_t style, HRESULT expected, int32_t port = 3)
    {
        logger_ = createFacade();
        ASSERT_TRUE(logger_);
        // Set again for each opening, so a status left by an earlier one cannot pass for a new
        // one.
        status_ = kUntouched;
        EXPECT_EQ(logger_->OpenEx(ZLM_LoggerOpenAttributes(style), port, &status_), expected);
    }

    // Opens a facade on the fake driver of the kind alone and forgets the
    // calls of the opening.
    void openOn(int kind)
    {
        registerDrivers({kind});
        // One style per kind, in index order. Kinds 1 and 2 share a style, so which of them opens
        // depends on which is registered.
        const int32_t styles[] = {LOGGER_STYLE_HYGRANT4, LOGGER_STYLE_PYROX, LOGGER_STYLE_PYROX, LOGGER_STYLE_HYGRANT};
        open(styles[kind], S_OK);
        bench().calls.clear();
    }

    FakeDriverBench& bench() { return *bench_; }
    fakes::FakeDriverSetup& driver(int kind) { return bench_->drivers[kind]; }

    fs::path dir_;
    FakeDriverBench* bench_ = nullptr;
    ComPtr<IZLM_General3> logger_;
    int32_t status_ = kUntouched;
};

}  // namespace qrv::facadetest
