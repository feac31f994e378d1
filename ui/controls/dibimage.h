// What a device context shows, captured as a packed device-independent
// bitmap (a 40-byte header, the colour table, the pixel rows bottom-up, each
// row padded to 32 bits) in one block of memory: drawn again, saved as a
// ".bmp" file, handed over (clipboard, automation clients) or kept.
#pragma once

#include "platform/base/types.h"
#include "ui/controls/pictureobject.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::gdi {
class DC;
}

class CDibImage {
public:
    // Captures rect of the device context 1:1; true when a bitmap was built.
    bool CaptureDC(qrv::gdi::DC& dc, const qrv::Rect& rect) { return CaptureDCStretched(dc, rect, rect); }
    // Captures the source rectangle of the device context stretched to the
    // target rectangle's size. Only a device context over pixels (an image)
    // can be captured.
    bool CaptureDCStretched(qrv::gdi::DC& dc, const qrv::Rect& target, const qrv::Rect& source);
    // The bitmap of a device (an image) that the caller keeps; the block or null.
    const std::vector<uint8_t>* CreateFromBitmap(qrv::gdi::DC* dc, const QImage& bitmap);
    // The same, taking the bitmap over.
    bool CreateFromBitmapEx(qrv::gdi::DC* dc, QImage&& bitmap);

    // Draws the source rectangle (top-down DIB coordinates) into the target;
    // the number of scan lines drawn, 0 without a bitmap.
    int Draw(qrv::gdi::DC& dc, const qrv::Rect& target, const qrv::Rect& source) const
    {
        return DrawDib(dc, m_palette.empty() ? nullptr : &m_palette, target, source);
    }
    int DrawDib(qrv::gdi::DC& dc, const Palette* palette, const qrv::Rect& target, const qrv::Rect& source) const;

    // The file header and the whole block; false when empty or the file
    // can't be written.
    bool SaveBmpFile(const std::string& path) const;
    // The same bytes in memory; false when empty.
    bool GetFileImage(std::vector<uint8_t>& bytes) const;
    // Hands the block over; the object is empty afterwards.
    std::vector<uint8_t> DetachMemory();
    void Clear();

    bool IsEmpty() const { return m_dib.empty(); }
    int GetHeight() const { return m_dib.empty() ? 0 : m_header.height; }
    const BitmapInfoHeader& GetHeader() const { return m_header; }
    const std::vector<uint8_t>& GetBlock() const { return m_dib; }
    // Offset of the pixel rows in the block: header + colours × 4.
    size_t GetBitsOffset() const { return m_nBitsOffset; }
    const Palette& GetPalette() const { return m_palette; }
    // The bitmap as an image (rows top-down), for drawing and tests.
    QImage ToImage() const;

private:
    // The packed bitmap of an image: 8 bits a pixel with its colour table for
    // an indexed image, 1 bit for a monochrome one, else 24 bits.
    bool buildPackedDib(const QImage& bitmap);
    // The palette of a palette device: the first 255 entries of its colours.
    void makeDevicePalette(const QImage& bitmap);

    std::vector<uint8_t> m_dib;
    BitmapInfoHeader m_header;
    size_t m_nBitsOffset = 0;
    Palette m_palette;
};
