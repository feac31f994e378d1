// Where the oven run starts, worked out from closed-form curves: the late
// rise walks back to the last flat minute, the early rise takes the first
// steep step, and probes that cannot tell leave the oven start alone.
#include "ui/controls/runstart.h"

#include "data/probedocument.h"
#include "tests/data/results/resultstest.h"

#include <gtest/gtest.h>

using resultstest::curve;
using resultstest::T;

namespace {

// Flat at 20 °C up to sample `start`, then rising 1 °C a second.
auto rampFrom(int start)
{
    return [start](int s) { return s <= start ? 20.0 : 20.0 + (s - start); };
}

std::vector<qrv::ReadingWord> words(std::initializer_list<double> celsius)
{
    std::vector<qrv::ReadingWord> v;
    for (double c : celsius)
        v.push_back(T(c));
    return v;
}

void build(CProfileDocument& doc, std::vector<std::vector<qrv::ReadingWord>> probes, int32_t interval = 1000,
           int32_t ovenStart = 7)
{
    resultstest::ProfileSpec spec;
    spec.interval = interval;
    spec.ovenStart = ovenStart;
    spec.probes = std::move(probes);
    resultstest::build(doc, spec);
    doc.GetProbeDocument();  // the layout made for the new profile, settled
    doc.SetModified(false);
    ASSERT_FALSE(doc.IsModified());
}

}  // namespace

TEST(RunStart, EstimatesFromTheReadings)
{
    struct Case {
        const char* what;
        std::vector<std::vector<qrv::ReadingWord>> probes;
        int32_t interval;
        uint32_t expected;
    };
    // A 1 °C/s ramp from 300 crosses 60 °C at 340; walking back, the minute
    // before sample 302 is the first that rises at most 2 °C: 301.
    std::vector<qrv::ReadingWord> gap = curve(600, rampFrom(300));
    for (int s = 250; s < 300; ++s)
        gap[size_t(s)] = 0x80000001u;  // a sensor fault before the rise
    const Case cases[] = {
        {"late rise", {curve(600, rampFrom(300))}, 1000, 301},
        {"late rise over a sensor fault", {gap}, 1000, 301},
        {"smallest of two probes", {curve(600, rampFrom(119)), curve(600, rampFrom(94))}, 1000, 95},
        // Early rise (60 °C within the first minute), 1 s: a step of 1.6 °C
        // counts, one of 1.4 °C does not.
        {"early rise, 1 s", {words({20, 21.4, 21.4, 23.0, 43, 63, 83})}, 1000, 2},
        // 10 s: 1.5 × 10 = 15 °C is capped at 5, so the 6 °C step counts.
        {"early rise, 10 s", {words({20, 26, 26, 26, 46, 66, 86})}, 10000, 0},
        {"never reaches 60 °C", {curve(600, [](int s) { return 20.0 + s * 0.05; })}, 1000, 7},
        {"hot from the first sample", {curve(600, [](int s) { return 100.0 + s; })}, 1000, 7},
    };
    for (const Case& c : cases) {
        CProfileDocument doc;
        build(doc, c.probes, c.interval);
        EXPECT_EQ(FindRunStart(doc), c.expected) << c.what;
        EXPECT_EQ(doc.GetOvenStartSample(), 7) << c.what;
        EXPECT_FALSE(doc.IsModified()) << c.what;
    }
}

TEST(RunStart, OnlyEnabledProbesThatAreNotAirProbesCount)
{
    CProfileDocument doc;
    build(doc, {curve(600, rampFrom(94)), curve(600, rampFrom(119))});
    CProbeDocument* layout = doc.GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(FindRunStart(doc), 95u);
    layout->SetAirProbe(0, true);
    EXPECT_EQ(FindRunStart(doc), 120u);
    layout->SetAirProbe(0, false);
    layout->SetProbeEnabled(0, false);
    EXPECT_EQ(FindRunStart(doc), 120u);
    layout->SetProbeEnabled(1, false);
    EXPECT_EQ(FindRunStart(doc), 7u);  // no probe left: the oven start stays
    // Twice in a row: the same answer, the oven start untouched.
    layout->SetProbeEnabled(1, true);
    doc.SetModified(false);
    EXPECT_EQ(FindRunStart(doc), 120u);
    EXPECT_EQ(FindRunStart(doc), 120u);
    EXPECT_EQ(doc.GetOvenStartSample(), 7);
    EXPECT_FALSE(doc.IsModified());
}
