// The 3-D graph's drawing surface: a GL widget over the graph rectangle of
// the view (compatibility profile), through which the graph renders.
#pragma once

#include <QOpenGLWidget>

#include <functional>

#include "graph/host/graphhost.h"

class CGraphGLWidget : public QOpenGLWidget, public qrv::graph::IGraphGLSurface {
public:
    explicit CGraphGLWidget(QWidget* parent);
    bool MakeCurrent() override;
    void DoneCurrent() override;
    qrv::Size PixelSize() const override;
    void Update() override { update(); }
    // What paints the surface (the graph's drawing), called with the
    // context current.
    std::function<void()> paint;

protected:
    void paintGL() override;
};
