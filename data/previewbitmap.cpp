#include "data/previewbitmap.h"

#include "data/profiledocument.h"

#include <cstdlib>

namespace qrv {

namespace {

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
// Larger sides are damage: a preview is a small picture.
constexpr int64_t kMaxSide = 32768;
constexpr int kTagPreviews = 24;

}  // namespace

bool DecodeBitmapFileImage(const uint8_t* bytes, size_t size, com::Bitmap& out)
{
    out = com::Bitmap();
    if (!bytes || size < kFileHeader + kInfoHeader || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint8_t* info = bytes + kFileHeader;
    const int64_t width = int32_t(rd32(info + 4));
    const int64_t height = int32_t(rd32(info + 8));
    const unsigned planes = rd16(info + 12);
    const unsigned bits = rd16(info + 14);
    const uint32_t compression = rd32(info + 16);
    if (width <= 0 || width > kMaxSide || height == 0 || std::llabs(height) > kMaxSide || planes != 1 ||
        compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const size_t colours = bits <= 8 ? size_t(1) << bits : 0;
    const size_t table = kFileHeader + kInfoHeader;
    const size_t pixelsAt = table + colours * 4;
    const size_t stride = size_t(((width * bits + 31) & ~int64_t(31)) / 8);
    const size_t rows = size_t(std::llabs(height));
    if (pixelsAt > size || stride * rows > size - pixelsAt)
        return false;
    const bool topDown = height < 0;
    com::Bitmap b;
    b.width = int32_t(width);
    b.height = int32_t(rows);
    b.bitCount = uint16_t(bits);
    b.pixels.resize(size_t(width) * rows);
    auto colourAt = [&](size_t i) {
        const uint8_t* c = bytes + table + i * 4;
        return 0xFF000000u | (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0];
    };
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* row = bytes + pixelsAt + stride * r;
        uint32_t* dst = b.pixels.data() + (topDown ? r : rows - 1 - r) * size_t(width);
        for (size_t x = 0; x < size_t(width); ++x) {
            uint32_t px = 0;
            switch (bits) {
            case 1: px = colourAt((row[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: px = colourAt((row[x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
            case 8: px = colourAt(row[x]); break;
            case 16: {
                const unsigned w = rd16(row + 2 * x);
                const auto five = [](unsigned v) { return uint32_t((v << 3) | (v >> 2)); };
                px = 0xFF000000u | (five((w >> 10) & 31) << 16) | (five((w >> 5) & 31) << 8) | five(w & 31);
                break;
            }
            case 24: {
                const uint8_t* p = row + 3 * x;
                px = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                break;
            }
            default: {
                const uint8_t* p = row + 4 * x;
                px = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                break;
            }
            }
            dst[x] = px;
        }
    }
    out = std::move(b);
    return true;
}

int GetPreviewImage(CProfileDocument& profile, int k, com::Bitmap& bitmap)
{
    bitmap = com::Bitmap();
    const CDataDisk* b = profile.FindBlock(kTagPreviews, k);
    if (!b || (b->GetKind() & 0x7FFF) != CDataDisk::KindStruct || !b->GetPayload())
        return 0;
    // The declared size is taken in its low 16 bits: a block of 64 KiB or
    // more is no preview this program wrote.
    const int32_t declared = b->GetDeclaredSize();
    if (declared <= 0 || declared > int32_t(kMaxPreviewImageSize) || b->GetPayloadLength() > kMaxPreviewImageSize)
        return 0;
    const size_t size = size_t(declared & 0xFFFF);
    if (size == 0 || b->GetPayloadLength() < size)
        return 0;
    const uint8_t* bytes = b->GetPayload();
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M' && !DecodeBitmapFileImage(bytes, size, bitmap))
        return 0;  // a bitmap whose rows are not all there is unreadable
    return 1;
}

}  // namespace qrv
