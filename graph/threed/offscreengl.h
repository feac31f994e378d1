// An OpenGL context with no window: the scene is rendered in software into
// memory at any size and handed back as an image. Used for printing, image
// export and the window image of the 3-D graph, and wherever no display
// exists.
#pragma once

#include <QImage>

#include <memory>
#include <vector>

#include "platform/base/types.h"

class COffscreenGL {
public:
    COffscreenGL();
    ~COffscreenGL();
    COffscreenGL(const COffscreenGL&) = delete;
    COffscreenGL& operator=(const COffscreenGL&) = delete;

    // Makes a context of `size` pixels current (a compatibility profile with
    // a depth buffer); false when none can be had.
    bool Begin(qrv::Size size);
    // Finishes the drawing and returns it, top row first; the context is no
    // longer current.
    QImage Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
