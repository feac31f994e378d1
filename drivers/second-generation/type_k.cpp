#include "drivers/second-generation/type_k.h"

#include <cmath>

namespace qrv::pyrox2 {

// The published type K reference values (ITS-90), -100 °C to 1300 °C.
const std::array<int32_t, kTypeKPoints> TypeKTable = {
    0, 311, 634, 967, 1311, 1665, 2027, 2398, 2776, 3162,
    3554, 3951, 4352, 4757, 5166, 5577, 5990, 6405, 6821, 7236,
    7650, 8063, 8474, 8882, 9289, 9692, 10094, 10495, 10894, 11293,
    11692, 12093, 12494, 12897, 13301, 13707, 14115, 14525, 14936, 15349,
    15763, 16178, 16594, 17011, 17428, 17847, 18267, 18687, 19108, 19529,
    19951, 20374, 20797, 21221, 21645, 22070, 22495, 22920, 23346, 23772,
    24198, 24625, 25051, 25478, 25904, 26330, 26757, 27183, 27609, 28034,
    28459, 28884, 29309, 29733, 30156, 30579, 31001, 31423, 31843, 32264,
    32683, 33102, 33519, 33936, 34352, 34767, 35182, 35595, 36007, 36419,
    36829, 37239, 37647, 38055, 38462, 38867, 39272, 39675, 40078, 40479,
    40880, 41279, 41678, 42076, 42472, 42868, 43262, 43655, 44048, 44439,
    44830, 45219, 45607, 45994, 46380, 46765, 47149, 47532, 47913, 48294,
    48673, 49051, 49427, 49803, 50177, 50549, 50921, 51291, 51659, 52027,
    52392, 52756, 53119, 53480, 53840, 54198, 54554, 54909, 55262, 55614,
    55964,
};

double ThermocoupleEmf(long t)
{
    // Interval k covers [10 (k - 10), 10 (k - 9)) °C. Below 0 °C the interval
    // is found by floor division so that the fraction stays in 0..99; past
    // either end of the table the end interval is extended.
    long whole = t >= 0 ? t / 100 : -((-t + 99) / 100);
    long k = whole + 10;
    long frac = t - whole * 100;
    if (k < 0) {
        frac += (k - 0) * 100;
        k = 0;
    } else if (k > kTypeKPoints - 2) {
        frac += (k - (kTypeKPoints - 2)) * 100;
        k = kTypeKPoints - 2;
    }
    const double lo = TypeKTable[size_t(k)];
    const double hi = TypeKTable[size_t(k) + 1];
    return lo + (hi - lo) * 0.01 * double(frac) - kTypeKBias;
}

double ThermocoupleTemperature(float e)
{
    const double biased = double(e) + kTypeKBias;
    int i = 0;
    while (i < kTypeKPoints && !(biased <= TypeKTable[size_t(i)]))
        ++i;
    if (i == kTypeKPoints || i == 0)
        return kOutOfRange;
    const long E = long(std::trunc(double(e)));
    const double lo = TypeKTable[size_t(i) - 1];
    const double hi = TypeKTable[size_t(i)];
    return 10.0 * (i - 1) - 100.0 + 10.0 * (double(E) + kTypeKBias - lo) / (hi - lo);
}

double ColdJunctionTenths(uint16_t raw, int offsetTenths)
{
    return (double(raw) * 1.225 / 65535.0 - 0.6) * 1000.0 + offsetTenths;
}

ConversionState MakeConversionState(double gain, double offset, long coldJunctionTenths)
{
    ConversionState s;
    s.gain = gain;
    s.offset = offset;
    s.coldJunctionUv = long(std::trunc(ThermocoupleEmf(coldJunctionTenths) + 0.5));
    return s;
}

double ConvertRawToTemperature(uint16_t raw, const ConversionState& state)
{
    const long uv = long(std::trunc((double(raw) - 32768.0) * 1000.0 * (1.0 / 32768.0) * 76.5625 + 0.5));
    const long sum = uv + state.coldJunctionUv;
    const float e = float(double(sum) * state.gain + state.offset);
    return ThermocoupleTemperature(e);
}

}  // namespace qrv::pyrox2
