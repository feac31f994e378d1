// Archive images of the profile's record lists, pinned by images written
// here byte by byte from the stored layout of each record.
#include "data/profilerecords.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qrv;

namespace {

// A byte image spelled out field by field, little-endian.
class Bytes {
public:
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& i32(int32_t v)
    {
        const uint32_t u = uint32_t(v);
        return u8(uint8_t(u)).u8(uint8_t(u >> 8)).u8(uint8_t(u >> 16)).u8(uint8_t(u >> 24));
    }
    Bytes& u32(uint32_t v) { return i32(int32_t(v)); }
    Bytes& i64(int64_t v) { return u32(uint32_t(uint64_t(v))).u32(uint32_t(uint64_t(v) >> 32)); }
    Bytes& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return i64(int64_t(bits));
    }
    // Short strings only: one length byte, then the code page 1252 bytes.
    Bytes& str(const std::string& cp1252)
    {
        u8(uint8_t(cp1252.size()));
        for (char c : cp1252)
            u8(uint8_t(c));
        return *this;
    }
    Bytes& raw(const Bytes& other)
    {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
    size_t size() const { return b.size(); }
    std::vector<uint8_t> b;
};

// A user marker at (12.5 s, 150.0) on axis 1, as the 2-D graph makes it.
Bytes userMarkerRecord()
{
    Bytes r;
    r.i32(1).f64(12.5).f64(150.0);
    r.i32(1).i32(0).i32(0xFF).i32(0).i32(-1).i32(-1).i32(-1).i32(0);  // axis .. label text colour
    r.i32(-1).i32(-1).i32(-1).i32(-1);                                // four style words
    r.i32(0).i32(3).i32(1).i32(0).i32(0).i32(-1);                     // moved, size, width, offsets, reserved
    r.u8(5).u8('$').u8('x').u8('\n').u8('$').u8('y');
    return r;
}

Bytes eventRecord()
{
    Bytes r;
    r.i32(1).f64(60.0).f64(125.5).i32(1005).i32(1).str("Alarm \xB0" "C").i32(0).i32(1).i32(1).i32(1);
    return r;
}

Bytes triggerRecord()
{
    Bytes r;
    r.i32(1).u32(EncodeTemperature(50.0)).str("Start").i32(1).i32(1).i32(2).u32(0x0000FF);
    return r;
}

Bytes limitRecord()
{
    Bytes r;
    r.i32(1).u32(EncodeTemperature(180.0)).u32(EncodeTemperature(220.0)).i32(2).i32(1).i32(0).i32(2).i32(1);
    return r;
}

Bytes sectionRecord()
{
    Bytes r;
    r.i32(1).str("Heat-up").i32(1).i32(0).i32(1).i32(0x00FF00).i32(0).i32(6000);
    r.u32(EncodeTemperature(100.0)).u32(EncodeTemperature(120.0)).u32(EncodeTemperature(180.0))
        .u32(EncodeTemperature(200.0));
    return r;
}

Bytes asynchRecord()
{
    Bytes r;
    r.i32(1).u16(4).i32(10).i32(12).u16(3).u32(36);
    r.i64(1000).u32(EncodeHumidity(40.0));
    r.i64(1500).u32(EncodeHumidity(41.0));
    r.i64(2250).u32(EncodeHumidity(42.5));
    return r;
}

Bytes listOf(uint16_t count, std::initializer_list<Bytes> records)
{
    Bytes l;
    l.u16(count);
    for (const auto& r : records)
        l.raw(r);
    return l;
}

template <typename List>
List readWhole(const Bytes& image)
{
    List list;
    std::string error;
    EXPECT_TRUE(ImageToList(image.b.data(), image.size(), list, &error)) << error;
    return list;
}

TEST(ProfileRecords, MarkerImage)
{
    const Bytes image = listOf(1, {userMarkerRecord()});
    ASSERT_EQ(image.size(), 2u + 4 + 16 + 72 + 6);

    CGraphMarkerList list{CGraphMarker(0, 1, 12.5, 150.0)};
    EXPECT_EQ(ListToImage(list), image.b);

    const auto read = readWhole<CGraphMarkerList>(image);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].m_X, 12.5);
    EXPECT_EQ(read[0].m_Y, 150.0);
    EXPECT_EQ(read[0].m_FillColour, 0xFF);
    EXPECT_EQ(read[0].m_LabelTextColour, 0);
    EXPECT_EQ(read[0].m_Size, 3);
    EXPECT_EQ(read[0].m_Label, "$x\n$y");
    EXPECT_EQ(read[0].m_Transient, 0);
    EXPECT_EQ(ListToImage(read), image.b);
}

TEST(ProfileRecords, MarkerDefaults)
{
    const CGraphMarker m;
    EXPECT_EQ(m.m_Axis, 1);
    EXPECT_EQ(m.m_FillColour, 0x7F);
    EXPECT_EQ(m.m_LabelTextColour, -1);
    EXPECT_EQ(m.m_Size, 4);
    EXPECT_EQ(m.m_Transient, 1);
    EXPECT_EQ(m.m_Reserved2, -1);
}

TEST(ProfileRecords, EventImageDropsTheProbe)
{
    const Bytes image = listOf(1, {eventRecord()});
    CGraphEvents e;
    e.m_Transient = 0;
    e.m_Start = 60.0;
    e.m_End = 125.5;
    e.m_Probe = 7;
    ASSERT_TRUE(e.ApplyStyleCode(5));
    e.m_ShowLabel = false;
    e.m_Text = "Alarm \xC2\xB0" "C";  // UTF-8 inside, code page 1252 in the image
    EXPECT_EQ(ListToImage(CGraphEventsList{e}), image.b);

    const auto read = readWhole<CGraphEventsList>(image);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].m_Probe, 0);
    EXPECT_EQ(read[0].m_Code, 1005);
    EXPECT_EQ(read[0].m_Text, "Alarm \xC2\xB0" "C");
    EXPECT_EQ(read[0].m_PenStyle, 1);
    EXPECT_EQ(read[0].m_ColourClass, 1);
    EXPECT_EQ(ListToImage(read), image.b);
}

TEST(ProfileRecords, TriggerLimitSectionImagesRoundTrip)
{
    const Bytes triggers = listOf(1, {triggerRecord()});
    const auto t = readWhole<CLoggerTriggersList>(triggers);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].m_Text, "Start");
    EXPECT_EQ(t[0].m_PenWidth, 2);
    EXPECT_EQ(t[0].m_Colour, 0x0000FFu);
    EXPECT_EQ(ListToImage(t), triggers.b);

    const Bytes limits = listOf(1, {limitRecord()});
    const auto l = readWhole<CLoggerLimitList>(limits);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].m_Probe, 2);
    EXPECT_TRUE(l[0].m_Enabled);
    EXPECT_FALSE(l[0].m_ShowOnGraph);
    EXPECT_DOUBLE_EQ(DecodeTemperature(l[0].m_High), 220.0);
    EXPECT_EQ(ListToImage(l), limits.b);

    const Bytes sections = listOf(1, {sectionRecord()});
    const auto s = readWhole<CToleranceBandSectionList>(sections);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].m_Name, "Heat-up");
    EXPECT_EQ(s[0].m_LineWord3, 1);
    EXPECT_EQ(s[0].m_Duration, 6000);
    EXPECT_DOUBLE_EQ(DecodeTemperature(s[0].m_UpperEnd), 200.0);
    EXPECT_EQ(ListToImage(s), sections.b);
}

TEST(ProfileRecords, LimitDefaults)
{
    const CLoggerLimit l;
    EXPECT_EQ(l.m_Low, 0x80000005u);
    EXPECT_EQ(l.m_High, 0x80000005u);
    EXPECT_EQ(l.m_Probe, -1);
    EXPECT_EQ(l.m_PenStyle, 2);
}

TEST(ProfileRecords, AsynchBlockOfThreeSamples)
{
    const Bytes image = listOf(1, {asynchRecord()});
    const AsynchSample samples[3] = {
        {1000, EncodeHumidity(40.0)}, {1500, EncodeHumidity(41.0)}, {2250, EncodeHumidity(42.5)}};
    const CAsynchBlockList list{NewAsynchBlockOfData(4, 10, 12, 3, samples)};
    EXPECT_EQ(ListToImage(list), image.b);

    const auto read = readWhole<CAsynchBlockList>(image);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].m_Count, 3);
    EXPECT_EQ(read[0].SampleCount(), 3u);
    EXPECT_EQ(read[0].Sample(2).time, 2250);
    EXPECT_EQ(read[0].Sample(2).reading, EncodeHumidity(42.5));
    EXPECT_EQ(ListToImage(read), image.b);

    // Copies share the sample buffer; the last owner frees it.
    CAsynchBlockOfData copy = read[0];
    EXPECT_EQ(copy.BufferUseCount(), 2);
    EXPECT_EQ(copy.m_Samples.get(), read[0].m_Samples.get());
}

TEST(ProfileRecords, EmptyAndTransientListsGiveTwoZeroBytes)
{
    const std::vector<uint8_t> empty{0, 0};
    EXPECT_EQ(ListToImage(CGraphMarkerList{}), empty);
    EXPECT_EQ(ListToImage(CLoggerLimitList{}), empty);
    CGraphMarkerList markers(3);  // default markers are transient
    EXPECT_EQ(ListToImage(markers), empty);
    CGraphEventsList events(2);
    EXPECT_EQ(ListToImage(events), empty);
    CGraphMarkerList read;
    EXPECT_TRUE(ImageToList(empty.data(), empty.size(), read));
    EXPECT_TRUE(read.empty());

    // Transient records are left out of the count and the image.
    CGraphMarkerList mixed{CGraphMarker(), CGraphMarker(0, 1, 12.5, 150.0), CGraphMarker()};
    EXPECT_EQ(ListToImage(mixed), listOf(1, {userMarkerRecord()}).b);
}

TEST(ProfileRecords, OtherVersionLeavesADefaultRecord)
{
    Bytes image;
    image.u16(2).i32(2).raw(limitRecord());
    const auto read = readWhole<CLoggerLimitList>(image);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].m_Probe, -1);  // defaults
    EXPECT_EQ(read[0].m_Low, 0x80000005u);
    EXPECT_EQ(read[1].m_Probe, 2);

    Bytes asynch;
    asynch.u16(2).i32(7).raw(asynchRecord());
    const auto blocks = readWhole<CAsynchBlockList>(asynch);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].SampleCount(), 0u);
    EXPECT_EQ(blocks[1].SampleCount(), 3u);
}

TEST(ProfileRecords, ReadBooleansBecomeOne)
{
    Bytes image;
    image.u16(1).i32(1).u32(1).u32(2).i32(0).i32(7).i32(-3).i32(2).i32(1);
    const auto read = readWhole<CLoggerLimitList>(image);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].m_Enabled);
    EXPECT_TRUE(read[0].m_ShowOnGraph);
    const auto again = ListToImage(read);
    EXPECT_EQ(again[2 + 4 + 12], 1);
    EXPECT_EQ(again[2 + 4 + 16], 1);
}

TEST(ProfileRecords, AnnouncingMoreRecordsThanHeldIsNoError)
{
    const Bytes image = listOf(5, {limitRecord(), limitRecord()});
    const auto read = readWhole<CLoggerLimitList>(image);
    EXPECT_EQ(read.size(), 2u);
}

// Every shorter cut of an image: nothing is read past the end (the image is
// copied to a buffer of exactly that size); a cut inside a record is an
// error, and the whole records before it stay.
template <typename List>
void checkEveryCut(const Bytes& image, const std::vector<size_t>& recordEnds)
{
    for (size_t cut = 0; cut < image.size(); ++cut) {
        std::vector<uint8_t> part(image.b.begin(), image.b.begin() + cut);
        List list;
        std::string error;
        const bool ok = ImageToList(part.data(), part.size(), list, &error);
        size_t whole = 0;
        bool atBoundary = false;
        for (size_t i = 0; i < recordEnds.size(); ++i) {
            if (recordEnds[i] <= cut)
                whole = i + 1;
            if (recordEnds[i] == cut)
                atBoundary = true;
        }
        if (cut == 2)
            atBoundary = true;  // the count alone: no records held
        EXPECT_EQ(ok, atBoundary) << "cut at " << cut;
        if (!ok) {
            EXPECT_FALSE(error.empty());
        }
        EXPECT_EQ(list.size(), whole) << "cut at " << cut;
    }
}

TEST(ProfileRecords, TruncatedImagesAreRefusedWithoutOverrun)
{
    const Bytes m = userMarkerRecord(), e = eventRecord(), t = triggerRecord(), l = limitRecord(),
                s = sectionRecord(), a = asynchRecord();
    checkEveryCut<CGraphMarkerList>(listOf(2, {m, m}), {2 + m.size(), 2 + 2 * m.size()});
    checkEveryCut<CGraphEventsList>(listOf(2, {e, e}), {2 + e.size(), 2 + 2 * e.size()});
    checkEveryCut<CLoggerTriggersList>(listOf(2, {t, t}), {2 + t.size(), 2 + 2 * t.size()});
    checkEveryCut<CLoggerLimitList>(listOf(2, {l, l}), {2 + l.size(), 2 + 2 * l.size()});
    checkEveryCut<CToleranceBandSectionList>(listOf(2, {s, s}), {2 + s.size(), 2 + 2 * s.size()});
    checkEveryCut<CAsynchBlockList>(listOf(2, {a, a}), {2 + a.size(), 2 + 2 * a.size()});
}

TEST(ProfileRecords, OversizedImageIsRefused)
{
    Bytes image = listOf(1, {limitRecord()});
    image.u8(0);
    CLoggerLimitList list;
    std::string error;
    EXPECT_FALSE(ImageToList(image.b.data(), image.size(), list, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(list.size(), 1u);  // the records before the excess stay
}

TEST(ProfileRecords, LengthsBeyondTheImageAreRefusedBeforeAllocating)
{
    // A label claiming 4 GB, and a sample buffer claiming 4 GB.
    Bytes marker = userMarkerRecord();
    marker.b.resize(marker.size() - 6);
    marker.u8(0xFF).u16(0xFFFF).u32(0xFFFFFFF0u).u8('x');
    CGraphMarkerList markers;
    EXPECT_FALSE(ImageToList(listOf(1, {marker}).b.data(), listOf(1, {marker}).size(), markers));
    EXPECT_TRUE(markers.empty());

    Bytes block;
    block.i32(1).u16(0).i32(0).i32(0).u16(3).u32(0xFFFFFFFFu).i64(1).u32(2);
    CAsynchBlockList blocks;
    EXPECT_FALSE(ImageToList(listOf(1, {block}).b.data(), listOf(1, {block}).size(), blocks));
    EXPECT_TRUE(blocks.empty());

    // A record count claiming 4 billion records reads only what is there.
    Bytes many;
    many.u16(0xFFFF).u32(0xFFFFFFFFu).raw(limitRecord());
    CLoggerLimitList limits;
    EXPECT_TRUE(ImageToList(many.b.data(), many.size(), limits));
    EXPECT_EQ(limits.size(), 1u);

    EXPECT_FALSE(ImageToList(nullptr, 0, limits));
}

TEST(ProfileRecords, LongStringsUseTheLongerLengthForms)
{
    CLoggerTriggers t;
    t.m_Text = std::string(300, 'a');
    auto image = ListToImage(CLoggerTriggersList{t});
    // count, version, level, then 0xFF and a uint16 length of 300.
    ASSERT_GT(image.size(), 13u);
    EXPECT_EQ(image[10], 0xFF);
    EXPECT_EQ(image[11] | (image[12] << 8), 300);

    t.m_Text = std::string(70000, 'b');
    image = ListToImage(CLoggerTriggersList{t});
    EXPECT_EQ(image[10], 0xFF);
    EXPECT_EQ(image[11], 0xFF);
    EXPECT_EQ(image[12], 0xFF);
    EXPECT_EQ(uint32_t(image[13] | (image[14] << 8) | (image[15] << 16) | (image[16] << 24)), 70000u);
    CLoggerTriggersList read;
    ASSERT_TRUE(ImageToList(image.data(), image.size(), read));
    EXPECT_EQ(read[0].m_Text.size(), 70000u);

    // 254 characters still take one length byte, 255 take the longer form.
    t.m_Text = std::string(254, 'c');
    EXPECT_EQ(ListToImage(CLoggerTriggersList{t})[10], 254);
    t.m_Text = std::string(255, 'c');
    EXPECT_EQ(ListToImage(CLoggerTriggersList{t})[10], 0xFF);
}

TEST(ProfileRecords, LargeListsUseTheSixByteCount)
{
    CLoggerLimitList list(65535);
    const auto image = ListToImage(list);
    ASSERT_GE(image.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 6),
        (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    CLoggerLimitList read;
    ASSERT_TRUE(ImageToList(image.data(), image.size(), read));
    EXPECT_EQ(read.size(), 65535u);

    CLoggerLimitList smaller(65534);
    EXPECT_EQ(ListToImage(smaller)[0], 0xFE);
    EXPECT_EQ(ListToImage(smaller)[1], 0xFF);
}

TEST(ProfileRecords, EventStyleCodes)
{
    const int expected[10][3] = {{-1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
        {1, 1, 1}, {0, 1, 1}, {0, 0, 2}, {2, 1, 2}, {0, 1, 2}};
    for (int code = 0; code < 10; ++code) {
        CGraphEvents e;
        ASSERT_TRUE(e.ApplyStyleCode(code));
        EXPECT_EQ(e.m_PenStyle, expected[code][0]) << code;
        EXPECT_EQ(e.m_PenWidth, expected[code][1]) << code;
        EXPECT_EQ(e.m_ColourClass, expected[code][2]) << code;
        EXPECT_FALSE(e.m_ShowLabel);
        EXPECT_EQ(e.m_ShowMark, 1);
    }
    CGraphEvents e;
    EXPECT_FALSE(e.ApplyStyleCode(10));
    EXPECT_FALSE(e.ApplyStyleCode(-1));
    EXPECT_EQ(e.m_PenStyle, 2);
    e.m_ColourClass = 0;
    EXPECT_EQ(e.PenColour(), 0x7F7FC0u);
    e.m_ColourClass = 1;
    EXPECT_EQ(e.PenColour(), 0x0000FFu);
    e.m_ColourClass = 5;
    EXPECT_EQ(e.PenColour(), 0x7FC07Fu);
}

}  // namespace
