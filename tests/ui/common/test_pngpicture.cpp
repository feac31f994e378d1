// PNG pictures: decoding of the colour types the program meets, blending
// over the background, the bitmap layout and the cache by resource id. The
// files are written with libpng's writer, chunk by chunk as each case needs.
#include "ui/common/pngpicture.h"

#include "tests/support/tempdir.h"

#include <QImage>
#include <QPainter>

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// Checks the PNG picture class by encoding small images in memory, loading them and reading single
// bitmap pixels back. A test fills in a PngSpec, Encode turns it into PNG bytes, and those go to
// the picture directly or through a file in a temporary directory. Pixel then reads the blended
// bitmap as red, green, blue, so a changed background shows up as a changed pixel. The defaults
// describe one 8-bit RGBA pixel, and a test sets only what differs. The last test uses pictures
// from the program's resources instead.
struct PngSpec {
    int width = 1, height = 1;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGBA;
    std::vector<uint8_t> rows;  // packed rows as libpng takes them
    std::vector<png_color> palette;
    std::vector<png_byte> trns;
    // A flag of its own, because an all-zero background is a valid colour and cannot stand for "no
    // chunk".
    bool bkgd = false;
    png_color_16 background{};
    double gamma = 0;
};

// Fields left at their defaults add no optional chunk: an empty palette or trns, a false bkgd and
// a zero gamma are all skipped.
std::vector<uint8_t> Encode(const PngSpec& s)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            // A lambda without captures is needed for the C callback, so the output vector travels
            // as libpng's I/O pointer.
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty())
        png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    if (s.bkgd)
        png_set_bKGD(png, info, &s.background);
    if (s.gamma > 0)
        png_set_gAMA(png, info, s.gamma);
    // Writes the chunks that come before the image data, so every png_set call has to be made
    // above this line.
    png_write_info(png, info);
    // The row length comes from the data, so rows must hold exactly height full rows. Three RGBA
    // pixels in one row give 12 / 1 = 12 bytes; libpng reads as many as the header calls for.
    const size_t rowBytes = s.rows.size() / size_t(s.height);
    for (int y = 0; y < s.height; ++y)
        png_write_row(png, s.rows.data() + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Blue, green, red of pixel x of row y.
std::array<int, 3> Pixel(const CPngPicture& p, int x, int y = 0)
{
    // Rows are stepped by the stride because they are padded: at width 17 a second row would begin
    // at byte 52, not 51. Row 0 is the top one.
    const uint8_t* d = p.GetDibBits() + size_t(y) * p.GetDibStride() + size_t(x) * 3;
    return {d[2], d[1], d[0]};  // as red, green, blue
}

}  // namespace

TEST(PngPicture, AlphaBlendsOverTheBackgroundExactly)
{
    PngSpec s;
    s.width = 3;
    // Transparent, opaque, half: red 255 at alpha 128.
    s.rows = {10, 20, 30, 0, 40, 50, 60, 255, 255, 0, 0, 128};
    const auto bytes = Encode(s);
    CPngPicture p;
    ASSERT_EQ(p.LoadFromMemory(bytes.data(), bytes.size()), 0);
    // Without a background chunk or a call to SetBackColour, blending is over black.
    EXPECT_EQ(Pixel(p, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel(p, 1), (std::array<int, 3>{40, 50, 60}));
    EXPECT_EQ(Pixel(p, 2), (std::array<int, 3>{128, 0, 0}));
    // The new colour is blended with the decoded pixels, not with the bitmap already blended over
    // black; otherwise pixel 2 would start from red 128 instead of 255.
    p.SetBackColour(qrv::rgb(200, 100, 0));
    EXPECT_EQ(Pixel(p, 0), (std::array<int, 3>{200, 100, 0}));
    EXPECT_EQ(Pixel(p, 1), (std::array<int, 3>{40, 50, 60}));
    // (255 * 128 + 200 * 127 + 128) / 255 rounded exactly, and 100 * 127 / 255.
    EXPECT_EQ(Pixel(p, 2), (std::array<int, 3>{228, 50, 0}));
}

TEST(PngPicture, SettingTheSameBackgroundAgainDoesNotBlendAgain)
{
    PngSpec s;
    // The pixel is fully transparent, so the bitmap shows exactly the background that was blended
    // last.
    s.rows = {255, 255, 255, 0};
    const auto bytes = Encode(s);
    CPngPicture p;
    ASSERT_EQ(p.LoadFromMemory(bytes.data(), bytes.size()), 0);
    p.SetBackColour(qrv::rgb(1, 2, 3));
    // Blending over an image takes the image's pixel as background...
    QImage screen(4, 4, QImage::Format_RGB32);
    screen.fill(QColor(90, 80, 70));
    {
        QPainter painter(&screen);
        p.DrawOverScreen(painter, QRect(0, 0, 1, 1));
    }
    EXPECT_EQ(Pixel(p, 0), (std::array<int, 3>{90, 80, 70}));
    // ... and the stored background, unchanged, blends nothing again.
    p.SetBackColour(qrv::rgb(1, 2, 3));
    // Still the screen's colour: an equal background returns without touching the bitmap, though
    // the bitmap no longer shows that background.
    EXPECT_EQ(Pixel(p, 0), (std::array<int, 3>{90, 80, 70}));
    p.SetBackColour(qrv::rgb(4, 5, 6));
    EXPECT_EQ(Pixel(p, 0), (std::array<int, 3>{4, 5, 6}));
}

TEST(PngPicture, RgbWithoutTransparencyIgnoresTheBackground)
{
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_RGB;
    // An odd width whose 51 bytes per row are no multiple of 4, so that padding is needed.
    s.width = 17;
    s.rows.assign(17 * 3, 77);
    const auto bytes = Encode(s);
    CPngPicture p;
    ASSERT_EQ(p.LoadFromMemory(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(p.GetDibStride(), 52u) << "17 * 3 = 51 rounded up to a multiple of 4";
    p.SetBackColour(qrv::rgb(255, 0, 0));
    // Pixel 16 is the last of the row, bytes 48 to 50, just before the padding byte.
    EXPECT_EQ(Pixel(p, 16), (std::array<int, 3>{77, 77, 77}));
    // The header: 40 bytes, width 17, height -1 (top-down), 1 plane, 24 bits.
    const uint8_t* h = p.GetDibHeader();
    EXPECT_EQ(h[0], 40);
    EXPECT_EQ(h[4], 17);
    // The height is little-endian. The top byte is widened to unsigned first, as 255 << 24 does
    // not fit a signed int.
    EXPECT_EQ(int32_t(h[8] | h[9] << 8 | h[10] << 16 | uint32_t(h[11]) << 24), -1);
    EXPECT_EQ(h[12], 1);
    EXPECT_EQ(h[14], 24);
}

TEST(PngPicture, BackgroundChunkOfTwoBitGreyIsScaled)
{
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 2;
    s.width = 4;
    // Four samples in one byte, the leftmost in the high bits: 0, 1, 2, 3, which scale to 0, 85,
    // 170, 255.
    s.rows = {0b00011011};
    s.bkgd = true;
    // Given in the image's own depth, where 3 is white: 2 * 255 / 3 = 170.
    s.background.gray = 2;
    const auto bytes = Encode(s);
    CPngPicture p;
    ASSERT_EQ(p.LoadFromMemory(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(p.GetBackColour(), qrv::rgb(170, 170, 170));
    EXPECT_EQ(Pixel(p, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel(p, 3), (std::array<int, 3>{255, 255, 255}));
}

TEST(PngPicture, PaletteTransparencyBlendsThroughAlpha)
{
    PngSpec s;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.width = 2;
    s.palette = {{255, 0, 0}, {0, 0, 255}};
    // One alpha per palette entry: red is fully transparent, blue opaque.
    s.trns = {0, 255};
    s.rows = {0, 1};
    const auto bytes = Encode(s);
    CPngPicture p;
    ASSERT_EQ(p.LoadFromMemory(bytes.data(), bytes.size()), 0);
    // The palette is expanded to RGBA on loading, so the same blending applies as for true alpha
    // images.
    EXPECT_EQ(p.GetChannels(), 4);
    p.SetBackColour(qrv::rgb(0, 255, 0));
    EXPECT_EQ(Pixel(p, 0), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Pixel(p, 1), (std::array<int, 3>{0, 0, 255}));
}

TEST(PngPicture, FilesAndFailures)
{
    TempDir dir;
    PngSpec s;
    s.rows = {1, 2, 3, 255};
    const auto bytes = Encode(s);
    const auto good = dir / "good.png";
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    const auto text = dir / "text.png";
    std::ofstream(text) << "not a picture at all";
    const auto cut = dir / "cut.png";
    // The signature takes 8 bytes and the header chunk 25, so 40 bytes end inside the next chunk's
    // start: recognised as PNG, but not decodable.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40);

    struct Case {
        std::filesystem::path path;
        int result;
    };
    // The results tell failures apart: -1 for a file that cannot be opened, 1 for one that is no
    // PNG, 2 for a PNG that breaks off.
    for (const Case& c : std::vector<Case>{{good, 0}, {dir / "missing.png", -1}, {text, 1}, {cut, 2}}) {
        CPngPicture p;
        EXPECT_EQ(p.LoadFromFile(c.path.string()), c.result) << c.path;
        EXPECT_EQ(p.IsLoaded(), c.result == 0) << c.path;
    }
    CPngPicture m;
    // From memory a wrong signature gives -1, where a file with wrong contents gives 1.
    EXPECT_EQ(m.LoadFromMemory(reinterpret_cast<const unsigned char*>("GIF89a.."), 8), -1);
    EXPECT_EQ(m.LoadFromMemory(bytes.data(), 40), 2) << "cut before the image data";
    QImage target(2, 2, QImage::Format_RGB32);
    QPainter painter(&target);
    // With nothing loaded, drawing reports 0 lines.
    EXPECT_EQ(m.Draw(painter, QRect(0, 0, 2, 2)), 0);
}

TEST(PngPicture, ResourcesAreCachedByIdAndMissingOnesAreNot)
{
    CPngPicture* profile = GetCachedPng(343);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetWidth(), 16u);
    // The same pointer again: the cache owns the picture, and callers only borrow it.
    EXPECT_EQ(GetCachedPng(343), profile);
    EXPECT_EQ(GetCachedPng(99999), nullptr);
    CPngPicture p;
    EXPECT_EQ(p.LoadFromResource(99999), -1);
    QImage target(32, 32, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        EXPECT_EQ(profile->Draw(painter, QRect(0, 0, 32, 32)), 16) << "stretched, 16 source lines";
    }
    // Borrowed pointers such as profile must not be used after this call, so the next check looks
    // the picture up anew.
    FreePngCache();
    EXPECT_NE(GetCachedPng(343), nullptr) << "loaded again after the cache was freed";
}
