// Profile files written field by field from the key tables: information
// values, readings, texts, dates and the record list images, so the tests
// do not depend on our own writer.
#pragma once

#include "tests/data/blockfile/blockbytes.h"

#include <cstring>
#include <string>
#include <vector>

namespace profilebytes {

using blockbytes::Bytes;

inline void f64(Bytes& b, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(bits >> (8 * i)));
}
inline void f32(Bytes& b, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    blockbytes::u32(b, bits);
}
inline void i64(Bytes& b, int64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}
// Archive string: a one-byte length below 255, then the characters.
inline void str(Bytes& b, const std::string& s)
{
    b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

inline Bytes rawBlock(int16_t tag, int16_t index, const Bytes& payload)
{
    return blockbytes::block(uint32_t(payload.size()), tag, index, 0, 4, uint32_t(payload.size()), payload);
}

inline Bytes readingsBlock(int16_t probe, const std::vector<uint32_t>& words)
{
    Bytes p;
    for (uint32_t w : words)
        blockbytes::u32(p, w);
    return rawBlock(18, probe, p);
}

// An automation date as the two int32 elements of a (21,n) block.
inline Bytes dateBlock(int16_t index, double date)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &date, 8);
    return blockbytes::longBlock(21, index, {int32_t(uint32_t(bits)), int32_t(uint32_t(bits >> 32))});
}

// One marker record: version, x, y, 18 int32 fields, label.
inline void marker(Bytes& b, double x, double y, const std::string& label)
{
    blockbytes::u32(b, 1);
    f64(b, x);
    f64(b, y);
    const int32_t fields[18] = {1, 0, 0xFF, 0, -1, -1, -1, 0, -1, -1, -1, -1, 0, 3, 1, 0, 0, -1};
    for (int32_t v : fields)
        blockbytes::u32(b, uint32_t(v));
    str(b, label);
}

// One event record: version, start, end, code, colour class, text, show
// label, pen style, pen width, show mark.
inline void event(Bytes& b, double start, double end, int32_t code, const std::string& text)
{
    blockbytes::u32(b, 1);
    f64(b, start);
    f64(b, end);
    blockbytes::u32(b, uint32_t(code));
    blockbytes::u32(b, 1);
    str(b, text);
    blockbytes::u32(b, 0);
    blockbytes::u32(b, 0);
    blockbytes::u32(b, 1);
    blockbytes::u32(b, 1);
}

// One trigger record: version, level, text, show text, pen style, pen width, colour.
inline void trigger(Bytes& b, uint32_t level, const std::string& text, uint32_t colour)
{
    blockbytes::u32(b, 1);
    blockbytes::u32(b, level);
    str(b, text);
    blockbytes::u32(b, 1);
    blockbytes::u32(b, 2);
    blockbytes::u32(b, 3);
    blockbytes::u32(b, colour);
}

struct AsynchSample {
    int64_t time;
    uint32_t reading;
};

// One asynchronous block: version, probe (u16), first, last, count (u16),
// buffer size, samples of 12 bytes.
inline void asynchBlock(Bytes& b, uint16_t probe, int32_t first, int32_t last,
                        const std::vector<AsynchSample>& samples)
{
    blockbytes::u32(b, 1);
    blockbytes::u16(b, probe);
    blockbytes::u32(b, uint32_t(first));
    blockbytes::u32(b, uint32_t(last));
    blockbytes::u16(b, uint16_t(samples.size()));
    blockbytes::u32(b, uint32_t(samples.size() * 12));
    for (const auto& s : samples) {
        i64(b, s.time);
        blockbytes::u32(b, s.reading);
    }
}

// A list image: the u16 count, then the records.
inline Bytes listImage(uint16_t count, const Bytes& records)
{
    Bytes b;
    blockbytes::u16(b, count);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

}  // namespace profilebytes
