// A library with a version entry, loaded by the version query's test.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t DllGetVersion(uint32_t* record)
{
    // The caller zeroes the record and sets its size (the first field) to 20.
    if (!record || record[0] != 20 || record[1] != 0)
        return -1;
    record[1] = 6;   // major
    record[2] = 10;  // minor
    record[3] = 4;   // build
    record[4] = 2;   // platform
    return 0;
}
