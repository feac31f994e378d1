// Profiles for the sheet tests: three probes of closed-form curves (a
// trapezoid rising 2 degrees a second from 20 to 220, held, falling; the
// same less 10 degrees; half of it), with result columns given by kind.
#pragma once

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/resultcolumn.h"
#include "tests/data/results/resultstest.h"

#include <string>
#include <vector>

namespace sheettest {

using resultstest::trapezoid;

inline void buildProfile(CProfileDocument& doc, int samples = 300, bool withEmptyProbe = false)
{
    resultstest::ProfileSpec spec;
    spec.probes.push_back(resultstest::curve(samples, trapezoid));
    spec.probes.push_back(resultstest::curve(samples, [](int s) { return trapezoid(s) - 10.0; }));
    spec.probes.push_back(resultstest::curve(samples, [](int s) { return trapezoid(s) / 2.0; }));
    if (withEmptyProbe)
        spec.probes.push_back(std::vector<qrv::ReadingWord>(size_t(samples), 0u));
    resultstest::build(doc, spec);
}

inline void addColumn(CProfileDocument& doc, int kind, double level = 0, int range = -2)
{
    CResultColumn c;
    c.SetKind(kind);
    c.SetZoomRange(range);
    c.SetIncludeAir(true);
    c.SetIncludeVirtual(1);
    c.SetParameter(0, int32_t(qrv::EncodeTemperature(level)));
    const int n = doc.GetOption(4);
    doc.SetResultColumn(0, n, c, "$$");
    doc.SetOption(4, n + 1);
}

inline std::vector<int> kinds(CProfileDocument& doc)
{
    std::vector<int> out;
    for (int n = 0; n < doc.GetOption(4); ++n) {
        CResultColumn c;
        std::string title;
        doc.GetResultColumn(0, n, c, title);
        out.push_back(c.GetKind());
    }
    return out;
}

}  // namespace sheettest
