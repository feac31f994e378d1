// What the driver benchmarks share: a logger emulator paced to the driver's
// line rate, and the driver opened on it without its worker threads.
#pragma once

#include "drivers/common/batch_offload.h"
#include "tests/emulators/logger_emulator.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace qrv::benchdrivers {

constexpr uint32_t kBaud = 115200;

// Starts the emulator paced to kBaud, points serial port `port` at it and
// opens the driver there; false (with the benchmark's error set) when any
// of it fails.
bool OpenPaced(benchmark::State& state, emu::LoggerEmulator& emulator, drivers::CLoggerDriverApp& app, long port);

// Reads `length` bytes of log memory from `address` once and sets the
// iteration's time; the seconds taken, or -1 after setting the benchmark's
// error when the read failed.
double TimedRangeRead(benchmark::State& state, drivers::COffloadDriverApp& app, long address, long length);

}  // namespace qrv::benchdrivers
