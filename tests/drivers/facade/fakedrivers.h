// The bench of the fake logger drivers: one module serving the four driver
// classes the facade creates, steered and watched by the test through the
// bench that the module exports (qrvFakeDriverBench).
#pragma once

#include "platform/base/hresult.h"

#include <cstdint>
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
