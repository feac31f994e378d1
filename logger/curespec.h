// Cure windows as the logger holds them: up to four (time, temperature)
// points. Built from four pairs the user typed or fitted from a paint type
// of the library along exponential time-temperature curves.
#pragma once

#include "data/loggerlink.h"

class CProductDocument;

namespace qrv::logger {

// Fitted segments: time(T) = a * exp(b * T), minutes and degrees Celsius.
struct CureFit {
    double a[3] = {};
    double b[3] = {};
};

// Longest time a point keeps (hundredths of a second).
constexpr int32_t kMaxCureTime = 6553500;

// Same point count and, for each point, the same temperature word and the
// same time in whole seconds.
bool IsSameCure(const CCureSpecification& a, const CCureSpecification& b);
// Two or more points.
bool IsValidCure(const CCureSpecification& spec);
// Ascending time; points of equal time keep their order.
void SortCureByTime(CCureSpecification& spec);

// From four temperatures (reading words) and times (hundredths); pairs with
// time 0 are dropped. The result has 3 points, or 0 when every time was 0.
CCureSpecification MakeCureSpecification(const int32_t temperatures[4], const int32_t times[4]);

// Moves point `moved` to `target` degrees along the curve through it and
// point `fixed`; fit entry `entry` gets the curve. False, and nothing
// changed, when the two temperatures are equal.
bool FitCureSegment(CCureSpecification& spec, CureFit& fit, int fixed, int moved, double target, int entry);

// The window of a paint type: its cure points stretched to its lowest and
// highest cure temperature. Point count 0 when no valid window results.
CCureSpecification CreateCureFromProduct(CProductDocument& paint, CureFit* fit = nullptr);

}  // namespace qrv::logger
