// Draws the program's picture resources (command images and language flags)
// as 16 x 16 RGBA PNG files named after their resource id, and the pictures
// of the tool bars with larger buttons as strips of 24 x 24 cells, one per
// button in the bar's order, named after the bar. Run by hand; the output
// under app/images/ is checked in and built into the program.
//
//   imagegen <output folder>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 245);
const QColor kOven(214, 110, 40);
const QColor kBlue(40, 90, 190);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 40, 40);
const QColor kGold(235, 180, 30);

void Page(QPainter& p, QRectF r = QRectF(3.5, 1.5, 10, 13))
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
}

void Lines(QPainter& p, double x0, double x1, double y0, int n, double step = 2.0)
{
    p.setPen(QPen(QColor(120, 120, 130), 1));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x0, y0 + i * step), QPointF(x1, y0 + i * step));
}

void Curve(QPainter& p, const QColor& c, double lift = 0)
{
    QPainterPath path(QPointF(2, 13 - lift));
    path.cubicTo(QPointF(6, 13 - lift), QPointF(6, 4 - lift), QPointF(10, 4 - lift));
    path.lineTo(QPointF(14, 6 - lift));
    p.setPen(QPen(c, 1.6));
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

void Arrow(QPainter& p, const QColor& c, QPointF from, QPointF to)
{
    p.setPen(QPen(c, 2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({to + u * 2, to - u * 3 + n * 3.5, to - u * 3 - n * 3.5}));
}

void Text(QPainter& p, const QString& text, const QColor& c, int px = 10)
{
    QFont f("Liberation Sans");
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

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
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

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
    m[298] = [](QPainter& p) {
        QPainterPath drop(QPointF(8, 1.5));
        drop.cubicTo(QPointF(12, 7), QPointF(13, 9), QPointF(13, 10.5));
        drop.arcTo(QRectF(3, 5.5, 10, 10), 0, -180);
        drop.cubicTo(QPointF(3, 9), QPointF(4, 7), QPointF(8, 1.5));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kGreen);
        p.drawPath(drop);
    };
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
        QPainterPath band(QPointF(2, 11));
        band.cubicTo(QPointF(6, 11), QPointF(6, 3), QPointF(10, 3));
        band.lineTo(QPointF(15, 4));
        band.lineTo(QPointF(15, 8));
        band.lineTo(QPointF(10, 7));
        band.cubicTo(QPointF(7, 7), QPointF(6, 14), QPointF(2, 14));
        band.closeSubpath();
        p.setPen(Qt::NoPen);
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
    for (int k = 0; k < 5; ++k) {
        const QColor c = reportColours[k];
        m[333 + k] = [c, k](QPainter& p) {
            Page(p);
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
    // Language flags by flag number: 0 English, 1 German, 2 French,
    // 3 Italian, 4 Spanish, 5 a spare, 6 Chinese.
    m[351] = [](QPainter& p) {
        Flag(p, {QColor(20, 40, 120)}, false);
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
            const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 1.2 : 2.8;
            star << QPointF(5 + r * std::cos(a), 7 + r * std::sin(a));
        }
        p.drawPolygon(star);
    };
    return m;
}

// Bars with 24 x 24 buttons: bar id, then the command pictures of its
// buttons in order, drawn half as large again.
struct BarStrip {
    int id;
    std::vector<int> pictures;
};
const BarStrip kBarStrips[] = {
    // The graph view's kinds: options, 2-D, time above, cure, 3-D, dew point.
    {262, {347, 343, 346, 345, 342, 348}},
};

bool SaveStrip(const BarStrip& bar, const std::map<int, Draw>& pictures, const char* folder)
{
    constexpr int kCell = 24;
    QImage image(kCell * int(bar.pictures.size()), kCell, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < bar.pictures.size(); ++i) {
        const auto it = pictures.find(bar.pictures[i]);
        if (it == pictures.end())
            continue;
        p.save();
        p.translate(double(i) * kCell, 0);
        p.scale(kCell / 16.0, kCell / 16.0);
        it->second(p);
        p.restore();
    }
    p.end();
    const QString path = QString("%1/%2.png").arg(folder).arg(bar.id);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: imagegen <output folder>\n");
        return 2;
    }
    QDir().mkpath(argv[1]);
    const std::map<int, Draw> pictures = Pictures();
    for (const BarStrip& bar : kBarStrips)
        if (!SaveStrip(bar, pictures, argv[1]))
            return 1;
    for (const auto& [id, draw] : pictures) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        p.end();
        const QString path = QString("%1/%2.png").arg(argv[1]).arg(id);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
