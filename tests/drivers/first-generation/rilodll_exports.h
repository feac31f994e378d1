// rilodll loaded by its file name, with its exports looked up by name as a
// client of the library does.
#pragma once

#include "drivers/first-generation/rilodll.h"

#include <string>

#include <dlfcn.h>

namespace rilo_test {

// Opens the library with dlopen and fills one function pointer per export through dlsym, so tests
// call it across its binary interface instead of linking to it. The pointers start as null, so
// Load has to succeed before one is called. Unload releases the handle but leaves the pointers as
// they were, so they must not be used afterwards. There is no destructor: without a call to Unload
// the library stays loaded.
struct Rilodll {
// decltype takes the pointer's type from the declaration in rilodll.h without evaluating the name,
// so no link dependency arises and a changed signature shows up at compile time.
#define RILO_FN(name) decltype(&::name) name = nullptr
    RILO_FN(RiloInfo);
    RILO_FN(OpenRiloComm);
    RILO_FN(CloseRiloComm);
    RILO_FN(GetMeetreeksStatus);
    RILO_FN(GetFirstMeetreeks);
    RILO_FN(GetNextMeetreeks);
    RILO_FN(GetDataStatus);
    RILO_FN(GetFirstData);
    RILO_FN(GetNextData);
    RILO_FN(GetUsrWriteStatus);
    RILO_FN(ReadUsrSettings);
    RILO_FN(WriteUsrSettings);
    RILO_FN(StartGetRealTimeData);
    RILO_FN(StopGetRealTimeData);
    RILO_FN(GetRealTimeData);
    RILO_FN(ReadDiagnostics);
    RILO_FN(DumpInfo);
    RILO_FN(UpLoadDefault);
    RILO_FN(ReadFactorySettings);
    RILO_FN(WriteFactorySettings);
    RILO_FN(ResetPyrox);
    RILO_FN(RestartRTC);
    RILO_FN(ClearBatches);
    RILO_FN(SetDebugMode);
    RILO_FN(ReadInfo);
#undef RILO_FN
    void* handle = nullptr;

    // False (with the reason in *why) when the file or an export is missing.
    bool Load(const std::string& path, std::string* why)
    {
        // RTLD_NOW makes an unresolved function fail here instead of at its first call.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            *why = ::dlerror();
            return false;
        }
        bool ok = true;
        // The lookup goes on after a missing export, so *why collects the names of all that are
        // missing.
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
            if (!fn) {
                *why += std::string(name) + " missing; ";
                ok = false;
            }
        };
#define RILO_GET(name) get(name, #name)
        RILO_GET(RiloInfo);
        RILO_GET(OpenRiloComm);
        RILO_GET(CloseRiloComm);
        RILO_GET(GetMeetreeksStatus);
        RILO_GET(GetFirstMeetreeks);
        RILO_GET(GetNextMeetreeks);
        RILO_GET(GetDataStatus);
        RILO_GET(GetFirstData);
        RILO_GET(GetNextData);
        RILO_GET(GetUsrWriteStatus);
        RILO_GET(ReadUsrSettings);
        RILO_GET(WriteUsrSettings);
        RILO_GET(StartGetRealTimeData);
        RILO_GET(StopGetRealTimeData);
        RILO_GET(GetRealTimeData);
        RILO_GET(ReadDiagnostics);
        RILO_GET(DumpInfo);
        RILO_GET(UpLoadDefault);
        RILO_GET(ReadFactorySettings);
        RILO_GET(WriteFactorySettings);
        RILO_GET(ResetPyrox);
        RILO_GET(RestartRTC);
        RILO_GET(ClearBatches);
        RILO_GET(SetDebugMode);
        RILO_GET(ReadInfo);
#undef RILO_GET
        return ok;
    }
    int Unload()
    {
        // Without a handle the result is 0, the same as a successful dlclose, so a second call
        // does no harm.
        const int r = handle ? ::dlclose(handle) : 0;
        handle = nullptr;
        return r;
    }
};

}  // namespace rilo_test
