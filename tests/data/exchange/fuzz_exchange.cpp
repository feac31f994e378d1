// Any bytes as an exchange file, named ".csv" and as a plain table: the
// import must neither crash nor allocate beyond what the file can describe.
#include "data/documenttype.h"
#include "data/exchange.h"
#include "data/profiledocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"fuzz.csv", "fuzz.txt"}) {
        CProfileDocument profile;
        profile.InitNew(kDocProfile, "fuzz.qrv", 0, 0, 0);
        ImportTextProfileFromBytes(name, bytes, profile);
    }
    return 0;
}
