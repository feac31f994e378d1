/*
 * Paints pictures with QPainter into transparent images and hands them back by value. The
 * animation strip is built from one still flag: it is cut into one-pixel columns, and each frame
 * redraws those columns raised and shifted beside a freshly drawn pole. The light bulb is a
 * separate drawing on a 48-unit grid, scaled to the size asked for.
 */
#include "app/periphery/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace qrv::periphery {

namespace {

// The cloth starts right of the three-pixel pole, at 4 + 3 = 7, and ends at 7 + 44 = 51, inside
// the 61-pixel frame. Widening it past 54 would have the clip cut it off.
constexpr int kFlagWidth = 44;
constexpr int kFlagHeight = 26;
constexpr int kPoleX = 4;

// The flag at rest: a dark blue cloth with an oven profile on it (a ramp up,
// the hold and the cool-down) over a thin base line.
QImage FlatFlag()
{
    QImage flag(kFlagWidth, kFlagHeight, QImage::Format_ARGB32_Premultiplied);
    flag.fill(Qt::transparent);
    QPainter p(&flag);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient cloth(0, 0, 0, kFlagHeight);
    cloth.setColorAt(0, QColor(44, 86, 160));
    cloth.setColorAt(1, QColor(22, 48, 104));
    p.fillRect(flag.rect(), cloth);
    p.setPen(QPen(QColor(200, 215, 240), 1));
    p.drawLine(QPointF(3, kFlagHeight - 5.5), QPointF(kFlagWidth - 3, kFlagHeight - 5.5));
    QPainterPath curve;
    curve.moveTo(3, kFlagHeight - 6);
    curve.cubicTo(10, kFlagHeight - 7, 11, 7, 18, 6.5);
    curve.lineTo(29, 6.5);
    curve.cubicTo(34, 7, 36, kFlagHeight - 10, kFlagWidth - 3, kFlagHeight - 9);
    p.setPen(QPen(QColor(255, 150, 30), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);
    return flag;
}

// Leaves its own pen and brush set on the painter, so the caller wraps the call in save and
// restore.
void DrawPole(QPainter& p, int x)
{
    QLinearGradient metal(x, 0, x + 3, 0);
    metal.setColorAt(0, QColor(120, 120, 120));
    metal.setColorAt(0.5, QColor(235, 235, 235));
    metal.setColorAt(1, QColor(110, 110, 110));
    p.fillRect(QRect(x, 4, 3, kFlagFrameHeight - 5), metal);
    QRadialGradient knob(x + 1, 2, 3);
    knob.setColorAt(0, QColor(255, 240, 170));
    knob.setColorAt(1, QColor(190, 140, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(knob);
    p.drawEllipse(QRectF(x - 1, 0, 5, 5));
}

}  // namespace

QImage FlagAnimationStrip()
{
    const QImage flag = FlatFlag();
    QImage strip(kFlagFrameWidth * kFlagFrames, kFlagFrameHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // onto it.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < kFlagFrames; ++f) {
        const int left = f * kFlagFrameWidth;
        p.save();
        // Keeps a frame's drawing out of its neighbours in the strip; the restore at the end of
        // the pass lifts the clip again.
        p.setClipRect(QRect(left, 0, kFlagFrameWidth, kFlagFrameHeight));
        DrawPole(p, left + kPoleX);
        // Run up the pole over the first seven frames, then wave to rest.
        const double hoist = std::min(1.0, f / 6.0);
        // The top edge climbs from 21 to 5: frame 0 gives 5 + 16 = 21, frame 3 gives 13, and from
        // frame 6 on it stays at 5.
        const double top = 5 + (1 - hoist) * 16;
        // The wave fades evenly from 3.2 pixels in frame 0 to 0 in frame 11, so the last frame
        // shows the flag flat.
        const double amplitude = 3.2 * double(kFlagFrames - 1 - f) / (kFlagFrames - 1);
        const double phase = f * 0.95;
        for (int x = 0; x < kFlagWidth; ++x) {
            const double along = double(x) / kFlagWidth;
            // The shift grows with the distance from the pole and is 0 at the first column, which
            // keeps the cloth attached there.
            const double dy = amplitude * along * std::sin(phase + x * 0.2);
            const QRectF target(left + kPoleX + 3 + x, top + dy, 1, kFlagHeight);
            p.drawImage(target, flag, QRectF(x, 0, 1, kFlagHeight));
            // Folds catch the light on one side and fall into shade on the other.
            const double shade = amplitude * along * std::cos(phase + x * 0.2) / 3.2;
            // The cosine follows the slope of the wave, and dividing by 3.2 keeps the shade
            // between -1 and 1. Alpha therefore stays within 70 for light and 90 for dark, as the
            // negative factor turns a negative shade into a positive alpha.
            const QColor tone = shade > 0 ? QColor(255, 255, 255, int(70 * shade)) : QColor(0, 0, 0, int(-90 * shade));
            p.fillRect(target, tone);
        }
        p.restore();
    }
    return strip;
}

QImage LightBulbPicture(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates and pen widths are in 48ths of the side: at 96 pixels a pen of 2
    // draws 4 pixels wide.
    p.scale(side / 48.0, side / 48.0);
    // Rays.
    p.setPen(QPen(QColor(255, 200, 40), 2, Qt::SolidLine, Qt::RoundCap));
    // With y growing downwards, -90 degrees points straight up; the five rays fan out from -154 to
    // -26 degrees.
    for (int i = -2; i <= 2; ++i) {
        const double a = (-90 + i * 32) * M_PI / 180.0;
        p.drawLine(QPointF(24 + 17 * std::cos(a), 18 + 17 * std::sin(a)),
                   QPointF(24 + 22 * std::cos(a), 18 + 22 * std::sin(a)));
    }
    // Glass.
    QPainterPath glass;
    glass.addEllipse(QRectF(12, 6, 24, 24));
    QPainterPath neck;
    neck.moveTo(17, 26);
    neck.lineTo(31, 26);
    neck.lineTo(29, 34);
    neck.lineTo(19, 34);
    neck.closeSubpath();
    // Merging the two shapes gives one outline; drawn apart, the pen would leave a seam where the
    // neck enters the globe.
    glass = glass.united(neck);
    QRadialGradient light(21, 14, 18);
    light.setColorAt(0, QColor(255, 255, 230));
    light.setColorAt(0.5, QColor(255, 236, 120));
    light.setColorAt(1, QColor(240, 170, 20));
    p.setPen(QPen(QColor(170, 110, 0), 1.2));
    p.setBrush(light);
    p.drawPath(glass);
    // Filament.
    p.setPen(QPen(QColor(190, 90, 0), 1.2));
    // Without this the glass gradient would still be the brush and would fill the open filament
    // path.
    p.setBrush(Qt::NoBrush);
    QPainterPath filament;
    filament.moveTo(20, 33);
    filament.lineTo(21, 22);
    filament.quadTo(22.5, 19, 24, 22);
    filament.quadTo(25.5, 19, 27, 22);
    filament.lineTo(28, 33);
    p.drawPath(filament);
    // Screw base.
    QLinearGradient metal(18, 0, 30, 0);
    metal.setColorAt(0, QColor(110, 110, 115));
    metal.setColorAt(0.45, QColor(225, 225, 230));
    metal.setColorAt(1, QColor(100, 100, 105));
    p.setPen(QPen(QColor(80, 80, 85), 0.8));
    p.setBrush(metal);
    // Drawn after the glass, so it covers the lower edge of the neck at 34.
    p.drawRoundedRect(QRectF(18.5, 34, 11, 8), 1.5, 1.5);
    p.drawLine(QPointF(18.5, 36.7), QPointF(29.5, 36.7));
    p.drawLine(QPointF(18.5, 39.3), QPointF(29.5, 39.3));
    p.setBrush(QColor(70, 70, 75));
    p.drawEllipse(QRectF(21.5, 41, 5, 4));
    return image;
}

}  // namespace qrv::periphery
