/*
 * Estimates the oven start by searching each suitable probe's readings for the beginning of its
 * rise and taking the earliest result. FindRunStart sets the profile's oven start to 0 for the
 * search, so that samples count from the start of the recording, and puts it back afterwards.
 * ProbeEstimate treats early and late rises differently.
 */
#include "logger/runstart.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/readingword.h"
#include "data/samplereader.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool Valid(qrv::ReadingWord word) { return word != 0 && !qrv::IsErrorReading(word); }

double Celsius(qrv::ReadingWord word) { return qrv::DecodeTemperature(word); }

// The estimate of one probe, or none.
std::optional<uint32_t> ProbeEstimate(CProfileResults& engine, CSampleReader& reader, int probe, int32_t samples,
                                      double spm, double sps, int32_t shift)
{
    int32_t rise = 0;
    // A rise at sample 0 gives no estimate, since no earlier readings exist to search.
    if (!engine.FindRiseThrough(0, samples, probe, qrv::EncodeTemperature(60.0), rise) || rise <= 0)
        return std::nullopt;
    reader.SelectProbe(probe);
    auto at = [&](int32_t s) { return reader.GetReading(s); };
    if (rise < spm + 1) {
        // Early rise: the first step steeper than 1.5 degrees a second.
        const double threshold = std::min(1.5 / sps, 5.0);
        // The threshold is per sample: at 500 ms it is 1.5 / 2 = 0.75 degrees, and at 10 s the 15
        // degrees are capped at 5. A fall of that size counts too.
        for (int32_t j = 0; j < rise; ++j) {
            const qrv::ReadingWord a = at(j), b = at(j + 1);
            if (Valid(a) && Valid(b) && std::fabs(Celsius(a) - Celsius(b)) > threshold)
                return uint32_t(j + shift);
        }
        return std::nullopt;
    }
    // Late rise: walk back to the last minute that climbs gently.
    int32_t r = rise;
    while (r > 0) {
        int32_t s = int32_t(r - spm);
        if (s >= 0 && Valid(at(s)))
            --s;
        if (s >= 0) {
            // Degrees per minute. The time difference is negative, so a climb comes out positive
            // and a fall negative, which the test below rejects.
            const double rate = (Celsius(at(s)) - Celsius(at(r))) / ((double(s) - r) / spm);
            if (rate >= 0 && rate <= 2.0)
                return uint32_t(r - 1 + shift);
        }
        --r;
        // Skips unusable readings, so the next rate starts from a valid one.
        while (r >= 0 && !Valid(at(r)))
            --r;
    }
    return std::nullopt;
}

}  // namespace

uint32_t FindRunStart(CProfileDocument& profile)
{
    const int32_t entry = profile.GetOvenStartSample();
    const int32_t samples = profile.GetSampleCount();
    const double interval = double(profile.GetSampleInterval());
    CProbeDocument* layout = profile.GetProbeDocument();
    if (!layout || interval <= 0 || samples <= 0)
        return uint32_t(entry);
    // The interval is in milliseconds: 500 gives 120 samples a minute and 2 a second.
    const double spm = 60000.0 / interval;
    const double sps = 1000.0 / interval;

    profile.SetOvenStartSample(0);
    std::optional<uint32_t> best;
    {
        CProfileResults engine(profile);
        CSampleReader& reader = engine.GetReader();
        reader.LoadAllProbes();
        for (int i = 0; i < profile.GetProbeCount(); ++i) {
            if (!layout->IsProbeEnabled(i) || layout->IsAirProbe(i))
                continue;
            const auto estimate =
                ProbeEstimate(engine, reader, i, samples, spm, sps, profile.GetProbeShift(i));
            if (estimate && (!best || *estimate < *best))
                best = estimate;
        }
    }
    // Every early return lies before the change to 0, so this one restore is enough.
    profile.SetOvenStartSample(entry);
    return best ? *best : uint32_t(entry);
}
