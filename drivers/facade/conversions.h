// Conversions between the units of the logger drivers and reading words.
//
// A reading word carries the kind of value in bits 24..30 (1 temperature in
// degrees Celsius as (T + 300) x 1000, 3 relative humidity as RH x 100,
// 8 gloss as G x 100) and the magnitude in bits 0..23; a word with bit 31 set
// (or the word 0) carries no value, and the low bits then name the error:
// 1 sensor fault, 2 under range, 3 over range, 5 no value.
//
// The facade turns every reading a driver delivers into a word through the
// encoders here, each with the validity ranges of the logger family it serves,
// and turns words back into driver units when a logger is programmed. All of
// them are free functions without state; every computation is in double
// precision and "trunc" is conversion toward zero.
#pragma once

#include "platform/com/variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qrv::facade {

constexpr uint32_t kWordSensorFault = 0x80000001u;
constexpr uint32_t kWordUnderRange = 0x80000002u;
constexpr uint32_t kWordOverRange = 0x80000003u;
constexpr uint32_t kWordNoValue = 0x80000005u;

constexpr uint32_t kKindTemperature = 0x01000000u;
constexpr uint32_t kKindHumidity = 0x03000000u;

// trunc((T + 300) x 1000) in the low 24 bits, kind 1. The truncation drops
// fractions of a thousandth; a product that binary arithmetic leaves a hair
// below a whole number (212.3 degrees gives 512299.99999999994) counts as
// that whole number, so every value in whole tenths encodes exactly. A value
// that is not a number, or too large to scale, gives a sensor fault.
uint32_t EncodeTemperatureTruncated(double celsius);

// Second-generation values, tested in this order: T <= -273 sensor fault;
// T <= -100 sensor fault; T < -50 under range; T > 5000 sensor fault;
// T > 1200 over range; else EncodeTemperatureTruncated. Not a number: sensor
// fault.
uint32_t EncodeTemperatureRanged(double celsius);

// Dew-point family values, in this order: T <= -273 sensor fault;
// T <= -199 no value; T <= -100 sensor fault; T < -50 under range;
// T > 1000 sensor fault; T > 500 over range; else EncodeTemperatureTruncated.
// Not a number: sensor fault.
uint32_t EncodeTemperatureChecked(double celsius);

// Below 0, above 101 or not a number: no value; else
// trunc(RH x 100 + 0.5) in the low 24 bits, kind 3.
uint32_t EncodeHumidityChecked(double percent);

// A first-generation value v (steps of 0.3125 degrees) with the converter
// reading c beside it (0 when there is none): c outside 0..4094 or
// v x 0.3125 below -273 gives a sensor fault; else the word of the value
// rounded to whole degrees, floor(v x 0.3125 + 0.5).
uint32_t EncodeFirstGenTemperature(double value, double check);

// (word AND 0xFFFFFF) x 0.001 - 300 whatever the kind bits say; 0.0 for the
// word 0 and for error words.
double DecodeTemperatureMagnitude(uint32_t word);

// trunc(DecodeTemperatureMagnitude(word) x 3.2 + 0.5): the first-generation
// value of a limit temperature.
int32_t WordToFirstGenRaw(uint32_t word);

// Tenths of a degree rounded half away from zero, as a signed 16-bit value.
int16_t WordToTenthsOfDegree(uint32_t word);

// A word as a number: kind 1 degrees, kinds 3 and 8 the value / 100, other
// kinds -3000; errors (and the word 0) with the low 24 bits 1 to 5 give
// -999 - code (-1000 sensor fault ... -1004 no value), any other -2000. A client
// tells an error by a value of -1000 or below.
double DecodeReadingOrError(uint32_t word);

// The moment of the first-generation logger's date and time texts ("08-05-1968",
// "13:07:00"; any single separator, numbers read as atoi reads them, text up
// to the first zero character). 0.0 when they form no valid moment.
com::DATE ParseLoggerDateTime(std::string_view date, std::string_view time);

// The texts written to the first-generation logger: "%2.2d-%2.2d-%d" of day,
// month, year and "%2.2d:%2.2d:%2.2d" of hours, minutes, seconds. A date that
// is no valid moment gives "00-00-0" and "00:00:00".
std::string FormatLoggerDate(com::DATE date);
std::string FormatLoggerTime(com::DATE date);

// Times: the facade counts limit times and set-up intervals in hundredths of a
// second and a batch's sample time in milliseconds where the drivers count
// seconds. Results are cut to 32 bits; divisions truncate toward zero.
int32_t SecondsToHundredths(int32_t seconds);
int32_t SecondsToMilliseconds(int32_t seconds);
int32_t HundredthsToSeconds(int32_t hundredths);

// The number of set bits of a probe layout (all 32 bits).
int CountProbeBits(uint32_t layout);

}  // namespace qrv::facade
