// The 3-D graph's camera worked out independently of OpenGL: where a scene
// point lands in a rendered picture, and the stored camera a new graph starts
// from. Tests check rendered pixels at the places computed here.
#pragma once

#include <QPoint>

#include <algorithm>
#include <cmath>

#include "graph/threed/graph3d.h"
#include "settings/settings.h"

namespace camera3d {

constexpr double kPi = 3.14159265359;

struct Vec {
    double x, y, z;
};
inline Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec unit(Vec a)
{
    const double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Where the graph's camera puts a scene point in the w x h picture it last
// rendered (with the lens it fitted to that picture).
inline QPoint project(const C3DGraph& g, Vec p, int w, int h)
{
    const double r = g.Rotation(), d = g.Distance(), tilt = g.Tilt();
    const Vec eye{-std::sin(r) * d, std::cos(r) * d, tilt * d / 2 * kPi};
    const Vec target{g.Target()[0], g.Target()[1], g.Target()[2]};
    const Vec f = unit(sub(target, eye));
    const Vec s = unit(cross(f, {0, 0, 1}));
    const Vec u = cross(s, f);
    const Vec e = sub(p, eye);
    const double xe = dot(s, e), ye = dot(u, e), ze = -dot(f, e);
    const C3DGraph::Lens& lens = g.LastLens();
    const double xn = xe / -ze / (lens.half * w / h), yn = (ye / -ze - lens.centre) / lens.half;
    return {int((xn + 1) / 2 * w), int((1 - yn) / 2 * h)};
}

// The camera the next 3-D graph starts with (tilt and rotation in degrees).
inline void camera(double tiltDegrees, double rotationDegrees, double height)
{
    qrv::WriteSettingFloat("Graph Options", "3D X", tiltDegrees / 180 * kPi);
    qrv::WriteSettingFloat("Graph Options", "3D Y", rotationDegrees / 180 * kPi);
    qrv::WriteSettingFloat("Graph Options", "3D Z", 1500);
    qrv::WriteSettingFloat("Graph Options", "Height", height);
}

}  // namespace camera3d
