// A picture loaded from a file (or a picture resource) and drawn into any
// device context, on screen or on a printer: the picture behind the probe
// positions, the report logo, the bitmap in a header list's header. The kind
// is chosen by the file's extension alone: ".bmp" a device-independent
// bitmap, ".jpg" a JPEG, ".wmf" and ".emf" a metafile, ".png" a PNG blended
// over a background colour; any other extension loads nothing.
#pragma once

#include "platform/base/types.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPngPicture;

namespace qrv::gdi {
class DC;
}

// The 40-byte bitmap-info header of a device-independent bitmap.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;

    // Little-endian, as in files; false when fewer than 40 bytes are given.
    static bool Read(const uint8_t* bytes, size_t count, BitmapInfoHeader& header);
    void Write(uint8_t* bytes) const;
};

// The entries of a logical palette (flags are always 0 here).
using Palette = std::vector<qrv::Colour>;

// The number of colour-table entries: the used-colour count when set, else 2,
// 16 or 256 for 1, 4 and 8 bits a pixel, 0 for anything else.
int DibColourCount(const BitmapInfoHeader& header);
// A palette for a bitmap: its colour table (`table`, blue-green-red-reserved
// entries) when it has one, the 8 × 8 × 4 colour cube for a 24-bit bitmap
// without one, else none (`palette` emptied). False for a null header or one
// whose size is not 40.
bool CreateDibPalette(const BitmapInfoHeader* header, const uint8_t* table, Palette& palette);

// A bitmap loaded from a ".bmp" file (or a picture resource), with the
// palette made from its colour table.
class CDibBitmap {
public:
    bool LoadDibSection(const std::string& path);
    // A picture resource of the language library; no palette is made.
    bool LoadResource(int id);
    const QImage& GetImage() const { return m_image; }
    const BitmapInfoHeader& GetHeader() const { return m_header; }
    // The palette when the load made one, else null.
    const Palette* GetPalette() const { return m_bHasPalette ? &m_palette : nullptr; }

private:
    QImage m_image;
    BitmapInfoHeader m_header;
    Palette m_palette;
    bool m_bHasPalette = false;
};

// A metafile read from a file: its frame in 0.01 mm and its records.
struct CEnhMetafile {
    qrv::Rect frame;             // in 0.01 mm
    std::vector<uint8_t> bytes;  // the enhanced metafile, or the Windows metafile's records
    bool enhanced = true;
};
// Reads an enhanced metafile, a plain Windows metafile (given a 1000 × 1000
// frame) or a placeable Windows metafile (its frame from the 22-byte header);
// null when the file is none of them.
std::unique_ptr<CEnhMetafile> LoadMetafileFile(const std::string& path);
// An enhanced metafile as an SVG document sized size (device pixels); empty
// for a Windows metafile, when the conversion fails or this build has no
// converter.
QByteArray MetafileToSvg(const CEnhMetafile& metafile, const qrv::Size& size);
// Plays a metafile into a rectangle: true without a metafile; false when its
// header can't be read.
bool PlayMetafileGL(qrv::gdi::DC& dc, const CEnhMetafile* metafile, const qrv::Rect& rect);

class CPictureObject {
public:
    CPictureObject();
    ~CPictureObject();
    CPictureObject(const CPictureObject&) = delete;
    CPictureObject& operator=(const CPictureObject&) = delete;

    // Empties the object and loads by the extension; true when loaded.
    bool LoadFile(const std::string& path);
    // A picture resource into an empty object.
    bool LoadBitmapResource(int id);
    void Clear();
    // The bitmap's palette, null for other kinds or without one.
    const Palette* GetPalette() const;
    // The size in device pixels; false when unknown (and for a PNG, whose
    // size is still given). `dc` may be null.
    bool GetSize(const qrv::gdi::DC* dc, qrv::Size& size) const;
    void SetBackColour(qrv::Colour colour);
    // Lays the picture out inside rect (stretch FALSE: keep the aspect at the
    // top-left corner; stretch and centre: own size in the middle when it is
    // smaller) and renders it.
    void Draw(qrv::gdi::DC& refDC, qrv::gdi::DC& dc, const qrv::Rect& rect, bool stretch, bool frame,
              bool centre);
    void DrawSimple(qrv::gdi::DC& dc, const qrv::Rect& rect, bool stretch) { Draw(dc, dc, rect, stretch, false, false); }
    // Renders into exactly rect.
    void Render(qrv::gdi::DC& refDC, qrv::gdi::DC& dc, const qrv::Rect& rect, bool frame);
    static void DrawSunkenFrame(qrv::gdi::DC& dc, const qrv::Rect& rect);

    // What is held (tests, the probe image view's own drawing).
    const CDibBitmap* GetBitmap() const { return m_pBitmap.get(); }
    const CEnhMetafile* GetMetafile() const { return m_hEmf.get(); }
    const CPngPicture* GetPng() const { return m_pPng.get(); }
    // The JPEG pixels: blue, green, red, rows bottom-up, not padded.
    const std::vector<uint8_t>& GetJpegPixels() const { return m_pJpegPixels; }
    bool IsEmpty() const { return !m_pBitmap && !m_hEmf && !m_pPng && m_pJpegPixels.empty(); }

private:
    bool loadJpeg(const std::string& path);

    std::unique_ptr<CDibBitmap> m_pBitmap;
    std::unique_ptr<CEnhMetafile> m_hEmf;
    std::vector<uint8_t> m_pJpegPixels;
    uint32_t m_nJpegWidth = 0;
    uint32_t m_nJpegHeight = 0;
    std::unique_ptr<CPngPicture> m_pPng;
};
