// Numbers from files and arithmetic on them made safe to store: a double
// turned into an int32 by truncation toward zero, held inside the int32 range
// (NaN gives 0), where a plain conversion would be undefined.
#pragma once

#include <cstdint>

namespace qrv {

constexpr int32_t SaturatingInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

}  // namespace qrv
