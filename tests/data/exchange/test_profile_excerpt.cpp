// Bands, curves and ranges saved from a profile and opened again as documents.
#include "data/documenttype.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileexcerpt.h"
#include "data/samplereader.h"
#include "data/tarvelcurvedocument.h"
#include "data/tolerancebanddocument.h"
#include "tests/data/exchange/exchangetest.h"

#include <gtest/gtest.h>

using namespace exchangetest;
using qrv::DecodeTemperature;
using qrv::EncodeTemperature;

namespace {

// Probe p at sample s: 20, 30 (the air probe), 10 degrees plus 0.1 per sample.
double valueOf(int p, int32_t s) { return (p == 0 ? 20.0 : p == 1 ? 30.0 : 10.0) + s * 0.1; }

void buildFixture(CProfileDocument& doc, int32_t samples, int32_t ovenStart)
{
    ASSERT_TRUE(doc.InitNew(kDocProfile, "fixture.qrv", 0, 0, 0));
    doc.SetProbeCount(3);
    doc.SetSampleInterval(1000);
    doc.SetOvenStartSample(ovenStart);
    doc.SetSampleCount(samples);
    for (int p = 0; p < 3; ++p) {
        std::vector<uint32_t> words(static_cast<size_t>(samples));
        for (int32_t s = 0; s < samples; ++s)
            words[size_t(s)] = EncodeTemperature(valueOf(p, s));
        doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
    }
    ASSERT_NE(doc.GetProbeDocument(), nullptr);
    doc.GetProbeDocument()->SetProbeName(0, "Part");
    doc.GetProbeDocument()->SetAirProbe(1, true);
}

class ProfileExcerpt : public ::testing::Test {
protected:
    TempDir dir;
};

}  // namespace

TEST_F(ProfileExcerpt, StepAndPointCount)
{
    CProfileDocument doc;
    buildFixture(doc, 601, 1);
    int32_t step = 0, n = 0;
    CurveStepAndCount(doc, 100, step, n);
    EXPECT_EQ(step, 6000);
    EXPECT_EQ(n, 100);
}

TEST_F(ProfileExcerpt, BandFromOneProbeLiesAroundItsCurve)
{
    CProfileDocument doc;
    buildFixture(doc, 601, 1);
    const std::string path = (dir / "band.tolerance").string();
    ASSERT_EQ(SaveAsToleranceBand(doc, path, 0, false, -5, -5, 100), 1);
    CToleranceBandDocument band;
    ASSERT_TRUE(band.Open(path, kDocToleranceBand));
    EXPECT_EQ(band.GetSampleCount(), 100);
    EXPECT_EQ(band.GetSampleInterval(), 6000);
    EXPECT_EQ(band.GetProbeCount(), 2);
    const auto low = probeReadings(band, 0), high = probeReadings(band, 1);
    ASSERT_EQ(low.size(), 100u);
    for (int i = 0; i < 100; i += 11) {
        const double v = valueOf(0, 1 + 6 * i);
        EXPECT_NEAR(DecodeTemperature(low[size_t(i)]), v - 5, 0.001) << i;
        EXPECT_NEAR(DecodeTemperature(high[size_t(i)]), v + 5, 0.001) << i;
    }
    int flag = 0;
    EXPECT_EQ(band.GetColour(0, flag), 0xFFE3C8u);
    EXPECT_EQ(flag, 1);
    int32_t s = -1, e = -1;
    band.GetZoomRange(-2, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 100));
}

TEST_F(ProfileExcerpt, EnvelopeBandHoldsHighestAndLowest)
{
    CProfileDocument doc;
    buildFixture(doc, 601, 1);
    const std::string path = (dir / "env.tolerance").string();
    ASSERT_EQ(SaveAsToleranceBand(doc, path, kCurveEnvelopeAll, false, 0, 0, 100), 1);
    CToleranceBandDocument band;
    ASSERT_TRUE(band.Open(path, kDocToleranceBand));
    const auto high = probeReadings(band, 0), low = probeReadings(band, 1);
    ASSERT_EQ(high.size(), 100u);
    EXPECT_NEAR(DecodeTemperature(high[10]), valueOf(1, 61), 0.001);
    EXPECT_NEAR(DecodeTemperature(low[10]), valueOf(2, 61), 0.001);
    // Non-air envelope: probes 0 and 2.
    ASSERT_EQ(SaveAsToleranceBand(doc, path, kCurveEnvelopeNonAir, false, 0, 0, 100), 1);
    CToleranceBandDocument nonAir;
    ASSERT_TRUE(nonAir.Open(path, kDocToleranceBand));
    EXPECT_NEAR(DecodeTemperature(probeReadings(nonAir, 0)[10]), valueOf(0, 61), 0.001);
}

TEST_F(ProfileExcerpt, SmoothedAverageCurve)
{
    CProfileDocument doc;
    buildFixture(doc, 601, 1);
    const std::string path = (dir / "avg.tarvel").string();
    ASSERT_EQ(SaveAsReferenceCurve(doc, path, kCurveAverageAll, true, 100), 1);
    CTarvelCurveDocument curve;
    ASSERT_TRUE(curve.Open(path, kDocTarvelCurve));
    EXPECT_EQ(curve.GetProbeCount(), 1);
    const auto v = probeReadings(curve, 0);
    ASSERT_EQ(v.size(), 100u);
    // Point 0 at sample 1: samples 0 and 1; point 1 at sample 7: samples 1 to 7.
    EXPECT_NEAR(DecodeTemperature(v[0]), 20.05, 0.001);
    EXPECT_NEAR(DecodeTemperature(v[1]), 20.4, 0.001);
    int flag = 0;
    EXPECT_EQ(curve.GetColour(0, flag), 0x80FFFFu);

    // Air probes only: probe 1.
    CSampleReader reader(doc);
    reader.LoadAllProbes();
    EXPECT_NEAR(GetGroupAverage(doc, kCurveAverageAir, reader, 10), valueOf(1, 10), 0.001);
    EXPECT_NEAR(GetGroupAverage(doc, kCurveAverageNonAir, reader, 10), 15.0 + 1.0, 0.001);
    reader.ReleaseAllProbes();
}

TEST_F(ProfileExcerpt, NothingWrittenOnFailure)
{
    CProfileDocument doc;
    buildFixture(doc, 601, 1);
    const auto path = dir / "bad.tarvel";
    for (int source : {-7, 3, 100}) {
        EXPECT_EQ(SaveAsReferenceCurve(doc, path.string(), source, false, 100), 0) << source;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    CProfileDocument tiny;
    buildFixture(tiny, 1, 1);  // no time after the oven start: step 0
    EXPECT_EQ(SaveAsToleranceBand(tiny, path.string(), 0, false, 5, 5, 100), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ProfileExcerpt, RangeSavedAsProfile)
{
    CProfileDocument doc;
    buildFixture(doc, 601, 10);
    const std::string path = (dir / "range.qrv").string();
    ASSERT_TRUE(SaveRangeAs(doc, path, 100.0f, 200.0f, 250.0f, 0.0f));
    CProfileDocument range;
    ASSERT_TRUE(range.Open(path, kDocProfile));
    EXPECT_EQ(range.GetSampleCount(), 100);
    EXPECT_EQ(range.GetOvenStartSample(), -100);
    EXPECT_EQ(range.GetProbeCount(), 3);
    const auto p0 = probeReadings(range, 0);
    ASSERT_EQ(p0.size(), 100u);
    EXPECT_EQ(p0.front(), EncodeTemperature(valueOf(0, 110)));
    EXPECT_EQ(p0.back(), EncodeTemperature(valueOf(0, 209)));
    float zoom[4] = {0, 0, 0, 0};
    ASSERT_TRUE(range.GetSavedZoom(zoom));
    EXPECT_FLOAT_EQ(zoom[0], 100.0f);
    EXPECT_FLOAT_EQ(zoom[1], 250.0f);
    EXPECT_FLOAT_EQ(zoom[2], 200.0f);
    std::string name;
    range.GetProbeName(0, name);
    EXPECT_EQ(name, "Part");
}
