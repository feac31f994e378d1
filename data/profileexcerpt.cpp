#include "data/profileexcerpt.h"

#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/samplereader.h"
#include "data/tarvelcurvedocument.h"
#include "data/tolerancebanddocument.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using namespace qrv;

namespace {

constexpr int kTagReadings = 18;

// The probes of a group: -6/-3 all, -5/-2 without the air flag, -4/-1 air probes.
bool inGroup(CProfileDocument& profile, int source, int p)
{
    switch (source) {
    case kCurveAverageAll:
    case kCurveEnvelopeAll: return true;
    case kCurveAverageNonAir:
    case kCurveEnvelopeNonAir: return !profile.IsAirProbe(p);
    case kCurveAverageAir:
    case kCurveEnvelopeAir: return profile.IsAirProbe(p);
    default: return false;
    }
}

// Sample index of point i: i x step after the oven start, at most the last sample.
int32_t pointSample(CProfileDocument& profile, CSampleReader& reader, int32_t stepMs, int32_t i)
{
    const double t = double(stepMs) * i / 1000.0;
    const int32_t last = std::max(profile.GetSampleCount() - 1, 0);
    return std::clamp(reader.SecondsToSample(t), 0, last);
}

template <typename ValueAt>
void samplePoints(CProfileDocument& profile, CSampleReader& reader, bool smoothing, double* out, int32_t stepMs,
                  int32_t n, ValueAt valueAt)
{
    const int32_t interval = profile.GetSampleInterval();
    const int32_t w = interval > 0 ? stepMs / interval : 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = pointSample(profile, reader, stepMs, i);
        if (!smoothing) {
            out[i] = out[n + i] = valueAt(x);
            continue;
        }
        double sum = 0;
        int count = 0;
        for (int32_t s = std::max(0, x - w); s <= x; ++s, ++count)
            sum += valueAt(s);
        out[i] = out[n + i] = count ? sum / count : 0.0;
    }
}

}  // namespace

int SampleProbeCurve(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                     int32_t stepMs, int32_t n)
{
    ReadingWord* buffer = nullptr;
    if (source < 0 || source >= profile.GetProbeCount() || !profile.AllocateProbe(source, buffer))
        return 0;
    const int32_t count = profile.GetSampleCount();
    samplePoints(profile, reader, smoothing, out, stepMs, n, [&](int32_t s) {
        return s >= 0 && s < count ? DecodeTemperature(buffer[s]) : 0.0;
    });
    profile.FreeProbe(source, buffer, false);
    return 1;
}

double GetGroupAverage(CProfileDocument& profile, int source, CSampleReader& reader, int32_t s)
{
    double sum = 0;
    int members = 0;
    const int probes = reader.GetProbeCount();
    for (int p = 0; p < probes; ++p) {
        if (!inGroup(profile, source, p))
            continue;
        ++members;
        sum += DecodeTemperature(reader.GetProbeReading(p, s));  // not a temperature: 0
    }
    return members ? sum / members : 0.0;
}

int GetGroupEnvelope(CProfileDocument& profile, int source, CSampleReader& reader, int32_t s, double& highest,
                     double& lowest)
{
    int found = 0;
    const int probes = reader.GetProbeCount();
    for (int p = 0; p < probes; ++p) {
        if (!inGroup(profile, source, p))
            continue;
        const ReadingWord w = reader.GetProbeReading(p, s);
        if (!IsValidReading(w) || ReadingKind(w) != kReadingKindTemperature)
            continue;
        const double v = DecodeTemperature(w);
        if (found++ == 0)
            highest = lowest = v;
        else if (v > highest)
            highest = v;
        else if (v < lowest)
            lowest = v;
    }
    return found;
}

int SampleAverageCurve(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                       int32_t stepMs, int32_t n)
{
    if (source < kCurveAverageAll || source > kCurveAverageAir)
        return 0;
    reader.LoadAllProbes();
    samplePoints(profile, reader, smoothing, out, stepMs, n,
                 [&](int32_t s) { return GetGroupAverage(profile, source, reader, s); });
    reader.ReleaseAllProbes();
    return 1;
}

int SampleEnvelopeCurve(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                        int32_t stepMs, int32_t n)
{
    if (source < kCurveEnvelopeAll || source > kCurveEnvelopeAir)
        return 0;
    reader.LoadAllProbes();
    const int32_t interval = profile.GetSampleInterval();
    const int32_t w = interval > 0 ? stepMs / interval : 0;
    double high = 0, low = 0;  // the previous point's values stay where no probe has one
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = pointSample(profile, reader, stepMs, i);
        if (!smoothing) {
            GetGroupEnvelope(profile, source, reader, x, high, low);
            out[i] = high;
            out[n + i] = low;
            continue;
        }
        double sumHigh = 0, sumLow = 0;
        int count = 0;
        for (int32_t s = std::max(0, x - w); s <= x; ++s, ++count) {
            GetGroupEnvelope(profile, source, reader, s, high, low);
            sumHigh += high;
            sumLow += low;
        }
        out[i] = count ? sumHigh / count : high;
        out[n + i] = count ? sumLow / count : low;
    }
    reader.ReleaseAllProbes();
    return 1;
}

int GetCurveSamples(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                    int32_t stepMs, int32_t n)
{
    if (source >= 0)
        return SampleProbeCurve(profile, source, smoothing, reader, out, stepMs, n);
    if (source >= kCurveAverageAll && source <= kCurveAverageAir)
        return SampleAverageCurve(profile, source, smoothing, reader, out, stepMs, n);
    if (source >= kCurveEnvelopeAll && source <= kCurveEnvelopeAir)
        return SampleEnvelopeCurve(profile, source, smoothing, reader, out, stepMs, n);
    return 0;
}

void CurveStepAndCount(CProfileDocument& profile, int points, int32_t& stepMs, int32_t& n)
{
    stepMs = 0;
    n = 0;
    if (points <= 0)
        return;
    CSampleReader reader(profile);
    const double d = reader.SampleToSeconds(profile.GetSampleCount());
    const double step = std::trunc((d * 10 + 0.5) / points * 100);
    if (!(step >= 1) || step > 2e9)
        return;
    stepMs = int32_t(step);
    n = int32_t(std::clamp(std::trunc(d / (stepMs / 1000.0)), 0.0, 1e8));
}

namespace {

// Samples the curve of a band or a reference curve; empty on failure.
std::vector<double> sampleCurve(CProfileDocument& profile, int source, bool smoothing, int points, int32_t& stepMs,
                                int32_t& n, int& result)
{
    result = 0;
    CurveStepAndCount(profile, points, stepMs, n);
    if (n <= 0)
        return {};
    std::vector<double> out;
    try {
        out.assign(size_t(n) * 2, 0.0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    CSampleReader reader(profile);
    result = GetCurveSamples(profile, source, smoothing, reader, out.data(), stepMs, n);
    if (result != 1)
        out.clear();
    return out;
}

bool writeProbe(CProfileDocument& doc, int p, const std::vector<ReadingWord>& words)
{
    ReadingWord* buffer = nullptr;
    if (!doc.AllocateProbe(p, buffer))
        return false;
    std::copy(words.begin(), words.end(), buffer);
    return doc.FreeProbe(p, buffer, true);
}

// The derived document's counters, readings and zoom, then the save.
bool finishDerived(CToleranceBandDocument& doc, const std::string& path, int32_t n, int probes, int32_t stepMs,
                   const std::vector<std::vector<ReadingWord>>& channels)
{
    doc.SetInfo(ZLM_NUMBER_OF_PROBES, probes);
    doc.SetInfo(ZLM_OVEN_START_OFFSET, 0);
    doc.SetOvenStartSample(0);
    doc.SetSampleCount(n);
    doc.SetProbeCount(probes);
    doc.SetSampleInterval(stepMs);
    for (int p = 0; p < probes; ++p)
        if (!writeProbe(doc, p, channels[size_t(p)]))
            return false;
    doc.ReloadCachedValues();
    doc.SetZoomRange(-2, 0, n);
    doc.SetZoomRange(-3, 0, n);
    return true;
}

}  // namespace

int SaveAsToleranceBand(CProfileDocument& profile, const std::string& path, int source, bool smoothing,
                        double offset1, double offset2, int points)
{
    int32_t stepMs = 0, n = 0;
    int result = 0;
    const std::vector<double> v = sampleCurve(profile, source, smoothing, points, stepMs, n, result);
    if (v.empty())
        return result == 1 ? 0 : result;
    CToleranceBandDocument band;
    if (!band.InitNew(kDocToleranceBand, path, 0, 0, 0))
        return 0;
    band.MergeBlocks(profile, kTagReadings);
    std::vector<std::vector<ReadingWord>> channels(2, std::vector<ReadingWord>(size_t(n)));
    for (int32_t i = 0; i < n; ++i) {
        channels[0][size_t(i)] = EncodeTemperature(v[size_t(i)] + offset1);
        channels[1][size_t(i)] = EncodeTemperature(v[size_t(n + i)] - offset2);
    }
    if (!finishDerived(band, path, n, 2, stepMs, channels))
        return 0;
    band.SetColour(0, 0xFFE3C8);
    band.SetColour(1, 0xFFE3C8);
    return band.SaveAs(path) ? 1 : 0;
}

int SaveAsReferenceCurve(CProfileDocument& profile, const std::string& path, int source, bool smoothing,
                         int points)
{
    int32_t stepMs = 0, n = 0;
    int result = 0;
    const std::vector<double> v = sampleCurve(profile, source, smoothing, points, stepMs, n, result);
    if (v.empty())
        return result == 1 ? 0 : result;
    CTarvelCurveDocument curve;
    if (!curve.InitNew(kDocTarvelCurve, path, 0, 0, 0))
        return 0;
    curve.MergeBlocks(profile, kTagReadings);
    std::vector<std::vector<ReadingWord>> channels(1, std::vector<ReadingWord>(size_t(n)));
    for (int32_t i = 0; i < n; ++i)
        channels[0][size_t(i)] = EncodeTemperature((v[size_t(i)] + v[size_t(n + i)]) / 2);
    if (!finishDerived(curve, path, n, 1, stepMs, channels))
        return 0;
    curve.SetColour(0, 0x80FFFF);
    return curve.SaveAs(path) ? 1 : 0;
}

bool SaveRangeAs(CProfileDocument& profile, const std::string& path, float x1, float x2, float y1, float y2)
{
    CSampleReader reader(profile);
    const int32_t count = profile.GetSampleCount();
    const int32_t start = std::clamp(reader.SecondsToSample(x1), 0, count);
    // A range whose end lies before its start saves no samples.
    const int32_t end = std::clamp(reader.SecondsToSample(x2), start, count);
    const int32_t n = end - start;

    int probes = 0;
    while (probes < profile.GetProbeCount() && !profile.IsComputedProbe(probes))
        ++probes;

    CProfileDocument range;
    if (!range.InitNew(kDocProfile, path, 0, 0, 0))
        return false;
    range.MergeBlocks(profile, kTagReadings);
    range.SetInfo(ZLM_NUMBER_OF_PROBES, probes);
    range.SetSampleCount(n);
    range.SetProbeCount(probes);
    range.SetSampleInterval(profile.GetSampleInterval());
    range.SetInfo(ZLM_SAMPLE_RATE, profile.GetSampleInterval());
    for (int p = 0; p < probes; ++p) {
        ReadingWord* from = nullptr;
        if (!profile.AllocateProbe(p, from))
            return false;
        ReadingWord* to = nullptr;
        if (!range.AllocateProbe(p, to)) {
            profile.FreeProbe(p, from, false);
            return false;
        }
        std::copy(from + start, from + end, to);
        range.FreeProbe(p, to, true);
        profile.FreeProbe(p, from, false);
    }
    range.ReloadCachedValues();
    range.SetOvenStartSample(profile.GetOvenStartSample() - start);
    range.SetInfo(ZLM_OVEN_START_OFFSET, profile.GetOvenStartSample() - start);
    range.SetZoomRange(-2, 0, n);
    range.SetZoomRange(-3, 0, n);
    const float zoom[4] = {x1, y1, x2, y2};
    range.SetSavedZoom(zoom);
    return range.SaveAs(path);
}
