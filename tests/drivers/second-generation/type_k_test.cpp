#include "drivers/second-generation/type_k.h"

#include <gtest/gtest.h>

using namespace qrv::pyrox2;

namespace {

TEST(TypeK, ReferencePointsOfThePublishedTable)
{
    // Values of the type K reference table, microvolts.
    struct Point {
        int celsius;
        int microvolts;
    } points[] = {{-100, -3554}, {-50, -1889}, {0, 0}, {100, 4096}, {200, 8138}, {400, 16397},
                  {600, 24905}, {800, 33275}, {1000, 41276}, {1300, 52410}};
    for (const auto& p : points) {
        EXPECT_EQ(TypeKTable[size_t((p.celsius + 100) / 10)] - kTypeKBias, p.microvolts) << p.celsius;
    }
    EXPECT_EQ(TypeKTable.front(), 0);
    EXPECT_EQ(TypeKTable[10], 3554);
    EXPECT_EQ(TypeKTable[20], 7650);
    for (size_t i = 1; i < TypeKTable.size(); ++i)
        EXPECT_GT(TypeKTable[i], TypeKTable[i - 1]);
}

TEST(TypeK, EmfOfTenthsInterpolates)
{
    EXPECT_DOUBLE_EQ(ThermocoupleEmf(0), 0.0);
    EXPECT_DOUBLE_EQ(ThermocoupleEmf(1000), 4096.0);
    EXPECT_DOUBLE_EQ(ThermocoupleEmf(-1000), -3554.0);
    // 25 °C lies halfway between 20 °C (798 µV) and 30 °C (1203 µV).
    EXPECT_DOUBLE_EQ(ThermocoupleEmf(250), 798.0 + (1203.0 - 798.0) * 0.5);
    // Below 0 °C the interval below is used: -5 °C is halfway to -10 °C.
    EXPECT_DOUBLE_EQ(ThermocoupleEmf(-50), (-392.0 + 0.0) / 2.0);
}

TEST(TypeK, TemperatureOfEmf)
{
    EXPECT_DOUBLE_EQ(ThermocoupleTemperature(0.0f), 0.0);
    EXPECT_NEAR(ThermocoupleTemperature(4096.0f), 100.0, 1e-9);
    EXPECT_NEAR(ThermocoupleTemperature(52410.0f), 1300.0, 1e-9);
    // -1000 µV lies between -30 °C (-1156) and -20 °C (-778).
    EXPECT_NEAR(ThermocoupleTemperature(-1000.0f), -30.0 + 10.0 * 156.0 / 378.0, 1e-9);
    EXPECT_EQ(ThermocoupleTemperature(52411.0f), kOutOfRange);
    EXPECT_EQ(ThermocoupleTemperature(-3554.0f), kOutOfRange);
    EXPECT_EQ(ThermocoupleTemperature(-5000.0f), kOutOfRange);
}

TEST(TypeK, RawConversion)
{
    const ConversionState zero = MakeConversionState(1.0, 0.0, 0);
    EXPECT_DOUBLE_EQ(ConvertRawToTemperature(32768, zero), 0.0);
    EXPECT_EQ(ConvertRawToTemperature(65535, zero), kOutOfRange);
    // 1753 counts above zero are 4096 µV: 100 °C.
    EXPECT_NEAR(ConvertRawToTemperature(32768 + 1753, zero), 100.0, 0.01);
    // A cold junction at 25 °C adds its EMF: 0 V across the probe reads 25 °C.
    const ConversionState warm = MakeConversionState(1.0, 0.0, 250);
    EXPECT_NEAR(ConvertRawToTemperature(32768, warm), 25.0, 0.03);
    // Gain and offset act on the summed EMF.
    const ConversionState scaled = MakeConversionState(2.0, 100.0, 0);
    EXPECT_NEAR(ConvertRawToTemperature(32768 + 1753, scaled), ThermocoupleTemperature(8292.0f), 0.01);
}

TEST(TypeK, ColdJunctionFromItsSensor)
{
    EXPECT_NEAR(ColdJunctionTenths(32099, 0), 0.0, 0.01);
    // 0.7 V at the sensor is 100 tenths (10 °C), plus an offset of 5 tenths.
    EXPECT_NEAR(ColdJunctionTenths(uint16_t(0.7 / 1.225 * 65535 + 0.5), 5), 105.0, 0.05);
}

}  // namespace
