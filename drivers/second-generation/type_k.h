// Type K thermocouple conversion and the logger's raw-value arithmetic.
#pragma once

#include <array>
#include <cstdint>

namespace qrv::pyrox2 {

// EMF of a type K thermocouple in whole microvolts at every 10 °C from
// -100 °C to 1300 °C, each stored plus 3554 so that the first point is 0.
constexpr int kTypeKPoints = 141;
constexpr int kTypeKBias = 3554;
extern const std::array<int32_t, kTypeKPoints> TypeKTable;

// The value a conversion gives for an EMF outside the table.
constexpr double kOutOfRange = 50000.0;

// EMF in microvolts of a temperature in tenths of a degree Celsius,
// interpolated between the table points (extrapolated past its ends).
double ThermocoupleEmf(long tenths);

// Temperature in degrees Celsius of an EMF in microvolts; kOutOfRange when
// the EMF lies outside the table (at or below -100 °C, above 1300 °C).
double ThermocoupleTemperature(float microvolts);

// Cold-junction temperature in tenths of a degree from the sensor's raw
// value and the pack's offset (tenths).
double ColdJunctionTenths(uint16_t raw, int offsetTenths);

// What a pack's raw value is converted with.
struct ConversionState {
    double gain = 1.0;
    double offset = 0.0;       // microvolts
    long coldJunctionUv = 0;   // EMF of the cold junction, whole microvolts
};

// The conversion state of a pack at a cold junction given in tenths.
ConversionState MakeConversionState(double gain, double offset, long coldJunctionTenths);

// Raw ADC value (32768 = 0 V, ±76.5625 mV full scale) to degrees Celsius.
double ConvertRawToTemperature(uint16_t raw, const ConversionState& state);

}  // namespace qrv::pyrox2
