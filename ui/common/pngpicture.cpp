/*
 * Decodes PNG data with libpng into 8-bit RGB or RGBA rows and blends them over a background into
 * a second buffer, a 24-bit bitmap with its header in front. The file load pulls the data through
 * libpng's sequential calls, the memory load pushes it through progressive callbacks; both then
 * run BuildDib(), FillBackground() and Blend() in that order. The decoded rows are kept after the
 * load, so the bitmap can be blended again over another colour or over the pixels of a target
 * image. A cache at the end owns the pictures that are shared by resource id.
 */
#include "ui/common/pngpicture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

constexpr png_byte kSignatureBytes = 8;

// Silences libpng's messages: errors jump back to the load, warnings are dropped.
[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    // libpng requires its error handler not to return. The jump lands at the setjmp() of the load
    // that is running, so that must be set before any call that can fail.
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void PutLe32(uint8_t* p, uint32_t v)
{
    // Written byte by byte, so the result is little-endian on any processor: 40 becomes 28 00 00
    // 00 in hex.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

// The decoder's structures and the row pointers, only while a load runs.
struct CPngPicture::Decoder {
    CPngPicture& pic;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;

    explicit Decoder(CPngPicture& p) : pic(p) {}
    // Runs on every way out of a load, including the return after a jump back, and copes with a
    // Create() that got only halfway, because missing structures are passed as null.
    ~Decoder() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }

    bool Create()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, PngError, PngWarning);
        if (!png)
            return false;
        info = png_create_info_struct(png);
        return info != nullptr;
    }

    // Size, depth and colour type; the background of a bKGD chunk (else black).
    void ReadHeaderAndBackground()
    {
        pic.m_nWidth = png_get_image_width(png, info);
        pic.m_nHeight = png_get_image_height(png, info);
        pic.m_nBitDepth = png_get_bit_depth(png, info);
        pic.m_nColourType = png_get_color_type(png, info);
        pic.m_bgRed = pic.m_bgGreen = pic.m_bgBlue = 0;
        png_color_16p bkgd = nullptr;
        // Without a bKGD chunk the black set just above stays.
        if (!png_get_bKGD(png, info, &bkgd) || !bkgd)
            return;
        const int depth = pic.m_nBitDepth;
        const int type = pic.m_nColourType;
        if (depth == 16) {
            // 16-bit samples are cut to their high byte, as png_set_strip_16() does with the
            // pixels.
            pic.m_bgRed = uint8_t(bkgd->red >> 8);
            pic.m_bgGreen = uint8_t(bkgd->green >> 8);
            pic.m_bgBlue = uint8_t(bkgd->blue >> 8);
        } else if (type == PNG_COLOR_TYPE_GRAY && depth < 8) {
            // Stretches the grey level to 0..255: the highest level is 1, 3 or 15 at depth 1, 2 or
            // 4, and 1 * 255, 3 * 85 and 15 * 17 all give 255.
            const int scale = depth == 1 ? 255 : depth == 2 ? 85 : 17;
            const uint8_t g = uint8_t(bkgd->gray * scale);
            pic.m_bgRed = pic.m_bgGreen = pic.m_bgBlue = g;
        } else if ((type & PNG_COLOR_MASK_COLOR) == 0) {
            // 8-bit grey: the grey level stands for all three.
            pic.m_bgRed = pic.m_bgGreen = pic.m_bgBlue = uint8_t(bkgd->gray);
        } else {
            pic.m_bgRed = uint8_t(bkgd->red);
            pic.m_bgGreen = uint8_t(bkgd->green);
            pic.m_bgBlue = uint8_t(bkgd->blue);
        }
    }

    // The transforms to 8-bit RGB or RGBA, gamma to the screen's.
    void SetTransforms()
    {
        // Whatever the file's colour type, the rows come out with three channels, or four when
        // there is an alpha channel or a tRNS chunk. Blend() relies on this: it takes anything
        // other than three channels as RGBA.
        const int type = pic.m_nColourType;
        if (type == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (type == PNG_COLOR_TYPE_GRAY && pic.m_nBitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        if (pic.m_nBitDepth == 16)
            png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        double fileGamma = 0;
        // Files without a gamma value keep their samples as stored.
        if (png_get_gAMA(png, info, &fileGamma))
            png_set_gamma(png, pic.m_dScreenGamma, fileGamma);
    }

    void AllocateRows()
    {
        // Row size and channel count are those after the transforms, so png_read_update_info()
        // must have run before. Asked earlier, they would describe the file's own format and the
        // rows could be too short.
        pic.m_nRowBytes = png_get_rowbytes(png, info);
        pic.m_nChannels = png_get_channels(png, info);
        pic.m_pImage.assign(pic.m_nRowBytes * pic.m_nHeight, 0);
        rows.resize(pic.m_nHeight);
        // The pointers lead into m_pImage, which must not be resized while libpng still writes
        // rows.
        for (uint32_t y = 0; y < pic.m_nHeight; ++y)
            rows[y] = pic.m_pImage.data() + size_t(y) * pic.m_nRowBytes;
    }

    static void OnInfo(png_structp png, png_infop info)
    {
        // libpng calls this once it has read everything in front of the pixel data. The order is
        // fixed: transforms and interlace handling are requested first, the update makes them take
        // effect, and only then are the rows allocated.
        auto* d = static_cast<Decoder*>(png_get_progressive_ptr(png));
        d->ReadHeaderAndBackground();
        d->SetTransforms();
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        d->AllocateRows();
    }
    static void OnRow(png_structp png, png_bytep row, png_uint_32 number, int)
    {
        auto* d = static_cast<Decoder*>(png_get_progressive_ptr(png));
        // In an interlaced picture libpng passes a null row when a pass brings nothing new for it.
        // Otherwise the new pixels are merged into what earlier passes left in the row, so it must
        // not simply be overwritten.
        if (row && number < d->rows.size())
            png_progressive_combine_row(png, d->rows[number], row);
    }
    static void OnEnd(png_structp png, png_infop)
    {
        static_cast<Decoder*>(png_get_progressive_ptr(png))->pic.m_bDone = true;
    }
};

CPngPicture::CPngPicture() = default;
CPngPicture::~CPngPicture() = default;

// Drops the picture but keeps the background colour and the screen gamma. With m_pDib empty,
// IsLoaded() is false and the drawing methods do nothing.
void CPngPicture::Reset()
{
    m_pImage.clear();
    m_pDib.clear();
    m_nDibStride = m_nRowBytes = 0;
    m_nChannels = 0;
    m_nWidth = m_nHeight = 0;
    m_nBitDepth = m_nColourType = 0;
}

int CPngPicture::LoadFromFile(const std::string& path)
{
    m_dScreenGamma = 2.2;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return -1;
    png_byte signature[kSignatureBytes];
    // This test comes before Reset(), so a file that can't be opened or is no PNG leaves a picture
    // loaded earlier in place. Later failures leave the object empty.
    if (std::fread(signature, 1, kSignatureBytes, file.get()) != kSignatureBytes ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0)
        return 1;
    Reset();
    Decoder d(*this);
    if (!d.Create())
        return 4;
    // The decoder is created before this point, so after a jump it is still in scope and its
    // destructor frees the libpng structures on return.
    if (setjmp(png_jmpbuf(d.png))) {
        Reset();
        return 2;
    }
    png_init_io(d.png, file.get());
    // The signature has already been read from the file, so libpng must be told to go on after
    // those 8 bytes.
    png_set_sig_bytes(d.png, kSignatureBytes);
    png_read_info(d.png, d.info);
    d.ReadHeaderAndBackground();
    d.SetTransforms();
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    d.AllocateRows();
    png_read_image(d.png, d.rows.data());
    png_read_end(d.png, nullptr);
    BuildDib();
    FillBackground();
    Blend(false);
    return 0;
}

int CPngPicture::LoadFromMemory(const unsigned char* bytes, size_t size)
{
    // As with a file, a failure here leaves the earlier picture untouched.
    if (!bytes || size < kSignatureBytes || png_sig_cmp(bytes, 0, kSignatureBytes) != 0)
        return -1;
    m_dScreenGamma = 2.2;
    Reset();
    Decoder d(*this);
    if (!d.Create())
        return 4;
    m_bDone = false;
    if (setjmp(png_jmpbuf(d.png))) {
        Reset();
        return 2;
    }
    // Thirteen chunk names, each four letters and a closing zero; the count passed below must
    // follow the list. PLTE, tRNS, bKGD and gAMA must stay off it, because the decoder uses them.
    static const png_byte kSkipped[] = {'c', 'H', 'R', 'M', 0, 'h', 'I', 'S', 'T', 0, 'i', 'C', 'C', 'P', 0,
                                        'i', 'T', 'X', 't', 0, 'o', 'F', 'F', 's', 0, 'p', 'C', 'A', 'L', 0,
                                        's', 'C', 'A', 'L', 0, 'p', 'H', 'Y', 's', 0, 's', 'B', 'I', 'T', 0,
                                        's', 'P', 'L', 'T', 0, 't', 'E', 'X', 't', 0, 't', 'I', 'M', 'E', 0,
                                        'z', 'T', 'X', 't', 0};
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 13);
    png_set_progressive_read_fn(d.png, &d, &Decoder::OnInfo, &Decoder::OnRow, &Decoder::OnEnd);
    // The buffer goes in whole, signature included, so there is no png_set_sig_bytes() here. The
    // callbacks run inside this call, and an error in them jumps back to the setjmp() above.
    png_process_data(d.png, d.info, const_cast<png_bytep>(bytes), size);
    // Running out of data is no error to the progressive reader, which would just wait for more.
    // What OnInfo() left behind therefore shows whether the header arrived.
    if (m_nWidth == 0 || m_nHeight == 0 || m_pImage.empty()) {
        // The data ended before the image header: no size, no picture.
        Reset();
        return 2;
    }
    BuildDib();
    FillBackground();
    Blend(false);
    return 0;
}

int CPngPicture::LoadFromResource(int id)
{
    QFile file(QStringLiteral(":/IMAGES/%1.png").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    return LoadFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
}

void CPngPicture::BuildDib()
{
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16, a
    // width of 4 needs 12 and keeps 12.
    m_nDibStride = (size_t(m_nWidth) * 3 + 3) & ~size_t(3);
    m_pDib.assign(kHeaderSize + m_nDibStride * m_nHeight, 0);
    uint8_t* h = m_pDib.data();
    PutLe32(h + 0, 40);
    PutLe32(h + 4, m_nWidth);
    // A negative height marks the rows as running from top to bottom, the order in which they are
    // decoded. The header fields not written here stay zero.
    PutLe32(h + 8, uint32_t(-int32_t(m_nHeight)));
    PutLe16(h + 12, 1);
    PutLe16(h + 14, 24);
}

void CPngPicture::FillBackground()
{
    if (m_pDib.empty())
        return;
    uint8_t* bits = m_pDib.data() + kHeaderSize;
    for (uint32_t y = 0; y < m_nHeight; ++y) {
        uint8_t* d = bits + y * m_nDibStride;
        for (uint32_t x = 0; x < m_nWidth; ++x, d += 3) {
            d[0] = m_bgBlue;
            d[1] = m_bgGreen;
            d[2] = m_bgRed;
        }
    }
}

// Rebuilds the bitmap's pixels from the decoded rows, turning RGB into BGR. With backgroundFromDib
// the background is read from the bitmap itself, so that must hold fresh background pixels and not
// an earlier blend, or the picture would be mixed in twice.
void CPngPicture::Blend(bool backgroundFromDib)
{
    if (m_pDib.empty() || m_pImage.empty())
        return;
    uint8_t* bits = m_pDib.data() + kHeaderSize;
    for (uint32_t y = 0; y < m_nHeight; ++y) {
        const uint8_t* s = m_pImage.data() + y * m_nRowBytes;
        uint8_t* d = bits + y * m_nDibStride;
        for (uint32_t x = 0; x < m_nWidth; ++x, d += 3, s += m_nChannels) {
            if (m_nChannels == 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                continue;
            }
            uint8_t bg[3] = {m_bgBlue, m_bgGreen, m_bgRed};
            if (backgroundFromDib) {
                bg[0] = d[0];
                bg[1] = d[1];
                bg[2] = d[2];
            }
            const unsigned a = s[3];
            if (a == 255) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            } else if (a == 0) {
                d[0] = bg[0];
                d[1] = bg[1];
                d[2] = bg[2];
            } else {
                for (int c = 0; c < 3; ++c) {
                    // Divides by 255 with rounding but without a division. For a sample of 200
                    // over 100 at alpha 128, t is 25600 + 12700 + 128 = 38428, and (38428 + 150)
                    // >> 8 gives 150.
                    const unsigned t = unsigned(s[2 - c]) * a + unsigned(bg[c]) * (255 - a) + 128;
                    d[c] = uint8_t((t + (t >> 8)) >> 8);
                }
            }
        }
    }
}

void CPngPicture::SetBackColour(qrv::Colour colour)
{
    const uint8_t r = uint8_t(qrv::redOf(colour)), g = uint8_t(qrv::greenOf(colour)), b = uint8_t(qrv::blueOf(colour));
    if (r == m_bgRed && g == m_bgGreen && b == m_bgBlue)
        return;
    m_bgRed = r;
    m_bgGreen = g;
    m_bgBlue = b;
    // Starts again from the decoded rows, so changing the colour repeatedly loses no quality.
    FillBackground();
    Blend(false);
}

QImage CPngPicture::ToImage() const
{
    if (m_pDib.empty())
        return {};
    // The inner QImage only refers to m_pDib. The copy gives the result pixels of its own, which
    // outlive this object and its next load.
    return QImage(GetDibBits(), int(m_nWidth), int(m_nHeight), qsizetype(m_nDibStride), QImage::Format_BGR888)
        .copy();
}

int CPngPicture::Draw(QPainter& painter, const QRect& rect) const
{
    if (m_pDib.empty())
        return 0;
    const QImage image(GetDibBits(), int(m_nWidth), int(m_nHeight), qsizetype(m_nDibStride), QImage::Format_BGR888);
    painter.drawImage(rect, image);
    // The picture's own height, whatever the height of the rectangle.
    return int(m_nHeight);
}

// Afterwards the bitmap stays blended over the pixels picked up here, so Draw() and ToImage() show
// them until a new background colour or another load replaces them.
void CPngPicture::DrawOverScreen(QPainter& painter, const QRect& rect)
{
    if (m_pDib.empty())
        return;
    auto* target = dynamic_cast<QImage*>(painter.device());
    if (target && target->depth() > 16) {
        // What the image shows under the picture becomes its background.
        const QPoint origin = painter.transform().map(rect.topLeft());
        // QImage::copy() returns the full requested size even where it reaches beyond the target,
        // with those pixels zero, so the loops below stay within it.
        const QImage under = target->copy(origin.x(), origin.y(), int(m_nWidth), int(m_nHeight))
                                 .convertToFormat(QImage::Format_RGB888);
        uint8_t* bits = m_pDib.data() + kHeaderSize;
        for (uint32_t y = 0; y < m_nHeight; ++y) {
            const uchar* s = under.constScanLine(int(y));
            uint8_t* d = bits + y * m_nDibStride;
            for (uint32_t x = 0; x < m_nWidth; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
        Blend(true);
    }
    Draw(painter, QRect(rect.topLeft(), QSize(int(m_nWidth), int(m_nHeight))));
}

namespace {

std::unordered_map<int, std::unique_ptr<CPngPicture>>& Cache()
{
    static std::unordered_map<int, std::unique_ptr<CPngPicture>> cache(17);
    return cache;
}

}  // namespace

// The cache keeps ownership. All users of an id share one object, so a background colour set by
// one is seen by the others.
CPngPicture* GetCachedPng(int id)
{
    auto& cache = Cache();
    if (auto it = cache.find(id); it != cache.end())
        return it->second.get();
    auto picture = std::make_unique<CPngPicture>();
    if (picture->LoadFromResource(id) != 0)
        return nullptr;
    return cache.emplace(id, std::move(picture)).first->second.get();
}

// Pointers handed out by GetCachedPng() dangle after this; the next request loads the picture
// anew.
void FreePngCache() { Cache().clear(); }
