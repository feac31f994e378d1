// Download of one full log slot from each logger emulator at 115200 baud,
// the emulators pacing the line to that rate. Counter x_wire is the time
// taken over the time the frames and replies need on the line (10 bits a
// byte); 1.0 is the line's own limit. A run whose x_wire falls clearly below
// 1 means the emulator did not pace, and is reported as an error.
#include "bench/floor.h"
#include "drivers/dewpoint/hygrel_app.h"
#include "drivers/second-generation/pyrox2_app.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "bench/drivers/paced_logger.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

namespace emu = qrv::emu;
using qrv::benchdrivers::kBaud;
constexpr long kPort = 12;
constexpr double kPacedAtLeast = 0.95;

template <class App, class Emulator>
void Download(benchmark::State& state, Emulator& emulator, App& app, long address, long length)
{
    if (!qrv::benchdrivers::OpenPaced(state, emulator, app, kPort))
        return;
    double ratio = 0;
    for (auto _ : state) {
        const uint64_t in0 = emulator.BytesIn(), out0 = emulator.BytesOut();
        const double seconds = qrv::benchdrivers::TimedRangeRead(state, app, address, length);
        if (seconds < 0)
            break;
        const double wire = double(emulator.BytesIn() - in0 + emulator.BytesOut() - out0) * 10.0 / kBaud;
        ratio = seconds / wire;
    }
    app.ClosePort();
    emulator.Stop();
    ::unsetenv("QRV_SERIAL_COM12");
    state.counters["x_wire"] = ratio;
    // One download per run, the first of its emulator and driver: the
    // first run as the user meets it is the run itself.
    state.counters["x_first"] = ratio;
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
    if (ratio < kPacedAtLeast)
        state.SkipWithError("emulator pacing is off: faster than the line allows");
}

void SecondGenerationFullSlot(benchmark::State& state)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::BatchSpec batch;
    const long samples = qrv::pyrox2::kLogSlotSamples / 6 * 6;
    for (long i = 0; i < samples; ++i)
        batch.samples.push_back(int16_t(i % 4000 - 1000));
    emu::AddBatch(model, batch);
    emu::Pyrox2Emulator emulator(model);
    qrv::pyrox2::CPyrox2App app;
    Download(state, emulator, app, qrv::pyrox2::kLogDataOffset, samples * 2);
}

void DewPointFullSlot(benchmark::State& state)
{
    emu::HygrelModel model = emu::MakeHygrel();
    emu::HygrelBatchSpec batch;
    const long rows = qrv::hygrel::kDataArea / 8;
    for (long r = 0; r < rows; ++r)
        batch.rows.push_back({int16_t(r % 300), int16_t(500 - r % 200), int16_t(r % 900), int16_t(-(r % 50))});
    emu::AddHygrelBatch(model, batch);
    emu::HygrelEmulator emulator(model);
    qrv::hygrel::CHygrelApp app;
    Download(state, emulator, app, qrv::hygrel::kDataOffset, rows * 8);
}

}  // namespace

BENCHMARK(SecondGenerationFullSlot)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(DewPointFullSlot)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
