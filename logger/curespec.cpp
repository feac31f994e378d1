/*
 * Produces cure windows of time and temperature points in two ways: from typed pairs, which are
 * sorted and brought to three points, or from a paint type, whose points are moved along
 * exponential curves to its temperature limits. Times are held in hundredths of a second and
 * temperatures as encoded words, so the arithmetic on them goes through Minutes and Celsius.
 * Points are kept in order of time, and slots beyond the point count are set to zero before a
 * window is returned.
 */
#include "logger/curespec.h"

#include "data/productdocument.h"
#include "data/readingword.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qrv::logger {

namespace {

double Minutes(int32_t hundredths) { return hundredths / 100.0 / 60.0; }
double Celsius(int32_t word) { return DecodeTemperature(ReadingWord(word)); }

void SwapPoints(CCureSpecification& s, int i, int j)
{
    std::swap(s.m_Times[i], s.m_Times[j]);
    std::swap(s.m_Temperatures[i], s.m_Temperatures[j]);
}

// The first fit moves point 1 to the low temperature, and the second moves point 0 to the high one
// against the moved point. Both lie on the same curve, so both fits use entry 0.
void FitTwoPoints(CCureSpecification& s, CureFit& fit, double low, double high)
{
    if (!FitCureSegment(s, fit, 0, 1, low, 0) || !FitCureSegment(s, fit, 1, 0, high, 0))
        s.m_PointCount = 0;
}

// The middle point stays fixed and joins two curves: entry 0 towards the low temperature, entry 1
// towards the high one.
void FitThreePoints(CCureSpecification& s, CureFit& fit, double low, double high)
{
    if (!FitCureSegment(s, fit, 1, 2, low, 0)) {
        s.m_PointCount = 0;
        return;
    }
    FitCureSegment(s, fit, 1, 0, high, 1);
}

}  // namespace

bool IsSameCure(const CCureSpecification& a, const CCureSpecification& b)
{
    if (a.m_PointCount != b.m_PointCount)
        return false;
    // The count is clamped to the four slots of the arrays. Whole seconds are compared: 6000 and
    // 6099 are the same time, 6099 and 6100 are not.
    for (int i = 0; i < std::clamp(a.m_PointCount, 0, 4); ++i) {
        if (a.m_Temperatures[i] != b.m_Temperatures[i] || a.m_Times[i] / 100 != b.m_Times[i] / 100)
            return false;
    }
    return true;
}

bool IsValidCure(const CCureSpecification& spec) { return spec.m_PointCount >= 2; }

void SortCureByTime(CCureSpecification& spec)
{
    const int n = std::clamp(spec.m_PointCount, 0, 4);
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < n; ++i) {
            // Strictly less: swapping equal times would change their order and never let the loop
            // end.
            if (spec.m_Times[i + 1] < spec.m_Times[i]) {
                SwapPoints(spec, i, i + 1);
                swapped = true;
            }
        }
    }
}

CCureSpecification MakeCureSpecification(const int32_t temperatures[4], const int32_t times[4])
{
    CCureSpecification s;
    for (int i = 0; i < 4; ++i) {
        if (times[i] == 0)
            continue;
        s.m_Times[s.m_PointCount] = times[i];
        s.m_Temperatures[s.m_PointCount] = ReadingWord(temperatures[i]);
        ++s.m_PointCount;
    }
    SortCureByTime(s);
    // Of four points the third in time is dropped, so the shortest and the longest time both stay.
    if (s.m_PointCount == 4) {
        s.m_Times[2] = s.m_Times[3];
        s.m_Temperatures[2] = s.m_Temperatures[3];
        s.m_PointCount = 3;
    }
    // A single point is doubled here and gets a middle in the next step, ending as three equal
    // points.
    if (s.m_PointCount == 1) {
        s.m_Times[1] = s.m_Times[0];
        s.m_Temperatures[1] = s.m_Temperatures[0];
        s.m_PointCount = 2;
    }
    if (s.m_PointCount == 2) {
        s.m_Times[2] = s.m_Times[1];
        s.m_Temperatures[2] = s.m_Temperatures[1];
        s.m_Times[1] = (s.m_Times[0] + s.m_Times[2]) / 2;
        // The mean is taken in degrees, since the words are an encoding. Points of 60000 at 200
        // degrees and 120000 at 160 degrees get a middle of 90000 at 180 degrees.
        s.m_Temperatures[1] = EncodeTemperature((Celsius(s.m_Temperatures[0]) + Celsius(s.m_Temperatures[2])) / 2);
        s.m_PointCount = 3;
    }
    for (int i = s.m_PointCount; i < 4; ++i) {
        s.m_Times[i] = 0;
        s.m_Temperatures[i] = 0;
    }
    return s;
}

bool FitCureSegment(CCureSpecification& spec, CureFit& fit, int fixed, int moved, double target, int entry)
{
    const double ta = Minutes(spec.m_Times[fixed]), tb = Minutes(spec.m_Times[moved]);
    const double Ta = Celsius(spec.m_Temperatures[fixed]), Tb = Celsius(spec.m_Temperatures[moved]);
    // Equal temperatures would divide by zero, and the logarithm needs positive times.
    if (Ta == Tb || ta <= 0 || tb <= 0)
        return false;
    // Example: 10 minutes at 200 degrees and 20 at 180 give b = ln 2 / -20 and a = 10240. For a
    // target of 160 degrees the time becomes 40 minutes, stored as 240000.
    const double b = std::log(tb / ta) / (Tb - Ta);
    const double a = ta / std::exp(b * Ta);
    fit.a[entry] = a;
    fit.b[entry] = b;
    const double hundredths = a * std::exp(b * target) * 100 * 60 + 0.5;
    // Capped before the conversion, because converting a double beyond the range of int32_t is
    // undefined.
    spec.m_Times[moved] = hundredths >= 2147483647.0 ? 2147483647 : int32_t(hundredths);
    spec.m_Temperatures[moved] = EncodeTemperature(target);
    return true;
}

CCureSpecification CreateCureFromProduct(CProductDocument& paint, CureFit* fitOut)
{
    CureFit fit;
    CCureSpecification s;
    const int n = std::max(paint.GetValue(3), 0);
    const double low = Celsius(paint.GetValue(5));
    const double high = Celsius(paint.GetValue(6));
    std::vector<std::pair<int32_t, int32_t>> points;  // time, temperature
    for (int i = 0; i < n; ++i) {
        int32_t time = 0, temperature = 0;
        if (paint.GetCurePoint(i, &time, &temperature))
            points.push_back({time, temperature});
    }
    std::stable_sort(points.begin(), points.end(), [](auto& x, auto& y) { return x.first < y.first; });
    // Keeps the two shortest times and the longest, which also fits the points into the arrays.
    if (points.size() > 3) {
        const auto last = points.back();
        points.resize(2);
        points.push_back(last);
    }
    s.m_PointCount = int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        s.m_Times[i] = points[i].first;
        s.m_Temperatures[i] = ReadingWord(points[i].second);
    }
    // The window must not rise in temperature as time grows.
    if (s.m_PointCount == 3) {
        // The two swaps turn p0, p1, p2 into p1, p2, p0, so the shorter count drops p0. In the
        // other case the last point is dropped where it stands.
        if (Celsius(s.m_Temperatures[0]) < Celsius(s.m_Temperatures[1])) {
            SwapPoints(s, 0, 1);
            SwapPoints(s, 1, 2);
            s.m_PointCount = 2;
        } else if (Celsius(s.m_Temperatures[1]) < Celsius(s.m_Temperatures[2])) {
            s.m_PointCount = 2;
        }
    }
    if (s.m_PointCount == 2)
        FitTwoPoints(s, fit, low, high);
    else if (s.m_PointCount == 3)
        FitThreePoints(s, fit, low, high);
    else
        s.m_PointCount = 0;
    // Noted before equal points are merged: a window that shrinks to one point is still accepted,
    // but one that never had two is not.
    const bool hadWindow = s.m_PointCount >= 2;
    for (int i = 0; i + 1 < s.m_PointCount;) {
        if (s.m_Times[i] == s.m_Times[i + 1] && s.m_Temperatures[i] == s.m_Temperatures[i + 1]) {
            // Moves the duplicate to the end, with its fit entries, and shortens the count. i
            // stays put so that the point moving up is compared too.
            for (int j = i + 1; j + 1 < s.m_PointCount; ++j) {
                SwapPoints(s, j, j + 1);
                if (j < 2) {
                    std::swap(fit.a[j], fit.a[j + 1]);
                    std::swap(fit.b[j], fit.b[j + 1]);
                }
            }
            --s.m_PointCount;
        } else {
            ++i;
        }
    }
    bool valid = hadWindow && s.m_PointCount >= 1;
    for (int i = 0; i < s.m_PointCount; ++i) {
        // Limited before the order check; two times cut to the same limit still pass, as equal
        // neighbours are allowed.
        s.m_Times[i] = std::min(s.m_Times[i], kMaxCureTime);
    }
    for (int i = 0; valid && i < s.m_PointCount; ++i) {
        if (i + 1 < s.m_PointCount)
            valid = s.m_Times[i] >= 1 && s.m_Times[i] <= s.m_Times[i + 1];
        else
            valid = s.m_Times[i] > 0;
    }
    if (!valid)
        s.m_PointCount = 0;
    for (int i = std::max(s.m_PointCount, 0); i < 4; ++i) {
        s.m_Times[i] = 0;
        s.m_Temperatures[i] = 0;
    }
    if (fitOut)
        *fitOut = fit;
    return s;
}

}  // namespace qrv::logger
