// Pictures from files and device-independent bitmaps: file kinds chosen by
// extension, BMP and metafile headers written byte by byte, palettes and the
// layout of a drawn picture.
#include "ui/controls/pictureobject.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/device.h"
#include "platform/gdi/targets.h"
#include "tests/support/tempdir.h"

#include <QImageWriter>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

using qrv::Rect;
using qrv::gdi::DC;
using qrv::gdi::DeviceInfo;
using qrv::gdi::RecordingTarget;

namespace {

using Bytes = std::vector<uint8_t>;

void add16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void add32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A BMP file: 14-byte file header, 40-byte info header, `table` colour
// entries (blue, green, red, 0), then rows bottom-up padded to 4 bytes.
Bytes bmpFile(int width, int height, int bits, uint32_t used, const Bytes& table, const Bytes& rows)
{
    Bytes b;
    const uint32_t offset = 14 + 40 + uint32_t(table.size());
    add16(b, 0x4D42);
    add32(b, offset + uint32_t(rows.size()));
    add32(b, 0);
    add32(b, offset);
    add32(b, 40);
    add32(b, uint32_t(width));
    add32(b, uint32_t(height));
    add16(b, 1);
    add16(b, uint16_t(bits));
    add32(b, 0);  // uncompressed
    add32(b, uint32_t(rows.size()));
    add32(b, 2835);
    add32(b, 2835);
    add32(b, used);
    add32(b, 0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// A 24-bit BMP of w × h in one colour.
Bytes solidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t bl)
{
    const int stride = (w * 3 + 3) & ~3;
    Bytes rows(size_t(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rows[size_t(y * stride + 3 * x)] = bl;
            rows[size_t(y * stride + 3 * x + 1)] = g;
            rows[size_t(y * stride + 3 * x + 2)] = r;
        }
    return bmpFile(w, h, 24, 0, {}, rows);
}

// The 18-byte header of a plain Windows metafile and one end record.
Bytes plainMetafile()
{
    Bytes b;
    add16(b, 1);       // in memory
    add16(b, 9);       // header words
    add16(b, 0x0300);  // version
    add32(b, 9 + 3);   // size in words
    add16(b, 0);       // objects
    add32(b, 3);       // largest record
    add16(b, 0);
    add32(b, 3);  // the end record
    add16(b, 0);
    return b;
}

Bytes placeableMetafile(uint32_t key, int16_t l, int16_t t, int16_t r, int16_t bt, uint16_t inch)
{
    Bytes b;
    add32(b, key);
    add16(b, 0);  // handle
    add16(b, uint16_t(l));
    add16(b, uint16_t(t));
    add16(b, uint16_t(r));
    add16(b, uint16_t(bt));
    add16(b, inch);
    add32(b, 0);  // reserved
    add16(b, 0);  // checksum
    const Bytes plain = plainMetafile();
    b.insert(b.end(), plain.begin(), plain.end());
    return b;
}

// An enhanced metafile's header record: bounds, frame (0.01 mm), " EMF".
Bytes enhancedMetafile(int32_t frameRight, int32_t frameBottom)
{
    Bytes b;
    add32(b, 1);    // EMR_HEADER
    add32(b, 108);  // record size
    for (int v : {0, 0, 99, 49})
        add32(b, uint32_t(v));  // bounds
    for (int v : {0, 0, frameRight, frameBottom})
        add32(b, uint32_t(v));  // frame
    add32(b, 0x464D4520u);
    add32(b, 0x10000);
    add32(b, 108 + 20);  // bytes
    add32(b, 2);         // records
    while (b.size() < 108)
        b.push_back(0);
    add32(b, 14);  // EMR_EOF
    add32(b, 20);
    add32(b, 0);
    add32(b, 16);
    add32(b, 20);
    return b;
}

class PictureTest : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name, const Bytes& bytes)
    {
        const auto p = dir / name;
        writeFile(p, bytes);
        return p;
    }
    TempDir dir;
};

}  // namespace

TEST_F(PictureTest, TheExtensionAloneChoosesTheLoader)
{
    const Bytes bmp = solidBmp(3, 2, 255, 0, 0);
    struct Case {
        const char* name;
        bool loads;
    };
    for (const Case& c : {Case{"a.bmp", true}, Case{"b.BMP", true}, Case{"c.Bmp", true}, Case{"d.png", false},
                          Case{"e.jpeg", false}, Case{"f", false}, Case{"g.txt", false}}) {
        CPictureObject picture;
        EXPECT_EQ(picture.LoadFile(file(c.name, bmp).string()), c.loads) << c.name;
        qrv::Size size;
        EXPECT_EQ(picture.GetSize(nullptr, size), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(size, (qrv::Size{3, 2})) << c.name;
        }
        EXPECT_EQ(picture.IsEmpty(), !c.loads) << c.name;
    }
    // A failed load leaves the object empty, whatever it held before.
    CPictureObject picture;
    ASSERT_TRUE(picture.LoadFile(file("ok.bmp", bmp).string()));
    EXPECT_FALSE(picture.LoadFile(file("bad.bmp", Bytes{'B', 'M', 1, 2}).string()));
    EXPECT_TRUE(picture.IsEmpty());
}

TEST_F(PictureTest, PalettesComeFromTheColourTableOrTheColourCube)
{
    // 8 bits a pixel with four used colours.
    const Bytes table = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 10, 20, 30, 0};
    const Bytes rows = {0, 1, 0, 0, 2, 3, 0, 0};
    CPictureObject indexed;
    ASSERT_TRUE(indexed.LoadFile(file("i.bmp", bmpFile(2, 2, 8, 4, table, rows)).string()));
    ASSERT_NE(indexed.GetPalette(), nullptr);
    EXPECT_EQ(*indexed.GetPalette(), (Palette{qrv::rgb(255, 0, 0), qrv::rgb(0, 255, 0), qrv::rgb(0, 0, 255),
                                              qrv::rgb(30, 20, 10)}));
    // 24 bits without a table: red fastest in steps of 32, green, blue in steps of 64.
    CPictureObject rgb;
    ASSERT_TRUE(rgb.LoadFile(file("c.bmp", solidBmp(2, 2, 1, 2, 3)).string()));
    ASSERT_NE(rgb.GetPalette(), nullptr);
    const Palette& cube = *rgb.GetPalette();
    ASSERT_EQ(cube.size(), 256u);
    EXPECT_EQ(cube[0], qrv::rgb(0, 0, 0));
    EXPECT_EQ(cube[1], qrv::rgb(32, 0, 0));
    EXPECT_EQ(cube[8], qrv::rgb(0, 32, 0));
    EXPECT_EQ(cube[64], qrv::rgb(0, 0, 64));
    EXPECT_EQ(cube[255], qrv::rgb(224, 224, 192));

    BitmapInfoHeader header;
    struct Count {
        uint16_t bits;
        uint32_t used;
        int colours;
    };
    for (const Count& c : {Count{1, 0, 2}, Count{4, 0, 16}, Count{8, 0, 256}, Count{8, 7, 7}, Count{24, 0, 0},
                           Count{32, 0, 0}}) {
        header.bitCount = c.bits;
        header.clrUsed = c.used;
        EXPECT_EQ(DibColourCount(header), c.colours) << c.bits << " " << c.used;
    }
    Palette none;
    header.size = 12;
    EXPECT_FALSE(CreateDibPalette(&header, nullptr, none));
    EXPECT_FALSE(CreateDibPalette(nullptr, nullptr, none));
}

TEST_F(PictureTest, MetafilesAreReadByTheirHeaders)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
        Rect frame;
    };
    const Case cases[] = {
        // Box (0, 0, 1440, 720) at 1440 units per inch: 2540 × 1270 (0.01 mm).
        {"placeable", placeableMetafile(0x9AC6CDD7u, 0, 0, 1440, 720, 1440), true, {0, 0, 2540, 1270}},
        {"placeable, moved box", placeableMetafile(0x9AC6CDD7u, -720, 100, 720, 820, 720), true, {0, 0, 5080, 2540}},
        {"wrong key", placeableMetafile(0x9AC6CDD8u, 0, 0, 1440, 720, 1440), false, {}},
        {"no units per inch", placeableMetafile(0x9AC6CDD7u, 0, 0, 1440, 720, 0), false, {}},
        {"plain", plainMetafile(), true, {0, 0, 1000, 1000}},
        {"enhanced", enhancedMetafile(2000, 1000), true, {0, 0, 2000, 1000}},
        {"short", Bytes{1, 0, 9}, false, {}},
    };
    for (const Case& c : cases) {
        const auto path = file("m.wmf", c.bytes);
        const auto meta = LoadMetafileFile(path.string());
        ASSERT_EQ(meta != nullptr, c.loads) << c.what;
        if (meta) {
            EXPECT_EQ(meta->frame, c.frame) << c.what;
        }
        CPictureObject picture;
        EXPECT_EQ(picture.LoadFile(path.string()), c.loads) << c.what;
    }
    // Size in device pixels: 2000 × 1000 hundredths of a mm on a device of
    // 1000 × 500 pixels at 100 dpi (254 × 127 mm): 78 × 39 (truncated).
    CPictureObject picture;
    ASSERT_TRUE(picture.LoadFile(file("e.EMF", enhancedMetafile(2000, 1000)).string()));
    RecordingTarget target;
    DC dc(target, DeviceInfo::Display({1000, 500}, 100));
    qrv::Size size;
    ASSERT_TRUE(picture.GetSize(&dc, size));
    EXPECT_EQ(size, (qrv::Size{78, 39}));
    EXPECT_TRUE(PlayMetafileGL(dc, nullptr, {0, 0, 10, 10}));
}

// An enhanced metafile of 100 × 50 pixels (100 × 50 mm, reference device
// 1000 × 1000 pixels on 1000 × 1000 mm) filling box (logical = pixels) in
// colour, without an outline: header, brush, stock null pen, rectangle, end.
Bytes filledRectangleMetafile(const Rect& box, uint32_t colourRef)
{
    Bytes records;
    auto record = [&](uint32_t type, std::initializer_list<uint32_t> words) {
        add32(records, type);
        add32(records, uint32_t(8 + 4 * words.size()));
        for (uint32_t w : words)
            add32(records, w);
    };
    record(39, {1, 0, colourRef, 0});   // EMR_CREATEBRUSHINDIRECT: handle 1, solid
    record(37, {1});                    // EMR_SELECTOBJECT: the brush
    record(37, {0x80000008u});          // EMR_SELECTOBJECT: NULL_PEN
    record(43, {uint32_t(box.left), uint32_t(box.top), uint32_t(box.right), uint32_t(box.bottom)});  // EMR_RECTANGLE
    record(14, {0, 16, 20});            // EMR_EOF
    Bytes b;
    add32(b, 1);    // EMR_HEADER
    add32(b, 108);
    for (int v : {0, 0, 99, 49})
        add32(b, uint32_t(v));  // bounds
    for (int v : {0, 0, 9999, 4999})
        add32(b, uint32_t(v));  // frame
    add32(b, 0x464D4520u);
    add32(b, 0x10000);
    add32(b, uint32_t(108 + records.size()));
    add32(b, 6);  // records
    add16(b, 2);  // handles
    add16(b, 0);
    for (int v : {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 1000000, 1000000})
        add32(b, uint32_t(v));  // description, palette, device, millimetres, pixel format, OpenGL, micrometres
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

// A placeable Windows metafile of the same picture: window 100 × 50, a
// solid brush, a null pen and the rectangle (its words bottom, right, top,
// left), then the end record.
Bytes filledRectangleWindowsMetafile(const Rect& box, uint32_t colourRef)
{
    Bytes records;
    uint32_t largest = 3;
    auto record = [&](uint16_t function, std::initializer_list<uint16_t> words) {
        const uint32_t size = uint32_t(3 + words.size());
        largest = std::max(largest, size);
        add32(records, size);
        add16(records, function);
        for (uint16_t w : words)
            add16(records, w);
    };
    record(0x020B, {0, 0});                                                        // SETWINDOWORG y, x
    record(0x020C, {50, 100});                                                     // SETWINDOWEXT y, x
    record(0x02FC, {0, uint16_t(colourRef), uint16_t(colourRef >> 16), 0});        // CREATEBRUSHINDIRECT
    record(0x012D, {0});                                                           // SELECTOBJECT
    record(0x02FA, {5, 0, 0, 0, 0});                                               // CREATEPENINDIRECT, null
    record(0x012D, {1});                                                           // SELECTOBJECT
    record(0x041B, {uint16_t(box.bottom), uint16_t(box.right), uint16_t(box.top), uint16_t(box.left)});  // RECTANGLE
    record(0x0000, {});                                                            // end
    Bytes b;
    add32(b, 0x9AC6CDD7u);
    add16(b, 0);
    for (int v : {0, 0, 100, 50})
        add16(b, uint16_t(v));
    add16(b, 25);  // units per inch: 100 × 50 is 4 × 2 inches
    add32(b, 0);
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= uint16_t(b[i] | (b[i + 1] << 8));
    add16(b, checksum);
    add16(b, 1);
    add16(b, 9);
    add16(b, 0x0300);
    add32(b, uint32_t(9 + records.size() / 2));
    add16(b, 2);  // objects
    add32(b, largest);
    add16(b, 0);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

TEST_F(PictureTest, MetafilesDrawTheirRecordsIntoTheRectangle)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool converter;
    };
#ifdef QRV_HAVE_EMF2SVG
    const bool haveEmf = true;
#else
    const bool haveEmf = false;
#endif
#ifdef QRV_HAVE_LIBWMF
    const bool haveWmf = true;
#else
    const bool haveWmf = false;
#endif
    const Case cases[] = {
        {"r.emf", filledRectangleMetafile({20, 10, 80, 40}, 0x0000FFu), haveEmf},
        {"r.wmf", filledRectangleWindowsMetafile({20, 10, 80, 40}, 0x0000FFu), haveWmf},
    };
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    struct Probe {
        int x, y;
        QRgb colour;
    };
    for (const Case& c : cases) {
        if (!c.converter)
            continue;  // built without that converter: nothing is drawn
        CPictureObject picture;
        ASSERT_TRUE(picture.LoadFile(file(c.name, c.bytes).string())) << c.name;
        ASSERT_FALSE(MetafileToSvg(*picture.GetMetafile(), {100, 50}).isEmpty()) << c.name;
        // Drawn at twice its size 10 pixels in: the box lands on 50..170 × 30..90.
        QImage screen(240, 130, QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            qrv::gdi::PainterTarget target(&screen);
            DC dc(target, DeviceInfo::Image(screen));
            picture.Render(dc, dc, {10, 10, 210, 110}, false);
        }
        for (const Probe& p : {Probe{55, 35, red}, Probe{110, 60, red}, Probe{165, 85, red}, Probe{30, 60, white},
                               Probe{110, 20, white}, Probe{190, 60, white}, Probe{110, 100, white},
                               Probe{5, 5, white}, Probe{230, 120, white}})
            EXPECT_EQ(screen.pixel(p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST_F(PictureTest, DrawKeepsTheAspectOrCentresAsAsked)
{
    CPictureObject wide, small, tall;
    ASSERT_TRUE(wide.LoadFile(file("w.bmp", solidBmp(200, 100, 0, 0, 255)).string()));
    ASSERT_TRUE(small.LoadFile(file("s.bmp", solidBmp(50, 50, 0, 0, 255)).string()));
    ASSERT_TRUE(tall.LoadFile(file("t.bmp", solidBmp(150, 50, 0, 0, 255)).string()));
    struct Case {
        const char* what;
        CPictureObject* picture;
        Rect rect;
        bool stretch;
        bool centre;
        std::string drawn;
    };
    const Case cases[] = {
        {"aspect into a square", &wide, {0, 0, 100, 100}, false, false, "Image 0,0 100,50"},
        {"aspect into a wide rectangle", &wide, {0, 0, 300, 100}, false, false, "Image 0,0 200,100"},
        {"aspect, moved", &wide, {10, 20, 110, 120}, false, false, "Image 10,20 110,70"},
        {"centred at its own size", &small, {0, 0, 101, 100}, true, true, "Image 25,25 76,75"},
        {"larger one way: stretched", &tall, {0, 0, 101, 100}, true, true, "Image 0,0 101,100"},
        {"stretched", &small, {5, 5, 40, 90}, true, false, "Image 5,5 40,90"},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        DC dc(target, DeviceInfo::Display({400, 400}));
        c.picture->Draw(dc, dc, c.rect, c.stretch, false, c.centre);
        ASSERT_EQ(target.Briefs().size(), 1u) << c.what;
        EXPECT_EQ(target.Briefs()[0], c.drawn) << c.what;
    }
    // The sunken frame: black along the top and left, white along the bottom and right.
    RecordingTarget target;
    DC dc(target, DeviceInfo::Display({400, 400}));
    CPictureObject empty;
    empty.Draw(dc, dc, {0, 0, 10, 10}, true, true, false);
    const auto calls = target.Calls();
    ASSERT_EQ(calls.size(), 4u);
    std::vector<std::string> briefs;
    for (const auto& call : calls)
        briefs.push_back(call.Brief());
    EXPECT_EQ(briefs, (std::vector<std::string>{"LineTo 10,0 0,0", "LineTo 0,0 0,10", "LineTo 0,10 10,10",
                                                "LineTo 10,10 10,0"}));
    EXPECT_EQ(calls[0].pen.colour, qrv::rgb(0, 0, 0));
    EXPECT_EQ(calls[3].pen.colour, qrv::rgb(255, 255, 255));
    // An empty object draws nothing else and knows no size.
    qrv::Size size{7, 7};
    EXPECT_FALSE(empty.GetSize(nullptr, size));
    EXPECT_EQ(size, (qrv::Size{7, 7}));
}

TEST_F(PictureTest, JpegPixelsAreKeptBottomUpBlueFirst)
{
    if (!QImageWriter::supportedImageFormats().contains("jpg"))
        GTEST_SKIP() << "no JPEG writer to make the file";
    QImage image(16, 8, QImage::Format_RGB888);
    image.fill(QColor(200, 40, 40));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, QColor(20, 40, 220));  // the top half blue
    const auto path = dir / "p.jpg";
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG", 100));
    CPictureObject picture;
    ASSERT_TRUE(picture.LoadFile(path.string()));
    qrv::Size size;
    ASSERT_TRUE(picture.GetSize(nullptr, size));
    EXPECT_EQ(size, (qrv::Size{16, 8}));
    const auto& px = picture.GetJpegPixels();
    ASSERT_EQ(px.size(), 16u * 8u * 3u);
    // The last row kept is the top row: blue first.
    const size_t top = 7 * 16 * 3;
    EXPECT_NEAR(px[top], 220, 12);
    EXPECT_NEAR(px[top + 2], 20, 12);
    EXPECT_NEAR(px[0], 40, 12);
    EXPECT_NEAR(px[2], 200, 12);
    // A damaged file loads nothing.
    CPictureObject bad;
    EXPECT_FALSE(bad.LoadFile(file("bad.jpg", Bytes{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}).string()));
    EXPECT_TRUE(bad.IsEmpty());
}
