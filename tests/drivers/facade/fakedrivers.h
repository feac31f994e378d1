// The bench of the fake logger drivers: one module serving the four driver
// classes the facade creates, steered and watched by the test through the
// bench that the module exports (qrvFakeDriverBench).
#pragma once

#include "platform/base/hresult.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qrv::fakes {

enum FakeKind { kHygrant4 = 0, kPX2 = 1, kRiloSoft = 2, kHygrel1 = 3, kKinds = 4 };

struct FakeDriverSetup {
    HRESULT openResult = S_OK;  // Open / PX_OpenRiloComm
    int32_t openStatus = 1;     // lStatus written by Open (not written when writeStatus is false)
    bool writeStatus = true;
    int16_t riloStatus = 1;  // short status of PX_OpenRiloComm
    int16_t riloHeaderProgress = 1000;  // PX_GetMeetreeksStatus (a poll: not logged)
    HRESULT closeResult = S_OK;
    int32_t loggerId = 4711;
    int16_t fatalError = 0;  // first-generation diagnostics
    int32_t isSupported = 0;
    uint8_t loggerType = 0;
    int32_t runInfo = 0;  // GetRunInformation's value
    HRESULT runInfoResult = S_OK;
    // Answers of the other methods: the HRESULT by method name (S_OK when
    // not named) and the values they hand out.
    std::map<std::string, HRESULT> results;
    int32_t units = 1;
    int32_t sampleRate = 30;
    int32_t paintCount = 0;
    int32_t headerProgress = 0x12345;
    int32_t clock[6] = {10, 20, 30, 15, 6, 2024};  // hour, minute, second, day, month, year
    std::vector<double> live;                       // GetTemperatureValues
    double readTime = 0;                            // GetTimeRead
    std::vector<int32_t> chunk;                     // value chunks, asynchronous chunks, first values
    std::vector<double> dates;                      // asynchronous chunk dates
    uint32_t batchProbes = 0;                       // GetBatchInformation (0: batch unknown)
    std::vector<int32_t> batch;                     // details: id, seconds, samples, probes, layout
    int32_t paint[9] = {2, 600, 300, 0, 0, 200, 180, 0, 0};  // entries, 4 times (s), 4 temperatures (degrees)
    int16_t riloRow[6] = {};                        // first-generation data row
    int16_t riloResult = 1;                         // short result of the wrapper's data and live methods
    int alive = 0;        // objects of this kind alive now
    int created = 0;      // objects of this kind created so far
};

struct FakeDriverBench {
    FakeDriverSetup drivers[kKinds];
    std::vector<std::string> calls;  // "PX2.Open(3)", "Rilo.PX_CloseRiloComm()", ...

    void reset()
    {
        for (auto& d : drivers)
            d = FakeDriverSetup{};
        calls.clear();
    }
};

}  // namespace qrv::fakes

using QrvFakeDriverBenchFunction = qrv::fakes::FakeDriverBench* (*)();
