// A full download through the logger facade from the second-generation
// emulator at 115200 baud, the emulator pacing the line to that rate: the
// facade opens the driver with the download option, waits until the batch
// is read and fetches it chunk by chunk as reading words. Counter x_wire is
// the time taken over the time the frames and replies need on the line (10
// bits a byte), from the open on; 1.0 is the line's own limit. Counters
// open_s and open_wire_s give the open's own time and line time.
#include "bench/floor.h"
#include "drivers/facade/logger.h"
#include "drivers/second-generation/pyrox2_app.h"
#include "platform/com/classregistry.h"
#include "platform/com/taskmem.h"
#include "tests/emulators/pyrox2_emulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

namespace emu = qrv::emu;
namespace facade = qrv::facade;

constexpr uint32_t kBaud = 115200;
constexpr int32_t kPort = 13;
constexpr double kPacedAtLeast = 0.95;

void FacadeSecondGenerationFullSlot(benchmark::State& state)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::BatchSpec batch;
    batch.batchId = 7;
    const long samples = qrv::pyrox2::kLogSlotSamples / 6 * 6;
    for (long i = 0; i < samples; ++i)
        batch.samples.push_back(int16_t(i % 4000 - 1000));
    emu::AddBatch(model, batch);
    emu::Pyrox2Emulator emulator(model);
    emulator.SetBaudRate(kBaud);
    if (!emulator.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ::setenv("QRV_SERIAL_COM13", emulator.Path().c_str(), 1);
    qrv::com::useClassFolder(QRV_BIN_DIR);

    double ratio = 0;
    for (auto _ : state) {
        qrv::com::ComPtr<facade::IZLM_General3> logger;
        if (qrv::com::createInstance(facade::kProgIdZLM_General, logger) != qrv::S_OK) {
            state.SkipWithError("the facade module is missing");
            break;
        }
        const uint64_t open0 = emulator.BytesIn() + emulator.BytesOut();
        const auto opening = std::chrono::steady_clock::now();
        int32_t status = 0;
        if (logger->OpenEx(facade::ZLM_LoggerOpenAttributes(facade::LOGGER_STYLE_PYROX | facade::LOGGER_ENABLE_DOWNLOAD),
                           kPort, &status) != qrv::S_OK) {
            state.SkipWithError("the facade did not open the emulated logger");
            break;
        }
        // The logger's wake-up waits of the open are the protocol's, not
        // the line's: the open is reported on its own, the download is
        // timed from the moment the facade has the driver open.
        const uint64_t in0 = emulator.BytesIn(), out0 = emulator.BytesOut();
        const auto t0 = std::chrono::steady_clock::now();
        const double openSeconds = std::chrono::duration<double>(t0 - opening).count();
        const double openWire = double(in0 + out0 - open0) * 10.0 / kBaud;
        int16_t progress = 0;
        while (logger->IsOffloadBatchReady(7, &progress) == qrv::S_OK && progress != facade::LOGGER_FINISHED_OFFLOADING)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        size_t words = 0;
        int16_t more = 1;
        for (bool first = true; more == 1; first = false) {
            uint32_t n = 0;
            int32_t* a = nullptr;
            const qrv::HRESULT hr =
                first ? logger->GetFirstValueChunck(7, &n, &a, &more) : logger->GetNextValueChunck(7, &n, &a, &more);
            qrv::com::taskFree(a);
            if (hr != qrv::S_OK)
                break;
            words += n;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        logger->Close();
        state.SetIterationTime(seconds);
        if (words != size_t(samples)) {
            state.SkipWithError("the download is incomplete");
            break;
        }
        const double wire = double(emulator.BytesIn() - in0 + emulator.BytesOut() - out0) * 10.0 / kBaud;
        ratio = seconds / wire;
        state.counters["open_s"] = openSeconds;
        state.counters["open_wire_s"] = openWire;
    }
    emulator.Stop();
    ::unsetenv("QRV_SERIAL_COM13");
    qrv::com::useClassFolder({});
    state.counters["x_wire"] = ratio;
    // One download per run, the first of its emulator and driver: the
    // first run as the user meets it is the run itself.
    state.counters["x_first"] = ratio;
    if (ratio > 0 && ratio < kPacedAtLeast)
        state.SkipWithError("emulator pacing is off: faster than the line allows");
}

}  // namespace

BENCHMARK(FacadeSecondGenerationFullSlot)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
