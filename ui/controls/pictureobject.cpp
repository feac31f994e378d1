/*
 * Turns the bytes of a picture file into one of four held forms and draws that form into a device
 * context. The loaders decode into local objects and hand them over on success, so a failed load
 * leaves CPictureObject empty. GetSize and Render test the held forms in the same order, JPEG
 * pixels, bitmap, metafile, PNG, and Draw joins the two: it asks GetSize for the picture's size,
 * fits the rectangle to it and lets Render fill the result. Metafiles stay as raw bytes until they
 * are drawn; then they become an SVG document, which is rendered to an image at device resolution.
 */
#include "ui/controls/pictureobject.h"

#include "data/uiservices.h"
#include "lang/languagelibrary.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/device.h"
#include "ui/common/pngpicture.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#ifdef QRV_HAVE_EMF2SVG
#include <emf2svg.h>
#endif
#ifdef QRV_HAVE_LIBWMF
#include <libwmf/api.h>
#include <libwmf/svg.h>
#endif

namespace {

using qrv::gdi::DC;

// These helpers go through raw byte pointers, so a field may sit at an odd offset and the host's
// byte order does not matter.
uint16_t le16(const uint8_t* p) { return qFromLittleEndian<quint16>(p); }
uint32_t le32(const uint8_t* p) { return qFromLittleEndian<quint32>(p); }
void put16(uint8_t* p, uint16_t v) { qToLittleEndian<quint16>(v, p); }
void put32(uint8_t* p, uint32_t v) { qToLittleEndian<quint32>(v, p); }

// An empty file still counts as read and gives no bytes, so callers must check the length before
// they look at a header.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// The extension in lower case with its dot: "x/Photo.JPG" gives ".jpg".
std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder name: "a.b/pic" has no extension and gives
    // an empty string.
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold in a non-ASCII name.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The library's error manager with a jump target behind it. mgr must stay the first member,
// because jpegFail gets only a pointer to it and casts that back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Takes the place of the library's default handler, which ends the process. The library doesn't
// expect this function to return, so it jumps to the setjmp in loadJpeg, which cleans up.
void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kEmfSignature = 0x464D4520u;  // " EMF"

}  // namespace

// --- Headers and palettes --------------------------------------------------------------------

bool BitmapInfoHeader::Read(const uint8_t* b, size_t count, BitmapInfoHeader& h)
{
    if (!b || count < 40)
        return false;
    h.size = le32(b);
    // Width and height are signed. A bitmap whose rows run top-down has a negative height, which
    // would turn into a huge number if kept unsigned.
    h.width = int32_t(le32(b + 4));
    h.height = int32_t(le32(b + 8));
    h.planes = le16(b + 12);
    h.bitCount = le16(b + 14);
    h.compression = le32(b + 16);
    h.sizeImage = le32(b + 20);
    h.xPelsPerMeter = int32_t(le32(b + 24));
    h.yPelsPerMeter = int32_t(le32(b + 28));
    h.clrUsed = le32(b + 32);
    h.clrImportant = le32(b + 36);
    return true;
}

// The counterpart of Read, with the same offsets. The caller must provide 40 writable bytes;
// nothing is checked here.
void BitmapInfoHeader::Write(uint8_t* b) const
{
    put32(b, size);
    put32(b + 4, uint32_t(width));
    put32(b + 8, uint32_t(height));
    put16(b + 12, planes);
    put16(b + 14, bitCount);
    put32(b + 16, compression);
    put32(b + 20, sizeImage);
    put32(b + 24, uint32_t(xPelsPerMeter));
    put32(b + 28, uint32_t(yPelsPerMeter));
    put32(b + 32, clrUsed);
    put32(b + 36, clrImportant);
}

int DibColourCount(const BitmapInfoHeader& header)
{
    // A count in the header wins over the bit depth, also for depths that normally have no table:
    // an 8-bit bitmap with 16 used colours has 16 entries, not 256.
    if (header.clrUsed != 0)
        return int(header.clrUsed);
    switch (header.bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool CreateDibPalette(const BitmapInfoHeader* header, const uint8_t* table, Palette& palette)
{
    palette.clear();
    if (!header || header->size != 40)
        return false;
    const int n = DibColourCount(*header);
    // The table must hold four bytes for each of the n entries; LoadDibSection checks that against
    // the file length and passes null otherwise. A 24-bit bitmap that names colours but has no
    // usable table falls through to the cube, while an 8-bit one ends with an empty palette and
    // still returns true.
    if (n > 0 && table) {
        for (int i = 0; i < n; ++i)
            palette.push_back(qrv::rgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
    } else if (header->bitCount == 24) {
        // The colour cube: red fastest in eight steps, then green, then blue in four.
        for (int b = 0; b < 4; ++b)
            for (int g = 0; g < 8; ++g)
                for (int r = 0; r < 8; ++r)
                    palette.push_back(qrv::rgb(r * 32, g * 32, b * 64));
    }
    return true;
}

// --- Bitmaps --------------------------------------------------------------------------------------

bool CDibBitmap::LoadDibSection(const std::string& path)
{
    qrv::WaitCursor wait;
    // Dropped before anything can fail, so that after a failed load GetPalette gives null and not
    // the palette of an earlier picture.
    m_bHasPalette = false;
    std::vector<uint8_t> bytes;
    // 54 bytes are the 14-byte file header and the 40-byte info header, the least that the reads
    // below need.
    if (!readFile(path, bytes) || bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    BitmapInfoHeader header;
    if (!BitmapInfoHeader::Read(bytes.data() + 14, bytes.size() - 14, header))
        return false;
    QImage image;
    if (!image.loadFromData(bytes.data(), int(bytes.size()), "BMP"))
        return false;
    m_image = std::move(image);
    m_header = header;
    m_palette.clear();
    // The colour table follows the info header directly. For a 40-byte header and 256 colours it
    // starts at byte 54 and ends at 1078; a shorter file is treated as having no table.
    const size_t tableAt = 14 + header.size;
    const int colours = header.size == 40 ? DibColourCount(header) : 0;
    const bool haveTable = colours > 0 && tableAt + size_t(colours) * 4 <= bytes.size();
    m_bHasPalette = CreateDibPalette(&m_header, haveTable ? bytes.data() + tableAt : nullptr, m_palette);
    // A header of another size than 40 makes the load fail here, even though the image was
    // decoded. True doesn't promise any colours: a 32-bit bitmap without used colours has an empty
    // palette, which CPictureObject::GetPalette turns into null.
    return m_bHasPalette;
}

bool CDibBitmap::LoadResource(int id)
{
    const std::string_view bytes = qrv::LoadPicture(uint32_t(id));
    QImage image;
    if (bytes.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size())))
        return false;
    m_image = std::move(image);
    // The resource's own header isn't read. This one is filled from the decoded image, so bitCount
    // is the depth chosen by the decoder and may differ from the stored one.
    m_header = {};
    m_header.width = m_image.width();
    m_header.height = m_image.height();
    m_header.bitCount = uint16_t(m_image.depth());
    m_palette.clear();
    m_bHasPalette = false;
    return true;
}

// --- Metafiles ------------------------------------------------------------------------------------

std::unique_ptr<CEnhMetafile> LoadMetafileFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return nullptr;
    auto meta = std::make_unique<CEnhMetafile>();
    // 1. An enhanced metafile: its header record with the " EMF" signature.
    if (bytes.size() >= 88 && le32(bytes.data()) == 1 && le32(bytes.data() + 40) == kEmfSignature) {
        // The frame has to be read before the bytes are moved away in the next statement.
        meta->frame = {int32_t(le32(&bytes[24])), int32_t(le32(&bytes[28])), int32_t(le32(&bytes[32])),
                       int32_t(le32(&bytes[36]))};
        meta->bytes = std::move(bytes);
        return meta;
    }
    // 2. A plain Windows metafile: given extents of 1000 × 1000 (0.01 mm).
    auto plainHeader = [](const uint8_t* p, size_t n) {
        return n >= 18 && (le16(p) == 1 || le16(p) == 2) && le16(p + 2) == 9 &&
               (le16(p + 4) == 0x0100 || le16(p + 4) == 0x0300);
    };
    if (plainHeader(bytes.data(), bytes.size())) {
        meta->frame = {0, 0, 1000, 1000};
        meta->enhanced = false;
        meta->bytes = std::move(bytes);
        return meta;
    }
    // 3. A placeable Windows metafile: the frame from its 22-byte header.
    if (bytes.size() < 22 || le32(bytes.data()) != kPlaceableKey)
        return nullptr;
    // The corners are signed 16-bit values; without the cast a left edge of -100 would be read as
    // 65436.
    const int left = int16_t(le16(&bytes[6])), top = int16_t(le16(&bytes[8]));
    const int right = int16_t(le16(&bytes[10])), bottom = int16_t(le16(&bytes[12]));
    const int inch = le16(&bytes[14]);
    // Without units per inch no size can be given: no picture.
    if (inch == 0 || !plainHeader(bytes.data() + 22, bytes.size() - 22))
        return nullptr;
    // The frame is moved to the origin, so right and bottom are the width and height that GetSize
    // works with. One inch is 2540 units of 0.01 mm: 720 units at 1440 per inch give 720 * 2540 /
    // 1440 = 1270, or 12.7 mm.
    meta->frame = {0, 0, (right - left) * 2540 / inch, (bottom - top) * 2540 / inch};
    meta->enhanced = false;
    // The placeable header is cut off, so for both sorts of Windows metafile the bytes start with
    // the standard header that the window search and the converter expect.
    meta->bytes.assign(bytes.begin() + 22, bytes.end());
    return meta;
}

namespace {

// The window (origin and extent) a Windows metafile's records set first;
// false when they set no extent.
[[maybe_unused]] bool windowsMetafileWindow(const std::vector<uint8_t>& bytes, qrv::Rect& window)
{
    if (bytes.size() < 18)
        return false;
    int orgX = 0, orgY = 0, extX = 0, extY = 0;
    bool haveOrg = false, haveExt = false;
    // The header gives its own length in 16-bit words; the loader accepts 9, so the first record
    // starts at byte 18.
    size_t at = size_t(le16(bytes.data() + 2)) * 2;
    while (at + 6 <= bytes.size() && !(haveOrg && haveExt)) {
        // Record sizes are in words as well. Doubling in 64 bits keeps a damaged size from
        // wrapping round to a small one that would pass the bounds check.
        const uint64_t size = uint64_t(le32(&bytes[at])) * 2;
        const uint16_t function = le16(&bytes[at + 4]);
        // A record is at least 6 bytes, its size and its function number. Stopping at smaller
        // sizes also ensures that the loop moves forward; a size of 0 would keep it on the same
        // record for good.
        if (size < 6 || at + size > bytes.size() || function == 0)
            break;
        if ((function == 0x020B || function == 0x020C) && size >= 10) {
            // The parameters are stored with y before x.
            const int y = int16_t(le16(&bytes[at + 6])), x = int16_t(le16(&bytes[at + 8]));
            if (function == 0x020B && !haveOrg) {
                orgX = x;
                orgY = y;
                haveOrg = true;
            } else if (function == 0x020C && !haveExt) {
                extX = x;
                extY = y;
                haveExt = true;
            }
        }
        at += size_t(size);
    }
    if (!haveExt || extX == 0 || extY == 0)
        return false;
    // Extents may be negative when an axis is flipped. The corners are sorted so that the window
    // is upright: origin 100 with extent -100 gives 0 to 100. Without an origin record the origin
    // is 0.
    window = {std::min(orgX, orgX + extX), std::min(orgY, orgY + extY), std::max(orgX, orgX + extX),
              std::max(orgY, orgY + extY)};
    return true;
}

// A Windows metafile's records (no placeable header) as an SVG document.
QByteArray windowsMetafileToSvg(const CEnhMetafile& metafile, const qrv::Size& size)
{
#ifdef QRV_HAVE_LIBWMF
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    // The converter wants a writable buffer and reads from it while playing, so this copy must
    // live until wmf_mem_close.
    std::vector<unsigned char> contents(metafile.bytes.begin(), metafile.bytes.end());
    QByteArray svg;
    wmfD_Rect bbox{};
    if (wmf_mem_open(api, contents.data(), long(contents.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bbox) == wmf_E_None) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        // Without a file the stream collects its output in memory; wmf_stream_destroy hands that
        // buffer over later.
        device->out = wmf_stream_create(api, nullptr);
        // The picture is the metafile's window, as when it is played into a
        // rectangle; without one, what its records draw.
        qrv::Rect window;
        if (windowsMetafileWindow(metafile.bytes, window))
            bbox = {{float(window.left), float(window.top)}, {float(window.right), float(window.bottom)}};
        device->bbox = bbox;
        device->width = unsigned(size.cx);
        device->height = unsigned(size.cy);
        const bool played = device->out && wmf_play(api, 0, &bbox) == wmf_E_None;
        char* out = nullptr;
        unsigned long length = 0;
        // Closed after a failed play too, since this is where the buffer comes out; it is then
        // freed below without being used.
        if (device->out)
            wmf_stream_destroy(api, device->out, &out, &length);
        if (played && out)
            svg = QByteArray(out, qsizetype(length));
        // The buffer belongs to the converter's own allocator.
        if (out)
            wmf_free(api, out);
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return svg;
#else
    (void)metafile;
    (void)size;
    return {};
#endif
}

}  // namespace

// Picks the converter by the kind of metafile. An empty result covers a failed conversion as well
// as a build without that converter, and PlayMetafileGL takes both as nothing to draw.
QByteArray MetafileToSvg(const CEnhMetafile& metafile, const qrv::Size& size)
{
    if (metafile.bytes.empty())
        return {};
    if (!metafile.enhanced)
        return windowsMetafileToSvg(metafile, size);
#ifdef QRV_HAVE_EMF2SVG
    // The converter takes a writable buffer and allocates its output.
    std::vector<char> contents(metafile.bytes.begin(), metafile.bytes.end());
    char empty[] = "";
    generatorOptions options{};
    options.nameSpace = empty;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = size.cx;
    options.imgHeight = size.cy;
    char* out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(contents.data(), contents.size(), &out, &length, &options);
    QByteArray svg;
    if (ok && out)
        svg = QByteArray(out, qsizetype(length));
    // Released after failures too; the text was copied into svg above, and freeing null does
    // nothing.
    std::free(out);
    return svg;
#else
    return {};
#endif
}

// False means just that there are fewer bytes than the 18 of a Windows metafile header. A picture
// that can't be converted or rendered still gives true and leaves the rectangle as it was.
bool PlayMetafileGL(DC& dc, const CEnhMetafile* metafile, const qrv::Rect& rect)
{
    if (!metafile)
        return true;
    if (metafile->bytes.size() < 18)
        return false;
    // Drawn at the device's own resolution, so that a printed page is as
    // sharp as the printer allows; bounded so a damaged frame can't ask for
    // a giant image.
    constexpr int kMaxSide = 8192;
    const qrv::Size device = dc.LPtoDP(qrv::Size{rect.width(), rect.height()});
    // The device size can be negative when the mapping flips an axis, hence the absolute values.
    // Each side is bounded by itself: 10000 × 5000 pixels become an image of 8192 × 5000, still
    // drawn to the full rectangle.
    const int w = std::min(std::abs(device.cx), kMaxSide), h = std::min(std::abs(device.cy), kMaxSide);
    if (w == 0 || h == 0)
        return true;
    const QByteArray svg = MetafileToSvg(*metafile, {w, h});
    if (svg.isEmpty())
        return true;  // nothing this build can draw
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return true;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Transparent ones let the background show where the
    // metafile draws nothing, such as the white that Render puts under a framed one.
    image.fill(Qt::transparent);
    {
        // The painter has its own scope because it must have finished before the image is handed
        // to DrawImage.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, w, h));
    }
    dc.DrawImage(rect, image);
    return true;
}

// --- Picture object ----------------------------------------------------------------------------

CPictureObject::CPictureObject() = default;
// Defined here, not in the header, because the header only declares CPngPicture and its unique_ptr
// needs the full type to delete it.
CPictureObject::~CPictureObject() = default;

void CPictureObject::Clear()
{
    m_pJpegPixels.clear();
    m_nJpegWidth = m_nJpegHeight = 0;
    m_pBitmap.reset();
    m_pPng.reset();
    m_hEmf.reset();
}

bool CPictureObject::LoadFile(const std::string& path)
{
    // Done before the extension is looked at, so an unknown or unreadable file also drops the old
    // picture, and a new one never sits beside another kind.
    Clear();
    const std::string ext = lowerExtension(path);
    if (ext == ".bmp") {
        auto bitmap = std::make_unique<CDibBitmap>();
        if (!bitmap->LoadDibSection(path))
            return false;
        m_pBitmap = std::move(bitmap);
        return true;
    }
    if (ext == ".jpg")
        return loadJpeg(path);
    if (ext == ".wmf" || ext == ".emf") {
        m_hEmf = LoadMetafileFile(path);
        return m_hEmf != nullptr;
    }
    if (ext == ".png") {
        auto png = std::make_unique<CPngPicture>();
        // Zero is this loader's success value, unlike the bool of the others.
        if (png->LoadFromFile(path) != 0)
            return false;
        m_pPng = std::move(png);
        return true;
    }
    return false;
}

// Decodes the whole file into unpadded rows of three bytes a pixel. The members are set at the
// very end, so an error halfway leaves the object empty.
bool CPictureObject::loadJpeg(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    // Errors in the library calls below come back here with a non-zero value. The jump must be set
    // before the first of them, and pixels is declared above it so that the vector exists, and is
    // destroyed normally, on this path too.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Must stand between reading the header, which sets the defaults, and starting the decoder,
    // which acts on them. It makes greyscale files come out with three bytes a pixel as well,
    // which the row size relies on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    const size_t row = size_t(width) * 3;
    pixels.resize(row * height);
    while (info.output_scanline < info.output_height) {
        // Rows bottom-up, as they are kept.
        JSAMPROW out = pixels.data() + row * (height - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &out, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    // Red first from the decoder: blue, green, red as kept.
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        std::swap(pixels[i], pixels[i + 2]);
    m_pJpegPixels = std::move(pixels);
    m_nJpegWidth = width;
    m_nJpegHeight = height;
    return true;
}

// Doesn't call Clear: in an object that still holds JPEG pixels, those would go on being measured
// and drawn instead of this bitmap.
bool CPictureObject::LoadBitmapResource(int id)
{
    auto bitmap = std::make_unique<CDibBitmap>();
    if (!bitmap->LoadResource(id))
        return false;
    m_pBitmap = std::move(bitmap);
    return true;
}

const Palette* CPictureObject::GetPalette() const
{
    if (!m_pBitmap)
        return nullptr;
    const Palette* palette = m_pBitmap->GetPalette();
    return palette && !palette->empty() ? palette : nullptr;
}

bool CPictureObject::GetSize(const DC* dc, qrv::Size& size) const
{
    if (!m_pJpegPixels.empty()) {
        size = {int32_t(m_nJpegWidth), int32_t(m_nJpegHeight)};
        return true;
    }
    if (m_pBitmap) {
        size = {m_pBitmap->GetImage().width(), m_pBitmap->GetImage().height()};
        return true;
    }
    if (m_hEmf) {
        if (m_hEmf->bytes.size() < 18)
            return false;
        // Pixels per 0.01 mm of the device (the screen without one), in
        // single precision; the frame's right and bottom edges are used.
        const qrv::gdi::DeviceInfo screen = qrv::gdi::DeviceInfo::Display({1920, 1080}, 96);
        auto caps = [&](qrv::gdi::Cap c) { return dc ? dc->GetDeviceCaps(c) : screen.Caps(c); };
        const float hres = float(caps(qrv::gdi::Cap::HorzRes)), vres = float(caps(qrv::gdi::Cap::VertRes));
        const float hsize = float(caps(qrv::gdi::Cap::HorzSize)), vsize = float(caps(qrv::gdi::Cap::VertSize));
        if (hsize <= 0 || vsize <= 0)
            return false;
        // With 1920 pixels over 508 mm, a right edge of 2540 (25.4 mm) gives 2540 * 1920 / 50800 =
        // 96 pixels. The fraction is cut off.
        size.cx = int32_t(float(m_hEmf->frame.right) * hres / (hsize * 100.0f));
        size.cy = int32_t(float(m_hEmf->frame.bottom) * vres / (vsize * 100.0f));
        return true;
    }
    if (m_pPng) {
        size = {int32_t(m_pPng->GetWidth()), int32_t(m_pPng->GetHeight())};
        return false;
    }
    return false;
}

// Works on the PNG held at the moment. LoadFile makes a new picture object, so the colour has to
// be set again after each load.
void CPictureObject::SetBackColour(qrv::Colour colour)
{
    if (m_pPng)
        m_pPng->SetBackColour(colour);
}

void CPictureObject::Draw(DC& refDC, DC& dc, const qrv::Rect& rect, bool stretch, bool frame, bool centre)
{
    qrv::Rect r = rect;
    if (!stretch) {
        qrv::Size s;
        // The result is ignored on purpose of layout: for a PNG GetSize returns false but has
        // filled in the size, which is what counts here.
        GetSize(&dc, s);
        if (s.cx != 0 && s.cy != 0) {
            // The shorter side of the rectangle is kept and the other follows from the picture's
            // aspect; if that comes out too long, the longer side is kept instead. A 200 × 100
            // picture in 160 × 100 first becomes 200 × 100, is too wide, and ends as 160 × 80.
            if (r.height() >= r.width())
                r.bottom = r.top + r.width() * s.cy / s.cx;
            else
                r.right = r.left + r.height() * s.cx / s.cy;
            if (r.height() > rect.height()) {
                r.bottom = rect.bottom;
                r.right = r.left + r.height() * s.cx / s.cy;
            } else if (r.width() > rect.width()) {
                r.right = rect.right;
                r.bottom = r.top + r.width() * s.cy / s.cx;
            }
        }
    } else if (centre) {
        qrv::Size s;
        GetSize(&dc, s);
        // Centred when smaller in both directions; otherwise the picture is stretched over the
        // whole rectangle, even if just one side is too large.
        if (s.cx < r.width() && s.cy < r.height()) {
            // The same margin is taken from both sides, so an odd rest goes to the picture: 40
            // pixels in 101 give a margin of 30 and a width of 41.
            const int dx = (r.width() - s.cx) / 2, dy = (r.height() - s.cy) / 2;
            r.left += dx;
            r.right -= dx;
            r.top += dy;
            r.bottom -= dy;
        }
    }
    Render(refDC, dc, r, frame);
}

void CPictureObject::Render(DC& refDC, DC& dc, const qrv::Rect& r, bool frame)
{
    (void)refDC;
    if (!m_pJpegPixels.empty()) {
        // Back to rows top-down, red first, for drawing.
        const int w = int(m_nJpegWidth), h = int(m_nJpegHeight);
        QImage image(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = m_pJpegPixels.data() + size_t(h - 1 - y) * size_t(w) * 3;
            // Fetched for each row because QImage pads its rows to four bytes while the kept
            // pixels have no padding; copying it all in one block would skew the picture.
            uchar* dst = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        dc.DrawImage(r, image);
    } else if (m_pBitmap) {
        dc.DrawImage(r, m_pBitmap->GetImage());
    } else if (m_hEmf) {
        if (frame)
            dc.FillSolidRect(r, qrv::rgb(255, 255, 255));
        PlayMetafileGL(dc, m_hEmf.get(), r);
    } else if (m_pPng) {
        dc.DrawImage(r, m_pPng->ToImage());
    }
    // Drawn last, so that the picture can't cover its own frame.
    if (frame)
        DrawSunkenFrame(dc, r);
}

void CPictureObject::DrawSunkenFrame(DC& dc, const qrv::Rect& r)
{
    // LineTo goes on from where the last line ended, so the order is one round trip from the top
    // right corner: black along the top and left, then white along the bottom and right. The
    // caller's pen is put back at the end.
    const qrv::gdi::Pen old = dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, qrv::rgb(0, 0, 0)));
    dc.MoveTo(r.right, r.top);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.left, r.bottom);
    dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, qrv::rgb(255, 255, 255)));
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.right, r.top);
    dc.SelectPen(old);
}
