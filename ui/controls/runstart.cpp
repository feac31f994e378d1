#include "ui/controls/runstart.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/readingword.h"
#include "data/samplereader.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kRiseLevel = 60.0;       // °C the probe must rise through
constexpr double kEarlyRatePerSecond = 1.5;  // °C a second over one interval
constexpr double kEarlyThresholdCap = 5.0;   // °C
constexpr double kFlatRatePerMinute = 2.0;   // °C a minute

// The estimate of one probe: the reader has that probe selected.
std::optional<int64_t> probeEstimate(CProfileResults& results, CSampleReader& reader, int probe, int32_t count,
                                     double spm, double sps, int32_t shift)
{
    int32_t rise = 0;
    if (!results.FindRiseThrough(0, count, probe, qrv::EncodeTemperature(kRiseLevel), rise) || rise <= 0)
        return std::nullopt;
    auto valid = [&reader](int32_t s) { return qrv::IsValidReading(reader.GetReading(s)); };
    auto temperature = [&reader](int32_t s) { return qrv::DecodeTemperature(reader.GetReading(s)); };

    if (rise < spm + 1) {
        // Early rise: the first step steeper than the threshold before it.
        const double threshold = std::min(kEarlyRatePerSecond / sps, kEarlyThresholdCap);
        for (int32_t j = 0; j < rise; ++j)
            if (valid(j) && valid(j + 1) && std::fabs(temperature(j) - temperature(j + 1)) > threshold)
                return int64_t(j) + shift;
        return std::nullopt;
    }
    // Late rise: walk back until the minute before is (nearly) flat.
    int32_t r = rise;
    while (r > 0) {
        int32_t s = int32_t(double(r) - spm);  // truncated toward zero
        if (s >= 0 && valid(s))
            --s;
        // A rate is only taken between two readings that hold temperatures.
        if (s >= 0 && valid(s) && valid(r)) {
            const double rate = (temperature(s) - temperature(r)) / ((double(s) - double(r)) / spm);
            if (rate >= 0.0 && rate <= kFlatRatePerMinute)
                return int64_t(r) - 1 + shift;
        }
        --r;
        while (r >= 0 && !valid(r))
            --r;
    }
    return std::nullopt;
}

}  // namespace

uint32_t FindRunStart(CProfileDocument& profile)
{
    CSubDocument::PreserveModified keep(profile);
    const int32_t entry = profile.GetOvenStartSample();
    const int32_t count = profile.GetSampleCount();
    const int32_t interval = profile.GetSampleInterval();
    CProbeDocument* layout = profile.GetProbeDocument();
    if (!layout || count <= 0 || interval <= 0)
        return uint32_t(entry);

    // Indexes count from the first recorded sample while searching.
    profile.SetOvenStartSample(0);
    std::optional<uint32_t> best;
    {
        const double spm = 60000.0 / interval;
        const double sps = 1000.0 / interval;
        CProfileResults results(profile);
        CSampleReader& reader = results.GetReader();
        reader.LoadAllProbes();
        for (int i = 0; i < profile.GetProbeCount(); ++i) {
            if (!layout->IsProbeEnabled(i) || layout->IsAirProbe(i) || !reader.SelectProbe(i))
                continue;
            const auto estimate = probeEstimate(results, reader, i, count, spm, sps, profile.GetProbeShift(i));
            if (estimate && (!best || uint32_t(*estimate) < *best))
                best = uint32_t(*estimate);
        }
    }
    profile.SetOvenStartSample(entry);
    return best ? *best : uint32_t(entry);
}
