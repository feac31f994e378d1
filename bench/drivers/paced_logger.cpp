/*
 * Sets up and times one download over an emulated serial line. OpenPaced must succeed before
 * TimedRangeRead runs on the same driver; both put failures into the benchmark state, and closing
 * the port, stopping the emulator and unsetting the port's variable stay with the caller.
 */
#include "bench/drivers/paced_logger.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace qrv::benchdrivers {

bool OpenPaced(benchmark::State& state, emu::LoggerEmulator& emulator, drivers::CLoggerDriverApp& app, long port)
{
    emulator.SetBaudRate(kBaud);
    if (!emulator.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return false;
    }
    ::setenv(("QRV_SERIAL_COM" + std::to_string(port)).c_str(), emulator.Path().c_str(), 1);
    app.SetGenericValue(1000, 0);
    app.SetGenericValue(1002, 0);
    long status = 0;
    if (app.OpenPort(port, status, false) != 0) {
        state.SkipWithError("the driver did not open the emulated logger");
        return false;
    }
    return true;
}

double TimedRangeRead(benchmark::State& state, drivers::COffloadDriverApp& app, long address, long length)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes;
    const HRESULT hr = app.ReadLogRange(bytes, address, length);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    // A short read fails even with S_OK: callers may divide its time by the line time of the full
    // length, which would make the ratio too low.
    if (hr != S_OK || long(bytes.size()) != length) {
        state.SkipWithError("the download failed");
        // A steady clock never gives a negative duration, so callers leave their loop on any value
        // below zero.
        return -1;
    }
    return seconds;
}

}  // namespace qrv::benchdrivers
