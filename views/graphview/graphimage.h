// Pictures of graphs: a bitmap file image of a picture, and the profile's
// preview pictures drawn when it is saved.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

#include "data/profilepreview.h"

class CViewGraphContainer;

// The picture as a 24-bit bottom-up BMP file image ("BM", file header,
// 40-byte info header, rows padded to four bytes).
std::vector<uint8_t> EncodeBmpFile(const QImage& image);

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
