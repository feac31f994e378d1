// Recovery time: a quarter of a log slot read from each logger emulator at
// 115200 baud while every n-th block reply comes damaged (bad checksum).
// The argument is n (0: no fault). Counter x_wire is the time taken over the
// time the same download needs on the line when nothing goes wrong (10 bits
// a byte): what the damaged replies, the resynchronisations and the retries
// cost on top. Counter damaged is the number of replies spoilt.
#include "bench/floor.h"
#include "drivers/dewpoint/hygrel_app.h"
#include "drivers/second-generation/pyrox2_app.h"
#include "tests/emulators/hygrel_emulator.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "bench/drivers/paced_logger.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

namespace emu = qrv::emu;
using qrv::benchdrivers::kBaud;
constexpr long kPort = 13;

template <class App, class Emulator>
void Download(benchmark::State& state, Emulator& emulator, App& app, int blockCommand, size_t exchangeBytes,
              long address, long length)
{
    if (!qrv::benchdrivers::OpenPaced(state, emulator, app, kPort))
        return;
    emu::LineFaults faults;
    faults.command = blockCommand;
    faults.corruptEvery = int(state.range(0));
    emulator.SetLineFaults(faults);
    const long blocks = (length + 31) / 32;
    const double goodWire = double(blocks) * double(exchangeBytes) * 10.0 / kBaud;
    double ratio = 0;
    for (auto _ : state) {
        const double seconds = qrv::benchdrivers::TimedRangeRead(state, app, address, length);
        if (seconds < 0)
            break;
        ratio = seconds / goodWire;
    }
    state.counters["damaged"] = emulator.LineFaultsInjected();
    app.ClosePort();
    emulator.Stop();
    ::unsetenv("QRV_SERIAL_COM13");
    state.counters["x_wire"] = ratio;
    // One download per run, the first of its emulator and driver: the
    // first run as the user meets it is the run itself.
    state.counters["x_first"] = ratio;
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}

void SecondGenerationDamagedReplies(benchmark::State& state)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::BatchSpec batch;
    const long samples = qrv::pyrox2::kLogSlotSamples / 4 / 6 * 6;
    for (long i = 0; i < samples; ++i)
        batch.samples.push_back(int16_t(i % 4000 - 1000));
    emu::AddBatch(model, batch);
    emu::Pyrox2Emulator emulator(model);
    qrv::pyrox2::CPyrox2App app;
    // A block read is a 5-byte frame and a 37-byte reply.
    Download(state, emulator, app, qrv::pyrox2::kCmdReadLogBlock, 5 + 37, qrv::pyrox2::kLogDataOffset, samples * 2);
}

void DewPointDamagedReplies(benchmark::State& state)
{
    emu::HygrelModel model = emu::MakeHygrel();
    emu::HygrelBatchSpec batch;
    const long rows = qrv::hygrel::kDataArea / 8 / 4;
    for (long r = 0; r < rows; ++r)
        batch.rows.push_back({int16_t(r % 300), int16_t(500 - r % 200), int16_t(r % 900), int16_t(-(r % 50))});
    emu::AddHygrelBatch(model, batch);
    emu::HygrelEmulator emulator(model);
    qrv::hygrel::CHygrelApp app;
    // A memory read is a 39-byte frame and a 39-byte reply.
    Download(state, emulator, app, qrv::hygrel::kCmdMemory, 39 + 39, qrv::hygrel::kDataOffset, rows * 8);
}

}  // namespace

BENCHMARK(SecondGenerationDamagedReplies)->Arg(0)->Arg(10)->Arg(4)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(DewPointDamagedReplies)->Arg(0)->Arg(10)->Arg(4)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
