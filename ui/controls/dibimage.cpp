/*
 * Converts between QImage and a packed bitmap block, and draws or saves that block. The capture
 * and create methods all end in buildPackedDib, which fills m_dib, m_header and m_nBitsOffset
 * together; ToImage, DrawDib and GetFileImage rely on these three agreeing. Rows are turned upside
 * down and 24-bit pixels change from red-green-blue to blue-green-red on the way in, and ToImage
 * undoes both. An empty m_dib is the sign that there is no bitmap.
 */
#include "ui/controls/dibimage.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/target.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

void put16(uint8_t* p, uint16_t v) { qToLittleEndian<quint16>(v, p); }
void put32(uint8_t* p, uint32_t v) { qToLittleEndian<quint32>(v, p); }

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes with one of padding.
size_t rowBytes(int width, int bits) { return ((size_t(width) * size_t(bits) + 31) / 32) * 4; }

}  // namespace

bool CDibImage::CaptureDCStretched(qrv::gdi::DC& dc, const qrv::Rect& target, const qrv::Rect& source)
{
    m_palette.clear();
    QImage* pixels = dc.Target().PixelImage();
    if (!pixels || target.isEmpty() || source.isEmpty())
        return false;
    // The copy below counts in pixels of the image, so the logical rectangle is converted first.
    // Parts of it outside the image come out as zero pixels.
    const qrv::Rect src = dc.LPtoDP(source);
    QImage area = pixels->copy(src.left, src.top, src.width(), src.height());
    // The fast transformation picks existing pixels instead of blending neighbours, so stretching
    // brings in no new colours.
    if (target.width() != source.width() || target.height() != source.height())
        area = area.scaled(target.width(), target.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    makeDevicePalette(area);
    return buildPackedDib(area);
}

// The returned pointer is to the object's own block: it must not be freed, and its contents change
// with the next capture, DetachMemory or Clear.
const std::vector<uint8_t>* CDibImage::CreateFromBitmap(qrv::gdi::DC*, const QImage& bitmap)
{
    makeDevicePalette(bitmap);
    return buildPackedDib(bitmap) ? &m_dib : nullptr;
}

bool CDibImage::CreateFromBitmapEx(qrv::gdi::DC* dc, QImage&& bitmap)
{
    m_palette.clear();
    const QImage taken = std::move(bitmap);
    // Leaves the caller with a null image; the pixels now belong to the local copy and are
    // released on return.
    bitmap = QImage();
    return CreateFromBitmap(dc, taken) != nullptr;
}

void CDibImage::makeDevicePalette(const QImage& bitmap)
{
    // Only a palette device has a palette: 255 of its entries, not 256.
    if (bitmap.format() != QImage::Format_Indexed8)
        return;
    const QList<QRgb> table = bitmap.colorTable();
    m_palette.clear();
    // The limit applies to m_palette alone; the colour table in the block can still carry 256
    // entries.
    for (int i = 0; i < std::min<int>(255, int(table.size())); ++i)
        m_palette.push_back(qrv::rgb(qRed(table[i]), qGreen(table[i]), qBlue(table[i])));
}

bool CDibImage::buildPackedDib(const QImage& bitmap)
{
    if (bitmap.isNull())
        return false;
    int bits = 24;
    if (bitmap.format() == QImage::Format_Indexed8)
        bits = 8;
    else if (bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB)
        bits = 1;
    // The table has its full size for the depth, 256 or 2 entries, even if the image defines
    // fewer; 24-bit pixels need none.
    const int colours = bits <= 8 ? 1 << bits : 0;
    const int w = bitmap.width(), h = bitmap.height();
    const size_t stride = rowBytes(w, bits);
    BitmapInfoHeader header;
    header.width = w;
    header.height = h;
    header.planes = 1;
    header.bitCount = uint16_t(bits);
    header.sizeImage = uint32_t(stride * size_t(h));
    // The zero fill matters: row padding, the fourth byte of each colour and undefined table
    // entries are not written later. An 8-bit image of 10 x 2 takes 40 + 1024 + 2 * 12 = 1088
    // bytes.
    std::vector<uint8_t> block(40 + size_t(colours) * 4 + header.sizeImage, 0);
    header.Write(block.data());
    uint8_t* table = block.data() + 40;
    uint8_t* rows = table + size_t(colours) * 4;
    if (bits == 8) {
        const QList<QRgb> ct = bitmap.colorTable();
        for (int i = 0; i < colours && i < ct.size(); ++i) {
            table[4 * i] = uint8_t(qBlue(ct[i]));
            table[4 * i + 1] = uint8_t(qGreen(ct[i]));
            table[4 * i + 2] = uint8_t(qRed(ct[i]));
        }
        for (int y = 0; y < h; ++y)
            std::memcpy(rows + size_t(h - 1 - y) * stride, bitmap.constScanLine(y), size_t(w));
    } else if (bits == 1) {
        // Brings both bit orders to the one with the leftmost pixel in the highest bit, so the
        // rows can be copied as bytes.
        const QImage mono = bitmap.convertToFormat(QImage::Format_Mono);
        const QList<QRgb> ct = mono.colorTable();
        for (int i = 0; i < 2 && i < ct.size(); ++i) {
            table[4 * i] = uint8_t(qBlue(ct[i]));
            table[4 * i + 1] = uint8_t(qGreen(ct[i]));
            table[4 * i + 2] = uint8_t(qRed(ct[i]));
        }
        for (int y = 0; y < h; ++y)
            std::memcpy(rows + size_t(h - 1 - y) * stride, mono.constScanLine(y), size_t((w + 7) / 8));
    } else {
        const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            const uchar* src = rgb.constScanLine(y);
            uint8_t* dst = rows + size_t(h - 1 - y) * stride;
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    // The members change only once the block is complete, so they describe the same bitmap.
    m_dib = std::move(block);
    m_header = header;
    m_nBitsOffset = 40 + size_t(colours) * 4;
    return true;
}

QImage CDibImage::ToImage() const
{
    if (m_dib.empty())
        return {};
    const int w = m_header.width, h = m_header.height, bits = m_header.bitCount;
    const size_t stride = rowBytes(w, bits);
    const uint8_t* rows = m_dib.data() + m_nBitsOffset;
    if (bits == 24) {
        QImage image(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = rows + size_t(h - 1 - y) * stride;
            uchar* dst = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        return image;
    }
    QImage image(w, h, bits == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
    QList<QRgb> ct;
    const uint8_t* table = m_dib.data() + 40;
    // Reading 1 << bits entries stays inside the block because buildPackedDib reserves the full
    // table.
    for (int i = 0; i < (1 << bits); ++i)
        ct.push_back(qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
    image.setColorTable(ct);
    const size_t used = bits == 8 ? size_t(w) : size_t((w + 7) / 8);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), rows + size_t(h - 1 - y) * stride, used);
    return image;
}

int CDibImage::DrawDib(qrv::gdi::DC& dc, const Palette*, const qrv::Rect& target, const qrv::Rect& source) const
{
    if (m_dib.empty())
        return 0;
    const QImage image = ToImage();
    // The two cases draw alike but count differently: 20 lines of a 100-line bitmap return 100
    // when drawn unscaled and 20 when stretched.
    if (target.width() == source.width() && target.height() == source.height()) {
        // Set directly: every row of the bitmap is given.
        dc.DrawImage(target, image, source);
        return m_header.height;
    }
    dc.DrawImage(target, image, source);
    return source.height();
}

bool CDibImage::GetFileImage(std::vector<uint8_t>& bytes) const
{
    if (m_dib.empty())
        return false;
    // The 14 extra bytes are the file header; those not set below stay zero.
    bytes.assign(14 + m_dib.size(), 0);
    put16(bytes.data(), 0x4D42);  // "BM"
    put32(bytes.data() + 2, uint32_t(bytes.size()));
    // Counted from the start of the file, hence the 14 added: 54 for 24 bits, 1078 for 8 bits, 62
    // for 1 bit.
    put32(bytes.data() + 10, uint32_t(m_nBitsOffset + 14));
    std::memcpy(bytes.data() + 14, m_dib.data(), m_dib.size());
    return true;
}

bool CDibImage::SaveBmpFile(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    if (!GetFileImage(bytes))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only then, as on a full
    // disk, is reported too.
    out.close();
    return bool(out);
}

std::vector<uint8_t> CDibImage::DetachMemory()
{
    // Moving hands over the memory without copying the pixels; header and offset are reset with it
    // so that they describe no block that is gone.
    std::vector<uint8_t> block = std::move(m_dib);
    m_dib.clear();
    m_header = {};
    m_nBitsOffset = 0;
    return block;
}

void CDibImage::Clear()
{
    m_dib.clear();
    m_header = {};
    m_nBitsOffset = 0;
    m_palette.clear();
}
