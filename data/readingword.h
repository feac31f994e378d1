// Reading words: every measured value travels and is stored as one 32-bit
// word. Bit 31 flags an error word (code in the low 24 bits), bits 24-30 hold
// the kind of value and bits 0-23 the unsigned magnitude.
//
// Also the humidity formulas that derive a dew-point channel from a relative
// humidity and an air temperature. Everything here is stateless and may be
// called from any thread.
#pragma once

#include <cstdint>

namespace qrv {

using ReadingWord = uint32_t;

// Kinds of value (bits 24-30).
constexpr uint32_t kReadingKindTemperature = 1;  // (T + 300) * 1000, T in degrees Celsius
constexpr uint32_t kReadingKindP = 2;            // named "P" by the exchange format; no decoder value
constexpr uint32_t kReadingKindHumidity = 3;     // RH * 100, percent
constexpr uint32_t kReadingKindGloss = 8;        // G * 100, gloss units
constexpr uint32_t kReadingKindTemperature9 = 9; // decoded as a temperature by DecodeReadingValue

constexpr uint32_t kReadingErrorFlag = 0x80000000u;
constexpr uint32_t kReadingMagnitudeMask = 0x00FFFFFFu;

// Error words.
constexpr ReadingWord kReadingSensorFault = 0x80000001u;
constexpr ReadingWord kReadingUnderRange = 0x80000002u;
constexpr ReadingWord kReadingOverRange = 0x80000003u;
constexpr ReadingWord kReadingColdJunction = 0x80000004u;  // shown as "*CJ"
constexpr ReadingWord kReadingNoValue = 0x80000005u;

constexpr bool IsErrorReading(ReadingWord w) { return (w & kReadingErrorFlag) != 0; }
// A word carries a value only when bit 31 is clear and it is not 0.
constexpr bool IsValidReading(ReadingWord w) { return w != 0 && !IsErrorReading(w); }
constexpr uint32_t ReadingKind(ReadingWord w) { return (w >> 24) & 0x7Fu; }
constexpr uint32_t ReadingMagnitude(ReadingWord w) { return w & kReadingMagnitudeMask; }
// The error code of an error word (its low 24 bits); 0 for a word without the flag.
constexpr uint32_t ReadingErrorCode(ReadingWord w) { return IsErrorReading(w) ? (w & kReadingMagnitudeMask) : 0; }

// Decoders: 0.0 for the word 0, any error word and any kind they do not take.
double DecodeReadingValue(ReadingWord w);  // kinds 1 and 9 as temperature, 3 and 8 / 100
double DecodeTemperature(ReadingWord w);   // kind 1 only
double DecodeHumidity(ReadingWord w);      // kind 3 only
double DecodeGloss(ReadingWord w);         // kind 8 only

// Encoders round by adding 0.5 and truncating toward zero; the magnitude is
// cut to its low 24 bits. They never give error words and check nothing:
// callers screen values outside the range (below -273 degrees, say) first.
ReadingWord EncodeTemperature(double celsius);
ReadingWord EncodeHumidity(double percent);
ReadingWord EncodeGloss(double glossUnits);

// Saturation vapour pressure over water. Only ratios and differences of these
// pressures are used, so the unit does not matter.
double SaturationVapourPressure(double celsius);
double SaturationVapourPressureKelvin(double kelvin);
// max(RH, 0.001) / 100 * saturation pressure at t.
double VapourPressure(double relativeHumidity, double celsius);
// Dew point in degrees Celsius, searched downward from the air temperature by
// Newton steps with the slope taken over 0.05 K, until a step is below
// 0.02 K (or is not a number). The number of steps is bounded, so a
// degenerate input cannot hang the caller.
double DewPoint(double relativeHumidity, double celsius);

// Upper bound on the Newton steps of DewPoint.
constexpr int kDewPointMaxSteps = 200;

}  // namespace qrv
