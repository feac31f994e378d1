// Where a run entered the oven, estimated from the probes' rise through 60
// degrees.
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "ui/controls/runstart.h"
#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qrv;

namespace {

using Curve = std::function<double(int)>;

// `curve` gives the temperature in °C for a sample number. The defaults describe a probe that
// counts: enabled and not an air probe.
struct Probe {
    Curve curve;
    bool enabled = true;
    bool air = false;
};

class RunStartTest : public ::testing::Test {
protected:
    // The registry is one object for the whole process, so it is pointed at files in the temporary
    // directory here and away from them again in TearDown.
    void SetUp() override { registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true); }
    void TearDown() override { registry::Registry::instance().configure("ZLM Curaval"); }

    // Sets the counts before asking for buffers, as the loop writes `samples` readings into each
    // one. A failed ASSERT leaves only this function, and the calling test goes on.
    void Fill(CProfileDocument& doc, int samples, int interval, const std::vector<Probe>& probes)
    {
        doc.InitNew(6, (dir / "run.qrv").string(), 0, 0, 0);
        doc.SetProbeCount(int(probes.size()));
        doc.SetSampleCount(samples);
        doc.SetSampleInterval(interval);
        for (size_t p = 0; p < probes.size(); ++p) {
            ReadingWord* readings = nullptr;
            ASSERT_TRUE(doc.AllocateProbe(int(p), readings));
            for (int k = 0; k < samples; ++k)
                readings[k] = EncodeTemperature(probes[p].curve(k));
            // Hands the filled buffer back to the document; `readings` is not used after this.
            doc.FreeProbe(int(p), readings, true);
            doc.GetProbeDocument()->SetProbeEnabled(int(p), probes[p].enabled);
            doc.GetProbeDocument()->SetAirProbe(int(p), probes[p].air);
        }
    }
    TempDir dir;
};

// Flat, then a climb of `step` degrees a sample from sample `from`.
Curve Climb(double flat, int from, double step)
{
    // The + 1 makes sample `from` the first raised one: Climb(20, 100, 5) gives 20 at 99, 25 at
    // 100 and 60 at 107.
    return [=](int k) { return k < from ? flat : flat + step * (k - from + 1); };
}

TEST_F(RunStartTest, EstimatesFromTheProbesThatCount)
{
    // In the late rise the minute up to sample 100 already climbs 5 degrees, while the one up to
    // 99 is flat, and the estimate is the sample before that, 98. In the early rises it is the
    // sample before the steep step: 20 to 30 degrees between samples 2 and 3 gives 2. In the last
    // case the ignored probes would have given 48 and 58.
    struct Case {
        const char* name;
        int interval;
        std::vector<Probe> probes;
        uint32_t expected;
    } cases[] = {
        // One sample a second: the last gentle minute ends just before the climb.
        {"late rise", 1000, {{Climb(20, 100, 5)}}, 98},
        // Ten seconds a sample: the first step above 5 degrees within the
        // first minute.
        {"early rise", 10000, {{[](int k) { return k < 3 ? 20.0 : k == 3 ? 30.0 : 65.0 + k; }}}, 2},
        // One second a sample: a step of more than 1.5 degrees counts.
        {"early rise, fine steps", 1000, {{[](int k) { return k < 10 ? 20.0 + 0.1 * k : 20.0 + 2.0 * k; }}}, 9},
        {"the smaller estimate wins", 1000, {{Climb(20, 100, 5)}, {Climb(20, 80, 5)}}, 78},
        {"air and disabled probes do not count", 1000,
         {{Climb(20, 100, 5)}, {Climb(20, 50, 5), true, true}, {Climb(20, 60, 5), false}}, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfileDocument doc;
        Fill(doc, 200, c.interval, c.probes);
        EXPECT_EQ(FindRunStart(doc), c.expected);
        EXPECT_EQ(doc.GetOvenStartSample(), 0) << "the profile is left as found";
    }
}

TEST_F(RunStartTest, WithoutAnEstimateTheOvenStartStays)
{
    // 45 degrees never crosses 60, and a curve starting at 100 is above it from sample 0, so
    // neither has a rise through 60 to walk back from. The other two have a good curve, but on a
    // probe that does not count.
    struct Case {
        const char* name;
        std::vector<Probe> probes;
    } cases[] = {
        {"never reaches 60 degrees", {{[](int) { return 45.0; }}}},
        {"hot from the first sample", {{[](int k) { return 100.0 + k; }}}},
        {"only air probes", {{Climb(20, 100, 5), true, true}}},
        {"all disabled", {{Climb(20, 100, 5), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfileDocument doc;
        Fill(doc, 200, 1000, c.probes);
        // A start other than 0 tells the kept oven start apart from an estimate of zero.
        doc.SetOvenStartSample(7);
        EXPECT_EQ(FindRunStart(doc), 7u);
        // Asked again to show that the first call changed nothing the answer depends on.
        EXPECT_EQ(FindRunStart(doc), 7u);
        EXPECT_EQ(doc.GetOvenStartSample(), 7);
    }
}

}  // namespace
