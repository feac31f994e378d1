#include "data/readingword.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

using namespace qrv;

namespace {

struct EncodeCase {
    const char* what;
    ReadingWord (*encode)(double);
    double value;
    ReadingWord word;
};

const EncodeCase kEncodeCases[] = {
    {"0 C", EncodeTemperature, 0.0, 0x010493E0u},
    {"20 C", EncodeTemperature, 20.0, 0x0104E200u},
    {"-300 C", EncodeTemperature, -300.0, 0x01000000u},
    {"-273.15 C", EncodeTemperature, -273.15, 0x01000000u | 26850u},
    {"top of the range", EncodeTemperature, 16477.215, 0x01FFFFFFu},
    {"one step above the range wraps", EncodeTemperature, 16477.216, 0x01000000u},
    {"rounding up at .0005", EncodeTemperature, 25.0005, 0x01000000u | 325001u},
    {"rounding down below .0005", EncodeTemperature, 25.0004, 0x01000000u | 325000u},
    {"55.5 %", EncodeHumidity, 55.5, 0x030015AEu},
    {"0 %", EncodeHumidity, 0.0, 0x03000000u},
    {"100 %", EncodeHumidity, 100.0, 0x03002710u},
    {"humidity top", EncodeHumidity, 167772.15, 0x03FFFFFFu},
    {"humidity wraps", EncodeHumidity, 167772.16, 0x03000000u},
    {"12.34 gloss", EncodeGloss, 12.34, 0x080004D2u},
    {"gloss rounds", EncodeGloss, 0.005, 0x08000001u},
};

TEST(ReadingWord, EncodersGiveThePinnedWords)
{
    for (const auto& c : kEncodeCases)
        EXPECT_EQ(c.encode(c.value), c.word) << c.what;
}

TEST(ReadingWord, NegativeIntermediateIsCutToLow24Bits)
{
    // -300.001 C: (T+300)*1000 + 0.5 = -0.5 truncates to 0.
    EXPECT_EQ(EncodeTemperature(-300.0004), 0x01000000u);
    // -301 C: -1000 + 0.5 truncates toward zero to -999, low 24 bits kept.
    EXPECT_EQ(EncodeTemperature(-301.0), 0x01000000u | (uint32_t(-999) & 0xFFFFFFu));
    // Encoders never set the error flag, whatever the value.
    EXPECT_FALSE(IsErrorReading(EncodeTemperature(-1e9)));
    EXPECT_FALSE(IsErrorReading(EncodeHumidity(-5.0)));
}

TEST(ReadingWord, DecodersByKind)
{
    const ReadingWord t = 0x0104E200u, h = 0x030015AEu, g = 0x080004D2u;
    const ReadingWord k9 = 0x09000000u | 0x04E200u, k2 = 0x02000000u | 1234u;
    EXPECT_DOUBLE_EQ(DecodeTemperature(t), 20.0);
    EXPECT_DOUBLE_EQ(DecodeReadingValue(t), 20.0);
    EXPECT_DOUBLE_EQ(DecodeHumidity(h), 55.5);
    EXPECT_DOUBLE_EQ(DecodeReadingValue(h), 55.5);
    EXPECT_DOUBLE_EQ(DecodeGloss(g), 12.34);
    EXPECT_DOUBLE_EQ(DecodeReadingValue(g), 12.34);
    EXPECT_DOUBLE_EQ(DecodeReadingValue(k9), 20.0);
    EXPECT_DOUBLE_EQ(DecodeTemperature(k9), 0.0);
    EXPECT_DOUBLE_EQ(DecodeReadingValue(k2), 0.0);
    // Wrong kind for the typed decoders.
    EXPECT_DOUBLE_EQ(DecodeTemperature(h), 0.0);
    EXPECT_DOUBLE_EQ(DecodeHumidity(t), 0.0);
    EXPECT_DOUBLE_EQ(DecodeGloss(h), 0.0);
    EXPECT_DOUBLE_EQ(DecodeHumidity(g), 0.0);
    // Magnitude 0 of kind 1 is a valid reading of -300.
    EXPECT_DOUBLE_EQ(DecodeTemperature(0x01000000u), -300.0);
    EXPECT_DOUBLE_EQ(DecodeReadingValue(0x01000000u), -300.0);
}

TEST(ReadingWord, NoReadingDecodesToZeroEverywhere)
{
    const ReadingWord words[] = {0u, kReadingSensorFault, kReadingUnderRange, kReadingOverRange,
        kReadingColdJunction, kReadingNoValue, 0x8104E200u, 0x83000010u, 0xFFFFFFFFu};
    for (ReadingWord w : words) {
        EXPECT_FALSE(IsValidReading(w)) << std::hex << w;
        EXPECT_EQ(DecodeReadingValue(w), 0.0) << std::hex << w;
        EXPECT_EQ(DecodeTemperature(w), 0.0) << std::hex << w;
        EXPECT_EQ(DecodeHumidity(w), 0.0) << std::hex << w;
        EXPECT_EQ(DecodeGloss(w), 0.0) << std::hex << w;
    }
    EXPECT_EQ(ReadingErrorCode(kReadingSensorFault), 1u);
    EXPECT_EQ(ReadingErrorCode(kReadingNoValue), 5u);
    EXPECT_EQ(ReadingErrorCode(0x0104E200u), 0u);
    EXPECT_TRUE(IsValidReading(0x01000000u));
}

// Every temperature magnitude of the word decodes and encodes back to itself,
// and every humidity and gloss magnitude too.
TEST(ReadingWord, WholeRangeRoundTrips)
{
    for (uint32_t m = 0; m <= kReadingMagnitudeMask; ++m) {
        const ReadingWord t = 0x01000000u | m;
        ASSERT_EQ(EncodeTemperature(DecodeTemperature(t)), t) << m;
        const ReadingWord h = 0x03000000u | m;
        ASSERT_EQ(EncodeHumidity(DecodeHumidity(h)), h) << m;
        const ReadingWord g = 0x08000000u | m;
        ASSERT_EQ(EncodeGloss(DecodeGloss(g)), g) << m;
    }
}

TEST(ReadingWord, DecodeIsMonotoneInTheMagnitude)
{
    double last = DecodeTemperature(0x01000000u);
    for (uint32_t m = 1; m <= kReadingMagnitudeMask; m += 997) {
        const double v = DecodeTemperature(0x01000000u | m);
        ASSERT_GT(v, last);
        last = v;
    }
}

TEST(DewPoint, SaturationPressureIsTheStatedPolynomial)
{
    // The formula gives hectopascals: 6.11 hPa at the triple point, one
    // standard atmosphere at the boiling point.
    EXPECT_NEAR(SaturationVapourPressure(0.0), 6.11, 0.01);
    EXPECT_NEAR(SaturationVapourPressure(20.0), 23.39, 0.05);
    EXPECT_NEAR(SaturationVapourPressure(100.0), 1013.25, 0.5);
    EXPECT_DOUBLE_EQ(SaturationVapourPressure(25.0), SaturationVapourPressureKelvin(298.16));
}

TEST(DewPoint, VapourPressureClampsHumidity)
{
    const double es = SaturationVapourPressure(30.0);
    EXPECT_DOUBLE_EQ(VapourPressure(50.0, 30.0), 0.5 * es);
    EXPECT_DOUBLE_EQ(VapourPressure(0.0, 30.0), 0.001 / 100.0 * es);
    EXPECT_DOUBLE_EQ(VapourPressure(-20.0, 30.0), 0.001 / 100.0 * es);
}

struct DewCase {
    double rh;
    double t;
    double dew;  // published psychrometric value over water
    double tol;
};

// Published dew points over water, to 0.1 K. The tolerance covers their
// rounding, the 0.02 K stop rule and the difference between saturation formulas.
const DewCase kDewCases[] = {
    {50.0, 20.0, 9.3, 0.1},
    {60.0, 25.0, 16.7, 0.1},
    {80.0, 10.0, 6.7, 0.1},
    {30.0, 35.0, 14.8, 0.1},
    {90.0, 0.0, -1.4, 0.1},
    {20.0, 40.0, 12.8, 0.1},
    {70.0, 30.0, 23.9, 0.1},
    {40.0, 60.0, 41.5, 0.1},
};

TEST(DewPoint, MatchesPublishedTables)
{
    for (const auto& c : kDewCases)
        EXPECT_NEAR(DewPoint(c.rh, c.t), c.dew, c.tol) << c.rh << "% at " << c.t;
}

TEST(DewPoint, SaturatedAirGivesTheAirTemperature)
{
    for (double t : {-20.0, 0.0, 15.0, 40.0, 80.0})
        EXPECT_NEAR(DewPoint(100.0, t), t, 0.02) << t;
}

TEST(DewPoint, StopsWithinToleranceOfTheRoot)
{
    // The result is within the stop rule of the true root of es(Td) = e.
    for (const auto& c : kDewCases) {
        const double td = DewPoint(c.rh, c.t);
        const double e = VapourPressure(c.rh, c.t);
        // Find the exact root by bisection for comparison.
        double lo = c.t - 100.0, hi = c.t;
        for (int i = 0; i < 200; ++i) {
            const double mid = (lo + hi) / 2;
            (SaturationVapourPressure(mid) < e ? lo : hi) = mid;
        }
        EXPECT_NEAR(td, lo, 0.02) << c.rh << "% at " << c.t;
    }
}

TEST(DewPoint, ZeroHumidityIsFiniteAndFarBelow)
{
    const double td = DewPoint(0.0, 25.0);
    EXPECT_TRUE(std::isfinite(td));
    EXPECT_LT(td, -60.0);
    EXPECT_TRUE(std::isfinite(DewPoint(-10.0, 200.0)));
}

TEST(DewPoint, DegenerateInputsEndWithoutHanging)
{
    // A not-a-number correction ends the search; so does the step bound.
    (void)DewPoint(std::nan(""), 20.0);
    (void)DewPoint(50.0, std::nan(""));
    (void)DewPoint(50.0, 1e6);
    (void)DewPoint(1e30, -273.0);
    SUCCEED();
}

TEST(DewPoint, ChannelThroughReadingWords)
{
    // What the profile does per sample: decode, compute, encode.
    const ReadingWord rh = EncodeHumidity(50.0), air = EncodeTemperature(20.0);
    const ReadingWord dew = EncodeTemperature(DewPoint(DecodeHumidity(rh), DecodeTemperature(air)));
    EXPECT_EQ(ReadingKind(dew), kReadingKindTemperature);
    EXPECT_NEAR(DecodeTemperature(dew), 9.3, 0.1);
}

}  // namespace
