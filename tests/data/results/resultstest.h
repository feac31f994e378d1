// Profiles for the results tests, built in memory from closed-form curves:
// every expected value in the tests follows from the curve, not from the
// engine's own output.
#pragma once

#include "data/documenttype.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "tests/support/englishstrings.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace resultstest {

// The English column of the string table, for texts the engine takes by id.
inline void installEnglishStrings()
{
    qrv::SetStringLoader([](int id) {
        const std::map<int, std::string>& table = testsupport::EnglishStrings();
        const auto it = table.find(id);
        return it == table.end() ? std::string() : it->second;
    });
}

using qrv::ReadingWord;

inline ReadingWord T(double celsius) { return qrv::EncodeTemperature(celsius); }

// Rising 2 degrees a second from 20 over samples 0-99, held at 220 over
// 100-199, falling 2 degrees a second over 200-299 (to 22 at 299).
inline double trapezoid(int s)
{
    if (s < 100)
        return 20.0 + 2.0 * s;
    if (s < 200)
        return 220.0;
    return 220.0 - 2.0 * (s - 200);
}

struct ProfileSpec {
    int32_t interval = 1000;
    int32_t ovenStart = 0;
    int32_t capacity = 0;  // above the sample count: a growing profile
    std::vector<std::vector<ReadingWord>> probes;
};

// A new profile with the readings given (one vector per probe, all the same length).
inline void build(CProfileDocument& doc, const ProfileSpec& spec)
{
    ASSERT_TRUE(doc.InitNew(kDocProfile, "results", 0, 0, 0));
    const int32_t n = spec.probes.empty() ? 0 : int32_t(spec.probes[0].size());
    doc.SetProbeCount(int(spec.probes.size()));
    doc.SetSampleInterval(spec.interval);
    doc.SetOvenStartSample(spec.ovenStart);
    if (spec.capacity > n)
        doc.SetSampleCapacity(spec.capacity);
    doc.SetSampleCount(n);
    for (size_t p = 0; p < spec.probes.size(); ++p)
        doc.SetStructValue(18, int(p), spec.probes[p].data(), int(spec.probes[p].size() * 4));
    doc.AllocZoomTable(0);
}

// The profile's own paint type: cure model, limits and cure points
// (temperature in degrees, time in hundredths of a second).
inline void setPaintType(CProfileDocument& doc, int32_t model, double lower, double upper,
                         const std::vector<std::pair<double, int32_t>>& points)
{
    doc.SetLongValue(8, 1, model, CProductDocument::kCureModel);
    doc.SetLongValue(8, 1, int32_t(T(lower)), CProductDocument::kMinTemperature);
    doc.SetLongValue(8, 1, int32_t(T(upper)), CProductDocument::kMaxTemperature);
    doc.SetLongValue(8, 1, int32_t(points.size()), CProductDocument::kCurePointCount);
    for (size_t i = 0; i < points.size(); ++i) {
        doc.SetLongValue(8, 3, points[i].second, int(i));
        doc.SetLongValue(8, 4, int32_t(T(points[i].first)), int(i));
    }
}

inline std::vector<ReadingWord> curve(int n, const std::function<double(int)>& f)
{
    std::vector<ReadingWord> v(size_t(n), 0u);
    for (int s = 0; s < n; ++s)
        v[size_t(s)] = T(f(s));
    return v;
}

}  // namespace resultstest
