// New documents made from a profile: a time range saved as a profile of its
// own, a tolerance band around a probe curve and a reference cure curve. The
// band and the curve are sampled at a fixed step from one probe, the average
// of a probe group or the envelope of a probe group, optionally smoothed by a
// rolling average over one step. The new document is written at once and not
// kept open.
#pragma once

#include <cstdint>
#include <string>

class CProfileDocument;
class CSampleReader;

// Sources of a band or curve besides a probe index (0 and up).
enum CurveSource : int {
    kCurveEnvelopeAir = -1,
    kCurveEnvelopeNonAir = -2,
    kCurveEnvelopeAll = -3,
    kCurveAverageAir = -4,
    kCurveAverageNonAir = -5,
    kCurveAverageAll = -6,
};

// What the save-as dialog of bands and curves hands back.
struct CurveSaveOptions {
    int basedOn = 0;     // probe index or CurveSource
    int filter = 0;      // 0 standard, 1 rolling average
    int points = 200;
    double upperLimit = 5.0;  // degrees Celsius, bands only
    double lowerLimit = 5.0;
};

// The points of a curve: `out` holds 2 x n doubles, the first half the
// value (or the highest of an envelope), the second half the same value
// (or the lowest). `reader` starts at the oven start. 1 success, 0 failure.
int GetCurveSamples(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                    int32_t stepMs, int32_t n);
int SampleProbeCurve(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                     int32_t stepMs, int32_t n);
int SampleAverageCurve(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                       int32_t stepMs, int32_t n);
int SampleEnvelopeCurve(CProfileDocument& profile, int source, bool smoothing, CSampleReader& reader, double* out,
                        int32_t stepMs, int32_t n);
// Average temperature of the group at sample s (probes loaded, shifts applied).
double GetGroupAverage(CProfileDocument& profile, int source, CSampleReader& reader, int32_t s);
// Highest and lowest temperature of the group at s; the number of probes
// that had one (the outputs stay as they were when none had).
int GetGroupEnvelope(CProfileDocument& profile, int source, CSampleReader& reader, int32_t s, double& highest,
                     double& lowest);

// Step (ms) and point count for `points` requested points over the run
// from the oven start to its end.
void CurveStepAndCount(CProfileDocument& profile, int points, int32_t& stepMs, int32_t& n);

// Saves the range x1..x2 (seconds from the oven start) as a new profile;
// the saved zoom becomes (x1, y1, x2, y2). False when nothing could be saved.
bool SaveRangeAs(CProfileDocument& profile, const std::string& path, float x1, float x2, float y1, float y2);
// A tolerance band (probe 0 = value + offset1, probe 1 = lowest - offset2):
// 1 written, 0 nothing written.
int SaveAsToleranceBand(CProfileDocument& profile, const std::string& path, int source, bool smoothing,
                        double offset1, double offset2, int points);
// A reference cure curve (the middle of the two halves): 1 written, 0 not.
int SaveAsReferenceCurve(CProfileDocument& profile, const std::string& path, int source, bool smoothing,
                         int points);
