// The pictures of the 2-D graph's six mouse cursors (plot, over a marker,
// moving a marker, the time cursor, over a label, moving a label), drawn in
// the program itself at the standard cursor size so that the view can make
// its cursors from them.
#pragma once

#include <QImage>
#include <QPoint>

namespace qrv::graph {

struct CursorPicture {
    QImage image;   // 32 x 32, transparent background
    QPoint hotSpot;
};

// The picture of a graph cursor by resource id; a null image for an id that
// is not one of the graph's.
CursorPicture GraphCursorPicture(int cursorId);

}  // namespace qrv::graph
