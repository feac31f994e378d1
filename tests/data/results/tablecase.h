// Profiles and result columns made from a run of choices (bytes of a fuzz
// input, or of a seeded generator), and the check of every cell of the
// results table against the plain reference: every column kind over every
// zoom range, both temperature units, oven starts, probe shifts, gaps and
// error words, asynchronous blocks of several probes, computed air probes,
// growing profiles; then tables made again on the unchanged profile and
// after changes (interval, readings, blocks, oven start, sample count).
#pragma once

#include "data/documenttype.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "tests/data/profile/libraryfiles.h"
#include "tests/data/results/plainresults.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tablecase {

using qrv::ReadingWord;

// Choices taken one by one from bytes; 0 once they run out.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint32_t pick(uint32_t n)
    {
        if (n <= 1)
            return 0;
        uint32_t v = 0;
        for (uint32_t span = 1; span < n && span < (1u << 24); span <<= 8)
            v = (v << 8) | (m_at < m_size ? m_data[m_at++] : 0);
        return v % n;
    }
    bool chance(uint32_t oneIn) { return pick(oneIn) == 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The oven (zones of 5, 20 and 10 m) and its set-up at 3.6 km/h (1 m/s),
// written once into the folder.
inline std::string ovenSetup(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / "line.ost";
    if (!std::filesystem::exists(path))
        libraryfiles::writeOvenAndSetup(folder, {5000, 20000, 10000}, 3600000);
    return path.string();
}

inline ReadingWord T(double c) { return qrv::EncodeTemperature(c); }

// A reading of probe p at sample s: temperatures on a coarse grid (so that
// equal readings and levels are met), now and then an error word, 0, a
// humidity, gloss or kind-9 word.
inline ReadingWord word(Choices& c, int shape, int32_t s, int32_t n)
{
    if (c.chance(14)) {
        static const ReadingWord odd[] = {0u, 0x80000001u, 0x80000002u, 0x80000003u, 0x80000005u,
                                          qrv::EncodeHumidity(55.5), qrv::EncodeGloss(12.34), (9u << 24) | 480000u};
        return odd[c.pick(8)];
    }
    const double x = n > 1 ? double(s) / (n - 1) : 0;
    double v = 0;
    switch (shape) {
    case 0: v = 20 + 220 * std::sin(3.14159 * x); break;    // rise and fall
    case 1: v = x < 0.3 ? 20 + 600 * x : x < 0.7 ? 200 : 200 - 500 * (x - 0.7); break;
    case 2: v = 150 + 60 * std::sin(s * 0.7); break;         // around the levels
    default: v = 40 + 4 * s; break;                          // a steady rise
    }
    if (shape == 4)
        return qrv::EncodeHumidity(std::clamp(30 + 40 * x, 0.0, 100.0) + c.pick(4));
    return T(std::round(v / 5) * 5 + 5 * double(c.pick(3)));
}

inline std::vector<qrv::AsynchSample> asynchSamples(Choices& c, int32_t samples, int64_t interval)
{
    std::vector<qrv::AsynchSample> out;
    const int64_t span = std::max<int64_t>(1, int64_t(samples + 3) * interval);
    for (uint32_t i = 0, n = 1 + c.pick(40); i < n; ++i) {
        int64_t t = int64_t(c.pick(uint32_t(std::min<int64_t>(span + 2000, 1 << 30)))) - 1000;
        if (c.chance(4) && interval > 0)
            t = t / interval * interval;  // on a regular sample's time
        out.push_back({t, c.chance(10) ? ReadingWord(0x80000001u + c.pick(5)) : T(100 + 5 * double(c.pick(40)))});
    }
    if (!c.chance(4))
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return out;
}

// A profile from the choices; `folder` holds the oven set-up for probe shifts and zones.
inline void build(CProfileDocument& doc, Choices& c, const std::filesystem::path& folder)
{
    static const int32_t intervals[] = {1000, 400, 1500, 10000, 250, 3600000, 7};
    doc.InitNew(kDocProfile, "table", 0, 0, 0);
    const int probes = 1 + int(c.pick(6));
    const int32_t samples = c.chance(6) ? int32_t(c.pick(14)) : 20 + int32_t(c.pick(260));
    const int32_t interval = intervals[c.pick(7)];
    doc.SetProbeCount(probes);
    doc.SetSampleInterval(interval);
    doc.SetOvenStartSample(int32_t(c.pick(uint32_t(std::min(samples, 8) + 1))));
    if (c.chance(8))
        doc.SetSampleCapacity(samples + 10);  // still growing
    doc.SetSampleCount(samples);
    for (int p = 0; p < probes; ++p) {
        const int shape = int(c.pick(5));
        std::vector<ReadingWord> v(static_cast<size_t>(samples));
        for (int32_t s = 0; s < samples; ++s)
            v[size_t(s)] = word(c, shape, s, samples);
        // Now and then readings shorter than the run.
        const size_t kept = c.chance(10) ? v.size() / 2 : v.size();
        doc.SetStructValue(18, p, v.data(), int(kept * 4));
    }
    CProbeDocument* layout = doc.GetProbeDocument();
    if (layout) {
        layout->SetLayoutValue(7, 0);  // lags as stored
        for (int p = 0; p < probes; ++p) {
            layout->SetAirProbe(p, c.chance(4));
            layout->SetProbeEnabled(p, !c.chance(6));
            layout->SetProbeLag(p, int32_t(c.pick(4)) * 1000);  // mm: 1 s each at 1 m/s
        }
    }
    if (c.chance(2))
        doc.SetLink(0, ovenSetup(folder));
    // A computed probe, an air probe too now and then.
    if (c.chance(4) && samples > 0) {
        std::vector<ReadingWord> v(static_cast<size_t>(samples));
        for (int32_t s = 0; s < samples; ++s)
            v[size_t(s)] = word(c, 0, s, samples);
        const int index = doc.AddComputedProbe(v.data(), samples);
        if (index >= 0 && layout)
            layout->SetAirProbe(index, c.chance(2));
    }
    for (uint32_t b = 0, blocks = c.chance(3) ? 0 : 1 + c.pick(5); b < blocks; ++b) {
        const auto samplesOf = asynchSamples(c, samples, interval);
        // Probes of the profile, and now and then one beyond them.
        const int probe = int(c.pick(uint32_t(doc.GetProbeCount() + 1)));
        doc.GetAsynchBlocks().push_back(
            qrv::NewAsynchBlockOfData(uint16_t(probe), 0, 0, uint16_t(samplesOf.size()), samplesOf.data()));
    }
    // The paint type: exponential, linear or another model; now and then
    // two points at one temperature (a segment without coefficients).
    std::vector<std::pair<double, int32_t>> points = {{180, 20 * 6000}, {200, 10 * 6000}};
    if (c.chance(3))
        points.push_back({220, 5 * 6000});
    if (c.chance(8))
        points[1].first = 180;
    const int32_t model = int32_t(c.pick(3));
    doc.SetLongValue(8, 1, model, CProductDocument::kCureModel);
    doc.SetLongValue(8, 1, int32_t(T(50 + 40 * double(c.pick(3)))), CProductDocument::kMinTemperature);
    doc.SetLongValue(8, 1, int32_t(T(210 + 20 * double(c.pick(3)))), CProductDocument::kMaxTemperature);
    doc.SetLongValue(8, 1, int32_t(points.size()), CProductDocument::kCurePointCount);
    for (size_t i = 0; i < points.size(); ++i) {
        doc.SetLongValue(8, 3, points[i].second, int(i));
        doc.SetLongValue(8, 4, int32_t(T(points[i].first)), int(i));
    }
    doc.AllocZoomTable(0);
    const int32_t a = int32_t(c.pick(uint32_t(samples + 1)));
    doc.SetZoomRange(-1, a, a + int32_t(c.pick(uint32_t(samples + 1))));
}

// Columns of every kind (and two outside the kinds), each over some range
// with some options and levels.
inline std::vector<CResultColumn> columns(Choices& c)
{
    std::vector<CResultColumn> out;
    static const double levels[] = {100, 150, 180, 200, 60, 230};
    for (int kind = -1; kind <= 19; ++kind) {
        for (uint32_t n = 0, count = 1 + c.pick(2); n < count; ++n) {
            CResultColumn col;
            col.SetKind(kind);
            col.SetZoomRange(int32_t(c.pick(7)) - 3);  // process, full, current, three zones
            col.SetIncludeAir(c.chance(2));
            col.SetIncludeVirtual(c.chance(2) ? 0 : 1);
            for (int i = 0; i < 2; ++i) {
                col.SetParameter(i, int32_t(T(levels[c.pick(6)])));
                col.SetParameterSource(i, c.chance(4) ? uint8_t(1 + c.pick(4)) : uint8_t(0));
            }
            if (c.chance(4))
                col.SetParameter(0, int32_t(qrv::EncodeHumidity(50)));
            col.SetDuration(0, int32_t(c.pick(4)) * 3000);
            out.push_back(col);
        }
    }
    return out;
}

// Every cell (both units) of a new engine on the profile against the
// reference: the first disagreement told, empty when none.
inline std::string compareTable(CProfileDocument& doc, const std::vector<CResultColumn>& cols)
{
    const plainresults::PlainResults reference(doc);
    CProfileResults engine(doc);
    for (size_t k = 0; k < cols.size(); ++k) {
        const CResultColumn& col = cols[k];
        for (int p = 0; p < doc.GetProbeCount(); ++p) {
            for (int unit = 0; unit < 2; ++unit) {
                std::string got;
                engine.FormatColumnValue(col, p, got, unit);
                const int64_t gotFound = engine.GetFoundTime64();
                int64_t found = -1;
                const std::string want = reference.cell(col, p, unit, found);
                bool same = got == want && gotFound == found;
                if (!same && got != want && gotFound == found) {
                    // Sums of doubles may end a last bit apart and round
                    // differently: such cells hold when the numbers agree.
                    int32_t start = 0, end = 0;
                    doc.GetZoomRange(col.GetZoomRange(), start, end);
                    if (col.GetKind() == 18) {
                        const double a = engine.GetStandardDeviation(start, end, p),
                                     b = reference.deviation(start, end, p);
                        same = std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b));
                    } else if (col.GetKind() == 14) {
                        double a = 0, b = 0;
                        int32_t capped = 0, linear = 0;
                        bool isLinear = false, fault = false;
                        const bool ea = engine.GetCureIndex(start, end, p, a, capped, linear);
                        const bool eb = reference.cureIndex(start, end, p, b, isLinear, fault);
                        same = ea == eb && std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b));
                    }
                }
                if (!same) {
                    std::ostringstream s;
                    s << "column " << k << " (kind " << col.GetKind() << ", range " << col.GetZoomRange()
                      << ") probe " << p << " unit " << unit << ": engine \"" << got << "\" found " << gotFound
                      << ", reference \"" << want << "\" found " << found;
                    return s.str();
                }
            }
        }
    }
    return {};
}

// A change of the profile from the choices, after which a table is made again.
inline void change(CProfileDocument& doc, Choices& c)
{
    const int32_t samples = doc.GetSampleCount();
    switch (c.pick(6)) {
    case 0: doc.SetSampleInterval(doc.GetSampleInterval() == 1000 ? 1500 : 1000); break;
    case 1: {
        const auto more = asynchSamples(c, samples, std::max(1, doc.GetSampleInterval()));
        doc.GetAsynchBlocks().push_back(qrv::NewAsynchBlockOfData(uint16_t(c.pick(uint32_t(doc.GetProbeCount()))),
                                                                  0, 0, uint16_t(more.size()), more.data()));
        break;
    }
    case 2: {
        std::vector<ReadingWord> v(static_cast<size_t>(samples));
        for (int32_t s = 0; s < samples; ++s)
            v[size_t(s)] = word(c, int(c.pick(4)), s, samples);
        doc.SetStructValue(18, 0, v.data(), int(v.size() * 4));
        break;
    }
    case 3: doc.SetOvenStartSample(int32_t(c.pick(uint32_t(std::min(samples, 8) + 1)))); break;
    case 4:
        if (!doc.GetAsynchBlocks().empty())
            doc.GetAsynchBlocks().erase(doc.GetAsynchBlocks().begin());
        break;
    default:
        // Fewer samples than the capacity: a growing profile.
        doc.SetSampleCount(samples / 2);
        break;
    }
    doc.AllocZoomTable(0);
}

// The whole check of one case: the table, the table made again on the
// unchanged profile, and the tables after a few changes.
inline std::string check(const uint8_t* data, size_t size, const std::filesystem::path& folder)
{
    Choices c(data, size);
    CProfileDocument doc;
    build(doc, c, folder);
    const std::vector<CResultColumn> cols = columns(c);
    for (int round = 0; round < 4; ++round) {
        std::string failed = compareTable(doc, cols);
        if (failed.empty() && round == 0)
            if (failed = compareTable(doc, cols); !failed.empty())  // made again on the unchanged profile
                failed = "made again: " + failed;
        if (!failed.empty())
            return "round " + std::to_string(round) + ": " + failed;
        change(doc, c);
    }
    return {};
}

}  // namespace tablecase
