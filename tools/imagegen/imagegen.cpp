// Draws the program's picture resources (command images and language flags)
// as 16 x 16 RGBA PNG files named after their resource id, the mode bar's
// large pictures at 32 x 32, the pictures of the tool bars with larger
// buttons as strips of 24 x 24 cells, one per button in the bar's order,
// named after the bar, and the progress animations as GIF files. Run by
// hand; the output under app/images/ is checked in and built into the
// program.
//
//   imagegen <output folder>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

// These colours are shared by the still pictures and the animations: kBlue also tints the busy
// dots and kRed fills the error disc, so a change here reaches both PNG and GIF output.
const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 245);
const QColor kOven(214, 110, 40);
const QColor kBlue(40, 90, 190);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 40, 40);
const QColor kGold(235, 180, 30);

// Coordinates are in units of the 16 x 16 grid. The edges sit on half units because a pen one unit
// wide reaches half a unit to either side: at 16 pixels the left edge at 3.5 then covers exactly
// pixel column 3 and stays sharp under antialiasing.
void Page(QPainter& p, QRectF r = QRectF(3.5, 1.5, 10, 13))
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
}

// Draws `n` rules downwards from y0, the last at y0 + (n - 1) * step; five from 4 with the default
// step end at 12. The caller has to choose n so that they stay on its page, as nothing clips them.
void Lines(QPainter& p, double x0, double x1, double y0, int n, double step = 2.0)
{
    p.setPen(QPen(QColor(120, 120, 130), 1));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x0, y0 + i * step), QPointF(x1, y0 + i * step));
}

// y grows downwards, so a positive `lift` raises the curve and a negative one lowers it: with -2
// it starts at y 15 instead of 13.
void Curve(QPainter& p, const QColor& c, double lift = 0)
{
    QPainterPath path(QPointF(2, 13 - lift));
    path.cubicTo(QPointF(6, 13 - lift), QPointF(6, 4 - lift), QPointF(10, 4 - lift));
    path.lineTo(QPointF(14, 6 - lift));
    p.setPen(QPen(c, 1.6));
    // Without this, a brush left over from an earlier helper would fill the area under the open
    // path.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Axes(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
    p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
}

void OvenBox(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kOven);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.setBrush(QColor(255, 230, 150));
    p.drawRect(QRectF(4.5, 7.5, 7, 4));
    p.setPen(QPen(kRed, 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(4.5 + 3 * i, 1), QPointF(5.5 + 3 * i, 3.5));
}

// `to` is where the shaft ends, not the tip: the head reaches 2 units past it and starts 3 units
// before it. The two points must differ, since the direction is divided by their distance.
void Arrow(QPainter& p, const QColor& c, QPointF from, QPointF to)
{
    p.setPen(QPen(c, 2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // `u` is the unit vector along the arrow and `n` the one at right angles to it. From (8, 1) to
    // (8, 10), u is (0, 1) and n is (-1, 0), which puts the tip at (8, 12) and the corners of the
    // head at (4.5, 7) and (11.5, 7).
    const QPointF u = d / len, n(-u.y(), u.x());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({to + u * 2, to - u * 3 + n * 3.5, to - u * 3 - n * 3.5}));
}

// Centres the text in the whole 16 x 16 grid. `px` is counted in grid units, because the painter's
// scale enlarges the font along with everything else.
void Text(QPainter& p, const QString& text, const QColor& c, int px = 10)
{
    // Where this font is not installed Qt substitutes another, so the lettering can differ between
    // machines.
    QFont f("Liberation Sans");
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

// The order matters: the grey body is painted over the lower end of the sheet behind it, and the
// sheet coming out is painted over the body.
void Printer(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(160, 160, 170));
    p.drawRect(QRectF(1.5, 6.5, 13, 6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void Flag(QPainter& p, std::initializer_list<QColor> stripes, bool vertical)
{
    const QRectF r(1, 3, 14, 10);
    const int n = int(stripes.size());
    int i = 0;
    for (const QColor& c : stripes) {
        const QRectF s = vertical ? QRectF(r.left() + r.width() * i / n, r.top(), r.width() / n, r.height())
                                  : QRectF(r.left(), r.top() + r.height() * i / n, r.width(), r.height() / n);
        p.fillRect(s, c);
        ++i;
    }
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(Qt::NoBrush);
    // Pulled in by half a unit so that the one unit wide translucent outline lies wholly on the
    // field and darkens its rim.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

// A green plus on a round badge in the lower right corner: something new.
// The paint-type drop.
void Drop(QPainter& p)
{
    QPainterPath drop(QPointF(8, 1.5));
    drop.cubicTo(QPointF(12, 7), QPointF(13, 9), QPointF(13, 10.5));
    // The box is a circle of radius 5 around (8, 10.5). Angle 0 is its rightmost point (13, 10.5),
    // where the first curve ended, and -180 runs clockwise through the bottom to (3, 10.5), where
    // the next curve starts. Moving the box means moving those two points as well.
    drop.arcTo(QRectF(3, 5.5, 10, 10), 0, -180);
    drop.cubicTo(QPointF(3, 9), QPointF(4, 7), QPointF(8, 1.5));
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGreen);
    p.drawPath(drop);
}

// Covers about x and y 8 to 16, so callers draw it last, over whatever the picture has in that
// corner.
void NewBadge(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(12, 12), 3.6, 3.6);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(10, 12), QPointF(14, 12));
    p.drawLine(QPointF(12, 10), QPointF(12, 14));
}

// A red cross of half size `r` around `centre`: something goes.
void Cross(QPainter& p, QPointF centre, double r)
{
    // The round caps add 1.2 units beyond each end, so a cross with r = 5.5 around (8, 8) spans
    // about 1.3 to 14.7 and still fits the grid.
    p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-r, -r), centre + QPointF(r, r));
    p.drawLine(centre + QPointF(-r, r), centre + QPointF(r, -r));
}

// A small table whose middle column is marked.
void Grid(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 12, 10));
    // Filled before the column and header lines are drawn, so that these stay visible on top of
    // the mark.
    p.fillRect(QRectF(6, 3, 4, 9.5), QColor(120, 170, 230));
    p.setPen(QPen(QColor(120, 120, 130), 1));
    for (double x : {5.5, 9.5})
        p.drawLine(QPointF(x, 3), QPointF(x, 12));
    p.drawLine(QPointF(2, 5.5), QPointF(13, 5.5));
}

// Maps a picture id to the function that draws it on the 16 x 16 grid. A drawing function may
// leave pen, brush and opacity changed, so it has to set what it needs itself, and whoever runs
// several on one painter must save and restore around each. The ids become file names, and the
// strips and large pictures look their drawings up by them.
std::map<int, Draw> Pictures()
{
    std::map<int, Draw> m;
    // Express download and download.
    m[293] = [](QPainter& p) {
        Arrow(p, kBlue, {8, 1}, {8, 10});
        p.setPen(QPen(kGold, 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 14));
    };
    m[324] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(90, 90, 100));
        p.drawRect(QRectF(3.5, 10.5, 9, 4));
        // The tip lands at y 10, two units past the given end, just above the box whose outline
        // starts there.
        Arrow(p, kBlue, {8, 1}, {8, 8});
    };
    // Library modes.
    m[294] = OvenBox;
    m[296] = [](QPainter& p) {
        OvenBox(p);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(200, 200, 210));
        p.drawEllipse(QPointF(12, 12), 3, 3);
    };
    m[298] = Drop;
    m[300] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(190, 200, 215));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(kRed);
        for (auto pt : {QPointF(4, 5), QPointF(11, 5), QPointF(8, 8), QPointF(4, 11), QPointF(11, 11)})
            p.drawEllipse(pt, 1.4, 1.4);
    };
    m[302] = [](QPainter& p) {
        Axes(p);
        // One closed outline: along the upper edge to the right, down the right side, then back
        // along the lower edge. The two edges bend differently, so the band varies in width.
        QPainterPath band(QPointF(2, 11));
        band.cubicTo(QPointF(6, 11), QPointF(6, 3), QPointF(10, 3));
        band.lineTo(QPointF(15, 4));
        band.lineTo(QPointF(15, 8));
        band.lineTo(QPointF(10, 7));
        band.cubicTo(QPointF(7, 7), QPointF(6, 14), QPointF(2, 14));
        band.closeSubpath();
        p.setPen(Qt::NoPen);
        // The alpha of 170 lets the axes drawn before show through where the band meets them.
        p.setBrush(QColor(120, 170, 230, 170));
        p.drawPath(band);
    };
    m[304] = [](QPainter& p) {
        Axes(p);
        p.setPen(QPen(kRed, 1.5, Qt::DashLine));
        p.drawLine(QPointF(3, 12), QPointF(14, 3));
        Curve(p, kBlue);
    };
    m[330] = [](QPainter& p) {
        Page(p);
        p.fillRect(QRectF(5, 3, 7, 3), kBlue);
        Lines(p, 5, 12, 8, 3);
    };
    m[343] = [](QPainter& p) {
        Axes(p);
        Curve(p, kRed);
        // The second curve is the same shape, 2 units lower, and is painted over the red one where
        // they meet.
        Curve(p, kBlue, -2);
    };
    m[308] = [](QPainter& p) {
        Page(p);
        Lines(p, 5, 12, 4, 5);
    };
    // File, edit, view and help.
    m[311] = [](QPainter& p) {
        Page(p, QRectF(1.5, 1.5, 10, 13));
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(10, 9), 3.5, 3.5);
        p.drawLine(QPointF(12.5, 11.5), QPointF(15, 14.5));
    };
    m[312] = Printer;
    m[340] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kGold);
        p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
        p.setBrush(QColor(250, 215, 110));
        p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
    };
    m[319] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
    };
    m[314] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 6, 6));
        p.drawRect(QRectF(8.5, 1.5, 6, 6));
        p.drawRect(QRectF(1.5, 8.5, 6, 6));
        p.drawRect(QRectF(8.5, 8.5, 6, 6));
    };
    m[313] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        for (int r = 0; r < 3; ++r) {
            p.drawRect(QRectF(1.5, 1.5 + r * 5, 3, 3));
            p.drawLine(QPointF(6, 3 + r * 5), QPointF(14, 3 + r * 5));
        }
    };
    m[315] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(0.5, 1.5, 15, 13));
        p.fillRect(QRectF(1, 2, 4.5, 12.5), QColor(120, 150, 200));
    };
    m[317] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(0.5, 1.5, 15, 13));
        p.fillRect(QRectF(1, 11, 14.5, 3.5), QColor(120, 150, 200));
    };
    m[316] = [](QPainter& p) {
        Page(p, QRectF(1.5, 1.5, 8, 10));
        // The second page is opaque and hides part of the first, which is what makes them look
        // stacked; swapping the two calls would reverse which lies in front.
        Page(p, QRectF(6.5, 4.5, 8, 10));
        Lines(p, 8, 13, 7, 3);
    };
    m[318] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        Text(p, "i", Qt::white, 11);
    };
    m[322] = [](QPainter& p) {
        Page(p, QRectF(2.5, 2.5, 11, 12));
        p.fillRect(QRectF(5, 1, 6, 3), QColor(140, 110, 70));
        Lines(p, 5, 11, 7, 4);
    };
    m[325] = [](QPainter& p) {
        Axes(p);
        Curve(p, kBlue);
        p.setPen(QPen(kRed, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7.5, 2.5, 6, 6));
    };
    m[349] = [](QPainter& p) {
        Page(p);
        Lines(p, 5, 12, 4, 2);
        p.fillRect(QRectF(5, 9, 7, 4), QColor(120, 170, 230));
    };
    m[327] = [](QPainter& p) {
        Page(p);
        p.setPen(QPen(kRed, 1, Qt::DotLine));
        p.drawRect(QRectF(5.5, 3.5, 6, 9));
    };
    m[328] = [](QPainter& p) {
        Printer(p);
        p.setPen(QPen(kGreen, 1.5));
        p.drawLine(QPointF(10, 2), QPointF(15, 2));
    };
    m[329] = [](QPainter& p) {
        p.setPen(QPen(kBlue, 1));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    };
    // Report kinds.
    const QColor reportColours[] = {kBlue, kGreen, kRed, kOven, QColor(120, 60, 160)};
    // Fills ids 333 to 337, one colour each, with a heading block that grows by one unit per kind.
    for (int k = 0; k < 5; ++k) {
        const QColor c = reportColours[k];
        // `c` and `k` are captured by value because the function runs long after this loop has
        // ended.
        m[333 + k] = [c, k](QPainter& p) {
            Page(p);
            // The block ends at y 5 + k and the lines start 2 units below it. For k = 4 it fills 3
            // to 9 and the lines are at 11 and 13; a third would be at 15, below the page's edge
            // at 14.5, hence one line fewer from k = 3 on.
            p.fillRect(QRectF(5, 3, 7, 2 + k), c);
            Lines(p, 5, 12, 7 + k, 3 - (k > 2 ? 1 : 0));
        };
    }
    // Graph kinds.
    m[347] = [](QPainter& p) {
        Axes(p);
        Curve(p, kBlue);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(200, 200, 210));
        p.drawEllipse(QPointF(11.5, 11), 3, 3);
    };
    m[342] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        // Four sheets, each drawn over the one before, 2 units further right and up; the front
        // edge of the last runs from (7, 8) to (15, 8). The hue rises from 20 to 110 in steps of
        // 30.
        for (int i = 0; i < 4; ++i) {
            p.setBrush(QColor::fromHsv(20 + i * 30, 200, 230));
            p.drawPolygon(QPolygonF({{1.0 + i * 2, 14.0 - i * 2}, {9.0 + i * 2, 14.0 - i * 2},
                                     {9.0 + i * 2, 8.0 - i * 1.5}, {1.0 + i * 2, 10.0 - i * 2}}));
        }
    };
    m[345] = [](QPainter& p) {
        Axes(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 200, 120));
        p.drawPolygon(QPolygonF({{3, 13}, {14, 13}, {14, 4}}));
        p.setPen(QPen(kRed, 1.5));
        p.drawLine(QPointF(3, 9), QPointF(14, 9));
    };
    m[346] = [](QPainter& p) {
        Axes(p);
        p.setPen(QPen(kInk, 1));
        for (int i = 0; i < 4; ++i) {
            p.setBrush(QColor::fromHsv(200 - i * 40, 180, 220));
            // The bars are 4, 6.5, 9 and 11.5 high and all stand on y 14, so the top is found by
            // subtracting the height; the tallest starts at y 2.5.
            const double h = 4 + i * 2.5;
            p.drawRect(QRectF(3 + i * 3, 14 - h, 2, h));
        }
    };
    m[348] = [](QPainter& p) {
        Axes(p);
        Curve(p, kBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 160, 230));
        p.drawEllipse(QPointF(11, 11), 2.5, 2.5);
    };
    // Library trees: new, new profile, new folder, clone, delete.
    m[360] = [](QPainter& p) {
        Page(p, QRectF(2.5, 1.5, 10, 13));
        Lines(p, 4, 11, 4, 3);
        NewBadge(p);
    };
    m[361] = [](QPainter& p) {
        Page(p, QRectF(2.5, 1.5, 10, 13));
        p.setPen(QPen(kBlue, 1.4));
        p.setBrush(Qt::NoBrush);
        // A curve of its own instead of the shared one, which runs from x 2 to 14 and would stick
        // out of this page, 2.5 to 12.5 wide.
        QPainterPath path(QPointF(4, 11));
        path.cubicTo(QPointF(6, 11), QPointF(6, 4), QPointF(8.5, 4));
        path.lineTo(QPointF(11, 5));
        p.drawPath(path);
        NewBadge(p);
    };
    m[362] = [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kGold);
        p.drawPolygon(QPolygonF({{0.5, 3.5}, {5.5, 3.5}, {6.5, 5}, {13.5, 5}, {13.5, 12.5}, {0.5, 12.5}}));
        NewBadge(p);
    };
    m[363] = [](QPainter& p) {
        Page(p, QRectF(1.5, 1.5, 8, 10));
        p.fillRect(QRectF(3, 3, 5, 2), kOven);
        Page(p, QRectF(6.5, 4.5, 8, 10));
        p.fillRect(QRectF(8, 6, 5, 2), kOven);
        Lines(p, 8, 13, 10, 2);
    };
    m[364] = [](QPainter& p) { Cross(p, QPointF(8, 8), 5.5); };
    // Overlay files: new, delete all, move up, move down.
    m[365] = [](QPainter& p) {
        Axes(p);
        Curve(p, kBlue);
        p.setOpacity(0.8);
        Curve(p, kOven, -2);
        // Opacity stays in force until it is changed, so without this line the badge would come
        // out translucent too.
        p.setOpacity(1);
        NewBadge(p);
    };
    m[366] = [](QPainter& p) {
        Page(p, QRectF(1.5, 1.5, 8, 10));
        Page(p, QRectF(5.5, 4.5, 8, 10));
        Cross(p, QPointF(9.5, 9.5), 4.5);
    };
    m[367] = [](QPainter& p) {
        // The bar lies at the tail of the arrow here and in the next picture, while 371 and 372
        // have it at the head, which is how the one step moves differ from the moves to the very
        // end.
        p.fillRect(QRectF(3, 13, 10, 2), QColor(120, 120, 130));
        Arrow(p, kBlue, {8, 12}, {8, 3});
    };
    m[368] = [](QPainter& p) {
        p.fillRect(QRectF(3, 1, 10, 2), QColor(120, 120, 130));
        Arrow(p, kBlue, {8, 4}, {8, 13});
    };
    // Result columns: new, delete, move to the start, move to the end.
    m[369] = [](QPainter& p) {
        Grid(p);
        NewBadge(p);
    };
    m[370] = [](QPainter& p) {
        Grid(p);
        Cross(p, QPointF(11, 11), 4);
    };
    m[371] = [](QPainter& p) {
        p.fillRect(QRectF(3, 1, 10, 2), kInk);
        // The tip is at y 3.5, two units past the given end, so it stops just short of the bar,
        // which ends at y 3.
        Arrow(p, kBlue, {8, 14}, {8, 5.5});
    };
    m[372] = [](QPainter& p) {
        p.fillRect(QRectF(3, 13, 10, 2), kInk);
        Arrow(p, kBlue, {8, 2}, {8, 10.5});
    };
    // Paint types in the logger: add from files (the paint-type drop, smaller).
    m[373] = [](QPainter& p) {
        // The scale must apply to the drop alone: at 0.8 its lowest point moves from y 15.5 to
        // 12.4, leaving room for the badge, which is drawn after the restore at its usual size and
        // place.
        p.save();
        p.scale(0.8, 0.8);
        Drop(p);
        p.restore();
        NewBadge(p);
    };
    // Language flags by flag number: 0 English, 1 German, 2 French,
    // 3 Italian, 4 Spanish, 5 a spare, 6 Chinese.
    m[351] = [](QPainter& p) {
        Flag(p, {QColor(20, 40, 120)}, false);
        // The wide white cross goes first and the narrower red one over it, which leaves a white
        // border of 0.75 units on both sides.
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        p.setPen(QPen(kRed, 1.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
    };
    m[356] = [](QPainter& p) { Flag(p, {QColor(10, 10, 10), QColor(210, 0, 0), QColor(255, 205, 0)}, false); };
    m[355] = [](QPainter& p) { Flag(p, {QColor(0, 60, 160), Qt::white, QColor(220, 30, 50)}, true); };
    m[357] = [](QPainter& p) { Flag(p, {QColor(0, 140, 70), Qt::white, QColor(205, 30, 40)}, true); };
    m[353] = [](QPainter& p) { Flag(p, {QColor(200, 16, 30), QColor(255, 196, 0), QColor(255, 196, 0), QColor(200, 16, 30)}, false); };
    m[358] = [](QPainter& p) { Flag(p, {QColor(0, 100, 180), QColor(250, 250, 250)}, false); };
    m[354] = [](QPainter& p) {
        Flag(p, {QColor(222, 41, 16)}, false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 222, 0));
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, alternate between radius 2.8 and 1.2 around (5, 7).
            // The angle starts at -90 degrees, which is straight up because y grows downwards, so
            // the first point is (5, 4.2).
            const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 1.2 : 2.8;
            star << QPointF(5 + r * std::cos(a), 7 + r * std::sin(a));
        }
        p.drawPolygon(star);
    };
    return m;
}

// Bars with pictures of their own: bar id, then the pictures of its buttons
// in order, in cells of `cell` pixels (24: drawn half as large again).
struct BarStrip {
    int id;
    std::vector<int> pictures;
    int cell = 24;
};
const BarStrip kBarStrips[] = {
    // The graph view's kinds: options, 2-D, time above, cure, 3-D, dew point.
    {262, {347, 343, 346, 345, 342, 348}},
    // The paint-type charts: cure curve, time above constraints.
    {168, {345, 346}},
    // The probe image: printed attributes.
    {167, {347}},
    // The logger's paint types: add, remove, up, down, to the top, to the bottom.
    {261, {373, 364, 367, 368, 371, 372}, 16},
};

// Large (32 x 32) pictures of the mode bar: picture id, then the small
// picture drawn twice as large.
constexpr int kLargePictures[][2] = {
    {290, 293}, {295, 294}, {297, 296}, {299, 298}, {301, 300}, {303, 302}, {305, 304}, {331, 330}, {344, 343},
};

// Draws the pictures side by side into one transparent image and saves it as <folder>/<bar
// id>.png. Six pictures with 24 pixel cells give 144 x 24. Returns false, after a message, if the
// file cannot be written.
bool SaveStrip(const BarStrip& bar, const std::map<int, Draw>& pictures, const char* folder)
{
    const int kCell = bar.cell;
    QImage image(kCell * int(bar.pictures.size()), kCell, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < bar.pictures.size(); ++i) {
        const auto it = pictures.find(bar.pictures[i]);
        // An id without a drawing leaves its cell transparent, and the pictures after it keep
        // their places.
        if (it == pictures.end())
            continue;
        // Each picture starts from the plain painter again. Without the pair of save and restore
        // the offsets and scales would pile up, and pens or brushes would carry over into the next
        // cell.
        p.save();
        // Moving before scaling keeps the offset in pixels: cell 2 of a 24 pixel strip starts at x
        // 48. The other way round it would be multiplied by 1.5 and land at 72.
        p.translate(double(i) * kCell, 0);
        p.scale(kCell / 16.0, kCell / 16.0);
        it->second(p);
        p.restore();
    }
    // The painter has to be finished before the image is saved.
    p.end();
    const QString path = QString("%1/%2.png").arg(folder).arg(bar.id);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A picture drawn on a 16 x 16 grid, at `size` pixels square.
QImage Render(const Draw& draw, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    p.end();
    return image;
}

// --- Animations (GIF, resource type "ANIMATED") ---------------------------------------

struct Animation {
    int id;
    int delay;  // per frame, hundredths of a second
    std::vector<QImage> frames;
};

// 278: busy, a ring of dots whose bright one goes round; 285: error, a red
// disc with a white cross that pulses.
std::vector<Animation> Animations()
{
    constexpr int kSize = 32;
    std::vector<Animation> list;
    Animation busy{278, 10, {}};
    constexpr int kDots = 8;
    for (int f = 0; f < kDots; ++f) {
        busy.frames.push_back(Render(
            [f](QPainter& p) {
                p.setPen(Qt::NoPen);
                for (int d = 0; d < kDots; ++d) {
                    // Adding kDots keeps the left side of % from going negative. In frame 0 dot 0
                    // has age 0 and dot 7 has (0 - 7 + 8) % 8 = 1, so the fading tail trails
                    // behind the bright dot.
                    const int age = (f - d + kDots) % kDots;  // 0: the bright one
                    const double a = -M_PI / 2 + d * 2 * M_PI / kDots;
                    QColor c = kBlue;
                    // Moves each channel towards white by age / 9. The oldest dot has age 7, so
                    // its red goes from 40 to about 207 and it never vanishes completely; its
                    // radius shrinks from 1.7 to 1.0 at the same time.
                    c = QColor::fromRgbF(1 - (1 - c.redF()) * (1 - age / 9.0), 1 - (1 - c.greenF()) * (1 - age / 9.0),
                                         1 - (1 - c.blueF()) * (1 - age / 9.0));
                    p.setBrush(c);
                    p.drawEllipse(QPointF(8 + 5.5 * std::cos(a), 8 + 5.5 * std::sin(a)), 1.7 - age * 0.1,
                                  1.7 - age * 0.1);
                }
            },
            kSize));
    }
    list.push_back(std::move(busy));
    Animation error{285, 40, {}};
    for (double r : {6.5, 5.8}) {
        error.frames.push_back(Render(
            [r](QPainter& p) {
                p.setPen(QPen(QColor(120, 20, 20), 0.8));
                p.setBrush(kRed);
                p.drawEllipse(QPointF(8, 8), r, r);
                p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
                // The cross is sized from the disc's radius, so both shrink together from frame to
                // frame.
                const double c = r * 0.45;
                p.drawLine(QPointF(8 - c, 8 - c), QPointF(8 + c, 8 + c));
                p.drawLine(QPointF(8 - c, 8 + c), QPointF(8 + c, 8 - c));
            },
            kSize));
    }
    list.push_back(std::move(error));
    return list;
}

// GIF stores its 16 bit numbers low byte first: 300 becomes 0x2C, 0x01. Anything above 65535 would
// lose its upper bits.
void Put16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// The GIF variable-length-code compression of a frame's colour indices,
// in data sub-blocks of at most 255 bytes and the terminating empty block.
QByteArray LzwBlocks(const std::vector<uint8_t>& indices, int minCodeSize)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    int codeSize = minCodeSize + 1;
    int next = end + 1;
    std::map<std::pair<int, int>, int> table;  // (prefix code, index) -> code
    QByteArray bytes;
    uint32_t bits = 0;
    int count = 0;
    const auto write = [&](int code) {
        // Codes are packed from the lowest bit up. At most 7 bits are left over from the call
        // before and a code has at most 12, so 32 bits are ample.
        bits |= uint32_t(code) << count;
        count += codeSize;
        while (count >= 8) {
            bytes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    write(clear);
    // The code of the run matched so far, -1 until the first pixel is read. A run of one pixel has
    // the index itself as its code, so single indices need no table entries.
    int prefix = -1;
    for (const uint8_t index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        // Keep extending the run while the table knows it; a code is written only once the next
        // pixel makes it unknown.
        if (const auto it = table.find({prefix, index}); it != table.end()) {
            prefix = it->second;
            continue;
        }
        write(prefix);
        // Codes have at most 12 bits, so 4095 is the last that can be assigned. Once the table is
        // full, the clear code tells the reader to start over, and table, counter and width must
        // be reset here in step with it.
        if (next < 4096) {
            table[{prefix, index}] = next++;
            // The reader widens its codes one code later than the writer adds.
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        } else {
            write(clear);
            table.clear();
            next = end + 1;
            codeSize = minCodeSize + 1;
        }
        // The pixel that ended the run was not part of the code just written, so it starts the
        // next one.
        prefix = index;
    }
    if (prefix >= 0)
        write(prefix);
    write(end);
    // Pads the last partial byte with zero bits.
    if (count > 0)
        bytes.append(char(bits & 0xFF));
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, bytes.size() - at);
        out.append(char(n));
        out.append(bytes.mid(at, n));
    }
    out.append(char(0));
    return out;
}

// Writes an animation as a looping GIF with one colour table for all frames:
// index 0 is transparent (pixels less than half covered), the others the
// frames' colours; half covered pixels are laid over a light grey first.
bool SaveGif(const Animation& animation, const char* folder)
{
    const QImage& first = animation.frames.front();
    const int w = first.width(), h = first.height();
    const QColor under(240, 240, 240);
    // Entry 0 is reserved for transparency and is not entered in indexOf, so an opaque black pixel
    // still gets an index of its own.
    std::vector<QRgb> palette{0};
    std::map<QRgb, uint8_t> indexOf;
    std::vector<std::vector<uint8_t>> frames;
    // Coarser colours until all frames fit 255 of them.
    for (int step = 1;; step *= 2) {
        // Every attempt starts from nothing, since indices given out with the finer colours no
        // longer apply. The loop must end: at a step of 256 each channel is rounded down to 0 and
        // a single colour remains.
        palette.assign(1, 0);
        indexOf.clear();
        frames.clear();
        bool fits = true;
        for (const QImage& frame : animation.frames) {
            std::vector<uint8_t> indices;
            indices.reserve(size_t(w * h));
            for (int y = 0; y < h && fits; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgb px = frame.pixel(x, y);
                    const int a = qAlpha(px);
                    if (a < 128) {
                        indices.push_back(0);
                        continue;
                    }
                    // Mixes the channel with the grey by its alpha, then rounds down to a multiple
                    // of step. A value of 40 at alpha 128 gives (40 * 128 + 240 * 127) / 255 =
                    // 139, which a step of 4 turns into 136. GIF has no partial transparency,
                    // hence the mixing.
                    const auto blend = [&](int c, int u) { return ((c * a + u * (255 - a)) / 255) / step * step; };
                    const QRgb c = qRgb(blend(qRed(px), under.red()), blend(qGreen(px), under.green()),
                                        blend(qBlue(px), under.blue()));
                    auto it = indexOf.find(c);
                    if (it == indexOf.end()) {
                        // Index 255 is the last that fits a byte. Leaving here also stops the rows
                        // and the remaining frames through `fits`, and the incomplete lists are
                        // thrown away by the next attempt.
                        if (palette.size() == 256) {
                            fits = false;
                            break;
                        }
                        it = indexOf.emplace(c, uint8_t(palette.size())).first;
                        palette.push_back(c);
                    }
                    indices.push_back(it->second);
                }
            frames.push_back(std::move(indices));
        }
        if (fits)
            break;
    }
    // A GIF colour table has a power of two entries, so the palette is padded with zeros: five
    // colours need 3 bits and become eight entries.
    int tableBits = 1;
    while ((1 << tableBits) < int(palette.size()))
        ++tableBits;
    palette.resize(size_t(1) << tableBits, 0);

    QByteArray out("GIF89a");
    Put16(out, w);
    Put16(out, h);
    // The high bit announces a global colour table; both 3 bit fields hold the bit count less one,
    // so 256 entries give 0xF7.
    out.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    out.append(char(0));  // background: the transparent index
    out.append(char(0));
    for (const QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loops for ever.
    out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);
    for (const std::vector<uint8_t>& indices : frames) {
        // Each frame replaces the last (disposal 2), index 0 transparent.
        out.append("\x21\xF9\x04", 3);
        // Disposal 2 clears the frame's area before the next is shown; without it the larger error
        // disc would remain visible around the smaller. The low bit switches the transparent index
        // on.
        out.append(char((2 << 2) | 1));
        Put16(out, animation.delay);
        // The transparent index, followed by the byte that closes the extension.
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, w);
        Put16(out, h);
        // No colour table of its own and no interlacing: the frame uses the global table, row by
        // row.
        out.append(char(0));
        // The format asks for at least 2 here, even for a table of two colours.
        const int minCodeSize = std::max(2, tableBits);
        out.append(char(minCodeSize));
        out.append(LzwBlocks(indices, minCodeSize));
    }
    out.append(char(0x3B));

    const QString path = QString("%1/%2.gif").arg(folder).arg(animation.id);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is created, which is when Qt picks its platform
    // plugin. With the offscreen one the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt needs this object for drawing text. It also removes the options it recognises from argc
    // and argv, so the check below counts only what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: imagegen <output folder>\n");
        return 2;
    }
    QDir().mkpath(argv[1]);
    const std::map<int, Draw> pictures = Pictures();
    // Strips, pictures and large pictures all go to <id>.png in the same folder, so their ids must
    // not overlap or a later file replaces an earlier one. The first failed write ends the run
    // with 1 and leaves the files written before it in place.
    for (const BarStrip& bar : kBarStrips)
        if (!SaveStrip(bar, pictures, argv[1]))
            return 1;
    const auto save = [&](const QImage& image, int id) {
        const QString path = QString("%1/%2.png").arg(argv[1]).arg(id);
        if (image.save(path, "PNG"))
            return true;
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
        return false;
    };
    for (const auto& [id, draw] : pictures)
        if (!save(Render(draw, 16), id))
            return 1;
    // Unlike the strips, which skip an unknown id, at() throws if the small picture does not
    // exist, so each second number in the table must be in the picture map.
    for (const auto& [id, small] : kLargePictures)
        if (!save(Render(pictures.at(small), 32), id))
            return 1;
    for (const Animation& animation : Animations())
        if (!SaveGif(animation, argv[1]))
            return 1;
    return 0;
}
