#include "data/readingword.h"

#include <cmath>

namespace qrv {

namespace {

constexpr double kKelvinOffset = 273.16;

ReadingWord encode(double scaled, uint32_t kind)
{
    // Truncation toward zero of a negative intermediate wraps like the
    // stored 32-bit integer would; only the low 24 bits are kept.
    const double rounded = std::trunc(scaled + 0.5);
    int64_t whole;
    if (std::isfinite(rounded) && rounded > -9.2e18 && rounded < 9.2e18)
        whole = int64_t(rounded);
    else
        whole = 0;
    return (uint32_t(uint64_t(whole)) & kReadingMagnitudeMask) | (kind << 24);
}

}  // namespace

double DecodeReadingValue(ReadingWord w)
{
    if (!IsValidReading(w))
        return 0.0;
    switch (ReadingKind(w)) {
    case kReadingKindTemperature:
    case kReadingKindTemperature9:
        return double(ReadingMagnitude(w)) / 1000.0 - 300.0;
    case kReadingKindHumidity:
    case kReadingKindGloss:
        return double(ReadingMagnitude(w)) / 100.0;
    default:
        return 0.0;
    }
}

double DecodeTemperature(ReadingWord w)
{
    if (!IsValidReading(w) || ReadingKind(w) != kReadingKindTemperature)
        return 0.0;
    return double(ReadingMagnitude(w)) / 1000.0 - 300.0;
}

double DecodeHumidity(ReadingWord w)
{
    if (!IsValidReading(w) || ReadingKind(w) != kReadingKindHumidity)
        return 0.0;
    return double(ReadingMagnitude(w)) / 100.0;
}

double DecodeGloss(ReadingWord w)
{
    if (!IsValidReading(w) || ReadingKind(w) != kReadingKindGloss)
        return 0.0;
    return double(ReadingMagnitude(w)) / 100.0;
}

ReadingWord EncodeTemperature(double celsius)
{
    return encode((celsius + 300.0) * 1000.0, kReadingKindTemperature);
}

ReadingWord EncodeHumidity(double percent)
{
    return encode(percent * 100.0, kReadingKindHumidity);
}

ReadingWord EncodeGloss(double glossUnits)
{
    return encode(glossUnits * 100.0, kReadingKindGloss);
}

double SaturationVapourPressureKelvin(double T)
{
    // Terms added in this order; the result is 10^x.
    double x = -2892.3693 / T;
    x = x - 2.892736 * std::log10(T);
    x = x - 0.0049369728 * T;
    x = x + 5.606905e-6 * T * T;
    x = x - 4.645869e-9 * T * T * T;
    x = x + 3.7874e-12 * T * T * T * T;
    x = x + 19.4260451;
    return std::pow(10.0, x);
}

double SaturationVapourPressure(double celsius)
{
    return SaturationVapourPressureKelvin(celsius + kKelvinOffset);
}

double VapourPressure(double relativeHumidity, double celsius)
{
    const double rh = relativeHumidity < 0.001 ? 0.001 : relativeHumidity;
    return rh / 100.0 * SaturationVapourPressure(celsius);
}

double DewPoint(double relativeHumidity, double celsius)
{
    const double e = VapourPressure(relativeHumidity, celsius);
    double T = celsius + kKelvinOffset;
    for (int step = 0; step < kDewPointMaxSteps; ++step) {
        const double d1 = SaturationVapourPressureKelvin(T) - e;
        const double d2 = SaturationVapourPressureKelvin(T + 0.05) - e;
        const double w = 0.05 * d1 / (d2 - d1);
        if (std::isnan(w))
            break;
        T = T - w;
        if (std::fabs(w) < 0.02)
            break;
    }
    return T - kKelvinOffset;
}

}  // namespace qrv
