// Text in the 3-D scene: the glyphs are drawn white on black into an image,
// reduced to one bit per pixel and compiled into a display list as one
// glBitmap, which draws at the current raster position.
#include <GL/gl.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

#include "graph/threed/surface3d.h"

namespace {
unsigned g_nextList = 1;
}

TextBitmap RenderTextBitmap(int dpiY, int pointSize, const std::string& text)
{
    TextBitmap out;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, pointSize * dpiY / 72));
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const QString s = QString::fromStdString(text);
    const int w = metrics.horizontalAdvance(s);
    const int h = metrics.height();
    if (w <= 0 || h <= 0)
        return out;
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return out;
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(0, metrics.ascent(), s);
    }
    out.width = (w + 31) / 32 * 32;
    out.height = h;
    const int rowBytes = out.width / 8;
    out.bits.assign(size_t(rowBytes) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        // Bottom-up rows, as glBitmap reads them.
        uint8_t* row = &out.bits[size_t(h - 1 - y) * size_t(rowBytes)];
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qGray(line[x]) >= 128)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    return out;
}

unsigned MakeTextDisplayList(int dpiY, int pointSize, const std::string& text)
{
    const unsigned id = g_nextList++;
    const TextBitmap bitmap = RenderTextBitmap(dpiY, pointSize, text);
    glNewList(id, GL_COMPILE);
    if (bitmap.width > 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBitmap(bitmap.width, bitmap.height, 0.0f, 2.0f, float(bitmap.width + 2), 0.0f, bitmap.bits.data());
    }
    glEndList();
    return id;
}

void DeleteTextDisplayList(unsigned id) { glDeleteLists(id, 1); }
