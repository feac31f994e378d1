/*
 * Asks for a compatibility-profile GL context and hands each repaint to the paint callback, doing
 * nothing when none is set.
 */
#include "views/graphview/glsurface.h"

#include <QSurfaceFormat>

CGraphGLWidget::CGraphGLWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    setFormat(format);
}

bool CGraphGLWidget::MakeCurrent()
{
    if (!context() || !isValid())
        return false;
    makeCurrent();
    return true;
}

void CGraphGLWidget::DoneCurrent() { doneCurrent(); }

qrv::Size CGraphGLWidget::PixelSize() const
{
    // Widget sizes are logical; the product is cut to whole device pixels, so 101 at ratio 1.5
    // gives 151.
    const double ratio = devicePixelRatioF();
    return {int(width() * ratio), int(height() * ratio)};
}

void CGraphGLWidget::paintGL()
{
    if (paint)
        paint();
}
