// Profile files built byte by byte from the block layout: each block is an
// 18-byte little-endian header (payload length u32, tag i16, index i16,
// reserved u32, declared size high u16, kind u16, declared size low u16)
// and its payload. Kinds: 1 text (code page 1252, zero-terminated), 3 int16
// array, 4 raw bytes, 5 int32 array.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

class File {
public:
    File& block(int16_t tag, int16_t index, uint16_t kind, const Bytes& payload, int32_t declared = -1)
    {
        const uint32_t size = declared < 0 ? uint32_t(payload.size()) : uint32_t(declared);
        put32(m_bytes, uint32_t(payload.size()));
        put16(m_bytes, uint16_t(tag));
        put16(m_bytes, uint16_t(index));
        put32(m_bytes, 0);
        put16(m_bytes, uint16_t(size >> 16));
        put16(m_bytes, kind);
        put16(m_bytes, uint16_t(size));
        m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    File& text(int16_t tag, int16_t index, const std::string& cp1252)
    {
        Bytes p(cp1252.begin(), cp1252.end());
        p.push_back(0);
        return block(tag, index, 1, p);
    }
    File& longs(int16_t tag, int16_t index, const std::vector<int32_t>& values)
    {
        Bytes p;
        for (int32_t v : values)
            put32(p, uint32_t(v));
        return block(tag, index, 5, p);
    }
    File& shorts(int16_t tag, int16_t index, const std::vector<int16_t>& values)
    {
        Bytes p;
        for (int16_t v : values)
            put16(p, uint16_t(v));
        return block(tag, index, 3, p);
    }
    File& raw(int16_t tag, int16_t index, const Bytes& payload, int32_t declared = -1)
    {
        return block(tag, index, 4, payload, declared);
    }
    // An automation date as the two halves of its bits in (21, n).
    File& date(int16_t n, double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        return longs(21, n, {int32_t(uint32_t(bits)), int32_t(uint32_t(bits >> 32))});
    }
    // Readings of probe p (reading words).
    File& readings(int16_t p, const std::vector<uint32_t>& words)
    {
        Bytes b;
        for (uint32_t w : words)
            put32(b, w);
        return raw(18, p, b);
    }
    const Bytes& bytes() const { return m_bytes; }
    void write(const std::filesystem::path& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_bytes.data()), std::streamsize(m_bytes.size()));
    }

private:
    Bytes m_bytes;
};

// A temperature reading word: kind 1, (T + 300) x 1000.
inline uint32_t temperature(double celsius) { return 0x01000000u | uint32_t((celsius + 300.0) * 1000.0 + 0.5); }

// A 24-bit bottom-up bitmap file image, every pixel of `colour(x, y)`
// (0xRRGGBB; y counted from the top).
template <class F>
Bytes bitmapFile(int width, int height, F colour)
{
    const uint32_t stride = uint32_t(((width * 24 + 31) & ~31) / 8);
    const uint32_t bits = stride * uint32_t(height);
    Bytes b{'B', 'M'};
    put32(b, 54 + bits);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(width));
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, bits);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, row);
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    return b;
}

// Start of run 7 March 2008 14:05:09, download 8 March 2008 09:30:00.
constexpr double kStartRun = 39514.586909722224;  // 14:05:09
constexpr double kDownload = 39515.395833333336;

// A profile of two probes "T1" (air) and "T2" (coloured) with four samples
// at 2.5 s, texts, dates, a paint type link and a 100 x 50 2-D preview
// (left half red, right half blue).
inline File normalProfile()
{
    File f;
    f.text(17, 0, "Run 17");
    f.longs(17, 1, {2, 4, 2500, 1, 0, 0});
    f.text(10, 0, "Powder");
    f.text(10, 3, "$3$Paints\\Blue.prd");
    f.text(10, 4, "$1$Layouts\\Panel.ply");
    f.text(21, 0, "Line 3\r\nsecond shift");
    f.text(21, 1, "J\xF6rg");  // code page 1252
    f.text(21, 2, "10234");
    f.text(21, 3, "Pyrox 2");
    f.text(21, 7, "17");
    f.date(5, kDownload);
    f.date(6, kStartRun);
    f.text(7, 0, "T1");
    f.text(7, 1, "T2");
    f.longs(6, 5, {0, int32_t(0x01123456)});
    f.shorts(6, 6, {1, 0});
    f.shorts(6, 10, {0, 1});
    f.readings(0, {temperature(20), temperature(180.04), 0x80000001u, 0x03000000u | 5000u});
    f.readings(1, {temperature(21), temperature(-3.76), temperature(25.96), temperature(100)});
    f.raw(24, 0, bitmapFile(100, 50, [](int x, int) { return x < 50 ? 0xFF0000u : 0x0000FFu; }));
    return f;
}

}  // namespace fixture
