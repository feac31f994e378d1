#include "ui/controls/drawfunctions.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>

void DrawInvertedText(QPainter& painter, int x, int y, const QString& text, int flags, const QColor& colour)
{
    QPaintDevice* device = painter.device();
    if (device && device->devType() == QInternal::Printer) {
        painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
        return;
    }
    const QRect size = painter.fontMetrics().boundingRect(QRect(0, 0, 0, 0), flags | Qt::TextDontClip, text);
    if (size.isEmpty())
        return;
    // The text in the inverse colour on black, then combined by exclusive or:
    // black leaves the target as it is, white turns into the given colour.
    QImage bitmap(size.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    {
        QPainter p(&bitmap);
        p.setFont(painter.font());
        p.setPen(QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()));
        p.drawText(QRect(QPoint(0, 0), size.size()), flags, text);
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(QPoint(x, y), bitmap);
    painter.restore();
}

void DrawDisabledPicture(QPainter& painter, const QImage& picture, int x, int y, bool colourMask)
{
    // The picture on white, at 16 x 16.
    QImage bitmap(16, 16, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        QPainter p(&bitmap);
        p.drawImage(QRect(0, 0, 16, 16), picture);
    }
    // Where the picture is dark: first the highlight one pixel down and
    // right, then the shadow on top.
    QImage mask(16, 16, QImage::Format_ARGB32_Premultiplied);
    const QPalette pal = QApplication::palette();
    auto paint = [&](const QColor& colour, int dx, int dy) {
        mask.fill(Qt::transparent);
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const QRgb px = bitmap.pixel(column, row);
                const bool dark = colourMask ? (px & 0xFFFFFF) != 0xFFFFFF : qGray(px) < 128;
                if (dark)
                    mask.setPixelColor(column, row, colour);
            }
        painter.drawImage(QPoint(x + dx, y + dy), mask);
    };
    paint(pal.color(QPalette::Light), 1, 1);
    paint(pal.color(QPalette::Dark), 0, 0);
}

CTransparentStatic::CTransparentStatic(QWidget* parent) : CTransparentStatic(QString(), parent) {}

CTransparentStatic::CTransparentStatic(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The parent's background shows through.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}
