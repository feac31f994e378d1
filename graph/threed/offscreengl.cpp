/*
 * Renders one picture at a time through OSMesa into a memory buffer owned by Impl and copies it
 * out as a QImage. Finish relies on a Begin that returned true; the context is created once and
 * reused, while the buffer is sized anew for each picture.
 */
#include "graph/threed/offscreengl.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <cstring>

struct COffscreenGL::Impl {
    OSMesaContext context = nullptr;
    std::vector<unsigned char> buffer;
    int width = 0;
    int height = 0;
};

COffscreenGL::COffscreenGL() : m_impl(std::make_unique<Impl>()) {}

COffscreenGL::~COffscreenGL()
{
    if (m_impl->context)
        OSMesaDestroyContext(m_impl->context);
}

bool COffscreenGL::Begin(qrv::Size size)
{
    // Software rendering of more than 64 megapixels is refused rather than
    // allowed to exhaust memory.
    if (size.cx <= 0 || size.cy <= 0 || int64_t(size.cx) * size.cy > (int64_t(1) << 26))
        return false;
    if (!m_impl->context)
        m_impl->context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (!m_impl->context)
        return false;
    m_impl->width = size.cx;
    m_impl->height = size.cy;
    // The buffer must have its final size before OSMesaMakeCurrent, which keeps the raw pointer; a
    // later resize could leave Mesa drawing into freed memory.
    m_impl->buffer.assign(size_t(size.cx) * size_t(size.cy) * 4, 0);
    if (!OSMesaMakeCurrent(m_impl->context, m_impl->buffer.data(), GL_UNSIGNED_BYTE, size.cx, size.cy))
        return false;
    // Top row first, as images are stored.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return true;
}

QImage COffscreenGL::Finish()
{
    // Pending drawing has to reach the buffer before the rows are read.
    glFinish();
    QImage image(m_impl->width, m_impl->height, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    const size_t row = size_t(m_impl->width) * 4;
    for (int y = 0; y < m_impl->height; ++y)
        std::memcpy(image.scanLine(y), m_impl->buffer.data() + size_t(y) * row, row);
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    return image.convertToFormat(QImage::Format_RGB32);
}
