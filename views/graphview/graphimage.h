// Pictures of graphs: a bitmap file image of a picture, and the profile's
// preview pictures drawn when it is saved.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

#include "data/profilepreview.h"

class CGraph;
class CSrcDoc;
class CViewGraphContainer;
namespace qrv::gdi {
class DC;
}

// The picture as a 24-bit bottom-up BMP file image ("BM", file header,
// 40-byte info header, rows padded to four bytes).
std::vector<uint8_t> EncodeBmpFile(const QImage& image);

// `graph` laid out for export in a w x h area of `dc` at its origin, drawn,
// and its own layout restored.
void DrawGraphForExport(CGraph& graph, CSrcDoc* doc, qrv::gdi::DC& dc, int w, int h);

// `graph` drawn for export into a white picture of w x h pixels.
QImage DrawGraphPicture(CGraph& graph, CSrcDoc* doc, int w, int h);

// Draws the previews of a profile through a graph view while that view shows
// the profile: the view installs it while it lives.
class CGraphPreviewSource : public IProfilePreviewSource {
public:
    explicit CGraphPreviewSource(CViewGraphContainer& view) : m_view(view) {}
    bool CanDrawPreviews() override;
    bool DrawPreview(CProfileDocument& profile, int graphType, int width, int height,
                     std::vector<uint8_t>& bitmapFile) override;

private:
    CViewGraphContainer& m_view;
};
