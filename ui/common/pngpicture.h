// A PNG picture decoded (libpng, read side) into a 24-bit bitmap whose
// transparent pixels are already blended over a background colour, drawn by
// one stretch into any painter. Pictures come from files, from memory or
// from the program's picture resources (":/IMAGES/<id>.png"), and the
// program's command and mode pictures are shared through a cache by id.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;
class QRect;
class QImage;

class CPngPicture {
public:
    CPngPicture();
    virtual ~CPngPicture();
    CPngPicture(const CPngPicture&) = delete;
    CPngPicture& operator=(const CPngPicture&) = delete;

    // 0 success; -1 the file can't be opened; 1 not a PNG; 4 the decoder's
    // structures can't be made; 2 the decoder reported an error.
    int LoadFromFile(const std::string& path);
    // -1 when the resource is missing, else the result of LoadFromMemory.
    int LoadFromResource(int id);
    // 0 success; -1 not a PNG; 4 no decoder structures; 2 decoder error.
    int LoadFromMemory(const unsigned char* bytes, size_t size);

    // Re-blends over a new background (0x00BBGGRR); nothing when unchanged.
    void SetBackColour(qrv::Colour colour);
    qrv::Colour GetBackColour() const { return qrv::rgb(m_bgRed, m_bgGreen, m_bgBlue); }

    // Draws the bitmap stretched into the rectangle; the number of scan lines
    // drawn (0 without a picture).
    int Draw(QPainter& painter, const QRect& rect) const;
    // Blends the picture over what the painter's image already shows at the
    // rectangle's top-left corner and draws it there at its own size. On a
    // device whose pixels cannot be read, the picture is drawn as last blended.
    void DrawOverScreen(QPainter& painter, const QRect& rect);

    bool IsLoaded() const { return !m_pDib.empty(); }
    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    int GetBitDepth() const { return m_nBitDepth; }
    int GetColourType() const { return m_nColourType; }
    int GetChannels() const { return m_nChannels; }
    size_t GetDibStride() const { return m_nDibStride; }
    // The blended pixels (blue, green, red), rows top-down, m_nDibStride apart.
    const uint8_t* GetDibBits() const { return m_pDib.empty() ? nullptr : m_pDib.data() + kHeaderSize; }
    // The 40-byte bitmap-info header in front of the pixels.
    const uint8_t* GetDibHeader() const { return m_pDib.empty() ? nullptr : m_pDib.data(); }
    // The blended picture as an image (a copy).
    QImage ToImage() const;

    static constexpr size_t kHeaderSize = 40;

private:
    struct Decoder;
    friend struct Decoder;
    void FillBackground();
    void Blend(bool backgroundFromDib);
    void BuildDib();
    void Reset();

    int m_nBitDepth = 0;
    int m_nColourType = 0;
    std::vector<uint8_t> m_pImage;  // decoded rows, m_nRowBytes apart
    std::vector<uint8_t> m_pDib;    // header + rows
    size_t m_nDibStride = 0;
    size_t m_nRowBytes = 0;
    int m_nChannels = 0;
    uint8_t m_bgRed = 0, m_bgGreen = 0, m_bgBlue = 0;
    double m_dScreenGamma = 2.2;
    bool m_bDone = false;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
};

// The cached picture of a resource id, loaded on the first request; null when
// the resource is missing or does not decode (nothing is cached then).
CPngPicture* GetCachedPng(int id);
// Deletes every cached picture.
void FreePngCache();
